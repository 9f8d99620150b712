/*
 * GridView draws the active sheet of the current workbook in a scrolling viewport and turns keys,
 * taps, drags and holds into changes of the sheet's view, selection and cells. A layout object
 * (layout_) maps columns and rows to pixels: showSheet rebuilds it, and the scroll bars, the
 * in-place editor, the validation overlay and all painting read positions from it. Painting goes
 * band by band (frozen columns and rows, then the scrolling area) and then draws filter buttons,
 * the selection and the titles on top. One open edit at a time lives in edit_ and a QLineEdit over
 * the cell; committing it stores the value, may run the cell's "New value in" task, and then moves
 * the active cell by the key that ended it. A mouse press is tracked in press_ from press to
 * release: a timer turns it into a hold, a move past kMovedPixels into a drag, and an open edit
 * that allows pointing turns it into writing a reference.
 */
#include "shell/grid_view.h"

#include "shell/filter_buttons.h"
#include "shell/filter_dialog.h"
#include "shell/qt_font_metrics.h"
#include "shell/validation_widgets.h"

#include "display/display.h"
#include "editing/navigation.h"
#include "model/model.h"
#include "tasks/cell_task.h"
#include "tasks/events.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <array>
#include <vector>

namespace vexa::shell {
namespace {

using formula::CellPosition;

constexpr QColor kGridLineColour{0xC0, 0xC0, 0xC0};
constexpr QColor kTitleColour{0xE4, 0xE4, 0xE4};
constexpr QColor kTitleSelectedColour{0xC8, 0xD0, 0xE0};
constexpr QColor kSelectionColour{0x30, 0x60, 0xC0, 0x40};
constexpr QColor kActiveCellColour{0x20, 0x40, 0xA0};
constexpr QColor kPointingColour{0x20, 0xA0, 0x40};
constexpr int kMovedPixels = 4;      // a press that moves farther is a drag, not a tap or a hold
constexpr int kMaxFillLength = 2047; // a Fill cell repeats its text up to this length

// The length is passed explicitly, so the view does not need to end in a null character.
QString qtText(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// size() counts UTF-16 code units, so a surrogate pair is copied as two units, just as the engine
// stores it.
std::u16string engineText(const QString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                          static_cast<std::size_t>(text.size()));
}

// Colour indices 0-7 are the fixed colours, 8-63 the palette's entries; the fixed ones equal
// the palette's first eight.
std::optional<QColor> paletteColour(const model::Workbook& book, int index) {
    // Index 10 reads palette entry 2, and index 3 reads entry 3 directly, which the fixed colour
    // equals. A negative index, or one from 8 + kPaletteSize up, gives no colour.
    if (index >= 8 && index < 8 + model::kPaletteSize)
        index -= 8;
    else if (index < 0 || index >= 8)
        return std::nullopt;
    // The entry keeps red in the low byte, green in the next and blue in the third, so the shifts
    // below pick out red, green and blue in that order.
    const std::uint32_t bgr = book.palette().colours[static_cast<std::size_t>(index)];
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

// The text colour: palette colours for indices 8 to 63, black otherwise.
QColor textColour(const model::Workbook& book, int index) {
    // Indices 0 to 7 are drawn black for text even though paletteColour would give them a colour;
    // an index outside the palette also falls back to black.
    if (index < 8)
        return Qt::black;
    return paletteColour(book, index).value_or(QColor(Qt::black));
}

// Corners may come in any order. For example, (column 5, row 2) and (column 1, row 9) give rows 2
// to 9 and columns 1 to 5, cast to the range's field types.
model::RangeRef rangeOf(CellPosition a, CellPosition b) {
    return model::RangeRef{static_cast<std::uint16_t>(std::min(a.row, b.row)),
                           static_cast<std::int16_t>(std::min(a.column, b.column)),
                           static_cast<std::uint16_t>(std::max(a.row, b.row)),
                           static_cast<std::int16_t>(std::max(a.column, b.column))};
}

// All four edges are inclusive, so a one-cell range contains exactly its own cell.
bool contains(const model::RangeRef& range, CellPosition cell) {
    return cell.row >= range.firstRow && cell.row <= range.lastRow &&
           cell.column >= range.firstColumn && cell.column <= range.lastColumn;
}

// Fits texts into a pixel width with the font the cell is drawn with.
class PixelMeasure final : public display::Measure {
public:
    // Only a reference to the metrics is kept, so the measure must not outlive them; paintRowText
    // builds both on the stack for one cell.
    PixelMeasure(const QFontMetrics& metrics, int width) : metrics_(metrics), width_(width) {}
    // formatValue uses this to test candidate texts against the cell's pixel width with the cell's
    // own font.
    bool fits(std::u16string_view text) const override {
        return metrics_.horizontalAdvance(qtText(text)) <= width_;
    }

private:
    const QFontMetrics& metrics_;
    int width_;
};

// Any other key gives no value, so keyPressEvent goes on to Tab, F2, Enter and typed text.
std::optional<editing::NavigationKey> navigationKey(int key) {
    switch (key) {
    case Qt::Key_Left:
        return editing::NavigationKey::Left;
    case Qt::Key_Right:
        return editing::NavigationKey::Right;
    case Qt::Key_Up:
        return editing::NavigationKey::Up;
    case Qt::Key_Down:
        return editing::NavigationKey::Down;
    case Qt::Key_Home:
        return editing::NavigationKey::Home;
    case Qt::Key_End:
        return editing::NavigationKey::End;
    case Qt::Key_PageUp:
        return editing::NavigationKey::PageUp;
    case Qt::Key_PageDown:
        return editing::NavigationKey::PageDown;
    default:
        return std::nullopt;
    }
}

// The numbers of the commands a context menu offers, in the table's order.
std::vector<int> menuCommands(engine::Menus menu) {
    // Each VEXA_COMMAND entry in commands.def expands to its number alone, so kAll lists every
    // command number in the table's order.
    static constexpr std::array kAll = {
#define VEXA_COMMAND(name, number, label, menus, form, editText, run) number,
#include "engine/commands.def"
#undef VEXA_COMMAND
    };
    std::vector<int> numbers;
    for (const int number : kAll) {
        // A number without command info is skipped. menus is tested as a bit set, so one command
        // can appear in several menus.
        if (const auto info = engine::commandInfo(number); info && (info->menus & menu) != 0)
            numbers.push_back(number);
    }
    return numbers;
}

} // namespace

// The editor is a child of the viewport, so its geometry uses the same coordinates as cellRect.
GridView::GridView(platform::Host& host, QWidget* parent)
    : QAbstractScrollArea(parent), host_(host), editor_(new QLineEdit(viewport())) {
    setFocusPolicy(Qt::StrongFocus);
    // With tracking off, mouseMoveEvent arrives only while a button is held, which is all the drag
    // handling needs.
    viewport()->setMouseTracking(false);
    editor_->hide();
    editor_->setObjectName(QStringLiteral("cellEditor"));
    // The filter lets Enter, Escape, Tab and Up/Down in the editor commit or cancel the edit
    // instead of reaching the line edit.
    editor_->installEventFilter(this);
    connect(editor_, &QLineEdit::textEdited, this, &GridView::editTextEdited);
    // The timer is single-shot: it fires once per press unless a move or a release stops it first.
    holdTimer_.setSingleShot(true);
    holdTimer_.setInterval(kHoldMilliseconds);
    connect(&holdTimer_, &QTimer::timeout, this, &GridView::hold);
    // Moving either bar scrolls the view. scrollTo ignores these signals while syncScrollBars is
    // setting values, which stops the echo.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { scrollTo(sheet().view().leftColumn, value); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { scrollTo(value, sheet().view().topRow); });
    // The overlay holds layout_ by reference, so it sees every rebuild without being told.
    validation_ = std::make_unique<ValidationOverlay>(*this, layout_);
}

GridView::~GridView() = default;

// The sheet is looked up through currentWorkbook on every call, so it follows a change of workbook
// or active sheet; callers must make sure a workbook is open.
model::Sheet& GridView::sheet() const {
    return *model::currentWorkbook()->activeSheet();
}

editing::GridMetrics GridView::metrics() const {
    const model::Sheet& shown = sheet();
    // With titles hidden, the title strips are zero pixels wide and high, so cells start at the
    // viewport's edge for cellRect and regionAt.
    if (!shown.view().titlesShown)
        return editing::GridMetrics{0, 0, zeroDigitPixels(shown.workbook())};
    const QFontMetrics title(gridFont(shown.workbook().font(0), shown.zoom()));
    // The row titles are as wide as "65536" in the title font plus 8 pixels, and the column titles
    // are the font height plus 4 pixels. Both scale with zoom through gridFont.
    return editing::GridMetrics{title.horizontalAdvance(QStringLiteral("65536")) + 8,
                                title.height() + 4, zeroDigitPixels(shown.workbook())};
}

// ---- the view --------------------------------------------------------------------------------

void GridView::showSheet() {
    if (!model::currentWorkbook())
        return;
    // The layout is rebuilt first because the scroll bars, the editor and the overlay that follow
    // all read positions from it.
    layout_.rebuild(sheet(), metrics());
    syncScrollBars();
    placeEditor();
    validation_->update();
    viewport()->update();
}

void GridView::refresh() {
    showSheet();
}

void GridView::syncScrollBars() {
    const model::SheetView& view = sheet().view();
    const editing::Viewport page = pageViewport();
    // setRange and setValue emit valueChanged; the flag makes scrollTo ignore them, so the bars do
    // not write the view back while it is being read.
    syncing_ = true;
    // With frozen rows the bar starts after the last frozen row, so the scrolling area cannot show
    // the frozen rows a second time.
    verticalScrollBar()->setRange(view.rowsFrozen ? view.lastFrozenRow + 1 : 0, model::kLastRow);
    // A page step is one row fewer than a page, so the row at the edge stays in sight after
    // paging; it is never less than 1.
    verticalScrollBar()->setPageStep(std::max(page.rows - 1, 1));
    verticalScrollBar()->setValue(view.topRow);
    horizontalScrollBar()->setRange(view.columnsFrozen ? view.lastFrozenColumn + 1 : 0,
                                    model::kLastColumn);
    horizontalScrollBar()->setPageStep(std::max(page.columns - 1, 1));
    horizontalScrollBar()->setValue(view.leftColumn);
    syncing_ = false;
}

void GridView::scrollTo(int leftColumn, int topRow) {
    if (syncing_ || !model::currentWorkbook())
        return;
    model::SheetView& view = sheet().view();
    // Out-of-range values from a bar or a caller are clamped before the casts to the view's
    // narrower field types.
    view.leftColumn = static_cast<std::int16_t>(std::clamp(leftColumn, 0, model::kLastColumn));
    view.topRow = static_cast<std::uint16_t>(std::clamp(topRow, 0, model::kLastRow));
    // Only the scroll origin changes here, so setView is enough and no full rebuild is needed.
    layout_.setView(view);
    syncScrollBars();
    placeEditor();
    viewport()->update();
}

editing::Viewport GridView::pageViewport() const {
    return layout_.viewport(viewport()->width(), viewport()->height());
}

int GridView::lastShownColumn() const {
    // This is the column under the viewport's last pixel, so a partly shown column counts as
    // shown.
    return layout_.columnAt(viewport()->width() - 1);
}

int GridView::lastShownRow() const {
    return layout_.rowAt(viewport()->height() - 1);
}

// The scrolling area moves so that the cell is wholly shown; a frozen cell is always shown.
void GridView::ensureVisible(CellPosition cell) {
    const model::SheetView& view = sheet().view();
    int left = view.leftColumn;
    int top = view.topRow;
    // This is the width left for scrolling columns once the row titles and frozen columns are
    // taken out.
    const int width = viewport()->width() - layout_.titleWidth() - layout_.frozenWidth();
    const int height = viewport()->height() - layout_.titleHeight() - layout_.frozenHeight();
    const bool frozenColumn = view.columnsFrozen && cell.column <= view.lastFrozenColumn;
    const bool frozenRow = view.rowsFrozen && cell.row <= view.lastFrozenRow;
    if (!frozenColumn) {
        left = std::min(left, cell.column);
        // Trace: cell column 20 with left 10. left moves right one column at a time until columns
        // left to 20 fit the width or left reaches 20. A cell left of the view makes left jump
        // straight to its column.
        while (left < cell.column && layout_.columnsWidth(left, cell.column) > width)
            ++left;
    }
    if (!frozenRow) {
        // The same search runs on rows, using the height left below the column titles and the
        // frozen rows.
        top = std::min(top, cell.row);
        while (top < cell.row && layout_.rowsHeight(top, cell.row) > height)
            ++top;
    }
    // The view scrolls only when something changed, which saves a scroll-bar sync and a repaint.
    if (left != view.leftColumn || top != view.topRow)
        scrollTo(left, top);
}

// This runs after keys or a commit move the active cell: it brings the cell into view, repaints
// and tells listeners.
void GridView::viewChanged() {
    const model::SheetView& view = sheet().view();
    ensureVisible(CellPosition{view.activeColumn, view.activeRow});
    viewport()->update();
    Q_EMIT activeCellChanged();
}

QRect GridView::cellRect(int column, int row) const {
    const auto x = layout_.columnX(column);
    const auto y = layout_.rowY(row);
    // A column or row that is not laid out, such as one scrolled away, gives a null QRect; callers
    // test isNull.
    if (!x || !y)
        return {};
    return QRect(*x, *y, layout_.columnWidth(column), layout_.rowHeight(row));
}

std::optional<CellPosition> GridView::cellAt(const QPoint& position) const {
    const int column = layout_.columnAt(position.x());
    const int row = layout_.rowAt(position.y());
    // The layout gives a negative index for a point in a title strip, so such a point has no cell.
    if (column < 0 || row < 0)
        return std::nullopt;
    return CellPosition{column, row};
}

GridView::Region GridView::regionAt(const QPoint& position) const {
    const bool inColumnTitles = position.y() < layout_.titleHeight();
    const bool inRowTitles = position.x() < layout_.titleWidth();
    // The corner is tested first, since a point there lies in both title strips.
    if (inColumnTitles && inRowTitles)
        return Region::Corner;
    if (inColumnTitles)
        return Region::ColumnTitles;
    if (inRowTitles)
        return Region::RowTitles;
    return Region::Cells;
}

void GridView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A resize does not rebuild the layout here; only the scroll bars and the editor follow the
    // new size.
    if (!model::currentWorkbook())
        return;
    syncScrollBars();
    placeEditor();
}

// ---- painting --------------------------------------------------------------------------------

void GridView::paintEvent(QPaintEvent*) {
    // With no workbook nothing is painted, not even the white background.
    if (!model::currentWorkbook())
        return;
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), Qt::white);
    const model::SheetView& view = sheet().view();
    // An inclusive run of columns or rows that lie side by side on screen.
    struct Band {
        int first;
        int last;
    };
    std::vector<Band> columns;
    std::vector<Band> rows;
    // A frozen band is painted besides the scrolling one, so there can be up to four rectangles,
    // for example frozen rows crossed with scrolling columns.
    if (view.columnsFrozen)
        columns.push_back({view.firstFrozenColumn, view.lastFrozenColumn});
    columns.push_back({view.leftColumn, lastShownColumn()});
    if (view.rowsFrozen)
        rows.push_back({view.firstFrozenRow, view.lastFrozenRow});
    rows.push_back({view.topRow, lastShownRow()});
    for (const Band& rowBand : rows) {
        for (const Band& columnBand : columns)
            paintBand(painter, columnBand.first, columnBand.last, rowBand.first, rowBand.last);
    }
    // Filter buttons, the selection and the titles come after the bands so that they lie over the
    // cell contents.
    paintFilterButtons(painter, sheet(),
                       [this](int column, int row) { return cellRect(column, row); });
    paintSelection(painter);
    paintTitles(painter);
    painter.setPen(QPen(Qt::black, 1));
    if (view.columnsFrozen) {
        // The line sits on the last pixel before the scrolling area and marks the freeze edge.
        const int x = layout_.titleWidth() + layout_.frozenWidth() - 1;
        painter.drawLine(x, 0, x, viewport()->height());
    }
    if (view.rowsFrozen) {
        const int y = layout_.titleHeight() + layout_.frozenHeight() - 1;
        painter.drawLine(0, y, viewport()->width(), y);
    }
}

// One rectangle of the grid: fills, grid lines that flowing text does not cross, borders and
// the cell texts, clipped to the band.
void GridView::paintBand(QPainter& painter, int firstColumn, int lastColumn, int firstRow,
                         int lastRow) const {
    const model::Sheet& shown = sheet();
    const model::Workbook& book = shown.workbook();
    const QRect topLeft = cellRect(firstColumn, firstRow);
    const QRect bottomRight = cellRect(lastColumn, lastRow);
    // If either corner cell is not laid out, the band has no rectangle and is skipped whole.
    if (topLeft.isNull() || bottomRight.isNull())
        return;
    const QRect band(topLeft.topLeft(), bottomRight.bottomRight());
    painter.save();
    // The clip keeps flowing text and 2-pixel borders from spilling into another band or into the
    // titles.
    painter.setClipRect(band);
    // One entry per sheet column, indexed by absolute column and cleared for each row.
    std::vector<std::uint8_t> covered(static_cast<std::size_t>(model::kColumnCount), 0);
    for (int row = firstRow; row <= lastRow; ++row) {
        // A hidden row has height 0 and is skipped entirely.
        if (layout_.rowHeight(row) == 0)
            continue;
        std::fill(covered.begin(), covered.end(), 0);
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const QRect cell = cellRect(column, row);
            if (cell.width() == 0)
                continue;
            const model::StyleRecord& style = book.style(shown.displayStyle(column, row));
            // A pattern of 1 or more fills the cell; a colour index with no palette colour leaves
            // it white.
            if (model::fillPattern(style) >= 1) {
                if (const auto fill = paletteColour(book, model::fillColour(style)))
                    painter.fillRect(cell, *fill);
            }
        }
        // Text is drawn after the fills so they cannot hide it, and before the grid lines so that
        // covered is filled in by then.
        paintRowText(painter, row, firstColumn, lastColumn, covered);
        const QRect line = cellRect(firstColumn, row);
        if (shown.view().gridlinesShown) {
            painter.setPen(kGridLineColour);
            // The horizontal line runs across the whole band at the row's bottom; vertical lines
            // are drawn only where no text flows across.
            painter.drawLine(band.left(), line.bottom(), band.right(), line.bottom());
            for (int column = firstColumn; column <= lastColumn; ++column) {
                const QRect cell = cellRect(column, row);
                if (cell.width() > 0 && !covered[static_cast<std::size_t>(column)])
                    painter.drawLine(cell.right(), cell.top(), cell.right(), cell.bottom());
            }
        }
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const QRect cell = cellRect(column, row);
            const model::StyleRecord& style = book.style(shown.displayStyle(column, row));
            if (style.borders == 0 || cell.width() == 0)
                continue;
            // Border style 1 is drawn 1 pixel wide and any other non-zero style 2 pixels; a colour
            // without a palette entry falls back to black.
            const auto side = [&](model::BorderSide which, QPoint from, QPoint to) {
                if (model::borderStyle(style, which) == 0)
                    return;
                const int colour = model::borderColour(style, which);
                painter.setPen(QPen(paletteColour(book, colour).value_or(QColor(Qt::black)),
                                    model::borderStyle(style, which) == 1 ? 1 : 2));
                painter.drawLine(from, to);
            };
            // Borders come after the grid lines, so they are drawn over them.
            side(model::BorderSide::Left, cell.topLeft(), cell.bottomLeft());
            side(model::BorderSide::Right, cell.topRight(), cell.bottomRight());
            side(model::BorderSide::Top, cell.topLeft(), cell.topRight());
            side(model::BorderSide::Bottom, cell.bottomLeft(), cell.bottomRight());
        }
    }
    painter.restore();
}

// The texts of a row; `covered` marks the columns whose right grid line a flowing text crosses.
void GridView::paintRowText(QPainter& painter, int row, int firstColumn, int lastColumn,
                            std::vector<std::uint8_t>& covered) const {
    const model::Sheet& shown = sheet();
    const model::Workbook& book = shown.workbook();
    const int zoom = shown.zoom();
    // Columns lie side by side within a band, so a text from beyond its edges is placed from
    // the band's first column.
    const QRect anchor = cellRect(firstColumn, row);
    // A column's rectangle is measured from the band's first column, even when the column lies
    // outside the band, where cellRect would give nothing. For example, column 3 in a band
    // starting at column 5 sits at anchor.left() minus the widths of columns 3 and 4.
    const auto bandRect = [&](int column) {
        const int x = column < firstColumn
                          ? anchor.left() - layout_.columnsWidth(column, firstColumn - 1)
                          : anchor.left() + layout_.columnsWidth(firstColumn, column - 1);
        return QRect(x, anchor.top(), layout_.columnWidth(column), anchor.height());
    };
    // The nearest texts outside the band may flow into it.
    const int before = shown.previousNonBlank(row, firstColumn);
    // before is the nearest non-blank column left of the band, negative when there is none, and
    // after is the nearest one right of it.
    const int after = shown.nextNonBlank(row, lastColumn);
    // A value below kColumnCount means a non-blank cell lies beyond the band, so the loop goes on
    // to it and its text can flow back left into the band.
    const int end = after < model::kColumnCount ? after : lastColumn;
    // The loop visits only non-blank cells, starting at the one before the band when there is one.
    for (int column = before >= 0 ? before : shown.nextNonBlank(row, firstColumn - 1);
         column <= end; column = shown.nextNonBlank(row, column)) {
        const QRect cell = bandRect(column);
        // A hidden column is skipped.
        if (cell.width() == 0)
            continue;
        model::CellValue value;
        shown.valueAt(column, row, value);
        const bool number = value.kind == model::ValueKind::Number ||
                            value.kind == model::ValueKind::Integer ||
                            value.kind == model::ValueKind::DateTime;
        // Numbers, integers and dates equal to zero are left blank when the view hides zero
        // values.
        if (number && !shown.view().zeroValuesShown && value.asDouble() == 0)
            continue;
        const int styleIndex = shown.displayStyle(column, row);
        const model::StyleRecord& style = book.style(styleIndex);
        const model::FontRecord& fontRecord = book.font(style.font);
        const QFont font = gridFont(fontRecord, zoom);
        const QFontMetrics metrics(font);
        const editing::TextPlacement placement =
            editing::textPlacement(book, styleIndex, value.kind);
        QRect area = cell;
        editing::ColumnSpan span{column, column};
        if (placement == editing::TextPlacement::CentreAcross)
            span = editing::centreAcrossSpan(shown, column, row);
        QString text;
        std::u16string_view raw;
        if (value.kind == model::ValueKind::Text) {
            raw = model::stringPool().text(value.asInteger());
            text = qtText(model::visibleCellText(raw));
        }
        // Text that names a task icon gets a small square at the cell's left with the icon number,
        // and its text area starts after the square.
        const int icon = raw.empty() ? tasks::kNoIcon : tasks::iconOf(raw);
        if (icon != tasks::kNoIcon) {
            // The square is the cell's smaller side less 2 pixels and is inset 1 pixel, the same
            // geometry that iconHit tests.
            const int side = std::min(cell.height(), cell.width()) - 2;
            const QRect box(cell.left() + 1, cell.top() + 1, side, side);
            painter.fillRect(box, QColor(0xF0, 0xD0, 0x60));
            painter.setPen(Qt::black);
            painter.drawRect(box.adjusted(0, 0, -1, -1));
            painter.drawText(box, Qt::AlignCenter, QString::number(icon));
            area.setLeft(box.right() + 1);
        }
        // Non-text values go through their number format. Centre-across text is formatted without
        // a width test because it may span several columns; other text is tested against the
        // cell's width less 6 pixels.
        if (value.kind != model::ValueKind::Text) {
            const bool across = placement == editing::TextPlacement::CentreAcross;
            const PixelMeasure measure(metrics, cell.width() - 6);
            text = qtText(display::formatValue(value, display::formatOfStyle(book, styleIndex),
                                               across ? nullptr : &measure)
                              .text);
        }
        if (text.isEmpty())
            continue;
        // Such text is drawn word-wrapped inside its own cell and never flows.
        const bool wrapped = model::wraps(style) || model::horizontalAlignment(style) == 5 ||
                             model::verticalAlignment(style) == 3;
        // Only unwrapped text that is neither centre-across nor fill flows; textFlow turns its
        // pixel width into the columns it covers.
        if (!wrapped && placement != editing::TextPlacement::CentreAcross &&
            placement != editing::TextPlacement::Fill) {
            span = editing::textFlow(shown, layout_, column, row, placement,
                                     metrics.horizontalAdvance(text));
        }
        // A span that misses this band is left for the band it falls in.
        if (span.last < firstColumn || span.first > lastColumn)
            continue;
        if (span.first != span.last) {
            area.setLeft(bandRect(span.first).left());
            area.setRight(bandRect(span.last).right());
            // Columns from span.first up to span.last - 1 inside the band are marked, so their
            // right grid lines are not drawn through the text. The last column's right line still
            // ends the text; a span from 2 to 4 marks columns 2 and 3.
            for (int covers = std::max(span.first, firstColumn);
                 covers < std::min(span.last, lastColumn + 1); ++covers)
                covered[static_cast<std::size_t>(covers)] = 1;
        }
        // textRectangle takes exclusive right and bottom edges, hence the + 1, and the zoom goes
        // with it.
        const editing::PixelRect textArea = editing::textRectangle(
            editing::PixelRect{area.left(), area.top(), area.right() + 1, area.bottom() + 1}, zoom);
        const QRect rect(textArea.left, textArea.top, textArea.width(),
                         textArea.bottom - textArea.top);
        if (placement == editing::TextPlacement::Fill) {
            const QString unit = text;
            // A copy is added while one more still fits the width and the total stays within
            // kMaxFillLength. For example, a 6-pixel "-" in a 50-pixel area gives 8 dashes, since
            // a ninth would need 54 pixels.
            while (text.size() + unit.size() <= kMaxFillLength &&
                   metrics.horizontalAdvance(text + unit) <= rect.width())
                text += unit;
        }
        int flags = wrapped ? Qt::TextWordWrap : Qt::TextSingleLine;
        switch (placement) {
        case editing::TextPlacement::Right:
            flags |= Qt::AlignRight;
            break;
        case editing::TextPlacement::Centre:
        case editing::TextPlacement::CentreAcross:
            flags |= Qt::AlignHCenter;
            break;
        default:
            flags |= Qt::AlignLeft;
        }
        const int vertical = model::verticalAlignment(style);
        // Any vertical alignment other than 0 or 1 is drawn at the bottom.
        flags |= vertical == 0 ? Qt::AlignTop : vertical == 1 ? Qt::AlignVCenter : Qt::AlignBottom;
        painter.setFont(font);
        painter.setPen(textColour(book, fontRecord.colour));
        painter.drawText(rect, flags, text);
    }
}

void GridView::paintTitles(QPainter& painter) const {
    // With titles hidden there is nothing to draw.
    if (layout_.titleWidth() == 0 && layout_.titleHeight() == 0)
        return;
    const model::SheetView& view = sheet().view();
    const model::RangeRef& selection = view.selection;
    painter.setFont(gridFont(sheet().workbook().font(0), sheet().zoom()));
    const auto title = [&](const QRect& box, const QString& text, bool selected) {
        painter.fillRect(box, selected ? kTitleSelectedColour : kTitleColour);
        painter.setPen(kGridLineColour.darker(130));
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        painter.setPen(Qt::black);
        painter.drawText(box, Qt::AlignCenter, text);
    };
    const int lastColumn = lastShownColumn();
    for (int column = 0; column <= lastColumn; ++column) {
        const auto x = layout_.columnX(column);
        // columnX gives nothing for columns that are not laid out, such as those between the
        // frozen area and the scroll origin, so they get no title.
        if (!x || layout_.columnWidth(column) == 0)
            continue;
        title(QRect(*x, 0, layout_.columnWidth(column), layout_.titleHeight()),
              qtText(formula::columnLetters(column)),
              column >= selection.firstColumn && column <= selection.lastColumn);
    }
    const int lastRow = lastShownRow();
    const auto rowTitle = [&](int row) {
        const auto y = layout_.rowY(row);
        if (!y || layout_.rowHeight(row) == 0)
            return;
        title(QRect(0, *y, layout_.titleWidth(), layout_.rowHeight(row)), QString::number(row + 1),
              row >= selection.firstRow && row <= selection.lastRow);
    };
    // Frozen rows' titles come first, then those of the scrolling rows from topRow down.
    if (view.rowsFrozen) {
        for (int row = view.firstFrozenRow; row <= view.lastFrozenRow; ++row)
            rowTitle(row);
    }
    for (int row = view.topRow; row <= lastRow; ++row)
        rowTitle(row);
    // The blank corner is drawn last, over the ends of both title strips.
    title(QRect(0, 0, layout_.titleWidth(), layout_.titleHeight()), QString(), false);
}

void GridView::paintSelection(QPainter& painter) const {
    const model::SheetView& view = sheet().view();
    const auto rectOf = [this](const model::RangeRef& range) {
        // Corners outside the laid-out area are brought to its edges.
        const int firstColumn =
            std::max<int>(range.firstColumn, layout_.columnAt(layout_.titleWidth()));
        // Range corners outside the laid-out area are pulled to the first cell past the titles and
        // to the last shown cell.
        const int firstRow = std::max<int>(range.firstRow, layout_.rowAt(layout_.titleHeight()));
        const int lastColumn = std::min(int{range.lastColumn}, lastShownColumn());
        const int lastRow = std::min(int{range.lastRow}, lastShownRow());
        const QRect a = cellRect(firstColumn, firstRow);
        const QRect b = cellRect(lastColumn, lastRow);
        return a.isNull() || b.isNull() ? QRect() : QRect(a.topLeft(), b.bottomRight());
    };
    painter.save();
    // The clip keeps the shading and frames off the title strips.
    painter.setClipRect(QRect(layout_.titleWidth(), layout_.titleHeight(), viewport()->width(),
                              viewport()->height()));
    const model::RangeRef& selection = view.selection;
    // A one-cell selection is not shaded; only the active-cell frame marks it.
    if (selection.firstRow != selection.lastRow || selection.firstColumn != selection.lastColumn)
        painter.fillRect(rectOf(selection), kSelectionColour);
    const QRect active = cellRect(view.activeColumn, view.activeRow);
    if (!active.isNull()) {
        painter.setPen(QPen(kActiveCellColour, 2));
        painter.drawRect(active.adjusted(1, 1, -1, -1));
    }
    // While pointing, a dashed frame shows the range being written into the edit.
    if (press_.pointing) {
        painter.setPen(QPen(kPointingColour, 2, Qt::DashLine));
        painter.drawRect(rectOf(rangeOf(press_.cell, press_.pointedTo)).adjusted(1, 1, -1, -1));
    }
    painter.restore();
}

// ---- keys ------------------------------------------------------------------------------------

void GridView::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (const auto key = navigationKey(event->key())) {
        const editing::KeyModifiers keys{(modifiers & Qt::ShiftModifier) != 0,
                                         (modifiers & Qt::ControlModifier) != 0,
                                         (modifiers & Qt::AltModifier) != 0};
        // pressKey reports whether anything changed; only then do the view and the listeners need
        // updating.
        if (editing::pressKey(sheet(), *key, keys, pageViewport()))
            viewChanged();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Tab:
        tabWalk(false);
        return;
    case Qt::Key_Backtab:
        tabWalk(true);
        return;
    case Qt::Key_F2:
        startEdit(editing::EditStart::F2);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (editing::moveAfterEnterStep(sheet()))
            viewChanged();
        return;
    default:
        break;
    }
    const QString typed = event->text();
    // Printable text without Ctrl or Alt starts an edit that begins with the typed text in place
    // of the cell's contents.
    if (!typed.isEmpty() && typed.front().isPrint() &&
        (modifiers & (Qt::ControlModifier | Qt::AltModifier)) == 0) {
        startEdit(editing::EditStart::Typing, typed);
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

// Tab in form mode: the next unlocked cell becomes active and, unless an edit is open, its
// edit starts with the contents selected.
void GridView::tabWalk(bool backwards) {
    // There may be no target, for example when the sheet is not in form mode; then nothing
    // happens.
    const auto target = editing::formTabTarget(sheet(), backwards);
    if (!target)
        return;
    model::SheetView& view = sheet().view();
    view.activeColumn = static_cast<std::int16_t>(target->column);
    view.activeRow = static_cast<std::uint16_t>(target->row);
    // The selection becomes just the target cell, without widening to a merged area.
    view.selection = rangeOf(*target, *target);
    viewChanged();
    if (!editOpen())
        startEdit(editing::EditStart::Tap);
}

bool GridView::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses in the editor are handled here; everything else goes to the base class.
    if (watched != editor_ || event->type() != QEvent::KeyPress)
        return QAbstractScrollArea::eventFilter(watched, event);
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        commitEdit(CommitKey::Enter);
        return true;
    case Qt::Key_Escape:
        cancelEdit();
        return true;
    case Qt::Key_Tab:
        commitEdit(CommitKey::Tab);
        return true;
    case Qt::Key_Backtab:
        commitEdit(CommitKey::BackTab);
        return true;
    case Qt::Key_Up:
        commitEdit(CommitKey::Up);
        return true;
    case Qt::Key_Down:
        commitEdit(CommitKey::Down);
        return true;
    // Other keys, such as Left and Right, reach the line edit and move its caret.
    default:
        return false;
    }
}

// ---- the in-place edit -----------------------------------------------------------------------

QString GridView::activeCellText() const {
    const model::SheetView& view = sheet().view();
    return qtText(editing::editStartText(sheet(), view.activeColumn, view.activeRow));
}

bool GridView::startEdit(editing::EditStart how, const std::optional<QString>& typed) {
    const model::SheetView& view = sheet().view();
    // An edit that is already open, or a cell that mayStartEdit refuses, leaves everything
    // unchanged and returns false.
    if (editOpen() || !editing::mayStartEdit(sheet(), view.activeColumn, view.activeRow, how))
        return false;
    // The sheet index, the cell and the starting text are kept so the commit targets this cell
    // even after the active sheet changes and can compare against what the edit began with.
    edit_ = Edit{sheet().index(), CellPosition{view.activeColumn, view.activeRow},
                 editing::editStartText(sheet(), view.activeColumn, view.activeRow)};
    // Typed text starts unselected with the caret after it; otherwise the cell's own text is shown
    // fully selected.
    const QString text = typed.value_or(qtText(edit_->start));
    return openEditor(text, !typed, static_cast<int>(text.size()));
}

bool GridView::startEditWith(const editing::EditLine& line) {
    const model::SheetView& view = sheet().view();
    if (editOpen() ||
        !editing::mayStartEdit(sheet(), view.activeColumn, view.activeRow, editing::EditStart::Tap))
        return false;
    edit_ = Edit{sheet().index(), CellPosition{view.activeColumn, view.activeRow},
                 editing::editStartText(sheet(), view.activeColumn, view.activeRow)};
    // The given line and caret replace the cell's text, with nothing selected.
    return openEditor(qtText(line.text), false, line.caret);
}

bool GridView::openEditor(const QString& text, bool selectAll, int caret) {
    editor_->setText(text);
    editor_->setCursorPosition(caret);
    if (selectAll)
        editor_->selectAll();
    // The editor uses the font of the edited cell's display style, at the sheet's zoom.
    const model::FontRecord& font = sheet().workbook().font(
        sheet().workbook().style(sheet().displayStyle(edit_->cell.column, edit_->cell.row)).font);
    editor_->setFont(gridFont(font, sheet().zoom()));
    placeEditor();
    editor_->show();
    editor_->setFocus();
    Q_EMIT editStateChanged(true);
    // Listeners get the starting text at once, before the user types anything.
    Q_EMIT editTextEdited(text);
    return true;
}

void GridView::placeEditor() {
    if (!editOpen())
        return;
    const QRect cell = cellRect(edit_->cell.column, edit_->cell.row);
    if (cell.isNull() || edit_->sheet != sheet().index()) {
        editor_->move(-10000, -10000); // scrolled away; the edit stays open in the edit bar
        return;
    }
    // The editor is at least 80 pixels wide and tall enough for its own text, even over a narrow
    // or short cell.
    editor_->setGeometry(cell.left(), cell.top(), std::max(cell.width(), 80),
                         std::max(cell.height(), editor_->minimumSizeHint().height()));
}

void GridView::closeEditor() {
    // edit_ is cleared before the signals, so listeners already see no open edit; any pointing
    // ends with it.
    edit_.reset();
    press_.pointing = false;
    editor_->hide();
    setFocus();
    Q_EMIT editStateChanged(false);
    Q_EMIT activeCellChanged();
}

editing::EditLine GridView::editLine() const {
    return editing::EditLine{engineText(editor_->text()), editor_->cursorPosition()};
}

void GridView::setEditLine(const editing::EditLine& line) {
    editor_->setText(qtText(line.text));
    editor_->setCursorPosition(line.caret);
}

void GridView::cancelEdit() {
    if (editOpen())
        closeEditor();
    viewport()->update();
}

bool GridView::commitEdit(CommitKey key) {
    // With no open edit there is nothing to refuse, so callers go on as if the commit had
    // succeeded.
    if (!editOpen())
        return true;
    model::Workbook& book = *model::currentWorkbook();
    // A copy is needed because closeEditor resets edit_ before afterStored runs.
    const Edit edit = *edit_;
    const editing::CommitOutcome outcome = editing::commitCellEdit(
        book, edit.sheet, edit.cell.column, edit.cell.row, edit.start, engineText(editor_->text()));
    if (outcome == editing::CommitOutcome::Refused) {
        // A refused commit keeps the edit open and returns focus to it, and the false result stops
        // the caller's move.
        editor_->setFocus();
        return false;
    }
    closeEditor();
    // Only a stored value runs the task step, and that step can cancel the move; other outcomes
    // move straight away.
    if (outcome == editing::CommitOutcome::Stored && !afterStored(edit, key))
        return true;
    moveByKey(key);
    return true;
}

// Runs the cell's "New value in" task and tells the window; false when the task moved the
// selection, so that Enter does not move it once more.
bool GridView::afterStored(const Edit& edit, CommitKey key) {
    model::Workbook& book = *model::currentWorkbook();
    // The view is copied before the task runs so that a move made by the task can be detected
    // afterwards.
    const model::SheetView before = book.activeSheet()->view();
    if (tasksEnabled_) {
        tasks::TaskSession session(book, host_);
        tasks::newValueIn(session, tasks::CellPlace{edit.sheet, edit.cell.column, edit.cell.row});
    }
    showSheet();
    Q_EMIT workbookChanged();
    const model::SheetView& after = book.activeSheet()->view();
    const bool moved = after.activeRow != before.activeRow ||
                       after.activeColumn != before.activeColumn ||
                       book.activeSheet()->index() != edit.sheet;
    // Tab and the arrows still move after a task moves the cell; only Enter is dropped. For
    // example, if Enter stores into B2 and the task makes D5 active, D5 stays active.
    return !(moved && key == CommitKey::Enter);
}

void GridView::moveByKey(CommitKey key) {
    switch (key) {
    case CommitKey::Enter:
        editing::moveAfterEnterStep(sheet());
        break;
    case CommitKey::Tab:
    case CommitKey::BackTab:
        tabWalk(key == CommitKey::BackTab);
        // tabWalk calls viewChanged itself, so this case returns early.
        return;
    case CommitKey::Up:
    case CommitKey::Down:
        editing::pressKey(sheet(),
                          key == CommitKey::Up ? editing::NavigationKey::Up
                                               : editing::NavigationKey::Down,
                          {}, pageViewport());
        break;
    case CommitKey::Tap:
        // A tap commit moves nothing, but viewChanged below still updates the view and listeners.
        break;
    }
    viewChanged();
}

// ---- taps and holds --------------------------------------------------------------------------

void GridView::mousePressEvent(QMouseEvent* event) {
    const QPoint position = event->position().toPoint();
    const Region region = regionAt(position);
    // Each press starts from a cleared record, so nothing from the last press carries over.
    press_ = Press{};
    press_.region = region;
    press_.position = position;
    const auto cell = cellAt(position);
    // While editing, a press on a cell writes a reference when the edit line allows pointing,
    // instead of committing.
    if (editOpen() && region == Region::Cells && cell && editing::pointingAllowed(editLine())) {
        beginPointing(*cell);
        return;
    }
    // A tap elsewhere commits the open edit first; a refused commit ends the tap.
    if (editOpen() && !commitEdit(CommitKey::Tap)) {
        press_ = Press{};
        return;
    }
    if (region == Region::Cells && cell)
        pressCells(event, *cell);
    else
        pressTitles(event, region);
}

void GridView::pressCells(QMouseEvent* event, CellPosition cell) {
    press_.cell = cell;
    model::SheetView& view = sheet().view();
    const bool right = event->button() == Qt::RightButton;
    const auto filterColumn =
        filterButtonAt(sheet(), cell, cellRect(cell.column, cell.row), press_.position);
    // A left press on a filter button opens the filter dialog and ends the press, so its release
    // does nothing.
    if (filterColumn && !right) {
        press_ = Press{};
        runFilterDialog(this, *model::currentWorkbook(), *filterColumn);
        showSheet();
        Q_EMIT workbookChanged();
        return;
    }
    // A right press inside the selection keeps the selection and goes straight to the hold, and so
    // to the menu.
    if (right && contains(view.selection, cell)) {
        hold();
        return;
    }
    const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
    // A hold keeps the selection it lands in; a tap or a drag there selects anew.
    press_.selectLater = !right && !shift && contains(view.selection, cell) &&
                         !(view.selection.firstRow == view.selection.lastRow &&
                           view.selection.firstColumn == view.selection.lastColumn);
    // Shift widens the selection from the active cell, which stays where it is.
    if (shift)
        selectRange(CellPosition{view.activeColumn, view.activeRow}, cell);
    else if (!press_.selectLater)
        selectCell(cell);
    // A right press holds at once; a left press waits for the timer.
    if (right)
        hold();
    else
        holdTimer_.start();
}

void GridView::selectCell(CellPosition cell) {
    model::SheetView& view = sheet().view();
    view.activeColumn = static_cast<std::int16_t>(cell.column);
    view.activeRow = static_cast<std::uint16_t>(cell.row);
    // expandToMerged makes a tap on a merged cell select its whole area.
    view.selection = sheet().expandToMerged(rangeOf(cell, cell));
    viewport()->update();
    Q_EMIT activeCellChanged();
}

void GridView::pressTitles(QMouseEvent* event, Region region) {
    model::SheetView& view = sheet().view();
    const QPoint position = press_.position;
    // A title strip gives a negative index on its own axis, so that axis starts at 0.
    const int column = std::max(layout_.columnAt(position.x()), 0);
    const int row = std::max(layout_.rowAt(position.y()), 0);
    const bool extend = (event->modifiers() & Qt::ShiftModifier) != 0;
    // With Shift the new title range starts at the active cell's column or row; otherwise it
    // starts at the pressed one.
    CellPosition anchor{extend ? int{view.activeColumn} : column,
                        extend ? int{view.activeRow} : row};
    switch (region) {
    case Region::Corner:
        // The corner selects the whole sheet; the early return below means it starts no hold, and
        // extendPress ignores it.
        view.selection = model::RangeRef{0, 0, model::kLastRow, model::kLastColumn};
        break;
    case Region::ColumnTitles:
        press_.cell = CellPosition{column, 0};
        view.selection =
            rangeOf(CellPosition{anchor.column, 0}, CellPosition{column, model::kLastRow});
        break;
    case Region::RowTitles:
        press_.cell = CellPosition{0, row};
        view.selection =
            rangeOf(CellPosition{0, anchor.row}, CellPosition{model::kLastColumn, row});
        break;
    default:
        return;
    }
    if (!extend) {
        // Without Shift the active cell moves to the new selection's first cell.
        view.activeColumn = view.selection.firstColumn;
        view.activeRow = view.selection.firstRow;
    }
    viewport()->update();
    Q_EMIT activeCellChanged();
    if (region == Region::Corner)
        return;
    if (event->button() == Qt::RightButton)
        hold();
    else
        holdTimer_.start();
}

void GridView::selectRange(CellPosition anchor, CellPosition to) {
    // Neither the active cell nor the screen changes here; callers repaint.
    sheet().view().selection = sheet().expandToMerged(rangeOf(anchor, to));
}

void GridView::mouseMoveEvent(QMouseEvent* event) {
    // A held press no longer drags, and nor does a move after the press has been cleared.
    if (press_.region == Region::None || press_.held)
        return;
    const QPoint position = event->position().toPoint();
    // The Manhattan distance from the press point decides: up to kMovedPixels the press is still a
    // tap or a hold.
    if ((position - press_.position).manhattanLength() > kMovedPixels) {
        press_.moved = true;
        holdTimer_.stop();
    }
    if (!press_.moved)
        return;
    // A deferred selection is made when the drag starts, so the drag selects from the pressed
    // cell.
    if (press_.selectLater) {
        press_.selectLater = false;
        selectCell(press_.cell);
    }
    extendPress(position);
}

// A drag extends the selection (or the pointed range) from where it started.
void GridView::extendPress(const QPoint& position) {
    model::SheetView& view = sheet().view();
    const int column = std::max(layout_.columnAt(position.x()), 0);
    const int row = std::max(layout_.rowAt(position.y()), 0);
    switch (press_.region) {
    case Region::Cells:
        // While pointing, the drag widens the written reference instead of the selection.
        if (press_.pointing)
            point(press_.cell, CellPosition{column, row});
        else
            selectRange(press_.cell, CellPosition{column, row});
        break;
    case Region::ColumnTitles:
        view.selection =
            rangeOf(CellPosition{press_.cell.column, 0}, CellPosition{column, model::kLastRow});
        break;
    case Region::RowTitles:
        view.selection =
            rangeOf(CellPosition{0, press_.cell.row}, CellPosition{model::kLastColumn, row});
        break;
    default:
        return;
    }
    viewport()->update();
}

void GridView::mouseReleaseEvent(QMouseEvent* event) {
    holdTimer_.stop();
    // The press is copied and its region cleared, so moves after the release are ignored.
    const Press press = press_;
    press_.region = Region::None;
    if (press.pointing) {
        press_.pointing = false;
        // Pointing ends and focus returns to the editor so typing can go on.
        editor_->setFocus();
        viewport()->update();
        return;
    }
    // Only an unmoved, unheld left press on a cell counts as a tap.
    if (press.region != Region::Cells || event->button() != Qt::LeftButton || press.moved ||
        press.held)
        return;
    if (press.selectLater)
        selectCell(press.cell);
    tap(press.cell, press.position);
}

bool GridView::iconHit(CellPosition cell, const QPoint& position) const {
    // Only text naming a task icon has an icon square; the square matches the one paintRowText
    // draws.
    const model::CellValue value = sheet().readCell(cell.column, cell.row).value;
    if (value.kind != model::ValueKind::Text ||
        tasks::iconOf(model::stringPool().text(value.asInteger())) == tasks::kNoIcon)
        return false;
    const QRect rect = cellRect(cell.column, cell.row);
    const int side = std::min(rect.height(), rect.width()) - 2;
    return QRect(rect.left() + 1, rect.top() + 1, side, side).contains(position);
}

// A plain tap: the cell's tap task, or else the edit of an unlocked cell starts at once.
void GridView::tap(CellPosition cell, const QPoint& position) {
    bool ran = false;
    if (tasksEnabled_) {
        model::Workbook& book = *model::currentWorkbook();
        tasks::TaskSession session(book, host_);
        // The task is told whether the icon square or the rest of the cell was tapped.
        ran = tasks::tapCell(session, tasks::CellPlace{sheet().index(), cell.column, cell.row},
                             iconHit(cell, position) ? tasks::TapPart::Icon : tasks::TapPart::Text);
    }
    if (ran) {
        showSheet();
        Q_EMIT workbookChanged();
        Q_EMIT activeCellChanged();
        return;
    }
    // When no task ran, startEdit decides whether the cell may be edited, and a refused cell is
    // simply left active.
    startEdit(editing::EditStart::Tap);
}

// Tap and hold: the cell's hold task, or else the context menu of what was held.
void GridView::hold() {
    // This is reached from the timer or directly from a right press; held stops later moves and
    // the release from acting.
    holdTimer_.stop();
    press_.held = true;
    if (press_.region == Region::Cells && tasksEnabled_) {
        tasks::TaskSession session(*model::currentWorkbook(), host_);
        if (tasks::holdCell(
                session, tasks::CellPlace{sheet().index(), press_.cell.column, press_.cell.row})) {
            showSheet();
            Q_EMIT workbookChanged();
            Q_EMIT activeCellChanged();
            return;
        }
    }
    // The menu follows where the press landed; cells and anything else get the cell menu.
    const engine::Menus menu = press_.region == Region::ColumnTitles ? engine::kColumnMenu
                               : press_.region == Region::RowTitles  ? engine::kRowMenu
                                                                     : engine::kCellMenu;
    showContextMenu(menu, press_.position);
}

void GridView::showContextMenu(engine::Menus menu, const QPoint& position) {
    QMenu popup(this);
    popup.setObjectName(QStringLiteral("gridContextMenu"));
    const model::Workbook& book = *model::currentWorkbook();
    for (const int number : menuCommands(menu)) {
        QAction* action = popup.addAction(qtText(engine::commandLabel(book, number)));
        action->setData(number);
        action->setEnabled(engine::commandEnabled(book, number));
    }
    // The press is cleared before the menu's blocking exec, so the release and moves that follow
    // do not act on it.
    press_.region = Region::None;
    if (QAction* chosen = popup.exec(viewport()->mapToGlobal(position)))
        Q_EMIT commandRequested(chosen->data().toInt());
}

// ---- pointing --------------------------------------------------------------------------------

void GridView::beginPointing(CellPosition cell) {
    press_.pointing = true;
    press_.cell = cell;
    // The reference goes in at the caret, and a length of 0 makes the first write an insertion.
    press_.pointedAt = editor_->cursorPosition();
    press_.pointedLength = 0;
    point(cell, cell);
}

// Writes the pointed cell or range at the caret, over what the same press wrote before.
void GridView::point(CellPosition anchor, CellPosition to) {
    QString text = editor_->text();
    const QString reference = qtText(editing::pointedReference(rangeOf(anchor, to)));
    // The text this press wrote before is replaced. For example, a 2-character reference written
    // at 5 is replaced at characters 5 and 6 when the drag reaches another cell, and the kept
    // length becomes the new reference's size.
    text.replace(press_.pointedAt, press_.pointedLength, reference);
    press_.pointedLength = static_cast<int>(reference.size());
    press_.pointedTo = to;
    editor_->setText(text);
    // The caret ends after the reference, so typing goes on from there.
    editor_->setCursorPosition(press_.pointedAt + press_.pointedLength);
    Q_EMIT editTextEdited(text);
    viewport()->update();
}

} // namespace vexa::shell
