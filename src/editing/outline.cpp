/*
 * Carries out the outline commands on the active sheet and answers the outline bar's buttons. Each
 * command builds an OutlineStep, which writes a redo and an undo program of calls to the level,
 * hidden-state and depth operations, and registers them in the history. Only lines whose level or
 * hidden state differs go into the programs. Auto Outline first has LevelFinder derive the levels
 * by following the formulas' references inside the range. The handlers that carry out those calls
 * are registered by installOutlineOperations.
 */
#include "outline.h"

#include "formula/code.h"
#include "formula/evaluator.h"
#include "formula/reference.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vexa::editing {
namespace {

using formula::Evaluator;

// The names of the undo steps as the history shows them, and the question Auto Outline asks before
// replacing an outline.
constexpr std::u16string_view kGroupStep = u"Group";
constexpr std::u16string_view kUngroupStep = u"Ungroup";
constexpr std::u16string_view kClearOutlineStep = u"Clear Outline";
constexpr std::u16string_view kAutoOutlineStep = u"Auto Outline";
constexpr std::u16string_view kShowLevelsStep = u"Show Levels";
constexpr std::u16string_view kShowDetailStep = u"Show Detail";
constexpr std::u16string_view kHideDetailStep = u"Hide Detail";
constexpr std::u16string_view kModifyOutlineQuestion = u"Modify existing outline?";

// ---- operations --------------------------------------------------------------------------------

model::Sheet* activeSheet(Evaluator& e) {
    return e.workbook().activeSheet();
}

// 238: row, level 0-7. A row without a record already reads as level 0 and gets none for it.
void setRowOutlineLevel(Evaluator& e) {
    // The arguments come off in the reverse of the order writeLevel pushes them, so the level is
    // taken before the row.
    const int level = std::clamp(e.takeInteger(), 0, kMaxOutlineLevel);
    const int row = e.takeInteger();
    model::Sheet* sheet = activeSheet(e);
    if (!sheet || row < 0 || row >= model::kRowCount || (level == 0 && !sheet->rowExists(row)))
        return;
    // Only the outline bits of the row's flags are replaced; its other flags are kept. Nothing is
    // set when no record could be made.
    if (model::Row* record = sheet->ensureRow(row))
        record->flags =
            static_cast<std::uint16_t>((record->flags & ~model::kRowOutlineMask) | level);
}

// 239: column, level 0-7.
void setColumnOutlineLevel(Evaluator& e) {
    const int level = std::clamp(e.takeInteger(), 0, kMaxOutlineLevel);
    const int column = e.takeInteger();
    model::Sheet* sheet = activeSheet(e);
    // A span of one column, from column to column.
    if (sheet && column >= 0 && column < model::kColumnCount)
        sheet->setColumnOutlineLevel(column, column, level);
}

// 240.
void recomputeRowOutlineDepth(Evaluator& e) {
    // The depth follows the greatest level any row holds, so a Group or Ungroup that changes it
    // also changes the number of level buttons.
    if (model::Sheet* sheet = activeSheet(e))
        sheet->setRowOutlineDepth(sheet->greatestRowOutlineLevel());
}

// 241.
void recomputeColumnOutlineDepth(Evaluator& e) {
    if (model::Sheet* sheet = activeSheet(e))
        sheet->setColumnOutlineDepth(sheet->greatestColumnOutlineLevel());
}

// ---- lines: rows, or columns -------------------------------------------------------------------

int lineCount(bool columns) {
    return columns ? model::kColumnCount : model::kRowCount;
}

int levelOf(const model::Sheet& sheet, bool columns, int line) {
    return columns ? sheet.columnOutlineLevel(line) : sheet.rowOutlineLevel(line);
}

bool isHidden(const model::Sheet& sheet, bool columns, int line) {
    return columns ? sheet.isColumnHidden(line) : sheet.isRowHidden(line);
}

int firstLine(const model::RangeRef& range, bool columns) {
    return columns ? range.firstColumn : range.firstRow;
}

int lastLine(const model::RangeRef& range, bool columns) {
    return columns ? range.lastColumn : range.lastRow;
}

bool isSingleCell(const model::RangeRef& range) {
    return range.firstRow == range.lastRow && range.firstColumn == range.lastColumn;
}

// Calls visit(line) for every row with a record, or every column with a record, from first to
// last: the lines that can hold a level or a hidden state.
template <class Visit>
void forEachRecordedLine(const model::Sheet& sheet, bool columns, int first, int last,
                         Visit&& visit) {
    if (columns) {
        // Every column index up to the last column record is visited; columns past it are skipped.
        last = std::min(last, sheet.columnRecordCount() - 1);
        for (int column = std::max(first, 0); column <= last; ++column)
            visit(column);
        return;
    }
    // nextRow answers the next row with a record after its argument, so starting from first - 1
    // includes first itself.
    for (int row = sheet.nextRow(first - 1); row <= last; row = sheet.nextRow(row))
        visit(row);
}

// An outline step being written: both programs select what is selected now, change only what
// differs, and end by recomputing both depths.
class OutlineStep {
public:
    // Both programs begin by selecting the current selection, so redo and undo run with the
    // selection the command saw. sheet_ stays the sheet that was active here.
    explicit OutlineStep(model::Workbook& book) : book_(book), sheet_(*book.activeSheet()) {
        recordSelect(redo_, book);
        recordSelect(undo_, book);
    }

    const model::Sheet& sheet() const { return sheet_; }

    void setLevel(bool columns, int line, int level) {
        // An unchanged line writes nothing. Otherwise redo gets the new level and undo the level
        // read now.
        const int old = levelOf(sheet_, columns, line);
        if (old == level)
            return;
        writeLevel(redo_, columns, line, level);
        writeLevel(undo_, columns, line, old);
    }

    void setHidden(bool columns, int line, bool hidden) {
        const bool old = isHidden(sheet_, columns, line);
        if (old == hidden)
            return;
        writeHidden(redo_, columns, line, hidden);
        writeHidden(undo_, columns, line, old);
    }

    // Records the step and runs it; false when a program could not be finished.
    bool record(std::u16string_view name) {
        // Both programs always end with the two recompute calls, even when no line changed, so the
        // depths match the levels after redo and after undo.
        for (ProgramBuilder* program : {&redo_, &undo_}) {
            program->call(kRecomputeRowOutline);
            program->call(kRecomputeColumnOutline);
        }
        Program redo = redo_.finish();
        Program undo = undo_.finish();
        // finish hands back a Program{} when its builder failed. The step is registered either
        // way, and false reports that a program was lost.
        const bool recorded = !redo.empty() && !undo.empty();
        history().registerStep(book_, std::move(redo), std::move(undo), std::u16string(name), true);
        return recorded;
    }

private:
    static void writeLevel(ProgramBuilder& program, bool columns, int line, int level) {
        // The line is pushed before the value, which is why the handlers take the value first.
        program.pushShort(line);
        program.pushShort(level);
        program.call(columns ? kSetColumnOutlineLevel : kSetRowOutlineLevel);
    }
    static void writeHidden(ProgramBuilder& program, bool columns, int line, bool hidden) {
        program.pushShort(line);
        program.pushShort(hidden ? 1 : 0);
        program.call(columns ? kSetColumnHiddenAgain : kSetRowHidden);
    }

    model::Workbook& book_;
    const model::Sheet& sheet_;
    ProgramBuilder redo_;
    ProgramBuilder undo_;
};

// The new level is clamped to 0..7, so Group on a line at 7 gives 7 and setLevel writes nothing.
// For example, a selection of rows 4 to 6 at levels 0, 1 and 7 becomes 1, 2 and 7.
bool regroup(model::Workbook& book, bool columns, int change, std::u16string_view name) {
    OutlineStep step(book);
    const model::RangeRef selection = step.sheet().view().selection;
    for (int line = firstLine(selection, columns); line <= lastLine(selection, columns); ++line) {
        const int level = levelOf(step.sheet(), columns, line);
        step.setLevel(columns, line, std::clamp(level + change, 0, kMaxOutlineLevel));
    }
    return step.record(name);
}

bool changeDetail(model::Workbook& book, bool columns, int summary, bool hidden,
                  std::u16string_view name) {
    OutlineStep step(book);
    // Summary 0 has no line above it, and a summary past the last line is out of range. Either way
    // only the recompute calls are recorded.
    if (summary > 0 && summary < lineCount(columns)) {
        const int level = levelOf(step.sheet(), columns, summary);
        // For example, with summary row 6 at level 0, rows 5 and 4 at level 1, row 3 at level 2
        // and row 2 at level 0, rows 5, 4 and 3 change and the walk stops at row 2.
        for (int line = summary - 1; line >= 0 && levelOf(step.sheet(), columns, line) > level;
             --line)
            step.setHidden(columns, line, hidden);
    }
    return step.record(name);
}

// ---- Auto Outline ------------------------------------------------------------------------------

// The selection when it is more than one cell, else the data region around the active cell
// when that is more than one cell.
std::optional<model::RangeRef> autoOutlineRange(const model::Sheet& sheet) {
    const model::SheetView& view = sheet.view();
    // A selection of several cells is taken even when it is one row high. A one-row range makes
    // autoOutline work on columns.
    if (!isSingleCell(view.selection))
        return view.selection;
    const std::optional<model::RangeRef> region =
        sheet.dataRegion(view.activeColumn, view.activeRow);
    if (!region || isSingleCell(*region))
        return std::nullopt;
    return region;
}

std::optional<model::RangeRef> intersection(const model::RangeRef& a, const model::RangeRef& b) {
    const model::RangeRef both{
        std::max(a.firstRow, b.firstRow), std::max(a.firstColumn, b.firstColumn),
        std::min(a.lastRow, b.lastRow), std::min(a.lastColumn, b.lastColumn)};
    // Ranges that do not overlap give no intersection, so reach ignores references outside the
    // range.
    if (both.firstRow > both.lastRow || both.firstColumn > both.lastColumn)
        return std::nullopt;
    return both;
}

model::RangeRef ordered(const model::RangeRef& range) {
    // Puts the smaller row and column first, so that intersection can compare first corners with
    // first corners.
    return model::RangeRef{
        std::min(range.firstRow, range.lastRow), std::min(range.firstColumn, range.lastColumn),
        std::max(range.firstRow, range.lastRow), std::max(range.firstColumn, range.lastColumn)};
}

// Finds the levels Auto Outline gives the lines of a range. A formula cell examined at a depth
// raises every other line of the range that it refers to to that depth + 1, and has the formula
// cells there examined at that depth + 1. Depths stop growing at 7, and a cell is examined again
// only at a greater depth than before, so each cell is examined at most eight times, cycles
// end, and a chain as long as the sheet is walked without recursion.
class LevelFinder {
public:
    // One level per line of the range, each starting at 0. Lines no formula refers to stay at 0.
    LevelFinder(const model::Sheet& sheet, const model::RangeRef& range, bool columns)
        : sheet_(sheet), range_(range), columns_(columns),
          levels_(
              static_cast<std::size_t>(lastLine(range, columns) - firstLine(range, columns) + 1)) {}

    // The level of each line of the range, from its first.
    std::vector<int> find() {
        // -1 matches no line, so every formula cell of the range is queued at depth 0.
        queueFormulas(range_, -1, 0);
        while (!pending_.empty()) {
            // The pending list is used as a stack, last in first out, so a chain is followed depth
            // first without recursion.
            const Visit visit = pending_.back();
            pending_.pop_back();
            examine(visit);
        }
        return std::move(levels_);
    }

private:
    struct Visit {
        int column = 0;
        int row = 0;
        int depth = 0;
    };

    static std::uint32_t keyOf(int column, int row) {
        // The row sits above the low eight bits and the column in them. Each cell gets one entry
        // holding the greatest depth it was examined at.
        return static_cast<std::uint32_t>(row) << 8 | static_cast<std::uint32_t>(column);
    }

    bool examinedAtLeast(int column, int row, int depth) const {
        const auto found = deepestExamined_.find(keyOf(column, row));
        return found != deepestExamined_.end() && found->second >= depth;
    }

    // The formula cells of the area, except those in the line `skipped`, wait to be examined at
    // the depth.
    void queueFormulas(const model::RangeRef& area, int skipped, int depth) {
        for (int row = area.firstRow; row <= area.lastRow; ++row) {
            // When working on rows, the skipped line is a row. Rows without a record hold no
            // formulas.
            if ((!columns_ && row == skipped) || !sheet_.rowExists(row))
                continue;
            // nextUsed walks only the used cells of the row, starting just before the area's first
            // column.
            for (int column = sheet_.nextUsed(row, area.firstColumn - 1); column <= area.lastColumn;
                 column = sheet_.nextUsed(row, column)) {
                // A cell already examined at this depth or deeper is not queued again. This is
                // what ends cycles between formulas.
                if ((columns_ && column == skipped) || !sheet_.formulaAt(column, row) ||
                    examinedAtLeast(column, row, depth))
                    continue;
                pending_.push_back(Visit{column, row, depth});
            }
        }
    }

    void examine(const Visit& visit) {
        // The same cell can be queued twice before either visit runs, so the check is made again
        // here.
        if (examinedAtLeast(visit.column, visit.row, visit.depth))
            return;
        deepestExamined_[keyOf(visit.column, visit.row)] = visit.depth;
        const model::Formula& formula = *sheet_.formulaAt(visit.column, visit.row);
        // A formula without code refers to nothing. It still counts as examined.
        if (formula.code == model::kNoHandle)
            return;
        const std::span<const std::uint8_t> code = model::formulaPool().code(formula.code);
        const int ownLine = columns_ ? visit.column : visit.row;
        // For example, a formula in row 10 of rows 5 to 10 referring to B5:B9, examined at depth
        // 0, raises rows 5 to 9 to level 1. A formula in row 9 referring to B5:B8 then raises rows
        // 5 to 8 to level 2. Depth never passes 7.
        const int deeper = std::min(visit.depth + 1, kMaxOutlineLevel);
        const int sheetCount = sheet_.workbook().sheetCount();
        formula::walkCode(code, [&](formula::Opcode opcode, std::size_t at) {
            formula::forEachReferencedArea(opcode, code, at, formula.origin(), sheetCount,
                                           [&](int sheet, const model::RangeRef& area) {
                                               // References to other sheets, and references
                                               // reaching several sheets outside this one, add no
                                               // level.
                                               if (sheet == sheet_.index())
                                                   reach(ordered(area), ownLine, deeper);
                                           });
        });
    }

    // A formula in the line ownLine refers to the area: the other lines of it inside the range
    // lie at least at the depth, and their formulas are examined there.
    void reach(const model::RangeRef& area, int ownLine, int depth) {
        const std::optional<model::RangeRef> inside = intersection(area, range_);
        if (!inside)
            return;
        const int base = firstLine(range_, columns_);
        for (int line = firstLine(*inside, columns_); line <= lastLine(*inside, columns_); ++line) {
            int& level = levels_[static_cast<std::size_t>(line - base)];
            // The formula's own line keeps its level, so a total that also refers to itself is not
            // pushed below itself.
            if (line != ownLine)
                level = std::max(level, depth);
        }
        // Formulas in the referring formula's own line are not queued again from here.
        queueFormulas(*inside, ownLine, depth);
    }

    const model::Sheet& sheet_;
    const model::RangeRef range_;
    const bool columns_;
    std::vector<int> levels_;
    std::vector<Visit> pending_;
    std::unordered_map<std::uint32_t, int> deepestExamined_;
};

bool hasOutlineToModify(const model::Sheet& sheet, bool columns) {
    // For rows, an outline of either rows or columns counts as one to modify. For columns, only a
    // column outline counts.
    return (!columns && sheet.rowOutlineDepth() > 0) || sheet.columnOutlineDepth() > 0;
}

} // namespace

bool groupOutline(model::Workbook& book, bool columns) {
    return regroup(book, columns, 1, kGroupStep);
}

bool ungroupOutline(model::Workbook& book, bool columns) {
    return regroup(book, columns, -1, kUngroupStep);
}

bool clearOutline(model::Workbook& book) {
    OutlineStep step(book);
    const model::Sheet& sheet = step.sheet();
    const model::RangeRef selection = sheet.view().selection;
    // A single selected cell clears the whole sheet. A wider selection clears only its own lines.
    const bool wholeSheet = isSingleCell(selection);
    for (const bool columns : {false, true}) {
        const int depth = columns ? sheet.columnOutlineDepth() : sheet.rowOutlineDepth();
        // On the whole sheet, a dimension with no outline depth is left alone. Within a selection,
        // both dimensions are cleared.
        if (wholeSheet && depth <= 0)
            continue;
        const int first = wholeSheet ? 0 : firstLine(selection, columns);
        // The whole sheet runs to the last line, and forEachRecordedLine keeps this to the lines
        // that have records.
        const int last = wholeSheet ? lineCount(columns) - 1 : lastLine(selection, columns);
        forEachRecordedLine(sheet, columns, first, last,
                            [&](int line) { step.setLevel(columns, line, 0); });
    }
    return step.record(kClearOutlineStep);
}

bool autoOutline(model::Workbook& book, platform::Host& host) {
    const model::Sheet& sheet = *book.activeSheet();
    const std::optional<model::RangeRef> range = autoOutlineRange(sheet);
    if (!range) {
        model::setError(model::ErrorCode::CannotCreateOutline);
        return false;
    }
    const bool columns = range->firstRow == range->lastRow;
    // The question comes before any level is found. Answering No leaves the sheet and the history
    // untouched.
    if (hasOutlineToModify(sheet, columns) && !host.askYesNo(kModifyOutlineQuestion))
        return false;
    // The levels are found from the sheet as it is now, before the step changes anything. Lines
    // whose level already matches write nothing.
    const std::vector<int> levels = LevelFinder(sheet, *range, columns).find();
    OutlineStep step(book);
    const int first = firstLine(*range, columns);
    for (std::size_t i = 0; i < levels.size(); ++i)
        step.setLevel(columns, first + static_cast<int>(i), levels[i]);
    // The step is registered before the check below, so an outline with no levels still leaves an
    // "Auto Outline" step.
    const bool recorded = step.record(kAutoOutlineStep);
    if (std::all_of(levels.begin(), levels.end(), [](int level) { return level == 0; })) {
        model::setError(model::ErrorCode::CannotCreateOutline);
        return false;
    }
    return recorded;
}

bool showOutlineLevels(model::Workbook& book, bool columns, int level) {
    OutlineStep step(book);
    forEachRecordedLine(step.sheet(), columns, 0, lineCount(columns) - 1, [&](int line) {
        const int own = levelOf(step.sheet(), columns, line);
        // Level-0 lines are never hidden or shown by this. Level 1 hides every grouped line, and a
        // level past the depth shows them all.
        if (own > 0)
            step.setHidden(columns, line, own >= level);
    });
    return step.record(kShowLevelsStep);
}

bool showDetail(model::Workbook& book, bool columns, int summary) {
    return changeDetail(book, columns, summary, false, kShowDetailStep);
}

bool hideDetail(model::Workbook& book, bool columns, int summary) {
    return changeDetail(book, columns, summary, true, kHideDetailStep);
}

int outlineLevelButtons(const model::Sheet& sheet, bool columns) {
    const int depth = columns ? sheet.columnOutlineDepth() : sheet.rowOutlineDepth();
    // For example, a depth of 2 gives buttons 1, 2 and 3, and a depth of 0 gives none.
    return depth > 0 ? depth + 1 : 0;
}

std::vector<DetailButton> detailButtons(const model::Sheet& sheet, bool columns, int first,
                                        int last) {
    std::vector<DetailButton> buttons;
    first = std::max(first, 1);
    last = std::min(last, lineCount(columns) - 1);
    for (int line = first; line <= last; ++line) {
        const int level = levelOf(sheet, columns, line);
        // A line is a summary only when the line just before it is at a greater level.
        if (levelOf(sheet, columns, line - 1) <= level)
            continue;
        int firstDetail = line - 1;
        while (firstDetail > 0 && levelOf(sheet, columns, firstDetail - 1) > level)
            --firstDetail;
        // Collapsed is read from the detail line directly before the summary.
        buttons.push_back({line, level, isHidden(sheet, columns, line - 1), firstDetail});
    }
    return buttons;
}

void installOutlineOperations() {
    // The programs OutlineStep records call these operations by number, so they can run only once
    // the handlers are registered here.
    formula::setFunctionHandler(kSetRowOutlineLevel, setRowOutlineLevel);
    formula::setFunctionHandler(kSetColumnOutlineLevel, setColumnOutlineLevel);
    formula::setFunctionHandler(kRecomputeRowOutline, recomputeRowOutlineDepth);
    formula::setFunctionHandler(kRecomputeColumnOutline, recomputeColumnOutlineDepth);
}

} // namespace vexa::editing
