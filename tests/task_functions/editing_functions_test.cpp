// The editing functions at the edges of their arguments: sort keys that name no column of the
// selection, the paste switches after every Paste, the filter a task cannot change, and which
// functions mark the workbook modified.

#include "task_function_fixture.h"

#include "editing/filter.h"

namespace vexa::task_functions {
namespace {

class EditingFunctions : public TaskFunctionTest {
protected:
    // Column A of A1:B3 holds 3, 1, 2 and column B 1, 3, 2; A1:B3 is selected.
    void putBlock() {
        // Column A gets 3, 1, 2 and column B 1, 3, 2, so sorting by either column gives a
        // different order in column A.
        const char* cells[][2] = {{"A1", "3"}, {"A2", "1"}, {"A3", "2"},
                                  {"B1", "1"}, {"B2", "3"}, {"B3", "2"}};
        for (const auto& [name, text] : cells)
            type(name, text);
        // The sort and the other editing functions act on this selection.
        run("=Sel(A1:B3)");
    }
    // The three cell descriptions of column A joined by blanks, for comparing the order in one
    // string.
    std::string columnA() { return cell("A1") + " " + cell("A2") + " " + cell("A3"); }

    // The default switches are contents, formats and validation on, and skip-empty and
    // only-results off.
    static bool isDefault(const model::PasteOptions& options) {
        return options.contents && options.formats && options.validation && !options.skipEmpty &&
               !options.onlyResults;
    }
};

TEST_F(EditingFunctions, SortKeysOutsideTheSelectionSortNothing) {
    // Sort(1) orders ascending by column A: 1 2 3. Sort(1.9, FALSE) takes 1.9 as column 1 and
    // orders descending: 3 2 1. Sort(2) orders the rows by B (1, 2, 3), which carries A along as 3
    // 2 1. Keys 0, -4, 3 and 1e300 name no column of A1:B3 and leave the block as it was. Error
    // arguments are the result and sort nothing.
    const std::string unsorted = "number\t3 number\t1 number\t2";
    const struct {
        const char* formula;
        const char* result;
        std::string columnA;
    } cases[] = {
        {"=Sort(1)", "empty\t", "number\t1 number\t2 number\t3"},
        {"=Sort(1.9, FALSE)", "empty\t", "number\t3 number\t2 number\t1"},
        {"=Sort(2)", "empty\t", "number\t3 number\t2 number\t1"},
        {"=Sort(0)", "empty\t", unsorted},
        {"=Sort(-4)", "empty\t", unsorted},
        {"=Sort(3)", "empty\t", unsorted},
        {"=Sort(1e300)", "empty\t", unsorted},
        {"=Sort(1, TRUE, 1)", "empty\t", unsorted},
        {"=Sort(\"x\")", "error\t!!Val", unsorted},
        {"=Sort(1, 1/0)", "error\t!!Div0", unsorted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        // The block is rewritten before every case, because an earlier case may have reordered it.
        putBlock();
        EXPECT_EQ(run(c.formula), c.result);
        EXPECT_EQ(columnA(), c.columnA);
    }
}

TEST_F(EditingFunctions, PasteLeavesTheDefaultSwitchesEvenWhenItFails) {
    // A non-default switch is set first, so the check below shows that the failing Paste itself
    // brought the defaults back.
    book->pasteOptions().formats = false;
    EXPECT_EQ(run("=Paste(FALSE, FALSE, FALSE, TRUE, TRUE)"), "empty\t");
    EXPECT_EQ(model::currentError(), model::ErrorCode::Clipboard);
    EXPECT_TRUE(isDefault(book->pasteOptions()));
    // Clears the clipboard error so it cannot carry into the following runs.
    model::clearError();

    book->pasteOptions().formats = false;
    EXPECT_EQ(run("=Paste(1/0)"), "error\t!!Div0");
    EXPECT_TRUE(isDefault(book->pasteOptions()));

    // Paste(TRUE, ...) here pastes C1 as the result 2 with no formula behind it, and still leaves
    // the defaults.
    type("A1", "=1+1");
    run("=Copy()");
    run("=Sel(C1)");
    EXPECT_EQ(run("=Paste(TRUE, FALSE, FALSE, TRUE, TRUE)"), "empty\t");
    EXPECT_EQ(cell("C1"), "number\t2");
    // formulaAt takes the column first: (2, 0) is C1.
    EXPECT_FALSE(book->activeSheet()->formulaAt(2, 0));
    EXPECT_TRUE(isDefault(book->pasteOptions()));
}

TEST_F(EditingFunctions, FilterAnswersTheStateWithoutChangingIt) {
    model::Sheet& sheet = *book->activeSheet();
    EXPECT_EQ(run("=Filter(TRUE)"), "bool\tFALSE");
    EXPECT_FALSE(sheet.autoFilter().active);
    // The filter is started directly on A1:B5, since Filter only answers whether a filter is
    // active and never starts or stops one.
    ASSERT_TRUE(editing::startFilter(sheet, model::RangeRef{0, 0, 4, 1}));
    EXPECT_EQ(run("=Filter(FALSE)"), "bool\tTRUE");
    EXPECT_TRUE(sheet.autoFilter().active);
    // The test expects none of these steps to have marked the workbook modified.
    EXPECT_EQ(run("=Filter(1/0)"), "error\t!!Div0");
    EXPECT_FALSE(book->modified());
}

TEST_F(EditingFunctions, FindDialogIsOneHostCallWhateverItsArgument) {
    // Even an error argument still makes exactly one "find" host call, with an empty result.
    EXPECT_EQ(run("=FindDialog(1/0)"), "empty\t");
    EXPECT_EQ(host.transcript, std::vector<std::string>{"find"});
}

TEST_F(EditingFunctions, ChangesMarkTheWorkbookModified) {
    const struct {
        const char* formula;
        bool modifies;
    } cases[] = {
        {"=Sort(1)", true},         {"=InsertCells(FALSE)", true}, {"=DeleteCells(TRUE)", true},
        {"=Clear()", true},         {"=ClearFormat()", true},      {"=ClearValidation()", true},
        {"=ComboBox(\"a\")", true}, {"=ComboBox(\"\")", false},    {"=Copy()", false},
        {"=Filter(TRUE)", false},   {"=FindDialog()", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        // The block and its selection are rebuilt first, so each function has cells to act on. The
        // modified mark is reset after the typing, which would set it.
        putBlock();
        book->setModified(false);
        run(c.formula);
        EXPECT_EQ(book->modified(), c.modifies);
    }
}

} // namespace
} // namespace vexa::task_functions
