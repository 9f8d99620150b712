#pragma once
// The native workbook format: whole files (optionally scrambled under a password), and the
// same records in block form for the clipboard and the undo history.

#include "io/io.h"
#include "model/model.h"
#include "platform/platform.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vexa::native {

// ---- Password protection -------------------------------------------------------------------

// The two constants of the key-byte derivation. Every file ever written depends on them, so
// they change only together with a new format version.
struct KeySettings {
    std::uint8_t lengthConstant = 0x35;
    std::uint8_t characterConstant = 0x6B;
};
const KeySettings& keySettings();
void setKeySettings(const KeySettings& settings);

struct KeyBytes {
    std::uint8_t k1 = 0;
    std::uint8_t k2 = 0;
    friend bool operator==(const KeyBytes&, const KeyBytes&) = default;
};

// Sum of (code unit x position), positions from 1, in wrapping 32-bit arithmetic.
std::int32_t passwordDigest(std::u16string_view password);
KeyBytes keyBytesFromPassword(std::u16string_view password);
KeyBytes keyBytesFromWords(std::int32_t keyWordA, std::int32_t keyWordB);

// The Password dialog's action: both fields read up to 19 characters; when they differ code 43
// and nothing changes; otherwise the password and its digest are stored and the workbook is
// marked modified. An empty password removes the protection on the next save.
bool setPassword(model::Workbook& book, std::u16string_view password,
                 std::u16string_view verify);

// ---- Records ------------------------------------------------------------------------------

inline constexpr std::uint16_t kFormatVersion = 3;

struct ReadResult {
    bool ok = false;
    // A formula calls Rand, Now or Today: the caller recalculates the workbook.
    bool needsRecalculation = false;
    bool pastedBlock = false;
};

// Whole mode: every record of the workbook, inside the protection layer.
bool writeWorkbook(model::Workbook& book, io::ByteStream& stream);
// Block mode: the range of the active sheet, for the clipboard and undo.
bool writeBlock(model::Workbook& book, const model::RangeRef& range, io::ByteStream& stream);
// Reads a whole stream into a workbook without sheets, or pastes a block stream at the active
// cell of the active sheet. The End record must close the stream, and code is verified before
// it is kept. Failures leave their code pending and answer ok = false; after a failed whole
// read the caller replaces the workbook.
ReadResult readStream(model::Workbook& book, io::ByteStream& stream, platform::Host& host);
// Pastes a block stream of unknown origin (the clipboard): anything but a block, starting
// with its header and code page, fails with code 13 before it reaches the workbook, and the
// code page of the stream is not taken over.
ReadResult pasteBlock(model::Workbook& book, io::ByteStream& stream, platform::Host& host);

// ---- Files --------------------------------------------------------------------------------

// Saves the workbook with its password. The file is replaced only once the new one is
// complete; on any failure the previous file stays as it was. The document lock is released
// for the save and taken again, exclusive, on the saved file.
bool saveWorkbook(model::Workbook& book, const std::string& path, platform::DocumentLock& lock);

// Replaces the current workbook by the file's content and takes a shared document lock on it,
// so that several readers may hold the file at once. On failure the code is pending and the
// current workbook is a new empty one.
ReadResult openWorkbook(const std::string& path, platform::Host& host,
                        platform::DocumentLock& lock);

// ---- Values of linked workbooks -------------------------------------------------------------

// Gives every value of the sheet of that name (ignoring case) of a native file to the sink; a
// formula cell gives its stored result. A file of a newer version sets code 34 and gives
// nothing; a file under a password gives nothing, and no password is asked for. False when
// the file could not be read to the end of that sheet (a code is then pending, unless the
// file was under a password).
bool readLinkedSheet(const std::string& path, std::u16string_view sheetName,
                     const model::LinkedValueSink& each);

} // namespace vexa::native
