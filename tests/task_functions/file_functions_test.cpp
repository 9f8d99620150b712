// File names, files, and the text file of OpenText, WriteLn and ReadLn; GoalSeek.

#include "task_function_fixture.h"

#include "tasks/task_runner.h"

#include "support/scratch_folder.h"

namespace vexa::task_functions {
namespace {

class FileFunctions : public TaskFunctionTest {
protected:
    // The workbook gets a path inside the scratch folder, so relative file names in the tests
    // below resolve there and the folder's removal cleans them up.
    void SetUp() override {
        TaskFunctionTest::SetUp();
        book->setPath(u16(folder.pathOf("book.tvf")));
    }
    // Built with the fixture, before SetUp runs, and removed with all its files when the test
    // ends.
    test::ScratchFolder folder;
};

// Part 1, which is also the default, is the name up to its first dot: "a". Part 3 is the rest from
// that dot: ".b.txt". Part 2 is the folder up to and including its last separator, where "\" and
// "/" both count. A dot in a folder name makes no extension, and a bare name has no folder.
TEST_F(FileFunctions, FileNameSplitsEitherSeparator) {
    const struct {
        const char* formula;
        const char* result;
    } cases[] = {
        {"=FileName(\"\\My Documents\\a.b.txt\", 3)", "text\t.b.txt"},
        {"=FileName(\"\\My Documents\\a.b.txt\", 1)", "text\ta"},
        {"=FileName(\"\\My Documents\\a.b.txt\")", "text\ta"},
        {"=FileName(\"\\My Documents\\a.b.txt\", 2)", "text\t\\\\My Documents\\\\"},
        {"=FileName(\"x.txt\", 2)", "text\t"},
        {"=FileName(\"/home/v1.2/notes\", 3)", "text\t"},
        {"=FileName(\"/home/v1.2/notes\", 1)", "text\tnotes"},
        {"=FileName(\"c:\\dir/sub\\f.csv\", 2)", "text\tc:\\\\dir/sub\\\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        EXPECT_EQ(run(c.formula), c.result);
    }
}

// Relative names are found in the document's folder.
TEST_F(FileFunctions, ExistAndDeleteResolveAgainstTheDocumentsFolder) {
    // The file is written beside the workbook, so the bare name "here.txt" must find it.
    test::putFile(folder.pathOf("here.txt"), "x");
    EXPECT_EQ(run("=ExistFile(\"here.txt\")"), "bool\tTRUE");
    EXPECT_EQ(run("=ExistFile(\"" + folder.pathOf("here.txt") + "\")"), "bool\tTRUE");
    // The folder itself exists but is no file, so ExistFile gives FALSE.
    EXPECT_EQ(run("=ExistFile(\"" + folder.path().string() + "\")"), "bool\tFALSE");
    // ".\here.txt" uses a backslash separator and still resolves to the same file. A second delete
    // finds nothing and gives FALSE.
    EXPECT_EQ(run("=DeleteFile(\".\\here.txt\")"), "bool\tTRUE");
    EXPECT_EQ(run("=ExistFile(\"here.txt\")"), "bool\tFALSE");
    EXPECT_EQ(run("=DeleteFile(\"here.txt\")"), "bool\tFALSE");
}

TEST_F(FileFunctions, ReadLnReadsWhatWriteLnWrote) {
    // With no text file open, WriteLn and ReadLn both give #N/A.
    EXPECT_EQ(run("=WriteLn(\"x\")"), "error\t!!NA");
    EXPECT_EQ(run("=ReadLn()"), "error\t!!NA");
    EXPECT_EQ(run("=OpenText(\"out.txt\")"), "bool\tTRUE");
    EXPECT_EQ(run("=WriteLn(\"Grüße, Ελλάδα\")"), "empty\t");
    EXPECT_EQ(run("=WriteLn(12)"), "empty\t");
    EXPECT_EQ(run("=ReadLn()"), "error\t!!NA") << "the file is open for writing";
    // Reopening with mode 2 reads the same file from its start. It only works if the written lines
    // reached the file first.
    EXPECT_EQ(run("=OpenText(\"out.txt\", 2)"), "bool\tTRUE") << "closes and flushes first";
    EXPECT_EQ(run("=ReadLn()"), "text\tGrüße, Ελλάδα");
    EXPECT_EQ(run("=ReadLn()"), "text\t12");
    EXPECT_EQ(run("=ReadLn()"), "error\t!!NA");
    EXPECT_EQ(run("=CloseText()"), "empty\t");
    EXPECT_EQ(run("=ReadLn()"), "error\t!!NA");
    // The file starts with the FF FE mark of little-endian UTF-16. Then come 13 units for "Grüße,
    // Ελλάδα" and 2 for "12", each followed by a two-unit line end: 2 + 2 * (13 + 2 + 2 + 2) = 40
    // bytes.
    const std::vector<std::uint8_t> bytes = test::fileBytes(folder.pathOf("out.txt"));
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xFE);
    EXPECT_EQ(bytes.size(), 2u + 2 * (13 + 2 + 2 + 2));
}

// The end of a run writes out what the task wrote, and the file stays open for the next run.
TEST_F(FileFunctions, ARunWritesItsTextFileOutAtItsEndAndKeepsItOpen) {
    // The session's run ends after writing "one": 2 bytes of mark plus (3 + 2) units, 12 bytes in
    // all, already on disk.
    tasks::TaskSession session(*book, host);
    ASSERT_TRUE(session.runCode(u"job", u"OpenText(\"kept.txt\") WriteLn(\"one\")"));
    EXPECT_EQ(test::fileBytes(folder.pathOf("kept.txt")).size(), 2u + 2 * 5);
    // A later run writes to the still-open file, and closing it brings the size to 2 + 2 * (5 +
    // 5).
    EXPECT_EQ(run("=WriteLn(\"two\")"), "empty\t");
    closeTaskTextFile();
    EXPECT_EQ(test::fileBytes(folder.pathOf("kept.txt")).size(), 2u + 2 * 10);
}

TEST_F(FileFunctions, ReadLnTakesUtf8AndTheAnsiCodePageWithoutAMark) {
    // Cases: UTF-8 with CR LF line ends; a UTF-8 mark that is skipped, with LF line ends; bytes
    // that are not valid UTF-8, read in the ANSI code page, then an empty line read as an empty
    // text; and an empty file, which has no line at all.
    const struct {
        std::string bytes;
        const char* first;
        const char* second;
    } cases[] = {
        {"caf\xC3\xA9\r\nline 2", "text\tcafé", "text\tline 2"},
        {"\xEF\xBB\xBFmark\nx\n", "text\tmark", "text\tx"},
        {"caf\xE9 \x80\r\n\r\n", "text\tcafé €", "text\t"},
        {"", "error\t!!NA", "error\t!!NA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        test::putFile(folder.pathOf("in.txt"), c.bytes);
        EXPECT_EQ(run("=OpenText(\"in.txt\", 2)"), "bool\tTRUE");
        EXPECT_EQ(run("=ReadLn()"), c.first);
        EXPECT_EQ(run("=ReadLn()"), c.second);
    }
    // A missing file gives FALSE but records no error. Any earlier file is no longer open to
    // ReadLn either.
    EXPECT_EQ(run("=OpenText(\"missing.txt\", 2)"), "bool\tFALSE");
    EXPECT_EQ(model::currentError(), model::ErrorCode::None) << "a FALSE is no run error";
    EXPECT_EQ(run("=ReadLn()"), "error\t!!NA");
}

TEST_F(FileFunctions, ALongLineComesIn999UnitPieces) {
    // 1000 units on one line come back as 999 and then 1, before the next line.
    test::putFile(folder.pathOf("long.txt"), std::string(1000, 'a') + "\r\nb");
    run("=OpenText(\"long.txt\", 2)");
    EXPECT_EQ(run("=Len(ReadLn())"), "number\t999");
    EXPECT_EQ(run("=ReadLn()"), "text\ta");
    EXPECT_EQ(run("=ReadLn()"), "text\tb");
    // 998 units then a character of two UTF-16 units: 998 + 2 would pass 999, so the piece ends at
    // 998 and the pair is not split.
    test::putFile(folder.pathOf("pair.txt"), std::string(998, 'a') + "\xF0\x9F\x98\x80");
    run("=OpenText(\"pair.txt\", 2)");
    EXPECT_EQ(run("=Len(ReadLn())"), "number\t998");
    EXPECT_EQ(run("=ReadLn()"), "text\t\xF0\x9F\x98\x80");
}

class GoalSeekTest : public TaskFunctionTest {};

TEST_F(GoalSeekTest, FindsTheChangingValue) {
    // Solving 2 * A1 = 10 gives A1 = 5.
    type("B1", "=A1*2");
    EXPECT_EQ(run("=GoalSeek(B1, 10, A1)"), "empty\t");
    EXPECT_EQ(cell("A1"), "number\t5");
    EXPECT_EQ(cell("B1"), "number\t10");
}

// A target that cannot be reached leaves the changing cell as it was, and no step ever
// stores a number that is not finite.
TEST_F(GoalSeekTest, FailureRestoresTheChangingCell) {
    // A1*A1 never reaches -4, and 1/A1 never reaches 0 (A1 starts as text). Ranges of more than
    // one cell, for either the set cell or the changing cell, give #REF!.
    const struct {
        const char* setFormula;
        const char* changing;
        const char* call;
        const char* result;
    } cases[] = {
        {"=A1*A1", "3", "=GoalSeek(B1, -4, A1)", "error\t!!Num"},
        {"=1/A1", "hello", "=GoalSeek(B1, 0, A1)", "error\t!!Num"},
        {"=A1*2", "7", "=GoalSeek(B1:B2, 1, A1)", "error\t!!Ref"},
        {"=A1*2", "7", "=GoalSeek(B1, 1, A1:A2)", "error\t!!Ref"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        type("A1", c.changing);
        type("B1", c.setFormula);
        // Taken after typing, so the check compares A1 with what it held before GoalSeek ran.
        const std::string before = cell("A1");
        EXPECT_EQ(run(c.call), c.result);
        EXPECT_EQ(cell("A1"), before);
    }
}

// A changing cell that holds a formula, even a constant one, is refused with #REF!.
TEST_F(GoalSeekTest, AFormulaInTheChangingCellIsRefused) {
    type("A1", "=2");
    type("B1", "=A1*2");
    EXPECT_EQ(run("=GoalSeek(B1, 10, A1)"), "error\t!!Ref");
}

} // namespace
} // namespace vexa::task_functions
