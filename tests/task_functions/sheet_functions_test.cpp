// The sheet functions: references built from numbers, the selection, sheets by index and name,
// Set, and where the data ends.

#include "task_function_fixture.h"

#include "tasks/events.h"

namespace vexa::task_functions {
namespace {

// Adds the sheets Data and Notes after the base setup, so the book holds Sheet1, Data and Notes at
// indices 0, 1 and 2, which the functions number 1 to 3.
class SheetFunctions : public TaskFunctionTest {
protected:
    // The base SetUp must run first, because it creates the workbook that book points to and that
    // addSheet needs.
    void SetUp() override {
        TaskFunctionTest::SetUp();
        book->addSheet(u"Data");
        book->addSheet(u"Notes");
    }
};

TEST_F(SheetFunctions, BuildReferencesFromNumbers) {
    // Stores 7 at column 1, row 1 of Data, both counted from zero, which CellRef(2, 2, 2) reads
    // back as B2 of the second sheet.
    book->sheet(1).writeCell(1, 1, model::Cell{model::CellValue::number(7), 0});
    // Sheet1 gets A1 = 1 and C4 = 34. RangeRef(3, 4, 1, 1), given from C4 back to A1, still sums
    // both to 35, while A1:C4 on Data sums only the 7.
    type("A1", "1");
    type("C4", "34");
    // Columns run 1 to 256 and rows 1 to 65536, so 257, 65537 and 0 give !!Val. A sheet name
    // matches in any case; an unknown name gives !!Ref, but sheet number 4 gives !!Val. CellRefR
    // counts from A1, where run evaluates, so CellRefR(2, 3) is C4 and CellRefR(0, 65535) is the
    // last row of column A.
    const struct {
        const char* formula;
        const char* result;
    } cases[] = {
        {"=CellRef(1, 1)", "number\t1"},
        {"=CellRef(3, 4)", "number\t34"},
        {"=CellRef(257, 1)", "error\t!!Val"},
        {"=CellRef(1, 65537)", "error\t!!Val"},
        {"=CellRef(0, 1)", "error\t!!Val"},
        {"=CellRef(2, 2, 2)", "number\t7"},
        {"=CellRef(2, 2, \"data\")", "number\t7"},
        {"=CellRef(2, 2, \"Nowhere\")", "error\t!!Ref"},
        {"=CellRef(2, 2, 4)", "error\t!!Val"},
        {"=Sum(RangeRef(3, 4, 1, 1))", "number\t35"},
        {"=Sum(RangeRef(1, 1, 3, 4, \"Data\"))", "number\t7"},
        {"=RangeRef(1, 1, 300, 4)", "error\t!!Val"},
        {"=CellRefR(2, 3)", "number\t34"},
        {"=CellRefR(-1, 0)", "error\t!!Val"},
        {"=CellRefR(0, 65535)", "empty\t"},
        {"=CellRefR(0, 65536)", "error\t!!Val"},
        {"=SheetsCount()", "number\t3"},
        {"=SheetName()", "text\tSheet1"},
        {"=SheetName(3)", "text\tNotes"},
        {"=SheetName(4)", "error\t!!Val"},
        {"=SheetIndex(\"notes\")", "number\t3"},
        {"=SheetIndex(\"Nowhere\")", "error\t!!Val"},
        {"=SheetIndex(\"Notes\") = 3", "bool\tTRUE"},
        {"=SheetIndex(\"Notes\") > 2.5", "bool\tTRUE"},
        {"=SheetIndex(\"Notes\") & \"\"", "text\t3"},
        {"=WorkbookName()", "text\t"},
    };
    // SheetIndex gives a plain number, so it compares with 3 and 2.5 and joins to text as "3".
    // SCOPED_TRACE labels each failure with its formula.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        EXPECT_EQ(run(c.formula), c.result);
    }
}

// CellRefR counts from the cell that started the task when there is one.
TEST_F(SheetFunctions, CellRefRStartsFromTheCallingCell) {
    // C4 holds a cell task whose code is CellRefR(1, 1). Tapping C4 counts one column and one row
    // from C4, reaching D5, so the message shows 45 rather than what B2 would give.
    type("C4", "Go#Task:MsgBox(CellRefR(1, 1))");
    type("D5", "45");
    tasks::TaskSession session(*book, host);
    // CellPlace{0, 2, 3} is sheet 0, column 2, row 3, counted from zero, which is C4 of Sheet1.
    // The headless host records each message box in its transcript.
    ASSERT_TRUE(tasks::tapCell(session, tasks::CellPlace{0, 2, 3}, tasks::TapPart::Text));
    EXPECT_EQ(host.transcript, std::vector<std::string>{"msg\t45"});
}

TEST_F(SheetFunctions, SelAndActiveSheetGiveTheOldStateAndMove) {
    type("A1", "11");
    // Sel returns the active cell's value from before it moves, 11 from A1 of Sheet1. It then
    // makes Data active with B2:C3 selected.
    EXPECT_EQ(run("=Sel(Data!B2:C3)"), "number\t11") << "A1 of Sheet1";
    EXPECT_EQ(book->activeSheet()->index(), 1);
    const model::SheetView& view = book->sheet(1).view();
    // The selection is stored rows first, then columns, counted from zero, so {1, 1, 2, 2} is
    // B2:C3, and the active column moves to B.
    EXPECT_EQ(view.selection, (model::RangeRef{1, 1, 2, 2}));
    EXPECT_EQ(view.activeColumn, 1);
    // Two rows and two columns give 2 * 10 + 2 = 22. Here run compiles on Data, which is now the
    // active sheet.
    EXPECT_EQ(run("=Rows(Sel()) * 10 + Columns(Sel())"), "number\t22");
    EXPECT_EQ(run("=Row(ActiveCell())"), "number\t2");
    // ActiveSheet returns the number of the sheet that was active before the call: Data (2) when
    // moving to Notes, then Notes (3) when moving to sheet 1. Sheet 9 gives !!Val and leaves
    // Sheet1 active, which the empty call then reports.
    EXPECT_EQ(run("=ActiveSheet(\"Notes\")"), "number\t2");
    EXPECT_EQ(run("=ActiveSheet(1)"), "number\t3");
    EXPECT_EQ(run("=ActiveSheet(9)"), "error\t!!Val");
    EXPECT_EQ(run("=ActiveSheet()"), "number\t1");
}

// Set stores what a cell formula with that result would store.
TEST_F(SheetFunctions, SetStoresWhatAFormulaWould) {
    // A2 depends on B1, so a value that Set stores in B1 shows up doubled in A2. The cases run in
    // order, and each one sees the B1 left by the case before it.
    type("A1", "5");
    type("A2", "=B1*2");
    // Set returns empty and stores what =expr would store: A1's value rather than a reference,
    // !!Ref for a two-cell range, and the error of 1/0. With a range or a number as its target,
    // Set itself gives !!Ref, and B1 keeps the TRUE from the case before.
    const struct {
        const char* formula;
        const char* target;
        const char* stored;
        const char* result;
    } cases[] = {
        {"=Set(B1, 21)", "A2", "number\t42", "empty\t"},
        {"=Set(B1, \"x\" & 1)", "B1", "text\tx1", "empty\t"},
        {"=Set(B1, A1)", "B1", "number\t5", "empty\t"},
        {"=Set(B1, A1:A2)", "B1", "error\t!!Ref", "empty\t"},
        {"=Set(B1, SheetIndex(\"Data\"))", "B1", "number\t2", "empty\t"},
        {"=Set(B1, 1/0)", "B1", "error\t!!Div0", "empty\t"},
        {"=Set(B1, TRUE)", "B1", "bool\tTRUE", "empty\t"},
        {"=Set(B1:B2, 1)", "B1", "bool\tTRUE", "error\t!!Ref"},
        {"=Set(7, 1)", "B1", "bool\tTRUE", "error\t!!Ref"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        EXPECT_EQ(run(c.formula), c.result);
        EXPECT_EQ(cell(c.target), c.stored);
    }
    EXPECT_TRUE(book->modified());
}

TEST_F(SheetFunctions, SetKeepsTheCellTaskOfTheCell) {
    // B1 and B2 of Sheet1 start as cell tasks written straight into the sheet, one with an icon
    // marker and one without.
    book->sheet(0).writeCell(
        1, 0,
        model::Cell{model::CellValue::text(model::stringPool().addText(u"Go#Icon:6#Task:Beep()")),
                    0});
    book->sheet(0).writeCell(
        1, 1,
        model::Cell{model::CellValue::text(model::stringPool().addText(u"Go#Task:Beep()")), 0});
    // Set replaces only the visible part. The 12 goes in front of the kept markers as text, which
    // is read back through the string pool index held in the value.
    EXPECT_EQ(run("=Set(B1, 12)"), "empty\t");
    EXPECT_EQ(run("=Set(B2, \"Stop\")"), "empty\t");
    std::u16string text;
    model::CellValue value;
    book->sheet(0).valueAt(1, 0, value);
    EXPECT_EQ(u8(model::stringPool().text(value.asInteger())), "12#Icon:6#Task:Beep()");
    book->sheet(0).valueAt(1, 1, value);
    EXPECT_EQ(u8(model::stringPool().text(value.asInteger())), "Stop#Task:Beep()");
}

TEST_F(SheetFunctions, InsertDeleteRenameAndHideSheets) {
    // InsertSheet returns empty even when it refuses. A name that matches an existing sheet in any
    // case, such as "data" for Data, is refused with SheetNameExists.
    EXPECT_EQ(run("=InsertSheet(\"More\")"), "empty\t");
    EXPECT_EQ(book->sheetCount(), 4);
    EXPECT_EQ(run("=InsertSheet(\"data\")"), "empty\t");
    EXPECT_EQ(book->sheetCount(), 4) << "a name another sheet has is refused";
    EXPECT_EQ(model::currentError(), model::ErrorCode::SheetNameExists);
    // Clears the refusal's error so the calls that follow start from none.
    model::clearError();
    // An unknown sheet name also returns empty, and names match in any case, so "more" removes
    // More.
    EXPECT_EQ(run("=DeleteSheet(\"Nowhere\")"), "empty\t");
    EXPECT_EQ(run("=DeleteSheet(\"more\")"), "empty\t");
    EXPECT_EQ(book->sheetCount(), 3);
    // RenameSheet and HideSheet act on the active sheet, Sheet1. Once it is hidden, Data at index
    // 1 becomes active.
    EXPECT_EQ(run("=RenameSheet(\"First\")"), "empty\t");
    EXPECT_EQ(u8(book->sheet(0).name()), "First");
    EXPECT_EQ(run("=HideSheet(TRUE)"), "empty\t");
    EXPECT_EQ(book->sheet(0).visibility(), model::SheetVisibility::Hidden);
    EXPECT_EQ(book->activeSheet()->index(), 1);
}

TEST_F(SheetFunctions, TheLastVisibleSheetIsNeverDeleted) {
    run("=DeleteSheet(\"Data\")");
    run("=DeleteSheet(\"Notes\")");
    // With Data and Notes gone, Sheet1 is the only visible sheet left, so this call returns empty
    // and the count stays 1.
    EXPECT_EQ(run("=DeleteSheet(\"Sheet1\")"), "empty\t");
    EXPECT_EQ(book->sheetCount(), 1);
}

// A reference taken before its sheet was deleted is refused, never followed.
TEST_F(SheetFunctions, AReferenceToADeletedSheetIsRefused) {
    // In each formula the reference to Notes is taken before a later argument deletes Notes, so
    // the function receives a reference to a sheet that no longer exists.
    const char* formulas[] = {
        "=Set(Notes!A1, DeleteSheet(\"Notes\"))",
        "=GoalSeek(Notes!A1, DeleteSheet(\"Notes\"), A1)",
        "=ListBox(\"t\", Notes!A1:A2, DeleteSheet(\"Notes\"))",
    };
    for (const char* formula : formulas) {
        SCOPED_TRACE(formula);
        // Each formula deletes Notes, so the sheet is added back before the next one. findSheet
        // gives a negative index for a missing name.
        if (book->findSheet(u"Notes") < 0)
            book->addSheet(u"Notes");
        EXPECT_EQ(run(formula), "error\t!!Ref");
    }
}

TEST_F(SheetFunctions, LastRowAndLastColFindTheLastNonBlankCell) {
    // On an empty sheet both give 0. LastRow takes a column number from 1 to 256 and LastCol a row
    // number from 1 to 65536, so 0 and 65537 give !!Val.
    const struct {
        const char* formula;
        const char* result;
    } cases[] = {
        {"=LastRow()", "number\t0"},
        {"=LastCol()", "number\t0"},
        {"=LastRow(0)", "error\t!!Val"},
        {"=LastCol(65537)", "error\t!!Val"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        EXPECT_EQ(run(c.formula), c.result);
    }
    type("B7", "x");
    type("D3", "1");
    // A9 gets empty text, which is not counted, so the last row stays 7.
    type("A9", "");
    // B7 and D3 bound the data: row 7 and column 4 overall, row 3 within column D, column 2 within
    // row 7, and 0 for column A and for row 256.
    const struct {
        const char* formula;
        const char* result;
    } filled[] = {
        {"=LastRow()", "number\t7"},  {"=LastCol()", "number\t4"},  {"=LastRow(4)", "number\t3"},
        {"=LastRow(1)", "number\t0"}, {"=LastCol(7)", "number\t2"}, {"=LastCol(256)", "number\t0"},
    };
    for (const auto& c : filled) {
        SCOPED_TRACE(c.formula);
        EXPECT_EQ(run(c.formula), c.result);
    }
}

} // namespace
} // namespace vexa::task_functions
