/*
 * Checks values entered into cells against the active sheet's validation rules, and builds the
 * Data Validation command. A rule's formulas are evaluated at the active cell; list sources count
 * from the top-left cell of the merged area holding it. checkValue picks the test by the rule's
 * type: a typed list, a list of referenced cells, a custom formula or a bounded comparison.
 * validateEntry turns a refusal into an alert shaped by the rule's style. Rules travel through
 * undo programs as constants: recordEntryCall pushes an entry's values in a fixed order, and
 * takeEntry pops them in reverse inside the handlers of operations 244 to 249.
 */
#include "validation.h"

#include "display/display.h"
#include "formula/evaluator.h"
#include "formula/parser.h"
#include "formula/printer.h"
#include "formula/recalc.h"
#include "platform/platform.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vexa::editing {
namespace {

using model::CellValue;
using model::ValidationRule;
using model::ValidationType;
using model::ValueKind;

// setListSource cuts typed list items that are longer than this to this length.
constexpr std::size_t kMaxListItemLength = 498;
// sameValue treats two DateTime values this close as equal; plain numbers get no tolerance.
constexpr double kDateTolerance = 1e-13;

// The alert uses this caption and message when the rule has no error title or error message of its
// own.
constexpr std::u16string_view kDefaultCaption = u"Ostrel Vexa Spreadsheet";
constexpr std::u16string_view kDefaultMessage = u"The value you entered is not valid.";
// This is appended only for a Warning alert, whose answer decides whether the entry stands.
constexpr std::u16string_view kContinueQuestion = u" Continue?";
constexpr std::u16string_view kStepName = u"Validation";

// Only the space character is stripped, not tabs. The result is a view into the caller's text, so
// that text must outlive it.
std::u16string_view trimmed(std::u16string_view text) {
    while (!text.empty() && text.front() == u' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == u' ')
        text.remove_suffix(1);
    return text;
}

// ---- evaluating a rule's formulas
// ----------------------------------------------------------------

formula::FormulaOrigin activeOrigin(const model::Sheet& sheet) {
    // FormulaOrigin takes the row first, then the column, then the sheet index.
    return formula::FormulaOrigin{sheet.view().activeRow, sheet.view().activeColumn, sheet.index()};
}

// A list reference counts from the top-left cell of the merged area holding the active cell.
formula::FormulaOrigin listOrigin(const model::Sheet& sheet) {
    formula::FormulaOrigin origin = activeOrigin(sheet);
    model::RangeRef merged;
    // For example, an active cell C5 inside the merged area B4:D6 gives the origin B4, so relative
    // references in a list source count from B4.
    if (sheet.mergedRangeAt(origin.column, origin.row, &merged) >= 0) {
        origin.row = merged.firstRow;
        origin.column = merged.firstColumn;
    }
    return origin;
}

// The result of a rule's formula, owned by the caller; none without a formula or a result.
std::optional<CellValue> evaluateCode(model::Workbook& book, std::int32_t code,
                                      const formula::FormulaOrigin& origin, bool dereference) {
    // A rule field with no formula gives no result, so no evaluator call is made.
    if (code == model::kNoHandle)
        return std::nullopt;
    return formula::evaluator().evaluate(book, model::formulaPool().code(code), origin,
                                         dereference);
}

// A bound must come out a number or a date: anything else gives none, which refuses.
std::optional<double> evaluateBound(model::Workbook& book, std::int32_t code,
                                    const formula::FormulaOrigin& origin) {
    // The result is dereferenced, so a bound that refers to a cell gives that cell's value rather
    // than a reference.
    std::optional<CellValue> result = evaluateCode(book, code, origin, true);
    if (!result)
        return std::nullopt;
    std::optional<double> bound;
    // Number and DateTime results convert through asDouble, and Integer results convert too. Text,
    // errors and booleans give no bound, and withinOperator then refuses.
    if (result->isNumeric())
        bound = result->asDouble();
    else if (result->kind == ValueKind::Integer)
        bound = result->asInteger();
    // The evaluated value is released on every path, whether or not it gave a bound.
    model::releaseValue(*result, nullptr);
    return bound;
}

// The range a list formula refers to, on a sheet of this workbook; none for anything else.
std::optional<formula::Reference> listReference(model::Workbook& book, std::int32_t code,
                                                const formula::FormulaOrigin& origin) {
    // The result is not dereferenced, so a source like =A1:A5 stays a reference and is not reduced
    // to a value.
    std::optional<CellValue> result = evaluateCode(book, code, origin, false);
    if (!result)
        return std::nullopt;
    std::optional<formula::Reference> reference;
    if (formula::isReference(result->kind))
        reference = formula::referenceOfValue(*result, origin.sheet);
    model::releaseValue(*result, nullptr);
    // Only references into this workbook (book 0) that name an existing sheet are kept. A
    // reference into another book, or past the last sheet, counts as no list.
    if (reference && (reference->book != 0 || reference->firstSheet >= book.sheetCount()))
        reference.reset();
    return reference;
}

// ---- comparing values
// ----------------------------------------------------------------------------

// Same kind; numbers exactly, dates within a rounding step, booleans and errors by value.
bool sameValue(const CellValue& a, const CellValue& b) {
    // The kinds must match, so a Number never equals a DateTime even when both hold the same
    // serial.
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case ValueKind::Number:
        return a.asDouble() == b.asDouble();
    case ValueKind::DateTime:
        return std::fabs(a.asDouble() - b.asDouble()) < kDateTolerance;
    case ValueKind::Boolean:
    case ValueKind::Error:
        return a.asInteger() == b.asInteger();
    default:
        // Texts and empty values never match here; callers compare texts by their characters
        // instead.
        return false;
    }
}

// A missing first bound always refuses. For Between with bounds 1 and 10, x = 10 passes and x =
// 10.5 fails. The second bound matters only for the two-bound operators, and refuses there when it
// is missing.
bool withinOperator(model::ValidationOperator op, double x, std::optional<double> b1,
                    std::optional<double> b2) {
    using Op = model::ValidationOperator;
    if (!b1)
        return false;
    switch (op) {
    case Op::Between:
        return b2 && *b1 <= x && x <= *b2;
    case Op::NotBetween:
        return b2 && (x < *b1 || x > *b2);
    case Op::Equal:
        return x == *b1;
    case Op::NotEqual:
        return x != *b1;
    case Op::Greater:
        return x > *b1;
    case Op::Less:
        return x < *b1;
    case Op::GreaterOrEqual:
        return x >= *b1;
    case Op::LessOrEqual:
        return x <= *b1;
    }
    // An operator value outside the listed cases refuses.
    return false;
}

// The range is checked before the cast, because converting a double outside the int32 range is
// undefined. For example, 3.0 passes, while 3.5 and 3e10 fail.
bool isWholeNumber(double x) {
    return x >= std::numeric_limits<std::int32_t>::min() &&
           x <= std::numeric_limits<std::int32_t>::max() &&
           static_cast<double>(static_cast<std::int32_t>(x)) == x;
}

// The number a bounded type compares, or none when the value is not of the type.
std::optional<double> comparedNumber(ValidationType type, const CellValue& value) {
    // Integer and Decimal need the Number kind, and Date and Time need the DateTime kind. So a
    // plain number entered under a date rule refuses before any bound is evaluated.
    switch (type) {
    case ValidationType::Integer:
        if (value.kind == ValueKind::Number && isWholeNumber(value.asDouble()))
            return value.asDouble();
        return std::nullopt;
    case ValidationType::Decimal:
        if (value.kind == ValueKind::Number)
            return value.asDouble();
        return std::nullopt;
    case ValidationType::Date:
    case ValidationType::Time:
        if (value.kind == ValueKind::DateTime)
            return value.asDouble();
        return std::nullopt;
    case ValidationType::TextLength:
        // TextLength measures the stored text in UTF-16 code units.
        if (value.kind == ValueKind::Text)
            return static_cast<double>(model::stringPool().text(value.asInteger()).size());
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

bool inTypedList(const ValidationRule& rule, const CellValue& value) {
    // A typed-list rule that holds no item list accepts any value.
    if (!rule.list)
        return true;
    // A text value matches an item only when both are equal after their spaces are trimmed; the
    // comparison is exact and case-sensitive.
    if (value.kind == ValueKind::Text) {
        const std::u16string_view text = trimmed(model::stringPool().text(value.asInteger()));
        return std::any_of(rule.list->begin(), rule.list->end(),
                           [&](const std::u16string& item) { return trimmed(item) == text; });
    }
    // Any other value is compared with each item parsed as a cell entry. For example, the item " 5
    // " parses to the number 5 and matches a typed 5. Items that do not parse to a value never
    // match.
    return std::any_of(rule.list->begin(), rule.list->end(), [&](const std::u16string& item) {
        const display::ParsedInput parsed =
            display::parseInput(trimmed(item), display::InputMode::CellEntry);
        return parsed.kind == display::InputKind::Value && sameValue(parsed.value, value);
    });
}

// Compares the value's text with the display text of every cell of the range, then, for a
// value that is no text, the value itself with every cell's value.
bool inReferencedCells(const model::Sheet& sheet, const model::RangeRef& range,
                       const CellValue& value) {
    // The value is formatted as it would show, so it can be compared with each cell's displayed
    // text.
    const std::u16string text = display::valueToText(value);
    // The area is counted in 64 bits, since rows times columns of a large range can overflow an
    // int.
    const auto area = static_cast<std::int64_t>(range.lastRow - range.firstRow + 1) *
                      (range.lastColumn - range.firstColumn + 1);
    std::int64_t nonBlank = 0;
    std::u16string shown;
    CellValue held;
    // Only existing rows and non-blank cells are visited. Each walk starts one before the range,
    // so its first step lands on the range's first row or column.
    for (int row = sheet.nextRow(range.firstRow - 1); row <= range.lastRow;
         row = sheet.nextRow(row)) {
        for (int column = sheet.nextNonBlank(row, range.firstColumn - 1);
             column <= range.lastColumn; column = sheet.nextNonBlank(row, column)) {
            // Non-blank cells are counted so that blank cells can be inferred from the area
            // afterwards.
            ++nonBlank;
            sheet.textAt(column, row, shown);
            if (shown == text)
                return true;
            // A cell's value is also compared, but only for a value that is not text; a text
            // matches only through its display text.
            sheet.valueAt(column, row, held);
            if (value.kind != ValueKind::Text && sameValue(held, value))
                return true;
        }
    }
    // A blank cell shows the empty text.
    return text.empty() && nonBlank < area;
}

bool inListOfCells(model::Workbook& book, const model::Sheet& sheet, const ValidationRule& rule,
                   const CellValue& value) {
    // A source that does not evaluate to a usable reference refuses every value.
    const std::optional<formula::Reference> reference =
        listReference(book, rule.formula1, listOrigin(sheet));
    return reference &&
           inReferencedCells(book.sheet(reference->firstSheet), reference->range, value);
}

// Custom: the formula sees the value in the active cell for a moment, as if it were stored.
bool customAccepts(model::Workbook& book, model::Sheet& sheet, const ValidationRule& rule,
                   const CellValue& value) {
    // The value is stored in the active cell for a moment and the workbook is recalculated, so
    // formulas that follow the cell see it. Then formula1 is evaluated, the kept copy is written
    // back and the workbook is recalculated again. The cell is restored before the result is
    // looked at, so a failed evaluation still leaves it as it was.
    const formula::FormulaOrigin origin = activeOrigin(sheet);
    const model::Cell old = sheet.readCell(origin.column, origin.row);
    // The old value is duplicated before the cell is overwritten, and this copy is what goes back
    // afterwards.
    const CellValue kept =
        model::duplicateValue(old.value, origin.column, origin.row, sheet.index(), nullptr);
    sheet.writeCell(
        origin.column, origin.row,
        model::Cell{model::duplicateValue(value, origin.column, origin.row, sheet.index(), nullptr),
                    old.style});
    formula::recalculate(book);
    std::optional<CellValue> result = evaluateCode(book, rule.formula1, origin, true);
    sheet.writeCell(origin.column, origin.row, model::Cell{kept, old.style});
    formula::recalculate(book);
    if (!result)
        return false;
    // Only a Boolean true accepts; a nonzero number or the text TRUE refuses.
    const bool accepted = result->kind == ValueKind::Boolean && result->asInteger() != 0;
    model::releaseValue(*result, nullptr);
    return accepted;
}

// ---- the rule's values as program constants -------------------------------------------------
//
// Operations 244 and 246 take the same arguments, in this order:
//
//   index       32-bit integer   the entry's position in the sheet's list
//   range       4 x 16 bits      first column, last column, first row, last row
//   flags       32-bit integer   the option word
//   4 texts     value            input title, error title, input message, error message;
//                                Empty for an absent text
//   2 formulas  value            formula 1 and 2 as formula records holding the code;
//                                Empty for an absent formula
//   item count  32-bit integer   -1 when the rule has no item list
//   items       value ...        texts, each holding whole items joined by U+FFFF (a
//                                noncharacter, which no typed item holds), as many as the
//                                items need (a text holds at most kMaxTextLength)

constexpr int kFixedArguments = 13;
// This character separates items inside one pushed chunk. takeEntry splits on the same character.
constexpr char16_t kItemJoint = u'\uFFFF';

// An absent text is pushed as Empty; a present text is added to the string pool and pushed as
// Text.
void pushText(ProgramBuilder& program, const std::optional<std::u16string>& text) {
    program.pushValue(text ? CellValue::text(model::stringPool().addText(*text))
                           : CellValue::empty());
}

// A missing formula is pushed as Empty, which takeFormula turns back into kNoHandle.
void pushFormula(ProgramBuilder& program, std::int32_t code) {
    if (code == model::kNoHandle) {
        program.pushValue(CellValue::empty());
        return;
    }
    // The program's formula record holds its own reference to the code. It gets a default origin
    // because the record carries the code and is not placed in a cell.
    model::formulaPool().addRef(code);
    program.pushValue(model::newFormulaValue(code, formula::FormulaOrigin{}));
}

// The item texts; answers how many were pushed.
int pushItems(ProgramBuilder& program, const std::vector<std::u16string>& items) {
    int pushed = 0;
    std::u16string chunk;
    // Items are packed greedily: a new chunk starts when the joint plus the next item would pass
    // kMaxTextLength. With a limit of 10, the items abcd, efgh and ij give abcd+joint+efgh (9
    // units) and then ij.
    for (std::size_t i = 0; i < items.size(); ++i) {
        const bool full = i > 0 && chunk.size() + 1 + items[i].size() > model::kMaxTextLength;
        if (full) {
            pushText(program, chunk);
            ++pushed;
            chunk.clear();
        } else if (i > 0) {
            chunk += kItemJoint;
        }
        chunk += items[i];
    }
    // An empty list pushes no chunk; its item count of 0 still tells takeEntry to rebuild an empty
    // list.
    if (!items.empty()) {
        pushText(program, chunk);
        ++pushed;
    }
    return pushed;
}

void recordEntryCall(ProgramBuilder& program, int operation, int index,
                     const model::RangeRef& range, const ValidationRule& rule) {
    // The values are pushed in the order listed above. The call's argument count is 13 fixed
    // values (index, 4 range parts, flags, 4 texts, 2 formulas and the count) plus the chunks.
    // That count is how takeEntry learns how many chunks there are.
    program.pushInteger(index);
    program.pushRange(range);
    program.pushInteger(static_cast<std::int32_t>(rule.flags));
    pushText(program, rule.inputTitle);
    pushText(program, rule.errorTitle);
    pushText(program, rule.inputMessage);
    pushText(program, rule.errorMessage);
    pushFormula(program, rule.formula1);
    pushFormula(program, rule.formula2);
    program.pushInteger(rule.list ? static_cast<std::int32_t>(rule.list->size()) : -1);
    const int chunks = rule.list ? pushItems(program, *rule.list) : 0;
    program.call(operation, kFixedArguments + chunks);
}

// Any value that is not text, Empty included, gives no text. The popped value is released either
// way.
std::optional<std::u16string> takeText(formula::Evaluator& e) {
    CellValue value = e.takeValue();
    std::optional<std::u16string> text;
    if (value.kind == ValueKind::Text)
        text = std::u16string(model::stringPool().text(value.asInteger()));
    model::releaseValue(value, nullptr);
    return text;
}

// The code of a pushed formula record, with a reference of the caller's; the record stays
// the program's.
std::int32_t takeFormula(formula::Evaluator& e) {
    CellValue value = e.takeValue();
    // Anything other than a formula record, such as the Empty pushed for a missing formula, is
    // released and gives kNoHandle.
    if (value.kind != ValueKind::FormulaLink) {
        model::releaseValue(value, nullptr);
        return model::kNoHandle;
    }
    // The value holds an index into the formula store, and the code is read from that record.
    const std::int32_t code = model::formulaStore()[value.asInteger()].code;
    if (code != model::kNoHandle)
        model::formulaPool().addRef(code);
    return code;
}

struct TakenEntry {
    int index = 0;
    model::RangeRef range;
    ValidationRule rule;
};

// Values are popped in the reverse of the order recordEntryCall pushed them.
TakenEntry takeEntry(formula::Evaluator& e) {
    TakenEntry taken;
    // The number of chunks is the argument count minus the 13 fixed arguments. They are filled
    // back to front, so the vector ends up in push order.
    std::vector<std::u16string> chunks(
        static_cast<std::size_t>(std::max(0, e.argumentCount() - kFixedArguments)));
    for (auto chunk = chunks.rbegin(); chunk != chunks.rend(); ++chunk)
        *chunk = takeText(e).value_or(std::u16string());
    // An item count of -1 means the rule has no list. Any count of zero or more builds one by
    // splitting every chunk at each joint; the count is not otherwise used.
    if (e.takeInteger() >= 0) {
        taken.rule.list.emplace();
        for (const std::u16string& chunk : chunks) {
            for (std::size_t start = 0;;) {
                const std::size_t end = chunk.find(kItemJoint, start);
                // When no joint remains, end is npos and substr takes the rest of the chunk as the
                // last item.
                taken.rule.list->emplace_back(chunk.substr(start, end - start));
                if (end == std::u16string::npos)
                    break;
                start = end + 1;
            }
        }
    }
    // The formulas come before the texts, again in reverse of the push order.
    taken.rule.setFormula2(takeFormula(e));
    taken.rule.setFormula1(takeFormula(e));
    taken.rule.errorMessage = takeText(e);
    taken.rule.inputMessage = takeText(e);
    taken.rule.errorTitle = takeText(e);
    taken.rule.inputTitle = takeText(e);
    taken.rule.flags = static_cast<std::uint32_t>(e.takeInteger());
    taken.range = e.takeIntegerRange();
    taken.index = e.takeInteger();
    return taken;
}

// ---- the handlers ------------------------------------------------------------------------------

model::ValidationList* activeList(formula::Evaluator& e) {
    model::Sheet* sheet = e.workbook().activeSheet();
    return sheet ? &sheet->validations() : nullptr;
}

// 244: index, range, rule values.
void addValidation(formula::Evaluator& e) {
    // The entry is taken before the sheet is checked, so its arguments are consumed even when no
    // sheet is active.
    const TakenEntry taken = takeEntry(e);
    if (model::ValidationList* list = activeList(e)) {
        model::answerOutOfMemory(false, [&] {
            list->add(taken.rule, taken.range, taken.index);
            return true;
        });
    }
}

// 245: index.
void removeValidation(formula::Evaluator& e) {
    const int index = e.takeInteger();
    if (model::ValidationList* list = activeList(e))
        list->remove(index);
}

// 246: index, range, rule values. A list that no longer holds the recorded entry there is
// left alone.
void replaceValidation(formula::Evaluator& e) {
    const TakenEntry taken = takeEntry(e);
    model::ValidationList* list = activeList(e);
    // The entry is replaced only when its index is in range and its range is still the recorded
    // one. Otherwise the taken rule is simply dropped.
    if (list && taken.index >= 0 && taken.index < list->size() &&
        (*list)[taken.index].range == taken.range)
        list->replaceRule(taken.index, taken.rule);
}

// 247.
void compactValidation(formula::Evaluator& e) {
    if (model::ValidationList* list = activeList(e))
        list->join();
}

// 248 and 249: over the active sheet's selection.
void extendValidationDown(formula::Evaluator& e) {
    // The selection is the fill area; its first row (Fill Down) or first column (Fill Right)
    // supplies the rules.
    if (model::Sheet* sheet = e.workbook().activeSheet())
        extendValidation(*sheet, sheet->view().selection, true);
}

void extendValidationRight(formula::Evaluator& e) {
    if (model::Sheet* sheet = e.workbook().activeSheet())
        extendValidation(*sheet, sheet->view().selection, false);
}

// ---- the command -----------------------------------------------------------------------------

// A formula field compiled at the active cell; kNoHandle with the compiler's code pending.
std::int32_t compileField(model::Workbook& book, std::u16string_view field) {
    // The field is cut to its length limit before an equals sign is prepended, so "A1:A5" compiles
    // as "=A1:A5".
    std::u16string text(field.substr(0, kValidationFieldLength));
    if (!text.starts_with(u'='))
        text.insert(text.begin(), u'=');
    formula::CompileOptions options;
    options.origin = activeOrigin(*book.activeSheet());
    // The field is compiled at the active cell, so its relative references count from there.
    return formula::compileToPool(text, book, options);
}

std::optional<std::u16string> dialogText(std::u16string_view text, std::size_t limit) {
    // An empty field gives no text, so the rule holds no title or message at all rather than an
    // empty one.
    if (text.empty())
        return std::nullopt;
    return std::u16string(text.substr(0, limit));
}

bool usesTwoBounds(model::ValidationOperator op) {
    return op == model::ValidationOperator::Between || op == model::ValidationOperator::NotBetween;
}

// The label of the single field of an operator other than between and not between.
constexpr std::u16string_view kValueLabel = u"&Value:";

std::u16string joinedItems(const std::vector<std::u16string>& items) {
    // The items are joined with the locale's list separator, the same character setListSource
    // splits on, so the dialog text reads back into the same items.
    std::u16string joined;
    for (const std::u16string& item : items) {
        if (!joined.empty())
            joined += display::localeSettings().listSeparator;
        joined += item;
    }
    return joined;
}

// A formula field as the printer gives it; empty without a formula or when the text would be
// too long to show.
std::u16string printedField(const model::Workbook& book, std::int32_t code,
                            const formula::FormulaOrigin& origin) {
    if (code == model::kNoHandle)
        return {};
    // Printer errors are cleared rather than left pending, so a formula that cannot be printed
    // just shows an empty field.
    const model::PendingErrorScope tentative(model::PendingErrorScope::WhileActing::ClearPending);
    return formula::printFormula(model::formulaPool().code(code), origin, book)
        .value_or(std::u16string{});
}

bool compileCriteria(model::Workbook& book, ValidationRule& rule, const ValidationFields& fields) {
    // A field that does not compile returns false with the error pending. For the bounded types,
    // field2 is compiled only for between and not between.
    switch (fields.type) {
    case ValidationType::Any:
        return true;
    case ValidationType::List:
        return setListSource(book, rule, fields.field1, true);
    case ValidationType::Custom:
        rule.setFormula1(compileField(book, fields.field1));
        return rule.formula1 != model::kNoHandle;
    default:
        rule.setFormula1(compileField(book, fields.field1));
        if (rule.formula1 == model::kNoHandle)
            return false;
        if (!usesTwoBounds(fields.op))
            return true;
        rule.setFormula2(compileField(book, fields.field2));
        return rule.formula2 != model::kNoHandle;
    }
}

// The entries of the list whose ranges lie inside the selection, in list order.
std::vector<int> entriesInside(const model::ValidationList& list, const model::RangeRef& range) {
    // Only entries whose ranges lie wholly inside the selection are listed; entries that just
    // overlap it stay.
    std::vector<int> inside;
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].range.within(range))
            inside.push_back(i);
    }
    return inside;
}

// Where an entry stands once the entries inside the selection are gone.
int indexAfterRemoval(int index, const std::vector<int>& removed) {
    // For example, with entries 1 and 3 removed, entry 4 moves to 2 and entry 2 moves to 1.
    return index - static_cast<int>(std::count_if(removed.begin(), removed.end(),
                                                  [&](int gone) { return gone < index; }));
}

// An entry that shares the rule of the given one and stays; -1 when none does.
int keptSharer(const model::ValidationList& list, int index, const std::vector<int>& removed) {
    // This may return the holder itself when the holder is not among the removed entries.
    for (int i = 0; i < list.size(); ++i) {
        const bool stays = std::find(removed.begin(), removed.end(), i) == removed.end();
        if (stays && list[i].rule == list[index].rule)
            return i;
    }
    return -1;
}

// The rule shared by the entry holding the selection changes first, so that the entries put
// back afterwards find their old rule and share it again.
void recordRuleChange(ProgramBuilder& redo, ProgramBuilder& undo, const model::ValidationList& list,
                      const ValidationRule& rule, int holder, const std::vector<int>& removed) {
    // The redo program replaces the holder's rule before any entry is added or removed, so the
    // holder's current index is still right. The undo program runs on the list as redo left it.
    // Its replacement therefore goes to the sharer's index after the removals, and only when some
    // sharer stays.
    recordReplaceValidation(redo, holder, list[holder].range, rule);
    const int sharer = keptSharer(list, holder, removed);
    if (sharer >= 0)
        recordReplaceValidation(undo, indexAfterRemoval(sharer, removed), list[sharer].range,
                                *list[holder].rule);
}

} // namespace

// ---- checking entries --------------------------------------------------------------------------

bool setListSource(model::Workbook& book, ValidationRule& rule, std::u16string_view text,
                   bool check) {
    // Only leading spaces are skipped, so that a source like " =A1:A5" is still read as a formula.
    while (!text.empty() && text.front() == u' ')
        text.remove_prefix(1);
    const bool typed = !text.starts_with(u'=');
    // The flag, formula and list are all reset before either path fills them, so nothing from the
    // old source survives.
    rule.set(model::kValidationExplicitList, typed);
    rule.setFormula1(model::kNoHandle);
    rule.list.reset();
    bool accepted = false;
    if (typed) {
        rule.list.emplace();
        const char16_t separator = display::localeSettings().listSeparator;
        // The loop runs while start <= size, so the text after the last separator is read. Empty
        // items are skipped. With a comma separator, "Yes, No ," gives Yes and No.
        for (std::size_t start = 0; start <= text.size();) {
            const std::size_t end = std::min(text.find(separator, start), text.size());
            const std::u16string_view item = trimmed(text.substr(start, end - start));
            if (!item.empty())
                rule.list->emplace_back(item.substr(0, kMaxListItemLength));
            // After the last item, start becomes size + 1 and the loop ends.
            start = end + 1;
        }
        // A typed list with no items is refused.
        accepted = !rule.list->empty();
    } else {
        {
            // A source that does not compile is reported as a bad source, not as the
            // compiler's error.
            const model::PendingErrorScope tentative;
            rule.setFormula1(compileField(book, text));
        }
        const model::Sheet& sheet = *book.activeSheet();
        std::optional<formula::Reference> reference;
        // Without check, any source that compiles is accepted unevaluated. With check, it must
        // evaluate to a reference into this workbook that is one row tall or one column wide:
        // A1:A10 or A1:E1 pass, A1:B2 does not.
        if (rule.formula1 != model::kNoHandle && check)
            reference = listReference(book, rule.formula1, listOrigin(sheet));
        const bool oneLine =
            reference && (reference->range.firstRow == reference->range.lastRow ||
                          reference->range.firstColumn == reference->range.lastColumn);
        accepted = rule.formula1 != model::kNoHandle && (!check || oneLine);
    }
    // InvalidListSource is set on every refusal, including a formula that did not compile.
    if (!accepted)
        model::setError(model::ErrorCode::InvalidListSource);
    return accepted;
}

// The entry is an index into the sheet's validation list. The rule's formulas are evaluated at the
// active cell of that sheet.
bool checkValue(model::Workbook& book, int sheetIndex, int entry, const CellValue& value) {
    model::Sheet& sheet = book.sheet(sheetIndex);
    // A copy: a Custom check stores cells, and the rule must outlive whatever that sets off.
    const ValidationRule rule = *sheet.validations()[entry].rule;
    const ValidationType type = rule.type();
    if (type == ValidationType::Any)
        return true;
    // Ignore blank applies only to a value of the Empty kind.
    if (rule.has(model::kValidationIgnoreBlank) && value.kind == ValueKind::Empty)
        return true;
    switch (type) {
    case ValidationType::List:
        return rule.has(model::kValidationExplicitList) ? inTypedList(rule, value)
                                                        : inListOfCells(book, sheet, rule, value);
    case ValidationType::Custom:
        return customAccepts(book, sheet, rule, value);
    case ValidationType::Integer:
    case ValidationType::Decimal:
    case ValidationType::Date:
    case ValidationType::Time:
    case ValidationType::TextLength: {
        const std::optional<double> x = comparedNumber(type, value);
        // A value of the wrong kind refuses before either bound is evaluated.
        if (!x)
            return false;
        const formula::FormulaOrigin origin = activeOrigin(sheet);
        // Both bounds are always evaluated. A missing formula2 gives no bound, and single-bound
        // operators never look at it.
        return withinOperator(rule.op(), *x, evaluateBound(book, rule.formula1, origin),
                              evaluateBound(book, rule.formula2, origin));
    }
    default:
        return false;
    }
}

bool validateEntry(model::Workbook& book, int row, int column, const CellValue& value) {
    model::Sheet& sheet = *book.activeSheet();
    // The rule is looked up on the active sheet at the given cell, so the caller must activate
    // that sheet first.
    const int entry = sheet.validations().ruleAt(column, row);
    if (entry < 0 || checkValue(book, sheet.index(), entry, value))
        return true;
    const ValidationRule& rule = *sheet.validations()[entry].rule;
    // Without the show-error flag, a refusal is silent.
    if (!rule.has(model::kValidationShowError))
        return false;
    const std::u16string caption(rule.errorTitle.value_or(std::u16string(kDefaultCaption)));
    std::u16string text(rule.errorMessage.value_or(std::u16string(kDefaultMessage)));
    // Warning and Information return the alert's answer, so the user may keep the value. A Stop
    // alert, and any other style, always refuses.
    switch (rule.style()) {
    case model::ValidationStyle::Warning:
        text += kContinueQuestion;
        return platform::host().showAlert(platform::AlertStyle::Warning, caption, text);
    case model::ValidationStyle::Information:
        return platform::host().showAlert(platform::AlertStyle::Information, caption, text);
    default:
        platform::host().showAlert(platform::AlertStyle::Stop, caption, text);
        return false;
    }
}

bool hasDropDown(const model::Workbook& book, int row, int column) {
    const model::ValidationList& list = book.activeSheet()->validations();
    // Only List rules without the no-drop-down flag offer a drop-down.
    const int entry = list.ruleAt(column, row);
    return entry >= 0 && list[entry].rule->type() == ValidationType::List &&
           !list[entry].rule->has(model::kValidationNoDropDown);
}

bool hasInputMessage(const model::Workbook& book, int row, int column) {
    const model::ValidationList& list = book.activeSheet()->validations();
    const int entry = list.ruleAt(column, row);
    if (entry < 0)
        return false;
    const ValidationRule& rule = *list[entry].rule;
    // An input message counts only when the show-input flag is set and the message is present and
    // not empty.
    return rule.has(model::kValidationShowInput) && rule.inputMessage &&
           !rule.inputMessage->empty();
}

std::vector<std::u16string> dropDownItems(model::Workbook& book) {
    const model::Sheet& sheet = *book.activeSheet();
    // The rule is looked up at the active cell of the active sheet.
    const int entry = sheet.validations().ruleAt(sheet.view().activeColumn, sheet.view().activeRow);
    std::vector<std::u16string> items;
    if (entry < 0 || sheet.validations()[entry].rule->type() != ValidationType::List)
        return items;
    const ValidationRule rule = *sheet.validations()[entry].rule;
    if (rule.has(model::kValidationExplicitList)) {
        // Typed items are shown trimmed of spaces.
        for (const std::u16string& item : rule.list.value_or(std::vector<std::u16string>{}))
            items.emplace_back(trimmed(item));
        return items;
    }
    const std::optional<formula::Reference> reference =
        listReference(book, rule.formula1, listOrigin(sheet));
    if (!reference)
        return items;
    const model::Sheet& cells = book.sheet(reference->firstSheet);
    const model::RangeRef& range = reference->range;
    // Rows are clipped to the last row the source sheet uses, so a whole-column source does not
    // yield an empty item for every row. Blank cells within the used rows still give empty items.
    const int lastRow = std::min<int>(range.lastRow, cells.lastRowIndex());
    std::u16string text;
    // Items are read column by column: A1:B3 gives A1, A2, A3, B1, B2, B3.
    for (int column = range.firstColumn; column <= range.lastColumn; ++column) {
        for (int row = range.firstRow; row <= lastRow; ++row) {
            cells.textAt(column, row, text);
            items.push_back(text);
        }
    }
    return items;
}

namespace {

// A rectangle given by its span along the selection's first row (for Fill Down; first column
// for Fill Right) and its span across it.
model::RangeRef band(bool down, int alongFirst, int alongLast, int acrossFirst, int acrossLast) {
    // For Fill Down, "along" runs across columns and "across" runs down rows; Fill Right swaps the
    // two.
    const int firstRow = down ? acrossFirst : alongFirst;
    const int lastRow = down ? acrossLast : alongLast;
    const int firstColumn = down ? alongFirst : acrossFirst;
    const int lastColumn = down ? alongLast : acrossLast;
    return model::RangeRef{
        static_cast<std::uint16_t>(firstRow), static_cast<std::int16_t>(firstColumn),
        static_cast<std::uint16_t>(lastRow), static_cast<std::int16_t>(lastColumn)};
}

} // namespace

void extendValidation(model::Sheet& sheet, const model::RangeRef& selection, bool down) {
    const int alongFirst = down ? selection.firstColumn : selection.firstRow;
    const int alongLast = down ? selection.lastColumn : selection.lastRow;
    const int acrossFirst = down ? selection.firstRow : selection.firstColumn;
    const int acrossLast = down ? selection.lastRow : selection.lastColumn;
    // A selection one row tall (Fill Down) or one column wide (Fill Right) has nothing to fill.
    if (acrossFirst == acrossLast)
        return;
    model::ValidationList& list = sheet.validations();
    model::answerOutOfMemory(false, [&] {
        // The target band, everything past the first row or column, loses its validation first.
        list.cut(band(down, alongFirst, alongLast, acrossFirst + 1, acrossLast));
        // The walk runs along the first row or column. Each rule found there is copied to the band
        // from the current position to the end of its range, clipped to the selection. For Fill
        // Down over A1:D5 with a rule covering B1:C1, B2:C5 gets that rule, while columns A and D
        // are stepped over.
        for (int at = alongFirst; at <= alongLast;) {
            const int entry = down ? list.ruleAt(at, acrossFirst) : list.ruleAt(acrossFirst, at);
            if (entry < 0) {
                ++at;
                continue;
            }
            const model::RangeRef& covered = list[entry].range;
            const int end = std::min<int>(down ? covered.lastColumn : covered.lastRow, alongLast);
            // Passing list.size() as the index appends the shared entry at the end of the list.
            list.addShared(entry, band(down, at, end, acrossFirst + 1, acrossLast), list.size());
            at = end + 1;
        }
        // The list is then compacted with join, as operation 247 does.
        list.join();
        return true;
    });
}

// ---- the Data Validation command ----------------------------------------------------------------

ValidationRule startingRule(const model::Workbook& book) {
    const model::Sheet& sheet = *book.activeSheet();
    const int entry = sheet.validations().ruleAt(sheet.view().selection);
    // A selection without a rule starts the dialog from a default rule.
    return entry < 0 ? ValidationRule{} : *sheet.validations()[entry].rule;
}

CriteriaControls criteriaControls(ValidationType type, model::ValidationOperator op) {
    // Operators with a single bound get the "&Value:" label and no second label.
    const bool bounded = usesTwoBounds(op);
    const auto bounds = [&](std::u16string_view first, std::u16string_view second) {
        return CriteriaControls{true, bounded ? first : kValueLabel,
                                bounded ? second : std::u16string_view{}, true, false};
    };
    switch (type) {
    case ValidationType::Integer:
    case ValidationType::Decimal:
    case ValidationType::TextLength:
        return bounds(u"&Minimum:", u"Ma&ximum:");
    case ValidationType::Date:
        return bounds(u"&Start date:", u"&End date:");
    case ValidationType::Time:
        return bounds(u"&Start time:", u"&End time:");
    case ValidationType::List:
        return CriteriaControls{false, u"&Source:", {}, true, true};
    case ValidationType::Custom:
        return CriteriaControls{false, u"&Formula:", {}, true, false};
    default:
        return CriteriaControls{};
    }
}

ValidationFields fieldsOfRule(const model::Workbook& book, const ValidationRule& rule) {
    ValidationFields fields;
    fields.type = rule.type();
    fields.op = rule.op();
    const formula::FormulaOrigin origin = activeOrigin(*book.activeSheet());
    // A typed list is shown joined; a formula source is printed as seen from the active cell.
    if (rule.has(model::kValidationExplicitList))
        fields.field1 = joinedItems(rule.list.value_or(std::vector<std::u16string>{}));
    else
        fields.field1 = printedField(book, rule.formula1, origin);
    fields.field2 = printedField(book, rule.formula2, origin);
    fields.ignoreBlank = rule.has(model::kValidationIgnoreBlank);
    fields.dropDown = !rule.has(model::kValidationNoDropDown);
    fields.showError = rule.has(model::kValidationShowError);
    fields.style = rule.style();
    fields.errorTitle = rule.errorTitle.value_or(std::u16string{});
    fields.errorMessage = rule.errorMessage.value_or(std::u16string{});
    fields.showInput = rule.has(model::kValidationShowInput);
    fields.inputTitle = rule.inputTitle.value_or(std::u16string{});
    fields.inputMessage = rule.inputMessage.value_or(std::u16string{});
    return fields;
}

std::optional<ValidationRule> ruleFromFields(model::Workbook& book, const ValidationRule& start,
                                             const ValidationFields& fields) {
    // Flags and texts of the starting rule that are set further down are overwritten there; its
    // criteria are cleared first, so an old formula or list cannot survive a change of type.
    ValidationRule rule = start;
    rule.setType(fields.type);
    rule.setOperator(fields.op);
    rule.setFormula1(model::kNoHandle);
    rule.setFormula2(model::kNoHandle);
    rule.list.reset();
    rule.set(model::kValidationExplicitList, false);
    // When a field fails to compile, no rule is returned and the compiler's or list source's error
    // stays pending.
    if (!compileCriteria(book, rule, fields))
        return std::nullopt;
    rule.set(model::kValidationIgnoreBlank, fields.ignoreBlank);
    rule.set(model::kValidationNoDropDown, !fields.dropDown);
    rule.set(model::kValidationShowError, fields.showError);
    rule.setStyle(fields.style);
    // Titles and messages are cut to their limits, and an empty field leaves the text absent.
    rule.errorTitle = dialogText(fields.errorTitle, kValidationTitleLength);
    rule.errorMessage = dialogText(fields.errorMessage, kValidationMessageLength);
    rule.set(model::kValidationShowInput, fields.showInput);
    rule.inputTitle = dialogText(fields.inputTitle, kValidationTitleLength);
    rule.inputMessage = dialogText(fields.inputMessage, kValidationMessageLength);
    return rule;
}

// Do: the shared rule changes (with applyToAllSame), the new entry goes to the end, the
// entries inside the selection go from the last to the first. Undo: the shared rule changes
// back, the entries return to their places from the first to the last, the new entry goes.
bool applyValidation(model::Workbook& book, const ValidationRule& rule, bool applyToAllSame) {
    const model::Sheet& sheet = *book.activeSheet();
    const model::ValidationList& list = sheet.validations();
    const model::RangeRef selection = sheet.view().selection;
    const std::vector<int> removed = entriesInside(list, selection);
    ProgramBuilder redo;
    ProgramBuilder undo;
    recordSelect(redo, book, selection);
    recordSelect(undo, book, selection);
    // The holder is the entry found for the selection, and only when applyToAllSame is set.
    const int holder = applyToAllSame ? list.ruleAt(selection) : -1;
    if (holder >= 0)
        recordRuleChange(redo, undo, list, rule, holder, removed);
    // Indices are taken from the list as it stands before the step. For example, with 5 entries
    // and entries 1 and 3 inside: redo adds the new entry at 5 and removes 3, then 1. Undo puts
    // back 1, then 3, which returns the new entry to index 5, and then removes it.
    recordAddValidation(redo, list.size(), selection, rule);
    for (auto index = removed.rbegin(); index != removed.rend(); ++index) {
        redo.pushInteger(*index);
        redo.call(kRemoveValidation);
    }
    for (const int index : removed)
        recordAddValidation(undo, index, list[index].range, *list[index].rule);
    undo.pushInteger(list.size());
    undo.call(kRemoveValidation);
    // The redo program runs now and both programs are registered as one step named Validation.
    return history().registerAndRun(book, redo, undo, std::u16string(kStepName));
}

// ---- undo operations --------------------------------------------------------------------------

void recordAddValidation(ProgramBuilder& program, int index, const model::RangeRef& range,
                         const ValidationRule& rule) {
    recordEntryCall(program, kAddValidation, index, range, rule);
}

void recordReplaceValidation(ProgramBuilder& program, int index, const model::RangeRef& range,
                             const ValidationRule& rule) {
    recordEntryCall(program, kReplaceValidation, index, range, rule);
}

// Installs the handlers of operations 244 to 249, which the recorded programs call by these
// numbers.
void installValidationOperations() {
    formula::setFunctionHandler(kAddValidation, addValidation);
    formula::setFunctionHandler(kRemoveValidation, removeValidation);
    formula::setFunctionHandler(kReplaceValidation, replaceValidation);
    formula::setFunctionHandler(kCompactValidation, compactValidation);
    formula::setFunctionHandler(kExtendValidationDown, extendValidationDown);
    formula::setFunctionHandler(kExtendValidationRight, extendValidationRight);
}

} // namespace vexa::editing
