// The Insert Function dialog's lists, its memory and the text it inserts.

#include "formula/function_picker.h"
#include "support/text.h"

#include <gtest/gtest.h>
#include <strings.h>

#include <string>
#include <vector>

namespace vexa::formula {
namespace {

using test::u16;

// Looks up a table index by name. Unknown names give -1.
int indexOf(const char* name) {
    return findFunction(u16(name));
}

// Maps indices to table names so expectations compare readable lists rather than numbers.
std::vector<std::string> names(const std::vector<int>& indices) {
    std::vector<std::string> listed;
    for (int index : indices)
        listed.emplace_back(functionEntry(index).name);
    return listed;
}

// The recent list and the last category live in functionPickerMemory, which persists between
// tests. It is reset on both sides of each test.
class FunctionPickerTest : public ::testing::Test {
protected:
    void SetUp() override { functionPickerMemory() = {}; }
    void TearDown() override { functionPickerMemory() = {}; }
};

// Only the second category row depends on the origin. The rows checked at 0, 2 and 9 are the same
// for both.
TEST_F(FunctionPickerTest, SecondCategoryDependsOnWhoOpensThePicker) {
    EXPECT_EQ(pickerCategories(PickerOrigin::Sheet)[1], FunctionCategory::MostRecentlyUsed);
    EXPECT_EQ(pickerCategories(PickerOrigin::TaskEditor)[1], FunctionCategory::Task);
    for (PickerOrigin origin : {PickerOrigin::Sheet, PickerOrigin::TaskEditor}) {
        const auto categories = pickerCategories(origin);
        EXPECT_EQ(categories[0], FunctionCategory::All);
        EXPECT_EQ(categories[2], FunctionCategory::MathTrig);
        EXPECT_EQ(categories[9], FunctionCategory::Database);
    }
}

// Each category has a fixed count and is sorted by name ignoring case. strcasecmp may return 0, so
// neighbours that compare equal are allowed.
TEST_F(FunctionPickerTest, EveryCategoryListsItsFunctionsSortedByName) {
    const struct {
        FunctionCategory category;
        std::size_t count;
    } cases[] = {
        {FunctionCategory::All, 207},        {FunctionCategory::MathTrig, 46},
        {FunctionCategory::Statistical, 73}, {FunctionCategory::Financial, 13},
        {FunctionCategory::DateTime, 13},    {FunctionCategory::Logical, 6},
        {FunctionCategory::Text, 20},        {FunctionCategory::InformationLookup, 24},
        {FunctionCategory::Database, 12},
    };
    for (const auto& c : cases) {
        const std::vector<int> listed = pickerFunctions(c.category, PickerOrigin::Sheet);
        EXPECT_EQ(listed.size(), c.count) << categoryName(c.category);
        for (std::size_t i = 1; i < listed.size(); ++i) {
            const std::string previous = functionEntry(listed[i - 1]).name;
            const std::string next = functionEntry(listed[i]).name;
            EXPECT_LE(strcasecmp(previous.c_str(), next.c_str()), 0) << previous << " " << next;
        }
        for (int index : listed) {
            // From a sheet, no list may hold an undo operation or a task function. Apart from All,
            // every entry must carry the listed category.
            EXPECT_LT(index, kFirstUndoOperation) << categoryName(c.category);
            if (c.category != FunctionCategory::All) {
                EXPECT_EQ(functionEntry(index).category, c.category);
            }
        }
    }
    // True and False appear in the Logical list even though findFunction refuses their names.
    EXPECT_EQ(names(pickerFunctions(FunctionCategory::Logical, PickerOrigin::Sheet)),
              (std::vector<std::string>{"And", "False", "If", "Not", "Or", "True"}));
}

// The All list from the task editor is 281 entries: the 207 worksheet functions plus the 74 task
// functions.
TEST_F(FunctionPickerTest, TaskFunctionsShowOnlyFromTheTaskEditor) {
    EXPECT_EQ(pickerFunctions(FunctionCategory::Task, PickerOrigin::TaskEditor).size(), 74u);
    EXPECT_EQ(pickerFunctions(FunctionCategory::All, PickerOrigin::TaskEditor).size(), 281u);
    EXPECT_TRUE(pickerFunctions(FunctionCategory::Task, PickerOrigin::Sheet).empty());
}

// Twelve picks hold eleven distinct names, because Sum comes twice. The repeat moves Sum to the
// front instead of adding it again. With ten kept, the oldest pick, Abs, drops out.
TEST_F(FunctionPickerTest, RecentListKeepsTenLatestFirstAndMovesARepeatToTheFront) {
    const char* chosen[] = {"Abs",  "Sum", "Pi",  "If",  "Len",  "Date",
                            "Rand", "Max", "Min", "Now", "Mode", "Sum"};
    for (const char* name : chosen)
        noteFunctionChosen(indexOf(name));
    EXPECT_EQ(names(pickerFunctions(FunctionCategory::MostRecentlyUsed, PickerOrigin::Sheet)),
              (std::vector<std::string>{"Sum", "Mode", "Now", "Min", "Max", "Rand", "Date", "Len",
                                        "If", "Pi"}));
}

// MsgBox is a task function, so a sheet-opened picker lists only Sum even though MsgBox was chosen
// later.
TEST_F(FunctionPickerTest, RecentTaskFunctionStaysOutOfTheSheetPicker) {
    noteFunctionChosen(indexOf("Sum"));
    noteFunctionChosen(indexOf("MsgBox"));
    EXPECT_EQ(names(pickerFunctions(FunctionCategory::MostRecentlyUsed, PickerOrigin::Sheet)),
              (std::vector<std::string>{"Sum"}));
}

// With fresh memory the picker opens on row 0, All. A remembered Task category maps to row 1 from
// the task editor. A sheet picker lists no Task row, so it falls back to row 0.
TEST_F(FunctionPickerTest, OpensOnTheLastCategoryItsOriginLists) {
    EXPECT_EQ(openingCategoryRow(PickerOrigin::Sheet), 0);
    functionPickerMemory().lastCategory = FunctionCategory::Text;
    EXPECT_EQ(openingCategoryRow(PickerOrigin::Sheet), 7);
    functionPickerMemory().lastCategory = FunctionCategory::Task;
    EXPECT_EQ(openingCategoryRow(PickerOrigin::TaskEditor), 1);
    EXPECT_EQ(openingCategoryRow(PickerOrigin::Sheet), 0);
}

TEST_F(FunctionPickerTest, HelpTopicFollowsTheCategory) {
    EXPECT_EQ(pickerHelpTopic(FunctionCategory::DateTime), "fn_date");
    EXPECT_EQ(pickerHelpTopic(FunctionCategory::Task), "fn_tasks");
    EXPECT_EQ(pickerHelpTopic(FunctionCategory::All), "functions");
    EXPECT_EQ(pickerHelpTopic(FunctionCategory::MostRecentlyUsed), "functions");
}

// The caret ends inside the parentheses when the function takes arguments and after them when it
// takes none. For example, "=1+" with caret 3 plus "Abs(" puts the caret at 7. "=Pi()" puts it at
// 5, after ")".
TEST_F(FunctionPickerTest, InsertedCallAndCaret) {
    const struct {
        const char* text;
        int caret;
        const char* function;
        const char* expected;
        int expectedCaret;
    } cases[] = {
        {"", 0, "Sum", "=Sum()", 5},        // no edit yet: one starts with "="
        {"", 0, "Pi", "=Pi()", 5},          // no arguments: the caret after the parentheses
        {"=1+", 3, "Abs", "=1+Abs()", 7},   // at the caret, no "=" added
        {"=1+2", 3, "Now", "=1+Now()2", 8}, // in the middle
        {"abc", 0, "Len", "=Len()abc", 5},  // at the start an "=" goes in front
        {"=A1", 99, "Int", "=A1Int()", 7},  // a caret past the end stands at the end
    };
    for (const auto& c : cases) {
        const EditState edit =
            insertFunctionCall({u16(c.text), c.caret}, FunctionChoice{indexOf(c.function)});
        EXPECT_EQ(edit.text, u16(c.expected)) << c.text << " " << c.function;
        EXPECT_EQ(edit.caret, c.expectedCaret) << c.text << " " << c.function;
    }
}

// From the task editor no "=" is added. "x=1\r\n" is 5 characters, so inserting "Pi()" at 5 leaves
// the caret at 9, past the parentheses, because Pi takes no arguments.
TEST(FunctionPicker, TaskCodeTakesTheCallWithoutAnEqualsSign) {
    const EditState start =
        insertFunctionCall({u"", 0}, FunctionChoice{indexOf("MsgBox")}, PickerOrigin::TaskEditor);
    EXPECT_EQ(start, (EditState{u"MsgBox()", 7}));
    const EditState inside = insertFunctionCall({u"x=1\r\n", 5}, FunctionChoice{indexOf("Pi")},
                                                PickerOrigin::TaskEditor);
    EXPECT_EQ(inside, (EditState{u"x=1\r\nPi()", 9}));
}

} // namespace
} // namespace vexa::formula
