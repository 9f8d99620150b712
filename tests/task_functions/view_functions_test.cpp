// The view and format functions on the active sheet's selection.

#include "task_function_fixture.h"

namespace vexa::task_functions {
namespace {

// Adds select, which writes the active sheet's selection and active cell directly, and sheet,
// which gives the active sheet.
class ViewFunctions : public TaskFunctionTest {
protected:
    // The arguments come columns first, but RangeRef takes first row, first column, last row, last
    // column. The active cell goes to the top-left corner, so select(1, 2, 2, 4) is B3:C5 with B3
    // active.
    void select(int firstColumn, int firstRow, int lastColumn, int lastRow) {
        model::SheetView& view = book->activeSheet()->view();
        view.selection = model::RangeRef{
            static_cast<std::uint16_t>(firstRow), static_cast<std::int16_t>(firstColumn),
            static_cast<std::uint16_t>(lastRow), static_cast<std::int16_t>(lastColumn)};
        view.activeColumn = static_cast<std::int16_t>(firstColumn);
        view.activeRow = static_cast<std::uint16_t>(firstRow);
    }
    model::Sheet& sheet() { return *book->activeSheet(); }
};

TEST_F(ViewFunctions, ZoomIsClampedAndSetOnEverySheet) {
    // A second sheet shows that Zoom changes every sheet, not only the active one.
    book->addSheet(u"Two");
    // Zoom returns the zoom from before the call and clamps its argument to 10..300, dropping any
    // fraction: 5 gives 10, 1000 gives 300 and 299.9 gives 299. Text gives !!Val and changes
    // nothing.
    const struct {
        const char* formula;
        const char* result;
        int zoomAfter;
    } cases[] = {
        {"=Zoom()", "number\t100", 100},       {"=Zoom(5)", "number\t100", 10},
        {"=Zoom(1000)", "number\t10", 300},    {"=Zoom(299.9)", "number\t300", 299},
        {"=Zoom(\"x\")", "error\t!!Val", 299},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        EXPECT_EQ(run(c.formula), c.result);
        EXPECT_EQ(book->sheet(0).zoom(), c.zoomAfter);
        EXPECT_EQ(book->sheet(1).zoom(), c.zoomAfter);
    }
}

TEST_F(ViewFunctions, RowsAndColumnsOfTheSelectionHideAndResize) {
    select(1, 2, 2, 4); // B3:C5
    // The hide functions return the state from before the call. Rows 2 to 4 and columns 1 to 2,
    // counted from zero, are the selected ones, and row 5 below them stays shown.
    EXPECT_EQ(run("=RowHide(TRUE)"), "bool\tFALSE");
    EXPECT_TRUE(sheet().isRowHidden(2) && sheet().isRowHidden(4));
    EXPECT_FALSE(sheet().isRowHidden(5));
    EXPECT_EQ(run("=RowHide()"), "bool\tTRUE");
    EXPECT_EQ(run("=ColHide(TRUE)"), "bool\tFALSE");
    EXPECT_TRUE(sheet().isColumnHidden(1) && sheet().isColumnHidden(2));
    EXPECT_EQ(run("=ColHide(FALSE)"), "bool\tTRUE");
    EXPECT_FALSE(sheet().isColumnHidden(2));

    // RowHeight returns the stored height from before the call and stores 15 units per argument
    // unit, so 20 becomes 300 in both selected rows. 100000 would give 1500000 and is held at
    // 32767.
    const struct {
        const char* formula;
        const char* result;
        int heightAfter;
    } heights[] = {
        {"=RowHeight(20)", "number\t255", 300},
        {"=RowHeight(-1)", "number\t300", 300},       // outside 0..100000: not applied
        {"=RowHeight(100001)", "number\t300", 300},   // likewise
        {"=RowHeight(100000)", "number\t300", 32767}, // the 15-bit field's largest
        {"=RowHeight()", "number\t32767", 32767},
    };
    for (const auto& c : heights) {
        SCOPED_TRACE(c.formula);
        EXPECT_EQ(run(c.formula), c.result);
        EXPECT_EQ(sheet().rowHeight(2), c.heightAfter);
        EXPECT_EQ(sheet().rowHeight(4), c.heightAfter);
    }
    // ColWidth stores its argument unscaled and returns the old 2300. 1000001 is not applied, so
    // column 1 keeps 3000.
    EXPECT_EQ(run("=ColWidth(3000)"), "number\t2300");
    EXPECT_EQ(sheet().columnWidth(2), 3000);
    EXPECT_EQ(run("=ColWidth(1000001)"), "number\t3000");
    EXPECT_EQ(sheet().columnWidth(1), 3000);
}

TEST_F(ViewFunctions, TopLeftCellAndFreezeTitles) {
    // Row(TopLeftCell(C10)) runs first and gives row 1 of the old top-left cell, A1.
    // Column(TopLeftCell()) then reads the new one, column 3, for 1 * 10 + 3 = 13.
    EXPECT_EQ(run("=Row(TopLeftCell(C10)) * 10 + Column(TopLeftCell())"), "number\t13")
        << "A1 before, C10 after";
    EXPECT_EQ(sheet().view().topRow, 9);
    EXPECT_EQ(sheet().view().leftColumn, 2);
    // Scrolls back to A1 so the freeze below is measured from the start of the sheet.
    sheet().view().topRow = 0;
    sheet().view().leftColumn = 0;
    select(3, 4, 3, 4); // D5
    // With D5 active, columns A to C (last 2) and rows 1 to 4 (last 3), counted from zero, are
    // frozen.
    EXPECT_EQ(run("=FreezeTitles(TRUE)"), "bool\tFALSE");
    // view is a reference, so the checks after each later call see the new state.
    const model::SheetView& view = sheet().view();
    EXPECT_TRUE(view.columnsFrozen && view.rowsFrozen);
    EXPECT_EQ(view.lastFrozenColumn, 2);
    EXPECT_EQ(view.lastFrozenRow, 3);
    EXPECT_EQ(run("=FreezeTitles()"), "bool\tTRUE") << "toggles off";
    EXPECT_FALSE(view.columnsFrozen || view.rowsFrozen);
    EXPECT_EQ(view.leftColumn, 0);
    select(0, 0, 0, 0);
    EXPECT_EQ(run("=FreezeTitles(TRUE)"), "bool\tFALSE");
    EXPECT_FALSE(view.columnsFrozen || view.rowsFrozen) << "nothing to freeze at A1";
}

TEST_F(ViewFunctions, ModifiedAndProtection) {
    // Starts from a known unmodified state, so the first call returns FALSE as the old value.
    book->setModified(false);
    EXPECT_EQ(run("=Modified(TRUE)"), "bool\tFALSE");
    EXPECT_EQ(run("=Modified(FALSE)"), "bool\tTRUE");
    EXPECT_FALSE(book->modified());
    EXPECT_EQ(run("=ProtectSheet(TRUE)"), "bool\tFALSE");
    EXPECT_TRUE(sheet().isProtected());
    EXPECT_EQ(run("=ProtectSheet()"), "bool\tTRUE");
}

TEST_F(ViewFunctions, LockedHiddenAndFormatPainterChangeTheSelectionsStyles) {
    type("A1", "1");
    // A1:B2 is selected, so all four cells, empty ones included, get the new styles. Locked and
    // Hidden return the active cell's state from before the call.
    select(0, 0, 1, 1);
    EXPECT_EQ(run("=Locked()"), "bool\tTRUE") << "cells start locked";
    EXPECT_EQ(run("=Locked(FALSE)"), "bool\tTRUE");
    EXPECT_EQ(run("=Hidden(TRUE)"), "bool\tFALSE");
    for (int row = 0; row <= 1; ++row) {
        for (int column = 0; column <= 1; ++column) {
            const model::StyleRecord& style = book->style(sheet().formatStyle(column, row));
            EXPECT_FALSE(model::isLocked(style));
            EXPECT_TRUE(model::isFormulaHidden(style));
        }
    }
    // FormatPainter(B2) copies B2's style to E5:F5. Locked() then reads E5, which is now unlocked
    // like B2, and a number in place of a reference gives !!Ref.
    select(4, 4, 5, 4);
    EXPECT_EQ(run("=FormatPainter(B2)"), "empty\t");
    EXPECT_EQ(sheet().formatStyle(5, 4), sheet().formatStyle(1, 1));
    EXPECT_EQ(run("=Locked()"), "bool\tFALSE");
    EXPECT_EQ(run("=FormatPainter(1)"), "error\t!!Ref");
}

TEST_F(ViewFunctions, CellTaskStoresTheEncodedTextInTheActiveCell) {
    // CellTask writes to the active cell, B2. An icon of 0, or no icon argument, is left out, and
    // empty code leaves only the visible text.
    const struct {
        const char* formula;
        const char* stored;
    } cases[] = {
        {"=CellTask(\"Go\", \"Sel(D4)\", 6)", "Go#Icon:6#Task:Sel(D4)"},
        {"=CellTask(\"Go\", \"Beep()\")", "Go#Task:Beep()"},
        {"=CellTask(\"Go\", \"Beep()\", 0)", "Go#Task:Beep()"},
        {"=CellTask(\"Only\", \"\")", "Only"},
    };
    select(1, 1, 1, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        EXPECT_EQ(run(c.formula), "empty\t");
        model::CellValue value;
        sheet().valueAt(1, 1, value);
        ASSERT_EQ(value.kind, model::ValueKind::Text);
        EXPECT_EQ(u8(model::stringPool().text(value.asInteger())), c.stored);
    }
}

} // namespace
} // namespace vexa::task_functions
