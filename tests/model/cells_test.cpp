/*
 * Checks how a sheet stores cells in per-row slot arrays: when a write creates a row or a slot,
 * how a row's first column and capacity grow, and how out-of-range coordinates are dropped. It
 * also covers how text and formula handles are counted and released, how formulas join and leave
 * the workbook's chain, how styles fall back from cell to row to column, and how a pending Out of
 * memory stops writes. Each test starts from the fixture's fresh one-sheet workbook with no error
 * pending.
 */
#include "model_fixture.h"

namespace vexa::model {
namespace {

using Cells = ModelTest;

// An empty, unstyled Cell on a row that does not exist stores nothing, but once the row holds a
// slot at that column, the same write leaves a vacant slot there. The row keeps its length of 4,
// columns 0 through 3.
TEST_F(Cells, EmptyWriteWithoutStyleCreatesNothingOnMissingRowButStoresIntoExistingSlot) {
    sheet->writeCell(3, 7, Cell{});
    EXPECT_FALSE(sheet->rowExists(7));

    // The number creates row 7 with slots up to column 3, so the empty write that follows lands in
    // an existing slot.
    sheet->writeCell(3, 7, numberCell(1));
    sheet->writeCell(3, 7, Cell{});
    ASSERT_NE(sheet->cellAt(3, 7), nullptr);
    // Overwriting with an empty cell keeps the slot and marks it vacant rather than removing it.
    EXPECT_TRUE(sheet->cellAt(3, 7)->isVacant());
    EXPECT_EQ(sheet->rowLength(7), 4);

    // Outside the row's slots an empty, unstyled write stores nothing either.
    sheet->writeCell(10, 7, Cell{});
    EXPECT_EQ(sheet->rowLength(7), 4);
}

// A style on an empty cell is enough to create its row. Style 0 at (2,4) does not count as used,
// style 3 at (2,5) does, and neither cell is non-blank.
TEST_F(Cells, StyledEmptyWriteCreatesTheRow) {
    sheet->writeCell(2, 4, styledEmpty(0));
    EXPECT_TRUE(sheet->rowExists(4));
    EXPECT_FALSE(sheet->isUsed(2, 4));
    sheet->writeCell(2, 5, styledEmpty(3));
    EXPECT_TRUE(sheet->isUsed(2, 5));
    EXPECT_TRUE(sheet->hasOwnStyle(2, 5));
    EXPECT_FALSE(sheet->isNonBlank(2, 5));
}

// The first write into a row sizes its slot array to column + 1 (column 200 gives 201) and records
// that column as the first. Later writes below it lower the first column and leave the length
// alone.
TEST_F(Cells, FirstColumnIsSetByTheFirstWriteAndLoweredByLaterOnes) {
    sheet->writeCell(200, 0, numberCell(1));
    EXPECT_EQ(sheet->rowLength(0), 201);
    EXPECT_EQ(sheet->firstColumn(0), 200);
    EXPECT_EQ(sheet->cellAt(199, 0), nullptr) << "slots below the first column are absent";

    sheet->writeCell(5, 0, numberCell(2));
    EXPECT_EQ(sheet->firstColumn(0), 5);
    EXPECT_EQ(sheet->rowLength(0), 201);
    // The slots between the new first column 5 and the old first column 200 now exist as vacant,
    // unstyled cells.
    ASSERT_NE(sheet->cellAt(6, 0), nullptr);
    EXPECT_TRUE(sheet->cellAt(6, 0)->isVacant());
    EXPECT_EQ(sheet->cellAt(6, 0)->style, kNoStyle);
}

// The first growth allocates exactly the length needed, and later growth adds at least 4 to the
// capacity. Column 0 gives capacity 1, column 1 gives 1 + 4 = 5, and column 40 needs 41, which is
// larger than 5 + 4, so 41 is taken directly.
TEST_F(Cells, RowArrayGrowsExactlyFirstThenByTheGrowRule) {
    sheet->writeCell(0, 0, numberCell(1));
    EXPECT_EQ(sheet->rowAt(0)->cells.capacity(), 1);
    sheet->writeCell(1, 0, numberCell(1));
    EXPECT_EQ(sheet->rowAt(0)->cells.capacity(), 5) << "capacity + minimum step of 4";
    sheet->writeCell(40, 0, numberCell(1));
    EXPECT_EQ(sheet->rowAt(0)->cells.capacity(), 41) << "the requested size wins over the step";
}

// Columns run 0 to 255 and rows 0 to 65535, and each pair here lies outside at least one bound.
// The write is dropped and every reader answers as it does for an absent cell.
TEST_F(Cells, OutOfRangeCoordinatesAreAbsentAndWritesIgnored) {
    for (auto [column, row] : {std::pair{-1, 0}, {256, 0}, {0, -1}, {0, 65536}, {300, 70000}}) {
        SCOPED_TRACE(testing::Message() << column << "," << row);
        sheet->writeCell(column, row, numberCell(1));
        EXPECT_EQ(sheet->cellAt(column, row), nullptr);
        EXPECT_EQ(+sheet->readCell(column, row).style, kNoStyle);
        EXPECT_EQ(sheet->kindAt(column, row), ValueKind::Empty);
    }
    // None of the dropped writes created a row.
    EXPECT_EQ(sheet->rowCount(), 0);
    // The far corner is still inside the grid and accepts a value.
    sheet->writeCell(255, 65535, numberCell(9));
    EXPECT_EQ(sheet->kindAt(255, 65535), ValueKind::Number);
}

// writeCell releases the reference held by the value it replaces, while writeCellRaw overwrites
// without releasing, so around raw writes the caller balances the counts by hand.
TEST_F(Cells, WriteCellReleasesTheOldValueAndRawWriteDoesNot) {
    const Cell text = textCell(u"shared");
    const std::int32_t handle = text.value.asInteger();
    sheet->writeCell(0, 0, text);
    stringPool().addRef(handle); // the raw copy below takes its own reference
    sheet->writeCellRaw(1, 0, text);
    // Each stored copy holds one reference: one for the cell at (0,0) and one for the raw copy at
    // (1,0).
    EXPECT_EQ(stringPool().referenceCount(handle), 2);

    sheet->writeCell(0, 0, numberCell(1));
    // Overwriting (0,0) through writeCell dropped that cell's reference, leaving 1.
    EXPECT_EQ(stringPool().referenceCount(handle), 1);
    Cell moved = sheet->readCell(1, 0);
    sheet->writeCellRaw(1, 0, numberCell(2)); // the caller now owns the text
    // The raw overwrite released nothing, so the single remaining reference now belongs to moved,
    // and the next write hands it back to the sheet.
    EXPECT_EQ(stringPool().referenceCount(handle), 1);
    sheet->writeCell(2, 0, moved);
    EXPECT_EQ(stringPool().text(sheet->cellAt(2, 0)->value.asInteger()), u"shared");
}

// Each formula cell written adds one entry to the workbook's chain and flags the chain for
// reordering. Replacing a formula removes its entry and releases its code.
TEST_F(Cells, FormulaCellsJoinTheChainAndLeaveItWhenOverwritten) {
    sheet->writeCell(0, 0, formulaCell(0, 0));
    sheet->writeCell(0, 1, formulaCell(0, 1));
    EXPECT_EQ(book->chain().length(), 2);
    EXPECT_TRUE(book->chain().needsReorder);

    const std::int32_t code = sheet->formulaAt(0, 0)->code;
    sheet->writeCell(0, 0, numberCell(5));
    EXPECT_EQ(book->chain().length(), 1);
    // The code had a single reference, so releasing it frees its pool slot.
    EXPECT_FALSE(formulaPool().isLive(code));
    EXPECT_EQ(sheet->formulaAt(0, 0), nullptr);
}

// valueAt reads the formula's cached result, which stays empty until it is set. kindAt follows
// that result, while readCell still shows the raw FormulaLink value.
TEST_F(Cells, ValueAtGivesTheCachedResultOfAFormula) {
    sheet->writeCell(1, 1, formulaCell(1, 1));
    CellValue value;
    sheet->valueAt(1, 1, value);
    EXPECT_EQ(value.kind, ValueKind::Empty);

    sheet->formulaAt(1, 1)->result = CellValue::error(ErrorValue::Div0);
    sheet->valueAt(1, 1, value);
    EXPECT_EQ(value.kind, ValueKind::Error);
    EXPECT_EQ(sheet->kindAt(1, 1), ValueKind::Error);
    EXPECT_EQ(sheet->readCell(1, 1).value.kind, ValueKind::FormulaLink);
}

// duplicateValue on a formula link makes a link for position (2,2) that records its own row but
// shares the code, raising the code's count to 2. The code leaves the pool only after both cells
// are cleared.
TEST_F(Cells, CopiedFormulaSharesItsCodeAndFreeingBothReleasesIt) {
    sheet->writeCell(1, 1, formulaCell(1, 1, {1, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0}));
    const std::int32_t code = sheet->formulaAt(1, 1)->code;
    sheet->writeCell(2, 2,
                     Cell{duplicateValue(sheet->readCell(1, 1).value, 2, 2, 0, nullptr), kNoStyle});
    EXPECT_EQ(formulaPool().referenceCount(code), 2);
    EXPECT_EQ(+sheet->formulaAt(2, 2)->row, 2);
    EXPECT_EQ(book->chain().length(), 2);

    sheet->writeCell(1, 1, Cell{});
    sheet->writeCell(2, 2, Cell{});
    EXPECT_FALSE(formulaPool().isLive(code));
    EXPECT_EQ(book->chain().length(), 0);
}

// ensureCell makes the row and slot when they are missing, and a second call returns the same
// pointer.
TEST_F(Cells, EnsureCellCreatesAVacantSlot) {
    Cell* cell = sheet->ensureCell(4, 9);
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->isVacant());
    EXPECT_EQ(cell->style, kNoStyle);
    EXPECT_EQ(sheet->ensureCell(4, 9), cell);
}

// With no cell style, displayStyle falls back to the row's style and then to the column's.
// formatStyle instead treats a non-blank cell without a style as style 0, whatever the row or
// column says.
TEST_F(Cells, DisplayAndFormatStylesFallBackToRowThenColumn) {
    sheet->setColumnStyle(2, 2, 7);
    EXPECT_EQ(sheet->displayStyle(2, 0), 7);
    EXPECT_EQ(sheet->formatStyle(2, 0), 7);
    // A row style takes precedence over the column style for display.
    sheet->ensureRow(0)->style = 5;
    EXPECT_EQ(sheet->displayStyle(2, 0), 5);

    sheet->writeCell(2, 0, numberCell(1));
    EXPECT_EQ(sheet->formatStyle(2, 0), 0) << "a non-blank cell without style counts as style 0";
    EXPECT_EQ(sheet->displayStyle(2, 0), 5);

    // Setting the cell style changes only the style; the number stays in place.
    sheet->setCellStyle(2, 0, 9);
    EXPECT_EQ(sheet->displayStyle(2, 0), 9);
    EXPECT_EQ(sheet->kindAt(2, 0), ValueKind::Number);
}

// swapCells moves a formula together with its origin, so the formula now at row 3 records row 3.
TEST_F(Cells, SwapMovesFormulaOrigins) {
    sheet->writeCell(0, 0, formulaCell(0, 0));
    sheet->writeCell(0, 3, numberCell(4));
    sheet->swapCells(0, 0, 0, 3);
    ASSERT_NE(sheet->formulaAt(0, 3), nullptr);
    EXPECT_EQ(+sheet->formulaAt(0, 3)->row, 3);
    EXPECT_EQ(sheet->kindAt(0, 0), ValueKind::Number);
}

// textAt strips the task, and any icon marker before it, only when a #Task: part is present. An
// icon marker on its own is shown as stored.
TEST_F(Cells, TextAtHidesACellTaskBehindItsIconMarker) {
    sheet->writeCell(0, 0, textCell(u"Go#Icon:3#Task:Beep"));
    sheet->writeCell(0, 1, textCell(u"plain#Icon:3"));
    std::u16string text;
    sheet->textAt(0, 0, text);
    EXPECT_EQ(text, u"Go");
    sheet->textAt(0, 1, text);
    EXPECT_EQ(text, u"plain#Icon:3");
}

TEST_F(Cells, TextAtShowsOnlyTheVisiblePartOfACellTask) {
    const struct {
        std::u16string_view stored;
        std::u16string_view shown;
    } cases[] = {
        {u"Go#Task:Sel(B5)", u"Go"},
        {u"Go#Icon:1#Task:Sel(B5)", u"Go"},
        {u"Total#Icon:5#Task:Chart()", u"Total"},
        {u"#Task:Beep", u""},
        {u"plain#Icon:3", u"plain#Icon:3"},
        {u"no task", u"no task"},
    };
    // The free function visibleCellText and the sheet's textAt must agree on every case. A task
    // with no text before it shows as empty.
    for (const auto& c : cases) {
        EXPECT_EQ(visibleCellText(c.stored), c.shown) << utf8FromUtf16(c.stored);
        sheet->writeCell(0, 0, textCell(c.stored));
        std::u16string text;
        sheet->textAt(0, 0, text);
        EXPECT_EQ(text, c.shown) << utf8FromUtf16(c.stored);
    }
}

// failAllocationsFrom(1) makes allocations fail, so a write that needs a new row sets Out of
// memory and creates nothing. Even after allocations work again, writes are refused until
// clearError, so (0,0) keeps 1.
TEST_F(Cells, OutOfMemoryStopsWritesAndLeavesCellsOldOrWhole) {
    sheet->writeCell(0, 0, numberCell(1));
    failAllocationsFrom(1);
    sheet->writeCell(0, 1, numberCell(2)); // needs a new row
    EXPECT_EQ(currentError(), ErrorCode::OutOfMemory);
    EXPECT_FALSE(sheet->rowExists(1));
    failAllocationsFrom(-1);
    sheet->writeCell(0, 0, numberCell(3)); // no allocation, but Out of memory is pending
    EXPECT_EQ(sheet->readCell(0, 0).value.asDouble(), 1);
    // Only clearing the error lets the same write through.
    clearError();
    sheet->writeCell(0, 0, numberCell(3));
    EXPECT_EQ(sheet->readCell(0, 0).value.asDouble(), 3);
}

// Column 100 needs row 0 to grow past its single slot. When that growth fails, the formula is
// neither stored nor added to the chain, and the row keeps its length of 1.
TEST_F(Cells, FailedRowGrowthLeavesTheFormulaOutOfTheChain) {
    sheet->writeCell(0, 0, numberCell(1));
    const Cell formula = formulaCell(100, 0);
    failAllocationsFrom(1);
    sheet->writeCell(100, 0, formula);
    EXPECT_EQ(currentError(), ErrorCode::OutOfMemory);
    EXPECT_EQ(book->chain().length(), 0);
    EXPECT_EQ(sheet->rowLength(0), 1);
    failAllocationsFrom(-1);
    // The unstored formula value still holds its code reference, so the test releases it itself.
    CellValue orphan = formula.value;
    releaseValue(orphan, nullptr);
}

} // namespace
} // namespace vexa::model
