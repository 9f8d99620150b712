// The outline on the screen: the "Group" question of Group and Ungroup for a selection that is
// neither whole rows nor whole columns, and the outline bars beside the grid with their level
// buttons and the detail buttons that hide and show the detail lines. With VEXA_DIALOG_SHOTS
// naming a folder, the Group dialog and the document page with its bars are saved there.
#include "dialog_driving.h"
#include "shell/command_dialogs.h"
#include "shell/document_view.h"
#include "shell/grid_view.h"
#include "shell/outline_bar.h"

#include "editing/editing.h"
#include "editing/outline.h"
#include "engine/commands.h"
#include "formula/cell_entry.h"
#include "model/model.h"
#include "platform/platform.h"

#include <QApplication>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace vexa::shell {
namespace {

using namespace test;
using engine::Command;

class OutlineScreen : public testing::Test {
protected:
    void SetUp() override {
        model::clearError();
        model::destroyCurrentWorkbook();
        book = &model::createWorkbook(1);
        editing::clearHistory();
    }
    void TearDown() override {
        view.reset();
        editing::clearHistory();
        model::destroyCurrentWorkbook();
        model::clearError();
    }
    model::Sheet& sheet() { return *book->activeSheet(); }
    void select(const model::RangeRef& range) {
        sheet().view().selection = range;
        sheet().view().activeRow = range.firstRow;
        sheet().view().activeColumn = range.firstColumn;
    }
    // Lines 2 to 4 (1 to 3 from 0) grouped under the summary line 5, the rest ungrouped.
    void groupDetail(bool columns) {
        // RangeRef runs first row, first column, last row, last column, so {0, 1, kLastRow, 3} is
        // columns B to D over every row and {1, 0, 3, kLastColumn} is rows 2 to 4 across every
        // column.
        select(columns ? model::RangeRef{0, 1, model::kLastRow, 3}
                       : model::RangeRef{1, 0, 3, model::kLastColumn});
        // An ASSERT in a void helper returns only from the helper, and the calling test carries
        // on.
        ASSERT_TRUE(editing::groupOutline(*book, columns));
        select(model::RangeRef{0, 0, 0, 0});
    }
    void showView() {
        view = std::make_unique<DocumentView>(host);
        view->resize(640, 480);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        view->showWorkbook();
    }
    OutlineBars& bars() { return *view->outlineBars(); }
    bool hidden(bool columns, int line) {
        return columns ? sheet().isColumnHidden(line) : sheet().isRowHidden(line);
    }
    int level(bool columns, int line) {
        return columns ? sheet().columnOutlineLevel(line) : sheet().rowOutlineLevel(line);
    }

    platform::HeadlessHost host;
    model::Workbook* book = nullptr;
    std::unique_ptr<DocumentView> view;
};

TEST_F(OutlineScreen, TheGroupDialogsChoiceGroupsRowsOrColumns) {
    // All cases act in turn on one sheet, so the Ungroup cases take away the level the Group cases
    // gave and the expected level falls from 1 to 0.
    const struct {
        Command command;
        const char* choice;
        bool columns;
        int level;
    } cases[] = {
        {Command::Group, "rows", false, 1},
        {Command::Group, "columns", true, 1},
        {Command::Ungroup, "rows", false, 0},
        {Command::Ungroup, "columns", true, 0},
    };
    // Only the first case saves the dialog, after its "rows" button has been clicked.
    bool shot = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.choice) + (c.command == Command::Group ? " grouped" : ""));
        // B2:C3 is neither whole rows nor whole columns, so the command asks which to group.
        select(model::RangeRef{1, 1, 2, 2}); // B2:C3
        // The answer is registered before the command opens its modal dialog, which would
        // otherwise wait for input.
        answerNextDialog([&](QDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle().toStdString(), "Group");
            EXPECT_TRUE(child<QRadioButton>(dialog, "rows")->isChecked()) << "rows come first";
            child<QRadioButton>(dialog, c.choice)->click();
            if (!shot)
                saveShot(dialog, "group-dialog");
            shot = true;
            press(dialog, QDialogButtonBox::Ok);
        });
        EXPECT_TRUE(showCommandDialog(nullptr, *book, static_cast<int>(c.command)));
        for (const int line : {1, 2})
            EXPECT_EQ(level(c.columns, line), c.level) << line;
    }
    // Row 4 (3 from 0), just below the selection, never took a level.
    EXPECT_EQ(level(false, 3), 0) << "only the selection's lines";
}

TEST_F(OutlineScreen, CancelGroupsNothing) {
    select(model::RangeRef{1, 1, 2, 2});
    answerNextDialog([](QDialog& dialog) { press(dialog, QDialogButtonBox::Cancel); });
    // Cancelling still counts as the dialog having been shown; only the outline stays untouched.
    EXPECT_TRUE(showCommandDialog(nullptr, *book, static_cast<int>(Command::Group)));
    EXPECT_EQ(sheet().rowOutlineDepth(), 0);
    EXPECT_EQ(sheet().columnOutlineDepth(), 0);
}

TEST_F(OutlineScreen, TheBarsShowTheirButtonsAndTheDetailButtonsHideAndShowTheDetail) {
    for (const bool columns : {false, true}) {
        SCOPED_TRACE(columns ? "columns" : "rows");
        groupDetail(columns);
        sheet().view().titlesShown = true;
        for (int line = 1; line <= 4; ++line) {
            const int column = columns ? line : 0;
            const int row = columns ? 0 : line;
            // enterCell takes the sheet index, then the column, then the row.
            ASSERT_TRUE(formula::enterCell(*book, 0, column, row,
                                           line < 4 ? u"10" : u"=SUM(A2:A4)+SUM(B1:D1)")
                            .ok);
        }
        showView();
        // One level and the level that shows everything; no bar the other way.
        EXPECT_FALSE(bars().levelButton(columns, 1).isEmpty());
        EXPECT_FALSE(bars().levelButton(columns, 2).isEmpty());
        // One grouped level gives buttons 1 and 2, and no button 3.
        EXPECT_TRUE(bars().levelButton(columns, 3).isEmpty());
        EXPECT_TRUE(bars().levelButton(!columns, 1).isEmpty());
        EXPECT_TRUE(bars().detailButton(columns, 3).isEmpty()) << "a detail line";
        const QRect button = bars().detailButton(columns, 4);
        ASSERT_FALSE(button.isEmpty());
        // The button lies beside (above) its summary line.
        const QRect summary = columns ? view->grid()->cellRect(4, 0) : view->grid()->cellRect(0, 4);
        const QPoint centre = view->grid()->viewport()->mapTo(&bars(), summary.center());
        EXPECT_LE(std::abs((columns ? button.center().x() : button.center().y()) -
                           (columns ? centre.x() : centre.y())),
                  1);
        if (!columns)
            saveShot(*view, "outline-bar");

        QTest::mouseClick(&bars(), Qt::LeftButton, {}, button.center());
        for (const int line : {1, 2, 3})
            EXPECT_TRUE(hidden(columns, line)) << line;
        EXPECT_FALSE(hidden(columns, 4));
        EXPECT_EQ(editing::history().undoLabel(), u"Undo Hide Detail");

        // The button's rectangle is read again after the first click rather than reusing the
        // earlier one.
        QTest::mouseClick(&bars(), Qt::LeftButton, {}, bars().detailButton(columns, 4).center());
        for (const int line : {1, 2, 3})
            EXPECT_FALSE(hidden(columns, line)) << line;
        EXPECT_EQ(editing::history().undoLabel(), u"Undo Show Detail");

        // The level buttons run nothing: Show Levels does nothing in form mode.
        QTest::mouseClick(&bars(), Qt::LeftButton, {}, bars().levelButton(columns, 1).center());
        EXPECT_FALSE(hidden(columns, 1));
        // The column pass starts from a new view, history and workbook, so the row pass's outline
        // and cells are not carried over.
        view.reset();
        editing::clearHistory();
        book = &model::createWorkbook(1);
    }
}

TEST_F(OutlineScreen, WithoutAnOutlineTheGridHasNoBars) {
    showView();
    EXPECT_EQ(view->grid()->geometry().topLeft(), QPoint(0, 0));
    groupDetail(false);
    // The bars appear only after the view is refreshed and the queued layout events are processed.
    view->refresh();
    QApplication::processEvents();
    EXPECT_GT(view->grid()->geometry().left(), 0) << "room for the row bar";
    EXPECT_GT(view->grid()->geometry().top(), 0) << "and the row level buttons";
}

} // namespace
} // namespace vexa::shell
