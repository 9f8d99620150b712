// The editing task functions through `vexa run`: a task changes a new workbook, the workbook
// is saved, and its cells (or its validation rules) are read back with `vexa cells` (`vexa
// edit ... print validation`).

#include "edit_script_test.h"

#include <string>

namespace {

using vexa::test::Outcome;

// Builds on EditScriptTest, whose path, cells, vexa and edit helpers are used here. Every job
// writes the same Job.task and saves to out.tvf.
class TaskEditFunctions : public vexa::test::EditScriptTest {
protected:
    // "--task Job=PATH" for the code written to a task file.
    std::string jobTask(const std::string& code) {
        const std::string file = path("Job.task");
        vexa::test::putFile(file, code + "\n");
        return "--task Job='" + file + "' ";
    }
    // The cell lines of the last sheet of out.tvf.
    std::string lastSheetCells() {
        const std::string all = cells("out.tvf");
        // rfind finds the last "# sheet " header, and the text after that header's newline holds
        // only that sheet's cells. This lets the paste cases check sheet Two alone. Without any
        // header, the whole listing is answered.
        const std::size_t sheet = all.rfind("# sheet ");
        return sheet == std::string::npos ? all : all.substr(all.find('\n', sheet) + 1);
    }
    // Runs the code as the task Job of a workbook (FILE or --new) after the set-up options,
    // saves the result to out.tvf and answers the transcript with standard error.
    Outcome runJob(const std::string& workbook, const std::string& setup, const std::string& code) {
        // The order matters: the workbook, the set-up options, the task definition, the task name
        // Job to run, and then --save. Stderr is merged, so error lines show in the transcript.
        return vexa("run " + workbook + " " + setup + " " + jobTask(code) + "Job --save '" +
                        path("out.tvf") + "'",
                    "2>&1");
    }
};

TEST_F(TaskEditFunctions, ChangeTheCellsOfTheSelection) {
    // Column A mixes the numbers 3, 1 and 2 with the text b. Column B tags each row, so the
    // expected cells show whole rows moving. Ascending puts text after numbers, and descending
    // puts it first.
    const std::string column = "--set A1=3 --set A2=b --set A3=1 --set A4=2 "
                               "--set B1=w --set B2=x --set B3=y --set B4=z ";
    // Two formulas point at cells that move. For example, selecting B2:B3 inserts two rows above
    // row 2, so A2 becomes A4 and still reads =A1+1, while B3 becomes B5 and now reads =A4*10.
    const std::string block = "--set A1=1 --set B1=t --set 'A2==A1+1' --set 'B3==A2*10' ";
    // Each case names its setup, the task code, and the expected cells of the last sheet. Some
    // less obvious expectations: a header row stays first; ties on column A fall back to column B
    // descending; naming the same column twice leaves the rows in their input order; Clear leaves
    // B3's formula evaluating to 0; and ClearFormat shows A1 as 0.5 while B1 keeps "50.00%".
    const struct {
        const char* what;
        std::string setup;
        const char* code;
        const char* cells;
    } cases[] = {
        {"sort ascending", column, "Sel(A1:B4) Sort(1)",
         "A1\tnumber\t1\nB1\ttext\ty\nA2\tnumber\t2\nB2\ttext\tz\n"
         "A3\tnumber\t3\nB3\ttext\tw\nA4\ttext\tb\nB4\ttext\tx\n"},
        {"sort descending", column, "Sel(A1:B4) Sort(1, FALSE)",
         "A1\ttext\tb\nB1\ttext\tx\nA2\tnumber\t3\nB2\ttext\tw\n"
         "A3\tnumber\t2\nB3\ttext\tz\nA4\tnumber\t1\nB4\ttext\ty\n"},
        {"sort with a header and a second key",
         "--set A1=h --set B1=k --set A2=1 --set B2=2 --set A3=5 --set B3=1 --set A4=1 "
         "--set B4=1 ",
         "Sel(A1:B4) Sort(1, TRUE, 2, FALSE, 0, TRUE, TRUE)",
         "A1\ttext\th\nB1\ttext\tk\nA2\tnumber\t1\nB2\tnumber\t2\n"
         "A3\tnumber\t1\nB3\tnumber\t1\nA4\tnumber\t5\nB4\tnumber\t1\n"},
        {"sort the columns by a row",
         "--set A1=1 --set B1=2 --set C1=3 --set A2=a --set B2=c --set C2=b ",
         "Sel(A1:C2) Sort(2, FALSE, 0, TRUE, 0, TRUE, FALSE, FALSE, TRUE)",
         "A1\tnumber\t2\nB1\tnumber\t3\nC1\tnumber\t1\nA2\ttext\tc\nB2\ttext\tb\nC2\ttext\ta\n"},
        {"sort with duplicate keys", column, "Sel(A1:B4) Sort(1, TRUE, 1)",
         "A1\tnumber\t3\nB1\ttext\tw\nA2\ttext\tb\nB2\ttext\tx\n"
         "A3\tnumber\t1\nB3\ttext\ty\nA4\tnumber\t2\nB4\ttext\tz\n"},
        {"insert rows", block, "Sel(B2:B3) InsertCells(FALSE)",
         "A1\tnumber\t1\nB1\ttext\tt\nA4\tnumber\t2\t=A1+1\nB5\tnumber\t20\t=A4*10\n"},
        {"insert columns", block, "Sel(A2) InsertCells(TRUE)",
         "B1\tnumber\t1\nC1\ttext\tt\nB2\tnumber\t2\t=B1+1\nC3\tnumber\t20\t=B2*10\n"},
        {"delete rows", block, "Sel(B1) DeleteCells(FALSE)",
         "A1\terror\t!!Ref\t=!!Ref+1\nB2\terror\t!!Ref\t=A1*10\n"},
        {"delete columns", block, "Sel(B2) DeleteCells(TRUE)",
         "A1\tnumber\t1\nA2\tnumber\t2\t=A1+1\n"},
        {"copy and paste to another sheet", block,
         "Sel(A1:B2) Copy() InsertSheet(\"Two\") ActiveSheet(2) Sel(C3) Paste()",
         "C3\tnumber\t1\nD3\ttext\tt\nC4\tnumber\t2\t=C3+1\n"},
        {"paste only results", block,
         "Sel(A1:B2) Copy() InsertSheet(\"Two\") ActiveSheet(2) Sel(C3) "
         "Paste(TRUE, TRUE, TRUE, FALSE, TRUE)",
         "C3\tnumber\t1\nD3\ttext\tt\nC4\tnumber\t2\n"},
        {"paste skipping blanks", block,
         "Sel(A1:B2) Copy() InsertSheet(\"Two\") ActiveSheet(2) Set(D4, 9) Sel(C3) "
         "Paste(TRUE, TRUE, TRUE, TRUE)",
         "C3\tnumber\t1\nD3\ttext\tt\nC4\tnumber\t2\t=C3+1\nD4\tnumber\t9\n"},
        {"paste options return to their defaults", block,
         "Sel(A1:B2) Copy() InsertSheet(\"Two\") ActiveSheet(2) Sel(C3) Paste(FALSE) Sel(E5) "
         "Paste()",
         "E5\tnumber\t1\nF5\ttext\tt\nE6\tnumber\t2\t=E5+1\n"},
        {"clear", block, "Sel(A1:B2) Clear()", "B3\tnumber\t0\t=A2*10\n"},
        {"clear format", "--set A1=50% --set B1=50% ", "Sel(A1) ClearFormat()",
         "A1\tnumber\t0.5\nB1\tnumber\t50.00%\n"},
    };
    // Every case starts from a new workbook, so no case sees another's changes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome run = runJob("--new", c.setup, c.code);
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(lastSheetCells(), c.cells);
    }
}

TEST_F(TaskEditFunctions, ComboBoxAddsAListRuleThatClearValidationTakesAway) {
    // Spaces around list items are trimmed, so "a, b ,c" gives a,b,c. A leading "=" makes the list
    // a reference (f1). An empty list adds no rule. ClearValidation on A2:A3 shrinks the A1:A3
    // rule to A1.
    const struct {
        const char* code;
        const char* rules;
    } cases[] = {
        {"Sel(A1:A3) ComboBox(\"a, b ,c\")",
         "validation\tA1:A3\tlist\top=between\tlist=a,b,c\tstyle=stop\talert=on\tblank=on\t"
         "dropdown=on\n"},
        {"Sel(B2) ComboBox(\"=D1:D4\")",
         "validation\tB2\tlist\top=between\tf1==D1:D4\tstyle=stop\talert=on\tblank=on\t"
         "dropdown=on\n"},
        {"Sel(A1:A3) ComboBox(\"\")", ""},
        {"Sel(A1:A3) ComboBox(\"a,b\") Sel(A2:A3) ClearValidation()",
         "validation\tA1\tlist\top=between\tlist=a,b\tstyle=stop\talert=on\tblank=on\t"
         "dropdown=on\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const Outcome run = runJob("--new", "", c.code);
        EXPECT_EQ(run.output, "");
        // Reads the rules back from the saved file through the edit script command "print
        // validation".
        EXPECT_EQ(edit("'" + path("out.tvf") + "'", {"print validation"}).output, c.rules);
    }
}

TEST_F(TaskEditFunctions, FilterAnswersItsStateAndFindDialogShowsTheDialog) {
    // Saves a workbook whose A1:A3 has a filter turned on, for the second run.
    const std::string filtered = path("filtered.tvf");
    ASSERT_EQ(edit("--new", {"type A1 head", "type A2 1", "type A3 2", "select A1:A3", "filter on"},
                   "--save '" + filtered + "'")
                  .status,
              0);
    // The second call asks for the other state and the third shows that nothing changed.
    const std::string code = "MsgBox(Filter(TRUE)) MsgBox(Filter(FALSE)) MsgBox(Filter(TRUE)) "
                             "FindDialog() FindDialog(1)";
    // Filter answers the current state both times it is asked, never the requested one: always
    // false without a filter, always true with one. Each FindDialog call prints one "find" line.
    EXPECT_EQ(runJob("--new", "", code).output, "msg\tfalse\nmsg\tfalse\nmsg\tfalse\nfind\nfind\n");
    EXPECT_EQ(runJob("'" + filtered + "'", "", code).output,
              "msg\ttrue\nmsg\ttrue\nmsg\ttrue\nfind\nfind\n");
}

TEST_F(TaskEditFunctions, RefusedChangesLeaveTheirError) {
    const struct {
        const char* code;
        const char* output;
    } cases[] = {
        {"Paste() MsgBox(\"goes on\")", "msg\tgoes on\nerror\t23\tClipboard error\n"},
        {"Sel(A1:A65536) InsertCells(FALSE)",
         "error\t64\tCannot insert or delete all rows or all columns of a sheet.\n"},
        {"Sel(A1) ComboBox(\",,\")",
         "error\t56\tYou must enter a delimited list or reference to single row or column.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Every refused change ends the run with status 1. The Paste case shows the task going on
        // after the error: its message comes first, and the error line is printed at the end.
        // A1:A65536 selects every row of the sheet, and ",," names no items.
        const Outcome run = runJob("--new", "--set A1=1", c.code);
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(run.status, 1);
    }
}

} // namespace
