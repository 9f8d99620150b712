#pragma once
// The outline bars around the grid: while the active sheet has row levels, a bar beside the row
// titles with a detail button at every summary row shown; while it has column levels, a bar
// above the column titles with one at every summary column. The corner between them holds the
// level buttons 1 to the depth + 1. A detail button shows plus while its detail is hidden and
// minus while it is shown, and a tap on it runs Show Detail or Hide Detail. The level buttons
// run nothing: Show Levels does nothing in form mode, which this program always runs in.

#include "editing/outline.h"

#include <QWidget>

#include <utility>
#include <vector>

namespace vexa::shell {

class GridView;

class OutlineBars final : public QWidget {
    Q_OBJECT
public:
    // Holds the grid, which it lays out inside the bars.
    explicit OutlineBars(GridView& grid, QWidget* parent = nullptr);

    // The active sheet's depths afresh: the bars' room, and a repaint.
    void refresh();

    // Where the buttons are, in this widget: level 1 and up, and the detail button of a summary
    // row (column); empty when there is none or it is not shown.
    QRect levelButton(bool columns, int level) const;
    QRect detailButton(bool columns, int summary) const;

signals:
    // A detail button showed or hid lines.
    void workbookChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct Room {
        int left = 0; // the row bar's width, with the column levels' strip
        int top = 0;  // the column bar's height, with the row levels' strip
    };
    Room room() const;
    // The buttons of the summary lines the grid shows, with their rectangles.
    std::vector<std::pair<editing::DetailButton, QRect>> shownDetailButtons(bool columns) const;
    // Where a line of the grid lies along the bar: its first pixel and its size in this widget.
    std::pair<int, int> lineSpan(bool columns, int line) const;
    // Where the bracket of a shown detail begins along the bar.
    int detailStart(bool columns, int firstDetail) const;

    GridView& grid_;
};

} // namespace vexa::shell
