/*
 * Converts between the stored sizes and the dialogs' numbers: column widths in 1/256 of a "0"
 * digit against characters, and row heights in twips against points. It also hands the converted
 * number for the selection's columns or rows to setColumnWidth or setRowHeight.
 */
#include "line_sizes.h"

#include "display/display.h"
#include "format_commands.h"

#include <algorithm>

namespace vexa::editing {
namespace {

// A width below this holds no margin: it is characters times this many units. Wider columns
// give 182 units to the margins and 256 to each character.
constexpr double kNarrowUnitsPerCharacter = 437.76;
constexpr int kNarrowWidthLimit = 438;
constexpr int kMarginUnits = 182;
constexpr int kUnitsPerCharacter = 256;

constexpr int kTwipsPerPoint = 20;

} // namespace

// For example, 300 units give 300 / 437.76 ≈ 0.69 characters, and 2486 units give (2486 - 182) /
// 256 = 9.
double columnWidthCharacters(int width) {
    if (width < kNarrowWidthLimit)
        return width / kNarrowUnitsPerCharacter;
    return static_cast<double>(width - kMarginUnits) / kUnitsPerCharacter;
}

std::u16string columnWidthText(int width) {
    return display::fixedText(columnWidthCharacters(width), 2, false);
}

int columnWidthFromCharacters(double characters) {
    characters = std::min(characters, kMaxColumnCharacters);
    // Below one character the narrow scale applies, so 0.5 gives 218 and 9 gives 9 × 256 + 182 =
    // 2486. Anything under about 0.0023 truncates to 0, which hides the column.
    const double width = characters < 1 ? characters * kNarrowUnitsPerCharacter
                                        : characters * kUnitsPerCharacter + kMarginUnits;
    const int truncated = static_cast<int>(width);
    return truncated < 1 ? 0 : truncated;
}

double rowHeightPoints(int twips) {
    return static_cast<double>(twips) / kTwipsPerPoint;
}

std::u16string rowHeightText(int twips) {
    return display::fixedText(rowHeightPoints(twips), 2, true);
}

int rowHeightFromPoints(double points) {
    // For example, 12.75 points give 255 twips; above 409 the height is taken as 409 points, which
    // is 8180 twips.
    if (points < 1)
        return 0;
    return static_cast<int>(std::min(points, kMaxRowPoints) * kTwipsPerPoint);
}

bool setSelectionColumnWidth(model::Workbook& book, double characters) {
    const model::RangeRef& s = book.activeSheet()->view().selection;
    return setColumnWidth(book, s.firstColumn, s.lastColumn, columnWidthFromCharacters(characters));
}

bool setSelectionRowHeight(model::Workbook& book, double points) {
    const model::RangeRef& s = book.activeSheet()->view().selection;
    return setRowHeight(book, s.firstRow, s.lastRow, rowHeightFromPoints(points));
}

} // namespace vexa::editing
