// No text value grows past the length a file can hold: a longer typed text and a longer text
// built by an operator or a function are cut to it, and the user is told once.

#include "engine/engine.h"
#include "engine/eval_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa::functions {
namespace {

using model::kMaxTextLength;

// U+1F600 as its surrogate pair.
const std::u16string kPair = u"\xD83D\xDE00";

class TextLimit : public ::testing::Test {
protected:
    void SetUp() override { engine::start(display::LocaleSettings{}); }

    void set(const char* cell, const std::u16string& text) {
        std::string error;
        ASSERT_TRUE(session.set(model::utf16FromUtf8(cell), text, error)) << error;
    }
    std::string raw(const std::string& formula) {
        return session.evaluate(model::utf16FromUtf8(formula), formula::CellPosition{25, 0}).raw;
    }
    std::string length(const std::string& formula) { return raw("=Len(" + formula + ")"); }

    engine::EvalSession session;
};

std::string number(std::size_t value) {
    return "number\t" + std::to_string(value);
}

TEST_F(TextLimit, TypedTextIsCutWithAWarningForItsCell) {
    set("$A$1", std::u16string(40000, u'x'));
    set("A2", std::u16string(kMaxTextLength, u'x'));
    EXPECT_EQ(length("A1"), number(kMaxTextLength));
    EXPECT_EQ(length("A2"), number(kMaxTextLength));
    EXPECT_EQ(session.warnings(),
              std::vector<std::string>{"Sheet1!A1: text cut to 32,764 characters"});
}

TEST_F(TextLimit, ACutNeverSplitsASurrogatePair) {
    const std::u16string head(kMaxTextLength - 1, u'x');
    set("A1", head + kPair + u"tail");
    set("A2", head);
    EXPECT_EQ(length("A1"), number(kMaxTextLength - 1));
    EXPECT_EQ(length("A2&\"" + model::utf8FromUtf16(kPair) + "\""), number(kMaxTextLength - 1));
    EXPECT_EQ(length("A2&\"y" + model::utf8FromUtf16(kPair) + "\""), number(kMaxTextLength));
}

// Computed texts follow the same rule, except where a function keeps a smaller limit of its
// own: Rept stays below 1000 units and Substitute fails when its result outgrows its room.
TEST_F(TextLimit, ComputedTextsAreCutAndTheUserIsToldOnce) {
    set("A1", std::u16string(20000, u'y'));
    set("B1", u"=A1&A1");
    const struct {
        const char* formula;
        std::string length;
    } cases[] = {
        {"B1", number(kMaxTextLength)},
        {"A1&A1&A1", number(kMaxTextLength)},
        {"Concatenate(A1,\"-\",A1)", number(kMaxTextLength)},
        {"Replace(A1,1,0,A1)", number(kMaxTextLength)},
        {"Substitute(B1,\"y\",Rept(\"z\",999),1)", number(kMaxTextLength)},
        {"Substitute(A1,\"y\",\"yy\")", "error\t!!Val"},
        {"Rept(\"ab\",100000)", number(998)},
        {"Upper(B1)", number(kMaxTextLength)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(length(c.formula), c.length) << c.formula;
    EXPECT_EQ(session.warnings(),
              std::vector<std::string>{"a text in a formula was cut to 32,764 characters"});
}

} // namespace
} // namespace vexa::functions
