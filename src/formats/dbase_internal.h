#pragma once
// The dBase table layout shared by the import and the export. No other folder includes this
// header.
//
// A table (little-endian; texts in the workbook's code page):
//   offset                        size              meaning
//   0                             32                TableHeader
//   32                            32 per field      FieldDescriptor
//   32 + 32 x fields              1                 0x0D, the end of the descriptors
//   header length                 record length     record 0: the deletion flag (" " or "*"),
//                                                   then the fields side by side, left to
//                                                   right, padded with spaces
//   header length + n x record    record length     record n
//   after the last record         1                 0x1A, the end of the file

#include "model/model.h"

#include <cstddef>
#include <cstdint>

namespace vexa::formats::dbase {

// 0 u8 version | 1 u8 year - 1900 | 2 u8 month | 3 u8 day (the date of the last update) |
// 4 u32 record count | 8 u16 header length | 10 u16 record length | 12 reserved, zero.
struct TableHeader {
    std::uint8_t version = 0;
    std::uint8_t year = 0;
    std::uint8_t month = 0;
    std::uint8_t day = 0;
    model::LeUint32 recordCount;
    model::LeUint16 headerLength;
    model::LeUint16 recordLength;
    std::uint8_t reserved[20] = {};
};
static_assert(sizeof(TableHeader) == 32 && offsetof(TableHeader, recordCount) == 4 &&
              offsetof(TableHeader, headerLength) == 8 &&
              offsetof(TableHeader, recordLength) == 10);

// 0 name, NUL-padded | 11 type letter | 12 u32 offset within the record (written, never
// trusted: a reader sums the lengths) | 16 u8 length | 17 u8 decimals | 18 reserved, zero.
struct FieldDescriptor {
    char name[11] = {};
    char type = 0;
    model::LeUint32 offset;
    std::uint8_t length = 0;
    std::uint8_t decimals = 0;
    std::uint8_t reserved[14] = {};
};
static_assert(sizeof(FieldDescriptor) == 32 && offsetof(FieldDescriptor, type) == 11 &&
              offsetof(FieldDescriptor, offset) == 12 && offsetof(FieldDescriptor, length) == 16 &&
              offsetof(FieldDescriptor, decimals) == 17);

inline constexpr std::uint8_t kDescriptorEnd = 0x0D;
inline constexpr std::uint8_t kFileEnd = 0x1A;
inline constexpr std::uint8_t kLiveRecord = ' ';
inline constexpr std::uint8_t kDeletedRecord = '*';
// The header year counts from 1900: a table saved in 2007 carries 107.
inline constexpr int kHeaderYearBase = 1900;
inline constexpr std::size_t kMaxNameBytes = 10;

// The version byte of the tables we read and write: plain dBase III PLUS tables, which every
// dBase and FoxBASE of that family also writes when no memo file goes with them.
inline constexpr std::uint8_t kPlainVersion = 0x03;

// What a version byte says of the rest of the file. The plain family (dBase III, IV and 5,
// FoxBASE, FoxPro 2) shares our 32-byte descriptors; Visual FoxPro keeps binary field types
// and a back-link after the descriptors, dBase 7 48-byte descriptors behind a language driver
// name.
enum class TableKind : std::uint8_t { Plain, VisualFoxPro, Dbase7 };

struct VersionByte {
    std::uint8_t version;
    TableKind kind;
};

inline constexpr VersionByte kVersionBytes[] = {
    {0x02, TableKind::Plain},        // FoxBASE
    {0x03, TableKind::Plain},        // dBase III PLUS, IV, 5, FoxPro: no memo file
    {0x04, TableKind::Dbase7},       // dBase 7, no memo file
    {0x05, TableKind::Plain},        // dBase 5, no memo file
    {0x30, TableKind::VisualFoxPro}, // Visual FoxPro
    {0x31, TableKind::VisualFoxPro}, // Visual FoxPro with an autoincrement field
    {0x32, TableKind::VisualFoxPro}, // Visual FoxPro with variable-length fields
    {0x43, TableKind::Plain},        // dBase IV SQL table, no memo file
    {0x63, TableKind::Plain},        // dBase IV SQL system table, no memo file
    {0x83, TableKind::Plain},        // dBase III PLUS with a memo file
    {0x8B, TableKind::Plain},        // dBase IV with a memo file
    {0x8C, TableKind::Dbase7},       // dBase 7 with a memo file
    {0x8E, TableKind::Plain},        // dBase IV with an SQL table
    {0xCB, TableKind::Plain},        // dBase IV SQL table with a memo file
    {0xE5, TableKind::Plain},        // dBase-compatible table with an SMT memo file
    {0xF5, TableKind::Plain},        // FoxPro 2 with a memo file
    {0xFB, TableKind::Plain},        // FoxBASE with a memo file
};

} // namespace vexa::formats::dbase
