// Sorting and filling through `vexa edit`, checked with `vexa cells --formulas` as a user would.

#include "edit_script_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vexa::test::Outcome;
using vexa::test::withLines;

class SortFillCli : public vexa::test::EditScriptTest {
protected:
    // Runs the lines on a new workbook and saves it as `saved`.
    Outcome editNew(const std::vector<std::string>& lines, const std::string& saved) {
        return edit("--new", lines, "--save '" + path(saved) + "'");
    }
};

const std::vector<std::string> kMixedKinds = {"type A1 3",   "type A2 b", "type A3 TRUE",
                                              "type A5 1",   "type A6 A", "type A7 =NA()",
                                              "select A1:A7"};

// Both runs start from the same kMixedKinds cells, and A4 is blank. Up gives numbers 1 and 3, then
// texts A and b, then the bool, then the error. Down gives exactly the reverse. The blank cell
// stays below the data both ways, so no A7 line is printed.
TEST_F(SortFillCli, MixedKindsSortInTheOneOrderBothWays) {
    ASSERT_EQ(editNew(withLines(kMixedKinds, {"sort A"}), "up.tvf").status, 0);
    EXPECT_EQ(cells("up.tvf"), "# sheet Sheet1\n"
                               "A1\tnumber\t1\nA2\tnumber\t3\nA3\ttext\tA\nA4\ttext\tb\n"
                               "A5\tbool\ttrue\nA6\terror\t!!NA\t=NA()\n");
    ASSERT_EQ(editNew(withLines(kMixedKinds, {"sort A:desc"}), "down.tvf").status, 0);
    EXPECT_EQ(cells("down.tvf"), "# sheet Sheet1\n"
                                 "A1\terror\t!!NA\t=NA()\nA2\tbool\ttrue\nA3\ttext\tb\n"
                                 "A4\ttext\tA\nA5\tnumber\t3\nA6\tnumber\t1\n");
}

TEST_F(SortFillCli, UndoRestoresTheSortedCells) {
    ASSERT_EQ(editNew(kMixedKinds, "before.tvf").status, 0);
    const Outcome undone =
        editNew(withLines(kMixedKinds, {"sort A", "undo", "print history"}), "after.tvf");
    ASSERT_EQ(undone.status, 0);
    EXPECT_TRUE(undone.output.ends_with("history\tredo\tSort\n")) << undone.output;
    EXPECT_EQ(cells("after.tvf"), cells("before.tvf"));
    const Outcome sorted =
        editNew(withLines(kMixedKinds, {"sort A", "print history"}), "sorted.tvf");
    // History lists the newest entry first, so only the first line is compared: without the undo,
    // the sort is the newest undo entry.
    EXPECT_EQ(sorted.output.substr(0, sorted.output.find('\n') + 1), "history\tundo\tSort\n");
}

// Column D is the header column and stays put. E and F are ordered by their row-2 values, 1 and 0.
// So y with 0 moves to E and x with 1 moves to F.
TEST_F(SortFillCli, ColumnsSortByARowBehindTheirHeaderColumn) {
    ASSERT_EQ(editNew({"type D1 z", "type E1 x", "type F1 y", "type D2 3", "type E2 1", "type F2 0",
                       "select D1:F2", "sort rows header 2"},
                      "rows.tvf")
                  .status,
              0);
    EXPECT_EQ(cells("rows.tvf"), "# sheet Sheet1\n"
                                 "D1\ttext\tz\nE1\ttext\ty\nF1\ttext\tx\n"
                                 "D2\tnumber\t3\nE2\tnumber\t0\nF2\tnumber\t1\n");
}

// Only the two out-of-selection messages reach standard output. vexa() sends standard error to
// /dev/null, so anything else the script reports is not in this output, yet the status is 2.
TEST_F(SortFillCli, SortKeysOutsideTheSelectionAreRefused) {
    const Outcome outcome = editNew(
        withLines(kMixedKinds, {"sort B", "select A1:B7", "sort rows 9", "sort A:up"}), "keys.tvf");
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.output, "error\t0\tthe sort key B is outside the selection A1:A7\n"
                              "error\t0\tthe sort key 9 is outside the selection A1:B7\n");
}

// The linear series runs 1, 3, 5 and then stops, since 7 passes stop=6. So A4 stays empty and A5
// keeps y. The weekday series goes from 12/18 to 12/21 and skips the two days between. Three
// months on from 11/15/26 is 2/15/27. Filling down from jan continues the list as Feb and Mar.
// Autofill extends 2, 5 by the step 3 to 8 and 11, and 6:00 becomes 7:00.
TEST_F(SortFillCli, SeriesStepsStopAndContinueLists) {
    const Outcome outcome =
        editNew({"type A1 1", "type A5 y", "select A1:A5", "series down linear step=2 stop=6",
                 "type B1 12/18/2026", "select B1:B3", "series down date step=1 unit=weekday",
                 "type C1 11/15/2026", "select C1:C2", "series down date step=3 unit=month",
                 "type D1 jan", "select D1:D3", "fill down", "type E1 2", "type E2 5",
                 "autofill E1:E2 E1:E4", "type F1 06:00", "autofill F1 F1:F2"},
                "series.tvf");
    ASSERT_EQ(outcome.status, 0);
    EXPECT_EQ(cells("series.tvf"),
              "# sheet Sheet1\n"
              "A1\tnumber\t1\nB1\tdate\t12/18/26\nC1\tdate\t11/15/26\nD1\ttext\tjan\n"
              "E1\tnumber\t2\nF1\tdate\t6:00\n"
              "A2\tnumber\t3\nB2\tdate\t12/21/26\nC2\tdate\t2/15/27\nD2\ttext\tFeb\n"
              "E2\tnumber\t5\nF2\tdate\t7:00\n"
              "A3\tnumber\t5\nB3\tdate\t12/22/26\nD3\ttext\tMar\nE3\tnumber\t8\n"
              "E4\tnumber\t11\n"
              "A5\ttext\ty\n");
}

// 1E+300 times 1E+300 overflows a double, so A2 stays empty and A3 keeps z. The fill is still
// recorded in history.
TEST_F(SortFillCli, AGrowthSeriesStopsWhereItOverflows) {
    const Outcome outcome = editNew({"type A1 1E+300", "type A3 z", "select A1:A3",
                                     "series down growth step=1E+300", "print history"},
                                    "growth.tvf");
    ASSERT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output.substr(0, outcome.output.find('\n') + 1),
              "history\tundo\tFill Series\n");
    EXPECT_EQ(cells("growth.tvf"), "# sheet Sheet1\nA1\tnumber\t1e300\nA3\ttext\tz\n");
}

// In these cases, lines with a bad word or a missing value end with status 2. A shape autofill
// cannot extend ends with status 1 and its message on standard output.
TEST_F(SortFillCli, BadFillWordsAndShapes) {
    EXPECT_EQ(editNew({"fill up"}, "a.tvf").status, 2);
    EXPECT_EQ(editNew({"series down linear step"}, "b.tvf").status, 2);
    EXPECT_EQ(editNew({"series down date unit=week"}, "c.tvf").status, 2);
    const Outcome shape = editNew({"type A1 2", "autofill A1:A2 B1:B4"}, "d.tvf");
    EXPECT_EQ(shape.status, 1);
    EXPECT_EQ(shape.output, "error\t0\tB1:B4 does not extend A1:A2 down or right\n");
}

} // namespace
