/*
 * Tests three reading steps: translating Excel number-format codes into model NumberFormat values,
 * mapping Excel format numbers to workbook formats through FormatMap, and decoding XF and FONT
 * record bytes into style and font records. The helpers number, dateTime, general and text build
 * the expected formats, and describe renders any format as text so a failed comparison shows both
 * sides. expectTranslations runs formatFromCode on each case and compares the result with
 * model::sameFormat. Bytes assembles little-endian record bytes, and its cut gives a shorter
 * prefix to check that short records are refused. FormatMapTest gives each test a fresh workbook
 * and clears any pending error afterwards.
 */
#include "excel/cell_formats.h"

#include "io/code_page.h"
#include "model/model.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vexa::excel {
namespace {

using model::FormatKind;
using model::NumberFormat;

// gtest messages are byte strings, so every UTF-16 text shown on failure goes through this
// conversion first.
std::string utf8(std::u16string_view text) {
    return model::utf8FromUtf16(text);
}

// Text and DateTime return from inside the switch; Number falls out of it, and the general flag is
// only looked at after that. For example, number(2, true, u"", u"", u"(", u")") describes as
// "decimals 2 thousands [|] [(|)]".
std::string describe(const NumberFormat& format) {
    switch (format.kind) {
    case FormatKind::Text:
        return "text";
    case FormatKind::DateTime:
        return "date [" + utf8(format.datePicture) + "] time [" + utf8(format.timePicture) + "]";
    case FormatKind::Number:
        break;
    }
    if (format.general)
        return "general";
    return "decimals " + std::to_string(format.decimals) + (format.thousands ? " thousands" : "") +
           (format.percent ? " percent" : "") + " [" + utf8(format.positivePrefix) + "|" +
           utf8(format.positiveSuffix) + "] [" + utf8(format.negativePrefix) + "|" +
           utf8(format.negativeSuffix) + "]";
}

// The percent flag is derived rather than passed: it is set when either suffix holds '%'. For
// "0.0%", both suffixes are "%", so percent is true. A '%' in a prefix does not set it.
NumberFormat number(int decimals, bool thousands, std::u16string positivePrefix,
                    std::u16string positiveSuffix, std::u16string negativePrefix,
                    std::u16string negativeSuffix) {
    NumberFormat format;
    // The count is narrowed to uint8_t; the cases here stay far below 256.
    format.decimals = static_cast<std::uint8_t>(decimals);
    format.thousands = thousands;
    format.positivePrefix = std::move(positivePrefix);
    format.positiveSuffix = std::move(positiveSuffix);
    format.negativePrefix = std::move(negativePrefix);
    format.negativeSuffix = std::move(negativeSuffix);
    format.percent =
        (format.positiveSuffix + format.negativeSuffix).find(u'%') != std::u16string::npos;
    return format;
}

NumberFormat dateTime(std::u16string date, std::u16string time) {
    NumberFormat format;
    format.kind = FormatKind::DateTime;
    format.datePicture = std::move(date);
    format.timePicture = std::move(time);
    return format;
}

// Only the flag is set, so describe reports "general" whatever the decimals and affixes hold.
NumberFormat general() {
    NumberFormat format;
    format.general = true;
    return format;
}

NumberFormat text() {
    NumberFormat format;
    format.kind = FormatKind::Text;
    return format;
}

// The code is a view; the literals used in the tables have static storage, so the views outlive
// the case vectors.
struct CodeCase {
    std::u16string_view code;
    NumberFormat expected;
};

// Each case uses EXPECT rather than ASSERT, so one bad code does not hide failures in the cases
// after it; the message names the code, what came out and what was wanted.
void expectTranslations(const std::vector<CodeCase>& cases) {
    for (const CodeCase& entry : cases) {
        const NumberFormat format = formatFromCode(entry.code);
        EXPECT_TRUE(model::sameFormat(format, entry.expected))
            << utf8(entry.code) << ": " << describe(format) << ", wanted "
            << describe(entry.expected);
    }
}

// The twelve-zero code expects 9 decimals, so the translation keeps at most nine. A date picture
// keeps the separator that comes before the time part, as in "d/M/yyyy ". An "@" section after a
// date code, as in "m/d/yy h:mm;@", leaves the date result unchanged.
TEST(FormatCodes, TranslateToNumberAndDateFormats) {
    const std::vector<CodeCase> cases = {
        // Negative in parentheses from the second section.
        {u"#,##0.00;(#,##0.00)", number(2, true, u"", u"", u"(", u")")},
        // Without a second section the negative form is derived from the positive one.
        {u"0.0%", number(1, false, u"", u"%", u"-", u"%")},
        {u"$#,##0", number(0, true, u"$", u"", u"-$", u"")},
        // Letters and spaces outside quotes are dropped; quoted text is kept whole.
        {u"0 kg", number(0, false, u"", u"", u"-", u"")},
        {u"0\" kg\"", number(0, false, u"", u" kg", u"-", u" kg")},
        {u"\\$0.00", number(2, false, u"$", u"", u"-$", u"")},
        // Brackets, widths after "_", and a suffix that only what follows the last digit holds.
        {u"[Red]0.00_);(0.00)", number(2, false, u"", u"", u"(", u")")},
        {u"0\"x\"0", number(0, false, u"", u"", u"-", u"")},
        // A third section is not read; decimals count in the first section only.
        {u"0;-0.000;\"zero\"", number(0, false, u"", u"", u"-", u"")},
        {u"0.000000000000", number(9, false, u"", u"", u"-", u"")},
        {u"#,##0 \"\u20ac\";-#,##0 \"\u20ac\"", number(0, true, u"", u"\u20ac", u"-", u"\u20ac")},
        // Dates and times.
        {u"dd/mm/yyyy hh:mm", dateTime(u"d/M/yyyy ", u"H:mm")},
        {u"mmmm d, yyyy", dateTime(u"MMM d, yyyy", u"")},
        {u"h:mm AM/PM", dateTime(u"", u"h:mm tt")},
        {u"[$-409]h:mm:ss am/pm", dateTime(u"", u"h:mm:ss tt")},
        {u"d-mmm-yy", dateTime(u"d-MMM-yy", u"")},
        {u"m/d/yy h:mm;@", dateTime(u"M/d/yy ", u"H:mm")},
        {u"yyyy\"\u5e74\"m\"\u6708\"", dateTime(u"yyyy\u5e74M\u6708", u"")},
        {u"d\\;m;@", dateTime(u"d;M", u"")},
        // Excel's General and text codes.
        {u"General", general()},
        {u"GENERAL", general()},
        {u"General_)", general()},
        {u"\"General \"0", number(0, false, u"General ", u"", u"-General ", u"")},
        {u"@", text()},
        {u"\\S\\Q\\L\\ \\:\\ @", text()},
        {u"@\\ AM/PM", text()},
    };
    expectTranslations(cases);
}

// A trailing backslash, an unclosed bracket, a "_" with no width character and an unclosed quote
// each end the code with the text read so far. "0;" has an empty second section, so the negative
// affixes stay empty instead of getting the derived "-". The empty code gives a plain integer
// format.
TEST(FormatCodes, CodesCutShortEndWithTheirText) {
    const std::vector<CodeCase> cases = {
        {u"0\\", number(0, false, u"", u"", u"-", u"")},
        {u"0[Red", number(0, false, u"", u"", u"-", u"")},
        {u"0_", number(0, false, u"", u"", u"-", u"")},
        {u"\"abc", number(0, false, u"abc", u"", u"-abc", u"")},
        {u"0;", number(0, false, u"", u"", u"", u"")},
        {u"dd a", dateTime(u"d ", u"")},
        {u"h\"x", dateTime(u"", u"Hx")},
        {u"", number(0, false, u"", u"", u"-", u"")},
    };
    expectTranslations(cases);
}

// ---- the format map -----------------------------------------------------------------------

class FormatMapTest : public ::testing::Test {
protected:
    // Clearing here keeps an error left pending by one test from showing up in the next one.
    void TearDown() override { model::clearError(); }
    model::Workbook book{0};
};

// Building the map adds nothing to the workbook, and looking up built-in numbers creates nothing.
// Numbers the map does not know, such as 23 or 500, fall back to format 0, which is General.
TEST_F(FormatMapTest, StartsFromTheBuiltInFormats) {
    FormatMap map(book);
    EXPECT_EQ(book.formatCount(), model::kBuiltInFormatCount);
    EXPECT_EQ(book.lastBuiltInFormat(), model::kBuiltInFormatCount - 1);
    EXPECT_EQ(map.formatFor(14), 6);
    EXPECT_EQ(map.formatFor(44), 4);
    EXPECT_EQ(map.formatFor(49), 15);
    EXPECT_EQ(map.formatFor(23), 0) << "a number Excel leaves undefined is General";
    EXPECT_EQ(map.formatFor(500), 0);
    EXPECT_EQ(book.formatCount(), model::kBuiltInFormatCount);
}

// The first created format lands at index kBuiltInFormatCount. Numbers 39, 40 and 43 all resolve
// to that one format. Numbers 9 and 3 each add one more, so three formats are added in all.
TEST_F(FormatMapTest, CreatesTheFormatsTheProgramLacksOnFirstUse) {
    FormatMap map(book);
    const int parenthesised = map.formatFor(39);
    EXPECT_EQ(parenthesised, model::kBuiltInFormatCount);
    EXPECT_TRUE(
        model::sameFormat(book.format(parenthesised), number(2, true, u"", u"", u"(", u")")));
    EXPECT_EQ(map.formatFor(40), parenthesised);
    EXPECT_EQ(map.formatFor(43), parenthesised);

    const int percent = map.formatFor(9);
    EXPECT_TRUE(model::sameFormat(book.format(percent), number(0, false, u"", u"%", u"-", u"%")));
    EXPECT_TRUE(book.format(percent).percent);
    EXPECT_TRUE(
        model::sameFormat(book.format(map.formatFor(3)), number(0, true, u"", u"", u"-", u"")));
    EXPECT_EQ(book.formatCount(), model::kBuiltInFormatCount + 3);
}

// Two user numbers with the same code share one added format. Redefining built-in 14 rewrites
// format 6 in place and adds nothing. Definitions for 23, 0 and the not-yet-created 41 change
// nothing, so the count stays at one addition and format 0 stays General.
TEST_F(FormatMapTest, UserFormatsAreAddedOnceAndLocalizedBuiltInsReplaceTheirFormat) {
    FormatMap map(book);
    map.define(164, u"0.000");
    map.define(165, u"0.000");
    const int user = map.formatFor(164);
    EXPECT_EQ(user, model::kBuiltInFormatCount);
    EXPECT_EQ(map.formatFor(165), user);

    map.define(14, u"dd.mm.yyyy");
    EXPECT_EQ(map.formatFor(14), 6);
    EXPECT_TRUE(model::sameFormat(book.format(6), dateTime(u"d.M.yyyy", u"")));

    map.define(23, u"0.0");
    map.define(0, u"0.0");
    map.define(41, u"0.0") /* not created yet: ignored */;
    EXPECT_EQ(book.formatCount(), model::kBuiltInFormatCount + 1);
    EXPECT_TRUE(model::sameFormat(book.format(0), general()));
}

// ---- XF and FONT records ------------------------------------------------------------------

class Bytes {
public:
    // Each writer returns *this so that a record can be built in one chained expression.
    Bytes& u8(std::uint8_t value) {
        data_.push_back(value);
        return *this;
    }
    // The low byte comes first. For example, u16(0xA4) appends A4 then 00.
    Bytes& u16(std::uint16_t value) { return u8(value & 0xFF).u8(value >> 8); }
    // A 32-bit value goes out as two 16-bit halves, the low half first. For example, 0x00010002
    // gives 02 00 01 00.
    Bytes& u32(std::uint32_t value) {
        return u16(static_cast<std::uint16_t>(value & 0xFFFF))
            .u16(static_cast<std::uint16_t>(value >> 16));
    }
    Bytes& text8(std::u16string_view text) {
        for (const char16_t c : text)
            u8(static_cast<std::uint8_t>(c));
        return *this;
    }
    // Each UTF-16 unit is written as two little-endian bytes, which is how a name is stored once
    // its option byte selects 16-bit characters.
    Bytes& text16(std::u16string_view text) {
        for (const char16_t c : text)
            u16(c);
        return *this;
    }
    // The span views the internal vector, so a later append can invalidate it.
    std::span<const std::uint8_t> data() const { return data_; }
    // first() requires size to be no larger than the bytes written so far.
    std::span<const std::uint8_t> cut(std::size_t size) const { return data().first(size); }

private:
    std::vector<std::uint8_t> data_;
};

using model::BorderSide;

// The record adds up to 2+2+2+1+1+2+2+2+4+2 = 20 bytes, so cut(19) below lacks only the last byte.
TEST(XfRecords, Biff8FieldsGoToTheStyleFieldsOfTheSameMeaning) {
    Bytes xf;
    xf.u16(5)                        // font
        .u16(0xA4)                   // format, mapped by the reader
        .u16(0x0013)                 // locked, hidden, parent XF 1
        .u8(0x1A)                    // centred, wrapped, vertically centred
        .u8(90)                      // rotation
        .u16(0xF833)                 // indent 3, shrink, merged, used attributes
        .u16(0x6521)                 // lines: left 1, right 2, top 5, bottom 6
        .u16(10 | 12 << 7 | 1 << 14) // left and right colours, a diagonal flag
        .u32(8 | 9 << 7 | 20 << 14 | 3 << 21 | 1u << 26) // top, bottom, diagonal, solid fill
        .u16(13 | 64 << 7 | 0x8000);                     // fill colours; bit 15 is dropped

    model::StyleRecord style;
    // ASSERT stops the test here, so the checks below never read an unfilled style.
    ASSERT_TRUE(styleFromXf(xf.data(), BiffVersion::Biff8, style));
    EXPECT_EQ(style.font, 5);
    // styleFromXf on its own leaves the number format at 0 instead of using the 0xA4 read from the
    // record.
    EXPECT_EQ(style.numberFormat, 0);
    EXPECT_EQ(style.protection, 0x0013) << "the parent word is kept";
    EXPECT_TRUE(model::isLocked(style));
    EXPECT_TRUE(model::isFormulaHidden(style));
    // 0x1A traced: bits 0-2 give 2 for horizontal, bit 3 is wrap, and bits 4-6 give 1 for
    // vertical.
    EXPECT_EQ(model::horizontalAlignment(style), 2);
    EXPECT_TRUE(model::wraps(style));
    EXPECT_EQ(model::verticalAlignment(style), 1);
    EXPECT_EQ(style.rotation, 90);
    // 0xF833 traced: the low nibble 3 is the indent, 0x10 is shrink, 0x20 is merged, and the high
    // byte 0xF8 carries the used-attribute bits.
    EXPECT_EQ(model::indent(style), 3);
    EXPECT_TRUE(model::shrinksToFit(style));
    EXPECT_TRUE(model::hasMergedBit(style));
    EXPECT_EQ(style.layout >> 8, 0xF8) << "used attributes carried";
    EXPECT_EQ(model::borderStyle(style, BorderSide::Left), 1);
    EXPECT_EQ(model::borderStyle(style, BorderSide::Right), 2);
    EXPECT_EQ(model::borderStyle(style, BorderSide::Top), 5);
    EXPECT_EQ(model::borderStyle(style, BorderSide::Bottom), 6);
    EXPECT_EQ(model::borderColour(style, BorderSide::Left), 10);
    EXPECT_EQ(model::borderColour(style, BorderSide::Right), 12);
    EXPECT_EQ(model::borderColour(style, BorderSide::Top), 8);
    EXPECT_EQ(model::borderColour(style, BorderSide::Bottom), 9);
    // The two colours take 7-bit fields, at bit 0 and bit 7, so bit 14 is all that remains after
    // the shift.
    EXPECT_EQ(style.sideBorderColours >> 14, 1) << "diagonal flags carried";
    // Top 8 and bottom 9 fill the low 14 bits, so shifting by 14 and masking 12 bits leaves 20 | 3
    // << 7 = 404.
    EXPECT_EQ(style.edgeBorderColoursAndPattern >> 14 & 0xFFF, 20u | 3u << 7)
        << "diagonal colour and line carried";
    EXPECT_EQ(model::fillPattern(style), 1);
    EXPECT_EQ(model::fillColour(style), 13);
    EXPECT_EQ(model::patternBackground(style), 64);
    EXPECT_EQ(style.fillColours & 0x8000, 0);

    // One byte short of the 20 required, the record is refused.
    EXPECT_FALSE(styleFromXf(xf.cut(19), BiffVersion::Biff8, style));
}

// The record is 2+2+2+1+1+4+4 = 16 bytes, so cut(15) lacks its last byte. The orientation byte is
// a parameter so that the rotation cases can reuse the rest of the record.
Bytes biff5Xf(std::uint8_t orientationByte) {
    Bytes xf;
    xf.u16(1)
        .u16(0)
        .u16(0x0001)
        .u8(0x23) // right, bottom
        .u8(orientationByte)
        .u32(12 | 65 << 7 | 1 << 14 | 2 << 16 | 2 << 22 | 17u << 25)
        .u32(1 | 3 << 3 | 5 << 6 | 8 << 9 | 10 << 16 | 11 << 23);
    return xf;
}

TEST(XfRecords, Biff5FieldsGoToTheStyleFieldsOfTheSameMeaning) {
    // 0xFC | 2 puts 2 in the two low orientation bits and sets the six upper bits that move to
    // layout >> 8.
    const Bytes xf = biff5Xf(0xFC | 2);
    model::StyleRecord style;
    ASSERT_TRUE(styleFromXf(xf.data(), BiffVersion::Biff5, style));
    EXPECT_EQ(style.font, 1);
    EXPECT_EQ(style.protection, 0x0001);
    EXPECT_EQ(model::horizontalAlignment(style), 3);
    EXPECT_EQ(model::verticalAlignment(style), 2);
    EXPECT_FALSE(model::wraps(style));
    EXPECT_EQ(style.layout >> 8, 0xFC) << "used attributes at their BIFF8 place";
    EXPECT_EQ(model::fillColour(style), 12);
    EXPECT_EQ(model::patternBackground(style), 65);
    EXPECT_EQ(style.fillColours >> 14, 1) << "button bit carried";
    EXPECT_EQ(model::fillPattern(style), 2);
    EXPECT_EQ(model::borderStyle(style, BorderSide::Top), 1);
    EXPECT_EQ(model::borderStyle(style, BorderSide::Left), 3);
    EXPECT_EQ(model::borderStyle(style, BorderSide::Right), 5);
    EXPECT_EQ(model::borderStyle(style, BorderSide::Bottom), 2);
    EXPECT_EQ(model::borderColour(style, BorderSide::Top), 8);
    EXPECT_EQ(model::borderColour(style, BorderSide::Left), 10);
    EXPECT_EQ(model::borderColour(style, BorderSide::Right), 11);
    EXPECT_EQ(model::borderColour(style, BorderSide::Bottom), 17);
    EXPECT_EQ(style.rotation, 90);

    EXPECT_FALSE(styleFromXf(xf.cut(15), BiffVersion::Biff5, style));
}

// Orientations 0 and 1 both give no rotation, 2 gives 90 and 3 gives 255. The upper bits are clear
// in every case here.
TEST(XfRecords, Biff5OrientationBecomesRotation) {
    const std::pair<std::uint8_t, int> cases[] = {{0, 0}, {1, 0}, {2, 90}, {3, 255}};
    for (const auto& [orientation, rotation] : cases) {
        model::StyleRecord style;
        ASSERT_TRUE(styleFromXf(biff5Xf(orientation).data(), BiffVersion::Biff5, style));
        EXPECT_EQ(style.rotation, rotation) << "orientation " << int{orientation};
    }
}

// The fixed part is 5 × 2 + 4 = 14 bytes. Callers then append the name length and, for BIFF8, an
// option byte before the characters.
Bytes fontHead(std::uint8_t reservedByte) {
    Bytes font;
    font.u16(240)    // 12 pt
        .u16(0x000A) // italic, strikeout
        .u16(10)     // colour
        .u16(700)    // bold
        .u16(1)      // superscript, not kept
        .u8(1)       // underline
        .u8(2)       // family
        .u8(0)       // character set
        .u8(reservedByte);
    return font;
}

// The length is 7 and option byte 1 selects 16-bit characters, giving 14 + 2 + 14 = 30 bytes.
// cut(20) leaves only 4 bytes of name, so the read fails.
TEST(FontRecords, Biff8FontWithUnicodeName) {
    Bytes record = fontHead(1);
    record.u8(7).u8(1).text16(u"\u0420\u0443\u0441 Uni");
    const io::CodePage codePage;
    model::FontRecord font;
    ASSERT_TRUE(fontFromRecord(record.data(), BiffVersion::Biff8, codePage, font));
    EXPECT_EQ(font.height, 240);
    EXPECT_EQ(font.attributes, 0x000A);
    EXPECT_EQ(font.colour, 10);
    EXPECT_EQ(font.weight, 700);
    EXPECT_EQ(font.script, 0);
    EXPECT_EQ(font.underline, 1);
    EXPECT_EQ(font.family, 2);
    EXPECT_EQ(font.characterSet, 0);
    // A reserved byte of 1 is kept as it is, unlike the value 7 in the BIFF5 test.
    EXPECT_EQ(font.reserved, 1);
    EXPECT_EQ(model::faceName(font), u"\u0420\u0443\u0441 Uni");

    EXPECT_FALSE(fontFromRecord(record.cut(20), BiffVersion::Biff8, codePage, font))
        << "a name cut short";
}

TEST(FontRecords, Biff5FontNameIsInTheCodePageAndTheReservedByteIsCleaned) {
    Bytes record = fontHead(7);
    record.u8(4).text8(u"Caf\u00e9");
    // The BIFF5 name has one length byte and no option byte, and its bytes are decoded through
    // this code page.
    const io::CodePage codePage(1252);
    model::FontRecord font;
    ASSERT_TRUE(fontFromRecord(record.data(), BiffVersion::Biff5, codePage, font));
    EXPECT_EQ(model::faceName(font), u"Caf\u00e9");
    EXPECT_EQ(font.reserved, 0) << "values above 1 read as 0";
    EXPECT_EQ(font.weight, 700);
}

// Option byte 0 selects 8-bit characters; only the first 31 of the 40 characters are kept.
TEST(FontRecords, LongNamesAreCutToTheModelsLimit) {
    const std::u16string name(40, u'N');
    Bytes record = fontHead(0);
    record.u8(40).u8(0).text8(name);
    const io::CodePage codePage;
    model::FontRecord font;
    ASSERT_TRUE(fontFromRecord(record.data(), BiffVersion::Biff8, codePage, font));
    EXPECT_EQ(model::faceName(font), name.substr(0, 31));
}

} // namespace
} // namespace vexa::excel
