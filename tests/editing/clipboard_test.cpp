/*
 * Tests copy, cut, paste, paste special, foreign-text paste and clear against a headless host
 * whose clipboard holds both text and a native block. The fixture forgets the clipboard state
 * around each test. Its helpers select with the first cell active, style cells and read a
 * rectangle back as edit-line text. Each test checks the cells, the error code a refused command
 * leaves, and the undo steps the command records.
 */
#include "editing_fixture.h"

#include "editing/clipboard.h"
#include "io/io.h"
#include "native/native.h"

#include <vector>

namespace vexa::editing {
namespace {

// forgetClipboard runs before and after each test because clipboardState() is reached without the
// workbook, so a copy or cut would otherwise outlive the test.
class Clipboard : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        forgetClipboard();
    }
    void TearDown() override {
        forgetClipboard();
        EditingTest::TearDown();
    }

    // Sheet 0; select writes to the active sheet instead, and these tests rely on the two being
    // the same sheet.
    model::Sheet& sheet() { return book->sheet(0); }
    // Selects the rectangle with its first cell active, as a tap and drag leaves it.
    void selectFrom(const char* first, const char* last) {
        select(first, last);
        const formula::CellPosition p = at(first);
        sheet().view().activeColumn = static_cast<std::int16_t>(p.column);
        sheet().view().activeRow = static_cast<std::uint16_t>(p.row);
    }
    void selectFrom(const char* cell) { selectFrom(cell, cell); }
    void copyFrom(const char* first, const char* last) {
        selectFrom(first, last);
        // ASSERT_TRUE in a void helper returns only from the helper; the calling test goes on with
        // the failure recorded.
        ASSERT_TRUE(copy(*book, host));
    }
    // A style that differs from the default in its number format.
    int styleWithFormat(int format) {
        // Starts from style 0 so only the number format differs; the index returned is what
        // styleOf compares against.
        model::StyleRecord style = book->style(0);
        style.numberFormat = static_cast<std::uint16_t>(format);
        return book->findOrAddStyle(style);
    }
    void setStyle(const char* cell, int style) {
        const formula::CellPosition p = at(cell);
        sheet().setCellStyle(p.column, p.row, style);
    }
    // Every cell of the rectangle as the edit line shows it, row by row.
    std::string cells(const char* first, const char* last) {
        const model::RangeRef r = range(first, last);
        std::string text;
        for (int row = r.firstRow; row <= r.lastRow; ++row) {
            for (int column = r.firstColumn; column <= r.lastColumn; ++column) {
                const std::string name =
                    u8(formula::columnLetters(column)) + std::to_string(row + 1);
                // A bar goes before every column but the first and a slash after every row but the
                // last: D1:E2 holding 5 and =D1*2 over two blanks reads 5|=D1*2/|.
                text += (column > r.firstColumn ? "|" : "") + shown(name.c_str());
            }
            text += row < r.lastRow ? "/" : "";
        }
        return text;
    }
    std::vector<std::uint8_t> blockOf(const char* first, const char* last) {
        io::MemoryStream stream;
        EXPECT_TRUE(native::writeBlock(*book, range(first, last), stream));
        // Flushed before bytes() is read so everything written is included.
        stream.flush();
        return {stream.bytes().begin(), stream.bytes().end()};
    }

    platform::HeadlessHost host;
};

// ---- Copy ---------------------------------------------------------------------------------

TEST_F(Clipboard, CopyRendersTabSeparatedRowsUpToTheLastNonBlankCell) {
    type("A1", "1.5");
    type("B1", "=A1*2");
    type("C1", "abc");
    type("B2", "=1/0");
    type("A4", "true");
    // Written directly, so A2 holds an error value, rendered !!Div0, not a formula.
    sheet().writeCell(0, 1, model::Cell{model::CellValue::error(model::ErrorValue::Div0), 0});
    // Rows stop at row 4 and each row at its own last non-blank cell: three fields, then two, then
    // a bare line break, then one; column D and rows 5 to 9 add nothing.
    copyFrom("A1", "D9");
    EXPECT_EQ(u8(host.clipboardText().value_or(u"none")),
              "1.5\t=A1*2\tabc\r\n!!Div0\t=1/0\r\n\r\ntrue\r\n");
    EXPECT_TRUE(host.clipboardBlock().has_value());
    EXPECT_FALSE(clipboardState().cut);
}

TEST_F(Clipboard, CopyTextStartsAtTheBlocksFirstColumn) {
    type("A1", "left");
    type("B1", "7");
    type("C1", "8");
    // Only B1 is copied, so A1 on the same row gives no leading field.
    copyFrom("B1", "B1");
    EXPECT_EQ(u8(host.clipboardText().value_or(u"none")), "7\r\n");
}

// ---- Paste and Paste Special --------------------------------------------------------------

TEST_F(Clipboard, PasteTakesTheContentsAloneAndKeepsTheTargetsFormats) {
    const int source = styleWithFormat(2);
    const int target = styleWithFormat(3);
    type("A1", "5");
    setStyle("A1", source);
    setStyle("C1", target);
    copyFrom("A1", "A1");
    selectFrom("C1");
    // The plain paste takes the value 5 but C1 keeps its own style.
    ASSERT_TRUE(paste(*book, host));
    const model::Cell pasted = sheet().readCell(2, 0);
    ASSERT_EQ(pasted.value.kind, model::ValueKind::Number);
    EXPECT_EQ(pasted.value.asDouble(), 5);
    EXPECT_EQ(pasted.style, target);
    EXPECT_EQ(book->pasteOptions().formats, true) << "the switches return afterwards";
    EXPECT_EQ(u8(history().undoLabel()), "Undo Paste");
}

TEST_F(Clipboard, PasteSpecialSwitchesDecideWhatIsTaken) {
    const int styled = styleWithFormat(2);
    type("A1", "5");
    type("B1", "=A1*2");
    setStyle("A2", styled); // a styled cell without a value
    type("D2", "7");
    // A1:B2 holds 5, =A1*2, a styled empty A2 and an empty B2; pasted at D1 it covers D1:E2.
    copyFrom("A1", "B2");

    struct Case {
        const char* name;
        model::PasteOptions options;
        std::string cells;
    };
    model::PasteOptions all;
    model::PasteOptions skipEmpty;
    skipEmpty.skipEmpty = true;
    model::PasteOptions onlyResults;
    onlyResults.onlyResults = true;
    // Default options let the empty A2 blank D2 and move the formula to =D1*2; skip empty keeps
    // D2's 7; only results pastes B1's computed 10 in place of the formula.
    const Case cases[] = {
        {"all", all, "5|=D1*2/|"},
        {"skip empty", skipEmpty, "5|=D1*2/7.00|"},
        {"only results", onlyResults, "5|10/|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The target is reset on each pass; the cases run in order, so a style one case leaves on
        // D2 is seen by the next.
        setStyle("D1", styled);
        type("D2", "7");
        selectFrom("D1");
        ASSERT_TRUE(pasteSpecial(*book, c.options, host));
        EXPECT_EQ(cells("D1", "E2"), c.cells);
        EXPECT_EQ(styleOf("D2"), styled);
    }
}

TEST_F(Clipboard, ARepeatFillsASelectionOfWholeMultiplesAndUndoRedoCoverIt) {
    type("A1", "1");
    type("B1", "=A1+1");
    type("G2", "old");
    copyFrom("A1", "B1");
    // D1:G2 is two rows by four columns, a whole multiple of the one-by-two block, so it is laid
    // down four times, each copy's reference moving with it.
    selectFrom("D1", "G2");
    ASSERT_TRUE(paste(*book, host));
    const std::string pasted = "1|=D1+1|1|=F1+1/1|=D2+1|1|=F2+1";
    EXPECT_EQ(cells("D1", "G2"), pasted);
    EXPECT_EQ(computed("G2"), "2");
    EXPECT_EQ(sheet().view().selection, range("D1", "G2"));

    ASSERT_TRUE(history().undo(*book));
    EXPECT_EQ(cells("D1", "G2"), "|||/|||old");
    // The redo needs no clipboard: another program's text there changes nothing.
    host.putForeignText(u"foreign");
    history().redo(*book);
    EXPECT_EQ(cells("D1", "G2"), pasted);
    EXPECT_EQ(computed("G2"), "2");
}

TEST_F(Clipboard, ASelectionThatIsNoMultiplePastesTheBlockOnce) {
    type("A1", "1");
    type("B1", "2");
    copyFrom("A1", "B1");
    // Three columns are no multiple of two, so only D1:E1 is filled.
    selectFrom("D1", "F1");
    ASSERT_TRUE(paste(*book, host));
    EXPECT_EQ(cells("D1", "G1"), "1|2||");
}

TEST_F(Clipboard, APasteThatWouldLeaveTheGridChangesNothing) {
    type("A1", "1");
    type("B2", "2");
    type("IV1", "edge");
    copyFrom("A1", "B2");
    const int steps = history().stepCount();
    // IV is the last column, so a 2x2 block at IV1 would leave the grid; nothing changes and no
    // history step is added.
    selectFrom("IV1");
    EXPECT_FALSE(paste(*book, host));
    EXPECT_EQ(model::currentError(), model::ErrorCode::SelectionOutOfBounds);
    EXPECT_EQ(shown("IV1"), "edge");
    EXPECT_EQ(history().stepCount(), steps);
}

TEST_F(Clipboard, APasteOntoMergedCellsIsRefused) {
    type("A1", "1");
    copyFrom("A1", "B2");
    sheet().addMerged(range("E2", "F2"));
    // The block at D1 covers D1:E2, which overlaps the merged E2:F2, so not even D1 is written.
    selectFrom("D1");
    EXPECT_FALSE(paste(*book, host));
    EXPECT_EQ(model::currentError(), model::ErrorCode::CannotFillMerged);
    EXPECT_EQ(shown("D1"), "");
}

TEST_F(Clipboard, AnEmptyClipboardIsAClipboardError) {
    selectFrom("A1");
    EXPECT_FALSE(paste(*book, host));
    EXPECT_EQ(model::currentError(), model::ErrorCode::Clipboard);
}

// ---- damaged blocks ------------------------------------------------------------------------

TEST_F(Clipboard, EveryCutShortBlockFailsAndLeavesTheWorkbookAsItWas) {
    type("A1", "1");
    type("B1", "=A1&\"x\"");
    type("A2", "text");
    sheet().addMerged(range("C1", "C2"));
    const std::vector<std::uint8_t> block = blockOf("A1", "C2");
    type("E1", "kept");
    const int styles = book->styleCount();
    const int names = book->nameCount();
    // Every length short of the whole block must be refused with nothing half-applied: no cells,
    // merges, styles or names added.
    for (std::size_t length = 0; length < block.size(); ++length) {
        SCOPED_TRACE(length);
        host.putClipboard({block.begin(), block.begin() + static_cast<std::ptrdiff_t>(length)},
                          nullptr);
        selectFrom("E1");
        EXPECT_FALSE(paste(*book, host));
        EXPECT_EQ(model::currentError(), model::ErrorCode::Clipboard);
        // Cleared so the next pass's error check cannot be met by this pass's code.
        model::clearError();
        EXPECT_EQ(cells("E1", "G2"), "kept||/||");
        EXPECT_EQ(sheet().mergedRanges().size(), 1);
        EXPECT_EQ(book->styleCount(), styles);
        EXPECT_EQ(book->nameCount(), names);
    }
}

TEST_F(Clipboard, AWholeWorkbookStreamIsNoBlock) {
    type("A1", "1");
    io::MemoryStream stream;
    ASSERT_TRUE(native::writeWorkbook(*book, stream));
    stream.flush();
    host.putClipboard({stream.bytes().begin(), stream.bytes().end()}, nullptr);
    selectFrom("C1");
    EXPECT_FALSE(paste(*book, host));
    EXPECT_EQ(model::currentError(), model::ErrorCode::Clipboard);
    // Rejecting the workbook stream adds no sheets: still the fixture's two.
    EXPECT_EQ(book->sheetCount(), 2);
    EXPECT_EQ(shown("C1"), "");
}

// ---- Cut ----------------------------------------------------------------------------------

TEST_F(Clipboard, CutThenPasteMovesTheCellsOnce) {
    type("A1", "x");
    type("A2", "=A1&\"y\"");
    selectFrom("A1", "A2");
    ASSERT_TRUE(cut(*book, host));
    // The cut empties A1:A2 at once, not at the paste.
    EXPECT_EQ(cells("A1", "A2"), "/");
    EXPECT_TRUE(clipboardState().cut);
    EXPECT_EQ(u8(history().undoLabel()), "Undo Cut");

    selectFrom("C1");
    ASSERT_TRUE(paste(*book, host));
    // A2's reference to A1 moved with A1, so C2 refers to C1.
    EXPECT_EQ(cells("C1", "C2"), "x/=C1&\"y\"");
    EXPECT_EQ(computed("C2"), "xy");
    EXPECT_FALSE(clipboardState().cut) << "a cut is pasted once";

    selectFrom("E1");
    ASSERT_TRUE(paste(*book, host)); // a copy now
    EXPECT_EQ(cells("E1", "E2"), "x/=E1&\"y\"");
    EXPECT_EQ(cells("C1", "C2"), "x/=C1&\"y\"");
}

// The references follow the moved cells: into the cut rectangle from elsewhere, and from the
// moved formulas to cells outside it, which stay where they are.
TEST_F(Clipboard, PastingACutMovesTheReferencesToIt) {
    type("A1", "5");
    type("B2", "=A1*2");
    type("A2", "=Z9");
    type("F1", "=A1+C3");
    type("G1", "=D5");
    selectFrom("A1", "B2");
    ASSERT_TRUE(cut(*book, host));
    selectFrom("D5");
    // A1:B2 lands on D5:E6: F1's A1 follows to D5 while C3 stays, and G1's D5 was overwritten by
    // the paste, so it becomes !!Ref.
    ASSERT_TRUE(paste(*book, host));
    EXPECT_EQ(shown("F1"), "=D5+C3");
    EXPECT_EQ(shown("G1"), "=!!Ref");
    EXPECT_EQ(shown("E6"), "=D5*2");
    EXPECT_EQ(shown("D6"), "=Z9");
    EXPECT_EQ(computed("E6"), "10");
    // The first undo reverses the paste alone; the second reverses the cut.
    history().undo(*book);
    EXPECT_EQ(cells("D5", "E6"), "|/|");
    EXPECT_EQ(shown("F1"), "=A1+C3");
    EXPECT_EQ(shown("G1"), "=D5");
    history().undo(*book);
    EXPECT_EQ(cells("A1", "B2"), "5|/=Z9|=A1*2");
    history().redo(*book);
    EXPECT_TRUE(history().redo(*book));
    EXPECT_EQ(shown("F1"), "=D5+C3");
    EXPECT_EQ(shown("D6"), "=Z9");
}

TEST_F(Clipboard, AnotherProgramTakingTheClipboardEndsTheCut) {
    type("A1", "x");
    selectFrom("A1");
    ASSERT_TRUE(cut(*book, host));
    // Another program's text replaces the block, so the paste reads that text and both the held
    // block and the pending cut end.
    host.putForeignText(u"theirs");
    selectFrom("C1");
    ASSERT_TRUE(paste(*book, host));
    EXPECT_EQ(shown("C1"), "theirs");
    EXPECT_FALSE(clipboardState().held);
    EXPECT_FALSE(clipboardState().cut);
}

TEST_F(Clipboard, ForgettingTheClipboardEndsTheCut) {
    type("A1", "x");
    selectFrom("A1");
    ASSERT_TRUE(cut(*book, host));
    forgetClipboard();
    EXPECT_FALSE(clipboardState().cut);
}

TEST_F(Clipboard, CutAndClearRefuseWholeColumns) {
    type("A5", "x");
    // A1:A65536 is a whole column; cut and clear refuse it with the same code and no block reaches
    // the host.
    selectFrom("A1", "A65536");
    EXPECT_FALSE(cut(*book, host));
    EXPECT_EQ(model::currentError(), model::ErrorCode::SelectionOutOfBounds);
    model::clearError();
    EXPECT_FALSE(clear(*book, ClearPart::All));
    EXPECT_EQ(model::currentError(), model::ErrorCode::SelectionOutOfBounds);
    EXPECT_EQ(shown("A5"), "x");
    EXPECT_FALSE(host.clipboardBlock().has_value());
}

TEST_F(Clipboard, UndoingACutBringsTheCellsBack) {
    type("A1", "x");
    selectFrom("A1");
    ASSERT_TRUE(cut(*book, host));
    ASSERT_TRUE(history().undo(*book));
    EXPECT_EQ(shown("A1"), "x");
}

// ---- text from other programs --------------------------------------------------------------

TEST_F(Clipboard, TextPasteReadsTabsAndLinesAsTypedInput) {
    type("C2", "old");
    type("A3", "below");
    // The trailing line break starts no third row, so A3 keeps its text; the empty field between
    // the tabs leaves B2 blank.
    host.putForeignText(u"1\tabc\r\n=2*3\t\tx\r\n");
    selectFrom("A1");
    ASSERT_TRUE(paste(*book, host));
    EXPECT_EQ(cells("A1", "C3"), "1|abc|/=2*3||x/below||");
    EXPECT_EQ(computed("A2"), "6");
    EXPECT_EQ(styleOf("A1"), 0);
    // The selection grows to the text's extent, two rows by three columns.
    EXPECT_EQ(sheet().view().selection, range("A1", "C2"));
    ASSERT_TRUE(history().undo(*book));
    EXPECT_EQ(cells("A1", "C2"), "||/||old");
}

TEST_F(Clipboard, TextPasteSkipsFieldsPastTheGridAndControlCharacters) {
    // IV65535 is the last column one row above the last: the field after each tab would fall past
    // IV and is dropped, a lone line feed also ends a line, and the control character is removed
    // so a and b join.
    host.putForeignText(u"a\u0001b\tlost\nnext\tlost");
    selectFrom("IV65535");
    ASSERT_TRUE(paste(*book, host));
    EXPECT_EQ(shown("IV65535"), "ab");
    EXPECT_EQ(shown("IV65536"), "next");
}

// ---- Clear --------------------------------------------------------------------------------

TEST_F(Clipboard, ClearTakesItsPart) {
    const int styled = styleWithFormat(2);
    model::ValidationRule rule;
    struct Case {
        ClearPart part;
        bool keepsValue;
        int style;
        bool merged;
        bool validated;
    };
    // All leaves kNoStyle and removes merge and rule; Contents removes only the value; Formats
    // resets the style to 0 and removes the merge; Validation removes only the rule.
    const Case cases[] = {
        {ClearPart::All, false, model::kNoStyle, false, false},
        {ClearPart::Contents, false, styled, true, true},
        {ClearPart::Formats, true, 0, false, true},
        {ClearPart::Validation, true, styled, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.part));
        type("A1", "5");
        setStyle("A1", styled);
        // Each pass rebuilds one merge A1:B1 and one rule over A1:A3, so A3 lies outside the A1:B2
        // selection.
        sheet().removeMergedWithin(range("A1", "IV65536"));
        sheet().addMerged(range("A1", "B1"));
        sheet().validations().clear();
        sheet().validations().add(rule, range("A1", "A3"), 0);
        selectFrom("A1", "B2");
        ASSERT_TRUE(clear(*book, c.part));
        EXPECT_EQ(sheet().isNonBlank(0, 0), c.keepsValue);
        EXPECT_EQ(styleOf("A1"), c.style);
        EXPECT_EQ(sheet().mergedRangeAt(0, 0) >= 0, c.merged);
        EXPECT_EQ(sheet().validations().ruleAt(0, 0) >= 0, c.validated);
        EXPECT_GE(sheet().validations().ruleAt(0, 2), 0) << "outside the selection";
        EXPECT_EQ(u8(history().undoLabel()), "Undo Clear");
    }
}

TEST_F(Clipboard, UndoingAClearRestoresTheCell) {
    type("A1", "5");
    selectFrom("A1");
    ASSERT_TRUE(clear(*book, ClearPart::All));
    ASSERT_TRUE(history().undo(*book));
    EXPECT_EQ(shown("A1"), "5");
}

} // namespace
} // namespace vexa::editing
