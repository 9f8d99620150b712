// The document page driven as a user drives it: taps, holds and keys on the grid, typing in
// place, the tasks those gestures run, and what a tap through a cell must leave alone.
#include "editing/format_commands.h"

#include "shell/document_view.h"

#include "shell/edit_bar.h"
#include "shell/grid_view.h"

#include "editing/navigation.h"
#include "formula/cell_entry.h"
#include "model/model.h"
#include "platform/platform.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vexa::shell {
namespace {

std::u16string u16(const char* text) {
    return QString::fromUtf8(text).toStdU16String();
}

class DocumentViewTest : public testing::Test {
protected:
    // Any leftover workbook is destroyed first. The view is shown and exposed before the workbook
    // is shown, so the grid has real cell rectangles for the taps, and tasks are enabled so bound
    // tasks run.
    void SetUp() override {
        model::clearError();
        model::destroyCurrentWorkbook();
        book = &model::createWorkbook(1);
        editing::clearHistory();
        view = std::make_unique<DocumentView>(host);
        view->resize(640, 480);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        view->setTasksEnabled(true);
        view->showWorkbook();
    }
    void TearDown() override {
        // The view goes first; the workbook stays until the next SetUp destroys it.
        view.reset();
        editing::clearHistory();
        model::clearError();
    }

    GridView& grid() { return *view->grid(); }
    model::Sheet& sheet() { return *book->activeSheet(); }
    // Parses a name such as B2; a name that does not parse falls back to a default CellPosition.
    static formula::CellPosition at(const char* cell) {
        return formula::parseCellName(u16(cell)).value_or(formula::CellPosition{});
    }
    static model::RangeRef range(const char* first, const char* last) {
        const formula::CellPosition a = at(first);
        const formula::CellPosition b = at(last);
        // RangeRef takes rows before columns, so each position is split into that order with
        // narrowing casts.
        return model::RangeRef{
            static_cast<std::uint16_t>(a.row), static_cast<std::int16_t>(a.column),
            static_cast<std::uint16_t>(b.row), static_cast<std::int16_t>(b.column)};
    }
    // Formats the cells with the protection bits through the Format Cells command.
    void protect(const char* first, const char* last, bool locked, bool hidden) {
        // Selection first, since Format Cells works on the selected range; only the Protection
        // group is marked among the format's groups.
        sheet().view().selection = range(first, last);
        editing::CellFormat format = editing::cellFormatOf(*book, 0);
        model::setLocked(format.style, locked);
        model::setFormulaHidden(format.style, hidden);
        format.groups.set(static_cast<std::size_t>(editing::FormatGroup::Protection));
        ASSERT_TRUE(editing::formatCells(*book, format));
        // Selection and active cell go back to A1 and the history is emptied, so protecting is not
        // an undo step a test could see.
        sheet().view().selection = range("A1", "A1");
        sheet().view().activeColumn = 0;
        sheet().view().activeRow = 0;
        editing::clearHistory();
    }
    void put(const char* cell, const char* text) {
        ASSERT_TRUE(formula::enterCell(*book, 0, at(cell).column, at(cell).row, u16(text)).ok);
    }
    std::string text(const char* cell) {
        std::u16string shown;
        sheet().textAt(at(cell).column, at(cell).row, shown);
        return QString::fromStdU16String(shown).toStdString();
    }
    std::string active() {
        const model::SheetView& v = sheet().view();
        return QString::fromStdU16String(
                   editing::pointedReference(
                       model::RangeRef{v.activeRow, v.activeColumn, v.activeRow, v.activeColumn}))
            .toStdString();
    }
    QPoint centre(const char* cell) {
        return grid().cellRect(at(cell).column, at(cell).row).center();
    }
    void tap(const char* cell, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(grid().viewport(), button, {}, centre(cell));
    }
    void bindTask(model::TaskEvent event, const char* cell, const char* code) {
        model::Task task;
        task.name = u"Bound";
        // Names run BoundA, BoundB and on, from the count of tasks already present, which keeps
        // them distinct.
        task.name += static_cast<char16_t>(u'A' + book->tasks().size());
        task.code = u16(code);
        task.event = event;
        task.cells.range = range(cell, cell);
        book->tasks().push_back(task);
    }

    platform::HeadlessHost host;
    model::Workbook* book = nullptr;
    std::unique_ptr<DocumentView> view;
};

TEST_F(DocumentViewTest, FormModeRefusesLockedCellsAndStoresTypingInUnlockedOnes) {
    protect("B2", "B5", false, false);
    // Only B2:B5 is unlocked; typing while locked A1 is active opens no edit and stores nothing.
    QTest::keyClick(&grid(), Qt::Key_4);
    EXPECT_FALSE(grid().editOpen());
    EXPECT_EQ(text("A1"), "");
    tap("B2");
    ASSERT_TRUE(grid().editOpen());
    QTest::keyClicks(grid().editor(), "42");
    EXPECT_EQ(view->editBar()->line()->text(), QStringLiteral("42"));
    QTest::keyClick(grid().editor(), Qt::Key_Return);
    EXPECT_FALSE(grid().editOpen());
    EXPECT_EQ(text("B2"), "42");
    // Return stores the text and moves down to B3.
    EXPECT_EQ(active(), "B3");
    EXPECT_EQ(engine::commandLabel(*book, 40006), u"Undo Typing in B2");
}

TEST_F(DocumentViewTest, TabWalksTheUnlockedCellsAndWraps) {
    protect("B2", "B5", false, false);
    put("B2", "1");
    put("B3", "2");
    put("B4", "3");
    put("B5", "4");
    book->setModified(false);
    // Tab from locked A1 goes to the first unlocked cell, B2, opening an edit with its text
    // selected; from B5 it wraps to B2.
    QTest::keyClick(&grid(), Qt::Key_Tab);
    EXPECT_EQ(active(), "B2");
    ASSERT_TRUE(grid().editOpen());
    EXPECT_EQ(grid().editor()->selectedText(), QStringLiteral("1"));
    for (const char* next : {"B3", "B4", "B5", "B2"}) {
        QTest::keyClick(grid().editor(), Qt::Key_Tab);
        EXPECT_EQ(active(), next);
        EXPECT_TRUE(grid().editOpen()) << next;
    }
    // Walking the cells without typing stores nothing: no modification and no undo step.
    EXPECT_FALSE(book->modified());
    EXPECT_FALSE(editing::history().canUndo());
}

TEST_F(DocumentViewTest, ATapOnACellTasksIconRunsItsTask) {
    put("B2", "Go#Icon:1#Task:Set(D4,7)");
    grid().showSheet();
    const QRect cell = grid().cellRect(1, 1);
    // A tap 3 pixels inside the right edge only moves to the cell; one 4 pixels inside the left
    // edge hits the icon and runs Set(D4,7).
    QTest::mouseClick(grid().viewport(), Qt::LeftButton, {},
                      QPoint(cell.right() - 3, cell.center().y()));
    EXPECT_EQ(text("D4"), "");
    QTest::mouseClick(grid().viewport(), Qt::LeftButton, {},
                      QPoint(cell.left() + 4, cell.center().y()));
    EXPECT_EQ(text("D4"), "7");
}

TEST_F(DocumentViewTest, AHoldShowsTheCellMenuUnlessAHoldTaskRuns) {
    QString shown;
    // Queued 200 ms ahead so it finds the menu the right tap opens; each action is listed with +
    // if enabled and - if not, and the menu is closed.
    QTimer::singleShot(200, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* action : menu->actions())
                shown += action->text() + (action->isEnabled() ? "+" : "-") + ";";
            menu->close();
        }
    });
    tap("C3", Qt::RightButton);
    // With nothing copied, Cut and Paste are off while Copy and Clear Contents are on.
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Cut-;Copy+;Paste-;Clear Contents+;")))
        << shown.toStdString();
    bindTask(model::TaskEvent::Hold, "B2", "Set(D4,9)");
    QTest::mousePress(grid().viewport(), Qt::LeftButton, {}, centre("B2"));
    // Holding past GridView::kHoldMilliseconds makes a hold; B2's Hold task runs in place of the
    // menu, and no edit opens.
    QTest::qWait(GridView::kHoldMilliseconds + 200);
    QTest::mouseRelease(grid().viewport(), Qt::LeftButton, {}, centre("B2"));
    EXPECT_EQ(text("D4"), "9");
    EXPECT_FALSE(grid().editOpen());
}

TEST_F(DocumentViewTest, TitleTapsSelectWholeLinesAndAHoldThereShowsTheirMenu) {
    sheet().view().titlesShown = true;
    view->showWorkbook();
    const QRect c3 = grid().cellRect(2, 2);
    // y 2 falls in the column titles above C3, and x 2 in the row titles beside it.
    QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, QPoint(c3.center().x(), 2));
    // A column tap selects C1:C65536, all rows; a row tap selects A3:IV3, all columns.
    EXPECT_EQ(sheet().view().selection, range("C1", "C65536"));
    QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, QPoint(2, c3.center().y()));
    EXPECT_EQ(sheet().view().selection, range("A3", "IV3"));
    QStringList items;
    QTimer::singleShot(200, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* action : menu->actions())
                items << action->text();
            menu->close();
        }
    });
    // A right tap on the column title lists Column Width... but not Row Height..., and keeps the
    // column selected.
    QTest::mouseClick(grid().viewport(), Qt::RightButton, {}, QPoint(c3.center().x(), 2));
    EXPECT_TRUE(items.contains(QStringLiteral("Column Width...")));
    EXPECT_FALSE(items.contains(QStringLiteral("Row Height...")));
    EXPECT_EQ(sheet().view().selection, range("C1", "C65536"));
}

// Tapping through a cell whose formula is hidden, or whose format shows its value otherwise
// than typed, must not change it, mark the workbook modified or run its "New value in" task.
TEST_F(DocumentViewTest, TappingThroughACellChangesNothing) {
    protect("B2", "C3", false, false);
    // B2:C3 are unlocked; B3 is unlocked with its formula hidden.
    protect("B3", "B3", false, true);
    put("B2", "12.5%");
    put("B3", "=1+2");
    // Each of the three shows otherwise than typed: 12.5% as 12.50%, =1+2 as 3, and a date in its
    // format.
    put("C2", "1/2/2020");
    bindTask(model::TaskEvent::NewValue, "B2", "Set(E9,1)");
    bindTask(model::TaskEvent::NewValue, "B3", "Set(E9,1)");
    bindTask(model::TaskEvent::NewValue, "C2", "Set(E9,1)");
    book->setModified(false);
    grid().showSheet();
    for (const char* cell : {"B2", "B3", "C2"}) {
        // Each tap opens an edit on the unlocked cell, and the tap on C3 ends it without typing,
        // so nothing may be stored.
        tap(cell);
        ASSERT_TRUE(grid().editOpen()) << cell;
        tap("C3");
    }
    // D1 is locked, so tapping it ends the edit left open on C3.
    tap("D1");
    EXPECT_EQ(text("B2"), "12.50%");
    EXPECT_EQ(text("B3"), "3");
    // Column 1, row 2 is B3, which must keep its formula.
    EXPECT_TRUE(sheet().formulaAt(1, 2) != nullptr);
    EXPECT_EQ(text("E9"), "");
    EXPECT_FALSE(book->modified());
    EXPECT_FALSE(editing::history().canUndo());
    // A real change in B2 still runs its task, so only the untouched taps were kept from running
    // it.
    tap("B2");
    QTest::keyClicks(grid().editor(), "5");
    QTest::keyClick(grid().editor(), Qt::Key_Return);
    EXPECT_EQ(text("E9"), "1");
}

TEST_F(DocumentViewTest, AutoSumAndPointingWriteIntoTheEdit) {
    protect("B2", "B2", false, false);
    sheet().view().activeColumn = 1;
    sheet().view().activeRow = 1;
    // The command opens an edit with =SUM() and the cursor at 5, between the brackets.
    ASSERT_TRUE(view->handleCommand(904));
    ASSERT_TRUE(grid().editOpen());
    EXPECT_EQ(grid().editor()->text(), QStringLiteral("=SUM()"));
    EXPECT_EQ(grid().editor()->cursorPosition(), 5);
    // While that edit is open, tapping D3 points at it, writing D3 into the formula instead of
    // moving.
    tap("D3");
    EXPECT_TRUE(grid().editOpen());
    EXPECT_EQ(grid().editor()->text(), QStringLiteral("=SUM(D3)"));
    EXPECT_EQ(view->editBar()->line()->text(), QStringLiteral("=SUM(D3)"));
    // This command stores the edit; D3 is empty, so B2 shows 0.
    ASSERT_TRUE(view->handleCommand(9100));
    EXPECT_FALSE(grid().editOpen());
    EXPECT_EQ(text("B2"), "0");
}

TEST_F(DocumentViewTest, SheetTabsSwitchTheActiveSheet) {
    model::destroyCurrentWorkbook();
    // A second sheet needs a new workbook, and showWorkbook rebuilds the tabs from it.
    book = &model::createWorkbook(2);
    view->showWorkbook();
    ASSERT_EQ(view->sheetTabs()->count(), 2);
    view->sheetTabs()->setCurrentIndex(1);
    EXPECT_EQ(book->activeSheet()->index(), 1);
}

// The edit bar's Quick Entry stores the chosen text as typing would and moves on; its Insert
// Function starts an edit with the chosen call.
TEST_F(DocumentViewTest, EditBarDialogsStoreAndInsertThroughTheEdit) {
    // Only B1:B5 is unlocked; B3, below pear and apple, is made active.
    protect("B1", "B5", false, false);
    put("B1", "pear");
    put("B2", "apple");
    sheet().view().activeColumn = 1;
    sheet().view().activeRow = 2;
    // Accepts whatever modal dialog is active 20 ms later, which is the one the next command
    // shows.
    const auto acceptWhenShown = [] {
        QTimer::singleShot(20, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->accept();
        });
    };
    acceptWhenShown();
    ASSERT_TRUE(view->handleCommand(EditBar::kQuickEntry));
    // Accepting Quick Entry as shown stores apple in B3, as typing would, and moves on to B4.
    EXPECT_EQ(text("B3"), "apple");
    EXPECT_EQ(active(), "B4");
    EXPECT_TRUE(book->modified());

    acceptWhenShown();
    ASSERT_TRUE(view->handleCommand(EditBar::kInsertFunction));
    ASSERT_TRUE(grid().editOpen());
    // Only the shape is checked, an = at the start and ) at the end, whatever call is offered
    // first.
    const std::u16string line = grid().editLine().text;
    EXPECT_EQ(line.front(), u'=');
    EXPECT_EQ(line.substr(line.size() - 1), u")");
}

} // namespace
} // namespace vexa::shell
