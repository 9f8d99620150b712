/*
 * Tests recalculation of a one-sheet workbook built by the formula fixture. Cells are typed in
 * through enterCell, read back by value, or written straight into the sheet to bypass entry, and
 * the book's formula chain is walked to check the order in which formulas run. Entering a cell
 * runs a recalculation, so the tests read results right after typing, and they call recalculate or
 * recalculateChanges directly to see one more pass. The cases cover ordering by references,
 * circular formulas, names that do not order the chain, deferred recalculation scopes, chain
 * upkeep when formulas are cleared, and incremental recalculation of only the cells that read a
 * change.
 */
#include "formula_fixture.h"

#include "formula/cell_entry.h"
#include "formula/evaluator.h"
#include "formula/recalc.h"

namespace vexa::formula {
namespace {

class Recalculation : public FormulaTest {
protected:
    // Types text into a sheet-0 cell as a user would, failing with the current error code when the
    // name does not parse or the entry is refused; an ASSERT inside a helper only returns from the
    // helper, so the calling test carries on.
    void enter(const char* cell, const char* text) {
        const auto position = parseCellName(u16(cell));
        ASSERT_TRUE(position.has_value()) << cell;
        const EntryResult result = enterCell(*book, 0, position->column, position->row, u16(text));
        ASSERT_TRUE(result.ok) << cell << " " << text << " error "
                               << static_cast<int>(model::currentError());
    }
    // Reads a sheet-0 cell's value as a double; a value that is not numeric is reported but still
    // converted, so the test goes on, and the cell name is expected to be valid.
    double number(const char* cell) {
        const auto position = parseCellName(u16(cell));
        model::CellValue value;
        book->sheet(0).valueAt(position->column, position->row, value);
        EXPECT_TRUE(value.isNumeric()) << cell << " kind " << int(value.kind);
        return value.asDouble();
    }
    // Stores a number straight into the sheet without entering it, so no recalculation runs; tests
    // use it before recalculateChanges to see which formulas react to the change.
    void write(const char* cell, double value) {
        const auto position = parseCellName(u16(cell));
        book->sheet(0).writeCell(position->column, position->row,
                                 model::Cell{model::CellValue::number(value), -1});
    }
    // Renders a value as its kind number followed by its raw payload bytes, or for text the pooled
    // string itself, so two cells compare exactly, empty and error values included, and equal
    // texts with different pool handles still match.
    std::string raw(int sheet, int column, int row) {
        model::CellValue value;
        book->sheet(sheet).valueAt(column, row, value);
        std::string text = std::to_string(int(value.kind)) + ":";
        if (value.kind == model::ValueKind::Text)
            return text + u8(model::stringPool().text(value.asInteger()));
        for (std::uint8_t byte : value.payload)
            text += std::to_string(byte) + ",";
        return text;
    }
    // The cells of the chain in its order.
    std::vector<std::string> chainOrder() {
        std::vector<std::string> order;
        // Follows next links from the chain head until kNoHandle, naming each formula by column
        // letters and a one-based row, so column 0 row 0 gives A1.
        for (std::int32_t at = book->chain().head; at != model::kNoHandle;
             at = model::formulaStore()[at].next) {
            const model::Formula& f = model::formulaStore()[at];
            order.push_back(u8(columnLetters(f.column)) + std::to_string(f.row + 1));
        }
        return order;
    }
};

// C1 is typed last, yet both formulas update at once: the chain holds B1 before A1 because A1
// reads B1, and the constant C1 is not in the chain.
TEST_F(Recalculation, AChainEnteredBeforeItsInputsSettlesInOnePass) {
    enter("A1", "=B1+1");
    enter("B1", "=C1+1");
    enter("C1", "5");
    EXPECT_EQ(number("B1"), 6);
    EXPECT_EQ(number("A1"), 7);
    EXPECT_EQ(chainOrder(), (std::vector<std::string>{"B1", "A1"}));
}

TEST_F(Recalculation, ChainsEnteredInReverseAreSorted) {
    for (int row = 10; row >= 1; --row) {
        const std::string cell = "A" + std::to_string(row);
        const std::string text = row == 10 ? "1" : "=A" + std::to_string(row + 1) + "*2";
        enter(cell.c_str(), text.c_str());
    }
    // A1 doubles A10 nine times, so 1 gives 2^9 = 512; setting A10 to 2 gives 1024 only if all
    // nine formulas run in order within one pass.
    EXPECT_EQ(number("A1"), 512);
    enter("A10", "2");
    EXPECT_EQ(number("A1"), 1024);
}

// A1 reads itself, so each recalculation adds one to what the previous pass left instead of
// looping, and the chain is marked circular.
TEST_F(Recalculation, ACircularFormulaAdvancesOneStepPerRecalculation) {
    enter("A1", "=A1+1");
    const double first = number("A1");
    recalculate(*book);
    EXPECT_EQ(number("A1"), first + 1);
    recalculate(*book);
    EXPECT_EQ(number("A1"), first + 2);
    EXPECT_TRUE(book->chain().circular);
}

// In a pass that runs one member and then the other, the second ends one above the first; if it
// was already one above, say 1 and 2, the pass gives 3 and 4 and the sum grows by exactly 4, while
// evaluating a member twice would grow it more.
TEST_F(Recalculation, MutualCycleComputesEachMemberOnce) {
    enter("A1", "=B1+1");
    enter("B1", "=A1+1");
    const double a = number("A1");
    const double b = number("B1");
    recalculate(*book);
    EXPECT_EQ(number("A1") + number("B1"), a + b + 4);
}

TEST_F(Recalculation, ReferencesThroughNamesDoNotOrderTheChain) {
    CompileOptions at;
    ASSERT_GE(defineName(*book, u"X", u"=B1", at), 0);
    // A1 reads B1 only through the name X, which does not count when sorting, so A1 stays ahead of
    // B1 and each pass gives A1 the value B1 had before the pass.
    enter("A1", "=X+1");
    enter("B1", "=C1");
    enter("C1", "5");
    EXPECT_EQ(number("B1"), 5);
    EXPECT_EQ(number("A1"), 1) << "A1 ran before B1 and lags one recalculation";
    recalculate(*book);
    EXPECT_EQ(number("A1"), 6);
}

TEST_F(Recalculation, DefinedNamesResolveAgainstTheCellThatUsesThem) {
    // Next means one row below the active cell, so used in C5 it reads C6 and gives 42.
    CompileOptions inA1; // a name defined while A1 is active
    ASSERT_GE(defineName(*book, u"Next", u"=A2", inA1), 0);
    enter("C6", "42");
    enter("C5", "=Next");
    EXPECT_EQ(number("C5"), 42);
}

TEST_F(Recalculation, QualifiedAndRangeReferencesOrderTheChain) {
    // Sheet-qualified cells and ranges still order the chain: C1 typed after A2 must compute 1 + 2
    // = 3 before A2 doubles it to 6.
    enter("A1", "=Sheet1!B1:B3");
    enter("A2", "=Sheet1!C1*2");
    enter("C1", "=B2+B3");
    enter("B2", "1");
    enter("B3", "2");
    EXPECT_EQ(number("A2"), 6);
}

// Compiles a formula nested 390 levels deep and installs its code in A1's record in place of the
// code for =1, releasing the old code; the run fails for lack of stack, and A1 keeps its last
// value 1.
TEST_F(Recalculation, AFormulaTooDeepForTheStackKeepsItsValue) {
    enter("A1", "=1");
    std::string deep = "=1";
    for (int i = 0; i < 390; ++i)
        deep = "=1+(" + deep.substr(1) + ")";
    const auto record = book->sheet(0).formulaAt(0, 0);
    ASSERT_NE(record, nullptr);
    const std::int32_t code = compileToPool(u16(deep), *book, optionsFor(0, 0));
    ASSERT_NE(code, model::kNoHandle);
    model::formulaPool().release(record->code);
    record->code = code;
    recalculate(*book);
    EXPECT_EQ(number("A1"), 1);
}

TEST_F(Recalculation, ASelfReferringNameFailsInsteadOfLooping) {
    CompileOptions at;
    ASSERT_GE(defineName(*book, u"Loop", u"=1", at), 0);
    // Loop is redefined to add one to itself; the entry of =Loop still succeeds, but its
    // evaluation fails rather than recursing, and the 7 typed before is replaced by an empty
    // value.
    ASSERT_GE(defineName(*book, u"Loop", u"=Loop+1", at), 0);
    enter("A1", "7");
    const EntryResult result = enterCell(*book, 0, 0, 0, u"=Loop");
    EXPECT_TRUE(result.ok);
    model::CellValue value;
    book->sheet(0).valueAt(0, 0, value);
    EXPECT_EQ(value.kind, model::ValueKind::Empty) << "the run failed and kept the empty result";
}

TEST_F(Recalculation, VolatileCallsAreNoticed) {
    enter("A1", "=1+2");
    // Only after a formula calling Rand enters the chain does the scan of its formulas report a
    // volatile call.
    EXPECT_FALSE(chainCallsVolatileFunction(*book));
    enter("A2", "=Rand()");
    EXPECT_TRUE(chainCallsVolatileFunction(*book));
}

TEST_F(Recalculation, TypedValuesGetFittingFormats) {
    // Typing a date or a percentage gives the cell a display style with a fitting number format,
    // so 12% shows as 12.00%; a time typed over a date-formatted cell keeps the short date format.
    enter("A1", "1/2/2005");
    enter("A2", "12%");
    const model::Sheet& sheet = book->sheet(0);
    EXPECT_EQ(book->style(sheet.displayStyle(0, 0)).numberFormat, display::kShortDateFormat);
    EXPECT_EQ(book->style(sheet.displayStyle(0, 1)).numberFormat, display::kPercentFormat);
    std::u16string text;
    sheet.textAt(0, 1, text);
    EXPECT_EQ(text, u"12.00%");
    enter("A1", "3:30");
    EXPECT_EQ(book->style(sheet.displayStyle(0, 0)).numberFormat, display::kShortDateFormat)
        << "a date format stays";
}

// One typed cell: its name and the text entered.
struct Entry {
    const char* cell;
    const char* text;
};

// Formulas entered before the cells they read, overwritten cells and cleared formulas.
const Entry kEntries[] = {
    {"A1", "=B1+C1"}, {"B1", "=C1*2"},  {"D1", "=A1&\"!\""},    {"C1", "4"},
    {"E1", "=D1"},    {"C1", "7"},      {"A2", "=A1-B1"},       {"B2", "=A2*A2"},
    {"A2", "3"},      {"E1", "=B2+A2"}, {"C2", "=Interest+A2"}, {"E1", "9"},
    {"D2", "=E1/0"},  {"B3", "text"},   {"C3", "=B3&B1"},
};

// The same entries go into sheet 0 one at a time, each recalculated, and into sheet 1 inside
// nested deferred scopes, where nothing recalculates until the outer scope ends; afterwards A1:E3
// of both sheets must match value for value, errors and texts included.
TEST_F(Recalculation, DeferredEntryGivesTheValuesOfEnteringCellsOneByOne) {
    for (const Entry& entry : kEntries)
        enter(entry.cell, entry.text);
    {
        const DeferredRecalculation outer(*book);
        for (const Entry& entry : kEntries) {
            const DeferredRecalculation inner(*book);
            const auto at = parseCellName(u16(entry.cell));
            ASSERT_TRUE(enterCell(*book, 1, at->column, at->row, u16(entry.text)).ok);
        }
        // G7 of sheet 1 is never written, so it stands for the empty value A1 must still have.
        EXPECT_EQ(raw(1, 0, 0), raw(1, 6, 6)) << "nothing recalculated inside the scope: A1 empty";
    }
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 5; ++column)
            EXPECT_EQ(raw(1, column, row), raw(0, column, row)) << column << "," << row;
    }
}

// Duplicating A1's formula value into B1 registers the copy in the chain, so the length is already
// 2; appending the same record again is refused, and B1 still computes 1+1 = 2.
TEST_F(Recalculation, RegisteringARecordAlreadyInTheChainIsRefused) {
    enter("A1", "=1+1");
    model::Sheet& sheet = book->sheet(0);
    const model::CellValue copy =
        model::duplicateValue(sheet.readCell(0, 0).value, 1, 0, 0, &book->chain());
    sheet.writeCell(1, 0, model::Cell{copy, -1});
    EXPECT_FALSE(book->chain().append(copy.asInteger()));
    EXPECT_EQ(book->chain().length(), 2);
    recalculate(*book);
    EXPECT_EQ(number("B1"), 2);
}

TEST_F(Recalculation, ClearingFormulasAnywhereKeepsTheChainWhole) {
    for (const char* cell : {"A1", "A2", "A3", "A4", "A5"})
        enter(cell, "=1");
    // Writing empty cells over A1, A3 and A5 unlinks their formulas and leaves A2 and A4 linked;
    // A6 then joins after A4, which it reads, and re-entering A4 keeps the order, giving A6 = 5 +
    // 1 = 6.
    for (int row : {0, 2, 4})
        book->sheet(0).writeCell(0, row, model::Cell{});
    EXPECT_EQ(chainOrder(), (std::vector<std::string>{"A2", "A4"}));
    enter("A6", "=A4+1");
    enter("A4", "=5");
    EXPECT_EQ(chainOrder(), (std::vector<std::string>{"A2", "A4", "A6"}));
    EXPECT_EQ(number("A6"), 6);
}

TEST_F(Recalculation, AChangeEvaluatesOnlyTheFormulasThatReadIt) {
    // B1..B10 hold 1..10 and A1..A10 double them; C1 reads A1 and A2, and C2 reads B1:B10.
    for (int row = 1; row <= 10; ++row) {
        enter(("B" + std::to_string(row)).c_str(), std::to_string(row).c_str());
        enter(("A" + std::to_string(row)).c_str(), ("=B" + std::to_string(row) + "*2").c_str());
    }
    enter("C1", "=A1+A2");
    enter("C2", "=Sheet1!B1:B10");
    write("B5", 50);
    // Only formulas that read a changed cell run, then their readers: B5 reaches A5 (50*2 = 100)
    // and C2, two formulas; B1 reaches A1, then C1 and C2, three, making C1 = 14 + 4 = 18.
    RecalcReport report = recalculateChanges(*book);
    EXPECT_FALSE(report.full);
    EXPECT_EQ(report.evaluated, 2) << "A5 and the range reader C2";
    EXPECT_EQ(number("A5"), 100);
    write("B1", 7);
    report = recalculateChanges(*book);
    EXPECT_EQ(report.evaluated, 3) << "A1, then C1 which reads it, and C2";
    EXPECT_EQ(number("C1"), 18);
    const DeferredRecalculation hold(*book);
    enter("D1", "=1");
    // Inside the deferred scope the new formula is not yet sorted in, so the next incremental call
    // sorts the chain and reports a full recalculation.
    EXPECT_TRUE(recalculateChanges(*book).full) << "a new formula re-sorts the chain";
}

TEST_F(Recalculation, ACircularFormulaAdvancesWhateverCellChanged) {
    // The circular A1 is re-evaluated on every recalculation, full or incremental, even when only
    // the unrelated C9 changed, moving one step each time.
    enter("A1", "=A1+1");
    const double first = number("A1");
    enter("C9", "3");
    EXPECT_EQ(number("A1"), first + 1);
    enter("C9", "4");
    EXPECT_EQ(number("A1"), first + 2);
    EXPECT_FALSE(recalculateChanges(*book).full);
    EXPECT_EQ(number("A1"), first + 3);
}

} // namespace
} // namespace vexa::formula
