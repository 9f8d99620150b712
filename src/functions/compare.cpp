#include "compare.h"

#include "text_units.h"

#include "display/display.h"

#include <array>
#include <string_view>

namespace vexa::functions {

using model::CellValue;
using model::ValueKind;

namespace {

// ---- kindRank ------------------------------------------------------------------------------
// The place of a kind in the ordering; the small integers of compiled code are plain numbers.
int kindRank(ValueKind kind) {
    switch (kind) {
    case ValueKind::Number:
    case ValueKind::Integer:
        return 0;
    case ValueKind::DateTime:
        return 1;
    case ValueKind::Text:
        return 2;
    case ValueKind::Boolean:
        return 3;
    case ValueKind::Error:
        return 4;
    default:
        return 5;
    }
}

template <class T> int orderOf(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// ---- numberOf ------------------------------------------------------------------------------
double numberOf(const CellValue& value) {
    return value.kind == ValueKind::Integer ? value.asInteger() : value.asDouble();
}

// ---- sameUnit ------------------------------------------------------------------------------
bool sameUnit(char16_t a, char16_t b, bool caseSensitive) {
    return caseSensitive ? a == b : model::foldCase(a) == model::foldCase(b);
}

// ---- The operators of criteria -------------------------------------------------------------
// Longer spellings first, so that ">=" is not read as ">" followed by "=".
struct OperatorSpelling {
    std::u16string_view text;
    CriterionOperator op;
};
constexpr std::array<OperatorSpelling, 6> kOperators = {{
    {u">=", CriterionOperator::GreaterOrEqual},
    {u"<=", CriterionOperator::LessOrEqual},
    {u"<>", CriterionOperator::NotEqual},
    {u">", CriterionOperator::Greater},
    {u"<", CriterionOperator::Less},
    {u"=", CriterionOperator::Equal},
}};

// ---- leadingOperator -----------------------------------------------------------------------
// The operator a text begins with after white space, and where its operand starts; none when
// the text begins otherwise. The database form knows no "=" operator.
const OperatorSpelling* leadingOperator(std::u16string_view text, CriterionForm form,
                                        std::size_t& operandStart) {
    std::size_t start = 0;
    while (start < text.size() && isWhiteSpace(text[start]))
        ++start;
    for (const OperatorSpelling& spelling : kOperators) {
        const bool allowed =
            form == CriterionForm::Conditional || spelling.op != CriterionOperator::Equal;
        if (allowed && text.substr(start).starts_with(spelling.text)) {
            operandStart = start + spelling.text.size();
            return &spelling;
        }
    }
    return nullptr;
}

// ---- typedOperand --------------------------------------------------------------------------
// A text read as a user would type it into a cell; the value holds its own text reference.
CellValue typedOperand(std::u16string_view text) {
    const display::ParsedInput input = display::parseInput(text, display::InputMode::CellEntry);
    if (input.kind == display::InputKind::Value)
        return input.value;
    return CellValue::text(model::stringPool().addText(input.text));
}

// ---- ownedCopy -----------------------------------------------------------------------------
// The value with a reference of its own; small integers become plain numbers.
CellValue ownedCopy(const CellValue& value) {
    if (value.kind == ValueKind::Integer)
        return CellValue::number(value.asInteger());
    if (value.kind == ValueKind::Text)
        model::stringPool().addRef(value.asInteger());
    return value;
}

// ---- hasWildcards --------------------------------------------------------------------------
bool hasWildcards(const CellValue& value) {
    if (value.kind != ValueKind::Text)
        return false;
    return model::stringPool().text(value.asInteger()).find_first_of(u"*?") !=
           std::u16string_view::npos;
}

} // namespace

// ---- compareValues -------------------------------------------------------------------------
int compareValues(const CellValue& a, const CellValue& b, CompareOptions options) {
    const int rankA = kindRank(a.kind);
    const int rankB = kindRank(b.kind);
    if (rankA != rankB)
        return orderOf(rankA, rankB);
    switch (a.kind) {
    case ValueKind::Boolean:
    case ValueKind::Error:
        return orderOf(a.asInteger(), b.asInteger());
    case ValueKind::Text: {
        const std::u16string_view textA = model::stringPool().text(a.asInteger());
        const std::u16string_view textB = model::stringPool().text(b.asInteger());
        if (options.wildcards)
            return matchesWildcards(textA, textB, options.caseSensitive) ? 0 : 1;
        return model::compareTexts(textA, textB, options.caseSensitive);
    }
    case ValueKind::Number:
    case ValueKind::Integer:
    case ValueKind::DateTime:
        return orderOf(numberOf(a), numberOf(b));
    default:
        return 0;
    }
}

// ---- matchesWildcards ----------------------------------------------------------------------
// Greedy with a return to the last "*": each "*" is tried over ever longer runs only while
// no later "*" has matched, which keeps the work within text length times pattern length.
bool matchesWildcards(std::u16string_view text, std::u16string_view pattern, bool caseSensitive) {
    constexpr std::size_t kNoStar = std::u16string_view::npos;
    std::size_t t = 0;
    std::size_t p = 0;
    std::size_t star = kNoStar;
    std::size_t starText = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            starText = t;
        } else if (p < pattern.size() &&
                   (pattern[p] == u'?' || sameUnit(pattern[p], text[t], caseSensitive))) {
            ++p;
            ++t;
        } else if (star != kNoStar) {
            p = star + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

// ---- Criterion -----------------------------------------------------------------------------
Criterion::Criterion(CriterionOperator op, CellValue ownedOperand, bool wildcards)
    : op_(op), operand_(ownedOperand), wildcards_(wildcards) {}

Criterion::Criterion(Criterion&& other) noexcept
    : column(other.column), op_(other.op_), operand_(other.operand_), wildcards_(other.wildcards_) {
    other.operand_ = CellValue::empty();
}

Criterion::~Criterion() {
    model::releaseValue(operand_, nullptr);
}

bool Criterion::holds(const CellValue& cell) const {
    const int order = compareValues(cell, operand_, CompareOptions{false, wildcards_});
    switch (op_) {
    case CriterionOperator::Equal:
        return order == 0;
    case CriterionOperator::Greater:
        return order > 0;
    case CriterionOperator::Less:
        return order < 0;
    case CriterionOperator::GreaterOrEqual:
        return order >= 0;
    case CriterionOperator::LessOrEqual:
        return order <= 0;
    case CriterionOperator::NotEqual:
        return order != 0;
    }
    return false;
}

// ---- parseCriterion ------------------------------------------------------------------------
// After an operator, an operand that itself begins with "=" stays a text; any other is read
// as typed input. Without an operator the conditional form reads the whole text as typed
// input, the database form keeps it as it is.
Criterion parseCriterion(const CellValue& value, CriterionForm form) {
    if (value.kind != ValueKind::Text)
        return Criterion(CriterionOperator::Equal, ownedCopy(value), false);
    const std::u16string_view text = model::stringPool().text(value.asInteger());
    std::size_t operandStart = 0;
    const OperatorSpelling* spelling = leadingOperator(text, form, operandStart);
    CellValue operand;
    if (spelling) {
        const std::u16string_view rest = text.substr(operandStart);
        operand = rest.starts_with(u'=') ? CellValue::text(model::stringPool().addText(rest))
                                         : typedOperand(rest);
    } else {
        operand = form == CriterionForm::Conditional ? typedOperand(text) : ownedCopy(value);
    }
    const bool wildcards = form == CriterionForm::Conditional && hasWildcards(operand);
    return Criterion(spelling ? spelling->op : CriterionOperator::Equal, operand, wildcards);
}

} // namespace vexa::functions
