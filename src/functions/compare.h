#pragma once
// The one ordering of values, and the conditions built on it. Lookups, the database
// functions, Sumif and Countif, sorting and the auto filter all compare through here, so a
// value sorts, matches and is found the same way everywhere.

#include "model/model.h"

#include <cstdint>
#include <string_view>

namespace vexa::functions {

// ---- Ordering ------------------------------------------------------------------------------

struct CompareOptions {
    bool caseSensitive = false;
    // A text b is a pattern for a: "*" stands for any run, "?" for any one code unit.
    bool wildcards = false;
};

// Negative, zero or positive for a against b. Kinds order as plain number < date number <
// text < boolean < error < empty; within a kind numbers compare numerically, booleans FALSE
// before TRUE, errors by code and texts by code unit (letters folded unless case-sensitive).
// With wildcards a text b that matches the whole of a text a gives 0, any other text a
// positive answer.
int compareValues(const model::CellValue& a, const model::CellValue& b, CompareOptions options);

// Whether the pattern covers the whole text.
bool matchesWildcards(std::u16string_view text, std::u16string_view pattern, bool caseSensitive);

// ---- Criteria ------------------------------------------------------------------------------

enum class CriterionOperator : std::uint8_t {
    Equal,
    Greater,
    Less,
    GreaterOrEqual,
    LessOrEqual,
    NotEqual,
};

// Who reads a criterion: Sumif and Countif take a leading "=" as an operator and read every
// operand as typed input; the database functions keep a text without a comparison operator
// whole, as a text.
enum class CriterionForm : std::uint8_t { Conditional, Database };

// One condition: an operator and an operand, which the criterion owns. The column is that of
// the database a database criterion tests.
class Criterion {
public:
    Criterion(CriterionOperator op, model::CellValue ownedOperand, bool wildcards);
    Criterion(Criterion&& other) noexcept;
    Criterion(const Criterion&) = delete;
    Criterion& operator=(const Criterion&) = delete;
    Criterion& operator=(Criterion&&) = delete;
    ~Criterion();

    CriterionOperator op() const { return op_; }
    const model::CellValue& operand() const { return operand_; }
    bool wildcards() const { return wildcards_; }
    int column = 0;

    // Whether the operator holds for compareValues(cell, operand), ignoring case.
    bool holds(const model::CellValue& cell) const;

private:
    CriterionOperator op_;
    model::CellValue operand_;
    bool wildcards_;
};

// Reads a condition from a value: a non-text is the operand of "="; a text may begin with an
// operator (after white space) and the rest is the operand. Conditional criteria compare
// texts holding "*" or "?" with wildcards. The value stays the caller's.
Criterion parseCriterion(const model::CellValue& value, CriterionForm form);

} // namespace vexa::functions
