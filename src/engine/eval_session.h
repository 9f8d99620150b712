#pragma once
// A workbook for evaluating formulas from outside: cells are typed in as a user would type
// them, and each formula is evaluated as if entered in one cell. The `vexa eval` command and
// the function tests both use it.

#include "formula/cell_entry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vexa::engine {

struct EvalOutput {
    bool compiled = true;
    std::string parseError;     // the compile error's message when it did not compile
    std::string raw;            // the result as KIND, a tab, VALUE
    std::u16string displayText; // the cell's display text
};

class EvalSession {
public:
    EvalSession();
    EvalSession(const EvalSession&) = delete;
    EvalSession& operator=(const EvalSession&) = delete;
    ~EvalSession();

    model::Workbook& workbook() { return *book_; }
    // Types text into a cell of the first sheet ("A1", "$B$2"); false with a message when the
    // reference names no cell or a formula does not compile.
    bool set(std::u16string_view cell, std::u16string_view text, std::string& error);
    // Types many cells, recalculating once at the end; stops at the first one that fails.
    bool setCells(const std::vector<std::pair<std::u16string, std::u16string>>& cells,
                  std::string& error);
    // Evaluates a formula (the leading "=" optional) as if entered at the cell; the cell's
    // previous content comes back afterwards.
    EvalOutput evaluate(std::u16string_view formula, formula::CellPosition at);

    // What the user is to be told so far: each typed text that was cut to the length a value
    // may hold ("Sheet1!A1: text cut to 32,764 characters"), and once that a text in a formula
    // (a constant, a result or a part of one) was cut.
    const std::vector<std::string>& warnings() const { return warnings_; }

private:
    bool enter(std::u16string_view cell, std::u16string_view text, std::string& error);
    void noteFormulaCuts(std::int64_t cutsBefore);
    std::string cellName(formula::CellPosition position) const;

    model::Workbook* book_;
    std::vector<std::string> warnings_;
    bool formulaCutNoted_ = false;
};

// What the user is told when a formula cut a text to the limit.
std::string formulaTextCutWarning();
// The text limit as the user reads it, with a thousands separator: "32,764".
std::string textLimitText();

// A value as `vexa eval --raw` prints it: KIND, a tab, VALUE (a text escaped).
std::string rawValueText(const model::CellValue& value);

} // namespace vexa::engine
