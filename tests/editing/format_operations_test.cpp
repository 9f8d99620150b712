/*
 * Tests formatting commands: row heights and column widths, hiding and outlines, the bold, italic
 * and underline buttons, alignment, Format Cells, fitting rows and columns to their contents, and
 * when redrawing happens. Some tests call the commands directly. Others build a small undo program
 * with ProgramBuilder: it records a selection, pushes short arguments and calls one operation,
 * then the formula evaluator runs it on the workbook. Fixture helpers resolve a cell's display
 * style to its style and font records. They also build a format that changes only chosen groups,
 * and write rows and columns 0-9 to a string so state before and after undo and redo can be
 * compared exactly.
 */
#include "editing/format_commands.h"
#include "editing_fixture.h"

#include "formula/evaluator.h"

#include <functional>
#include <sstream>

namespace vexa::editing {
namespace {

class Formatting : public EditingTest {
protected:
    // finish() turns the recorded steps into a Program, whose code the evaluator runs on the
    // workbook; the result is whether the run succeeded.
    bool run(ProgramBuilder& builder) {
        const Program program = builder.finish();
        return formula::evaluator().runProgram(*book, program.code());
    }
    // Runs one operation on the active sheet after selecting the range.
    bool runOperation(const char* first, const char* last, UndoOperation operation,
                      std::initializer_list<int> arguments) {
        ProgramBuilder program;
        recordSelect(program, *book, range(first, last));
        // Arguments are pushed in list order before the call, so the list gives the operation's
        // argument order; kSetRowHeight, for example, takes {row, height, custom flag, hidden
        // flag}.
        for (const int argument : arguments)
            program.pushShort(argument);
        program.call(operation);
        return run(program);
    }
    model::Sheet& sheet() { return *book->activeSheet(); }
    const model::FontRecord& fontOf(const char* cell) {
        const formula::CellPosition p = at(cell);
        // A negative display style is clamped to 0, so a cell without a style of its own reads the
        // records of style 0.
        const int style = std::max(sheet().displayStyle(p.column, p.row), 0);
        return book->font(book->style(style).font);
    }
    const model::StyleRecord& styleRecordOf(const char* cell) {
        const formula::CellPosition p = at(cell);
        return book->style(std::max(sheet().displayStyle(p.column, p.row), 0));
    }
    // Only the cell's row is used; the column part of the name is ignored.
    int heightOfRow(const char* cell) { return sheet().rowHeight(at(cell).row); }
    // A format that changes only the given groups of the default one.
    CellFormat formatOf(std::initializer_list<FormatGroup> groups,
                        const std::function<void(CellFormat&)>& change) {
        // Begins from style 0's complete format with every group switched off. change may edit
        // fields of groups not listed, but Format Cells then leaves them alone, as the alignment
        // case below shows.
        CellFormat format = cellFormatOf(*book, 0);
        format.groups.reset();
        for (const FormatGroup group : groups)
            format.groups.set(static_cast<std::size_t>(group));
        change(format);
        return format;
    }
    // Rows 0-9 and columns 0-9 as their records read.
    std::string rowsAndColumns() {
        // Each index writes "height/flags width/flags "; a row without a record writes flags 0, so
        // a missing record and a record with zero flags read the same.
        std::ostringstream out;
        for (int i = 0; i < 10; ++i) {
            const model::Row* row = sheet().rowAt(i);
            out << sheet().rowHeight(i) << '/' << (row ? row->flags : 0) << ' ';
            const model::ColumnRecord column = sheet().columnRecord(i);
            out << column.width << '/' << column.flags << ' ';
        }
        return out.str();
    }
};

// ---- rows and columns: each command's effect, its name, its undo and its redo -------------

struct RowColumnCase {
    const char* name;
    // command runs the step, stepName is the expected undo label after "Undo ", and done checks
    // its effect on the sheet.
    std::function<bool(model::Workbook&)> command;
    const char* stepName;
    std::function<bool(const model::Sheet&)> done;
};

// Setting rows 2-4 to 600 makes row 3 custom and leaves row 5 at the default. A height or width of
// 0 hides. Unhiding row 8 shows its stored 300, and unhiding column 5 shows its stored 2000.
const RowColumnCase kRowColumnCases[] = {
    {"row height", [](model::Workbook& b) { return setRowHeight(b, 2, 4, 600); }, "Row Height",
     [](const model::Sheet& s) {
         return s.rowHeight(2) == 600 && s.rowHeight(4) == 600 && s.isCustomHeight(3) &&
                s.rowHeight(5) == s.defaultRowHeight();
     }},
    {"row height 0 hides", [](model::Workbook& b) { return setRowHeight(b, 1, 1, 0); },
     "Row Height", [](const model::Sheet& s) { return s.isRowHidden(1) && !s.isRowHidden(2); }},
    {"hide rows", [](model::Workbook& b) { return hideRows(b, 6, 7); }, "Row Height",
     [](const model::Sheet& s) { return s.isRowHidden(6) && s.isRowHidden(7); }},
    {"unhide rows", [](model::Workbook& b) { return unhideRows(b, 8, 8); }, "Row Height",
     [](const model::Sheet& s) { return !s.isRowHidden(8) && s.rowHeight(8) == 300; }},
    {"column width", [](model::Workbook& b) { return setColumnWidth(b, 1, 2, 4000); },
     "Column Width",
     [](const model::Sheet& s) { return s.columnWidth(1) == 4000 && s.columnWidth(2) == 4000; }},
    {"column width 0 hides", [](model::Workbook& b) { return setColumnWidth(b, 3, 3, 0); },
     "Column Width",
     [](const model::Sheet& s) {
         return s.isColumnHidden(3) && s.columnWidth(3) == 3000; // kept for unhiding
     }},
    {"hide columns", [](model::Workbook& b) { return hideColumns(b, 0, 1); }, "Column Width",
     [](const model::Sheet& s) { return s.isColumnHidden(0) && s.isColumnHidden(1); }},
    {"unhide columns", [](model::Workbook& b) { return unhideColumns(b, 5, 5); }, "Column Width",
     [](const model::Sheet& s) { return !s.isColumnHidden(5) && s.columnWidth(5) == 2000; }},
};

// Each case starts a fresh history and rebuilds the same prior state: row 2 custom at 400, row 8
// at 300 and hidden, column 3 at 3000, column 5 at 2000 and hidden. Undo must reproduce the before
// snapshot exactly and redo the after one. The final undo returns the shared sheet to that state
// before the next case.
TEST_F(Formatting, RowAndColumnCommandsAreUndoneAndRedone) {
    for (const RowColumnCase& c : kRowColumnCases) {
        SCOPED_TRACE(c.name);
        clearHistory();
        // Rows and columns that already hold something of their own.
        sheet().setRowHeight(2, 400, true);
        sheet().setRowHeight(8, 300, false);
        sheet().setRowHidden(8, true);
        sheet().setColumnWidth(3, 3, 3000);
        sheet().setColumnWidth(5, 5, 2000);
        sheet().setColumnHidden(5, 5, true);
        const std::string before = rowsAndColumns();

        ASSERT_TRUE(c.command(*book));
        EXPECT_TRUE(c.done(sheet()));
        EXPECT_EQ(u8(history().undoLabel()), std::string("Undo ") + c.stepName);
        const std::string after = rowsAndColumns();
        ASSERT_TRUE(history().undo(*book));
        EXPECT_EQ(rowsAndColumns(), before);
        ASSERT_TRUE(history().redo(*book));
        EXPECT_EQ(rowsAndColumns(), after);
        ASSERT_TRUE(history().undo(*book));
    }
}

TEST_F(Formatting, RowAndColumnOperationsSetWhatTheyName) {
    // {3, 500, 0, 1} sets row 3 to 500, not custom, and hidden. Setting row 4 to the default
    // height with both flags 0 leaves it nothing of its own, so no row record is kept.
    ASSERT_TRUE(runOperation("A1", "A1", kSetRowHeight, {3, 500, 0, 1}));
    EXPECT_EQ(sheet().rowHeight(3), 500);
    EXPECT_FALSE(sheet().isCustomHeight(3));
    EXPECT_TRUE(sheet().isRowHidden(3));
    ASSERT_TRUE(runOperation("A1", "A1", kSetRowHeight, {4, sheet().defaultRowHeight(), 0, 0}));
    EXPECT_FALSE(sheet().rowExists(4)); // nothing of its own: no record

    // Both column-hiding operations behave alike: {7, 1} hides column 7 and {7, 0} shows it again.
    ASSERT_TRUE(runOperation("A1", "A1", kSetRowHidden, {6, 1}));
    EXPECT_TRUE(sheet().isRowHidden(6));
    for (const UndoOperation hide : {kSetColumnHidden, kSetColumnHiddenAgain}) {
        ASSERT_TRUE(runOperation("A1", "A1", hide, {7, 1}));
        EXPECT_TRUE(sheet().isColumnHidden(7));
        ASSERT_TRUE(runOperation("A1", "A1", hide, {7, 0}));
        EXPECT_FALSE(sheet().isColumnHidden(7));
    }
    // The level is kept in the row's flags under kRowOutlineMask. Level 0 on an otherwise plain
    // row 9 leaves no record.
    ASSERT_TRUE(runOperation("A1", "A1", kSetRowOutlineLevel, {5, 3}));
    EXPECT_EQ(sheet().rowAt(5)->flags & model::kRowOutlineMask, 3);
    ASSERT_TRUE(runOperation("A1", "A1", kSetRowOutlineLevel, {9, 0}));
    EXPECT_FALSE(sheet().rowExists(9));
    ASSERT_TRUE(runOperation("A1", "A1", kSetColumnOutlineLevel, {2, 2}));
    EXPECT_EQ(sheet().columnOutlineLevel(2), 2);
    // The depths are the greatest levels in use.
    ASSERT_TRUE(runOperation("A1", "A1", kRecomputeRowOutline, {}));
    // Recomputing the row outline sets only the row depth; the column depth stays 0 until its own
    // recompute runs.
    EXPECT_EQ(sheet().rowOutlineDepth(), 3);
    EXPECT_EQ(sheet().columnOutlineDepth(), 0);
    ASSERT_TRUE(runOperation("A1", "A1", kRecomputeColumnOutline, {}));
    EXPECT_EQ(sheet().columnOutlineDepth(), 2);

    // {300, 1} sets the default row height to 300 and marks it as the user's own, which a later
    // fit keeps.
    ASSERT_TRUE(runOperation("A1", "A1", kSetDefaultRowHeight, {300, 1}));
    EXPECT_EQ(sheet().defaultRowHeight(), 300);
    EXPECT_TRUE(sheet().hasCustomDefaultRowHeight());
    ASSERT_TRUE(runOperation("A1", "A1", kFitRowHeights, {}));
    EXPECT_EQ(sheet().defaultRowHeight(), 300); // the user's default stays
}

// ---- the format buttons ---------------------------------------------------------------------

struct ButtonCase {
    const char* stepName;
    bool (*command)(model::Workbook&);
    std::function<bool(const model::FontRecord&)> isOn;
};

// Bold is read from the font weight, italic from an attribute bit and underline from a nonzero
// underline value.
const ButtonCase kButtonCases[] = {
    {"Bold", switchBold, [](const model::FontRecord& f) { return f.weight >= model::kBold; }},
    {"Italic", switchItalic,
     [](const model::FontRecord& f) { return (f.attributes & model::kItalic) != 0; }},
    {"Underline", switchUnderline, [](const model::FontRecord& f) { return f.underline != 0; }},
};

// The active cell's state decides which way the selection switches. The first press turns every
// cell of B2:C4 on, empty ones included, and keeps C3's percent format. The second press turns
// them off, and C3 is back on its old style index. Two undos restore the original styles; redo
// gives back the same style index as the first press.
TEST_F(Formatting, AButtonSwitchesTheSelectionByTheActiveCell) {
    for (const ButtonCase& c : kButtonCases) {
        SCOPED_TRACE(c.stepName);
        clearHistory();
        type("B2", "text");
        type("C3", "12%");
        select("B2", "C4");
        const int b2 = styleOf("B2");
        const int c3 = styleOf("C3");

        ASSERT_TRUE(c.command(*book));
        EXPECT_EQ(u8(history().undoLabel()), std::string("Undo ") + c.stepName);
        for (const char* cell : {"B2", "C2", "C3", "C4"})
            EXPECT_TRUE(c.isOn(fontOf(cell))) << cell;
        EXPECT_EQ(shown("C3"), "12.00%"); // the rest of the format stays
        const int switchedOn = styleOf("B2");

        ASSERT_TRUE(c.command(*book)); // the active cell is on now: the button turns it off
        EXPECT_FALSE(c.isOn(fontOf("C3")));
        EXPECT_EQ(styleOf("C3"), c3);

        ASSERT_TRUE(history().undo(*book));
        EXPECT_EQ(styleOf("B2"), switchedOn);
        ASSERT_TRUE(history().undo(*book));
        EXPECT_EQ(styleOf("B2"), b2);
        EXPECT_EQ(styleOf("C3"), c3);
        EXPECT_FALSE(c.isOn(fontOf("C4")));
        ASSERT_TRUE(history().redo(*book));
        EXPECT_EQ(styleOf("B2"), switchedOn); // the same style again, not a new one
    }
}

TEST_F(Formatting, AlignmentButtonsSetAndGoBackToGeneral) {
    type("A1", "x");
    select("A1", "B1");
    // Choosing an alignment sets it on both cells. Choosing the alignment the cell already has (3
    // twice) returns it to 0. After three undos A1 has no style at all, not merely an equal one.
    ASSERT_TRUE(setAlignment(*book, 2));
    EXPECT_EQ(u8(history().undoLabel()), "Undo Alignment");
    EXPECT_EQ(model::horizontalAlignment(styleRecordOf("A1")), 2);
    EXPECT_EQ(model::horizontalAlignment(styleRecordOf("B1")), 2);
    ASSERT_TRUE(setAlignment(*book, 3));
    EXPECT_EQ(model::horizontalAlignment(styleRecordOf("B1")), 3);
    ASSERT_TRUE(setAlignment(*book, 3));
    EXPECT_EQ(model::horizontalAlignment(styleRecordOf("B1")), 0);
    ASSERT_TRUE(history().undo(*book));
    EXPECT_EQ(model::horizontalAlignment(styleRecordOf("A1")), 3);
    ASSERT_TRUE(history().undo(*book));
    ASSERT_TRUE(history().undo(*book));
    EXPECT_EQ(styleOf("A1"), model::kNoStyle);
}

TEST_F(Formatting, WholeRowsAndColumnsTakeTheStyleInTheirRecords) {
    type("B3", "x");
    // Rows 2-3 across every column: Z4, with no cell of its own, is bold through the row's style;
    // B3 is bold too, while A5, outside the rows, is not.
    book->activeSheet()->view().selection = model::RangeRef{2, 0, 3, model::kLastColumn};
    ASSERT_TRUE(switchBold(*book));
    EXPECT_TRUE(fontOf("Z4").weight >= model::kBold); // through the row's style
    EXPECT_TRUE(fontOf("B3").weight >= model::kBold);
    EXPECT_FALSE(fontOf("A5").weight >= model::kBold);

    // All of column E; E900 takes italic from the column's style. Undo clears the column style to
    // 0, and a second undo removes the bold from the rows.
    book->activeSheet()->view().selection = model::RangeRef{0, 4, model::kLastRow, 4};
    ASSERT_TRUE(switchItalic(*book));
    EXPECT_NE(fontOf("E900").attributes & model::kItalic, 0); // through the column's style
    ASSERT_TRUE(history().undo(*book));
    EXPECT_EQ(sheet().columnStyle(4), 0);
    ASSERT_TRUE(history().undo(*book));
    EXPECT_FALSE(fontOf("Z4").weight >= model::kBold);
    EXPECT_FALSE(fontOf("B3").weight >= model::kBold);
}

// ---- the complete cell format ------------------------------------------------------------------

TEST_F(Formatting, FormatCellsAppliesOnlyTheGroupsItChanged) {
    type("A1", "5%");
    type("A2", "text");
    select("A1", "A2");
    // Fill, Size and Typeface are switched on. The alignment change lies outside them, so it is
    // not applied and stays 0. The fill choice shows as fill pattern 1.
    const CellFormat format =
        formatOf({FormatGroup::Fill, FormatGroup::Size, FormatGroup::Typeface}, [](CellFormat& f) {
            model::chooseFillColour(f.style, 4); // red
            f.font.height = 400;
            model::setFaceName(f.font, u"Courier New");
            model::setHorizontalAlignment(f.style, 3); // a group not switched on
        });
    // Taken from the new font before applying, since each row is refitted to that font's line
    // height.
    const int lineOfFont = model::lineHeight(format.font);
    ASSERT_TRUE(formatCells(*book, format));
    EXPECT_EQ(u8(history().undoLabel()), "Undo Format Cells");
    for (const char* cell : {"A1", "A2"}) {
        EXPECT_EQ(model::fillPattern(styleRecordOf(cell)), 1) << cell;
        EXPECT_EQ(fontOf(cell).height, 400) << cell;
        EXPECT_EQ(u8(model::faceName(fontOf(cell))), "Courier New") << cell;
        EXPECT_EQ(model::horizontalAlignment(styleRecordOf(cell)), 0) << cell;
        EXPECT_EQ(heightOfRow(cell), lineOfFont) << cell; // the rows were refitted
    }
    EXPECT_EQ(shown("A1"), "5.00%"); // its number format stays

    // Undo returns the default 200 height, no fill and the default row height; redo brings back
    // the new font.
    ASSERT_TRUE(history().undo(*book));
    EXPECT_EQ(fontOf("A2").height, 200);
    EXPECT_EQ(model::fillPattern(styleRecordOf("A2")), 0);
    EXPECT_EQ(heightOfRow("A2"), sheet().defaultRowHeight());
    ASSERT_TRUE(history().redo(*book));
    EXPECT_EQ(fontOf("A1").height, 400);
}

TEST_F(Formatting, EveryValueOfACompleteFormatArrives) {
    // Sets every style field except Font and Merged to 1 and gives the font distinct values. After
    // the apply, each field but Font must equal the format's value (Merged included, unchanged in
    // both), and the font is compared with sameFont.
    CellFormat format = cellFormatOf(*book, 0);
    for (int field = 0; field < static_cast<int>(model::StyleField::Count); ++field) {
        const auto f = static_cast<model::StyleField>(field);
        if (f != model::StyleField::Font && f != model::StyleField::Merged)
            model::setStyleField(format.style, f, 1);
    }
    format.font = model::makeFont(u"Verdana", 280, model::kBold, model::kItalic);
    format.font.underline = 1;
    format.font.colour = 10;
    format.font.script = 1;
    select("C3", "C3");
    ASSERT_TRUE(formatCells(*book, format));

    const model::StyleRecord& style = styleRecordOf("C3");
    for (int field = 0; field < static_cast<int>(model::StyleField::Count); ++field) {
        const auto f = static_cast<model::StyleField>(field);
        if (f != model::StyleField::Font) {
            EXPECT_EQ(model::styleField(style, f), model::styleField(format.style, f)) << field;
        }
    }
    EXPECT_TRUE(model::sameFont(fontOf("C3"), format.font));
}

// ---- fitting -------------------------------------------------------------------------------

TEST_F(Formatting, FittingRowsFollowsWrappedLinesAndFontsButNotCustomHeights) {
    // A1:A3 wrap. A1 has three lines and gets 3 lines' height. A3's row (index 2) keeps the user's
    // 200 though its text has two lines. B2's larger 360 font raises row 2 to that font's line
    // height. A4 stays at one default line.
    const int line = sheet().defaultRowHeight();
    select("A1", "A3");
    ASSERT_TRUE(formatCells(*book, formatOf({FormatGroup::Alignment},
                                            [](CellFormat& f) { model::setWrap(f.style, true); })));
    type("A1", "one\ntwo\nthree");
    type("A3", "one\ntwo");
    ASSERT_TRUE(setRowHeight(*book, 2, 2, 200)); // A3's row keeps the user's height
    select("B2", "B2");
    ASSERT_TRUE(formatCells(
        *book, formatOf({FormatGroup::Size}, [](CellFormat& f) { f.font.height = 360; })));
    ASSERT_TRUE(runOperation("A1", "A1", kFitRowHeights, {}));

    EXPECT_EQ(heightOfRow("A1"), 3 * line);
    EXPECT_EQ(heightOfRow("A2"), model::lineHeight(fontOf("B2")));
    EXPECT_GT(heightOfRow("A2"), line);
    EXPECT_EQ(heightOfRow("A3"), 200);
    EXPECT_EQ(heightOfRow("A4"), line);
}

TEST_F(Formatting, WordsWrapAtTheColumnWidth) {
    // Typing the long text into the wrapped cell already raises the row. After widening column A
    // to 40*256, a refit brings it back to the default height, so the text fits on one line.
    select("A1", "B1");
    ASSERT_TRUE(formatCells(*book, formatOf({FormatGroup::Alignment},
                                            [](CellFormat& f) { model::setWrap(f.style, true); })));
    type("A1", "alpha beta gamma delta epsilon");
    const int narrow = heightOfRow("A1");
    EXPECT_GT(narrow, sheet().defaultRowHeight());
    ASSERT_TRUE(setColumnWidth(*book, 0, 0, 40 * 256));
    ASSERT_TRUE(runOperation("A1", "A1", kFitRowHeights, {}));
    EXPECT_EQ(heightOfRow("A1"), sheet().defaultRowHeight());
}

// Typing into a wrapped cell refits its row as part of the same typing step, so undo and redo also
// restore the height.
TEST_F(Formatting, TypingWrappedTextRefitsTheRowAndUndoRestoresIt) {
    select("D4", "D4");
    ASSERT_TRUE(formatCells(*book, formatOf({FormatGroup::Alignment},
                                            [](CellFormat& f) { model::setWrap(f.style, true); })));
    const int before = heightOfRow("D4");
    type("D4", "first\nsecond");
    EXPECT_EQ(heightOfRow("D4"), 2 * before);
    ASSERT_TRUE(history().undo(*book));
    EXPECT_EQ(heightOfRow("D4"), before);
    ASSERT_TRUE(history().redo(*book));
    EXPECT_EQ(heightOfRow("D4"), 2 * before);
}

// kFitRowHeight {5} fits row 5 (A6): its custom 900 gives way to the default height, and the
// custom mark is dropped.
TEST_F(Formatting, FittingOneRowDropsItsCustomHeight) {
    type("A6", "x");
    ASSERT_TRUE(setRowHeight(*book, 5, 5, 900));
    ASSERT_TRUE(runOperation("A1", "A1", kFitRowHeight, {5}));
    EXPECT_EQ(sheet().rowHeight(5), sheet().defaultRowHeight());
    EXPECT_FALSE(sheet().isCustomHeight(5));
}

// Column A fits its longer text, B fits a short text narrower than the default width, and C holds
// nothing, so its 5000 stays.
TEST_F(Formatting, FittingAColumnFollowsItsWidestText) {
    type("A1", "short");
    type("A5", "a rather longer text");
    type("B2", "short");
    sheet().setColumnWidth(2, 2, 5000);
    for (const int column : {0, 1, 2})
        ASSERT_TRUE(runOperation("A1", "A1", kFitColumnWidth, {column}));
    EXPECT_GT(sheet().columnWidth(0), sheet().columnWidth(1));
    EXPECT_LT(sheet().columnWidth(1), sheet().defaultColumnWidth());
    EXPECT_EQ(sheet().columnWidth(2), 5000); // nothing in it to fit to
}

// Metrics a shell would set: every line twice as tall as the built-in ones.
class TallMetrics final : public display::FontMetrics {
public:
    // Widths come straight from the built-in metrics; only line heights are doubled.
    int textWidth(const model::FontRecord& font, std::u16string_view text) const override {
        return builtIn.textWidth(font, text);
    }
    int lineHeight(const model::FontRecord& font) const override {
        return 2 * builtIn.lineHeight(font);
    }
    // Bound when the object is made; in the test that is before setFontMetrics installs this
    // object.
    const display::FontMetrics& builtIn = display::fontMetrics();
};

// The metrics are restored to the built-in ones before the assertion, so a failing check cannot
// leave the doubled metrics in place for later tests.
TEST_F(Formatting, FittingMeasuresWithTheMetricsSet) {
    type("A1", "x");
    const TallMetrics tall;
    display::setFontMetrics(&tall);
    ASSERT_TRUE(runOperation("A1", "A1", kFitRowHeight, {0}));
    display::setFontMetrics(nullptr);
    EXPECT_EQ(heightOfRow("A1"), 2 * model::lineHeight(fontOf("A1")));
}

// ---- redrawing ----------------------------------------------------------------------------

int redraws = 0;
// The redraw hook; redraws is reset at the start of the test that uses it.
void countRedraw() {
    ++redraws;
}

// While the suspension lives, neither step redraws. Leaving the scope gives one redraw for both,
// then undo and redo add one each, for 3. The hook is removed before the count is checked.
TEST_F(Formatting, StepsUndoAndRedoRedrawOnceEach) {
    redraws = 0;
    setRedrawHook(countRedraw);
    {
        const RedrawSuspension outer;
        ASSERT_TRUE(switchBold(*book));
        ASSERT_TRUE(setRowHeight(*book, 0, 0, 500));
        EXPECT_TRUE(redrawSuspended());
        EXPECT_EQ(redraws, 0);
    }
    EXPECT_EQ(redraws, 1);
    ASSERT_TRUE(history().undo(*book));
    ASSERT_TRUE(history().redo(*book));
    setRedrawHook(nullptr);
    EXPECT_EQ(redraws, 3);
    EXPECT_FALSE(redrawSuspended());
}

} // namespace
} // namespace vexa::editing
