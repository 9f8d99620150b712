#include "cell_entry.h"

#include "recalc.h"
#include "reference.h"

namespace vexa::formula {
namespace {

bool hasTextFormat(const model::Workbook& book, int style) {
    if (style < 0 || style >= book.styleCount())
        return false;
    const int format = book.style(style).numberFormat;
    return format < book.formatCount() && book.format(format).kind == model::FormatKind::Text;
}

// Gives the cell the hinted built-in format, unless it already shows values of that kind.
void applyFormatHint(model::Workbook& book, model::Sheet& sheet, int column, int row,
                     const display::ParsedInput& parsed) {
    if (parsed.formatHint < 0)
        return;
    const int styleIndex = sheet.formatStyle(column, row);
    if (styleIndex >= book.styleCount())
        return;
    model::StyleRecord style = book.style(styleIndex);
    const model::NumberFormat& current = book.format(style.numberFormat);
    const bool isDate = parsed.value.kind == model::ValueKind::DateTime;
    if (isDate && current.kind == model::FormatKind::DateTime)
        return;
    if (!isDate && (parsed.formatHint != display::kPercentFormat || current.percent))
        return;
    style.numberFormat = static_cast<std::uint16_t>(parsed.formatHint);
    sheet.setCellStyle(column, row, book.findOrAddStyle(style));
}

model::CellValue valueFor(model::Workbook& book, int sheet, int column, int row,
                          const display::ParsedInput& parsed, EntryResult& result) {
    switch (parsed.kind) {
    case display::InputKind::Text:
        return model::CellValue::text(model::stringPool().addText(parsed.text));
    case display::InputKind::Value:
        return parsed.value;
    case display::InputKind::Formula:
        break;
    }
    CompileOptions options;
    options.origin = FormulaOrigin{row, column, sheet};
    const CompileResult compiled = compile(parsed.text, book, options);
    if (!compiled.ok()) {
        result = EntryResult{false, compiled.errorOffset};
        return model::CellValue::empty();
    }
    const std::int32_t code = model::formulaPool().addCode(compiled.code);
    const model::CellValue formula = code == model::kNoHandle
                                         ? model::CellValue::empty()
                                         : model::newFormulaValue(code, options.origin);
    if (formula.kind != model::ValueKind::FormulaLink)
        result.ok = false;
    return formula;
}

EntryResult typeIntoCell(model::Workbook& book, int sheetIndex, int column, int row,
                           std::u16string_view text) {
    if (sheetIndex < 0 || sheetIndex >= book.sheetCount() || !model::isValidCell(column, row))
        return EntryResult{false, -1};
    model::Sheet& sheet = book.sheet(sheetIndex);
    const std::int16_t style = sheet.readCell(column, row).style;
    display::ParsedInput parsed;
    if (hasTextFormat(book, sheet.displayStyle(column, row))) {
        parsed.kind = display::InputKind::Text;
        parsed.text = std::u16string(text);
    } else {
        parsed = display::parseInput(text, display::InputMode::CellEntry);
    }
    EntryResult result;
    const std::int64_t cutsBefore = model::stringPool().cutCount();
    model::CellValue value = valueFor(book, sheetIndex, column, row, parsed, result);
    result.textCut = model::stringPool().cutCount() != cutsBefore;
    if (!result.ok)
        return result;
    sheet.writeCell(column, row, model::Cell{value, style});
    // While Out of memory is pending, writing does nothing: the new value is nobody's.
    if (model::outOfMemoryPending()) {
        model::releaseValue(value, nullptr);
        return EntryResult{false, -1};
    }
    if (parsed.kind == display::InputKind::Value)
        applyFormatHint(book, sheet, column, row, parsed);
    book.setModified(true);
    recalculateAfterChange(book);
    if (model::outOfMemoryPending())
        return EntryResult{false, -1}; // the value is stored, but not every result is right
    return result;
}

} // namespace

EntryResult enterCell(model::Workbook& book, int sheetIndex, int column, int row,
                      std::u16string_view text) {
    return model::answerOutOfMemory(EntryResult{false, -1}, [&] {
        return typeIntoCell(book, sheetIndex, column, row, text);
    });
}

std::optional<CellPosition> parseCellName(std::u16string_view text) {
    Cursor cursor{text};
    ParsedReference reference;
    bool read = false;
    {
        const model::PendingErrorScope tentative;
        read = readReference(cursor, FormulaOrigin{}, reference);
    }
    if (!read || reference.isRange || !cursor.atEnd())
        return std::nullopt;
    return resolve(reference.area.first, FormulaOrigin{});
}

} // namespace vexa::formula
