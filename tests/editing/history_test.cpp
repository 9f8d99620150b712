/*
 * Checks the undo history through EditingTest's helpers: each typed cell records one step, and
 * only the latest ten are kept. Cases cover losing redo steps after a new edit, restoring values,
 * styles and formulas along with their recalculation, activating the sheet a step belongs to, and
 * the Undo and Redo labels. Others check that an uncompilable formula records nothing, and that
 * the references steps hold in the string pool and formula store are released when the history is
 * cleared or a sheet or the workbook goes away.
 */
#include "editing_fixture.h"

namespace vexa::editing {
namespace {

using History = EditingTest;

TEST_F(History, ElevenTypedStepsLeaveTheLastTenUndoable) {
    // Typing 1 to 11 into A1 to A11 makes eleven steps, one more than the history keeps.
    for (int row = 1; row <= 11; ++row)
        type(("A" + std::to_string(row)).c_str(), std::to_string(row).c_str());
    EXPECT_EQ(history().stepCount(), 10);
    EXPECT_EQ(history().top(), 10);
    for (int step = 0; step < 10; ++step)
        EXPECT_TRUE(history().undo(*book));
    // Ten undos reach back to A2; A1's step was dropped, so A1 keeps its value.
    EXPECT_FALSE(history().undo(*book));
    EXPECT_EQ(shown("A1"), "1");
    EXPECT_EQ(shown("A2"), "");
    EXPECT_EQ(shown("A11"), "");
}

TEST_F(History, ANewEditAfterUndoLosesTheRedoSteps) {
    type("A1", "1");
    type("A2", "2");
    ASSERT_TRUE(history().undo(*book));
    EXPECT_TRUE(history().canRedo());
    // A new step after an undo discards the A2 step, leaving the A1 and B1 steps.
    type("B1", "3");
    EXPECT_FALSE(history().canRedo());
    EXPECT_FALSE(history().redo(*book));
    EXPECT_EQ(history().stepCount(), 2);
    EXPECT_EQ(shown("A2"), "");
}

TEST_F(History, UndoAndRedoRestoreValuesStylesAndFormulas) {
    type("A1", "4");
    type("A2", "=A1*2");
    type("B1", "hello");
    type("A2", "25%");
    EXPECT_EQ(shown("A2"), "25.00%");
    const int percentStyle = styleOf("A2");
    // Typing a percentage gives A2 a non-default style, which undo must remove and redo restore.
    EXPECT_GT(percentStyle, 0);

    ASSERT_TRUE(history().undo(*book));
    EXPECT_EQ(shown("A2"), "=A1*2"); // the relative reference still means A1
    EXPECT_EQ(computed("A2"), "8");
    EXPECT_EQ(styleOf("A2"), model::kNoStyle);

    ASSERT_TRUE(history().redo(*book));
    EXPECT_FALSE(history().canRedo());
    EXPECT_EQ(shown("A2"), "25.00%");
    EXPECT_EQ(styleOf("A2"), percentStyle);
    EXPECT_EQ(shown("B1"), "hello");
    EXPECT_TRUE(book->modified());

    // Undoing the percentage brings the formula back; a later change to A1 recalculates it, and
    // undoing that change returns it to 8.
    ASSERT_TRUE(history().undo(*book));
    type("A1", "5");
    EXPECT_EQ(computed("A2"), "10"); // the restored formula is in the chain again
    ASSERT_TRUE(history().undo(*book));
    EXPECT_EQ(computed("A2"), "8");
}

TEST_F(History, AFormulaCanBeRedoneAgainAndAgain) {
    type("A1", "3");
    type("C5", "=A1+1");
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(history().undo(*book));
        EXPECT_EQ(shown("C5"), "");
        ASSERT_TRUE(history().redo(*book));
        EXPECT_EQ(shown("C5"), "=A1+1");
        EXPECT_EQ(computed("C5"), "4");
    }
}

TEST_F(History, UndoingAStepOfAnotherSheetMakesThatSheetActive) {
    // The step is recorded on sheet 1, and sheet 0 is then made active before the undo.
    type("C3", "7", 1);
    book->activateSheet(0);
    ASSERT_TRUE(history().undo(*book));
    EXPECT_EQ(book->activeSheet()->index(), 1);
    EXPECT_EQ(shown("C3", 1), "");
    const model::RangeRef selected = book->activeSheet()->view().selection;
    EXPECT_EQ(selected, range("C3", "C3"));
}

TEST_F(History, LabelsNameTheStepUndoOrRedoWouldTake) {
    struct State {
        const char* undo;
        bool undoEnabled;
        const char* redo;
        bool redoEnabled;
    };
    const auto expect = [&](const State& state) {
        EXPECT_EQ(u8(history().undoLabel()), state.undo);
        EXPECT_EQ(history().canUndo(), state.undoEnabled);
        EXPECT_EQ(u8(history().redoLabel()), state.redo);
        EXPECT_EQ(history().canRedo(), state.redoEnabled);
    };
    expect({"Undo", false, "Redo", false});
    type("B7", "1");
    type("AA12", "2");
    expect({"Undo Typing in AA12", true, "Redo", false});
    // Labels name the step and its cell; with no step to take they read plain Undo or Redo and the
    // matching can flag is false.
    history().undo(*book);
    expect({"Undo Typing in B7", true, "Redo Typing in AA12", true});
    history().undo(*book);
    expect({"Undo", false, "Redo Typing in B7", true});
}

TEST_F(History, AFormulaThatDoesNotCompileRecordsNothing) {
    const formula::CellPosition p = at("A1");
    // The failed entry leaves the error state set and adds no step.
    EXPECT_FALSE(typeIntoCell(*book, 0, p.column, p.row, u"=1+"));
    EXPECT_NE(model::currentError(), model::ErrorCode{});
    EXPECT_EQ(history().stepCount(), 0);
}

TEST_F(History, FreeingStepsReleasesTheirTextsAndFormulaRecords) {
    type("A1", "=1+1");
    type("A1", "words");
    const formula::CellPosition p = at("A1");
    const std::int32_t text = book->sheet(0).readCell(p.column, p.row).value.asInteger();
    EXPECT_EQ(model::stringPool().referenceCount(text), 2); // the cell and the do program
    EXPECT_EQ(model::formulaStore().liveCount(), 2);        // the two programs' copies
    // Clearing drops the steps' references: only the cell's own text reference remains and no
    // formula record stays live.
    clearHistory();
    EXPECT_EQ(model::stringPool().referenceCount(text), 1);
    EXPECT_EQ(model::formulaStore().liveCount(), 0);
}

// The steps hold references into the pools, which a new workbook empties: they must go first,
// and so must steps recorded against a sheet that no longer exists.
TEST_F(History, ReplacingTheWorkbookOrDeletingASheetClearsTheHistory) {
    type("A1", "words", 1);
    ASSERT_EQ(history().stepCount(), 1);
    // Deleting sheet 1 also clears the step typed on it.
    ASSERT_TRUE(book->deleteSheet(1));
    EXPECT_EQ(history().stepCount(), 0);
    type("A1", "=\"more\"&\"words\"");
    ASSERT_EQ(history().stepCount(), 1);
    // A new workbook clears the history, and with it the formula store empties.
    book = &model::createWorkbook(1);
    EXPECT_EQ(history().stepCount(), 0);
    EXPECT_EQ(model::formulaStore().liveCount(), 0);
}

} // namespace
} // namespace vexa::editing
