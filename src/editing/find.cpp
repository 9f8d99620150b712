#include "find.h"

#include "editing.h"

#include "display/display.h"
#include "formula/evaluator.h"
#include "formula/parser.h"
#include "formula/recalc.h"
#include "functions/compare.h"

#include <algorithm>

namespace vexa::editing {
namespace {

using model::RangeRef;
using model::Sheet;

// The width in characters the Values text is formatted for: wide enough that no number
// turns into "#" marks.
constexpr int kSearchedTextWidth = 1000;

struct CellAt {
    int column = 0;
    int row = 0;
};

// Past the walk key of every cell of the grid.
constexpr std::int32_t kPastLastKey = model::kRowCount * model::kColumnCount;

// The used cells of a search area in walk order. Only rows the sheet holds are visited, and
// by Columns only the columns up to the widest of them, so a search of a large sheet costs
// the cells it has, not the grid's size.
class CellWalk {
public:
    CellWalk(const Sheet& sheet, const RangeRef& area, SearchOrder order)
        : sheet_(sheet), area_(area), order_(order) {
        if (order == SearchOrder::Columns)
            lastColumn_ = std::min<int>(area.lastColumn, widestRow() - 1);
    }

    const RangeRef& area() const { return area_; }

    // The used cell after `from` in walk order, up to the end of the area; none past it. A
    // `from` outside the area before its first cell starts at that cell.
    std::optional<CellAt> after(CellAt from) const {
        return order_ == SearchOrder::Lines ? afterByLines(from) : afterByColumns(from);
    }
    // The position just before the area's first cell.
    CellAt beforeStart() const {
        return order_ == SearchOrder::Lines ? CellAt{area_.firstColumn - 1, area_.firstRow}
                                            : CellAt{area_.firstColumn, area_.firstRow - 1};
    }
    // Where the cell stands in walk order; the keys of the area's cells ascend along the walk.
    std::int32_t key(CellAt cell) const {
        return order_ == SearchOrder::Lines ? cell.row * model::kColumnCount + cell.column
                                            : cell.column * model::kRowCount + cell.row;
    }

private:
    // One past the last column any row of the area holds.
    int widestRow() const {
        int widest = 0;
        for (int row = sheet_.nextRow(area_.firstRow - 1); row <= area_.lastRow;
             row = sheet_.nextRow(row))
            widest = std::max(widest, sheet_.rowLength(row));
        return widest;
    }

    std::optional<CellAt> afterByLines(CellAt from) const {
        int column = from.column;
        int row = from.row;
        if (row < area_.firstRow) {
            row = area_.firstRow;
            column = area_.firstColumn - 1;
        }
        while (row <= area_.lastRow) {
            const int next = sheet_.nextUsed(row, std::max<int>(column, area_.firstColumn - 1));
            if (next <= area_.lastColumn)
                return CellAt{next, row};
            row = sheet_.nextRow(row);
            column = area_.firstColumn - 1;
        }
        return std::nullopt;
    }

    std::optional<CellAt> afterByColumns(CellAt from) const {
        int row = std::max<int>(from.row, area_.firstRow - 1);
        for (int column = std::max<int>(from.column, area_.firstColumn); column <= lastColumn_;
             ++column) {
            for (row = sheet_.nextRow(row); row <= area_.lastRow; row = sheet_.nextRow(row)) {
                if (sheet_.isUsed(column, row))
                    return CellAt{column, row};
            }
            row = area_.firstRow - 1;
        }
        return std::nullopt;
    }

    const Sheet& sheet_;
    RangeRef area_;
    SearchOrder order_;
    int lastColumn_ = 0;
};

// The text with its letters folded, unless case matters.
std::u16string foldedUnlessCaseMatters(std::u16string_view text, bool caseSensitive) {
    std::u16string folded(text);
    if (!caseSensitive)
        std::transform(folded.begin(), folded.end(), folded.begin(), model::foldCase);
    return folded;
}

// Where `pattern` (folded unless case matters) next stands in `text` from `from` on; npos
// when nowhere.
std::size_t findOccurrence(std::u16string_view text, std::u16string_view pattern, std::size_t from,
                           bool caseSensitive) {
    if (from > text.size())
        return std::u16string_view::npos;
    const auto same = [caseSensitive](char16_t unit, char16_t patternUnit) {
        return (caseSensitive ? unit : model::foldCase(unit)) == patternUnit;
    };
    const auto found = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(),
                                   pattern.begin(), pattern.end(), same);
    return found == text.end() && !pattern.empty() ? std::u16string_view::npos
                                                   : static_cast<std::size_t>(found - text.begin());
}

// The find text made ready once for the cells of a search.
class Matcher {
public:
    Matcher(const SearchSettings& settings, bool wildcards)
        : settings_(settings), wildcards_(wildcards) {
        const std::u16string& find = settings.findText;
        if (!wildcards)
            pattern_ = foldedUnlessCaseMatters(find, settings.caseSensitive);
        else if (settings.entireCells || find.empty())
            pattern_ = find;
        else
            pattern_ = u"*" + find + u"*";
    }

    bool matches(std::u16string_view text) const {
        if (wildcards_)
            return functions::matchesWildcards(text, pattern_, settings_.caseSensitive);
        if (settings_.entireCells)
            return settings_.caseSensitive ? text == settings_.findText
                                           : model::equalsIgnoringCase(text, settings_.findText);
        return findOccurrence(text, pattern_, 0, settings_.caseSensitive) !=
               std::u16string_view::npos;
    }

private:
    const SearchSettings& settings_;
    bool wildcards_;
    std::u16string pattern_;
};

// The text a cell is compared by (see searchedText): a text value is its own shown text
// through any number format, so it is read in place; anything else is made in `buffer`.
std::u16string_view comparedText(const Sheet& sheet, int column, int row, LookIn lookIn,
                                 std::u16string& buffer) {
    model::CellValue value = sheet.readCell(column, row).value;
    if (lookIn == LookIn::Values)
        sheet.valueAt(column, row, value);
    if (value.kind == model::ValueKind::Text) {
        const std::u16string_view text = model::stringPool().text(value.asInteger());
        return lookIn == LookIn::Values ? model::visibleCellText(text) : text;
    }
    if (lookIn == LookIn::Formulas) {
        buffer = display::valueToText(value);
        return buffer;
    }
    buffer = display::cellDisplayText(sheet.workbook(), value, sheet.displayStyle(column, row),
                                      kSearchedTextWidth);
    return model::visibleCellText(buffer);
}

void makeActive(Sheet& sheet, CellAt cell) {
    const auto row = static_cast<std::uint16_t>(cell.row);
    const auto column = static_cast<std::int16_t>(cell.column);
    sheet.view().selection = RangeRef{row, column, row, column};
    sheet.view().activeRow = row;
    sheet.view().activeColumn = column;
}

CellAt activeCell(const Sheet& sheet) {
    return CellAt{sheet.view().activeColumn, sheet.view().activeRow};
}

// The first used cell after `from` that matches, walking up to the cell whose key is `end`.
template <class Matches>
std::optional<CellAt> firstMatchAfter(const CellWalk& walk, CellAt from, std::int32_t end,
                                      const Matches& matches) {
    for (std::optional<CellAt> next = walk.after(from);
         next && walk.key(*next) < end && !model::errorPending(); next = walk.after(*next)) {
        if (matches(*next))
            return next;
    }
    return std::nullopt;
}

// The search itself over a walk of the active sheet; see findNext.
bool search(model::Workbook& book, const CellWalk& walk, bool first, bool replacing) {
    Sheet& sheet = *book.activeSheet();
    const SearchSettings& settings = searchSettings();
    // Replace compares the contents' text and knows no wildcards.
    const LookIn lookIn = replacing ? LookIn::Formulas : settings.lookIn;
    const Matcher matcher(settings, settings.wildcards && !replacing);
    std::u16string buffer;
    const auto matches = [&](CellAt cell) {
        return matcher.matches(comparedText(sheet, cell.column, cell.row, lookIn, buffer));
    };
    const CellAt active = activeCell(sheet);
    const bool inside = walk.area().contains(active.column, active.row);
    std::optional<CellAt> found;
    if (first && inside && sheet.isNonBlank(active.column, active.row) && matches(active))
        found = active;
    // From the active cell to the end of the area, then once more from its start back to the
    // active cell; an active cell outside the area walks the area once.
    if (!found)
        found = firstMatchAfter(walk, inside ? active : walk.beforeStart(), kPastLastKey, matches);
    if (!found && inside)
        found = firstMatchAfter(walk, walk.beforeStart(), walk.key(active), matches);
    if (found) {
        makeActive(sheet, *found);
        return true;
    }
    if (first || !replacing)
        model::setError(model::ErrorCode::NoMatchingData);
    return false;
}

// ---- the Replace command's course --------------------------------------------------------

// The cell the command found first, and how far along the walk from it the last found cell
// stands: the command ends when a search comes back to that cell or passes it, so each cell
// is offered at most once even when a replacement makes it stop matching.
struct ReplaceCourse {
    bool running = false;
    int sheet = 0;
    std::int32_t firstKey = 0;
    std::int32_t lastDistance = 0;
};

ReplaceCourse& course() {
    static ReplaceCourse theCourse;
    return theCourse;
}

std::int32_t distanceFromFirst(const CellWalk& walk, CellAt cell) {
    return (walk.key(cell) - course().firstKey + kPastLastKey) % kPastLastKey;
}

bool endCourse() {
    course().running = false;
    return false;
}

CellWalk walkOfActiveSheet(const model::Workbook& book) {
    return CellWalk(*book.activeSheet(), searchSettings().area, searchSettings().order);
}

// Goes on to the next found cell; false, ending the command, when there is none or the walk
// came round to where the command began.
bool advance(model::Workbook& book, const CellWalk& walk) {
    ReplaceCourse& state = course();
    if (!state.running || book.activeSheet()->index() != state.sheet ||
        !search(book, walk, false, true))
        return endCourse();
    const std::int32_t distance = distanceFromFirst(walk, activeCell(*book.activeSheet()));
    if (distance <= state.lastDistance)
        return endCourse();
    state.lastDistance = distance;
    return true;
}

// Replaces in the active cell and stores the new text as typed; a text that would grow too
// long is left alone, and a text cell entry refuses leaves the cell as it was.
void replaceInActiveCell(model::Workbook& book, bool every) {
    Sheet& sheet = *book.activeSheet();
    const CellAt cell = activeCell(sheet);
    const std::optional<std::u16string> text = replacedText(
        searchedText(sheet, cell.column, cell.row, LookIn::Formulas), searchSettings(), every);
    if (text)
        typeIntoCell(book, sheet.index(), cell.column, cell.row, *text);
}

} // namespace

SearchSettings& searchSettings() {
    static SearchSettings theSettings;
    return theSettings;
}

std::u16string searchedText(const Sheet& sheet, int column, int row, LookIn lookIn) {
    std::u16string buffer;
    return std::u16string(comparedText(sheet, column, row, lookIn, buffer));
}

bool cellTextMatches(std::u16string_view text, const SearchSettings& settings) {
    return Matcher(settings, settings.wildcards).matches(text);
}

bool findNext(model::Workbook& book, bool first, bool replacing) {
    return search(book, walkOfActiveSheet(book), first, replacing);
}

void takeSearchArea(const model::Workbook& book) {
    const RangeRef& selection = book.activeSheet()->view().selection;
    const bool oneCell =
        selection.firstRow == selection.lastRow && selection.firstColumn == selection.lastColumn;
    searchSettings().area =
        oneCell ? RangeRef{0, 0, model::kLastRow, model::kLastColumn} : selection;
}

bool findCommand(model::Workbook& book) {
    return findNext(book, true, false);
}

bool findAgain(model::Workbook& book) {
    return findNext(book, false, false);
}

bool replaceCommand(model::Workbook& book, ReplaceMode mode) {
    SearchSettings& settings = searchSettings();
    settings.lookIn = LookIn::Formulas;
    course().running = false;
    // An empty text would be found everywhere and replaced without end.
    if (settings.findText.empty()) {
        model::setError(model::ErrorCode::NoMatchingData);
        return false;
    }
    if (!findNext(book, true, true))
        return false;
    Sheet& sheet = *book.activeSheet();
    course() =
        ReplaceCourse{true, sheet.index(), walkOfActiveSheet(book).key(activeCell(sheet)), 0};
    return mode == ReplaceMode::ReplaceAll ? replaceStep(book, mode) : true;
}

bool replaceStep(model::Workbook& book, ReplaceMode mode) {
    if (!course().running)
        return false;
    // Replacing does not change which rows exist or how wide they are: one walk serves.
    const CellWalk walk = walkOfActiveSheet(book);
    if (mode == ReplaceMode::FindNext)
        return advance(book, walk);
    if (mode == ReplaceMode::ReplaceOne) {
        replaceInActiveCell(book, false);
        return advance(book, walk);
    }
    const formula::DeferredRecalculation bulk(book);
    do
        replaceInActiveCell(book, true);
    while (!model::errorPending() && advance(book, walk));
    return endCourse();
}

std::optional<std::u16string> replacedText(std::u16string_view text, const SearchSettings& settings,
                                           bool every) {
    if (settings.entireCells)
        return settings.replaceText;
    const std::u16string find = foldedUnlessCaseMatters(settings.findText, settings.caseSensitive);
    const std::u16string& replacement = settings.replaceText;
    std::u16string result(text);
    bool changed = false;
    for (std::size_t at = findOccurrence(result, find, 0, settings.caseSensitive);
         at != std::u16string::npos && !find.empty();
         at = findOccurrence(result, find, at + replacement.size(), settings.caseSensitive)) {
        if (result.size() - find.size() + replacement.size() > kReplacedTextLimit)
            break;
        result.replace(at, find.size(), replacement);
        changed = true;
        if (!every)
            break;
    }
    return changed ? std::optional<std::u16string>(std::move(result)) : std::nullopt;
}

bool goTo(model::Workbook& book, std::u16string_view text) {
    Sheet& active = *book.activeSheet();
    const formula::FormulaOrigin origin{active.view().activeRow, active.view().activeColumn,
                                        active.index()};
    std::optional<formula::Reference> reference;
    {
        // Whatever reading the text runs into, the dialog reports one code.
        const model::PendingErrorScope quiet(model::PendingErrorScope::WhileActing::ClearPending);
        formula::CompileOptions options;
        options.origin = origin;
        const formula::CompileResult compiled = formula::compile(text, book, options);
        std::optional<model::CellValue> result;
        if (compiled.ok())
            result = formula::evaluator().evaluate(book, compiled.code, origin, false);
        formula::releaseCodeContents(compiled.code);
        if (result && formula::isReference(result->kind))
            reference = formula::referenceOfValue(*result, origin.sheet);
        if (result)
            model::releaseValue(*result, nullptr);
    }
    if (!reference || reference->book != 0 || reference->firstSheet >= book.sheetCount()) {
        model::setError(model::ErrorCode::UnexpectedToken);
        return false;
    }
    book.activateSheet(reference->firstSheet);
    model::SheetView& view = book.activeSheet()->view();
    view.selection = reference->range;
    view.activeRow = reference->range.firstRow;
    view.activeColumn = reference->range.firstColumn;
    return true;
}

} // namespace vexa::editing
