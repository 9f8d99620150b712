#pragma once
// Reading the streams of an OLE compound file (structured storage): the header, the sector
// allocation table reached through the header's and the extra DIFAT sectors, the mini stream
// with its own table, and the directory. Sectors of 512 and 4096 bytes are read. Nothing is
// trusted: every chain walk stops after as many steps as the file has sectors, every index is
// checked against the tables, and a broken file fails with code 40.
//
// Header (little-endian):
//   offset  size  meaning
//   0       8     signature D0 CF 11 E0 A1 B1 1A E1
//   30      u16   sector shift (9: 512 bytes, 12: 4096 bytes)
//   32      u16   mini sector shift (6: 64 bytes)
//   44      u32   number of FAT sectors
//   48      u32   first directory sector
//   56      u32   mini stream cutoff (4096): smaller streams live in the mini stream
//   60      u32   first mini FAT sector
//   64      u32   number of mini FAT sectors
//   68      u32   first extra DIFAT sector
//   72      u32   number of extra DIFAT sectors
//   76      436   the first 109 FAT sector numbers

#include "io.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace vexa::io {

class CompoundFile {
public:
    // Reads the tables of the compound file that the container holds; the container must
    // outlive this object and every stream opened from it, and is best left unbuffered: the
    // streams seek in it for every run of sectors they read. False with code 40 when the
    // bytes are not a compound file or its tables are broken.
    bool open(ByteStream& container, std::uint64_t size);

    // Whether the root storage holds a stream of that name (compared ignoring case).
    bool hasStream(std::u16string_view name) const;
    // A stream over that stream of the root storage, positioned at its start and unbuffered
    // (the caller decides on buffering); null when there is none. Reading past the stream's
    // end, or into a sector the file does not hold, fails with code 13.
    std::unique_ptr<ByteStream> openStream(std::u16string_view name);

    struct Entry; // one directory entry, as the reader keeps it

private:
    struct Tables;
    std::shared_ptr<Tables> tables_;
};

} // namespace vexa::io
