// The outline commands of `vexa edit`, as a user runs them.

#include "edit_script_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vexa::test::Outcome;

// Adds nothing to EditScriptTest; the tests use its edit and path helpers.
class EditOutlineCli : public vexa::test::EditScriptTest {};

// Three numbers in rows 2 to 4 with their sum in row 5, and a selection inside that data, so
// "outline auto" can find the block.
const std::vector<std::string> kSumOfRows2To4 = {"type A2 1", "type A3 2", "type A4 3",
                                                 "type A5 =SUM(A2:A4)", "select A3"};

// Auto outline makes rows 2 to 4 level-1 detail of the sum row 5; "detail hide 5" hides them, and
// undo shows them again.
TEST_F(EditOutlineCli, AutoOutlineOfASumThenItsDetailHidden) {
    std::vector<std::string> lines = kSumOfRows2To4;
    lines.insert(lines.end(), {"outline auto", "print outline", "detail hide 5", "print hidden",
                               "undo", "print hidden"});
    const Outcome outcome = edit("--new", lines, "--save '" + path("sum.tvf") + "'");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output, "outline\trows\t2\t1\n"
                              "outline\trows\t3\t1\n"
                              "outline\trows\t4\t1\n"
                              "hidden\trows\t2,3,4\n"
                              "hidden\tcols\t\n"
                              "hidden\trows\t\n"
                              "hidden\tcols\t\n");
    // The levels are kept in the file, and the outline bar's depth with them.
    const Outcome reopened = edit("'" + path("sum.tvf") + "'", {"levels rows 1", "print hidden"});
    EXPECT_EQ(reopened.status, 0);
    EXPECT_EQ(reopened.output, "hidden\trows\t2,3,4\nhidden\tcols\t\n");
}

// Rows can be grouped to at most seven levels, so the eighth "group rows" leaves row 2 at level 7
// and is not an error; one ungroup brings it to 6.
TEST_F(EditOutlineCli, GroupingEightTimesStopsAtSevenLevels) {
    std::vector<std::string> lines = {"select A2"};
    lines.insert(lines.end(), 8, "group rows");
    lines.insert(lines.end(), {"print outline", "ungroup rows", "print outline"});
    const Outcome outcome = edit("--new", lines);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output, "outline\trows\t2\t7\noutline\trows\t2\t6\n");
}

TEST_F(EditOutlineCli, ASingleCellOutsideDataCannotBeOutlined) {
    // C3 is a single cell away from the data in A1, so auto outline fails with error 50 and status
    // 1.
    const Outcome outcome = edit("--new", {"type A1 1", "select C3", "outline auto"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.output, "error\t50\tCannot create an outline.\n");
}

TEST_F(EditOutlineCli, ColumnsAreNamedByTheirLetters) {
    // The commands name columns by letter, while the printed output numbers them: C is the summary
    // column, and A and B (1 and 2) become its level-1 detail, which "detail hide C" hides.
    const Outcome outcome =
        edit("--new", {"type A1 1", "type B1 2", "type C1 =A1+B1", "select A1:C1", "outline auto",
                       "detail hide C", "print outline", "print hidden", "outline clear",
                       "print outline", "detail show C", "print hidden"});
    EXPECT_EQ(outcome.status, 0);
    // Clear Outline leaves hidden columns hidden, and without levels a column has no detail.
    EXPECT_EQ(outcome.output, "outline\tcols\t1\t1\n"
                              "outline\tcols\t2\t1\n"
                              "hidden\trows\t\n"
                              "hidden\tcols\t1,2\n"
                              "hidden\trows\t\n"
                              "hidden\tcols\t1,2\n");
}

// Row 8 is grouped first, so auto outline over A2:A5 asks whether to change the existing outline.
TEST_F(EditOutlineCli, AnExistingOutlineIsModifiedOnlyOnYes) {
    std::vector<std::string> lines = kSumOfRows2To4;
    lines.insert(lines.end(),
                 {"select A8", "group rows", "select A2:A5", "outline auto", "print outline"});
    // With --log the question and the answer no are printed, and the outline keeps only row 8.
    const Outcome no = edit("--new", lines, "--answer no --log");
    EXPECT_EQ(no.status, 0);
    EXPECT_EQ(no.output, "host\tyesno\tModify existing outline?\tno\n"
                         "outline\trows\t8\t1\n");
    // With the answer yes, rows 2 to 4 are added to the outline and row 8 keeps its level.
    const Outcome yes = edit("--new", lines, "--answer yes");
    EXPECT_EQ(yes.output, "outline\trows\t2\t1\n"
                          "outline\trows\t3\t1\n"
                          "outline\trows\t4\t1\n"
                          "outline\trows\t8\t1\n");
}

TEST_F(EditOutlineCli, MalformedLinesAreRefused) {
    // Each line has a missing, unknown or extra word, or a level or row that is not a positive
    // number, and gives status 2.
    for (const char* line : {"group", "group sideways", "ungroup rows cols", "outline",
                             "outline twice", "levels rows", "levels diagonal 2", "levels cols -1",
                             "detail show", "detail fold 5", "detail hide 0", "detail hide 5x"})
        EXPECT_EQ(edit("--new", {line}).status, 2) << line;
}

} // namespace
