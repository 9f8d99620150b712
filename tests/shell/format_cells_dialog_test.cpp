// The Format Cells dialog driven as a user drives it: each test answers the modal dialog from
// a timer, changes fields on its pages, presses OK and then looks at the cells' styles. With
// VEXA_DIALOG_SHOTS naming a folder, each page is also saved there as format_cells_PAGE.png.
#include "dialog_driving.h"
#include "shell/command_dialogs.h"

#include "editing/editing.h"
#include "editing/format_commands.h"
#include "engine/commands.h"
#include "model/model.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace vexa::shell {
namespace {

using namespace test;

using editing::CellFormat;
using editing::FormatGroup;

// Tab positions in the dialog's "pages" widget. EachPageIsPictured expects six pages, so 5 is the
// last one.
constexpr int kFontPage = 2;
constexpr int kFillPage = 4;
constexpr int kProtectionPage = 5;

// Each test starts from a fresh workbook and an empty undo history, so undo labels and style
// indices compared in one test never come from another.
class FormatCells : public testing::Test {
protected:
    void SetUp() override {
        model::clearError();
        book = &model::createWorkbook(1);
        editing::clearHistory();
    }
    // TearDown runs in reverse of SetUp: history first, then the workbook, then any error left
    // behind.
    void TearDown() override {
        editing::clearHistory();
        model::destroyCurrentWorkbook();
        model::clearError();
    }

    model::Sheet& sheet() { return *book->activeSheet(); }
    // The active cell moves to the range's top-left corner along with the selection, because the
    // dialog opens on the active cell's format. RangeRef holds first row, first column, last row,
    // last column, as selectCell and the two-cell range in GroupsLeftAloneStayAsTheyAreInEachCell
    // show.
    void select(const model::RangeRef& range) {
        sheet().view().selection = range;
        sheet().view().activeRow = range.firstRow;
        sheet().view().activeColumn = range.firstColumn;
    }
    void selectCell(int column, int row) {
        // The casts match the view's field types: rows are unsigned 16-bit and columns signed
        // 16-bit.
        const auto r = static_cast<std::uint16_t>(row);
        const auto c = static_cast<std::int16_t>(column);
        select(model::RangeRef{r, c, r, c});
    }
    // Gives the selection one group of a format through the engine, as a starting point.
    void prepare(FormatGroup group, const std::function<void(CellFormat&)>& change) {
        // Only the one given group bit is set, so formatCells changes just that group in each
        // selected cell; the callback then fills in its value. An ASSERT failure here returns from
        // prepare only, and the test goes on.
        CellFormat format = editing::cellFormatOf(*book, 0);
        format.groups.reset();
        format.groups.set(static_cast<std::size_t>(group));
        change(format);
        ASSERT_TRUE(editing::formatCells(*book, format));
    }
    int styleIndex(int column, int row) { return sheet().formatStyle(column, row); }
    const model::StyleRecord& style(int column, int row) {
        // A negative style index is read as style 0, the workbook's first style record.
        return book->style(std::max(styleIndex(column, row), 0));
    }
    const model::FontRecord& font(int column, int row) {
        return book->font(style(column, row).font);
    }
    // Opens the dialog over the active cell and runs the answer in it.
    void formatWith(Answer answer) {
        // The answer must be queued before showCommandDialog, which blocks until the dialog
        // closes. The call is expected to return true whether the answer presses OK or Cancel.
        answerNextDialog(std::move(answer));
        EXPECT_TRUE(
            showCommandDialog(nullptr, *book, static_cast<int>(engine::Command::FormatCells)));
    }
    std::string undoLabel() {
        // The history keeps its label as UTF-16; it goes through QString so tests can compare it
        // with plain strings.
        return QString::fromStdU16String(editing::history().undoLabel()).toStdString();
    }

    model::Workbook* book = nullptr;
};

void choose(QDialog& dialog, const char* list, const char* entry) {
    auto* box = child<QComboBox>(dialog, list);
    ASSERT_NE(box, nullptr);
    // findText gives -1 for a text the combo box lacks; the assertion then names the missing entry
    // instead of leaving the box unchanged.
    const int index = box->findText(QString::fromLatin1(entry));
    ASSERT_GE(index, 0) << entry;
    box->setCurrentIndex(index);
}

QString chosen(QDialog& dialog, const char* list) {
    // currentText is empty when the combo box has no current item, which the colour cases rely on.
    return child<QComboBox>(dialog, list)->currentText();
}

bool ticked(QDialog& dialog, const char* box) {
    return child<QCheckBox>(dialog, box)->isChecked();
}

TEST_F(FormatCells, OpensOnTheActiveCellsFormat) {
    ASSERT_TRUE(editing::typeIntoCell(*book, 0, 0, 0, u"1234.5"));
    selectCell(0, 0);
    // Fields this test leaves alone, such as the vertical alignment and the font face, are
    // expected in the dialog as "Bottom" and "Tahoma".
    CellFormat format = editing::cellFormatOf(*book, 0);
    model::setStyleField(format.style, model::StyleField::NumberFormat, 2);
    model::setHorizontalAlignment(format.style, 2);
    model::setWrap(format.style, true);
    model::setStyleField(format.style, model::StyleField::Rotation, 90);
    model::setIndent(format.style, 3);
    model::chooseFillColour(format.style, 4);
    model::setBorderStyle(format.style, model::BorderSide::Top, 1);
    model::setBorderColour(format.style, model::BorderSide::Top, 12);
    model::setLocked(format.style, false);
    format.font.weight = model::kBold;
    format.font.attributes = model::kItalic;
    // Height 240 shows as size "12", and ABadFontSizeIsRefusedOnTheFontPage stores 10.5 as 210, so
    // the size field is the height divided by 20.
    format.font.height = 240;
    format.font.colour = 12;
    ASSERT_TRUE(editing::formatCells(*book, format));

    formatWith([](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Format Cells"));
        EXPECT_EQ(child<QListWidget>(dialog, "numberFormat")->currentRow(), 2);
        EXPECT_EQ(child<QLabel>(dialog, "sample")->text(), QStringLiteral("1234.50"));
        EXPECT_EQ(chosen(dialog, "horizontal"), QStringLiteral("Center"));
        EXPECT_EQ(chosen(dialog, "vertical"), QStringLiteral("Bottom"));
        EXPECT_TRUE(ticked(dialog, "wrap"));
        EXPECT_EQ(chosen(dialog, "rotation"), QStringLiteral("90 degrees"));
        EXPECT_EQ(child<QSpinBox>(dialog, "indent")->value(), 3);
        EXPECT_EQ(chosen(dialog, "face"), QStringLiteral("Tahoma"));
        EXPECT_EQ(child<QLineEdit>(dialog, "size")->text(), QStringLiteral("12"));
        EXPECT_TRUE(ticked(dialog, "bold"));
        EXPECT_TRUE(ticked(dialog, "italic"));
        EXPECT_FALSE(ticked(dialog, "underline"));
        EXPECT_EQ(chosen(dialog, "fontColour"), QStringLiteral("Blue"));
        EXPECT_EQ(chosen(dialog, "topLine"), QStringLiteral("Thin"));
        EXPECT_EQ(chosen(dialog, "topColour"), QStringLiteral("Blue"));
        EXPECT_EQ(chosen(dialog, "leftLine"), QStringLiteral("None"));
        EXPECT_EQ(chosen(dialog, "fillColour"), QStringLiteral("Red"));
        EXPECT_EQ(chosen(dialog, "fillPattern"), QStringLiteral("Solid"));
        EXPECT_FALSE(ticked(dialog, "locked"));
        EXPECT_FALSE(ticked(dialog, "hidden"));
        // Another format shows the same value its way.
        child<QListWidget>(dialog, "numberFormat")->setCurrentRow(4);
        EXPECT_EQ(child<QLabel>(dialog, "sample")->text(), QStringLiteral("$1,234.50"));
        // Cancel applies nothing: the switch to row 4 is dropped, and the cell keeps number format
        // 2, as the check after the dialog shows.
        press(dialog, QDialogButtonBox::Cancel);
    });
    EXPECT_EQ(model::styleField(style(0, 0), model::StyleField::NumberFormat), 2);
}

// The colour lists name a stored colour index, or show nothing where the list has no name
// for it.
struct ShownColour {
    // Object name of the combo box under test.
    const char* list;
    // The only group prepare sets, so no other colour in the cell changes between cases.
    FormatGroup group;
    // Writes the colour into the format; one of the three setters below.
    std::function<void(CellFormat&, std::uint16_t)> store;
    std::uint16_t colour;
    // Expected text; an empty one means the list should have no current item.
    const char* shown;
};

// Each setter writes one kind of stored colour, matching the list its cases name: the font's, the
// fill's and the top border's.
void setFontColour(CellFormat& format, std::uint16_t colour) {
    format.font.colour = colour;
}
void setFillColour(CellFormat& format, std::uint16_t colour) {
    model::setFillColour(format.style, colour);
}
void setTopColour(CellFormat& format, std::uint16_t colour) {
    model::setBorderColour(format.style, model::BorderSide::Top, colour);
}

TEST_F(FormatCells, ColourListsShowTheStoredColourOrNoSelection) {
    // Automatic colours have names here: the automatic font colour shows as "Black" and the
    // automatic fill foreground as "White". 40 for font and fill, and 0 for the top border, are
    // indices these lists have no entry for.
    const ShownColour cases[] = {
        {"fontColour", FormatGroup::FontStyle, setFontColour, model::kAutomaticFontColour, "Black"},
        {"fontColour", FormatGroup::FontStyle, setFontColour, 10, "Red"},
        {"fontColour", FormatGroup::FontStyle, setFontColour, 40, ""},
        {"fillColour", FormatGroup::Fill, setFillColour, model::kAutomaticForeground, "White"},
        {"fillColour", FormatGroup::Fill, setFillColour, 21, "Teal"},
        {"fillColour", FormatGroup::Fill, setFillColour, 40, ""},
        {"topColour", FormatGroup::BorderColours, setTopColour, 8, "Black"},
        {"topColour", FormatGroup::BorderColours, setTopColour, 0, ""},
    };
    // Every case reformats the same cell, and prepare sets only that case's group, so a colour
    // left from an earlier case in another group does not change what this list shows.
    selectCell(1, 1);
    for (const ShownColour& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " " + std::to_string(c.colour));
        prepare(c.group, [&c](CellFormat& format) { c.store(format, c.colour); });
        formatWith([&c](QDialog& dialog) {
            auto* list = child<QComboBox>(dialog, c.list);
            EXPECT_EQ(list->currentText(), QString::fromLatin1(c.shown));
            // An empty expected text must come with no current item at all (index below 0), not
            // with an item whose text is empty.
            EXPECT_EQ(list->currentIndex() < 0, *c.shown == '\0');
            press(dialog, QDialogButtonBox::Cancel);
        });
    }
}

struct FillChoice {
    const char* before; // the fill colour the cell has; none: no fill
    // Fill pattern given with the starting colour; unused when before is null.
    int patternBefore;
    // The name picked from the fill colour list.
    const char* chosen;
    // The stored fill colour and pattern expected after OK.
    int colour;
    int pattern;
};

TEST_F(FormatCells, FillColourChoicesSetOrClearThePattern) {
    // A colour picked where there is no fill gives pattern 1; "White" stores colour 64 with
    // pattern 0; a pattern the cell already has (3) is kept when only the colour changes.
    const FillChoice cases[] = {
        {nullptr, 0, "Red", 10, 1},   // a solid red fill where there was none
        {"Red", 1, "White", 64, 0},   // "White" removes the fill
        {"Blue", 3, "Red", 10, 3},    // a pattern the cell has stays
        {nullptr, 0, "White", 64, 0}, // nothing to remove
    };
    // Each case uses its own row in column 0, so one case's fill never becomes the next case's
    // starting point.
    int row = 0;
    for (const FillChoice& c : cases) {
        SCOPED_TRACE(c.chosen);
        selectCell(0, row);
        if (c.before)
            prepare(FormatGroup::Fill, [&c](CellFormat& format) {
                // chooseFillColour takes a position in kColourNames rather than a stored index; in
                // GroupsLeftAloneStayAsTheyAreInEachCell position 4 is stored as 10.
                const auto* name = std::find(model::kColourNames.begin(), model::kColourNames.end(),
                                             std::string_view(c.before));
                model::chooseFillColour(format.style,
                                        static_cast<int>(name - model::kColourNames.begin()));
                model::setFillPattern(format.style, c.patternBefore);
            });
        formatWith([&c](QDialog& dialog) {
            choose(dialog, "fillColour", c.chosen);
            press(dialog, QDialogButtonBox::Ok);
        });
        EXPECT_EQ(model::fillColour(style(0, row)), c.colour);
        EXPECT_EQ(model::fillPattern(style(0, row)), c.pattern);
        ++row;
    }
}

TEST_F(FormatCells, BlackFontColourIsStoredAsTheAutomaticColour) {
    selectCell(0, 0);
    // Red (10) is set first so that picking "Black" is a real change. Black is then stored as the
    // automatic font colour, the index ColourListsShowTheStoredColourOrNoSelection shows as
    // "Black".
    prepare(FormatGroup::FontStyle, [](CellFormat& format) { format.font.colour = 10; });
    formatWith([](QDialog& dialog) {
        EXPECT_EQ(chosen(dialog, "fontColour"), QStringLiteral("Red"));
        choose(dialog, "fontColour", "Black");
        press(dialog, QDialogButtonBox::Ok);
    });
    EXPECT_EQ(font(0, 0).colour, model::kAutomaticFontColour);
}

TEST_F(FormatCells, MakingCellsBoldTwiceGivesTheSameStyle) {
    // Both cells start unbold, which the unticked box checks; click turns it on.
    const auto makeBold = [](QDialog& dialog) {
        EXPECT_FALSE(ticked(dialog, "bold"));
        child<QCheckBox>(dialog, "bold")->click();
        press(dialog, QDialogButtonBox::Ok);
    };
    selectCell(0, 0);
    formatWith(makeBold);
    selectCell(3, 5);
    formatWith(makeBold);
    // A non-zero index shows the first OK made a new style. The second cell gets the same index,
    // so the matching style is used again and no second one is added.
    EXPECT_NE(styleIndex(0, 0), 0);
    EXPECT_EQ(styleIndex(3, 5), styleIndex(0, 0));
    EXPECT_EQ(font(3, 5).weight, model::kBold);
}

TEST_F(FormatCells, GroupsLeftAloneStayAsTheyAreInEachCell) {
    // Two cells get different fills and font heights. Then both are selected and only protection
    // and bold change. Fill list positions 4 and 6 are stored as 10 and 12.
    selectCell(0, 0);
    prepare(FormatGroup::Fill,
            [](CellFormat& format) { model::chooseFillColour(format.style, 4); });
    prepare(FormatGroup::Size, [](CellFormat& format) { format.font.height = 240; });
    selectCell(1, 0);
    prepare(FormatGroup::Fill,
            [](CellFormat& format) { model::chooseFillColour(format.style, 6); });
    prepare(FormatGroup::Size, [](CellFormat& format) { format.font.height = 280; });
    select(model::RangeRef{0, 0, 0, 1});
    formatWith([](QDialog& dialog) {
        // The cells start locked, so this click turns locking off, as the isLocked check below
        // shows.
        child<QCheckBox>(dialog, "locked")->click();
        child<QCheckBox>(dialog, "bold")->click();
        press(dialog, QDialogButtonBox::Ok);
    });
    EXPECT_EQ(model::fillColour(style(0, 0)), 10);
    EXPECT_EQ(model::fillColour(style(1, 0)), 12);
    EXPECT_EQ(font(0, 0).height, 240);
    EXPECT_EQ(font(1, 0).height, 280);
    for (int column : {0, 1}) {
        EXPECT_FALSE(model::isLocked(style(column, 0))) << column;
        EXPECT_EQ(font(column, 0).weight, model::kBold) << column;
    }
}

TEST_F(FormatCells, ABadFontSizeIsRefusedOnTheFontPage) {
    selectCell(0, 0);
    formatWith([](QDialog& dialog) {
        auto* pages = child<QTabWidget>(dialog, "pages");
        auto* size = child<QLineEdit>(dialog, "size");
        // The refused texts are a word, zero, a value under 1, one over 409, a negative and an
        // empty field. The Protection page is shown before each OK, so finding the Font page
        // current afterwards proves the dialog moved there.
        for (const char* refused : {"big", "0", "0.5", "410", "-3", ""}) {
            pages->setCurrentIndex(kProtectionPage);
            size->setText(QString::fromLatin1(refused));
            // pressRefusedOk gives the message shown when OK is refused. The dialog stays open and
            // keeps the typed text.
            EXPECT_EQ(pressRefusedOk(dialog), "Tovi: The number must be between 1 and 409.")
                << refused;
            EXPECT_EQ(pages->currentIndex(), kFontPage) << refused;
            EXPECT_EQ(size->text(), QString::fromLatin1(refused));
        }
        // Fractional sizes are accepted: 10.5 is stored as height 210.
        size->setText(QStringLiteral("10.5"));
        press(dialog, QDialogButtonBox::Ok);
    });
    EXPECT_EQ(font(0, 0).height, 210);
}

TEST_F(FormatCells, OpensOnThePageShownLast) {
    selectCell(0, 0);
    // The page shown last is remembered even when the dialog is cancelled. The third opening, on
    // page 0, shows the dialog follows the latest choice rather than keeping the first.
    formatWith([](QDialog& dialog) {
        child<QTabWidget>(dialog, "pages")->setCurrentIndex(kFillPage);
        press(dialog, QDialogButtonBox::Cancel);
    });
    formatWith([](QDialog& dialog) {
        EXPECT_EQ(child<QTabWidget>(dialog, "pages")->currentIndex(), kFillPage);
        child<QTabWidget>(dialog, "pages")->setCurrentIndex(0);
        press(dialog, QDialogButtonBox::Cancel);
    });
    formatWith([](QDialog& dialog) {
        EXPECT_EQ(child<QTabWidget>(dialog, "pages")->currentIndex(), 0);
        press(dialog, QDialogButtonBox::Cancel);
    });
}

TEST_F(FormatCells, UndoTakesTheFormatBack) {
    selectCell(2, 2);
    formatWith([](QDialog& dialog) {
        child<QCheckBox>(dialog, "italic")->click();
        choose(dialog, "fillColour", "Yellow");
        press(dialog, QDialogButtonBox::Ok);
    });
    EXPECT_NE(font(2, 2).attributes & model::kItalic, 0);
    // A colour picked where there was no fill gives pattern 1, so undo must restore pattern 0 and
    // the automatic foreground colour as well as clear the italic bit.
    EXPECT_EQ(model::fillPattern(style(2, 2)), 1);
    EXPECT_EQ(undoLabel(), "Undo Format Cells");
    ASSERT_TRUE(editing::history().undo(*book));
    EXPECT_EQ(font(2, 2).attributes & model::kItalic, 0);
    EXPECT_EQ(model::fillPattern(style(2, 2)), 0);
    EXPECT_EQ(model::fillColour(style(2, 2)), model::kAutomaticForeground);
}

TEST_F(FormatCells, OkWithNothingChangedRecordsNoStep) {
    selectCell(0, 0);
    // The label and style index are read before OK, so the test shows that OK with no edits
    // records no undo step and leaves the cell's style as it was.
    const std::string label = undoLabel();
    const int before = styleIndex(0, 0);
    formatWith([](QDialog& dialog) { press(dialog, QDialogButtonBox::Ok); });
    EXPECT_EQ(undoLabel(), label);
    EXPECT_EQ(styleIndex(0, 0), before);
}

TEST_F(FormatCells, EachPageIsPictured) {
    // The typed number gives the Number page's sample something to show in its picture.
    ASSERT_TRUE(editing::typeIntoCell(*book, 0, 0, 0, u"1234.5"));
    selectCell(0, 0);
    formatWith([](QDialog& dialog) {
        auto* pages = child<QTabWidget>(dialog, "pages");
        EXPECT_EQ(pages->count(), 6);
        for (int page = 0; page < pages->count(); ++page) {
            pages->setCurrentIndex(page);
            const std::string name = "format_cells_" + pages->tabText(page).toLower().toStdString();
            saveShot(dialog, name.c_str());
        }
        // Going back to page 0 before Cancel makes the first page the one later dialogs open on,
        // since the page shown last is remembered.
        pages->setCurrentIndex(0);
        press(dialog, QDialogButtonBox::Cancel);
    });
}

} // namespace
} // namespace vexa::shell
