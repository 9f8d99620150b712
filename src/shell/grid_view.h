#pragma once
// The grid of the active sheet: painted cell by cell with QPainter from the engine's layout
// (titles, frozen bands, the scrolling area), the keys and taps of the grid, and the in-place
// editor over the active cell. Which cell a key or a tap leads to, whether an edit may start
// and what a commit stores are the engine's answers; this class only shows them.

#include "editing/grid_layout.h"
#include "engine/commands.h"
#include "formula/reference.h"
#include "platform/platform.h"

#include <QAbstractScrollArea>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>

class QLineEdit;
class QPainter;

namespace vexa::shell {

class ValidationOverlay;

class GridView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // How long the stylus rests without moving before a press is a hold.
    static constexpr int kHoldMilliseconds = 600;

    explicit GridView(platform::Host& host, QWidget* parent = nullptr);
    ~GridView() override;

    // The active sheet afresh: sizes, view and scroll bars read again.
    void showSheet();
    // Repaints after the workbook changed; sizes are read again, as rows may have grown.
    void refresh();
    void setTasksEnabled(bool enabled) { tasksEnabled_ = enabled; }

    // A cell's rectangle in the viewport; empty when it is not laid out.
    QRect cellRect(int column, int row) const;
    // The cell under a viewport position; none on the titles.
    std::optional<formula::CellPosition> cellAt(const QPoint& position) const;
    // The rows and columns the viewport shows, as the navigation keys need them.
    editing::Viewport pageViewport() const;

    // ---- the in-place edit ----
    enum class CommitKey { Enter, Tap, Tab, BackTab, Up, Down };
    bool editOpen() const { return edit_.has_value(); }
    QLineEdit* editor() const { return editor_; }
    // Starts editing the active cell: with its contents selected, or replaced by typed text.
    // False when the cell may not be edited so or an edit is open.
    bool startEdit(editing::EditStart how, const std::optional<QString>& typed = std::nullopt);
    // Starts an edit with the text and caret (AutoSum); false on a cell that may not be edited.
    bool startEditWith(const editing::EditLine& line);
    // Stores the edit as the key commits it and carries out the key's move; false when the
    // commit was refused and the edit stays open. True when no edit was open.
    bool commitEdit(CommitKey key);
    void cancelEdit();
    editing::EditLine editLine() const;
    void setEditLine(const editing::EditLine& line);
    // The text the active cell's edit would start with, for the edit line.
    QString activeCellText() const;

signals:
    // The in-place editor's text as the user changes it.
    void editTextEdited(const QString& text);
    void editStateChanged(bool open);
    void activeCellChanged();
    void commandRequested(int number);
    void workbookChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Tab and Shift+Tab walk the form's cells instead of moving the focus.
    bool focusNextPrevChild(bool) override { return false; }

private:
    // What a press landed on.
    enum class Region { None, Cells, ColumnTitles, RowTitles, Corner };
    struct Press {
        Region region = Region::None;
        QPoint position;
        formula::CellPosition cell;
        bool moved = false;
        bool held = false;
        bool pointing = false;
        bool selectLater = false; // pressed inside a selection that a hold would keep
        formula::CellPosition pointedTo;
        int pointedAt = 0; // where the pointed reference starts in the edit text
        int pointedLength = 0;
    };
    struct Edit {
        int sheet = 0;
        formula::CellPosition cell;
        std::u16string start;
    };

    model::Sheet& sheet() const;
    editing::GridMetrics metrics() const;
    void syncScrollBars();
    void scrollTo(int leftColumn, int topRow);
    void ensureVisible(formula::CellPosition cell);
    void viewChanged(); // the active cell or the selection moved
    Region regionAt(const QPoint& position) const;
    // Columns (rows) of the scrolling area that the viewport reaches.
    int lastShownColumn() const;
    int lastShownRow() const;

    // Painting.
    void paintBand(QPainter& painter, int firstColumn, int lastColumn, int firstRow,
                   int lastRow) const;
    void paintRowText(QPainter& painter, int row, int firstColumn, int lastColumn,
                      std::vector<std::uint8_t>& covered) const;
    void paintTitles(QPainter& painter) const;
    void paintSelection(QPainter& painter) const;

    // Gestures.
    void pressCells(QMouseEvent* event, formula::CellPosition cell);
    void pressTitles(QMouseEvent* event, Region region);
    void tap(formula::CellPosition cell, const QPoint& position);
    void hold();
    void showContextMenu(engine::Menus menu, const QPoint& position);
    void selectCell(formula::CellPosition cell);
    void selectRange(formula::CellPosition anchor, formula::CellPosition to);
    void extendPress(const QPoint& position);
    void beginPointing(formula::CellPosition cell);
    void point(formula::CellPosition anchor, formula::CellPosition to);
    bool iconHit(formula::CellPosition cell, const QPoint& position) const;

    // The edit.
    bool openEditor(const QString& text, bool selectAll, int caret);
    void closeEditor();
    void placeEditor();
    bool afterStored(const Edit& edit, CommitKey key);
    void moveByKey(CommitKey key);
    void tabWalk(bool backwards);

    platform::Host& host_;
    editing::GridLayout layout_;
    QLineEdit* editor_;
    std::optional<Edit> edit_;
    Press press_;
    QTimer holdTimer_;
    bool tasksEnabled_ = false;
    bool syncing_ = false; // the scroll bars are being set from the view
    // The input tip and the drop-down button of data validation.
    std::unique_ptr<ValidationOverlay> validation_;
};

} // namespace vexa::shell
