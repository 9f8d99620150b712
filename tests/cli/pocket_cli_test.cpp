// Pocket Excel files through the `vexa` tool: a large Excel form survives .xls -> .pxl -> .xls,
// tasks survive a .pxl, and what cannot be kept is said on standard error.

#include "support/process.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vexa::test::Outcome;
namespace fs = std::filesystem;

// Fixture for the Pocket Excel tests. Each test gets its own scratch folder, and every file path
// and helper below points into it, so runs never share files.
class PocketCli : public ::testing::Test {
protected:
    // Wraps the scratch path in single quotes so the shell passes a path with spaces as one word.
    std::string file(const std::string& name) const { return "'" + scratch.pathOf(name) + "'"; }
    // vexa with a settings folder of its own, so that no stored global task joins the run.
    Outcome vexa(const std::string& arguments, const char* redirections = "2>&1") {
        // Stderr is merged into the output by default, so warnings and open errors can be checked
        // in output. Callers pass "2>/dev/null" where only the cell listing matters.
        return vexa::test::runShell("XDG_CONFIG_HOME='" + scratch.pathOf("config") + "' " +
                                    VEXA_BINARY + " " + arguments + " " + redirections);
    }
    // Writes the code, plus a newline, to NAME.task. Answers "--task NAME='PATH' " with a trailing
    // space, so further options can be appended directly.
    std::string task(const std::string& name, const std::string& code) {
        const std::string path = scratch.pathOf(name + ".task");
        vexa::test::putFile(path, code + "\n");
        return "--task " + name + "='" + path + "' ";
    }

    vexa::test::ScratchFolder scratch;
};

// Splits on newlines with getline. A final newline adds no empty element, and empty text gives an
// empty vector.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> all;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        all.push_back(line);
    return all;
}

// The last tab-separated field of a `cells --formulas` line: its formula, if it has one.
std::string formulaOf(const std::string& line) {
    // A cell line with a formula has four fields. For example, "A2\tnumber\t2\t=1+1" has three
    // tabs and gives "=1+1", while "A1\ttext\tITEM" has two and gives "".
    std::size_t tabs = 0;
    for (const char c : line)
        tabs += c == '\t' ? 1 : 0;
    return tabs >= 3 ? line.substr(line.rfind('\t') + 1) : "";
}

// Drops only a formula field: "A2\tnumber\t2\t=1+1" becomes "A2\tnumber\t2", and a line without
// one comes back unchanged.
std::string withoutFormula(const std::string& line) {
    return formulaOf(line).empty() ? line : line.substr(0, line.rfind('\t'));
}

// The oracle is the round trip: every raw value comes back, read from the .pxl directly and
// after converting it back to .xls, and so does every formula the format could hold.
TEST_F(PocketCli, AnExcelFormSurvivesTheRoundTrip) {
    // The bench form lives in the shared data folder; without it the test is skipped, not failed.
    const fs::path form = fs::path(VEXA_SHARED_DIR) / "bench" / "form5k.xls";
    if (!fs::exists(form))
        GTEST_SKIP() << "no bench file at " << form;
    const std::string source = "'" + form.string() + "'";
    ASSERT_EQ(vexa("convert " + source + " " + file("form.pxl")).status, 0);
    ASSERT_EQ(vexa("convert " + file("form.pxl") + " " + file("back.xls"), "2>/dev/null").status,
              0);
    // The original and the .pxl are listed with --formulas. The converted-back .xls is listed
    // without them, so its lines are compared with the formula-free original lines.
    const Outcome original = vexa("cells " + source + " --raw --formulas", "2>/dev/null");
    const Outcome pocket = vexa("cells " + file("form.pxl") + " --raw --formulas", "2>/dev/null");
    const Outcome back = vexa("cells " + file("back.xls") + " --raw", "2>/dev/null");
    ASSERT_EQ(original.status, 0);
    const std::vector<std::string> expected = lines(original.output);
    const std::vector<std::string> direct = lines(pocket.output);
    const std::vector<std::string> again = lines(back.output);
    // Equal line counts let the loop compare the listings line by line by index.
    ASSERT_EQ(direct.size(), expected.size());
    ASSERT_EQ(again.size(), expected.size());
    int formulas = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i]);
        EXPECT_EQ(withoutFormula(direct[i]), withoutFormula(expected[i]));
        EXPECT_EQ(again[i], withoutFormula(expected[i]));
        // "=!!NA" marks a formula stored only as its value (see FormulasSavedAsValuesAreCounted).
        // Such lines skip the formula check, and only kept formulas are counted.
        if (formulaOf(direct[i]) != "=!!NA") {
            EXPECT_EQ(formulaOf(direct[i]), formulaOf(expected[i]));
            formulas += formulaOf(direct[i]).empty() ? 0 : 1;
        }
    }
    // At least one formula must have been compared, so the check cannot pass with none.
    EXPECT_GT(formulas, 0);
}

TEST_F(PocketCli, TasksSurviveAPocketExcelFile) {
    // The same options build both workbooks: Tapped runs on a tap in Sheet1!B2:C4, and Menu on the
    // menu item "Save data". That option is quoted because of its space.
    const std::string made = "run --new " + task("Tapped", "MsgBox(\"tapped\")") +
                             "--event Tapped=tap:Sheet1!B2:C4 " + task("Menu", "MsgBox(\"menu\")") +
                             "--event 'Menu=menu:Save data' ";
    ASSERT_EQ(vexa(made + "--save " + file("tasks.tvf")).status, 0);
    ASSERT_EQ(vexa(made + "--save " + file("tasks.pxl")).status, 0);
    const Outcome native = vexa("tasks " + file("tasks.tvf"));
    const Outcome pocket = vexa("tasks " + file("tasks.pxl"));
    EXPECT_EQ(pocket.status, 0);
    EXPECT_EQ(pocket.output, native.output);
    // Guards against both listings being equal only because both are empty.
    EXPECT_NE(pocket.output.find("Tapped\ttap\t"), std::string::npos) << pocket.output;
    ASSERT_EQ(vexa("convert " + file("tasks.pxl") + " " + file("again.tvf")).status, 0);
    EXPECT_EQ(vexa("tasks " + file("again.tvf")).output, native.output);
    // B3 lies inside B2:C4, so the tap runs Tapped, and its MsgBox prints as "msg\ttapped".
    const Outcome tapped = vexa("run " + file("tasks.pxl") + " --tap B3");
    EXPECT_EQ(tapped.output, "msg\ttapped\n");
}

TEST_F(PocketCli, FormulasSavedAsValuesAreCounted) {
    // A1 is a formula whose result is a 300-character string. The test expects it to be the only
    // formula in the warning count, while A2 keeps its formula text.
    const std::string longText = "=\"" + std::string(300, 'x') + "\"";
    const Outcome saved =
        vexa("eval --set 'A1=" + longText + "' --set 'A2==1+1' --save " + file("long.pxl"));
    EXPECT_EQ(saved.status, 0);
    EXPECT_NE(saved.output.find("vexa: warning: 1 formula(s) saved as their values\n"),
              std::string::npos)
        << saved.output;
    const std::vector<std::string> cells =
        lines(vexa("cells " + file("long.pxl") + " --formulas").output);
    // One sheet header line, then the A1 and A2 lines.
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(formulaOf(cells[1]), "=!!NA");
    EXPECT_EQ(cells[2], "A2\tnumber\t2\t=1+1");
}

TEST_F(PocketCli, PocketExcel1FilesAreRefused) {
    // The string is built with an explicit length because the bytes include a zero, which would
    // end a C string early.
    vexa::test::putFile(scratch.pathOf("old.pxl"), std::string("\x09\x01\x00\x05\x00\x0a", 6));
    const Outcome opened = vexa("cells " + file("old.pxl"));
    EXPECT_EQ(opened.status, 1);
    EXPECT_EQ(opened.output, "vexa: cannot open '" + scratch.pathOf("old.pxl") +
                                 "': File open error: Vexa can't open files in PXL 1.0 format.\n");
}

} // namespace
