// The example forms the build makes (build/examples), used as a user uses them: they open,
// only their input cells take typing, their tasks compile, and what is typed in gives the
// right lookups and totals.

#include "support/process.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace vexa::test {
namespace {

class ExampleForms : public ::testing::Test {
protected:
    // The path is single-quoted so that names with spaces, such as "Expense claim", stay one shell
    // word.
    static std::string form(const std::string& name) {
        return "'" + std::string(VEXA_EXAMPLES_DIR) + "/" + name + ".tvf'";
    }
    // Unlike EditScriptTest, standard error is merged into the output, so the expected transcripts
    // include whatever the program writes there.
    Outcome vexa(const std::string& arguments) {
        return runShell("XDG_CONFIG_HOME='" + scratch.pathOf("config") + "' " + VEXA_BINARY + " " +
                        arguments + " 2>&1");
    }
    // Types each REF=TEXT into the form as a user would and saves the result; answers the
    // transcript of the run.
    Outcome fillIn(const std::string& name, const std::vector<std::string>& entries,
                   const std::string& more = "") {
        // The entries become --enter options in the order given. The extra options come before
        // --save, which always writes filled.tvf, the file shown() reads. So fillIn must run
        // before shown.
        std::string arguments = "run " + form(name);
        for (const std::string& entry : entries)
            arguments += " --enter '" + entry + "'";
        return vexa(arguments + " " + more + " --save '" + scratch.pathOf("filled.tvf") + "'");
    }
    // The shown value of each cell of the saved form's sheet, "REF=TEXT", in the order asked.
    std::string shown(const std::string& sheet, const std::vector<std::string>& references) {
        const std::string cells =
            vexa("cells '" + scratch.pathOf("filled.tvf") + "' --sheet " + sheet).output;
        std::string out;
        for (const std::string& reference : references) {
            // text stays empty when no line matches, so a cell that does not appear prints as
            // "REF=".
            std::string text;
            std::istringstream lines(cells);
            for (std::string line; std::getline(lines, line);) {
                // The tab after the reference keeps A1 from matching lines of A10 or A12.
                if (line.starts_with(reference + "\t"))
                    text = line.substr(line.find('\t', reference.size() + 1) + 1);
            }
            out += (out.empty() ? "" : " ") + reference + "=" + text;
        }
        return out;
    }

    ScratchFolder scratch;
};

// Stock count appears twice so that both of its sheets are checked. Each expected line includes
// the sheet's used range.
TEST_F(ExampleForms, EachOpensWithItsSheets) {
    const struct {
        const char* name;
        const char* sheets;
    } cases[] = {
        {"Expense claim", "sheet\tClaim\tvisible\tA1:G17\t"},
        {"Stock count", "sheet\tCount\tvisible\tA1:E19\t"},
        {"Stock count", "sheet\tPrices\tvisible\tA1:C9\t"},
        {"Safety checklist", "sheet\tChecklist\tvisible\tA1:D16\t"},
        {"Timesheet", "sheet\tWeek\tvisible\tA1:E14\t"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome info = vexa("info " + form(c.name));
        EXPECT_EQ(info.status, 0);
        EXPECT_NE(info.output.find(c.sheets), std::string::npos) << info.output;
    }
}

// Form mode lets the user type only into cells whose style is unlocked.
TEST_F(ExampleForms, OnlyTheInputCellsAreUnlocked) {
    const struct {
        const char* name;
        const char* sheet;
        const char* range;
        bool unlocked;
    } cases[] = {
        {"Expense claim", "Claim", "B2:B3", true},    {"Expense claim", "Claim", "A6:D15", true},
        {"Expense claim", "Claim", "A1:A5", false},   {"Expense claim", "Claim", "A5:D5", false},
        {"Expense claim", "Claim", "C17:G17", false}, {"Expense claim", "Claim", "F5:G10", false},
        {"Stock count", "Count", "A6:A17", true},     {"Stock count", "Count", "D6:D17", true},
        {"Stock count", "Count", "B6:C17", false},    {"Stock count", "Count", "E6:E19", false},
        {"Stock count", "Prices", "A1:C9", false},    {"Safety checklist", "Checklist", "B4:C11", true},
        {"Safety checklist", "Checklist", "A3:A16", false}, {"Safety checklist", "Checklist", "B13:B16", false},
        {"Safety checklist", "Checklist", "D1", false},     {"Timesheet", "Week", "B2:B3", true},
        {"Timesheet", "Week", "B6:D12", true},        {"Timesheet", "Week", "A5:A12", false},
        {"Timesheet", "Week", "E5:E14", false},
    };
    // print format writes one line per cell or block of the selection. Each line must carry the
    // expected lock word. count > 0 keeps an empty output from passing.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.sheet + "!" + c.range);
        const Outcome printed = vexa("edit " + form(c.name) + " -e 'sheet " + c.sheet +
                                     "' -e 'select " + c.range + "' -e 'print format'");
        ASSERT_EQ(printed.status, 0) << printed.output;
        std::istringstream lines(printed.output);
        int count = 0;
        for (std::string line; std::getline(lines, line); ++count)
            EXPECT_NE(line.find(c.unlocked ? "\tunlocked\t" : "\tlocked\t"), std::string::npos)
                << line;
        EXPECT_GT(count, 0);
    }
}

// check must compile each listed task and report ok. The tasks listing must still show each task's
// event: a menu item for NewRound, a value range for CheckEnd.
TEST_F(ExampleForms, TheTasksCompileAndKeepTheirEvents) {
    const struct {
        const char* name;
        const char* tasks;
        const char* checked;
        const char* event;
    } cases[] = {
        {"Safety checklist", "Report NewRound", "Report\tok\nNewRound\tok\n",
         "NewRound\tmenu\tNew round\t"},
        {"Timesheet", "CheckEnd", "CheckEnd\tok\n", "CheckEnd\tvalue\tC6:C12\t"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome check = vexa("check " + form(c.name) + " " + c.tasks);
        EXPECT_EQ(check.output, c.checked);
        EXPECT_EQ(check.status, 0);
        const std::string listed = vexa("tasks " + form(c.name)).output;
        EXPECT_NE(listed.find(c.event), std::string::npos) << listed;
    }
}

// C9=Food, D9=lots and D10=-5 are refused in that order, giving the three alerts. So C9 and D9
// stay empty. The accepted amounts give D17 = 23.40 + 12.5 + 100 = 135.90. Travel totals 23.40 +
// 100 = 123.40, Meals 12.50, and the unused category 0.
TEST_F(ExampleForms, TheExpenseClaimAddsUpByCategory) {
    const Outcome run =
        fillIn("Expense claim",
               {"A6=12/1/26", "B6=Taxi to the airport", "C6=Travel", "D6=23.40", "C7=Meals",
                "D7=12.5", "C8=Travel", "D8=100", "C9=Food", "D9=lots", "D10=-5"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "alert\tstop\tCategory\tPick a category from the list.\tok\n"
                          "alert\tstop\tAmount\tAn amount is a number from 0 to 10000.\tok\n"
                          "alert\tstop\tAmount\tAn amount is a number from 0 to 10000.\tok\n");
    EXPECT_EQ(shown("Claim", {"A6", "D6", "D17", "G6", "G7", "G8", "C9", "D9"}),
              "A6=12/1/26 D6=$23.40 D17=$135.90 G6=$123.40 G7=$12.50 G8=$0.00 C9= D9=");
}

// D9=1.5 is refused as not a whole number. 4 × 3.75 gives E6 = 15.00, and A100's E7 is 45.00 for
// 10. The unknown code X1 leaves C8 and E8 empty, so E19 = 15 + 45 = 60.00.
TEST_F(ExampleForms, TheStockCountLooksUpDescriptionsAndPrices) {
    const Outcome run =
        fillIn("Stock count", {"A6=C310", "D6=4", "A7=A100", "D7=10", "A8=X1", "D8=2", "D9=1.5"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "alert\tstop\tCounted\tA count is a whole number, 0 or more.\tok\n");
    EXPECT_EQ(shown("Count", {"B6", "C6", "E6", "B7", "E7", "B8", "C8", "E8", "E19"}),
              "B6=Ring binder C6=$3.75 E6=$15.00 B7=Copy paper, A4 E7=$45.00 B8=Unknown code C8= "
              "E8= E19=$60.00");
}

// Maybe is refused with an alert, so B8 stays empty. The first tap reports the two No items and
// draws the chart. Answering yes to the menu's question clears the answers, so the second tap
// finds no failure and draws the chart again.
TEST_F(ExampleForms, TheChecklistButtonReportsAndChartsTheResults) {
    const Outcome run =
        fillIn("Safety checklist", {"B4=Yes", "B5=No", "B6=Yes", "B7=No", "B8=Maybe", "B9=Yes"},
               "--tap D1 --answer yes --menu 'New round' --tap D1");
    EXPECT_EQ(run.status, 0);
    const std::string chart =
        "chart\tChecklist!A13:B16\t"
        "\"Title:Checklist results\",\"Pie\",\"Series:Columns\",\"Legend\"\n";
    EXPECT_EQ(run.output, "alert\tstop\tOK?\tAnswer Yes or No.\tok\n"
                          "msg\t2 item(s) failed: Emergency exits clear, First aid kit stocked\n" +
                              chart +
                              "yesno\tClear every answer and note?\tyes\n"
                              "msg\tNo item failed the check.\n" +
                              chart);
    EXPECT_EQ(shown("Checklist", {"B4", "B14", "B15", "B16"}), "B4= B14=0 B15=0 B16=8");
}

// The counts the chart draws, before the menu clears them.
TEST_F(ExampleForms, TheChecklistCountsTheAnswers) {
    // Of the eight answer cells B4:B11, two say Yes and one No. The remaining 8 − 2 − 1 = 5 are
    // counted in B16.
    EXPECT_EQ(fillIn("Safety checklist", {"B4=Yes", "B5=No", "B6=Yes"}).status, 0);
    EXPECT_EQ(shown("Checklist", {"B14", "B15", "B16"}), "B14=2 B15=1 B16=5");
}

// Row 6 runs 8:30 to 17:00, 8.5 hours less 30 minutes, so 8.00. C7=8:00 is not after 9:00, so the
// task questions it, and the later 13:15 gives 4.25. 25:00 and 700 are refused, leaving E8 empty.
// The dates run a week from the typed 12/7/26.
TEST_F(ExampleForms, TheTimesheetCountsHoursAndQuestionsAnEarlyEnd) {
    const Outcome run =
        fillIn("Timesheet", {"B3=12/7/26", "B6=8:30", "C6=17:00", "D6=30", "B7=9:00", "C7=8:00",
                             "C7=13:15", "B8=25:00", "D8=700"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "msg\tThe end time is not after the start time.\n"
                          "alert\tstop\tTime\tA time of day, such as 8:30.\tok\n"
                          "alert\tstop\tBreak\tThe break in minutes, 0 to 600.\tok\n");
    EXPECT_EQ(shown("Week", {"A6", "A12", "E6", "E7", "E8", "E14"}),
              "A6=7-Dec A12=13-Dec E6=8.00 E7=4.25 E8= E14=12.25");
}

} // namespace
} // namespace vexa::test
