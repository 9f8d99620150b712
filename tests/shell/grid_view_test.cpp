// The grid's geometry on the screen: frozen bands that stay while the sheet scrolls, Page Down
// by the rows the window shows, and a picture of a formatted sheet.
#include "editing/format_commands.h"

#include "shell/grid_view.h"

#include "shell/qt_font_metrics.h"

#include "editing/navigation.h"
#include "formula/cell_entry.h"
#include "model/model.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace vexa::shell {
namespace {

// Each test shows a 500 by 400 grid over a fresh workbook and waits until the window is exposed,
// so cell rectangles come from real window geometry.
class GridViewTest : public testing::Test {
protected:
    void SetUp() override {
        model::clearError();
        // A workbook left by the previous test is destroyed here, because TearDown does not
        // destroy it.
        model::destroyCurrentWorkbook();
        book = &model::createWorkbook(1);
        editing::clearHistory();
        // Qt font metrics are installed before the grid is shown and measured.
        installQtFontMetrics();
        grid.resize(500, 400);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        grid.showSheet();
    }
    void TearDown() override {
        editing::clearHistory();
        model::clearError();
    }
    model::Sheet& sheet() { return *book->activeSheet(); }
    // Only the active cell moves; the selection stays as it is.
    void activate(int column, int row) {
        sheet().view().activeColumn = static_cast<std::int16_t>(column);
        sheet().view().activeRow = static_cast<std::uint16_t>(row);
    }
    void put(int column, int row, const char16_t* text) {
        ASSERT_TRUE(formula::enterCell(*book, 0, column, row, text).ok);
    }

    // Declared before the grid, so the host is built first and outlives it: members are destroyed
    // in reverse order.
    platform::HeadlessHost host;
    model::Workbook* book = nullptr;
    GridView grid{host};
};

TEST_F(GridViewTest, FrozenTitlesStayWhileTheSheetScrolls) {
    sheet().view().titlesShown = true;
    activate(3, 4); // D5
    // Freezing with D5 active fixes rows 0 to 3 and columns 0 to 2. D5 is then the first scrolling
    // cell, just right of and below C4.
    editing::freezeTitles(sheet(), true);
    grid.showSheet();
    const QRect a1 = grid.cellRect(0, 0);
    const QRect c4 = grid.cellRect(2, 3);
    const QRect d5 = grid.cellRect(3, 4);
    ASSERT_FALSE(d5.isNull());
    EXPECT_EQ(d5.topLeft(), QPoint(c4.right() + 1, c4.bottom() + 1));
    // Scroll bar values are row and column numbers: 200 and 20 become the view's top row and left
    // column.
    grid.verticalScrollBar()->setValue(200);
    grid.horizontalScrollBar()->setValue(20);
    EXPECT_EQ(sheet().view().topRow, 200);
    EXPECT_EQ(sheet().view().leftColumn, 20);
    EXPECT_EQ(grid.cellRect(0, 0), a1);
    EXPECT_EQ(grid.cellRect(2, 3), c4);
    // D5 has scrolled out of sight, and cell (20, 200) now sits where D5 was.
    EXPECT_TRUE(grid.cellRect(3, 4).isNull());
    EXPECT_EQ(grid.cellRect(20, 200).topLeft(), d5.topLeft());
    // cellAt maps a point back to a cell: inside the frozen band it gives the frozen cell, in the
    // scrolling part the scrolled one.
    const auto frozen = grid.cellAt(c4.center());
    ASSERT_TRUE(frozen);
    EXPECT_EQ(frozen->column, 2);
    EXPECT_EQ(frozen->row, 3);
    const auto scrolled = grid.cellAt(d5.center());
    ASSERT_TRUE(scrolled);
    EXPECT_EQ(scrolled->column, 20);
    EXPECT_EQ(scrolled->row, 200);
    EXPECT_FALSE(grid.cellAt(QPoint(1, 1)));
}

// Ink in the cell's rectangle of a fresh picture of the grid.
bool inked(GridView& grid, int column, int row) {
    // cellRect is in viewport coordinates, so only the viewport is grabbed.
    const QImage shot = grid.viewport()->grab().toImage();
    // Shrinking by 3 pixels left and right and 2 top and bottom keeps gridlines and cell edges out
    // of the search. Any pixel darker than grey 100 counts as ink.
    const QRect cell = grid.cellRect(column, row).adjusted(3, 2, -3, -2);
    for (int x = cell.left(); x <= cell.right(); ++x) {
        for (int y = cell.top(); y <= cell.bottom(); ++y) {
            if (qGray(shot.pixel(x, y)) < 100)
                return true;
        }
    }
    return false;
}

TEST_F(GridViewTest, ATextFlowsIntoViewFromAColumnScrolledAway) {
    put(0, 0, u"A heading long enough to cover three columns at least");
    grid.showSheet();
    ASSERT_TRUE(inked(grid, 1, 0));
    // After one column scrolls away, A1 is out of view, but its text must still be drawn over B1;
    // B2 stays empty.
    grid.horizontalScrollBar()->setValue(1);
    EXPECT_TRUE(inked(grid, 1, 0));
    EXPECT_FALSE(inked(grid, 1, 1));
}

TEST_F(GridViewTest, PageDownMovesByTheRowsTheWindowShows) {
    const int rowHeight = grid.cellRect(0, 0).height();
    // Chrome is the widget height outside the viewport. The resize leaves room for 11.5 rows, and
    // pageViewport counts the partly shown row, giving 12.
    const int chrome = grid.height() - grid.viewport()->height();
    grid.resize(500, chrome + 12 * rowHeight - rowHeight / 2);
    // Lets the resize reach the viewport before pageViewport is read.
    QApplication::processEvents();
    ASSERT_EQ(grid.pageViewport().rows, 12);
    QTest::keyClick(&grid, Qt::Key_PageDown);
    // From row 0 Page Down lands on row 11; from row 29 Page Up lands on row 16.
    EXPECT_EQ(sheet().view().activeRow, 11);
    activate(0, 29);
    QTest::keyClick(&grid, Qt::Key_PageUp);
    EXPECT_EQ(sheet().view().activeRow, 16);
}

TEST_F(GridViewTest, AFormattedSheetIsDrawn) {
    sheet().view().titlesShown = true;
    put(0, 0, u"A long heading that flows");
    put(1, 2, u"12.5");
    put(2, 2, u"true");
    put(0, 3, u"Right");
    sheet().view().selection = model::RangeRef{3, 0, 3, 0};
    // Bold goes to A4 (row 3, column 0), selected through the view.
    ASSERT_TRUE(editing::switchBold(*book));
    // The format keeps whatever group bits cellFormatOf gives. The fill and border-line bits are
    // added, and it is applied to B3, which is selected after the format is read.
    editing::CellFormat format = editing::cellFormatOf(*book, 0);
    model::chooseFillColour(format.style, 7); // yellow
    model::setBorderStyle(format.style, model::BorderSide::Bottom, 1);
    format.groups.set(static_cast<std::size_t>(editing::FormatGroup::Fill));
    format.groups.set(static_cast<std::size_t>(editing::FormatGroup::BorderLines));
    sheet().view().selection = model::RangeRef{2, 1, 2, 1};
    ASSERT_TRUE(editing::formatCells(*book, format));
    grid.showSheet();
    // The whole widget is grabbed, so viewport offsets are added to cell rectangles below. The
    // picture is also written to a file for viewing by eye.
    const QImage shot = grid.grab().toImage();
    shot.save(QStringLiteral("/tmp/grid-shot.png"));
    // Text is drawn in black over the first cell, and the yellow fill shows where it was put.
    const QRect heading = grid.cellRect(0, 0);
    bool ink = false;
    for (int x = heading.left(); x < heading.right() && !ink; ++x) {
        for (int y = heading.top(); y < heading.bottom() && !ink; ++y)
            ink = qGray(shot.pixel(x + grid.viewport()->x(), y + grid.viewport()->y())) < 100;
    }
    EXPECT_TRUE(ink);
    // Two pixels in from B3's corner, clear of gridlines, must be pure yellow.
    const QPoint filled = grid.cellRect(1, 2).topLeft() + QPoint(2, 2) + grid.viewport()->pos();
    EXPECT_EQ(QColor(shot.pixel(filled)), QColor(255, 255, 0));
}

} // namespace
} // namespace vexa::shell
