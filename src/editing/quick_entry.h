#pragma once
// The texts Quick Entry offers for the active cell: what the column above and below already
// holds, so that a repeated entry is one tap away.

#include "model/model.h"

#include <cstddef>
#include <string>
#include <vector>

namespace vexa::editing {

// The list stops growing here, however many distinct texts the column holds.
inline constexpr std::size_t kMostQuickEntries = 51;

// The distinct plain texts of the column's cells from the first row to the sheet's last used
// row, in ascending cell order, equal cells once. Empty texts and formulas (their texts start
// with "=") are left out. The rows are read from the top and reading stops once the list is
// full.
std::vector<std::u16string> quickEntryTexts(const model::Sheet& sheet, int column);

} // namespace vexa::editing
