#include "compound_writer.h"

#include "compound_internal.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <vector>

namespace vexa::io {

using namespace compound;

namespace {

// The file is written in one pass, sector after sector, in this order:
//   sectors                 content
//   0 .. F-1                the FAT
//   F .. F+D-1              the DIFAT sectors, only when more than 109 FAT sectors are needed
//   F+D                     the directory: the root, the stream, two unused entries
//   then, for a stream under 4096 bytes:
//     one sector            the mini FAT
//     the rest              the mini stream (the root's chain), holding the stream
//   or else:
//     the rest              the stream itself
// Every chain is contiguous, and the last sector is padded with zeros.

constexpr std::uint16_t kSectorShift = 9;
constexpr std::uint32_t kSectorSize = 1u << kSectorShift;
constexpr std::uint32_t kMiniSectorSize = 1u << kMiniSectorShift;
constexpr std::uint32_t kEntriesPerSector = kSectorSize / sizeof(LeUint32);
// A DIFAT sector's last entry names the next DIFAT sector.
constexpr std::uint32_t kFatNumbersPerDifatSector = kEntriesPerSector - 1;
constexpr std::uint32_t kDirectoryEntries = kSectorSize / sizeof(DirectoryRecord);

// The mini FAT of a stream under the cutoff fits in one sector.
static_assert(kMiniStreamCutoff / kMiniSectorSize <= kEntriesPerSector);

constexpr std::uint32_t unitsFor(std::uint64_t bytes, std::uint64_t unit) {
    return static_cast<std::uint32_t>((bytes + unit - 1) / unit);
}

struct Layout {
    std::uint32_t streamSize = 0;
    bool inMiniStream = false;
    std::uint32_t miniSectors = 0; // the stream's mini sectors, when it is in the mini stream
    std::uint32_t fatSectors = 0;
    std::uint32_t difatSectors = 0;
    std::uint32_t miniFatSectors = 0;
    std::uint32_t streamSectors = 0; // the mini stream's sectors, or the stream's own

    std::uint32_t directory() const { return fatSectors + difatSectors; }
    std::uint32_t miniFat() const { return directory() + 1; }
    std::uint32_t firstStreamSector() const { return miniFat() + miniFatSectors; }
    std::uint32_t total() const { return firstStreamSector() + streamSectors; }
};

std::uint32_t difatSectorsFor(std::uint32_t fatSectors) {
    if (fatSectors <= kHeaderFatSlots)
        return 0;
    return unitsFor(fatSectors - kHeaderFatSlots, kFatNumbersPerDifatSector);
}

// The FAT has to cover its own sectors and the DIFAT's, so grow it until it does.
Layout planLayout(std::uint32_t streamSize) {
    Layout layout;
    layout.streamSize = streamSize;
    layout.inMiniStream = streamSize < kMiniStreamCutoff;
    if (layout.inMiniStream) {
        layout.miniSectors = unitsFor(streamSize, kMiniSectorSize);
        layout.miniFatSectors = layout.miniSectors > 0 ? 1 : 0;
        layout.streamSectors =
            unitsFor(std::uint64_t{layout.miniSectors} * kMiniSectorSize, kSectorSize);
    } else {
        layout.streamSectors = unitsFor(streamSize, kSectorSize);
    }
    layout.fatSectors = 1;
    while (std::uint64_t{layout.fatSectors} * kEntriesPerSector < layout.total()) {
        ++layout.fatSectors;
        layout.difatSectors = difatSectorsFor(layout.fatSectors);
    }
    return layout;
}

// Links count table entries from first on into one chain.
void chain(std::vector<LeUint32>& table, std::uint32_t first, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i)
        table[first + i] = i + 1 < count ? first + i + 1 : kEndOfChain;
}

std::vector<LeUint32> buildFat(const Layout& layout) {
    std::vector<LeUint32> fat(std::size_t{layout.fatSectors} * kEntriesPerSector, kNoEntry);
    std::fill_n(fat.begin(), layout.fatSectors, kFatSector);
    std::fill_n(fat.begin() + layout.fatSectors, layout.difatSectors, kDifatSector);
    chain(fat, layout.directory(), 1);
    chain(fat, layout.miniFat(), layout.miniFatSectors);
    chain(fat, layout.firstStreamSector(), layout.streamSectors);
    return fat;
}

Header buildHeader(const Layout& layout) {
    Header header{};
    header.signature = kSignature;
    header.minorVersion = 0x003E;
    header.majorVersion = 3;
    header.byteOrder = 0xFFFE;
    header.sectorShift = kSectorShift;
    header.miniSectorShift = kMiniSectorShift;
    header.fatSectorCount = layout.fatSectors;
    header.firstDirectorySector = layout.directory();
    header.miniStreamCutoff = kMiniStreamCutoff;
    header.firstMiniFatSector = layout.miniFatSectors > 0 ? layout.miniFat() : kEndOfChain;
    header.miniFatSectorCount = layout.miniFatSectors;
    header.firstDifatSector = layout.difatSectors > 0 ? layout.fatSectors : kEndOfChain;
    header.difatSectorCount = layout.difatSectors;
    for (std::uint32_t slot = 0; slot < kHeaderFatSlots; ++slot)
        header.fatSectors[slot] = slot < layout.fatSectors ? slot : kNoEntry;
    return header;
}

// The FAT sector numbers the header has no slot for, 127 to a sector, each sector ending
// with the number of the next.
std::vector<LeUint32> buildDifat(const Layout& layout) {
    std::vector<LeUint32> difat(std::size_t{layout.difatSectors} * kEntriesPerSector, kNoEntry);
    for (std::uint32_t fatSector = kHeaderFatSlots; fatSector < layout.fatSectors; ++fatSector) {
        const std::uint32_t index = fatSector - kHeaderFatSlots;
        difat[index / kFatNumbersPerDifatSector * kEntriesPerSector +
              index % kFatNumbersPerDifatSector] = fatSector;
    }
    for (std::uint32_t i = 0; i < layout.difatSectors; ++i) {
        const bool last = i + 1 == layout.difatSectors;
        difat[(i + 1) * kEntriesPerSector - 1] = last ? kEndOfChain : layout.fatSectors + i + 1;
    }
    return difat;
}

DirectoryRecord entry(std::u16string_view name, EntryType type) {
    DirectoryRecord record{};
    // The name field keeps a terminator.
    assert(name.size() < record.name.size() && "callers pass a fixed short stream name");
    std::copy(name.begin(), name.end(), record.name.begin());
    record.nameBytes = static_cast<std::uint16_t>((name.size() + 1) * sizeof(char16_t));
    record.type = static_cast<std::uint8_t>(type);
    record.color = 1; // black: a tree of one node
    record.left = record.right = record.child = kNoEntry;
    return record;
}

// Entry 0 is the root, whose chain is the mini stream; entry 1 the stream, its only child.
std::array<DirectoryRecord, kDirectoryEntries> buildDirectory(const Layout& layout,
                                                              std::u16string_view streamName) {
    std::array<DirectoryRecord, kDirectoryEntries> directory{};
    for (DirectoryRecord& unused : directory)
        unused.left = unused.right = unused.child = kNoEntry;
    const bool hasMiniStream = layout.miniSectors > 0;
    directory[0] = entry(u"Root Entry", EntryType::Root);
    directory[0].child = 1;
    directory[0].startSector = hasMiniStream ? layout.firstStreamSector() : kEndOfChain;
    directory[0].sizeLow = layout.miniSectors * kMiniSectorSize;
    directory[1] = entry(streamName, EntryType::Stream);
    if (layout.inMiniStream)
        directory[1].startSector = hasMiniStream ? 0 : kEndOfChain;
    else
        directory[1].startSector = layout.firstStreamSector();
    directory[1].sizeLow = layout.streamSize;
    return directory;
}

std::vector<LeUint32> buildMiniFat(const Layout& layout) {
    std::vector<LeUint32> miniFat(std::size_t{layout.miniFatSectors} * kEntriesPerSector, kNoEntry);
    chain(miniFat, 0, layout.miniSectors);
    return miniFat;
}

void writeTable(ByteStream& out, const std::vector<LeUint32>& table) {
    out.write(table.data(), table.size() * sizeof(LeUint32));
}

// The stream's bytes, then zeros up to the end of the file's last sector.
void writeStreamSectors(ByteStream& out, const Layout& layout,
                        std::span<const std::uint8_t> stream) {
    static constexpr std::array<std::uint8_t, kSectorSize> zeros{};
    out.write(stream.data(), stream.size());
    const std::size_t padding = std::size_t{layout.streamSectors} * kSectorSize - stream.size();
    out.write(zeros.data(), padding);
}

} // namespace

bool writeCompoundFile(ByteStream& out, std::u16string_view streamName,
                       std::span<const std::uint8_t> stream) {
    // Sizes are 32-bit in files of 512-byte sectors; a workbook stream is far smaller.
    assert(stream.size() < 0x80000000u);
    const Layout layout = planLayout(static_cast<std::uint32_t>(stream.size()));
    const Header header = buildHeader(layout);
    const auto directory = buildDirectory(layout, streamName);
    out.write(&header, sizeof header);
    writeTable(out, buildFat(layout));
    writeTable(out, buildDifat(layout));
    out.write(directory.data(), sizeof directory);
    writeTable(out, buildMiniFat(layout));
    writeStreamSectors(out, layout, stream);
    // A small file may still lie whole in the caller's buffer: pass it on, so that the answer
    // covers every byte.
    out.flush();
    return !out.failed();
}

} // namespace vexa::io
