// The code-page converter: round trips, '?' for what a page cannot hold, stateful and
// double-byte pages, and the fallback for pages it does not know.

#include "io/code_page.h"

#include <gtest/gtest.h>

#include <vector>

namespace vexa::io {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A fresh CodePage is built for each decode.
std::u16string decode(int page, const Bytes& bytes) {
    return CodePage(page).decode(bytes);
}

TEST(CodePageTest, PagesWeNeedAreKnownAndConvertible) {
    for (int page : {437,  850,  852,  866,  874,  932,  936,  949,  950,  1200,
                     1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 10000})
        EXPECT_TRUE(canConvertCodePage(page)) << page;
    // Page 10000 goes to iconv as MACINTOSH and 1200 as UTF-16LE; a page without a name gives
    // nullptr and cannot be converted.
    EXPECT_STREQ(iconvNameForCodePage(10000), "MACINTOSH");
    EXPECT_STREQ(iconvNameForCodePage(1200), "UTF-16LE");
    EXPECT_EQ(iconvNameForCodePage(4242), nullptr);
    EXPECT_FALSE(canConvertCodePage(4242));
}

TEST(CodePageTest, Windows1252RoundTripsEveryDefinedByte) {
    Bytes bytes;
    // Starting at 1 skips byte 0, and the five skipped values are the bytes Windows-1252 leaves
    // undefined, which would come back as '?' and break the round trip; 250 bytes remain.
    for (int byte = 1; byte < 256; ++byte) {
        if (byte != 0x81 && byte != 0x8D && byte != 0x8F && byte != 0x90 && byte != 0x9D)
            bytes.push_back(static_cast<std::uint8_t>(byte));
    }
    const CodePage page(1252);
    const std::u16string text = page.decode(bytes);
    EXPECT_EQ(text.size(), bytes.size());
    // Bytes below 0x81 sit at index byte - 1, so index 0x7F holds byte 0x80, the euro sign.
    EXPECT_EQ(text[0x80 - 1], u'\u20AC');
    const std::string back = page.encode(text);
    EXPECT_EQ(Bytes(back.begin(), back.end()), bytes);
}

struct DecodeCase {
    int page;
    Bytes bytes;
    std::u16string text;
};

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, DecodesWithQuestionMarksForUndefinedBytes) {
    EXPECT_EQ(decode(GetParam().page, GetParam().bytes), GetParam().text);
}

// Each case is one page and its input; an undefined byte such as 0x81 or 0x8D in page 1252 decodes
// to '?', while its neighbour 0x9F still decodes to U+0178.
const DecodeCase kDecodeCases[] = {
    {1252, {'A', 0x81, 'B'}, u"A?B"},
    {1252, {0x80, 0x8D, 0x9F}, u"\u20AC?\u0178"},
    {1255, {0xF9}, u"\u05E9"}, // held back by the stateful converter
    {1255, {'A', 0xE0, 0xE1}, u"A\u05D0\u05D1"},
    {1258, {'a', 'b', 'c'}, u"abc"},
    {10000, {0x80, 0x8A, 'z'}, u"\u00C4\u00E4z"},
    {932, {0x82, 0xA0, 'x', 0x93, 0xFA}, u"\u3042x\u65E5"},
    {932, {'A', 0x82}, u"A?"}, // a lead byte cut off by the end
    {1200, {'A', 0, 0x42, 0x30}, u"A\u3042"},
    {1251, {0xC0, 0xFF}, u"\u0410\u044F"},
    {4242, {0x80}, u"\u20AC"}, // an unknown page reads as 1252
};

// Struct parameters make poor test names, so each case is named by its index, case0 to case10.
INSTANTIATE_TEST_SUITE_P(Pages, DecodeTest, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

struct EncodeCase {
    int page;
    std::u16string text;
    std::string bytes;
};

class EncodeTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeTest, EncodesWithQuestionMarksForWhatCannotBeShown) {
    EXPECT_EQ(CodePage(GetParam().page).encode(GetParam().text), GetParam().bytes);
}

// Characters a page cannot show become one '?' each; in the UTF-16 case the bytes are given with
// an explicit length of 4 because they contain a zero byte.
const EncodeCase kEncodeCases[] = {
    {1252, u"A\u20AC\u4E2DB", "A\x80?B"},
    {1252, u"A\U0001F600B", "A?B"}, // a surrogate pair is one character
    {1252, u"\xD800x", "?x"},       // a lone surrogate
    {1255, u"\u05E9\u05D0", "\xF9\xE0"},
    {932, u"\u3042x", "\x82\xA0x"},
    {10000, u"\u00C4", "\x80"},
    {1200, u"A\u3042", std::string("A\0\x42\x30", 4)},
};

INSTANTIATE_TEST_SUITE_P(Pages, EncodeTest, ::testing::ValuesIn(kEncodeCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(CodePageTest, AnUnknownPageConvertsAs1252) {
    // A page it cannot convert reports kFallbackCodePage as its number, while a known page keeps
    // its own.
    EXPECT_EQ(CodePage(4242).number(), kFallbackCodePage);
    EXPECT_EQ(CodePage(932).number(), 932);
}

} // namespace
} // namespace vexa::io
