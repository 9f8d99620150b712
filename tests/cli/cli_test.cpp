// The `vexa` command line as other tools see it: its output lines and exit status.

#include "engine/engine.h"
#include "engine/eval_session.h"
#include "native/native.h"
#include "support/process.h"
#include "support/scratch_folder.h"
#include "tasks/global_tasks.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using vexa::test::Outcome;

// Runs vexa with arguments that the tests write themselves (already quoted for the shell);
// the output read is what the redirections leave on standard output.
Outcome vexa(const std::string& arguments, const char* redirections = "2>&1") {
    // The default redirection merges stderr into what is read, so messages are compared together
    // with the results; callers pass other redirections to separate them.
    return vexa::test::runShell(std::string(VEXA_BINARY) + " " + arguments + " " + redirections);
}

TEST(VexaEval, RawResultsAndSetCells) {
    // A2 is set to the formula =A1*3, so the sum is 2 + 6 = 8, and adding pi gives
    // 11.141592653589793.
    const Outcome run = vexa("eval --raw --set A1=2 --set A2==A1*3 '=Sum(A1:A2)+Pi()'");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "number\t11.141592653589793\n");
}

TEST(VexaEval, DisplayTextIsTheDefault) {
    // Each argument prints one display line: the error name, 2 for 1+1 given without =, the joined
    // text, the date in the default short form and true in lower case.
    const Outcome run = vexa("eval '=1/0' '1+1' '=\"a\"&\"b\"' '=1/2/2005' '=TRUE'");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "!!Div0\n2\nab\n1/2/05\ntrue\n");
}

TEST(VexaEval, EveryRawKind) {
    // Raw output names the kind of each value: the unset A1 is empty, the date comes out as its
    // serial number 38354, the tab inside the text is written as \t and the boolean in capitals.
    const Outcome run = vexa("eval --raw --set B1=x --set B2=1/2/2005 "
                             "'=A1' '=2' '=B2' '=B1&\"\t\"' '=1>0' '=1/0'");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output,
              "empty\t\nnumber\t2\ndate\t38354\ntext\tx\\t\nbool\tTRUE\nerror\t!!Div0\n");
}

TEST(VexaEval, ParseErrorsPrintAndExitOne) {
    // A parse error does not stop the later arguments: =2 is still printed, and the status is 1 at
    // the end.
    const Outcome run = vexa("eval '=1+' '=2'");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "parse-error\tUnexpected end of formula\n2\n");
}

TEST(VexaEval, FormulasAreEvaluatedAtTheGivenCell) {
    // With --at C3 a formula is evaluated as if placed in C3; C3 itself holds nothing, so =C3+1 is
    // 1.
    const Outcome run = vexa("eval --raw --at C3 --set C4=5 '=C4*2' '=C3+1'");
    EXPECT_EQ(run.output, "number\t10\nnumber\t1\n") << "the cell's own formula is not there";
}

TEST(VexaEval, UsageErrorsExitTwo) {
    // Each usage error, from no arguments to an unknown option, gives status 2 and a message
    // starting with vexa: (rfind at position 0 tests the prefix).
    for (const char* arguments : {"", "eval", "eval --set A1 '=1'", "eval --at nowhere '=1'",
                                  "frobnicate", "eval --bogus '=1'"}) {
        SCOPED_TRACE(arguments);
        const Outcome run = vexa(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.output.rfind("vexa: ", 0), 0u) << run.output;
    }
}

TEST(VexaEval, BadCellsExitOne) {
    // A --set whose formula does not parse is an error in the data, status 1, rather than a usage
    // error.
    const Outcome run = vexa("eval --set 'A1==1+' '=1'");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("Unexpected end of formula"), std::string::npos);
}

// A folder of its own for the files a test writes, removed afterwards.
class VexaFiles : public testing::Test {
protected:
    // Wraps the path in single quotes so it reaches the shell as one word.
    std::string file(const char* name) const { return "'" + folder.pathOf(name) + "'"; }
    vexa::test::ScratchFolder folder;
};

TEST_F(VexaFiles, EvalSavesAndCellsListsWithFormulas) {
    const Outcome saved =
        vexa("eval --set A1=1 --set A2==A1*2 --set B1=hello --save " + file("book.tvf") + " A2");
    EXPECT_EQ(saved.status, 0);
    EXPECT_EQ(saved.output, "2\n");
    // Cells are listed row by row, so B1 comes before A2; --formulas adds the formula as a fourth
    // field, --sheet 1 names the first sheet and leaves out the sheet header, and --sheet 2 names
    // no sheet, so it gives status 1.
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
    // Without a password no cell is printed; the message gives the quoted path followed by the
    // reader's reason.
    const Outcome none = vexa("cells " + file("secret.tvf"));
    EXPECT_EQ(none.status, 1);
    const std::string cannotOpen = "vexa: cannot open '" + folder.pathOf("secret.tvf") + "': ";
    EXPECT_EQ(none.output, cannotOpen + "File is password protected\n") << "no cell is printed";
    const Outcome wrong = vexa("cells " + file("secret.tvf") + " --password wrong");
    EXPECT_EQ(wrong.status, 1);
    EXPECT_EQ(wrong.output, cannotOpen + "The password is incorrect.\n");
    const Outcome right = vexa("cells " + file("secret.tvf") + " --password secret --raw");
    EXPECT_EQ(right.output, "# sheet Sheet1\nA1\tnumber\t7\n");
}

TEST_F(VexaFiles, InfoAndConvert) {
    ASSERT_EQ(vexa("eval --set A1=1 --set B3==A1+1 --save " + file("in.tvf")).status, 0);
    // info reports the used range A1:B3 and counts two cells, one of them a formula.
    const Outcome info = vexa("info " + file("in.tvf"));
    EXPECT_EQ(info.output, "type\tnative\npassword\tno\nsheets\t1\n"
                           "sheet\tSheet1\tvisible\tA1:B3\t2 cells\t1 formulas\nnames\t0\n");
    // The output format follows the target's extension; an unknown --to value is a usage error,
    // status 2.
    EXPECT_EQ(vexa("convert " + file("in.tvf") + " " + file("out.vx")).status, 0);
    EXPECT_EQ(vexa("cells " + file("out.vx") + " --raw").output,
              "# sheet Sheet1\nA1\tnumber\t1\nB3\tnumber\t2\n");
    EXPECT_EQ(vexa("convert " + file("in.tvf") + " " + file("out.tvf") + " --to lotus").status, 2);
    EXPECT_EQ(vexa("cells " + file("missing.tvf")).status, 1);
}

// Excel files are written by extension (BIFF8) or by --to, and read back with formula cells as
// their values.
TEST_F(VexaFiles, ConvertAndSaveWriteExcelFiles) {
    // made.xls is written by its extension and old.xls by --to xls95; both read back with B1's
    // value 8 and no formula field even under --formulas. The first 11 characters of info are the
    // type line.
    ASSERT_EQ(
        vexa("eval --set A1=4 --set B1==A1*2 --set C1=text --save " + file("made.xls")).status, 0);
    ASSERT_EQ(vexa("convert " + file("made.xls") + " " + file("old.xls") + " --to xls95").status,
              0);
    const std::string cells = "# sheet Sheet1\nA1\tnumber\t4\nB1\tnumber\t8\nC1\ttext\ttext\n";
    EXPECT_EQ(vexa("cells " + file("made.xls") + " --raw --formulas").output, cells);
    EXPECT_EQ(vexa("cells " + file("old.xls") + " --raw --formulas").output, cells);
    EXPECT_EQ(vexa("info " + file("made.xls")).output.substr(0, 11), "type\txls97\n");
    EXPECT_EQ(vexa("info " + file("old.xls")).output.substr(0, 11), "type\txls95\n");
}

// A cell task's text shows only its visible part, alike in the cell listing and to formulas.
TEST_F(VexaFiles, CellTaskTextShowsItsVisiblePartInCellsAndFormulas) {
    // Both forms, with or without an icon, show Go in the cell listing and to =A1 and =A2.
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
    // 32,764 x's plus yyy is cut to the x's. A2 joins A1 to itself, 65,528 characters, and is cut
    // too; Now() makes it volatile, so reading the file recalculates it and the cut warning comes
    // again.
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
    // The saved file must be longer than 8 bytes before byte 6 is overwritten.
    ASSERT_GT(bytes.size(), 8u);
    bytes[6] = 4; // the header's oldest lossless reader, one past this version
    vexa::test::putFile(path, bytes);
    const Outcome run = vexa("cells " + file("newer.tvf") + " --raw");
    EXPECT_EQ(run.status, 0);
    // The warning comes first, and the cells still end the output.
    EXPECT_EQ(run.output.rfind("vexa: warning: ", 0), 0u) << run.output;
    const std::string cells = "# sheet Sheet1\nA1\tnumber\t1\n";
    EXPECT_EQ(run.output.substr(run.output.size() - cells.size()), cells);
}

TEST(Vexa, HelpAndVersion) {
    const Outcome help = vexa("--help");
    // -h gives the same text as --help; --version starts with the program name.
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("vexa eval"), std::string::npos);
    EXPECT_EQ(vexa("-h").output, help.output);
    const Outcome version = vexa("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output.rfind("vexa ", 0), 0u);
}

// Each command's usage comes from the same table as the general help.
TEST(Vexa, EachCommandHasItsOwnHelp) {
    const std::string general = vexa("--help").output;
    for (const char* command : {"eval", "cells", "info", "tasks", "convert"}) {
        SCOPED_TRACE(command);
        const Outcome asOption = vexa(std::string(command) + " --help");
        EXPECT_EQ(asOption.status, 0);
        const std::string usage = std::string("Usage: vexa ") + command + " ";
        EXPECT_EQ(asOption.output.rfind(usage, 0), 0u) << asOption.output;
        // substr(7, ...) drops "Usage: ", 7 characters, and keeps the rest of the first line; the
        // general help must list that synopsis indented by two spaces.
        const std::string synopsis = asOption.output.substr(7, asOption.output.find('\n') - 7);
        EXPECT_NE(general.find("  " + synopsis + "\n"), std::string::npos) << synopsis;
        const Outcome asCommand = vexa(std::string("help ") + command);
        EXPECT_EQ(asCommand.status, 0);
        EXPECT_EQ(asCommand.output, asOption.output);
        EXPECT_EQ(vexa(std::string(command) + " -h").output, asOption.output);
        // The general help lists every option of every command.
        const std::size_t options = asOption.output.find("\nOptions:\n");
        ASSERT_NE(options, std::string::npos);
        // options + 10 skips the 10 characters of \nOptions:\n; the list runs to the first blank
        // line and keeps one of its two newlines, so it ends in a full line.
        const std::string list = asOption.output.substr(
            options + 10, asOption.output.find("\n\n", options) + 1 - options - 10);
        EXPECT_NE(list.find("--help"), std::string::npos);
        EXPECT_NE(general.find("Options of vexa " + std::string(command) + ":\n" + list),
                  std::string::npos)
            << list;
    }
    // help alone prints the general help; help with an unknown command is a usage error.
    EXPECT_EQ(vexa("help").output, general);
    EXPECT_EQ(vexa("help frobnicate").status, 2);
}

// "--" ends the options; a word starting with "-" that names no option is a formula.
TEST(VexaEval, ArgumentsStartingWithAMinus) {
    // -5 and -A1 name no option, so they are formulas giving -5 and -2; after --, --5 is a double
    // negation, 5.
    const Outcome run = vexa("eval --raw --set A1=2 -5 -A1 -- --5 -A1");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "number\t-5\nnumber\t-2\nnumber\t5\nnumber\t-2\n");
    const Outcome help = vexa("eval --raw -- --help");
    // After -- even --help is read as a formula, an unknown name, so the status is 1.
    EXPECT_EQ(help.status, 1);
    EXPECT_EQ(help.output, "parse-error\tUnknown name\n") << "after --, --help is a formula";
}

// A text goes out as one field of one line whatever it holds: a newline, a tab, a carriage
// return or a backslash is escaped as in raw values.
TEST(VexaEval, DisplayTextsAreEscaped) {
    // In the shell the formula joins p, a line feed, q and a backslash, a tab and a carriage
    // return; each comes out as a two-character escape, the backslash as a doubled backslash.
    const std::string special = "'=\"p\"&Char(10)&\"q\\\"&Char(9)&Char(13)'";
    for (const char* raw : {"", "--raw "}) {
        SCOPED_TRACE(raw);
        const Outcome run = vexa(std::string("eval ") + raw + special);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, std::string(*raw ? "text\t" : "") + "p\\nq\\\\\\t\\r\n");
    }
}

TEST_F(VexaFiles, SheetNamesTextsAndFormulasAreEscaped) {
    {
        // Built through the engine to get a sheet name with a tab and a newline; the block ends
        // the session and the lock before the command reads the file.
        vexa::engine::start(vexa::display::LocaleSettings{});
        vexa::engine::EvalSession session;
        std::string error;
        ASSERT_TRUE(session.set(u"A1", u"=\"p\nq\"", error)) << error;
        session.workbook().sheet(0).setName(u"tab\there\nnew");
        vexa::platform::DocumentLock lock;
        ASSERT_TRUE(vexa::native::saveWorkbook(session.workbook(), folder.pathOf("odd.tvf"), lock));
    }
    // The sheet header, the text and the formula are escaped alike.
    EXPECT_EQ(vexa("cells " + file("odd.tvf") + " --formulas").output,
              "# sheet tab\\there\\nnew\nA1\ttext\tp\\nq\t=\"p\\nq\"\n");
    EXPECT_EQ(vexa("cells " + file("odd.tvf") + " --raw").output,
              "# sheet tab\\there\\nnew\nA1\ttext\tp\\nq\n");
    const std::string info = vexa("info " + file("odd.tvf")).output;
    EXPECT_NE(info.find("\nsheet\ttab\\there\\nnew\tvisible\tA1:A1\t"), std::string::npos) << info;
}

// The tasks a native file holds, then the global ones of the settings store, one line each.
TEST_F(VexaFiles, TasksListsTheFilesTasksThenTheGlobalOnes) {
    using vexa::model::Task;
    using vexa::model::TaskEvent;
    {
        // Five tasks: a menu item, a tap on a range, a hold on the same range over every sheet, a
        // menu item without menu text and a global tap.
        vexa::engine::start(vexa::display::LocaleSettings{});
        vexa::engine::EvalSession session;
        vexa::model::Workbook& book = session.workbook();
        ASSERT_TRUE(book.renameSheet(0, u"My data"));
        Task menu;
        menu.name = u"Export";
        menu.code = u"x=1\r\nMsgBox(\"a\tb\")";
        menu.event = TaskEvent::MenuItem;
        menu.menuText = u"Export data";
        Task tap;
        tap.name = u"Go";
        tap.code = u"Sel(D4)";
        tap.event = TaskEvent::Tap;
        tap.cells.range = vexa::model::RangeRef{1, 0, 2, 1};
        Task hold = tap;
        hold.name = u"Hold";
        hold.event = TaskEvent::Hold;
        // With kEverySheetFirst and kEverySheetLast the hold's cells are listed without a sheet
        // name, as A2:B3.
        hold.cells.firstSheet = vexa::model::TaskCells::kEverySheetFirst;
        hold.cells.lastSheet = vexa::model::TaskCells::kEverySheetLast;
        Task unnamed = menu;
        unnamed.name = u"Unnamed";
        // Without a menu text the listing shows the task's name in that field.
        unnamed.menuText.reset();
        Task global = tap;
        global.name = u"Everywhere";
        global.global = true;
        for (const Task& task : {menu, tap, hold, unnamed, global})
            book.tasks().push_back(task);
        vexa::platform::DocumentLock lock;
        ASSERT_TRUE(vexa::native::saveWorkbook(book, folder.pathOf("tasks.tvf"), lock));
        vexa::platform::SettingsStore store(folder.pathOf("config/tovi/settings"));
        // The global task is listed only from this settings store, under config, with the global
        // mark.
        vexa::tasks::saveGlobalTasks(book, store);
    }
    // Three default lines come first, each with event none, then the file's own tasks in order,
    // with their code escaped.
    const std::string defaults = "OnFileOpen\tnone\t\t-\t\n"
                                 "OnFileClose\tnone\t\t-\t\n"
                                 "OnSaveData\tnone\t\t-\t\n";
    const std::string own = "Export\tmenu\tExport data\t-\tx=1\\r\\nMsgBox(\"a\\tb\")\n"
                            "Go\ttap\t'My data'!A2:B3\t-\tSel(D4)\n"
                            "Hold\thold\tA2:B3\t-\tSel(D4)\n"
                            "Unnamed\tmenu\tUnnamed\t-\tx=1\\r\\nMsgBox(\"a\\tb\")\n";
    const std::string config = folder.pathOf("config");
    // The variable is set in the test process for the commands run next, so they find the settings
    // store under config.
    ASSERT_EQ(::setenv("XDG_CONFIG_HOME", config.c_str(), 1), 0);
    const Outcome listed = vexa("tasks " + file("tasks.tvf"));
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.output,
              defaults + own + "Everywhere\ttap\t'My data'!A2:B3\tglobal\tSel(D4)\n");
    // Pointing the variable elsewhere drops the global task from the listing; the variable is then
    // removed so it does not reach later tests.
    const std::string elsewhere = folder.pathOf("elsewhere");
    ASSERT_EQ(::setenv("XDG_CONFIG_HOME", elsewhere.c_str(), 1), 0);
    EXPECT_EQ(vexa("tasks " + file("tasks.tvf")).output, defaults + own);
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(vexa("tasks " + file("missing.tvf")).status, 1);
    // Without a file the tasks command is a usage error.
    EXPECT_EQ(vexa("tasks").status, 2);
}

// Output that could not be written is a failure, not a listing that silently ends.
TEST_F(VexaFiles, AnOutputThatCannotBeWrittenExitsOne) {
    ASSERT_EQ(vexa("eval --set A1=1 --save " + file("book.tvf")).status, 0);
    for (const std::string& arguments : {std::string("eval =1"), std::string("--help"),
                                         "cells " + file("book.tvf"), "info " + file("book.tvf")}) {
        SCOPED_TRACE(arguments);
        // The order of redirections matters: 2>&1 first points stderr at the captured output, then
        // >/dev/full sends stdout to a device whose writes fail with ENOSPC, so only the error
        // message is read.
        const Outcome run = vexa(arguments, "2>&1 >/dev/full");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output,
                  std::string("vexa: cannot write the output: ") + std::strerror(ENOSPC) + "\n");
    }
}

// Every message about a file names it and says why, in the system's words where it refused.
TEST_F(VexaFiles, FileMessagesNameThePathAndTheReason) {
    // An empty file named plain makes plain/book.tvf fail with ENOTDIR, and an empty book.xls is
    // not a readable workbook.
    std::filesystem::create_directory(folder.pathOf("folder"));
    vexa::test::putFile(folder.pathOf("plain"), "");
    vexa::test::putFile(folder.pathOf("book.xls"), "");
    vexa::test::putFile(folder.pathOf("book.csv"), "");
    // In each case % stands for the path, quoted in the arguments and plain in the message.
    const struct {
        const char* arguments;
        const char* name;
        std::string message;
    } cases[] = {
        {"cells %", "missing.tvf", std::string("cannot open '%': ") + std::strerror(ENOENT)},
        {"info %", "folder", std::string("cannot open '%': ") + std::strerror(EISDIR)},
        {"cells %", "plain/book.tvf", std::string("cannot open '%': ") + std::strerror(ENOTDIR)},
        {"cells %", "book.xls",
         "cannot open '%': File open error. Vexa supports only documents created in Microsoft "
         "Excel 5, 95, 97, 2000, XP."},
        {"eval --set A1=1 --save %", "folder",
         "cannot save '%': The path does not name a file: it is a folder, a device or another "
         "special file."},
        {"eval --set A1=1 --save %", "plain/book.tvf",
         std::string("cannot save '%': ") + std::strerror(ENOTDIR)},
        {"eval --sets % =1", "missing.txt",
         std::string("cannot read '%': ") + std::strerror(ENOENT)},
        {"eval --sets % =1", "folder", std::string("cannot read '%': ") + std::strerror(EISDIR)},
        {"cells x.tvf --password-file %", "folder",
         std::string("cannot read '%': ") + std::strerror(EISDIR)},
    };
    // Replaces only the first %, with the quoted path in the arguments and the plain one in the
    // message.
    auto withPath = [](std::string text, const std::string& path) {
        return text.replace(text.find('%'), 1, path);
    };
    for (const auto& [arguments, name, message] : cases) {
        SCOPED_TRACE(std::string(arguments) + " " + name);
        const std::string path = folder.pathOf(name);
        // The --password-file case fails on the folder before x.tvf is opened, so its message
        // names the folder.
        const Outcome run = vexa(withPath(arguments, "'" + path + "'"));
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, "vexa: " + withPath(message, path) + "\n");
    }
}

TEST_F(VexaFiles, AFileWithoutReadPermissionSaysSo) {
    // Permission bits do not stop root, so the test would not see EACCES.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    ASSERT_EQ(vexa("eval --set A1=1 --save " + file("closed.tvf")).status, 0);
    // Removing every permission makes the open fail with EACCES.
    std::filesystem::permissions(folder.pathOf("closed.tvf"), std::filesystem::perms::none);
    const Outcome run = vexa("cells " + file("closed.tvf"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "vexa: cannot open '" + folder.pathOf("closed.tvf") +
                              "': " + std::strerror(EACCES) + "\n");
}

TEST_F(VexaFiles, SetsFilesSkipAByteOrderMarkAndRefuseANul) {
    // The byte order mark is skipped and the \r of the CRLF ending dropped, so A1 is 5 and A2 is
    // 10, giving 15.
    vexa::test::putFile(folder.pathOf("marked.txt"), "\xEF\xBB\xBF"
                                                     "A1\t5\r\nA2\t=A1*2\n");
    const Outcome marked = vexa("eval --raw --sets " + file("marked.txt") + " =A1+A2");
    EXPECT_EQ(marked.status, 0) << marked.output;
    EXPECT_EQ(marked.output, "number\t15\n");
    vexa::test::putFile(folder.pathOf("nul.txt"), std::string("A1\t5\n\nA2\tx\0y\n", 13));
    const Outcome nul = vexa("eval --sets " + file("nul.txt") + " =A1");
    EXPECT_EQ(nul.status, 2);
    EXPECT_EQ(nul.output.rfind("vexa: " + folder.pathOf("nul.txt") + ":3: a NUL character", 0), 0u)
        << nul.output;
}

// A password the file could not keep as given is refused rather than cut or mangled.
TEST_F(VexaFiles, PasswordsTheFileCannotKeepAreRefused) {
    ASSERT_EQ(vexa("eval --set A1=7 --save " + file("secret.tvf") + " --password secret").status,
              0);
    // Twenty characters, one past the 19 allowed.
    const std::string twenty(20, 'x');
    const struct {
        std::string arguments;
        std::string message;
    } cases[] = {
        {"eval --set A1=1 --save " + file("new.tvf") + " --password " + twenty,
         "longer than 19 characters"},
        {"cells " + file("secret.tvf") + " --password " + twenty, "longer than 19 characters"},
        {"eval --set A1=1 --save " + file("new.tvf") + " --password ''", "empty password"},
        {"convert " + file("secret.tvf") + " " + file("new.tvf") + " --password ''",
         "empty password"},
        {"eval --set A1=1 --save " + file("new.tvf") + " --password \"$(printf 'ab\\377')\"",
         "not valid UTF-8"},
    };
    for (const auto& [arguments, message] : cases) {
        SCOPED_TRACE(arguments);
        // Each refusal is a usage error, status 2, and none of them creates new.tvf.
        const Outcome run = vexa(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.output.find(message), std::string::npos) << run.output;
    }
    EXPECT_FALSE(std::filesystem::exists(folder.pathOf("new.tvf")));
    // Nineteen characters are kept, however many bytes they take.
    std::string accented;
    // 19 two-byte UTF-8 characters, 38 bytes, are still within the limit, which counts characters.
    for (int i = 0; i < 19; ++i)
        accented += "\xC3\xA9";
    ASSERT_EQ(vexa("eval --set A1=3 --save " + file("long.tvf") + " --password " + accented).status,
              0);
    EXPECT_EQ(vexa("cells " + file("long.tvf") + " --raw --password " + accented).output,
              "# sheet Sheet1\nA1\tnumber\t3\n");
}

// A password read from a file or standard input stays out of the process list.
TEST_F(VexaFiles, PasswordFilesHoldOneLine) {
    // The file's trailing newline is not part of the password: --password secret opens the file.
    vexa::test::putFile(folder.pathOf("password"), "secret\n");
    ASSERT_EQ(vexa("eval --set A1=7 --save " + file("secret.tvf") + " --password-file " +
                   file("password"))
                  .status,
              0);
    EXPECT_EQ(vexa("cells " + file("secret.tvf") + " --raw --password secret").output,
              "# sheet Sheet1\nA1\tnumber\t7\n");
    // --password-file - reads the password from standard input.
    EXPECT_EQ(vexa("cells " + file("secret.tvf") + " --raw --password-file - <" + file("password"))
                  .output,
              "# sheet Sheet1\nA1\tnumber\t7\n");
    vexa::test::putFile(folder.pathOf("two"), "secret\nmore\n");
    // A second line is refused with status 1 rather than read as part of the password.
    const Outcome two = vexa("cells " + file("secret.tvf") + " --password-file " + file("two"));
    EXPECT_EQ(two.status, 1);
    EXPECT_NE(two.output.find("more than one line"), std::string::npos) << two.output;
}

} // namespace
