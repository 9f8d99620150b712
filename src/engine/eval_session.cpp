#include "eval_session.h"

#include "formula/recalc.h"

#include <charconv>

namespace vexa::engine {
namespace {

std::string numberText(double value) {
    char digits[40];
    const auto end =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 17).ptr;
    return std::string(digits, end);
}

} // namespace

EvalSession::EvalSession() : book_(&model::createWorkbook(1)) {}

EvalSession::~EvalSession() {
    model::destroyCurrentWorkbook();
}

bool EvalSession::set(std::u16string_view cell, std::u16string_view text, std::string& error) {
    const auto position = formula::parseCellName(cell);
    if (!position) {
        error = "not a cell: " + model::utf8FromUtf16(cell);
        return false;
    }
    model::clearError();
    const formula::EntryResult entered =
        formula::enterCell(*book_, 0, position->column, position->row, text);
    if (!entered.ok) {
        error = model::utf8FromUtf16(cell) + ": " + model::errorText(model::currentError());
        model::clearError();
        return false;
    }
    return true;
}

bool EvalSession::setCells(const std::vector<std::pair<std::u16string, std::u16string>>& cells,
                           std::string& error) {
    const formula::DeferredRecalculation bulk(*book_);
    for (const auto& [cell, text] : cells) {
        if (!set(cell, text, error))
            return false;
    }
    return true;
}

EvalOutput EvalSession::evaluate(std::u16string_view text, formula::CellPosition at) {
    model::Sheet& sheet = book_->sheet(0);
    // The cell's own content steps aside while the formula is in it.
    const model::Cell original = sheet.readCell(at.column, at.row);
    sheet.writeCellRaw(at.column, at.row, model::Cell{model::CellValue::empty(), original.style});
    std::u16string typed(text);
    if (typed.empty() || typed.front() != u'=')
        typed.insert(typed.begin(), u'=');
    EvalOutput output;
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
    sheet.writeCell(at.column, at.row, model::Cell{model::CellValue::empty(), original.style});
    sheet.writeCellRaw(at.column, at.row, original);
    formula::recalculate(*book_);
    return output;
}

std::string rawValueText(const model::CellValue& value) {
    switch (value.kind) {
    case model::ValueKind::Empty:
        return "empty\t";
    case model::ValueKind::Number:
        return "number\t" + numberText(value.asDouble());
    case model::ValueKind::DateTime:
        return "date\t" + numberText(value.asDouble());
    case model::ValueKind::Text:
        return "text\t" +
               escapedText(model::utf8FromUtf16(model::stringPool().text(value.asInteger())));
    case model::ValueKind::Boolean:
        return value.asInteger() != 0 ? "bool\tTRUE" : "bool\tFALSE";
    case model::ValueKind::Error:
        return "error\t" + model::utf8FromUtf16(model::errorValueText(value.asInteger()));
    default:
        return "empty\t";
    }
}

std::string escapedText(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '\\':
            escaped += "\\\\";
            break;
        case '\t':
            escaped += "\\t";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\r':
            escaped += "\\r";
            break;
        default:
            escaped += c;
            break;
        }
    }
    return escaped;
}

} // namespace vexa::engine
