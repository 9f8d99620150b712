/*
 * Draws and drives the data validation widgets that sit over the grid's viewport: the input tip,
 * the drop-down button and the popup list. ValidationOverlay owns one tip and one button. It
 * places both again each time update runs, which happens when the grid calls it, when the active
 * cell changes and when either scroll bar moves. The editing layer decides where each widget goes
 * and how far the tip may be dragged; these widgets only measure, paint and pass mouse input on. A
 * button press opens a DropDownList, and the item chosen there comes back through store, which
 * types it into the active cell by the grid's normal edit path.
 */
#include "shell/validation_widgets.h"

#include "shell/grid_view.h"

#include "editing/validation.h"
#include "model/model.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace vexa::shell {
namespace {

// showText counts this on both sides, together with the frame width.
constexpr int kTipPadding = 3; // between the tip's border and its text

QString qtText(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// PixelRect holds edges and QRect holds a size, so {10, 20, 110, 45} becomes a rect at (10, 20)
// that is 100 by 25; pixelRect below converts the other way.
QRect qtRect(const editing::PixelRect& rect) {
    return QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

editing::PixelRect pixelRect(const QRect& rect) {
    return editing::PixelRect{rect.left(), rect.top(), rect.left() + rect.width(),
                              rect.top() + rect.height()};
}

editing::PixelPoint pixelPoint(const QPoint& point) {
    return editing::PixelPoint{point.x(), point.y()};
}

} // namespace

// ---- the input tip -----------------------------------------------------------------------------

InputTip::InputTip(std::function<bool()> mayPress, Dragged dragged, QWidget* viewport)
    : QLabel(viewport), mayPress_(std::move(mayPress)), dragged_(std::move(dragged)) {
    setObjectName(QStringLiteral("inputTip"));
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setLineWidth(1);
    setMargin(kTipPadding);
    setFont(QFont(QStringLiteral("Arial"), 10));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
    hide();
}

// The text is measured unwrapped first. Only when that is wider than the wrap width is it measured
// again inside a rect of that width with word wrap, which gives the wrapped height. The frame
// width of 1 set above plus the padding of 3 adds 8 in each direction, so text needing 120 by 16
// returns 128 by 24. The caller sets the geometry.
QSize InputTip::showText(const QString& text) {
    const QFontMetrics metrics(font());
    QRect needed = metrics.boundingRect(QRect(), Qt::AlignCenter, text);
    const bool wraps = needed.width() > editing::kInputTipWrapWidth;
    if (wraps) {
        int flags = Qt::AlignCenter;
        flags |= Qt::TextWordWrap;
        needed = metrics.boundingRect(QRect(0, 0, editing::kInputTipWrapWidth, 0), flags, text);
    }
    setWordWrap(wraps);
    setText(text);
    const int border = 2 * (frameWidth() + kTipPadding);
    return QSize(needed.width() + border, needed.height() + border);
}

// mayPress_ is asked only for a left press, and it may store an open edit. The press point is kept
// in global coordinates because local ones would shift as the tip itself moves. The start geometry
// is kept so each move is applied from one fixed origin.
void InputTip::mousePressEvent(QMouseEvent* event) {
    event->accept();
    pressed_ = event->button() == Qt::LeftButton && mayPress_() && isVisible();
    dragging_ = false;
    pressedAt_ = event->globalPosition().toPoint();
    startedAt_ = geometry();
}

// Moves do nothing until dragsTip says the threshold has been passed. After that, dragging_ lets
// every later move through, even small ones. A move that movedTip refuses leaves the tip where the
// last accepted move put it, and it is not reported.
void InputTip::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    const QPoint at = event->globalPosition().toPoint();
    if (!pressed_ || (!dragging_ && !editing::dragsTip(pixelPoint(pressedAt_), pixelPoint(at))))
        return;
    dragging_ = true;
    const QPoint offset = at - pressedAt_;
    const std::optional<editing::PixelRect> moved =
        editing::movedTip(pixelRect(startedAt_), offset.x(), offset.y());
    if (!moved)
        return;
    setGeometry(qtRect(*moved));
    dragged_(*moved);
}

// A release always disarms, so the next drag needs a new press.
void InputTip::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    pressed_ = false;
    dragging_ = false;
}

// ---- the drop-down button and its list ---------------------------------------------------------

DropDownButton::DropDownButton(std::function<void()> pressed, QWidget* viewport)
    : QWidget(viewport), pressed_(std::move(pressed)) {
    setObjectName(QStringLiteral("dropDownButton"));
    setCursor(Qt::ArrowCursor);
    hide();
}

void DropDownButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().button());
    painter.setPen(palette().color(QPalette::Dark));
    // The rect is shrunk by one so the right and bottom lines fall inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    QPolygon arrow;
    for (const editing::PixelPoint corner : editing::kDropDownArrow)
        arrow << QPoint(corner.x, corner.y);
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.setBrush(palette().buttonText());
    painter.drawPolygon(arrow);
}

// Every press is accepted, so none reaches the viewport underneath; only a left press calls back.
void DropDownButton::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton)
        pressed_();
}

// Qt::Popup makes the frame close on a press outside it. WA_DeleteOnClose deletes it after
// closing, so openList creates it with new and never deletes it. A current of -1 selects no row.
DropDownList::DropDownList(const std::vector<std::u16string>& items, int current, Chosen chosen,
                           QWidget* parent)
    : QFrame(parent, Qt::Popup), list_(new QListWidget(this)), chosen_(std::move(chosen)) {
    setObjectName(QStringLiteral("dropDownList"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setLineWidth(1);
    list_->setObjectName(QStringLiteral("dropDownItems"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The list takes the height its rows need, however small, not a scroll area's least.
    list_->setMinimumSize(1, 1);
    for (const std::u16string& item : items)
        list_->addItem(qtText(item));
    list_->setCurrentRow(current);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Without this, the layout would force the list's minimum size onto the frame and override the
    // height openList sets.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addWidget(list_);
    // setFocus on the frame passes to the list, so the arrow keys and Enter reach the list.
    setFocusProxy(list_);
    connect(list_, &QListWidget::itemClicked, this, &DropDownList::choose);
    connect(list_, &QListWidget::itemActivated, this, &DropDownList::choose);
}

// The font's line height is the fallback whenever the first row's hint is smaller, for example
// when the list has no rows.
int DropDownList::rowHeight() const {
    return std::max(list_->sizeHintForRow(0), list_->fontMetrics().height());
}

void DropDownList::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QFrame::keyPressEvent(event);
}

// A tap emits both a click and, where the style activates on one click, an activation: the
// first of them chooses.
void DropDownList::choose(QListWidgetItem* item) {
    // closing_ makes sure only the first of the click and activation signals goes through. The
    // text is copied before close. chosen_ is still usable afterwards because the deletion that
    // WA_DeleteOnClose requests is deferred.
    if (closing_ || !item)
        return;
    closing_ = true;
    const std::u16string text = item->text().toStdU16String();
    close();
    chosen_(text);
}

// ---- the overlay -------------------------------------------------------------------------------

ValidationOverlay::ValidationOverlay(GridView& grid, const editing::GridLayout& layout)
    : grid_(grid), layout_(layout),
      tip_(new InputTip([this] { return grid_.commitEdit(GridView::CommitKey::Tap); },
                        [this](const editing::PixelRect& rect) {
                            // A finished drag stores the tip's new rect with the active sheet of
                            // the current workbook.
                            editing::keepTipPosition(*model::currentWorkbook()->activeSheet(),
                                                     rect);
                        },
                        grid.viewport())),
      button_(new DropDownButton([this] { openList(); }, grid.viewport())) {
    // tip_ is the context object, so these connections end when the destructor deletes the tip.
    QObject::connect(&grid, &GridView::activeCellChanged, tip_, [this] { update(); });
    QObject::connect(grid.verticalScrollBar(), &QScrollBar::valueChanged, tip_,
                     [this] { update(); });
    QObject::connect(grid.horizontalScrollBar(), &QScrollBar::valueChanged, tip_,
                     [this] { update(); });
}

// The widgets go with the overlay, and their connections with them.
ValidationOverlay::~ValidationOverlay() {
    delete tip_;
    delete button_;
}

void ValidationOverlay::update() {
    placeTip();
    placeButton();
}

// The tip is sized before it is placed, because inputTipRect needs its width and height. When
// there is no workbook, no tip text or no place, the tip is hidden. raise keeps the tip above the
// in-place editor.
void ValidationOverlay::placeTip() {
    const model::Workbook* book = model::currentWorkbook();
    const std::optional<std::u16string> text = book ? editing::inputTipText(*book) : std::nullopt;
    if (!text) {
        tip_->hide();
        return;
    }
    const QSize size = tip_->showText(qtText(*text));
    const QWidget& area = *grid_.viewport();
    const std::optional<editing::PixelRect> place = editing::inputTipRect(
        *book, layout_, size.width(), size.height(), area.width(), area.height());
    if (!place) {
        tip_->hide();
        return;
    }
    tip_->setGeometry(qtRect(*place));
    tip_->show();
    tip_->raise();
}

// The button follows the same rule: it is hidden unless the engine gives it a place, and raised
// when it is shown.
void ValidationOverlay::placeButton() {
    const model::Workbook* book = model::currentWorkbook();
    const std::optional<editing::DropDownPlace> place =
        book ? editing::dropDownPlace(*book, layout_) : std::nullopt;
    if (!place) {
        button_->hide();
        return;
    }
    button_->setGeometry(qtRect(place->button));
    button_->show();
    button_->raise();
}

// If storing the open edit is refused, no list opens.
void ValidationOverlay::openList() {
    if (!grid_.commitEdit(GridView::CommitKey::Tap))
        return;
    model::Workbook& book = *model::currentWorkbook();
    // Storing the edit may have run a task that moved the active cell.
    const std::optional<editing::DropDownPlace> place = editing::dropDownPlace(book, layout_);
    if (!place)
        return;
    const model::Sheet& sheet = *book.activeSheet();
    std::u16string shown;
    // The active cell's displayed text selects the matching item when the list opens.
    sheet.textAt(sheet.view().activeColumn, sheet.view().activeRow, shown);
    const std::vector<std::u16string> items = editing::dropDownItems(book);
    // The list is built before its rect is computed so that its own font gives the row height. The
    // rect comes in viewport coordinates and is mapped to global ones, because the popup is a
    // top-level window.
    auto* list = new DropDownList(
        items, editing::dropDownCurrentItem(items, shown),
        [this](const std::u16string& text) { store(text); }, grid_.viewport());
    const QRect rect = qtRect(editing::dropDownListRect(place->cell, static_cast<int>(items.size()),
                                                        list->rowHeight(), list->frameWidth()));
    list->setGeometry(QRect(grid_.viewport()->mapToGlobal(rect.topLeft()), rect.size()));
    list->show();
    list->setFocus();
}

// Any open edit is stored first, and then a new edit starts holding the chosen text. If the final
// commit refuses it, cancelEdit drops that edit so nothing stays open in the cell.
void ValidationOverlay::store(const std::u16string& text) {
    if (!grid_.commitEdit(GridView::CommitKey::Tap) ||
        !grid_.startEditWith(editing::EditLine{text, static_cast<int>(text.size())}))
        return;
    if (!grid_.commitEdit(GridView::CommitKey::Tap))
        grid_.cancelEdit();
}

} // namespace vexa::shell
