// The auto filter through `vexa edit`: which rows each criterion hides, turning it off, and a
// saved form keeping it.

#include "edit_script_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vexa::test::Outcome;

// Adds a script builder to EditScriptTest for the auto filter tests below.
class EditFilterCli : public vexa::test::EditScriptTest {
protected:
    // A1 the header, the values below it, the filter on over them.
    static std::vector<std::string> filtered(const std::vector<std::string>& values,
                                             const std::vector<std::string>& more) {
        // The header goes in A1 and the values go from A2 downward; the filter is then turned on
        // with only A1 selected, so its range comes from the data around that cell, and the
        // caller's lines run after that.
        std::vector<std::string> lines = {"type A1 Head"};
        for (std::size_t i = 0; i < values.size(); ++i)
            lines.push_back("type A" + std::to_string(i + 2) + " " + values[i]);
        lines.push_back("select A1");
        lines.push_back("filter on");
        lines.insert(lines.end(), more.begin(), more.end());
        return lines;
    }
};

// A formula whose result is the text 5, as a script word: ="5".
constexpr const char* kTextFive = "\"=\"\"5\"\"\"";

// Hidden rows are printed as sheet row numbers, so the values start at row 2. For top 3 of
// 5,9,9,1,7 the rows of 5 and 1 (2 and 5) are hidden; for "custom = 5" the number 5 passes, while
// the text 5 in row 3 and the 6 in row 4 are hidden.
TEST_F(EditFilterCli, EachCriterionHidesTheRowsThatFailIt) {
    const struct {
        std::vector<std::string> values;
        std::string criterion;
        std::string hidden;
    } cases[] = {
        {{"5", "9", "9", "1", "7"}, "top 3", "2,5"},
        {{"5", "9", "9", "1", "7"}, "top 2 smallest", "3,4,6"},
        {{"Abc", "xab", "ABX", "b"}, "custom begins ab", "3,5"},
        {{"5", kTextFive, "6"}, "custom = 5", "3,4"},
        {{"5", kTextFive, "6"}, "custom = \"=6\" or = 5", "3"},
        {{"1", "x", "2"}, "nonblanks", ""},
        {{"1", "x", "2"}, "blanks", "2,3,4"},
    };
    for (const auto& c : cases) {
        const Outcome outcome =
            edit("--new", filtered(c.values, {"filter 1 " + c.criterion, "print hidden"}));
        // The criterion is streamed into each failure message, so a failing case names itself.
        EXPECT_EQ(outcome.status, 0) << c.criterion;
        EXPECT_EQ(outcome.output, "hidden\trows\t" + c.hidden + "\nhidden\tcols\t\n")
            << c.criterion;
    }
}

TEST_F(EditFilterCli, OffShowsEveryRowAndPrintsNothing) {
    // The first "print filter" shows the range A1:A6, column 1 and its criterion; after "filter
    // off" the second prints no line and no row stays hidden.
    const Outcome outcome = edit("--new", filtered({"5", "9", "9", "1", "7"},
                                                   {"filter 1 top 3", "print filter", "filter off",
                                                    "print filter", "print hidden"}));
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output, "filter\tA1:A6\t1\ttop 3\n"
                              "hidden\trows\t\n"
                              "hidden\tcols\t\n");
}

TEST_F(EditFilterCli, ASavedFormKeepsTheFilter) {
    // The filter is set again on the explicit range A1:B6 so that column 2 can take its own
    // criterion, which is joined with "and".
    ASSERT_EQ(edit("--new",
                   filtered({"5", "9", "9", "1", "7"},
                            {"type B1 Name", "filter off", "filter on A1:B6", "filter 1 top 3",
                             "filter 2 custom contains \"a b\" and <> x"}),
                   "--save '" + path("kept.tvf") + "'")
                  .status,
              0);
    const Outcome outcome = edit("'" + path("kept.tvf") + "'", {"print filter", "print hidden"});
    EXPECT_EQ(outcome.status, 0);
    // After reopening, both criteria are still in place. Rows 3, 4 and 6 pass top 3, so column 2's
    // criterion is what hides them along with rows 2 and 5.
    EXPECT_EQ(outcome.output, "filter\tA1:B6\t1\ttop 3\n"
                              "filter\tA1:B6\t2\tcustom contains \"a b\" and <> x\n"
                              "hidden\trows\t2,3,4,5,6\n"
                              "hidden\tcols\t\n");
}

TEST_F(EditFilterCli, BadLines) {
    // C3 has no data around it, so "filter on" fails with error 39 and "print filter" prints
    // nothing.
    const Outcome noData = edit("--new", {"select C3", "filter on", "print filter"});
    EXPECT_EQ(noData.status, 1);
    EXPECT_EQ(noData.output, "error\t39\tNo data were found. Select a cell within your data, and "
                             "then try it again.\n");
    const Outcome noFilter = edit("--new", {"filter 1 all"});
    EXPECT_EQ(noFilter.status, 1);
    EXPECT_EQ(noFilter.output, "error\t0\tthe sheet has no auto filter\n");
    // The filter over a single value spans A1:A2, one column only, so column 2 is out of range.
    const Outcome outside = edit("--new", filtered({"1"}, {"filter 2 all"}));
    EXPECT_EQ(outside.status, 1);
    EXPECT_EQ(outside.output, "error\t0\tcolumn 2 is outside the filter range\n");
    // Each of these lines is refused as unreadable and gives status 2: a missing column or
    // criterion, an unknown operator or joining word, extra words, or a column that is not a
    // number.
    for (const char* line : {"filter", "filter 1", "filter 1 top", "filter 1 custom like x",
                             "filter 1 custom = 1 xor = 2", "filter 1 blanks now", "filter x all"})
        EXPECT_EQ(edit("--new", filtered({"1"}, {line})).status, 2) << line;
}

} // namespace
