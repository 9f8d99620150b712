#pragma once
// Cell tasks: a short program kept in a cell's text after its visible part, optionally with an
// icon the grid draws in the cell ("Total#Icon:5#Task:Chart()"). The visible part is
// model::visibleCellText, which the display and formulas use too.

#include <optional>
#include <string>
#include <string_view>

namespace vexa::tasks {

// Icon numbers: 0 none, 1..9 the icons the grid draws.
inline constexpr int kNoIcon = 0;
inline constexpr int kLastIcon = 9;
// Numbers written after "#Icon:" by compose; only the first digit is read back.
inline constexpr int kLastWrittenIcon = 98;
// What an icon character other than the digits 1..9 draws. Numbers past the last icon have
// always drawn the first icon's picture, so a stray character draws the same one and the grid
// needs no picture of its own for it.
inline constexpr int kFallbackIcon = 1;

// The visible text, "#Icon:" and the number when it is 1..98, then "#Task:" and the code;
// without code the visible text alone.
std::u16string composeCellTask(std::u16string_view visible, int icon, std::u16string_view code);

// The code after the first "#Task:"; none when the text carries no cell task.
std::optional<std::u16string_view> cellTaskCode(std::u16string_view text);

// The icon of a cell task: kNoIcon without "#Icon:" (or without a task), the digit 1..9 after
// it, kFallbackIcon for any other character or none.
int iconOf(std::u16string_view text);

} // namespace vexa::tasks
