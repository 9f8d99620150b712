/*
 * Drives a scratch workbook: construction makes a new workbook current, and destruction destroys
 * whatever workbook is current then. Every cell lives on the first sheet. `enter` parses a cell
 * name, enters the text and turns a pending error into a message. `setCells` runs its entries
 * under one deferred recalculation. `evaluate` puts a formula into a cell for a moment, reads its
 * value and display text, then restores the cell. Text-cut warnings collect in the session, and
 * cuts made by formulas are reported once. The free helpers format the text limit and a value's
 * raw kind-and-text form.
 */
#include "eval_session.h"

#include "formula/recalc.h"
#include "tasks/task_list.h"

#include <charconv>
#include <cstdint>
#include <string>

namespace vexa::engine {
namespace {

std::string numberText(double value) {
    // Precision 17 in general format is enough to read the same double back, so 0.1 prints as
    // 0.10000000000000001.
    char digits[40];
    const auto end =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 17).ptr;
    return std::string(digits, end);
}

} // namespace

EvalSession::EvalSession() : book_(&tasks::createNewWorkbook()) {}

EvalSession::~EvalSession() {
    model::destroyCurrentWorkbook();
}

bool EvalSession::enter(std::u16string_view cell, std::u16string_view text, std::string& error) {
    // An unparsable name returns false with a message and enters nothing.
    const auto position = formula::parseCellName(cell);
    if (!position) {
        error = "not a cell: " + model::utf8FromUtf16(cell);
        return false;
    }
    // Clearing first ensures the error read after a failed entry belongs to this entry.
    model::clearError();
    const formula::EntryResult entered =
        formula::enterCell(*book_, 0, position->column, position->row, text);
    if (!entered.ok) {
        error = model::utf8FromUtf16(cell) + ": " + model::errorText(model::currentError());
        model::clearError();
        return false;
    }
    if (entered.textCut)
        warnings_.push_back(cellName(*position) + ": text cut to " + textLimitText() +
                            " characters");
    return true;
}

// "Sheet1!A1", whatever way the cell was written.
std::string EvalSession::cellName(formula::CellPosition position) const {
    const std::u16string name = book_->sheet(0).name() + u"!" +
                                formula::columnLetters(position.column) +
                                model::decimalText(position.row + 1);
    return model::utf8FromUtf16(name);
}

// Texts cut since cutsBefore were cut by formulas; the user hears of it once.
void EvalSession::noteFormulaCuts(std::int64_t cutsBefore) {
    // Returns early once a warning has been given, or when the counter has not moved since
    // cutsBefore.
    if (formulaCutNoted_ || model::stringPool().cutCount() == cutsBefore)
        return;
    warnings_.push_back(formulaTextCutWarning());
    formulaCutNoted_ = true;
}

bool EvalSession::set(std::u16string_view cell, std::u16string_view text, std::string& error) {
    return setCells({{std::u16string(cell), std::u16string(text)}}, error);
}

bool EvalSession::setCells(const std::vector<std::pair<std::u16string, std::u16string>>& cells,
                           std::string& error) {
    // Stops at the first failing cell; the cells entered before it stay entered.
    bool ok = true;
    std::int64_t cutsBeforeRecalculation = 0;
    {
        // Typed texts are cut while the cells are entered, formula texts when the scope ends.
        const formula::DeferredRecalculation bulk(*book_);
        for (const auto& [cell, text] : cells) {
            ok = enter(cell, text, error);
            if (!ok)
                break;
        }
        // The counter is read inside the scope, before the recalculation at its end, so
        // `noteFormulaCuts` counts only cuts made during that recalculation.
        cutsBeforeRecalculation = model::stringPool().cutCount();
    }
    noteFormulaCuts(cutsBeforeRecalculation);
    return ok;
}

EvalOutput EvalSession::evaluate(std::u16string_view text, formula::CellPosition at) {
    model::Sheet& sheet = book_->sheet(0);
    // The cell's own content steps aside while the formula is in it.
    const model::Cell original = sheet.readCell(at.column, at.row);
    // The cell is emptied but keeps its style while the formula is in it.
    sheet.writeCellRaw(at.column, at.row, model::Cell{model::CellValue::empty(), original.style});
    std::u16string typed(text);
    // Text without a leading equals sign gets one, so "1+2" becomes "=1+2" and an empty text
    // becomes "=".
    if (typed.empty() || typed.front() != u'=')
        typed.insert(typed.begin(), u'=');
    EvalOutput output;
    const std::int64_t cutsBefore = model::stringPool().cutCount();
    model::clearError();
    const formula::EntryResult entered = formula::enterCell(*book_, 0, at.column, at.row, typed);
    if (entered.ok) {
        model::CellValue value;
        sheet.valueAt(at.column, at.row, value);
        output.raw = rawValueText(value);
        sheet.textAt(at.column, at.row, output.displayText);
    } else {
        output.compiled = false;
        output.parseError = model::errorText(model::currentError());
        model::clearError();
    }
    // The formula leaves through the normal write first, and then the saved cell is put back
    // unchanged with a raw write.
    sheet.writeCell(at.column, at.row, model::Cell{model::CellValue::empty(), original.style});
    sheet.writeCellRaw(at.column, at.row, original);
    // Recalculating afterwards brings dependents back in line with the restored content.
    formula::recalculate(*book_);
    noteFormulaCuts(cutsBefore);
    return output;
}

// The limit as the user reads it, with a thousands separator: "32,764".
std::string textLimitText() {
    // Splits the last three digits off with a comma: a limit of 12345 would read "12,345".
    const std::string digits = std::to_string(model::kMaxTextLength);
    return digits.substr(0, digits.size() - 3) + "," + digits.substr(digits.size() - 3);
}

std::string formulaTextCutWarning() {
    return "a text in a formula was cut to " + textLimitText() + " characters";
}

std::string rawValueText(const model::CellValue& value) {
    // The kind name and the value are separated by a tab; an empty value gives the kind name and
    // the tab with nothing after them, and any unlisted kind prints as empty.
    switch (value.kind) {
    case model::ValueKind::Empty:
        return "empty\t";
    case model::ValueKind::Number:
        return "number\t" + numberText(value.asDouble());
    case model::ValueKind::Integer: // SheetIndex's result: a number like any other
        return "number\t" + numberText(value.asInteger());
    case model::ValueKind::DateTime:
        return "date\t" + numberText(value.asDouble());
    case model::ValueKind::Text:
        return "text\t" + model::escapedText(
                              model::utf8FromUtf16(model::stringPool().text(value.asInteger())));
    case model::ValueKind::Boolean:
        return value.asInteger() != 0 ? "bool\tTRUE" : "bool\tFALSE";
    case model::ValueKind::Error:
        return "error\t" + model::utf8FromUtf16(model::errorValueText(value.asInteger()));
    default:
        return "empty\t";
    }
}

} // namespace vexa::engine
