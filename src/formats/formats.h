#pragma once
// The exchange formats besides the native and Excel ones: Pocket Excel workbooks, delimited
// text (.csv, .txt), dBase tables and the XML export. Each reader and writer works on a byte
// stream; opening and saving whole files under the document lock is the caller's part.

#include "io/io.h"
#include "model/model.h"

#include <cstddef>
#include <cstdint>

namespace vexa::formats {

// ---- Delimited text -------------------------------------------------------------------------

// Text is read in raw blocks of this many bytes; a character cut by a block's edge is carried
// into the next block. A field keeps at most kDelimitedFieldLimit units; the rest is cut.
inline constexpr std::size_t kDelimitedBlockSize = 2048;
inline constexpr std::size_t kDelimitedFieldLimit = 1000;

// The separator of a delimited type: tab for Text, the locale's list separator for Csv.
char16_t delimitedSeparator(model::FileType type);

// Imports delimited text into the sheet, the first field at (row, column). Fields are entered
// as typed input that never becomes a formula. What falls outside the grid is dropped and
// reported in the warnings.
bool importDelimitedText(model::Sheet& sheet, io::ByteStream& stream, char16_t separator, int row,
                         int column, io::Warnings& warnings);

// Exports the display texts of the sheet, one line per row, as UTF-16 with a byte-order mark.
bool exportDelimitedText(const model::Sheet& sheet, io::ByteStream& stream, char16_t separator);

// ---- dBase ----------------------------------------------------------------------------------

// Imports a dBase III table into the sheet from A1: the field names in row 1, a record per
// row below. A file that is not such a table fails with a message that says why.
bool importDbase(model::Sheet& sheet, io::ByteStream& stream, std::uint64_t size,
                 io::Warnings& warnings);

// Exports the sheet as a dBase III table: its first non-empty row names the fields.
bool exportDbase(const model::Sheet& sheet, io::ByteStream& stream, io::Warnings& warnings);

// ---- XML ------------------------------------------------------------------------------------

// Exports the first sheet: its first row names the elements, every further row is an element.
bool exportXml(const model::Workbook& book, io::ByteStream& stream);

// ---- Pocket Excel ---------------------------------------------------------------------------

// Reads a Pocket Excel file into a workbook made without sheets; the hidden data sheet gives
// back the tasks.
bool readPocketExcel(model::Workbook& book, io::ByteStream& stream, std::uint64_t size,
                     io::Warnings& warnings);

// Writes the workbook as a Pocket Excel file, with the hidden data sheet when it has tasks.
bool writePocketExcel(model::Workbook& book, io::ByteStream& stream, io::Warnings& warnings);

} // namespace vexa::formats
