/*
 * Turns typed text into a stored cell value. prepare decides the value: a cell formatted as text
 * keeps the characters as typed, other input goes through display::parseInput, and valueFor makes
 * a pooled text, the parsed value or a compiled formula. hintedStyle then picks the style. store
 * writes the prepared entry, releases it again if memory ran out, marks the workbook modified and
 * recalculates. enterCell and prepareEntry run this under model::answerOutOfMemory, and
 * parseCellName reads a lone cell reference.
 */
#include "cell_entry.h"

#include "recalc.h"
#include "reference.h"

namespace vexa::formula {
namespace {

bool hasTextFormat(const model::Workbook& book, int style) {
    // An out-of-range style, or a format index past the format table, counts as not text.
    if (style < 0 || style >= book.styleCount())
        return false;
    const int format = book.style(style).numberFormat;
    return format < book.formatCount() && book.format(format).kind == model::FormatKind::Text;
}

// The style a typed value gives the cell: its own style, or its format style with the hinted
// built-in format when the cell does not already show values of that kind.
std::int16_t hintedStyle(model::Workbook& book, const model::Sheet& sheet, int column, int row,
                         const display::ParsedInput& parsed) {
    const std::int16_t own = sheet.readCell(column, row).style;
    // Only a parsed value with a format hint can change the style; texts and formulas keep the
    // cell's own style.
    if (parsed.kind != display::InputKind::Value || parsed.formatHint < 0)
        return own;
    const int styleIndex = sheet.formatStyle(column, row);
    if (styleIndex >= book.styleCount())
        return own;
    model::StyleRecord style = book.style(styleIndex);
    const model::NumberFormat& current = book.format(style.numberFormat);
    const bool isDate = parsed.value.kind == model::ValueKind::DateTime;
    // A date or time typed into a cell that already shows dates keeps its style.
    if (isDate && current.kind == model::FormatKind::DateTime)
        return own;
    // For other values only the percent hint applies, and only when the current format is not a
    // percentage. For example, "50%" typed into a General cell gets a copy of its style with the
    // percent format, while "50%" typed into a percent cell keeps the cell's style.
    if (!isDate && (parsed.formatHint != display::kPercentFormat || current.percent))
        return own;
    style.numberFormat = static_cast<std::uint16_t>(parsed.formatHint);
    const int hinted = book.findOrAddStyle(style);
    // A negative answer from findOrAddStyle falls back to the cell's own style.
    return hinted < 0 ? own : static_cast<std::int16_t>(hinted);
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
    // On a compile error the offset is reported and nothing is stored; errorOffset stays -1 on
    // every other failure.
    if (!compiled.ok()) {
        result = EntryResult{false, compiled.errorOffset};
        return model::CellValue::empty();
    }
    const std::int32_t code = model::formulaPool().addCode(compiled.code);
    // When the pool is full, or newFormulaValue gives no FormulaLink, the entry fails with an
    // Empty value.
    const model::CellValue formula = code == model::kNoHandle
                                         ? model::CellValue::empty()
                                         : model::newFormulaValue(code, options.origin);
    if (formula.kind != model::ValueKind::FormulaLink)
        result.ok = false;
    return formula;
}

PreparedEntry prepare(model::Workbook& book, int sheetIndex, int column, int row,
                      std::u16string_view text) {
    PreparedEntry entry;
    // A bad sheet or cell yields a failed entry with errorOffset -1 and an Empty value.
    if (sheetIndex < 0 || sheetIndex >= book.sheetCount() || !model::isValidCell(column, row)) {
        entry.result = EntryResult{false, -1};
        return entry;
    }
    const model::Sheet& sheet = book.sheet(sheetIndex);
    display::ParsedInput parsed;
    if (hasTextFormat(book, sheet.displayStyle(column, row))) {
        parsed.kind = display::InputKind::Text;
        parsed.text = std::u16string(text);
    } else {
        parsed = display::parseInput(text, display::InputMode::CellEntry);
    }
    // Any cut the string pool counts while the value is made, including one inside a formula's
    // text constants, sets textCut.
    const std::int64_t cutsBefore = model::stringPool().cutCount();
    entry.value = valueFor(book, sheetIndex, column, row, parsed, entry.result);
    entry.result.textCut = model::stringPool().cutCount() != cutsBefore;
    // A failed entry keeps kNoStyle.
    if (entry.result.ok)
        entry.style = hintedStyle(book, sheet, column, row, parsed);
    return entry;
}

EntryResult store(model::Workbook& book, int sheetIndex, int column, int row,
                  std::u16string_view text) {
    PreparedEntry entry = prepare(book, sheetIndex, column, row, text);
    if (!entry.result.ok)
        return entry.result;
    book.sheet(sheetIndex).writeCell(column, row, model::Cell{entry.value, entry.style});
    // While Out of memory is pending, writing does nothing: the new value is nobody's.
    if (model::outOfMemoryPending()) {
        model::releaseValue(entry.value, nullptr);
        return EntryResult{false, -1};
    }
    book.setModified(true);
    recalculateAfterChange(book);
    if (model::outOfMemoryPending())
        return EntryResult{false, -1}; // the value is stored, but not every result is right
    return entry.result;
}

} // namespace

EntryResult enterCell(model::Workbook& book, int sheetIndex, int column, int row,
                      std::u16string_view text) {
    // The failure result handed to answerOutOfMemory is the same one store returns when memory
    // runs out.
    return model::answerOutOfMemory(EntryResult{false, -1},
                                    [&] { return store(book, sheetIndex, column, row, text); });
}

PreparedEntry prepareEntry(model::Workbook& book, int sheetIndex, int column, int row,
                           std::u16string_view text) {
    return model::answerOutOfMemory(PreparedEntry{EntryResult{false, -1}, {}, model::kNoStyle},
                                    [&] { return prepare(book, sheetIndex, column, row, text); });
}

std::optional<CellPosition> parseCellName(std::u16string_view text) {
    Cursor cursor{text};
    ParsedReference reference;
    bool read = false;
    {
        // The tentative scope covers only the read; resolve runs after it ends.
        const model::PendingErrorScope tentative;
        read = readReference(cursor, FormulaOrigin{}, reference);
    }
    // A range, or text left after the reference, is not a cell name.
    if (!read || reference.isRange || !cursor.atEnd())
        return std::nullopt;
    return resolve(reference.area.first, FormulaOrigin{});
}

} // namespace vexa::formula
