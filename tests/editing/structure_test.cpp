/*
 * Checks that inserting and deleting rows and columns moves cell contents and rewrites every
 * formula that points into the sheet: cell formulas, shared formula code, defined names,
 * validation formulas and merged ranges. The Structure fixture enters text through
 * formula::enterCell, reads formulas back as printed text and values after evaluation, and drives
 * both the undoable commands (insertCellsCommand, deleteCellsCommand, which leave history steps)
 * and the direct calls (insertCells, deleteCells). A reference whose target leaves the sheet or is
 * deleted prints as !!Ref. CutMove covers the adjustment after pasting cut cells, done either by a
 * direct call or by a recorded program run through the evaluator, chosen by a bool parameter.
 */
#include "editing_fixture.h"

#include "editing/structure.h"
#include "formula/evaluator.h"
#include "formula/recalc.h"
#include "functions/functions.h"

namespace vexa::editing {
namespace {

// Fixture shared by the structure tests; sheet index 0 is the active sheet in every helper
// default.
class Structure : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        // Registers the function library before any formula is entered, since several tests
        // compile and evaluate Sum.
        functions::installFunctions();
    }
    model::Sheet& sheet(int index = 0) { return book->sheet(index); }
    // Enters text as typing would, so a leading '=' makes a formula; the cell name is turned into
    // a column and row by at().
    void enter(const char* cell, const char* text, int sheetIndex = 0) {
        const formula::CellPosition p = at(cell);
        formula::enterCell(*book, sheetIndex, p.column, p.row, u16(text));
    }
    // Prints pooled code as it reads from A1 of the given sheet, so only absolute or
    // sheet-qualified text is position-independent; "print error" marks a code that could not be
    // printed.
    std::string printed(std::int32_t code, int sheetIndex = 0) {
        const auto text = formula::printFormula(model::formulaPool().code(code),
                                                model::FormulaOrigin{0, 0, sheetIndex}, *book);
        return text ? u8(*text) : "print error";
    }
    // Compiles with default options into the shared formula pool and returns the pool handle, as
    // defined names and validation rules store it.
    std::int32_t compiled(const char* text) {
        formula::CompileOptions options;
        return formula::compileToPool(u16(text), *book, options);
    }
    // Precondition: the cell holds a formula, because the result of formulaAt is dereferenced
    // without a check.
    std::int32_t codeOf(const char* cell) {
        const formula::CellPosition p = at(cell);
        return sheet().formulaAt(p.column, p.row)->code;
    }
    // Places a copy of a formula cell elsewhere, sharing its code, as fill and paste do.
    void copyCell(const char* from, const char* to) {
        const formula::CellPosition a = at(from);
        const formula::CellPosition b = at(to);
        // Read whole so the destination keeps the source's style along with the duplicated value.
        const model::Cell cell = sheet().readCell(a.column, a.row);
        sheet().writeCell(
            b.column, b.row,
            model::Cell{model::duplicateValue(cell.value, b.column, b.row, 0, &book->chain()),
                        cell.style});
    }
    // Evaluates the whole book, for tests that change cells without going through enterCell.
    void recalculate() { formula::recalculate(*book); }
};

// Inserting above A5 pushes row 5 down to 6, so A5 references follow to A6 whether relative or
// absolute, A4 stays, and a range spanning the inserted row grows by one.
TEST_F(Structure, InsertingARowMovesReferencesAndFormulas) {
    enter("A5", "7");
    enter("B1", "=A5+$A$5+A4");
    enter("C10", "=A5+$A$5+A4");
    enter("D1", "=Sum(A1:A10)");
    select("A5", "A5");
    // The flag is false, and the whole row of the one-cell selection is inserted.
    ASSERT_TRUE(insertCellsCommand(*book, false));
    EXPECT_EQ(shown("B1"), "=A6+$A$6+A4");
    EXPECT_EQ(shown("C11"), "=A6+$A$6+A4");
    EXPECT_EQ(shown("C10"), "");
    EXPECT_EQ(shown("D1"), "=Sum(A1:A11)");
    // B1 adds A6 twice and the empty A4: 7 + 7 + 0 = 14.
    EXPECT_EQ(computed("B1"), "14");
    EXPECT_EQ(computed("D1"), "7");
    // The command widens the selection to the full inserted row, column A to IV.
    EXPECT_EQ(sheet().view().selection, range("A5", "IV5"));
}

// Deleting rows 3 and 4: A5 moves up to A3, a reference to a deleted row turns into !!Ref, and a
// range that only encloses the deleted rows shrinks from A1:A10 to A1:A8.
TEST_F(Structure, DeletingRowsInvalidatesWhatNamedThem) {
    enter("A5", "5");
    enter("C1", "=A5");
    enter("C2", "=A3");
    enter("D1", "=Sum(A1:A10)");
    enter("D2", "=Sum(A3:A10)");
    select("B3", "B4");
    ASSERT_TRUE(deleteCellsCommand(*book, false));
    EXPECT_EQ(shown("C1"), "=A3");
    EXPECT_EQ(shown("C2"), "=!!Ref");
    EXPECT_EQ(computed("C2"), "!!Ref");
    EXPECT_EQ(shown("D1"), "=Sum(A1:A8)");
    // A range whose first row is among the deleted ones is invalidated as a whole rather than
    // shrunk.
    EXPECT_EQ(computed("D2"), "!!Ref");
    EXPECT_EQ(computed("C1"), "5");
}

// The selection covers every row of column B, so the flag false still inserts a column: C moves to
// D and whatever sat in IV falls off the sheet.
TEST_F(Structure, InsertingAColumnDiscardsTheLastColumn) {
    enter("C1", "3");
    enter("IV1", "last");
    enter("A1", "=C1");
    enter("A2", "=IV1");
    select("B1", "B65536");
    ASSERT_TRUE(insertCellsCommand(*book, false));
    EXPECT_EQ(shown("A1"), "=D1");
    EXPECT_EQ(shown("A2"), "=!!Ref");
    EXPECT_EQ(shown("D1"), "3");
    EXPECT_EQ(shown("IV1"), "");
    // With IV1 gone the rightmost filled column is D, index 3.
    EXPECT_EQ(sheet().lastNonBlankColumnInSheet(), 3);
}

// The formula sits on the second sheet; only its reference qualified with Sheet1 follows the
// insertion, while its own A5 and the three-dimensional range are left alone.
TEST_F(Structure, OnlyReferencesToTheChangedSheetFollow) {
    enter("A1", "=Sheet1!A5+A5+Sum(Sheet1:Sheet2!A5)", 1);
    select("A5", "A5");
    ASSERT_TRUE(insertCells(*book, false));
    EXPECT_EQ(shown("A1", 1), "=Sheet1!A6+A5+Sum(Sheet1:Sheet2!A5)");
}

// B10 shares B1's code, its A5 read relative to row 10 as A14 (four rows below). After inserting
// at row 5, B11 still points four rows below at A15, so its code is unchanged, while B1 now needs
// five rows below and gets new code.
TEST_F(Structure, ACopyThatNeedsNoChangeKeepsTheSharedCode) {
    enter("B1", "=A$1+A5");
    copyCell("B1", "B10");
    const std::int32_t shared = codeOf("B1");
    ASSERT_EQ(codeOf("B10"), shared);
    select("A5", "IV5");
    ASSERT_TRUE(insertCells(*book, false));
    EXPECT_EQ(shown("B1"), "=A$1+A6");
    EXPECT_EQ(shown("B11"), "=A$1+A15");
    EXPECT_EQ(codeOf("B11"), shared);
    EXPECT_NE(codeOf("B1"), shared);
    // Only B11 still holds the original code, so its count drops to one.
    EXPECT_EQ(model::formulaPool().referenceCount(shared), 1);
}

// Each case starts from the merged area B2:D2 and changes one column, given as the column of a
// row-1 cell: deleting inside shrinks it, inserting inside stretches it, inserting at its left
// shifts it, and deleting all of it removes it.
TEST_F(Structure, MergedRangesShiftStretchOrGo) {
    struct Case {
        bool inserting;
        const char* first; // the columns, as cells of row 1
        const char* last;
        const char* expectedFirst; // null: the range is gone
        const char* expectedLast;
    };
    const Case cases[] = {
        {false, "B1", "B1", "B2", "C2"},       {true, "C1", "C1", "B2", "E2"},
        {true, "D1", "D1", "B2", "E2"},        {true, "B1", "B1", "C2", "E2"},
        {false, "B1", "D1", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // Clears any merged range left by the previous case so only B2:D2 is present.
        sheet().removeMergedWithin(range("A1", "IV65536"));
        sheet().addMerged(range("B2", "D2"));
        book->activeSheet()->view().selection = range(c.first, c.last);
        // True asks for columns here, the column of the selection being the one inserted or
        // deleted.
        ASSERT_TRUE(c.inserting ? insertCells(*book, true) : deleteCells(*book, true));
        if (!c.expectedFirst) {
            EXPECT_TRUE(sheet().mergedRanges().empty()) << c.first;
            continue;
        }
        ASSERT_EQ(sheet().mergedRanges().size(), 1) << c.first;
        EXPECT_EQ(sheet().mergedRanges()[0], range(c.expectedFirst, c.expectedLast)) << c.first;
    }
}

// A3 is 3, A4 doubles it to 6 and A5 is 5, so the sum over A1:A10 is 14 once everything is back.
TEST_F(Structure, UndoingADeletionBringsBackRowsAndFormulas) {
    enter("A3", "3");
    enter("A4", "=A3*2");
    enter("A5", "5");
    enter("C1", "=A5+A3");
    enter("C2", "=Sum(A1:A10)");
    // Row index 3 is row 4, one of the two rows about to be deleted, so its height must come back
    // with undo.
    sheet().setRowHeight(3, 700, true);
    select("A3", "A4");
    // Deleting rows 3 and 4 moves A5 to A3 and invalidates C1's reference to A3.
    ASSERT_TRUE(deleteCellsCommand(*book, false));
    ASSERT_EQ(shown("C1"), "=A3+!!Ref");
    ASSERT_TRUE(history().undo(*book));
    EXPECT_EQ(shown("A3"), "3");
    EXPECT_EQ(shown("A4"), "=A3*2");
    EXPECT_EQ(shown("A5"), "5");
    EXPECT_EQ(shown("C1"), "=A5+A3");
    EXPECT_EQ(shown("C2"), "=Sum(A1:A10)");
    EXPECT_EQ(computed("C2"), "14");
    EXPECT_EQ(sheet().rowHeight(3), 700);
    // Undo restores the selection the command widened to the two whole rows.
    EXPECT_EQ(sheet().view().selection, range("A3", "IV4"));
    ASSERT_TRUE(history().redo(*book));
    EXPECT_EQ(shown("C1"), "=A3+!!Ref");
    // Redo repeats the deletion, so A5's value is back at A3.
    EXPECT_EQ(shown("A3"), "5");
}

// Inserting two rows at 5 pushes rows 65535 and 65536 off the sheet, taking the text in A65536 and
// the formula in B65535 with them.
TEST_F(Structure, UndoingAnInsertionBringsBackWhatWasPushedOff) {
    enter("A65536", "last");
    enter("B65535", "=A65536");
    enter("B1", "=A65536");
    enter("C1", "=A5");
    select("A5", "A6");
    ASSERT_TRUE(insertCellsCommand(*book, false));
    ASSERT_EQ(shown("A65536"), "");
    ASSERT_EQ(shown("B1"), "=!!Ref");
    ASSERT_EQ(shown("C1"), "=A7");
    ASSERT_TRUE(history().undo(*book));
    EXPECT_EQ(shown("A65536"), "last");
    EXPECT_EQ(shown("B65535"), "=A65536");
    // The restored formula also evaluates again, reading the restored text.
    EXPECT_EQ(computed("B65535"), "last");
    EXPECT_EQ(shown("B1"), "=A65536");
    EXPECT_EQ(shown("C1"), "=A5");
    EXPECT_EQ(sheet().view().selection, range("A5", "IV6"));
    ASSERT_TRUE(history().redo(*book));
    EXPECT_EQ(shown("B1"), "=!!Ref");
    EXPECT_EQ(shown("C1"), "=A7");
}

// Lines pushed or deleted at the bottom edge invalidate references to them, as deleting inside the
// sheet does.
TEST_F(Structure, LinesAtTheEdgeOfTheSheetInvalidateTheirReferences) {
    enter("A65536", "x");
    enter("A65530", "y");
    enter("B1", "=A65536");
    enter("B2", "=A65530");
    select("A65536", "A65536");
    ASSERT_TRUE(deleteCells(*book, false));
    EXPECT_EQ(shown("B1"), "=!!Ref");
    EXPECT_EQ(shown("B2"), "=A65530");
    // Ten rows inserted at 65521 move each row ten down, so rows 65527 to 65536, A65530 among
    // them, leave the sheet.
    select("A65521", "A65530"); // pushes rows 65527 to 65536 off the sheet
    ASSERT_TRUE(insertCells(*book, false));
    EXPECT_EQ(shown("B2"), "=!!Ref");
    // Only B1 and B2 remain, so the last used row in any column is index 1.
    EXPECT_EQ(sheet().lastRow(model::kAnyColumn), 1);
}

// The paste of cut cells places the formulas at the destination first, then adjusts.
class CutMove : public Structure, public ::testing::WithParamInterface<bool> {
protected:
    // Copies each cell of the source rectangle to the same offset from the destination,
    // duplicating the value for its new position, then blanks the source cell before the
    // references are adjusted.
    void pasteCut(const char* first, const char* last, const char* to) {
        const model::RangeRef source = range(first, last);
        const formula::CellPosition destination = at(to);
        for (int row = source.firstRow; row <= source.lastRow; ++row) {
            for (int column = source.firstColumn; column <= source.lastColumn; ++column) {
                const int toColumn = destination.column + column - source.firstColumn;
                const int toRow = destination.row + row - source.firstRow;
                const model::Cell cell = sheet().readCell(column, row);
                sheet().writeCell(toColumn, toRow,
                                  model::Cell{model::duplicateValue(cell.value, toColumn, toRow, 0,
                                                                    &book->chain()),
                                              cell.style});
                sheet().writeCell(column, row, model::Cell{});
            }
        }
        // Parameter false adjusts by a direct call; true records the same move into a program and
        // runs it through the evaluator.
        if (!GetParam()) {
            moveReferences(*book, source, destination.column, destination.row);
            return;
        }
        ProgramBuilder program;
        recordMoveReferences(program, 0, source, destination.column, destination.row);
        const Program adjust = program.finish();
        ASSERT_TRUE(formula::evaluator().runProgram(*book, adjust.code()));
    }
};

// A1:B2 moves to D5, three columns right and four rows down, so each reference into it moves the
// same way.
TEST_P(CutMove, ReferencesFollowTheMovedCells) {
    enter("A1", "1");
    enter("B2", "=A1");
    enter("A2", "=Z9");
    enter("F1", "=A1");
    enter("F2", "=D5");
    enter("F3", "=Sheet2!A1");
    pasteCut("A1", "B2", "D5");
    EXPECT_EQ(shown("F1"), "=D5");
    // F2 pointed at D5, a cell the paste overwrote, so its reference is invalidated.
    EXPECT_EQ(shown("F2"), "=!!Ref");
    // E6 came from B2; its reference to A1 moved with the block to D5.
    EXPECT_EQ(shown("E6"), "=D5");
    // Z9 lies outside the moved block, so the reference copied to D6 keeps it.
    EXPECT_EQ(shown("D6"), "=Z9");
    EXPECT_EQ(shown("F3"), "=Sheet2!A1");
    recalculate();
    EXPECT_EQ(computed("E6"), "1");
}

// Runs every CutMove test twice, once with each bool value.
INSTANTIATE_TEST_SUITE_P(DirectlyOrByOperation, CutMove, ::testing::Bool());

// Names are checked in the order they were set: a name on the changed sheet follows even with
// absolute references, one naming the deleted row becomes !!Ref, and one on another sheet is
// unchanged.
TEST_F(Structure, DefinedNamesFollowTheirSheet) {
    book->setName(u"Here", compiled("=Sheet1!$A$5"));
    book->setName(u"Gone", compiled("=Sheet1!$A$3"));
    book->setName(u"Other", compiled("=Sheet2!$A$5"));
    select("A3", "IV3");
    ASSERT_TRUE(deleteCells(*book, false));
    EXPECT_EQ(printed(book->name(0).code), "=Sheet1!$A$4");
    EXPECT_EQ(printed(book->name(1).code), "=!!Ref");
    EXPECT_EQ(printed(book->name(2).code), "=Sheet2!$A$5");
}

// The same rule and formula go to both sheets; inserting on the first sheet moves its entry's
// range and rewrites its formula, while the second sheet keeps $A$5, so the shared code is not
// changed in place.
TEST_F(Structure, ValidationFormulasFollowAndSharedCodeIsCopied) {
    model::ValidationRule rule;
    rule.setType(model::ValidationType::Integer);
    rule.setFormula1(compiled("=$A$5"));
    sheet(0).validations().add(rule, range("B5", "B6"), 0);
    sheet(1).validations().add(rule, range("B5", "B6"), 0);
    select("A5", "IV5");
    ASSERT_TRUE(insertCells(*book, false));
    const model::ValidationEntry& moved = sheet(0).validations()[0];
    EXPECT_EQ(moved.range, range("B6", "B7"));
    EXPECT_EQ(printed(moved.rule->formula1), "=$A$6");
    EXPECT_EQ(printed(sheet(1).validations()[0].rule->formula1, 1), "=$A$5");
}

// Inserting or deleting with every row or every column selected is refused with
// WholeSheetStructure, leaving the selection, the cells and the history untouched.
TEST_F(Structure, AllRowsOrAllColumnsAreRefused) {
    enter("A1", "1");
    struct Case {
        const char* first;
        const char* last;
        bool columns;
    };
    const Case cases[] = {{"A1", "IV65536", false}, {"A1", "IV65536", true}};
    for (const Case& c : cases) {
        for (const bool inserting : {true, false}) {
            model::clearError();
            select(c.first, c.last);
            EXPECT_FALSE(inserting ? insertCellsCommand(*book, c.columns)
                                   : deleteCellsCommand(*book, c.columns));
            EXPECT_EQ(model::currentError(), model::ErrorCode::WholeSheetStructure);
            EXPECT_EQ(sheet().view().selection, range(c.first, c.last));
        }
    }
    // A whole row with the flag true means every column, which is refused the same way.
    for (const bool inserting : {true, false}) {
        model::clearError();
        select("A1", "IV1");
        EXPECT_FALSE(inserting ? insertCells(*book, true) : deleteCells(*book, true));
        EXPECT_EQ(model::currentError(), model::ErrorCode::WholeSheetStructure);
    }
    // No refused command leaves an undo step.
    EXPECT_EQ(history().stepCount(), 0);
    EXPECT_EQ(shown("A1"), "1");
}

// Row index 3 is row 4, hidden; the two rows inserted at 5 and 6 copy its record, while old row 5,
// now index 6, keeps its own.
TEST_F(Structure, InsertedRowsTakeTheRecordOfTheRowAbove) {
    sheet().setRowHidden(3, true);
    enter("B4", "x");
    select("A5", "A6");
    ASSERT_TRUE(insertCells(*book, false));
    EXPECT_TRUE(sheet().isRowHidden(4));
    EXPECT_TRUE(sheet().isRowHidden(5));
    EXPECT_FALSE(sheet().isRowHidden(6));
    EXPECT_EQ(shown("B4"), "x");
}

// The flag true deletes column C: C1's text goes, D1 moves to C1 with its reference invalidated,
// and E1 moves to D1 still reading B1.
TEST_F(Structure, UndoingAColumnDeletionBringsBackCellsAndWidths) {
    enter("C1", "x");
    enter("D1", "=C1");
    enter("E1", "=B1");
    // Sets the width of columns 2 to 2, that is only C.
    sheet().setColumnWidth(2, 2, 4000);
    select("C3", "C4");
    ASSERT_TRUE(deleteCellsCommand(*book, true));
    EXPECT_EQ(shown("C1"), "=!!Ref");
    EXPECT_EQ(shown("D1"), "=B1");
    // Column C is now the former D, so it has the default width.
    EXPECT_EQ(sheet().columnWidth(2), sheet().defaultColumnWidth());
    ASSERT_TRUE(history().undo(*book));
    EXPECT_EQ(shown("C1"), "x");
    EXPECT_EQ(shown("D1"), "=C1");
    EXPECT_EQ(computed("D1"), "x");
    EXPECT_EQ(shown("E1"), "=B1");
    EXPECT_EQ(sheet().columnWidth(2), 4000);
}

// Checks that the sheet's counts of first and last used cells stay right after each structural
// change, down to an empty sheet.
TEST_F(Structure, TheSheetKeepsCountingItsCells) {
    enter("B2", "a");
    enter("D2", "b");
    enter("D9", "c");
    sheet().deleteColumns(0, 0); // B2 becomes A2, D2 C2
    EXPECT_EQ(shown("A2"), "a");
    // Row index 1 now starts at column 0, where B2 landed.
    EXPECT_EQ(sheet().firstColumn(1), 0);
    EXPECT_EQ(sheet().lastNonBlankColumnInSheet(), 2);
    // D9 became C9, so column C's last row is index 8 and column D is empty.
    EXPECT_EQ(sheet().lastRow(2), 8);
    EXPECT_EQ(sheet().lastRow(3), -1);
    sheet().deleteRows(3, 8); // rows 4 to 9 go with C9
    EXPECT_EQ(sheet().lastRow(model::kAnyColumn), 1);
    EXPECT_EQ(sheet().lastRow(2), 1);
    // 255 columns go in at A, so A2 lands at IU (index 254) and C2 would need index 257.
    sheet().insertColumns(0, 254); // A2 becomes IU2, C2 is pushed off
    EXPECT_EQ(shown("IU2"), "a");
    EXPECT_EQ(sheet().lastNonBlankColumnInSheet(), 254);
    EXPECT_EQ(sheet().lastRow(255), -1);
    // Inserting 65536 rows at the top pushes every row off, leaving both counts at -1.
    sheet().insertRows(0, 65535); // row 2 is pushed off
    EXPECT_EQ(sheet().lastRow(model::kAnyColumn), -1);
    EXPECT_EQ(sheet().lastNonBlankColumnInSheet(), -1);
    enter("A1", "again");
    EXPECT_EQ(shown("A1"), "again");
}

} // namespace
} // namespace vexa::editing
