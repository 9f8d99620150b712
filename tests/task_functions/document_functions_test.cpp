// Fitting the selection to its contents, and what Save answers without a file to write.

#include "task_function_fixture.h"

namespace vexa::task_functions {
namespace {

class DocumentFunctions : public TaskFunctionTest {
protected:
    void select(model::RangeRef range) {
        model::SheetView& view = book->activeSheet()->view();
        view.selection = range;
        view.activeColumn = range.firstColumn;
        view.activeRow = range.firstRow;
    }
    model::Sheet& sheet() { return *book->activeSheet(); }
};

// Columns outside the selection keep their width, and so does a selected empty column.
TEST_F(DocumentFunctions, ColAutoFitFitsEachSelectedColumnToItsWidestText) {
    type("A1", "a rather long text");
    type("B1", "short");
    type("B2", "a little longer");
    type("C1", "another long text");
    const int standard = sheet().columnWidth(0);
    select(model::RangeRef{0, 1, 0, 3}); // B1:D1
    EXPECT_EQ(run("=ColAutoFit()"), "empty\t");
    EXPECT_EQ(sheet().columnWidth(0), standard);
    EXPECT_GT(sheet().columnWidth(1), standard);
    EXPECT_LT(sheet().columnWidth(1), sheet().columnWidth(2));
    EXPECT_EQ(sheet().columnWidth(3), standard);
    EXPECT_TRUE(book->modified());
}

// A fitted row loses its custom height; rows outside the selection keep theirs.
TEST_F(DocumentFunctions, RowAutoFitFitsTheSelectedRowsOnly) {
    type("A3", "x");
    type("A7", "y");
    sheet().setRowHeight(2, 900, true);
    sheet().setRowHeight(6, 900, true);
    select(model::RangeRef{0, 0, 4, 255}); // rows 1 to 5
    EXPECT_EQ(run("=RowAutoFit()"), "empty\t");
    EXPECT_EQ(sheet().rowHeight(2), sheet().defaultRowHeight());
    EXPECT_FALSE(sheet().isCustomHeight(2));
    EXPECT_EQ(sheet().rowHeight(6), 900);
    EXPECT_TRUE(sheet().isCustomHeight(6));
}

TEST_F(DocumentFunctions, SaveWithoutNameOfAnUntitledWorkbookIsNAWithoutAnError) {
    EXPECT_EQ(run("=Save()"), "error\t!!NA");
    EXPECT_EQ(model::currentError(), model::ErrorCode::None);
}

// The wait cursor is shown while the file is read and taken away again when it fails.
TEST_F(DocumentFunctions, LoadDataShowsTheWaitCursorMeanwhile) {
    EXPECT_EQ(run("=LoadData(\"/nonexistent/in.csv\")"), "bool\tFALSE");
    std::vector<std::u16string> cursor;
    for (const platform::HeadlessHost::Call& call : host.calls) {
        if (call.operation == "wait")
            cursor.push_back(call.text);
    }
    EXPECT_EQ(cursor, (std::vector<std::u16string>{u"on", u"off"}));
}

} // namespace
} // namespace vexa::task_functions
