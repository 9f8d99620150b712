#include "tasks/cell_task.h"

#include "model/model.h"

#include <gtest/gtest.h>

namespace vexa::tasks {
namespace {

TEST(CellTask, ComposedTextsReadBack) {
    struct Case {
        std::u16string_view visible;
        int icon;
        std::u16string_view code;
        std::u16string_view text;
        int readIcon;
    };
    const Case cases[] = {
        {u"Total", 5, u"Chart()", u"Total#Icon:5#Task:Chart()", 5},
        {u"Go", 0, u"Sel(B5)", u"Go#Task:Sel(B5)", kNoIcon},
        {u"", 9, u"Beep(1)", u"#Icon:9#Task:Beep(1)", 9},
        // Two digits are written, one is read back.
        {u"Web", 42, u"x", u"Web#Icon:42#Task:x", 4},
        {u"Odd", 99, u"x", u"Odd#Task:x", kNoIcon},
        {u"Plain", 3, u"", u"Plain", kNoIcon},
    };
    for (const Case& c : cases) {
        const std::u16string text = composeCellTask(c.visible, c.icon, c.code);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(model::visibleCellText(text), c.visible);
        EXPECT_EQ(iconOf(text), c.readIcon);
        if (c.code.empty())
            EXPECT_FALSE(cellTaskCode(text).has_value());
        else
            EXPECT_EQ(cellTaskCode(text), c.code);
    }
}

TEST(CellTask, AnIconThatIsNotADigitOneToNineDrawsTheFallback) {
    for (const std::u16string_view text :
         {u"a#Icon:0#Task:x", u"a#Icon:#Task:x", u"a#Icon:x#Task:x", u"a#Icon:\u0661#Task:x",
          u"a#Task:x#Icon:"})
        EXPECT_EQ(iconOf(text), kFallbackIcon) << model::utf8FromUtf16(text);
    EXPECT_EQ(iconOf(u"a#Icon:5 without a task"), kNoIcon);
}

TEST(CellTask, TheCodeFollowsTheFirstTaskMarker) {
    EXPECT_EQ(cellTaskCode(u"a#Task:MsgBox(\"#Task:\")"), u"MsgBox(\"#Task:\")");
    EXPECT_EQ(cellTaskCode(u"a#Task:"), u"");
    EXPECT_FALSE(cellTaskCode(u"#Icon:5").has_value());
}

} // namespace
} // namespace vexa::tasks
