#pragma once
// The cell-format records of Excel files in the program's terms: number-format codes, the map
// from Excel's format numbers to the workbook's format table, XF records to styles, and FONT
// records to fonts.

#include "biff.h"

#include "model/model.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vexa::excel {

// An Excel number-format code ("#,##0.00;(#,##0.00)", "dd/mm/yyyy hh:mm") as the program's
// number or date/time format.
model::NumberFormat formatFromCode(std::u16string_view code);

// Excel's format numbers (as XF and FORMAT records use them) and the workbook formats they
// stand for, while one file is read.
class FormatMap {
public:
    // Resets the workbook's format table to the built-in formats and loads the pairs of
    // Excel's built-in numbers.
    explicit FormatMap(model::Workbook& book);
    // A FORMAT record: a number above the built-in range gets its own workbook format; a
    // built-in number redefines (localizes) the format it maps to, if any.
    void define(int excelNumber, std::u16string_view code);
    // The workbook format of an XF's format number; 0 (General) for an unknown number.
    int formatFor(int excelNumber);

private:
    model::Workbook& book_;
    std::unordered_map<int, int> map_;
};

// An XF record (20 data bytes in BIFF8, 16 in BIFF5) as a style; the number format is left 0
// for the caller to map. False when the record is too short.
bool styleFromXf(std::span<const std::uint8_t> data, BiffVersion version,
                 model::StyleRecord& style);

// A FONT record as a font; the face name is read in the version's string form.
bool fontFromRecord(std::span<const std::uint8_t> data, BiffVersion version,
                    const io::CodePage& codePage, model::FontRecord& font);

// ---- Writing ------------------------------------------------------------------------------

// The Excel format number XF and FORMAT records give a workbook format.
int excelFormatNumber(int programFormat);
// The Excel format code of a workbook format: its number part and escaped affixes, its date
// and time pictures in Excel's letters, "@" for the text format.
std::u16string formatCode(const model::NumberFormat& format);

// The data of an XF record for a style (xfSize bytes) with that Excel format number.
std::size_t xfSize(BiffVersion version);
void xfRecord(const model::StyleRecord& style, int excelFormat, BiffVersion version,
              std::span<std::uint8_t> data);

} // namespace vexa::excel
