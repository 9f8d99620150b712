// The task functions that treat the workbook as a document, run through `vexa run`: Save in
// every type (checked by reading the saved file back with `vexa cells`), LoadData of delimited
// text and dBase tables, and ColAutoFit and RowAutoFit (checked through ColWidth and RowHeight,
// also after a native save and a new open).

#include "support/process.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <unistd.h>

namespace {

using vexa::test::Outcome;

// The cells every saved copy must give back; the header is upper case, as a dBase table
// keeps its field names.
constexpr const char* kFormCells = "# sheet Sheet1\n"
                                   "A1\ttext\tITEM\n"
                                   "B1\ttext\tQTY\n"
                                   "A2\ttext\tpen\n"
                                   "B2\tnumber\t2\n";
constexpr const char* kFillForm = R"(Set(A1, "ITEM") Set(B1, "QTY") Set(A2, "pen") Set(B2, 2))";

class TaskDocumentFunctions : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return scratch.pathOf(name); }
    std::string quoted(const std::string& name) const { return "'" + path(name) + "'"; }

    // Writes the code as the task file NAME.task and answers "--task NAME=PATH".
    std::string task(const std::string& name, const std::string& code) {
        vexa::test::putFile(path(name + ".task"), code + "\n");
        return "--task " + name + "=" + quoted(name + ".task") + " ";
    }

    // vexa with a settings folder of its own; standard error goes with the output.
    Outcome vexa(const std::string& arguments) {
        return vexa::test::runShell("XDG_CONFIG_HOME=" + quoted("config") + " " + VEXA_BINARY +
                                    " " + arguments + " 2>&1");
    }

    // Runs the code as the task Job of FILE (or of a new workbook for an empty file).
    Outcome runJob(const std::string& code, const std::string& file = "",
                   const std::string& options = "") {
        const std::string workbook = file.empty() ? "--new" : quoted(file);
        return vexa("run " + workbook + " " + task("Job", code) + options + " Job");
    }

    // The code of a task that names files of the scratch folder: each "%" in turn becomes the
    // path of the next name.
    std::string withPath(std::string code, std::initializer_list<std::string> names) const {
        for (const std::string& name : names)
            code.replace(code.find('%'), 1, path(name));
        return code;
    }

    Outcome cells(const std::string& name) { return vexa("cells " + quoted(name)); }
    std::string typeOf(const std::string& name) {
        const std::string info = vexa("info " + quoted(name)).output;
        return info.substr(0, info.find('\n'));
    }

    vexa::test::ScratchFolder scratch;
};

TEST_F(TaskDocumentFunctions, SaveWritesEveryTypeByItsExtension) {
    const struct {
        const char* name;
        const char* type;
    } cases[] = {
        {"form.tvf", "type\tnative"}, {"form.xls", "type\txls97"}, {"form.csv", "type\tcsv"},
        {"form.txt", "type\ttxt"},    {"form.dbf", "type\tdbf"},   {"form.pxl", "type\tpxl"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome run = runJob(withPath(std::string(kFillForm) + " Save(\"%\")", {c.name}));
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(typeOf(c.name), c.type);
        const Outcome saved = cells(c.name);
        EXPECT_EQ(saved.output, kFormCells);
        EXPECT_EQ(saved.status, 0);
    }
    // XML is written, never read: the elements are in the file, as UTF-16 or plain bytes.
    ASSERT_EQ(runJob(withPath(std::string(kFillForm) + " Save(\"%\")", {"form.xml"})).status, 0);
    std::string xml;
    for (const char c : vexa::test::fileText(path("form.xml")))
        xml += c != '\0' ? std::string(1, c) : "";
    EXPECT_NE(xml.find("<ITEM>pen</ITEM><QTY>2</QTY>"), std::string::npos) << xml;
}

// An Excel name keeps a BIFF5 workbook in its own version; Save without a name writes the
// workbook's own file in its own type and clears the modified flag.
TEST_F(TaskDocumentFunctions, SaveKeepsTheWorkbooksOwnFileAndExcelVersion) {
    ASSERT_EQ(runJob(withPath(std::string(kFillForm) + " Save(\"%\")", {"form.tvf"})).status, 0);
    ASSERT_EQ(
        vexa("convert " + quoted("form.tvf") + " " + quoted("old.xls") + " --to xls95").status, 0);
    const Outcome copy = runJob(withPath("Save(\"%\")", {"copy.xls"}), "old.xls");
    EXPECT_EQ(copy.status, 0) << copy.output;
    EXPECT_EQ(typeOf("copy.xls"), "type\txls95");
    EXPECT_EQ(cells("copy.xls").output, kFormCells);

    const Outcome own =
        runJob("Set(C1, 7) MsgBox(Modified()) Save() MsgBox(Modified()) MsgBox(WorkbookName())",
               "old.xls");
    EXPECT_EQ(own.output, "msg\ttrue\nmsg\tfalse\nmsg\t" + path("old.xls") + "\n");
    EXPECT_EQ(own.status, 0);
    EXPECT_EQ(typeOf("old.xls"), "type\txls95");
    EXPECT_NE(cells("old.xls").output.find("C1\tnumber\t7\n"), std::string::npos);
}

// A saved workbook is bound to its new file under the document lock: saving it again, by the
// task or by --save, finds the file its own.
TEST_F(TaskDocumentFunctions, SavingOverTheOpenedFileSucceeds) {
    ASSERT_EQ(runJob(withPath(std::string(kFillForm) + " Save(\"%\")", {"form.tvf"})).status, 0);
    const Outcome again = runJob("Set(C1, 1) Save()", "form.tvf", "--save " + quoted("form.tvf"));
    EXPECT_EQ(again.output, "");
    EXPECT_EQ(again.status, 0);
    const Outcome moved = runJob(withPath("Save(\"%\") Set(C2, 2)", {"moved.tvf"}), "",
                                 "--save " + quoted("moved.tvf"));
    EXPECT_EQ(moved.output, "");
    EXPECT_EQ(moved.status, 0);
    EXPECT_EQ(cells("moved.tvf").output, "# sheet Sheet1\nC2\tnumber\t2\n");
}

TEST_F(TaskDocumentFunctions, SaveWithoutNameOfAnUntitledWorkbookIsNA) {
    const Outcome run = runJob("Set(A1, Save())", "", "--save " + quoted("out.tvf"));
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(cells("out.tvf").output, "# sheet Sheet1\nA1\terror\t!!NA\n");
    int written = 0;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path()))
        written += entry.is_regular_file() && entry.path().extension() != ".task" ? 1 : 0;
    EXPECT_EQ(written, 1); // out.tvf alone
}

// The first character of the item separator separates the fields of delimited text.
TEST_F(TaskDocumentFunctions, SaveUsesTheItemSeparator) {
    ASSERT_EQ(
        runJob(withPath(std::string(kFillForm) + " Save(\"%\", \";,\")", {"semi.csv"})).status, 0);
    EXPECT_EQ(cells("semi.csv").output, "# sheet Sheet1\nA1\ttext\tITEM;QTY\nA2\ttext\tpen;2\n");
}

// A save that fails answers FALSE, leaves its code for the user and harms no file: the old
// file keeps its bytes and the workbook stays bound to its own file.
TEST_F(TaskDocumentFunctions, AFailedSaveLeavesTheOldFileIntact) {
    ASSERT_EQ(runJob(withPath(std::string(kFillForm) + " Save(\"%\")", {"form.tvf"})).status, 0);
    std::filesystem::create_directory(path("locked"));
    std::filesystem::copy_file(path("form.tvf"), path("locked/old.tvf"));
    std::filesystem::copy_file(path("form.tvf"), path("readonly.tvf"));
    std::filesystem::permissions(path("readonly.tvf"), std::filesystem::perms::owner_read);
    std::filesystem::create_directory(path("folder.tvf"));
    const struct {
        const char* target;
        const char* error;
        bool needsPermissions; // root writes into a read-only folder
    } cases[] = {
        {"locked/old.tvf", "error\t10\tFile creation error\n", true},
        {"readonly.tvf", "error\t60\tThe file is read-only.\n", false},
        {"folder.tvf",
         "error\t59\tThe path does not name a file: it is a folder, a device or another special "
         "file.\n",
         false},
    };
    const auto bytes = vexa::test::fileBytes(path("form.tvf"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        if (c.needsPermissions && ::geteuid() == 0)
            continue;
        std::filesystem::permissions(path("locked"), std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::owner_exec);
        const Outcome run = runJob(
            withPath("Set(A2, \"changed\") MsgBox(Save(\"%\")) MsgBox(WorkbookName())", {c.target}),
            "form.tvf");
        std::filesystem::permissions(path("locked"), std::filesystem::perms::owner_all);
        EXPECT_EQ(run.output, "msg\tfalse\nmsg\t" + path("form.tvf") + "\n" + c.error);
        EXPECT_EQ(run.status, 1);
        if (!std::filesystem::is_directory(path(c.target))) {
            EXPECT_EQ(vexa::test::fileBytes(path(c.target)), bytes);
        }
    }
    EXPECT_EQ(vexa::test::fileBytes(path("form.tvf")), bytes);
}

// Delimited text lands at the active cell, a dBase table fills the sheet from A1. A ".txt"
// file is split at tabs unless the task names another separator, and then a tab is a
// control character the import drops.
TEST_F(TaskDocumentFunctions, LoadDataImportsAtTheActiveCellOrFromA1) {
    vexa::test::putFile(path("in.csv"), "name,qty\napple,3\n\"pear, green\",4.5\n");
    vexa::test::putFile(path("in.txt"), "x;y\t1\n");
    ASSERT_EQ(vexa("eval --set A1=NAME --set B1=QTY --set A2=plum --set B2=7 --save " +
                   quoted("in.dbf") + " 1")
                  .status,
              0);
    const std::string code = withPath("Sel(C3) LoadData(\"%\") Sel(B9) LoadData(\"%\") "
                                      "Sel(F1) LoadData(\"%\") Sel(F2) LoadData(\"%\", \";\")",
                                      {"in.csv", "in.dbf", "in.txt", "in.txt"});
    const Outcome run = runJob(code, "", "--set 'H9==SUM(D3:D5)' --save " + quoted("out.tvf"));
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(cells("out.tvf").output, "# sheet Sheet1\n"
                                       "A1\ttext\tNAME\n"
                                       "B1\ttext\tQTY\n"
                                       "F1\ttext\tx;y\n"
                                       "G1\tnumber\t1\n"
                                       "A2\ttext\tplum\n"
                                       "B2\tnumber\t7\n"
                                       "F2\ttext\tx\n"
                                       "G2\ttext\ty1\n"
                                       "C3\ttext\tname\n"
                                       "D3\ttext\tqty\n"
                                       "C4\ttext\tapple\n"
                                       "D4\tnumber\t3\n"
                                       "C5\ttext\tpear, green\n"
                                       "D5\tnumber\t4.5\n"
                                       "H9\tnumber\t7.5\n");
}

TEST_F(TaskDocumentFunctions, LoadDataOfAMissingFileIsFalseWithTheOpenError) {
    const Outcome run = runJob(withPath("Set(A1, LoadData(\"%\"))", {"missing.csv"}), "",
                               "--save " + quoted("out.tvf"));
    EXPECT_EQ(run.output, "error\t11\tFile open error\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(cells("out.tvf").output, "# sheet Sheet1\nA1\tbool\tfalse\n");
}

// Widths count 1/256 of the digit "0"; the headless metrics give every character of the
// default font 105 twips, and a fitted column keeps 60 twips of margin: "hello world" needs
// (11 * 105 + 60) * 256 / 105 = 2962.3, rounded up. An empty column keeps the default 2300.
// A fitted row loses its custom height and gets the default 255 twips its text needs.
TEST_F(TaskDocumentFunctions, AutoFitSetsWidthsAndHeightsThatTheFileKeeps) {
    const Outcome run = runJob("Set(B1, \"hello world\") Set(B3, 12345) Sel(B1:C3) ColAutoFit() "
                               "MsgBox(ColWidth()) Sel(C1) MsgBox(ColWidth()) "
                               "Sel(A2:A3) RowHeight(50) MsgBox(RowHeight()) RowAutoFit() "
                               "MsgBox(RowHeight())",
                               "", "--save " + quoted("fit.tvf"));
    EXPECT_EQ(run.output, "msg\t2963\nmsg\t2300\nmsg\t750\nmsg\t255\n");
    EXPECT_EQ(run.status, 0);
    const Outcome reopened =
        runJob("Sel(B1) MsgBox(ColWidth()) Sel(A2) MsgBox(RowHeight())", "fit.tvf");
    EXPECT_EQ(reopened.output, "msg\t2963\nmsg\t255\n");
}

} // namespace
