/*
 * Runs Fill Down, Fill Right, Series and AutoFill over the active sheet's selection, and keeps the
 * lists whose items a text fill continues. A command first refuses a selection that meets a merged
 * range. fillStep then records a redo program (select, the fill operation with its arguments, row
 * refit, validation extension, recalculation) and an undo program (snapshot, refit,
 * recalculation), and hands both to the history, which runs the redo. The fill operations are the
 * handlers installFillOperations registers; they read their arguments back from the evaluator and
 * run copyFill or seriesFill line by line over the selection. The lists live in one static vector,
 * built-in lists first and user lists after them.
 */
#include "fill.h"

#include "display/display.h"
#include "formula/evaluator.h"
#include "formula/recalc.h"

#include <cmath>

namespace vexa::editing {
namespace {

using model::Cell;
using model::CellValue;
using model::RangeRef;
using model::ValueKind;

// The built-in lists, separated by ";", each item followed by a comma.
constexpr std::u16string_view kBuiltInLists =
    u"January,February,March,April,May,June,July,August,September,October,November,December,;"
    u"Jan,Feb,Mar,Apr,May,Jun,Jul,Aug,Sep,Oct,Nov,Dec,;"
    u"I,II,III,IV,V,VI,VII,VIII,IX,X,XI,XII,;"
    u"Sunday,Monday,Tuesday,Wednesday,Thursday,Friday,Saturday,;"
    u"Sun,Mon,Tue,Wed,Thu,Fri,Sat,;";

// Names the history steps, passed to fillStep for registration with the undo history.
constexpr std::u16string_view kFillDownStep = u"Fill Down";
constexpr std::u16string_view kFillRightStep = u"Fill Right";
constexpr std::u16string_view kFillSeriesStep = u"Fill Series";

// ---- custom lists --------------------------------------------------------------------------

std::vector<std::u16string> builtInLists() {
    // Each piece between semicolons becomes one list and keeps its trailing comma, e.g.
    // "Jan,...,Dec,". The final ";" leaves rest empty, so no empty list is added after it.
    std::vector<std::u16string> lists;
    std::u16string_view rest = kBuiltInLists;
    for (std::size_t end = rest.find(u';'); end != std::u16string_view::npos;
         end = rest.find(u';')) {
        lists.emplace_back(rest.substr(0, end));
        rest.remove_prefix(end + 1);
    }
    return lists;
}

// Built on the first call; imported lists are appended, so the built-in lists always hold the
// first builtInListCount indices, which deleteCustomList depends on.
std::vector<std::u16string>& lists() {
    static std::vector<std::u16string> all = builtInLists();
    return all;
}

// The texts of the range's text cells, column by column, each followed by a comma, as many
// as keep the list below its limit.
std::u16string listFromTexts(const model::Sheet& sheet, const RangeRef& range) {
    std::u16string list;
    for (int column = range.firstColumn; column <= range.lastColumn; ++column) {
        for (int row = range.firstRow; row <= range.lastRow; ++row) {
            if (sheet.kindAt(column, row) != ValueKind::Text)
                continue;
            std::u16string text;
            sheet.textAt(column, row, text);
            // The comma is counted, so the result stays below kMaxCustomListLength: with 2990
            // units stored, a 9-unit text would reach 3000 and ends the list. Later texts are not
            // tried even if shorter.
            if (list.size() + text.size() + 1 >= kMaxCustomListLength)
                return list;
            list += text;
            list += u',';
        }
    }
    return list;
}

// ---- the lines of a fill -------------------------------------------------------------------

// Calls line(seedColumn, seedRow, columnStep, rowStep, count) for every row (filling right)
// or column (filling down) of the range: its first cell and how many cells follow it.
template <class Line>
void forEachLine(const RangeRef& range, SeriesDirection direction, Line line) {
    // Down gives one line per column, seeded at the first row; for rows 3 to 7 the count is 4, the
    // cells after the seed.
    if (direction == SeriesDirection::Down) {
        for (int column = range.firstColumn; column <= range.lastColumn; ++column)
            line(column, range.firstRow, 0, 1, range.lastRow - range.firstRow);
        return;
    }
    for (int row = range.firstRow; row <= range.lastRow; ++row)
        line(range.firstColumn, row, 1, 0, range.lastColumn - range.firstColumn);
}

// The following cells continue the list, from the item after the seed's, in the seed's style.
void continueList(model::Sheet& sheet, int column, int row, int dc, int dr, int count,
                  const ListItem& seed, int style) {
    // The seed came from findListItem, so its list holds at least the seed item and the modulo
    // below never sees zero.
    const std::vector<std::u16string_view> items = listItems(seed.list);
    std::size_t item = static_cast<std::size_t>(seed.item);
    for (int i = 1; i <= count && !model::outOfMemoryPending(); ++i) {
        // Wraps to the list's start: a seed of "Dec" (item 11 of 12) gives item 0, "Jan", then
        // "Feb".
        item = (item + 1) % items.size();
        const CellValue text = CellValue::text(model::stringPool().addText(items[item]));
        sheet.writeCell(column + i * dc, row + i * dr,
                        Cell{text, static_cast<std::int16_t>(style)});
    }
}

std::optional<ListItem> listItemOf(const CellValue& value) {
    // Only a text cell with a non-negative string handle can name a list item.
    if (value.kind != ValueKind::Text || value.asInteger() < 0)
        return std::nullopt;
    return findListItem(model::stringPool().text(value.asInteger()));
}

// Fill Right and Fill Down: every following cell receives a copy of the seed (a formula its
// own record at the new place) in the seed's style, or the next item of the seed's list.
void copyFill(model::Sheet& sheet, const RangeRef& range, SeriesDirection direction,
              bool continueLists) {
    forEachLine(range, direction, [&](int column, int row, int dc, int dr, int count) {
        // The seed and its display style are read once per line, and every following cell in that
        // line gets them.
        const Cell seed = sheet.readCell(column, row);
        const int style = sheet.displayStyle(column, row);
        // Continuing a list wins over copying: a seed that is a list item never reaches the copy
        // loop.
        if (continueLists) {
            if (const std::optional<ListItem> item = listItemOf(seed.value)) {
                continueList(sheet, column, row, dc, dr, count, *item, style);
                return;
            }
        }
        for (int i = 1; i <= count && !model::outOfMemoryPending(); ++i) {
            const int c = column + i * dc;
            const int r = row + i * dr;
            // duplicateValue is given the target cell and the sheet index, so each copy is made
            // for its own new place.
            sheet.writeCell(c, r,
                            Cell{model::duplicateValue(seed.value, c, r, sheet.index(), nullptr),
                                 static_cast<std::int16_t>(style)});
        }
    });
}

// ---- series values ---------------------------------------------------------------------------

bool withinDates(double serial) {
    // Only serials inside the range display can show are accepted as dates.
    return serial >= display::kFirstSerial && serial <= display::kLastSerial;
}

// The same day and time some whole months later (or earlier); a day the month lacks carries
// on into the next month, as the Date function composes it.
std::optional<double> shiftMonths(double serial, double months) {
    std::optional<display::DateFields> fields = display::fieldsFromSerial(serial);
    if (!fields)
        return std::nullopt;
    // Counts months from year 0: March 2023 plus 11 gives 2023*12 + 2 + 11 = 24289, which becomes
    // year 2024 and month 1 + 1 = 2, February 2024. A fractional step is truncated, so 1.7 months
    // moves one month.
    const double total = fields->year * 12.0 + (fields->month - 1) + std::trunc(months);
    // Keeps the year within 0 to 9999 before the casts.
    if (total < 0 || total >= 10000 * 12.0)
        return std::nullopt;
    fields->year = static_cast<std::uint16_t>(total / 12);
    fields->month = static_cast<std::uint16_t>(std::fmod(total, 12.0) + 1);
    return display::serialFromFields(*fields, false);
}

// Adds the step and steps over a weekend in the step's direction: forward a Saturday becomes
// Monday and a Sunday too, backward both become Friday.
std::optional<double> addWeekdays(double serial, double step) {
    // Moves by the step first, then looks at where it landed: a step of 1 from Friday lands on
    // Saturday and becomes Monday; -1 from Monday lands on Sunday and becomes Friday.
    const double moved = serial + step;
    const std::optional<display::DateFields> fields = display::fieldsFromSerial(moved);
    if (!fields)
        return std::nullopt;
    constexpr int kSunday = 0;
    constexpr int kSaturday = 6;
    const bool backward = step < 0;
    if (fields->weekday == kSaturday)
        return moved + (backward ? -1 : 2);
    if (fields->weekday == kSunday)
        return moved + (backward ? -2 : 1);
    return moved;
}

std::optional<double> nextDate(double serial, const SeriesSettings& series) {
    switch (series.unit) {
    case DateUnit::Day:
        // Days add the raw step, so fractions move by part of a day (1/24 is one hour).
        return serial + series.step;
    case DateUnit::Weekday:
        return addWeekdays(serial, series.step);
    case DateUnit::Month:
        return shiftMonths(serial, series.step);
    case DateUnit::Year:
        // Whole years only: a step of 1.5 moves 12 months.
        return shiftMonths(serial, std::trunc(series.step) * 12);
    }
    // Reached only by a unit outside the four listed; the line ends.
    return std::nullopt;
}

// The stop value bounds the series in the direction it moves: a rising series stops above it,
// a falling one below it.
bool passesStop(double previous, double next, const SeriesSettings& series) {
    if (!series.hasStop)
        return false;
    // The direction comes from the last move, with no move counted as rising. With stop 10, a rise
    // from 8 to 11 ends the line, while 9 to 10 is still written.
    return next < previous ? next < series.stop : next > series.stop;
}

// The value after the running one; none ends the line. A value that overflows ends it too.
std::optional<CellValue> nextValue(const CellValue& running, const SeriesSettings& series) {
    std::optional<double> next;
    const double value = running.isNumeric() ? running.asDouble() : 0;
    // Each type accepts just one value kind: a number for Linear and Growth, a date for Date. Any
    // other pairing leaves next empty and ends the line at once.
    if (running.kind == ValueKind::Number && series.type == SeriesType::Linear)
        next = value + series.step;
    else if (running.kind == ValueKind::Number && series.type == SeriesType::Growth)
        next = value * series.step;
    else if (running.kind == ValueKind::DateTime && series.type == SeriesType::Date)
        next = nextDate(value, series);
    // A result that is not finite, or that passes the stop value, ends the line as an unknown date
    // unit does.
    if (!next || !std::isfinite(*next) || passesStop(value, *next, series))
        return std::nullopt;
    // A date stays a date only while inside the displayable range; otherwise the line ends.
    if (running.kind == ValueKind::DateTime) {
        if (!withinDates(*next))
            return std::nullopt;
        return CellValue::dateTime(*next);
    }
    return CellValue::number(*next);
}

// Series: from the seed's value (a formula's result), each following cell gets the next value
// in the seed's style until the series ends; the cell where it ended is left empty.
void seriesFill(model::Sheet& sheet, const RangeRef& range, const SeriesSettings& series) {
    forEachLine(range, series.direction, [&](int column, int row, int dc, int dr, int count) {
        CellValue running;
        // valueAt yields a formula's result, so a formula seed continues from its value, not its
        // text.
        sheet.valueAt(column, row, running);
        const auto style = static_cast<std::int16_t>(sheet.displayStyle(column, row));
        for (int i = 1; i <= count && !model::outOfMemoryPending(); ++i) {
            const int c = column + i * dc;
            const int r = row + i * dr;
            const std::optional<CellValue> next = nextValue(running, series);
            // The cell where the series ends is emptied but keeps its own style, and the rest of
            // the line is left as it was. Seed 1, step 1, stop 3 on rows 1 to 6 writes 2 and 3,
            // empties row 4 and leaves rows 5 and 6 untouched.
            if (!next) {
                sheet.writeCell(c, r, Cell{CellValue::empty(), sheet.readCell(c, r).style});
                return;
            }
            running = *next;
            sheet.writeCell(c, r, Cell{running, style});
        }
    });
}

// ---- the undo operations ---------------------------------------------------------------------

model::Sheet* activeSheet(formula::Evaluator& e) {
    return e.workbook().activeSheet();
}

void fillOperation(formula::Evaluator& e, SeriesDirection direction) {
    // The argument is taken before the sheet check, so it is consumed even when no sheet is
    // active.
    const bool continueLists = e.takeInteger() != 0;
    model::Sheet* sheet = activeSheet(e);
    if (!sheet)
        return;
    // Held for the whole fill, so its scope covers every cell written below.
    const formula::DeferredRecalculation bulk(e.workbook());
    copyFill(*sheet, sheet->view().selection, direction, continueLists);
}

// 223: continue lists.
void fillDown(formula::Evaluator& e) {
    fillOperation(e, SeriesDirection::Down);
}

// 224: continue lists.
void fillRight(formula::Evaluator& e) {
    fillOperation(e, SeriesDirection::Right);
}

// 234: stop switch, stop value, step, date unit, type, direction.
void fillSeries(formula::Evaluator& e) {
    SeriesSettings series;
    // Arguments are taken in the reverse of the order recordSeries pushes them; a change to one
    // side must be mirrored on the other.
    series.direction = static_cast<SeriesDirection>(e.takeInteger());
    series.type = static_cast<SeriesType>(e.takeInteger());
    series.unit = static_cast<DateUnit>(e.takeInteger());
    series.step = e.takeNumber();
    series.stop = e.takeNumber();
    series.hasStop = e.takeInteger() != 0;
    model::Sheet* sheet = activeSheet(e);
    if (!sheet)
        return;
    const formula::DeferredRecalculation bulk(e.workbook());
    seriesFill(*sheet, sheet->view().selection, series);
}

// ---- recording -------------------------------------------------------------------------------

bool refuseMerged(const model::Workbook& book) {
    // True means refused, with the error already set; callers then stop without recording
    // anything.
    if (!book.activeSheet()->mergedOverlaps(book.activeSheet()->view().selection))
        return false;
    model::setError(model::ErrorCode::CannotFillMerged);
    return true;
}

// Records and runs a fill step on the selection: `write` writes the fill's operation; the
// rows are refitted, the validation of the first row or column extended, and the workbook
// recalculated.
template <class Write>
bool fillStep(model::Workbook& book, SeriesDirection direction, std::u16string_view name,
              Write write) {
    ProgramBuilder redo;
    // The selection is recorded ahead of the operation so a redo fills the same cells.
    recordSelect(redo, book);
    write(redo);
    redo.call(kFitRowHeights);
    // Validation is extended from the first row when filling down, from the first column when
    // filling right.
    redo.call(direction == SeriesDirection::Down ? kExtendValidationDown : kExtendValidationRight);
    redo.call(kRecalculate);
    ProgramBuilder undo;
    // The undo program restores the snapshot taken here, then refits and recalculates as redo
    // does.
    recordSnapshot(undo, book);
    undo.call(kFitRowHeights);
    undo.call(kRecalculate);
    return history().registerAndRun(book, redo, undo, std::u16string(name));
}

bool recordCopyFill(model::Workbook& book, SeriesDirection direction) {
    const bool down = direction == SeriesDirection::Down;
    return fillStep(book, direction, down ? kFillDownStep : kFillRightStep,
                    [&](ProgramBuilder& program) {
                        // Commands always ask for lists to continue; the fill operation reads this
                        // flag back first.
                        program.pushShort(1); // continue lists
                        program.call(down ? kFillDown : kFillRight);
                    });
}

bool recordSeries(model::Workbook& book, const SeriesSettings& series) {
    return fillStep(book, series.direction, kFillSeriesStep, [&](ProgramBuilder& program) {
        program.pushShort(series.hasStop ? 1 : 0);
        program.pushValue(CellValue::number(series.stop));
        program.pushValue(CellValue::number(series.step));
        program.pushShort(static_cast<int>(series.unit));
        program.pushShort(static_cast<int>(series.type));
        program.pushShort(static_cast<int>(series.direction));
        program.call(kFillSeries);
    });
}

// AutoFill of the selection from the source block at its start.
bool autoFillSelection(model::Workbook& book, const RangeRef& source, SeriesDirection direction) {
    const bool down = direction == SeriesDirection::Down;
    const int rows = source.lastRow - source.firstRow + 1;
    const int columns = source.lastColumn - source.firstColumn + 1;
    // A block of at least two rows and two columns is always copied, whatever it holds.
    if (rows >= 2 && columns >= 2)
        return recordCopyFill(book, direction);
    const model::Sheet& sheet = *book.activeSheet();
    CellValue first;
    CellValue second;
    sheet.valueAt(source.firstColumn, source.firstRow, first);
    // The second value is the cell after the first one in the fill direction; it is read even for
    // a one-cell source but used only when the source has two cells along the direction.
    sheet.valueAt(source.firstColumn + (down ? 0 : 1), source.firstRow + (down ? 1 : 0), second);
    // Only the first line of the source decides the kind of fill, which then applies to every line
    // of the selection.
    const bool single = (down ? rows : columns) == 1;
    SeriesSettings series;
    series.direction = direction;
    if (first.kind == ValueKind::DateTime) {
        series.type = SeriesType::Date;
        series.unit = DateUnit::Day;
        // A value below 1 is a time of day alone and steps by an hour; any other date steps by a
        // day.
        series.step = first.asDouble() < 1 ? 1.0 / 24 : 1;
        if (single)
            return recordSeries(book, series);
        if (second.kind != ValueKind::DateTime)
            return recordCopyFill(book, direction);
        // Two dates step by their difference: serials 45000 and 45007 continue weekly.
        series.step = second.asDouble() - first.asDouble();
        return recordSeries(book, series);
    }
    if (first.kind == ValueKind::Number && !single && second.kind == ValueKind::Number) {
        series.type = SeriesType::Linear;
        // Two numbers 1 and 3 give step 2; seriesFill reseeds from the first cell, rewriting 3 and
        // going on with 5, 7.
        series.step = second.asDouble() - first.asDouble();
        return recordSeries(book, series);
    }
    // A single number, a text or anything else is copied, with lists continuing.
    return recordCopyFill(book, direction);
}

} // namespace

// ---- custom lists --------------------------------------------------------------------------

const std::vector<std::u16string>& customLists() {
    return lists();
}

int builtInListCount() {
    // Counted once from a fresh parse of the built-in text, so imported lists never change it.
    static const int count = static_cast<int>(builtInLists().size());
    return count;
}

bool importCustomList(const model::Sheet& sheet, const RangeRef& range) {
    return model::answerOutOfMemory(false, [&] {
        std::u16string list = listFromTexts(sheet, range);
        // A range without text cells adds nothing and reports false.
        if (list.empty())
            return false;
        lists().push_back(std::move(list));
        return true;
    });
}

bool deleteCustomList(int index) {
    // Indices below the built-in count are refused, so only user lists can go.
    if (index < builtInListCount() || index >= static_cast<int>(lists().size()))
        return false;
    lists().erase(lists().begin() + index);
    return true;
}

void resetCustomLists() {
    // Drops every imported list.
    lists() = builtInLists();
}

std::vector<std::u16string_view> listItems(int list) {
    std::vector<std::u16string_view> items;
    // The index is used unchecked, so it must be below the number of lists. The views point into
    // the stored string, so they hold only while the lists stay unchanged.
    std::u16string_view rest = lists()[static_cast<std::size_t>(list)];
    for (std::size_t end = rest.find(u','); end != std::u16string_view::npos;
         end = rest.find(u',')) {
        items.push_back(rest.substr(0, end));
        rest.remove_prefix(end + 1);
    }
    return items;
}

std::optional<ListItem> findListItem(std::u16string_view text) {
    const int count = static_cast<int>(lists().size());
    // Lists are searched in order, built-in first: "May" is found in the full month names (list 0,
    // item 4) and continues with "June", not "Jun". Matching ignores case, so "jan" finds the
    // short month list.
    for (int list = 0; list < count; ++list) {
        const std::vector<std::u16string_view> items = listItems(list);
        for (std::size_t item = 0; item < items.size(); ++item) {
            if (model::equalsIgnoringCase(items[item], text))
                return ListItem{list, static_cast<int>(item)};
        }
    }
    return std::nullopt;
}

// ---- settings and commands -------------------------------------------------------------------

SeriesSettings& seriesSettings() {
    // One static instance shared by every caller, so the dialog's changes persist between uses.
    static SeriesSettings settings;
    return settings;
}

bool fillCommand(model::Workbook& book, SeriesDirection direction) {
    if (refuseMerged(book))
        return false;
    return recordCopyFill(book, direction);
}

bool seriesCommand(model::Workbook& book, const SeriesSettings& settings) {
    if (refuseMerged(book))
        return false;
    if (settings.type == SeriesType::AutoFill)
        return autoFillSelection(book, book.activeSheet()->view().selection, settings.direction);
    return recordSeries(book, settings);
}

bool autoFill(model::Workbook& book, const RangeRef& source, const RangeRef& destination) {
    // The destination must share the source's top-left corner and grow in exactly one direction.
    // Source B2:B3 with destination B2:B10 fills down; a destination that grows both ways, or
    // neither, is refused.
    const bool sameCorner =
        source.firstRow == destination.firstRow && source.firstColumn == destination.firstColumn;
    const bool down =
        source.lastColumn == destination.lastColumn && destination.lastRow > source.lastRow;
    const bool right =
        source.lastRow == destination.lastRow && destination.lastColumn > source.lastColumn;
    if (!sameCorner || down == right)
        return false;
    // The selection and active cell move to the destination before the merged check, so they stay
    // moved when the fill is then refused.
    model::SheetView& view = book.activeSheet()->view();
    view.selection = destination;
    view.activeColumn = destination.firstColumn;
    view.activeRow = destination.firstRow;
    if (refuseMerged(book))
        return false;
    return autoFillSelection(book, source, down ? SeriesDirection::Down : SeriesDirection::Right);
}

// ---- the Series dialog -------------------------------------------------------------------------

SeriesFields seriesFields(const model::Workbook& book, SeriesSettings& settings) {
    const model::Sheet& sheet = *book.activeSheet();
    const model::SheetView& view = sheet.view();
    SeriesFields fields;
    const int rows = view.selection.lastRow - view.selection.firstRow + 1;
    const int columns = view.selection.lastColumn - view.selection.firstColumn + 1;
    // A square selection counts as a column and fills down.
    fields.direction = rows >= columns ? SeriesDirection::Down : SeriesDirection::Right;
    CellValue active;
    sheet.valueAt(view.activeColumn, view.activeRow, active);
    // A list item in the active cell opens the dialog as AutoFill, a date as Date; any other value
    // turns a Date or AutoFill setting into Linear and keeps Linear or Growth as it was.
    if (listItemOf(active)) {
        fields.type = SeriesType::AutoFill;
    } else if (active.kind == ValueKind::DateTime) {
        if (settings.type != SeriesType::Date)
            settings.hasStop = false;
        fields.type = SeriesType::Date;
    } else if (settings.type == SeriesType::Date || settings.type == SeriesType::AutoFill) {
        settings.hasStop = false;
        fields.type = SeriesType::Linear;
    } else {
        fields.type = settings.type;
    }
    fields.unit = settings.unit;
    fields.step = display::fixedText(settings.step, 6, true);
    if (settings.hasStop)
        fields.stop = fields.type == SeriesType::Date ? display::dateToText(settings.stop)
                                                      : display::fixedText(settings.stop, 6, true);
    fields.unitEnabled = fields.type == SeriesType::Date;
    fields.valuesEnabled = fields.type != SeriesType::AutoFill;
    return fields;
}

void acceptSeriesFields(const SeriesFields& fields, SeriesSettings& settings) {
    settings.direction = fields.direction;
    settings.type = fields.type;
    settings.unit = fields.unit;
    const display::ParsedInput step =
        display::parseInput(fields.step, display::InputMode::NumbersOnly);
    // A step that does not read as a number leaves the previous step in place.
    if (step.kind == display::InputKind::Value && step.value.kind == ValueKind::Number)
        settings.step = step.value.asDouble();
    const std::optional<double> stop = fields.type == SeriesType::Date
                                           ? display::parseWholeDate(fields.stop)
                                           : display::parseNumber(fields.stop);
    // An unreadable stop clears hasStop but leaves the old stop value stored.
    settings.hasStop = stop.has_value();
    if (stop)
        settings.stop = *stop;
}

void installFillOperations() {
    // Registers the handlers under the operation codes that fillStep's recorded programs call.
    formula::setFunctionHandler(kFillDown, fillDown);
    formula::setFunctionHandler(kFillRight, fillRight);
    formula::setFunctionHandler(kFillSeries, fillSeries);
}

} // namespace vexa::editing
