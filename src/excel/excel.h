#pragma once
// Excel workbooks (.xls): BIFF5 and BIFF8 record streams inside compound files.

#include "biff.h"

#include "io/io.h"
#include "model/model.h"
#include "platform/platform.h"

#include <cstdint>
#include <string>

namespace vexa::excel {

struct ReadResult {
    bool ok = false;
    // A converted formula carried Excel's volatile flag: the caller recalculates.
    bool needsRecalculation = false;
    // The version the records were read in: a file keeps it when it is saved again.
    BiffVersion version = BiffVersion::Biff8;
    // Cells beyond the grid's last column, left out.
    int cellsOutsideGrid = 0;
};

// Reads a workbook stream from its first record into a workbook made without sheets. The
// version comes from the first BOF record; the stream's name decides only when the BOF names
// neither BIFF5 nor BIFF8. Failures leave their code pending (38 for an encrypted file).
ReadResult readWorkbookStream(model::Workbook& book, io::ByteStream& stream,
                              BiffVersion streamVersion);

// Reads a whole .xls file from its bytes' stream: the compound file, its "Workbook" or
// "Book" stream (code 40 when it has neither), then the records.
ReadResult readExcelFile(model::Workbook& book, io::ByteStream& container, std::uint64_t size);

// Which sheets a written file holds: all of them, or the active one alone (a task's save of
// the current sheet).
enum class SheetScope : std::uint8_t { Workbook, ActiveSheet };

// Writes the workbook as a workbook stream in that version's record forms: the sheets of the
// scope, with formula cells as their cached results (no FORMULA records), and the defined
// names in BIFF5 files of the whole workbook only. Texts cut to fit the format are reported
// in the warnings, when given. Failures leave their code pending.
bool writeWorkbookStream(model::Workbook& book, io::ByteStream& stream, BiffVersion version,
                         SheetScope scope = SheetScope::Workbook, io::Warnings* warnings = nullptr);

// Replaces the current workbook by the file's content and takes a shared document lock on
// it. On failure the code is pending and the current workbook is a new empty one.
ReadResult openWorkbook(const std::string& path, platform::DocumentLock& lock);

// Saves the workbook as an .xls file in that version ("Workbook" stream for BIFF8, "Book" for
// BIFF5) through a replacement file: on failure the code is pending, the previous file is
// intact and the lock is back on the document's previous file. On success the workbook takes
// the path and the file type, and the lock holds the new file.
bool saveWorkbook(model::Workbook& book, const std::string& path, BiffVersion version,
                  platform::DocumentLock& lock, SheetScope scope = SheetScope::Workbook,
                  io::Warnings* warnings = nullptr);

// Gives every value of the worksheet of that name (ignoring case) of an .xls file to the
// sink, for the formulas of another workbook that refer to it: numbers as plain numbers (a
// date too), formula cells their cached results. An encrypted file gives nothing. False when
// the file could not be read (a code is then pending, unless the file was encrypted).
bool readLinkedSheet(const std::string& path, std::u16string_view sheetName,
                     const model::LinkedValueSink& each);

} // namespace vexa::excel
