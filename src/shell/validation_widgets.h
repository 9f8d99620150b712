#pragma once
// What data validation shows on the grid beside the active cell: the input tip with its
// rule's message, which the user may drag elsewhere on the sheet, and the drop-down button
// whose list stores the chosen item in the cell through cell entry. Both are small widgets
// over the grid's viewport, above the in-place editor; where they go is the engine's
// (editing/validation_layout.h).

#include "editing/validation_layout.h"

#include <QFrame>
#include <QLabel>
#include <QPoint>
#include <QRect>

#include <functional>
#include <string>
#include <vector>

class QListWidget;
class QListWidgetItem;

namespace vexa::shell {

class GridView;

// The input tip: the text centred in a thin border. A press that moves more than 3 pixels
// drags it; each move made is reported, and one that would take the tip past the grid's left
// or top edge is not made.
class InputTip final : public QLabel {
public:
    using Dragged = std::function<void(const editing::PixelRect&)>;
    // mayPress answers whether a press may start a drag (an open edit must be stored first).
    InputTip(std::function<bool()> mayPress, Dragged dragged, QWidget* viewport);
    // Takes the text and the size it needs: one line per paragraph, or wrapped at 300 pixels.
    QSize showText(const QString& text);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<bool()> mayPress_;
    Dragged dragged_;
    bool pressed_ = false;
    bool dragging_ = false;
    QPoint pressedAt_;
    QRect startedAt_;
};

// The button with the small downward triangle; a press calls back.
class DropDownButton final : public QWidget {
public:
    DropDownButton(std::function<void()> pressed, QWidget* viewport);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::function<void()> pressed_;
};

// The list: a frameless popup of the items that closes on Escape or a press outside it.
// Choosing an item (a tap, a double tap or Enter) closes it and hands the item on.
class DropDownList final : public QFrame {
public:
    using Chosen = std::function<void(const std::u16string&)>;
    // Opens on the item at current (none for -1).
    DropDownList(const std::vector<std::u16string>& items, int current, Chosen chosen,
                 QWidget* parent);
    // The height of one item.
    int rowHeight() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void choose(QListWidgetItem* item);

    QListWidget* list_;
    Chosen chosen_;
    bool closing_ = false;
};

// The tip and the button of the grid's active cell. The grid calls update whenever it shows
// the sheet afresh; the active cell and the scroll bars are followed by themselves.
class ValidationOverlay {
public:
    ValidationOverlay(GridView& grid, const editing::GridLayout& layout);
    ~ValidationOverlay();
    ValidationOverlay(const ValidationOverlay&) = delete;
    ValidationOverlay& operator=(const ValidationOverlay&) = delete;
    void update();

private:
    void placeTip();
    void placeButton();
    // The button's tap: an open edit is stored first, then the list opens below the cell.
    void openList();
    // The chosen item is typed into the active cell as Quick Entry types its choice, so that
    // the rule checks it and the "New value in" task runs; a refused choice changes nothing.
    void store(const std::u16string& text);

    GridView& grid_;
    const editing::GridLayout& layout_;
    InputTip* tip_;
    DropDownButton* button_;
};

} // namespace vexa::shell
