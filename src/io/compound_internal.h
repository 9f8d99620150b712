#pragma once
// The on-disk records of an OLE compound file that its reader and its writer share. Only
// io/ includes this header.

#include "model/model.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace vexa::io::compound {

using model::LeUint16;
using model::LeUint32;

// Sector numbers with a meaning of their own; every real sector number is below them.
inline constexpr std::uint32_t kDifatSector = 0xFFFFFFFC; // FAT entry of a DIFAT sector
inline constexpr std::uint32_t kFatSector = 0xFFFFFFFD;   // FAT entry of a FAT sector
inline constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
inline constexpr std::uint32_t kNoEntry = 0xFFFFFFFF; // a free sector, or no directory entry

inline constexpr std::array<std::uint8_t, 8> kSignature = {0xD0, 0xCF, 0x11, 0xE0,
                                                           0xA1, 0xB1, 0x1A, 0xE1};
inline constexpr std::size_t kHeaderFatSlots = 109;
inline constexpr std::uint16_t kMiniSectorShift = 6;
inline constexpr std::uint32_t kMiniStreamCutoff = 4096;

// The header, as the table in compound_file.h lays it out.
struct Header {
    std::array<std::uint8_t, 8> signature;
    std::array<std::uint8_t, 16> classId;
    LeUint16 minorVersion;
    LeUint16 majorVersion;
    LeUint16 byteOrder;
    LeUint16 sectorShift;     // 30
    LeUint16 miniSectorShift; // 32
    std::array<std::uint8_t, 6> reserved;
    LeUint32 directorySectorCount;
    LeUint32 fatSectorCount;       // 44
    LeUint32 firstDirectorySector; // 48
    LeUint32 transactionSignature;
    LeUint32 miniStreamCutoff;   // 56
    LeUint32 firstMiniFatSector; // 60
    LeUint32 miniFatSectorCount; // 64
    LeUint32 firstDifatSector;   // 68
    LeUint32 difatSectorCount;   // 72
    std::array<LeUint32, kHeaderFatSlots> fatSectors;
};
static_assert(sizeof(Header) == 512 && offsetof(Header, sectorShift) == 30 &&
              offsetof(Header, fatSectorCount) == 44 && offsetof(Header, fatSectors) == 76);

// One directory entry:
//   offset  size  meaning
//   0       64    name, UTF-16
//   64      u16   name length in bytes, terminator included
//   66      u8    type (1 storage, 2 stream, 5 root)
//   67      u8    colour in the sibling red-black tree (0 red, 1 black)
//   68      u32   left sibling, 72 right sibling, 76 first child
//   116     u32   start sector (the mini stream's first sector for the root)
//   120     u64   size; files of 512-byte sectors define only the low 32 bits
struct DirectoryRecord {
    std::array<LeUint16, 32> name;
    LeUint16 nameBytes;
    std::uint8_t type;
    std::uint8_t color;
    LeUint32 left;
    LeUint32 right;
    LeUint32 child;
    std::array<std::uint8_t, 36> classStateAndTimes;
    LeUint32 startSector;
    LeUint32 sizeLow;
    LeUint32 sizeHigh;
};
static_assert(sizeof(DirectoryRecord) == 128 && offsetof(DirectoryRecord, type) == 66 &&
              offsetof(DirectoryRecord, left) == 68 &&
              offsetof(DirectoryRecord, startSector) == 116);

enum class EntryType : std::uint8_t { Storage = 1, Stream = 2, Root = 5 };

} // namespace vexa::io::compound
