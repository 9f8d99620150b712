#pragma once
// What the format operations and the format commands share. Only src/editing includes it.

#include "format_commands.h"

#include "formula/evaluator.h"

#include <array>
#include <functional>
#include <string_view>

namespace vexa::editing::internal {

// Makes the new style of a cell from its present one; the workbook's font table may grow.
using StyleChange = std::function<void(model::Workbook& book, model::StyleRecord& style)>;

// Formats never edit a style record in place: every cell of the active sheet's selection gets
// the style that the change makes of its format style, found or added in the style table.
// Whole rows and whole columns change their row or column records and the used cells in them.
void restyleSelection(model::Sheet& sheet, const StyleChange& change);
// Whether restyling the range changes row records: whole rows that are not the whole sheet.
bool restylesRowRecords(const model::RangeRef& range);

// The bold, italic and underline buttons.
struct FontSwitch {
    model::FontField field;
    UndoOperation operation;
    std::u16string_view stepName;
};
inline constexpr std::array<FontSwitch, 3> kFontSwitches = {{
    {model::FontField::Bold, kSwitchBold, u"Bold"},
    {model::FontField::Italic, kSwitchItalic, u"Italic"},
    {model::FontField::Underline, kSwitchUnderline, u"Underline"},
}};
const FontSwitch& fontSwitch(UndoOperation operation);
bool isSwitchedOn(const model::FontRecord& font, model::FontField field);
// The style's font with the field on or off, found or added in the font table.
void switchFont(model::Workbook& book, model::StyleRecord& style, model::FontField field, bool on);

// The groups of the format that are switched on, applied to a style.
void applyCellFormat(model::Workbook& book, model::StyleRecord& style, const CellFormat& format);
// Takes the 40 values of operation 220 (last first).
CellFormat takeCellFormat(formula::Evaluator& e);

} // namespace vexa::editing::internal
