#include "shell/outline_bar.h"

#include "shell/grid_view.h"

#include "model/model.h"

#include <QFont>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace vexa::shell {
namespace {

constexpr int kSlot = 16;   // each level takes a slot this wide across the bar
constexpr int kButton = 12; // a button's side, centred in its slot and on its line
constexpr int kMargin = (kSlot - kButton) / 2;
constexpr QColor kBarColour{0xF0, 0xF0, 0xF0};
constexpr QColor kFaceColour{0xFF, 0xFF, 0xFF};
constexpr QColor kEdgeColour{0x80, 0x80, 0x80};

const model::Sheet& activeSheet() {
    return *model::currentWorkbook()->activeSheet();
}

// A lines band of the grid: first to last.
using Band = std::pair<int, int>;

// The bands of rows (columns) the grid shows: the frozen one, then the scrolling one.
std::vector<Band> shownBands(const GridView& grid, bool columns) {
    const model::SheetView& view = activeSheet().view();
    const editing::Viewport page = grid.pageViewport();
    std::vector<Band> bands;
    if (columns) {
        if (view.columnsFrozen)
            bands.emplace_back(view.firstFrozenColumn, view.lastFrozenColumn);
        bands.emplace_back(view.leftColumn, view.leftColumn + page.columns - 1);
    } else {
        if (view.rowsFrozen)
            bands.emplace_back(view.firstFrozenRow, view.lastFrozenRow);
        bands.emplace_back(view.topRow, view.topRow + page.rows - 1);
    }
    return bands;
}

void paintBox(QPainter& painter, const QRect& box) {
    painter.fillRect(box, kFaceColour);
    painter.setPen(kEdgeColour);
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    painter.setPen(Qt::black);
}

void paintLevelButton(QPainter& painter, const QRect& box, int level) {
    paintBox(painter, box);
    painter.drawText(box, Qt::AlignCenter, QString::number(level));
}

// While the detail is shown, a bracket runs along it from its first line to the button.
void paintBracket(QPainter& painter, const QRect& box, bool columns, int detailStart) {
    painter.setPen(kEdgeColour);
    const int tick = kButton / 3;
    if (columns) {
        const int y = box.top() + box.height() / 2;
        painter.drawLine(detailStart, y, box.left() - 1, y);
        painter.drawLine(detailStart, y, detailStart, y + tick);
    } else {
        const int x = box.left() + box.width() / 2;
        painter.drawLine(x, detailStart, x, box.top() - 1);
        painter.drawLine(x, detailStart, x + tick, detailStart);
    }
}

// Minus while the detail is shown; the upright stroke makes it a plus while it is hidden.
void paintDetailButton(QPainter& painter, const QRect& box, bool collapsed) {
    paintBox(painter, box);
    const QPoint centre(box.left() + box.width() / 2, box.top() + box.height() / 2);
    const int arm = std::max(box.width() / 2 - 3, 1);
    painter.drawLine(centre.x() - arm, centre.y(), centre.x() + arm, centre.y());
    if (collapsed)
        painter.drawLine(centre.x(), centre.y() - arm, centre.x(), centre.y() + arm);
}

} // namespace

OutlineBars::OutlineBars(GridView& grid, QWidget* parent) : QWidget(parent), grid_(grid) {
    setObjectName(QStringLiteral("outlineBars"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(&grid_);
    // The detail buttons follow the grid's lines as it scrolls.
    connect(grid_.verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { update(); });
    connect(grid_.horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { update(); });
}

void OutlineBars::refresh() {
    if (!model::currentWorkbook())
        return;
    const Room bars = room();
    layout()->setContentsMargins(bars.left, bars.top, 0, 0);
    // The grid takes its place now, so that the buttons line up with its lines at once.
    layout()->activate();
    update();
}

// Each bar has a slot for every level button; the corner adds a strip for the other bar's
// level buttons, so that the two rows of level buttons never meet.
OutlineBars::Room OutlineBars::room() const {
    const model::Sheet& sheet = activeSheet();
    const int rowSlots = editing::outlineLevelButtons(sheet, false);
    const int columnSlots = editing::outlineLevelButtons(sheet, true);
    return Room{rowSlots * kSlot + (columnSlots > 0 ? kSlot : 0),
                columnSlots * kSlot + (rowSlots > 0 ? kSlot : 0)};
}

QRect OutlineBars::levelButton(bool columns, int level) const {
    if (!model::currentWorkbook() || level < 1 ||
        level > editing::outlineLevelButtons(activeSheet(), columns))
        return {};
    const Room bars = room();
    const int along = (level - 1) * kSlot + kMargin;
    return columns ? QRect(bars.left - kSlot + kMargin, along, kButton, kButton)
                   : QRect(along, bars.top - kSlot + kMargin, kButton, kButton);
}

QRect OutlineBars::detailButton(bool columns, int summary) const {
    if (!model::currentWorkbook())
        return {};
    for (const auto& [button, box] : shownDetailButtons(columns)) {
        if (button.summary == summary)
            return box;
    }
    return {};
}

std::pair<int, int> OutlineBars::lineSpan(bool columns, int line) const {
    const model::SheetView& view = activeSheet().view();
    const QRect cell =
        columns ? grid_.cellRect(line, view.topRow) : grid_.cellRect(view.leftColumn, line);
    if (cell.isNull())
        return {0, 0};
    const QPoint at = grid_.viewport()->mapTo(this, cell.topLeft());
    return columns ? std::pair(at.x(), cell.width()) : std::pair(at.y(), cell.height());
}

// A detail that begins above (left of) the lines laid out is drawn from the bar's edge.
int OutlineBars::detailStart(bool columns, int firstDetail) const {
    const model::SheetView& view = activeSheet().view();
    const QRect cell = columns ? grid_.cellRect(firstDetail, view.topRow)
                               : grid_.cellRect(view.leftColumn, firstDetail);
    if (cell.isNull()) {
        const Room bars = room();
        return columns ? bars.left : bars.top;
    }
    const QPoint at = grid_.viewport()->mapTo(this, cell.topLeft());
    return (columns ? at.x() : at.y()) + 2;
}

std::vector<std::pair<editing::DetailButton, QRect>>
OutlineBars::shownDetailButtons(bool columns) const {
    std::vector<std::pair<editing::DetailButton, QRect>> shown;
    for (const auto& [first, last] : shownBands(grid_, columns)) {
        for (const editing::DetailButton& button :
             editing::detailButtons(activeSheet(), columns, first, last)) {
            const auto [start, length] = lineSpan(columns, button.summary);
            if (length <= 0)
                continue;
            const int side = std::min(kButton, length);
            const int across = button.level * kSlot + kMargin;
            const int along = start + (length - side) / 2;
            shown.emplace_back(button, columns ? QRect(along, across, side, side)
                                               : QRect(across, along, side, side));
        }
    }
    return shown;
}

void OutlineBars::paintEvent(QPaintEvent*) {
    if (!model::currentWorkbook())
        return;
    const Room bars = room();
    if (bars.left == 0 && bars.top == 0)
        return;
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, bars.left, height()), kBarColour);
    painter.fillRect(QRect(0, 0, width(), bars.top), kBarColour);
    QFont font = painter.font();
    font.setPixelSize(kButton - 3);
    painter.setFont(font);
    const model::Sheet& sheet = activeSheet();
    for (const bool columns : {false, true}) {
        for (int level = 1; level <= editing::outlineLevelButtons(sheet, columns); ++level)
            paintLevelButton(painter, levelButton(columns, level), level);
        // A bar's detail buttons stay out of the corner.
        painter.save();
        painter.setClipRect(columns ? QRect(bars.left, 0, width(), bars.top)
                                    : QRect(0, bars.top, bars.left, height()));
        for (const auto& [button, box] : shownDetailButtons(columns)) {
            if (!button.collapsed)
                paintBracket(painter, box, columns, detailStart(columns, button.firstDetail));
            paintDetailButton(painter, box, button.collapsed);
        }
        painter.restore();
    }
}

void OutlineBars::mousePressEvent(QMouseEvent* event) {
    const QPoint position = event->position().toPoint();
    for (const bool columns : {false, true}) {
        for (const auto& [button, box] : shownDetailButtons(columns)) {
            if (!box.contains(position))
                continue;
            // As any tap outside the edit, this one commits it first; a refusal ends the tap.
            if (!grid_.commitEdit(GridView::CommitKey::Tap))
                return;
            model::Workbook& book = *model::currentWorkbook();
            if (button.collapsed)
                editing::showDetail(book, columns, button.summary);
            else
                editing::hideDetail(book, columns, button.summary);
            grid_.refresh();
            refresh();
            Q_EMIT workbookChanged();
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

} // namespace vexa::shell
