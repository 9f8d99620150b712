#pragma once
// Turns compiled code back into formula text, the only text of a formula the system keeps.

#include "code.h"
#include "parser.h"

#include "model/model.h"

#include <optional>
#include <span>
#include <string>

namespace vexa::formula {

inline constexpr std::size_t kMaxFormulaText = 999;

// "=" and the formula text, with references resolved against the origin and numbers in the
// regional settings; none with code 22 set when the text would pass 999 characters.
std::optional<std::u16string> printFormula(std::span<const std::uint8_t> code,
                                           const FormulaOrigin& origin,
                                           const model::Workbook& book);

} // namespace vexa::formula
