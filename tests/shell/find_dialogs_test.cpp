// The Find, Replace and Go to windows driven through their buttons, compared with the engine's
// own search on the same workbook. With VEXA_DIALOG_SHOTS naming a folder, each window is also
// saved there as find-NAME.png.
#include "dialog_driving.h"
#include "shell/find_dialogs.h"

#include "editing/editing.h"
#include "engine/commands.h"
#include "model/model.h"
#include "shell/command_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vexa::shell {
namespace {

using namespace test;

using Cell = std::pair<int, int>; // column, row

// Clicks the named push button of the window; a name with no such child clicks nothing.
void click(QWidget& window, const char* button) {
    if (auto* found = child<QPushButton>(window, button))
        found->click();
}

class FindDialogs : public testing::Test {
protected:
    // Two sheets are created so that Go to can move to Sheet2. The search settings are shared and
    // outlive each dialog, so they are reset both before and after every test.
    void SetUp() override {
        model::clearError();
        book = &model::createWorkbook(2);
        editing::clearHistory();
        editing::searchSettings() = editing::SearchSettings{};
    }
    void TearDown() override {
        editing::clearHistory();
        model::destroyCurrentWorkbook();
        model::clearError();
        editing::searchSettings() = editing::SearchSettings{};
    }

    model::Sheet& sheet() { return *book->activeSheet(); }
    // Enters text through the editing layer the way a user types, which also records an undo step.
    void type(int column, int row, const char* typed) {
        ASSERT_TRUE(editing::typeIntoCell(*book, sheet().index(), column, row,
                                          QString::fromUtf8(typed).toStdU16String()));
    }
    std::string shown(int column, int row) {
        std::u16string s;
        sheet().textAt(column, row, s);
        return QString::fromStdU16String(s).toStdString();
    }
    // Collapses the selection to one cell and makes it active. Rows are stored as 16-bit unsigned
    // values and columns as 16-bit signed ones.
    void selectCell(int column, int row) {
        const auto atRow = static_cast<std::uint16_t>(row);
        const auto atColumn = static_cast<std::int16_t>(column);
        sheet().view().selection = model::RangeRef{atRow, atColumn, atRow, atColumn};
        sheet().view().activeRow = atRow;
        sheet().view().activeColumn = atColumn;
    }
    Cell active() { return {sheet().view().activeColumn, sheet().view().activeRow}; }
    std::string undoLabel() {
        return QString::fromStdU16String(editing::history().undoLabel()).toStdString();
    }

    model::Workbook* book = nullptr;
};

// ---- Find
// ----------------------------------------------------------------------------------------

struct WalkCase {
    const char* name;
    editing::SearchOrder order;
    const char* findText;
    bool wildcards;
};

class FindNextWalk : public FindDialogs, public testing::WithParamInterface<WalkCase> {};

// Enough steps to come round the sheet once more than there are matches.
constexpr int kSteps = 8;

// Six cells hold xaby, while "other" and "a b" match neither ab nor a?y. The engine's walk from A1
// is recorded first. Then the settings are reset and the same walk is driven through Find and Find
// Next, which must visit the same cells in the same order.
TEST_P(FindNextWalk, VisitsTheCellsTheEngineVisitsInItsOrder) {
    const WalkCase& walk = GetParam();
    for (const Cell& cell : std::vector<Cell>{{1, 1}, {3, 1}, {0, 2}, {2, 4}, {1, 6}, {4, 0}})
        type(cell.first, cell.second, "xaby");
    type(2, 1, "other");
    type(0, 5, "a b");

    selectCell(0, 0);
    editing::SearchSettings& settings = editing::searchSettings();
    settings.findText = QString::fromUtf8(walk.findText).toStdU16String();
    settings.order = walk.order;
    settings.wildcards = walk.wildcards;
    editing::takeSearchArea(*book);
    std::vector<Cell> engineWalk;
    ASSERT_TRUE(editing::findCommand(*book));
    engineWalk.push_back(active());
    for (int step = 1; step < kSteps; ++step) {
        ASSERT_TRUE(editing::findAgain(*book));
        engineWalk.push_back(active());
    }

    // Reset so that only the dialog's fields can produce the settings for the second walk.
    editing::searchSettings() = editing::SearchSettings{};
    selectCell(0, 0);
    FindDialog dialog(*book);
    child<QLineEdit>(dialog, "findText")->setText(QString::fromUtf8(walk.findText));
    // The combo box index is the SearchOrder value, so the box's rows must follow the enum's
    // order.
    child<QComboBox>(dialog, "searchBy")->setCurrentIndex(static_cast<int>(walk.order));
    child<QCheckBox>(dialog, "wildcards")->setChecked(walk.wildcards);
    click(dialog, "find");
    ASSERT_TRUE(dialog.found());
    std::vector<Cell> windowWalk{active()};
    // Each Find Next click moves to the next match, wrapping round the sheet after the last one.
    FindNextWindow next(*book);
    for (int step = 1; step < kSteps; ++step) {
        click(next, "findNext");
        windowWalk.push_back(active());
    }
    EXPECT_EQ(windowWalk, engineWalk);
    EXPECT_FALSE(model::errorPending());
}

INSTANTIATE_TEST_SUITE_P(
    , FindNextWalk,
    testing::Values(WalkCase{"ByLines", editing::SearchOrder::Lines, "ab", false},
                    WalkCase{"ByColumns", editing::SearchOrder::Columns, "ab", false},
                    WalkCase{"ByColumnsWithWildcards", editing::SearchOrder::Columns, "a?y", true}),
    [](const testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

// Ticking the case box changes the shared setting before any search. Cancel leaves the active cell
// alone but keeps the typed fields for the next dialog, which opens with the text selected.
TEST_F(FindDialogs, FindKeepsItsFieldsAndTheCheckBoxesChangeTheirSettingsAtOnce) {
    type(3, 3, "Cab");
    selectCell(0, 0);
    {
        FindDialog dialog(*book);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Find"));
        child<QCheckBox>(dialog, "caseSensitive")->setChecked(true);
        EXPECT_TRUE(editing::searchSettings().caseSensitive);
        child<QLineEdit>(dialog, "findText")->setText(QStringLiteral("ab"));
        // Index 1 of Look in is Formulas, as the reopened dialog shows.
        child<QComboBox>(dialog, "lookIn")->setCurrentIndex(1);
        click(dialog, "cancel");
    }
    EXPECT_EQ(active(), (Cell{0, 0}));
    FindDialog again(*book);
    saveShot(again, "find-find");
    auto* text = child<QLineEdit>(again, "findText");
    EXPECT_EQ(text->text(), QStringLiteral("ab"));
    EXPECT_EQ(text->selectedText(), QStringLiteral("ab"));
    EXPECT_EQ(child<QComboBox>(again, "lookIn")->currentText(), QStringLiteral("Formulas"));
    EXPECT_TRUE(child<QCheckBox>(again, "caseSensitive")->isChecked());
    EXPECT_EQ(child<QCheckBox>(again, "wildcards")->text(), QStringLiteral("?,* are wildcards"));
    // Cab at D4 contains ab in matching case, so Find moves there.
    click(again, "find");
    EXPECT_TRUE(again.found());
    EXPECT_EQ(active(), (Cell{3, 3}));
}

TEST_F(FindDialogs, NothingFoundIsReportedAndTheActiveCellStays) {
    type(1, 1, "here");
    selectCell(2, 2);
    FindDialog dialog(*book);
    child<QLineEdit>(dialog, "findText")->setText(QStringLiteral("nowhere"));
    std::string message;
    // Captures the text of the next message box so the report can be compared.
    readNextMessage(message);
    click(dialog, "find");
    EXPECT_FALSE(dialog.found());
    EXPECT_EQ(message, "Tovi: No matching data found.");
    EXPECT_EQ(active(), (Cell{2, 2}));
    EXPECT_FALSE(model::errorPending());
}

TEST_F(FindDialogs, TheFindCommandOpensTheFindWindowAndThenFindNext) {
    type(1, 1, "one");
    type(1, 3, "done");
    selectCell(0, 0);
    // showCommandDialog blocks in modal loops, so the answers are queued. The outer one runs
    // inside the Find dialog's loop and queues the inner one before clicking Find. The inner one
    // then runs inside the Find Next window that the click opens.
    QTimer::singleShot(0, [] {
        auto* dialog = dynamic_cast<FindDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QTimer::singleShot(0, [] {
            auto* next = dynamic_cast<FindNextWindow*>(QApplication::activeModalWidget());
            ASSERT_NE(next, nullptr);
            saveShot(*next, "find-findnext");
            // From B2, Find Next goes on to B4, whose "done" contains "one".
            click(*next, "findNext");
            next->reject();
        });
        child<QLineEdit>(*dialog, "findText")->setText(QStringLiteral("one"));
        click(*dialog, "find");
    });
    EXPECT_TRUE(showCommandDialog(nullptr, *book, static_cast<int>(engine::Command::Find)));
    EXPECT_EQ(active(), (Cell{1, 3}));
}

// ---- Replace
// -------------------------------------------------------------------------------------

TEST_F(FindDialogs, ReplaceReplacesTheFirstOccurrenceAndReplaceAllEveryOne) {
    // B2 holds 11 and the find text is 1. Replace All changes both 1s, giving 22. Replace in the
    // offer window changes only the first, giving 21. Find Next changes nothing.
    const struct {
        const char* window;
        const char* button;
        const char* result;
    } cases[] = {{"dialog", "replaceAll", "22"},
                 {"offer", "replace", "21"},
                 {"offer", "replaceAll", "22"},
                 {"offer", "findNext", "11"}};
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.window) + " " + test.button);
        type(1, 1, "11");
        selectCell(0, 0);
        ReplaceDialog dialog(*book);
        saveShot(dialog, "find-replace");
        child<QLineEdit>(dialog, "findText")->setText(QStringLiteral("1"));
        child<QLineEdit>(dialog, "replaceText")->setText(QStringLiteral("2"));
        // From the dialog, Replace All ends with nothing left found. From the offer window, the
        // single match ends the command and hides the window.
        if (std::string(test.window) == "dialog") {
            click(dialog, test.button);
            EXPECT_FALSE(dialog.found());
        } else {
            click(dialog, "findNext");
            ASSERT_TRUE(dialog.found());
            ReplaceNextWindow offer(*book);
            offer.show();
            saveShot(offer, "find-replacenext");
            click(offer, test.button);
            EXPECT_FALSE(offer.isVisible()) << "one cell: the command ends after it";
        }
        EXPECT_EQ(shown(1, 1), test.result);
        // Replace searches formulas and leaves Look in set that way.
        EXPECT_EQ(editing::searchSettings().lookIn, editing::LookIn::Formulas);
        EXPECT_FALSE(model::errorPending());
    }
    // The last case replaced nothing, so the newest undo step is the typing of 11 into B2.
    EXPECT_EQ(undoLabel(), "Undo Typing in B2");
}

TEST_F(FindDialogs, ReplaceOneGoesOnToTheNextFoundCell) {
    // A1 refers to A2, A2 holds 5, and A3 holds the text A2. So the formulas of A1 and A3 contain
    // A2, while A2's does not.
    type(0, 0, "=A2+1");
    type(0, 1, "5");
    type(0, 2, "A2");
    selectCell(0, 0);
    ReplaceDialog dialog(*book);
    child<QLineEdit>(dialog, "findText")->setText(QStringLiteral("A2"));
    child<QLineEdit>(dialog, "replaceText")->setText(QStringLiteral("A3"));
    click(dialog, "findNext");
    ASSERT_TRUE(dialog.found());
    EXPECT_EQ(active(), (Cell{0, 0}));
    ReplaceNextWindow offer(*book);
    offer.show();
    // Replacing in A1 gives =A3+1 and moves on to A3, with the window still open.
    click(offer, "replace");
    EXPECT_TRUE(offer.isVisible());
    EXPECT_EQ(active(), (Cell{0, 2}));
    std::u16string formula = editing::searchedText(sheet(), 0, 0, editing::LookIn::Formulas);
    EXPECT_EQ(QString::fromStdU16String(formula), QStringLiteral("=A3+1"));
    // No match is left after A3, so Find Next closes the offer window without changing A3.
    click(offer, "findNext");
    EXPECT_FALSE(offer.isVisible());
    EXPECT_EQ(shown(0, 2), "A2");
}

TEST_F(FindDialogs, ReplaceWithAnEmptyFindTextIsRefused) {
    type(1, 1, "text");
    ReplaceDialog dialog(*book);
    // An empty find text matches nothing. Replace All reports no match and leaves B2 as it was.
    child<QLineEdit>(dialog, "findText")->clear();
    std::string message;
    readNextMessage(message);
    click(dialog, "replaceAll");
    EXPECT_EQ(message, "Tovi: No matching data found.");
    EXPECT_EQ(shown(1, 1), "text");
}

// ---- Go to
// ---------------------------------------------------------------------------------------

TEST_F(FindDialogs, GoToSelectsAReferenceOnItsSheet) {
    GoToDialog dialog(*book);
    dialog.show();
    saveShot(dialog, "find-goto");
    // Sheet2 is the sheet at index 1. C5:D6 makes C5 (column 2, row 4) active and D6 (column 3,
    // row 5) the end of the selection.
    child<QLineEdit>(dialog, "reference")->setText(QStringLiteral("Sheet2!C5:D6"));
    dialog.accept();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(sheet().index(), 1);
    EXPECT_EQ(active(), (Cell{2, 4}));
    const model::RangeRef& selection = sheet().view().selection;
    EXPECT_EQ(selection.lastColumn, 3);
    EXPECT_EQ(selection.lastRow, 5);
}

TEST_F(FindDialogs, GoToRefusesATextThatIsNoReferenceAndStaysOpen) {
    selectCell(1, 1);
    GoToDialog dialog(*book);
    dialog.show();
    // A text that does not parse as a reference reports the parser's message. The dialog stays
    // open and the active cell is unchanged.
    child<QLineEdit>(dialog, "reference")->setText(QStringLiteral("no reference"));
    std::string message;
    readNextMessage(message);
    dialog.accept();
    EXPECT_EQ(message, "Tovi: Unexpected token");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(active(), (Cell{1, 1}));
    EXPECT_FALSE(model::errorPending());
    // Closes the dialog that the refused accept left open.
    dialog.reject();
}

} // namespace
} // namespace vexa::shell
