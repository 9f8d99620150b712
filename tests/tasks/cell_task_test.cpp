/*
 * Checks the text of cell tasks, in which a cell's text carries its visible part, an optional icon
 * marker and the task code after a task marker. composeCellTask builds that text, and
 * visibleCellText, iconOf and cellTaskCode each read one part back, while cellTaskFits bounds the
 * combined length. taskTextLiteral quotes text for use inside task code. fileCellText and
 * hyperlinkCellText build picture, sound and link cells; when they refuse, they return no text and
 * set the model's current error.
 */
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
    // Icons 0 and 99 write no icon marker, and empty code writes no markers at all, the icon
    // marker included. Icon 42 is written whole, but iconOf reads one digit, 4.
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
    // Each of these texts has an icon marker, placed before or after the task marker, that iconOf
    // cannot read as a digit from 1 to 9, so it gives kFallbackIcon. An icon marker with no task
    // marker gives kNoIcon instead.
    for (const std::u16string_view text :
         {u"a#Icon:0#Task:x", u"a#Icon:#Task:x", u"a#Icon:x#Task:x", u"a#Icon:\u0661#Task:x",
          u"a#Task:x#Icon:"})
        EXPECT_EQ(iconOf(text), kFallbackIcon) << model::utf8FromUtf16(text);
    EXPECT_EQ(iconOf(u"a#Icon:5 without a task"), kNoIcon);
}

TEST(CellTask, TheCodeFollowsTheFirstTaskMarker) {
    // Only the first marker counts, so marker text inside the quoted argument stays part of the
    // code. A marker with nothing after it gives empty code that is still present, while no marker
    // gives no code at all.
    EXPECT_EQ(cellTaskCode(u"a#Task:MsgBox(\"#Task:\")"), u"MsgBox(\"#Task:\")");
    EXPECT_EQ(cellTaskCode(u"a#Task:"), u"");
    EXPECT_FALSE(cellTaskCode(u"#Icon:5").has_value());
}

} // namespace
} // namespace vexa::tasks

namespace vexa::tasks {
namespace {

// The cell text plus the code plus 20 for the markers must stay under 255.
TEST(CellTask, TheTaskAndTheVisibleTextMustStayUnderTheCellsLength) {
    // Worked limits: 200 + 34 + 20 = 254 fits, while 200 + 35 + 20 = 255 does not. Likewise 234
    // code units with no visible text fit, and 235 do not.
    const struct {
        std::size_t visible;
        std::size_t code;
        bool fits;
    } cases[] = {{200, 34, true}, {200, 35, false}, {200, 36, false},
                 {0, 234, true},  {0, 235, false},  {234, 0, true}};
    for (const auto& c : cases)
        EXPECT_EQ(cellTaskFits(std::u16string(c.visible, u'v'), std::u16string(c.code, u'c')),
                  c.fits)
            << c.visible << "+" << c.code;
}

TEST(CellTask, TextLiteralsDoubleTheirQuotes) {
    // The text is wrapped in quotes and each quote inside it is doubled, so the injected text
    // stays a single literal rather than becoming a call to Beep.
    EXPECT_EQ(taskTextLiteral(u""), u"\"\"");
    EXPECT_EQ(taskTextLiteral(u"/tmp/a b.jpg"), u"\"/tmp/a b.jpg\"");
    EXPECT_EQ(taskTextLiteral(u"x\")+Beep(1)+(\""), u"\"x\"\")+Beep(1)+(\"\"\"");
}

TEST(CellTask, FileAndHyperlinkCellTexts) {
    model::clearError();
    model::Workbook book(2);
    struct Case {
        std::optional<std::u16string> text;
        std::u16string_view expected;
    };
    // Pictures and sounds get fixed visible text and icons 3 and 4. A cell reference goes unquoted
    // into Sel, while web and mail links are quoted for IBrowser, with mailto: in front of the
    // mail address.
    const Case cases[] = {
        {fileCellText(kPictureCellTask, u"/home/u/cat.jpg"),
         u"Picture#Icon:3#Task:ShowPicture(\"/home/u/cat.jpg\")"},
        {fileCellText(kSoundCellTask, u"/home/u/say \"hi\".wav"),
         u"Sound#Icon:4#Task:PlaySound(\"/home/u/say \"\"hi\"\".wav\")"},
        {hyperlinkCellText(book, u"Go", LinkKind::CellReference, u"Sheet2!B5"),
         u"Go#Icon:6#Task:Sel(Sheet2!B5)"},
        {hyperlinkCellText(book, u"Site", LinkKind::WebPage, u"http://example.org/?q=\"x\""),
         u"Site#Icon:7#Task:IBrowser(\"http://example.org/?q=\"\"x\"\"\")"},
        {hyperlinkCellText(book, u"Mail", LinkKind::EmailAddress, u"ann@example.org"),
         u"Mail#Icon:8#Task:IBrowser(\"mailto:ann@example.org\")"},
    };
    for (const Case& c : cases) {
        // On failure, the text of the current error is printed.
        ASSERT_TRUE(c.text.has_value()) << model::errorText(model::currentError());
        EXPECT_EQ(*c.text, c.expected);
    }
    EXPECT_EQ(model::currentError(), model::ErrorCode::None);
}

TEST(CellTask, ABadReferenceOrAnOverlongTaskIsRefused) {
    model::clearError();
    model::Workbook book(1);
    EXPECT_FALSE(hyperlinkCellText(book, u"Go", LinkKind::CellReference, u"B5)+Beep(1"));
    EXPECT_EQ(model::currentError(), model::ErrorCode::ReferenceExpected);
    model::clearError();
    // ShowPicture with a 241-unit path is already over 255 units by itself, so it is refused as
    // too long.
    EXPECT_FALSE(fileCellText(kPictureCellTask, u"/" + std::u16string(240, u'p')));
    EXPECT_EQ(model::currentError(), model::ErrorCode::TaskTooLong);
    model::clearError();
    // 200 visible units, plus 42 units for IBrowser("…") around 30 units, plus 20 for the markers
    // passes 255.
    EXPECT_FALSE(hyperlinkCellText(book, std::u16string(200, u'v'), LinkKind::WebPage,
                                   std::u16string(30, u'w')));
    EXPECT_EQ(model::currentError(), model::ErrorCode::TaskTooLong);
    model::clearError();
}

} // namespace
} // namespace vexa::tasks
