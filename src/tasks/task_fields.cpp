/*
 * Carries the Workbook Task dialog's fields and the task editor's text into and out of the
 * workbook's task list. taskFields reads a task into fields, and storeTaskFields writes them back,
 * checking cell events through readTaskCells and parseTaskCells. The definition, delete and move
 * calls edit the list itself and mark the book modified when they change it. The remaining
 * functions convert code between the stored CR LF line ends and the editor's LF, and map caret
 * offsets and snippet inserts between the two.
 */
#include "task_fields.h"

#include "formula/reference.h"
#include "task_list.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vexa::tasks {
namespace {

using model::TaskEvent;

constexpr std::u16string_view kSaveDataMenuText = u"Save Data";

// The script that giveDefaultCode installs. Its lines end with CR LF, as stored task code does, so
// codeForEditor shows them with LF.
constexpr std::u16string_view kSaveDataCode =
    u"fname=InputBox(\"Save to file\",\"data.xml\")\r\n"
    u"OpenText(fname)\r\n"
    u"WriteLn(\"<\"&SheetName()&\">\")\r\n"
    u"for r=1 to LastRow()\r\n"
    u" for c=2 to LastCol(r)+1\r\n"
    u"  Sel(CellRef(c,r))\r\n"
    u"  if And(Not(Locked()),CellRef(c-1,r)<>\"\")\r\n"
    u"   WriteLn(\"  <\"&CellRef(c-1,r)&\">\"&CellRef(c,r)&\"</\"&CellRef(c-1,r)&\">\")\r\n"
    u"  end\r\n"
    u" end\r\n"
    u"end\r\n"
    u"WriteLn(\"</\"&SheetName()&\">\")\r\n"
    u"CloseText()";

// Only spaces and tabs are trimmed; any other whitespace is kept.
std::u16string_view trimmed(std::u16string_view text) {
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// A text no longer than most units is returned whole.
std::u16string_view cut(std::u16string_view text, int most) {
    return text.substr(0, static_cast<std::size_t>(most));
}

// The reading itself; its own parse errors are not the ones reported.
std::optional<model::TaskCells> parseTaskCells(model::Workbook& book, std::u16string_view text) {
    // The scope stops this parse's own errors from staying pending; readTaskCells then sets the
    // one that is reported.
    const model::PendingErrorScope quiet(model::PendingErrorScope::WhileActing::ClearPending);
    model::TaskCells cells;
    cells.firstSheet = model::TaskCells::kEverySheetFirst;
    cells.lastSheet = model::TaskCells::kEverySheetLast;
    // Reading a prefix that names another workbook would add it to this one's list of linked
    // workbooks; event cells lie in this workbook only.
    if (text.find(u'[') != std::u16string_view::npos)
        return std::nullopt;
    formula::Cursor cursor{text};
    // Any '!' means there is a sheet prefix. It must read as a prefix of this workbook (book 0)
    // and be followed directly by '!'.
    if (text.find(u'!') != std::u16string_view::npos) {
        formula::SheetPrefix prefix;
        if (!formula::readSheetPrefix(cursor, book, prefix) || prefix.book != 0 ||
            cursor.peek() != u'!')
            return std::nullopt;
        ++cursor.position;
        // Sheets named in reverse, as in Sheet3:Sheet1, are stored lowest first.
        cells.firstSheet = static_cast<std::uint8_t>(std::min(prefix.firstSheet, prefix.lastSheet));
        cells.lastSheet = static_cast<std::uint8_t>(std::max(prefix.firstSheet, prefix.lastSheet));
    }
    // With the origin at A1 of the first sheet, relative and absolute references read alike.
    const model::FormulaOrigin origin{};
    formula::ParsedReference reference;
    // The rest of the text must be exactly one reference, so anything left after it fails the
    // read.
    if (!formula::readReference(cursor, origin, reference) || !cursor.atEnd())
        return std::nullopt;
    formula::RangeRef area = reference.area;
    // A single cell becomes a one-cell range, so B2 stores row 1 as both the first and the last
    // row.
    if (!reference.isRange)
        area.second = area.first;
    const model::RangeRef corners = formula::resolveRange(area, origin);
    // Corners are ordered, so C3:A1 stores the same range as A1:C3.
    cells.range.firstRow = std::min(corners.firstRow, corners.lastRow);
    cells.range.lastRow = std::max(corners.firstRow, corners.lastRow);
    cells.range.firstColumn = std::min(corners.firstColumn, corners.lastColumn);
    cells.range.lastColumn = std::max(corners.firstColumn, corners.lastColumn);
    return cells;
}

// Only these events carry cells. MenuItem carries a menu text instead, and None carries neither.
bool isCellEvent(TaskEvent event) {
    return event == TaskEvent::Tap || event == TaskEvent::NewValue || event == TaskEvent::Hold;
}

} // namespace

std::optional<model::TaskCells> readTaskCells(model::Workbook& book, std::u16string_view text) {
    // Blanks around the reference are trimmed first, so " B2 " reads as B2. Any failure is
    // reported as ReferenceExpected.
    std::optional<model::TaskCells> cells = parseTaskCells(book, trimmed(text));
    if (!cells)
        model::setError(model::ErrorCode::ReferenceExpected);
    return cells;
}

TaskFields taskFields(const model::Workbook& book, const model::Task& task) {
    TaskFields fields;
    fields.event = task.event;
    fields.global = task.global;
    // For None, the fields' text stays empty.
    if (task.event == TaskEvent::MenuItem)
        fields.text = menuLabel(task);
    else if (isCellEvent(task.event))
        fields.text = taskCellsText(book, task.cells);
    return fields;
}

bool storeTaskFields(model::Workbook& book, model::Task& task, const TaskFields& fields) {
    // Works on copies of the menu text and cells, so that a failing field leaves the task as it
    // was. The four members are written only after every check has passed.
    std::optional<std::u16string> menuText = task.menuText;
    model::TaskCells cells = task.cells;
    // Switching, for example, from Tap to MenuItem drops the old cells, so the task keeps nothing
    // from its earlier event.
    if (fields.event != task.event) {
        menuText.reset();
        cells = model::TaskCells{};
    }
    if (fields.event == TaskEvent::MenuItem) {
        const std::u16string_view text = cut(fields.text, kMostMenuTextLength);
        // A text of only blanks counts as empty, but the text is stored untrimmed.
        if (trimmed(text).empty()) {
            model::setError(model::ErrorCode::MenuTextExpected);
            return false;
        }
        // The name shown for a task without a menu text of its own stays no menu text.
        if (menuText || text != task.name)
            menuText = std::u16string(text);
    } else if (isCellEvent(fields.event)) {
        const std::optional<model::TaskCells> read =
            readTaskCells(book, cut(fields.text, kMostReferenceTextLength));
        if (!read)
            return false;
        cells = *read;
    }
    // Cells are compared byte by byte through their records. Any difference in event, menu text,
    // cells or Global mark marks the book modified; storing the same fields again does not.
    const model::TaskCellsRecord before = model::taskCellsRecord(task.cells);
    const model::TaskCellsRecord after = model::taskCellsRecord(cells);
    const bool changed = task.event != fields.event || task.menuText != menuText ||
                         std::memcmp(&before, &after, sizeof before) != 0 ||
                         task.global != fields.global;
    task.event = fields.event;
    task.menuText = std::move(menuText);
    task.cells = cells;
    task.global = fields.global;
    if (changed)
        book.setModified(true);
    return true;
}

int storeTaskDefinition(model::Workbook& book, int position, std::u16string_view name,
                        std::u16string_view code) {
    // The name is cut to its field length before the empty check.
    name = cut(name, kMostTaskNameLength);
    if (name.empty() || code.empty())
        return -1;
    std::vector<model::Task>& tasks = book.tasks();
    // Any out-of-range position, not just -1, falls back to looking the task up by name, so a new
    // definition with an existing task's name replaces that task's code.
    if (position < 0 || position >= static_cast<int>(tasks.size()))
        position = findTask(book, name);
    if (position < 0) {
        position = static_cast<int>(tasks.size());
        tasks.emplace_back();
    }
    // Only the name and the code are set; the task's event, cells, menu text and Global mark are
    // left as they were.
    model::Task& task = tasks[static_cast<std::size_t>(position)];
    task.name = name;
    task.code = std::u16string(code);
    // The book is marked modified even when the name and code are unchanged.
    book.setModified(true);
    return position;
}

void deleteTask(model::Workbook& book, int position) {
    std::vector<model::Task>& tasks = book.tasks();
    if (position < 0 || position >= static_cast<int>(tasks.size()))
        return;
    // Every later task moves up one position.
    tasks.erase(tasks.begin() + position);
    book.setModified(true);
}

// For example, moving position 2 by -1 swaps tasks 1 and 2 and returns 1, while moving position 0
// by -1 changes nothing and returns 0.
int moveTask(model::Workbook& book, int position, int step) {
    std::vector<model::Task>& tasks = book.tasks();
    const int target = position + step;
    if (position < 0 || position >= static_cast<int>(tasks.size()) || target < 0 ||
        target >= static_cast<int>(tasks.size()))
        return position;
    std::swap(tasks[static_cast<std::size_t>(position)], tasks[static_cast<std::size_t>(target)]);
    book.setModified(true);
    return target;
}

bool offersDefaultCode(const model::Task& task) {
    // A code that is empty counts as no code.
    return model::compareTexts(task.name, kOnSaveData, false) == 0 &&
           (!task.code || task.code->empty());
}

// Replaces the event, cells, menu text and code; the name and the Global mark are left as they
// are.
void giveDefaultCode(model::Task& task) {
    task.event = TaskEvent::MenuItem;
    task.cells = model::TaskCells{};
    task.menuText = std::u16string(kSaveDataMenuText);
    task.code = std::u16string(kSaveDataCode);
}

// A lone CR and a CR LF pair each become one LF, so "a\r\nb\rc" becomes "a\nb\nc".
std::u16string codeForEditor(std::u16string_view code) {
    std::u16string text;
    text.reserve(code.size());
    for (std::size_t i = 0; i < code.size(); ++i) {
        if (code[i] == u'\r') {
            text += u'\n';
            if (i + 1 < code.size() && code[i + 1] == u'\n')
                ++i;
        } else {
            text += code[i];
        }
    }
    return text;
}

// Each LF becomes CR LF, so "a\nb" becomes "a\r\nb".
std::u16string codeFromEditor(std::u16string_view text) {
    std::u16string code;
    code.reserve(text.size());
    for (const char16_t c : text) {
        if (c == u'\n')
            code += u'\r';
        code += c;
    }
    return code;
}

// Counts the units before the offset, but skips each CR that starts a CR LF pair. In "a\r\nb",
// offset 3 (at b) becomes editor position 2. Offsets outside the code are clamped to it.
int editorPosition(std::u16string_view code, int offset) {
    const auto end = static_cast<std::size_t>(std::clamp(offset, 0, int(code.size())));
    int position = 0;
    for (std::size_t i = 0; i < end; ++i) {
        // A CR LF pair is one line end in the editor.
        if (!(code[i] == u'\r' && i + 1 < code.size() && code[i + 1] == u'\n'))
            ++position;
    }
    return position;
}

// Clamps the caret into the text, inserts the snippet there and places the new caret inside it.
// Caret 4 with the "if" snippet leaves the caret at 6, just after "if".
formula::EditState insertSnippet(const formula::EditState& edit, const CodeSnippet& snippet) {
    const auto caret =
        static_cast<std::size_t>(std::clamp(edit.caret, 0, static_cast<int>(edit.text.size())));
    formula::EditState result;
    result.text = edit.text.substr(0, caret);
    result.text += snippet.text;
    result.text += edit.text.substr(caret);
    result.caret = static_cast<int>(caret) + snippet.caret;
    return result;
}

} // namespace vexa::tasks
