// The `vexa` command line as other tools see it: its output lines and exit status.

#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

struct Outcome {
    std::string output;
    int status = -1;
};

// Runs vexa with arguments that the tests write themselves (already quoted for the shell).
Outcome vexa(const std::string& arguments) {
    const std::string command = std::string(VEXA_BINARY) + " " + arguments + " 2>&1";
    Outcome run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe))
        run.output += buffer.data();
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(VexaEval, RawResultsAndSetCells) {
    const Outcome run = vexa("eval --raw --set A1=2 --set A2==A1*3 '=Sum(A1:A2)+Pi()'");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "number\t11.141592653589793\n");
}

TEST(VexaEval, DisplayTextIsTheDefault) {
    const Outcome run = vexa("eval '=1/0' '1+1' '=\"a\"&\"b\"' '=1/2/2005' '=TRUE'");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "!!Div0\n2\nab\n1/2/05\ntrue\n");
}

TEST(VexaEval, EveryRawKind) {
    const Outcome run = vexa("eval --raw --set B1=x --set B2=1/2/2005 "
                             "'=A1' '=2' '=B2' '=B1&\"\t\"' '=1>0' '=1/0'");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output,
              "empty\t\nnumber\t2\ndate\t38354\ntext\tx\\t\nbool\tTRUE\nerror\t!!Div0\n");
}

TEST(VexaEval, ParseErrorsPrintAndExitOne) {
    const Outcome run = vexa("eval '=1+' '=2'");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "parse-error\tUnexpected end of formula\n2\n");
}

TEST(VexaEval, FormulasAreEvaluatedAtTheGivenCell) {
    const Outcome run = vexa("eval --raw --at C3 --set C4=5 '=C4*2' '=C3+1'");
    EXPECT_EQ(run.output, "number\t10\nnumber\t1\n") << "the cell's own formula is not there";
}

TEST(VexaEval, UsageErrorsExitTwo) {
    for (const char* arguments : {"", "eval", "eval --set A1 '=1'", "eval --at nowhere '=1'",
                                  "frobnicate", "eval --bogus '=1'"}) {
        SCOPED_TRACE(arguments);
        const Outcome run = vexa(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.output.rfind("vexa: ", 0), 0u) << run.output;
    }
}

TEST(VexaEval, BadCellsExitOne) {
    const Outcome run = vexa("eval --set 'A1==1+' '=1'");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("Unexpected end of formula"), std::string::npos);
}

// A folder of its own for the files a test writes, removed afterwards.
class VexaFiles : public testing::Test {
protected:
    std::string file(const char* name) const { return "'" + folder.pathOf(name) + "'"; }
    vexa::test::ScratchFolder folder;
};

TEST_F(VexaFiles, EvalSavesAndCellsListsWithFormulas) {
    const Outcome saved =
        vexa("eval --set A1=1 --set A2==A1*2 --set B1=hello --save " + file("book.tvf") + " A2");
    EXPECT_EQ(saved.status, 0);
    EXPECT_EQ(saved.output, "2\n");
    const Outcome cells = vexa("cells " + file("book.tvf") + " --raw --formulas");
    EXPECT_EQ(cells.status, 0);
    EXPECT_EQ(cells.output,
              "# sheet Sheet1\nA1\tnumber\t1\nB1\ttext\thello\nA2\tnumber\t2\t=A1*2\n");
    const Outcome one = vexa("cells " + file("book.tvf") + " --sheet 1");
    EXPECT_EQ(one.output, "A1\tnumber\t1\nB1\ttext\thello\nA2\tnumber\t2\n");
    EXPECT_EQ(vexa("cells " + file("book.tvf") + " --sheet 2").status, 1);
}

TEST_F(VexaFiles, PasswordsGuardTheCells) {
    ASSERT_EQ(vexa("eval --set A1=7 --save " + file("secret.tvf") + " --password secret").status,
              0);
    const Outcome none = vexa("cells " + file("secret.tvf"));
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.output, "vexa: File is password protected\n") << "no cell is printed";
    const Outcome wrong = vexa("cells " + file("secret.tvf") + " --password wrong");
    EXPECT_EQ(wrong.status, 1);
    EXPECT_EQ(wrong.output, "vexa: The password is incorrect.\n");
    const Outcome right = vexa("cells " + file("secret.tvf") + " --password secret --raw");
    EXPECT_EQ(right.output, "# sheet Sheet1\nA1\tnumber\t7\n");
}

TEST_F(VexaFiles, InfoAndConvert) {
    ASSERT_EQ(vexa("eval --set A1=1 --set B3==A1+1 --save " + file("in.tvf")).status, 0);
    const Outcome info = vexa("info " + file("in.tvf"));
    EXPECT_EQ(info.output, "type\tnative\npassword\tno\nsheets\t1\n"
                           "sheet\tSheet1\tvisible\tA1:B3\t2 cells\t1 formulas\nnames\t0\n");
    EXPECT_EQ(vexa("convert " + file("in.tvf") + " " + file("out.vx")).status, 0);
    EXPECT_EQ(vexa("cells " + file("out.vx") + " --raw").output,
              "# sheet Sheet1\nA1\tnumber\t1\nB3\tnumber\t2\n");
    EXPECT_EQ(vexa("convert " + file("in.tvf") + " " + file("out.tvf") + " --to lotus").status, 2);
    EXPECT_EQ(vexa("cells " + file("missing.tvf")).status, 1);
}

// A cell task's text shows only its visible part, alike in the cell listing and to formulas.
TEST_F(VexaFiles, CellTaskTextShowsItsVisiblePartInCellsAndFormulas) {
    const Outcome saved = vexa("eval --set 'A1=Go#Task:Sel(B5)' --set 'A2=Go#Icon:1#Task:Sel(B5)'"
                               " --save " +
                               file("tasks.tvf") + " '=A1' '=A2'");
    EXPECT_EQ(saved.status, 0);
    EXPECT_EQ(saved.output, "Go\nGo\n");
    EXPECT_EQ(vexa("cells " + file("tasks.tvf")).output,
              "# sheet Sheet1\nA1\ttext\tGo\nA2\ttext\tGo\n");
}

// A typed text longer than a cell holds is cut with a warning, and so is a computed one, so the
// workbook still saves; the recalculation of its volatile formula after loading warns again.
TEST_F(VexaFiles, TooLongTextsAreCutWithAWarningAndTheWorkbookSaves) {
    const std::string kept(32764, 'x');
    const Outcome saved =
        vexa("eval --set A1=" + kept + "yyy --set 'A2==If(Now()>0,A1&A1)' --save " +
             file("long.tvf") + " '=Len(A1)'");
    EXPECT_EQ(saved.status, 0);
    for (const char* line : {"32764\n", "vexa: warning: Sheet1!A1: text cut to 32,764 characters\n",
                             "vexa: warning: a text in a formula was cut to 32,764 characters\n"})
        EXPECT_NE(saved.output.find(line), std::string::npos) << line;
    EXPECT_EQ(vexa("cells " + file("long.tvf") + " --raw").output,
              "vexa: warning: a text in a formula was cut to 32,764 characters\n"
              "# sheet Sheet1\nA1\ttext\t" +
                  kept + "\nA2\ttext\t" + kept + "\n");
}

// A file from a newer writer that this version reads with losses: the reader's warning
// reaches stderr and the cells are still listed.
TEST_F(VexaFiles, WarningsWhileOpeningGoToStderrWithoutFailing) {
    ASSERT_EQ(vexa("eval --set A1=1 --save " + file("newer.tvf")).status, 0);
    const std::string path = folder.pathOf("newer.tvf");
    std::vector<std::uint8_t> bytes = vexa::test::fileBytes(path);
    ASSERT_GT(bytes.size(), 8u);
    bytes[6] = 4; // the header's oldest lossless reader, one past this version
    vexa::test::putFile(path, bytes);
    const Outcome run = vexa("cells " + file("newer.tvf") + " --raw");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output.rfind("vexa: warning: ", 0), 0u) << run.output;
    const std::string cells = "# sheet Sheet1\nA1\tnumber\t1\n";
    EXPECT_EQ(run.output.substr(run.output.size() - cells.size()), cells);
}

TEST(Vexa, HelpAndVersion) {
    const Outcome help = vexa("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("vexa eval"), std::string::npos);
    const Outcome version = vexa("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output.rfind("vexa ", 0), 0u);
}

// Each command's usage comes from the same table as the general help.
TEST(Vexa, EachCommandHasItsOwnHelp) {
    const std::string general = vexa("--help").output;
    for (const char* command : {"eval", "cells", "info", "convert"}) {
        SCOPED_TRACE(command);
        const Outcome asOption = vexa(std::string(command) + " --help");
        EXPECT_EQ(asOption.status, 0);
        const std::string usage = std::string("Usage: vexa ") + command + " ";
        EXPECT_EQ(asOption.output.rfind(usage, 0), 0u) << asOption.output;
        const std::string synopsis = asOption.output.substr(7, asOption.output.find('\n') - 7);
        EXPECT_NE(general.find("  " + synopsis + "\n"), std::string::npos) << synopsis;
        const Outcome asCommand = vexa(std::string("help ") + command);
        EXPECT_EQ(asCommand.status, 0);
        EXPECT_EQ(asCommand.output, asOption.output);
    }
    EXPECT_EQ(vexa("help").output, general);
    EXPECT_EQ(vexa("help frobnicate").status, 2);
}

// "--" ends the options; a word starting with "-" that names no option is a formula.
TEST(VexaEval, ArgumentsStartingWithAMinus) {
    const Outcome run = vexa("eval --raw --set A1=2 -5 -A1 -- --5 -A1");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "number\t-5\nnumber\t-2\nnumber\t5\nnumber\t-2\n");
    const Outcome help = vexa("eval --raw -- --help");
    EXPECT_EQ(help.status, 1);
    EXPECT_EQ(help.output, "parse-error\tUnknown name\n") << "after --, --help is a formula";
}

} // namespace
