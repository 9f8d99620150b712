#include "data_sheet.h"

#include "formula/reference.h"

#include <algorithm>
#include <array>
#include <optional>

namespace vexa::excel {
namespace {

// The columns of a task's rows; other columns are not the program's.
constexpr int kNameColumn = 0;
constexpr int kEventColumn = 1;
constexpr int kArgumentColumn = 2;
constexpr int kCodeColumn = 5;
// Rows above this one hold the notice.
constexpr int kFirstTaskRow = 4;

struct EventText {
    model::TaskEvent event;
    std::u16string_view text;
};

constexpr std::array<EventText, 4> kEventTexts = {{
    {model::TaskEvent::MenuItem, u"m."},
    {model::TaskEvent::Tap, u"tt"},
    {model::TaskEvent::NewValue, u"e."},
    {model::TaskEvent::Hold, u"h."},
}};

// The first letter names the event, except that a second "t" means a tap whatever the first.
model::TaskEvent eventFromText(std::u16string_view text) {
    if (text.size() >= 2 && text[1] == u't')
        return model::TaskEvent::Tap;
    for (const EventText& entry : kEventTexts) {
        if (!text.empty() && text[0] == entry.text[0])
            return entry.event;
    }
    return model::TaskEvent::None;
}

// A task name seen again replaces the earlier definition in its place: two tasks of one
// name would leave the second unreachable by name.
model::Task& startTask(model::Workbook& book, std::u16string_view name) {
    model::Task task;
    task.name = name;
    for (model::Task& earlier : book.tasks()) {
        if (model::compareTexts(earlier.name, name, false) == 0)
            return earlier = std::move(task);
    }
    return book.tasks().emplace_back(std::move(task));
}

std::optional<formula::SheetPrefix> sheetsOfPrefix(model::Workbook& book,
                                                   std::u16string_view prefix) {
    // Event cells lie in this workbook; reading a book prefix would also link that book.
    if (prefix.find(u'[') != std::u16string_view::npos)
        return std::nullopt;
    formula::Cursor cursor{prefix};
    formula::SheetPrefix sheets;
    if (!formula::readSheetPrefix(cursor, book, sheets) || !cursor.atEnd())
        return std::nullopt;
    return sheets;
}

std::optional<model::RangeRef> rangeOfText(std::u16string_view text) {
    formula::Cursor cursor{text};
    formula::ParsedReference reference;
    if (!formula::readReference(cursor, formula::FormulaOrigin{}, reference) || !cursor.atEnd())
        return std::nullopt;
    formula::RangeRef area = reference.area;
    if (!reference.isRange)
        area.second = area.first;
    const model::RangeRef corners = formula::resolveRange(area, formula::FormulaOrigin{});
    return model::RangeRef{std::min(corners.firstRow, corners.lastRow),
                           std::min(corners.firstColumn, corners.lastColumn),
                           std::max(corners.firstRow, corners.lastRow),
                           std::max(corners.firstColumn, corners.lastColumn)};
}

// "$B$2:$C$4", "Data!$B$2" or "'My data'!$A$1": without a sheet, the same cells on every
// sheet. None when the text does not read as a whole.
std::optional<model::TaskCells> eventCellsFromText(model::Workbook& book,
                                                   std::u16string_view text) {
    const model::PendingErrorScope tentative;
    model::TaskCells cells;
    cells.firstSheet = model::TaskCells::kEverySheetFirst;
    cells.lastSheet = model::TaskCells::kEverySheetLast;
    if (const std::size_t bang = text.rfind(u'!'); bang != std::u16string_view::npos) {
        const std::optional<formula::SheetPrefix> sheets =
            sheetsOfPrefix(book, text.substr(0, bang));
        if (!sheets)
            return std::nullopt;
        cells.firstSheet = static_cast<std::uint8_t>(sheets->firstSheet);
        cells.lastSheet = static_cast<std::uint8_t>(sheets->lastSheet);
        text.remove_prefix(bang + 1);
    }
    const std::optional<model::RangeRef> range = rangeOfText(text);
    if (!range)
        return std::nullopt;
    cells.range = *range;
    return cells;
}

// The menu text of a menu item, the cells of a cell event; what does not fit leaves the task
// without event.
void setEventArgument(model::Workbook& book, model::Task& task, std::u16string_view text) {
    switch (task.event) {
    case model::TaskEvent::MenuItem:
        if (text.empty())
            task.event = model::TaskEvent::None;
        else
            task.menuText = std::u16string(text);
        break;
    case model::TaskEvent::Tap:
    case model::TaskEvent::NewValue:
    case model::TaskEvent::Hold:
        if (const std::optional<model::TaskCells> cells = eventCellsFromText(book, text))
            task.cells = *cells;
        else
            task.event = model::TaskEvent::None;
        break;
    case model::TaskEvent::None:
        break;
    }
}

} // namespace

std::u16string_view dataSheetEventText(model::TaskEvent event) {
    for (const EventText& entry : kEventTexts) {
        if (entry.event == event)
            return entry.text;
    }
    return {};
}

void DataSheetDecoder::decodeCell(int column, int row, std::u16string_view text) {
    if (row < kFirstTaskRow)
        return;
    if (column == kNameColumn) {
        current_ = &startTask(book_, text);
        return;
    }
    if (!current_)
        return;
    switch (column) {
    case kEventColumn:
        current_->event = eventFromText(text);
        break;
    case kArgumentColumn:
        setEventArgument(book_, *current_, text);
        break;
    case kCodeColumn:
        current_->code = current_->code.value_or(u"") + std::u16string(text);
        break;
    default:
        break;
    }
}

} // namespace vexa::excel
