/*
 * Serializes a compound file image from streams queued by addStream. build first runs layOut,
 * which fixes where every region starts and gives each stream its start, and then fills a zeroed
 * buffer with writeHeader, writeFat, writeDirectory and writeData, each reading those layout
 * fields. The offset accessors read the same fields, so they describe the image of the last build.
 * chains_ hands the regular-sector chains from layOut to writeFat, while writeData writes the mini
 * chains straight into the mini FAT.
 */
#pragma once
// Builds small compound files in memory for tests. The sectors come in this order: the FAT,
// the DIFAT sectors (only when the header's 109 slots cannot name every FAT sector), the
// directory, the mini FAT, the mini stream, then each regular stream; every chain is
// contiguous. Streams below 4096 bytes go to the mini stream. The directory hangs every
// stream under the root as a chain of right siblings, in the order they were added.
// The offsets it reports let a test break one field of the result on purpose.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vexa::test {

class CompoundBuilder {
public:
    // Special FAT entry values: end of a chain, an unused sector, a sector holding the FAT, a
    // sector holding DIFAT entries.
    static constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
    static constexpr std::uint32_t kFree = 0xFFFFFFFF;
    static constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
    static constexpr std::uint32_t kDifatSector = 0xFFFFFFFC;
    static constexpr std::size_t kEntrySize = 128;

    // A shift of 9 gives 512-byte sectors; writeHeader writes some header fields differently for
    // any other shift.
    explicit CompoundBuilder(unsigned sectorShift = 9) : shift_(sectorShift) {}

    void addStream(std::u16string name, std::vector<std::uint8_t> data) {
        // The start is a placeholder until layOut gives the stream its place.
        streams_.push_back({std::move(name), std::move(data), kEndOfChain});
    }

    std::vector<std::uint8_t> build() {
        layOut();
        // The image is one sector longer than total_ because the header fills the first
        // sector-sized block; at shift 9 with total_ = 5 that is 3072 bytes.
        bytes_.assign(std::size_t{sectorSize()} * (1 + total_), 0);
        writeHeader();
        writeFat();
        writeDirectory();
        writeData();
        return bytes_;
    }

    std::uint32_t sectorSize() const { return 1u << shift_; }
    // Sector numbers count from just after the header: at shift 9, sector 0 begins at byte 512 and
    // sector 3 at byte 2048.
    std::size_t sectorOffset(std::uint32_t sector) const {
        return std::size_t{sector + 1} * sectorSize();
    }
    // Where the FAT entry of a sector lies (within the first FAT sector).
    std::size_t fatEntryOffset(std::uint32_t sector) const { return sectorOffset(0) + 4 * sector; }
    // Where directory entry id begins; 0 is the root, stream i is entry i + 1.
    std::size_t entryOffset(std::uint32_t id) const {
        return sectorOffset(directory_) + kEntrySize * id;
    }
    std::uint32_t directorySector() const { return directory_; }
    // The first sector of stream i, or of its mini sectors when it lives in the mini stream.
    std::uint32_t firstSector(std::size_t stream) const { return streams_[stream].start; }

    // Little-endian, lowest byte first, as are put16 and every field this builder writes.
    static void put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    static void put16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value) {
        bytes[at] = static_cast<std::uint8_t>(value);
        bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
    }

private:
    struct Stream {
        std::u16string name;
        std::vector<std::uint8_t> data;
        // A regular sector number, a mini sector number when the stream is below the cutoff, or
        // kEndOfChain for an empty stream.
        std::uint32_t start;
    };
    static constexpr std::size_t kCutoff = 4096;
    static constexpr std::size_t kMiniSize = 64;
    static constexpr std::size_t kHeaderSlots = 109;

    // Ceiling division: units(4097, 512) is 9, and units(0, 512) is 0.
    static std::uint32_t units(std::size_t bytes, std::size_t unit) {
        return static_cast<std::uint32_t>((bytes + unit - 1) / unit);
    }
    std::uint32_t perSector() const { return sectorSize() / 4; }

    void layOut() {
        std::uint32_t miniSectors = 0;
        std::uint32_t regular = 0;
        for (Stream& stream : streams_) {
            if (stream.data.size() < kCutoff) {
                // Mini streams are numbered in the order they were added, and an empty stream
                // takes no mini sector.
                stream.start = stream.data.empty() ? kEndOfChain : miniSectors;
                miniSectors += units(stream.data.size(), kMiniSize);
            } else {
                regular += units(stream.data.size(), sectorSize());
            }
        }
        miniSectors_ = miniSectors;
        // One entry for the root plus one per stream: at shift 9, three streams fill exactly one
        // sector and a fourth needs a second one.
        const std::uint32_t dirSectors = units((1 + streams_.size()) * kEntrySize, sectorSize());
        const std::uint32_t miniFatSectors = units(miniSectors * 4, sectorSize());
        const std::uint32_t miniStreamSectors = units(miniSectors * kMiniSize, sectorSize());
        const std::uint32_t others = dirSectors + miniFatSectors + miniStreamSectors + regular;
        fatCount_ = 1;
        difatCount_ = 0;
        // The FAT must also name its own sectors and the DIFAT sectors, so the counts are
        // recomputed until they stop changing. Example at shift 9 with others = 300: 1 FAT sector
        // gives units(301, 128) = 3, and 3 gives units(303, 128) = 3, so three FAT sectors. Each
        // DIFAT sector names 127 FAT sectors, because its last word links to the next one.
        for (;;) {
            const std::uint32_t fat = units(others + fatCount_ + difatCount_, perSector());
            const std::uint32_t difat =
                fat > kHeaderSlots ? units(fat - kHeaderSlots, perSector() - 1) : 0;
            if (fat == fatCount_ && difat == difatCount_)
                break;
            fatCount_ = fat;
            difatCount_ = difat;
        }
        // FAT sectors take numbers 0 to fatCount_ - 1, the DIFAT sectors follow them, and the
        // directory comes next.
        directory_ = fatCount_ + difatCount_;
        miniFat_ = directory_ + dirSectors;
        miniStream_ = miniFat_ + miniFatSectors;
        std::uint32_t next = miniStream_ + miniStreamSectors;
        for (Stream& stream : streams_) {
            if (stream.data.size() >= kCutoff) {
                stream.start = next;
                next += units(stream.data.size(), sectorSize());
            }
        }
        total_ = next;
        // Regions with a count of zero still get an entry here, but they set no FAT entries.
        chains_ = {
            {directory_, dirSectors}, {miniFat_, miniFatSectors}, {miniStream_, miniStreamSectors}};
        for (const Stream& stream : streams_) {
            if (stream.data.size() >= kCutoff)
                chains_.push_back({stream.start, units(stream.data.size(), sectorSize())});
        }
    }

    void writeHeader() {
        const std::uint8_t signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
        std::copy(std::begin(signature), std::end(signature), bytes_.begin());
        put16(bytes_, 24, 0x3E);
        put16(bytes_, 26, shift_ == 9 ? 3 : 4);
        put16(bytes_, 28, 0xFFFE);
        put16(bytes_, 30, static_cast<std::uint16_t>(shift_));
        put16(bytes_, 32, 6);
        // The directory's sector count is written only when the shift is not 9; at shift 9 the
        // field is 0.
        put32(bytes_, 40, shift_ == 9 ? 0 : miniFat_ - directory_);
        put32(bytes_, 44, fatCount_);
        put32(bytes_, 48, directory_);
        put32(bytes_, 56, kCutoff);
        // The mini FAT start is named only when there is at least one mini FAT sector.
        put32(bytes_, 60, miniStream_ > miniFat_ ? miniFat_ : kEndOfChain);
        put32(bytes_, 64, miniStream_ - miniFat_);
        // The first DIFAT sector is the one right after the last FAT sector.
        put32(bytes_, 68, difatCount_ > 0 ? fatCount_ : kEndOfChain);
        put32(bytes_, 72, difatCount_);
        for (std::uint32_t slot = 0; slot < kHeaderSlots; ++slot)
            put32(bytes_, 76 + 4 * slot, slot < fatCount_ ? slot : kFree);
        // The DIFAT carries on from entry 109: at shift 9 the first DIFAT sector names FAT sectors
        // 109 to 235, with unused words set to kFree.
        std::uint32_t fatSector = kHeaderSlots;
        for (std::uint32_t d = 0; d < difatCount_; ++d) {
            const std::size_t at = sectorOffset(fatCount_ + d);
            for (std::uint32_t i = 0; i + 1 < perSector(); ++i, ++fatSector)
                put32(bytes_, at + 4 * i, fatSector < fatCount_ ? fatSector : kFree);
            const bool last = d + 1 == difatCount_;
            put32(bytes_, at + 4 * (perSector() - 1), last ? kEndOfChain : fatCount_ + d + 1);
        }
    }

    void setFat(std::uint32_t sector, std::uint32_t value) {
        // Entry n lives in FAT sector n / perSector() at word n % perSector(); at shift 9, entry
        // 130 is word 2 of sector 1, at byte 1024 + 8.
        put32(bytes_, sectorOffset(sector / perSector()) + 4 * (sector % perSector()), value);
    }

    void writeFat() {
        // Every entry is first set to free, so sectors past total_ stay free, and the markings
        // below then overwrite the used ones.
        for (std::uint32_t sector = 0; sector < fatCount_ * perSector(); ++sector)
            setFat(sector, kFree);
        for (std::uint32_t sector = 0; sector < fatCount_; ++sector)
            setFat(sector, kFatSector);
        for (std::uint32_t d = 0; d < difatCount_; ++d)
            setFat(fatCount_ + d, kDifatSector);
        for (const auto& [first, count] : chains_) {
            for (std::uint32_t i = 0; i < count; ++i)
                setFat(first + i, i + 1 == count ? kEndOfChain : first + i + 1);
        }
    }

    void writeEntry(std::uint32_t id, std::u16string_view name, std::uint8_t type,
                    std::uint32_t right, std::uint32_t child, std::uint32_t start,
                    std::uint32_t size) {
        const std::size_t at = entryOffset(id);
        // Names are stored as UTF-16 code units, and the length field counts the terminating zero:
        // "Root Entry" gives 22.
        for (std::size_t i = 0; i < name.size(); ++i)
            put16(bytes_, at + 2 * i, name[i]);
        put16(bytes_, at + 64, static_cast<std::uint16_t>(2 * (name.size() + 1)));
        bytes_[at + 66] = type;
        // No entry gets a left sibling.
        put32(bytes_, at + 68, kFree);
        put32(bytes_, at + 72, right);
        put32(bytes_, at + 76, child);
        put32(bytes_, at + 116, start);
        put32(bytes_, at + 120, size);
    }

    void writeDirectory() {
        const auto count = static_cast<std::uint32_t>(streams_.size());
        // The root's child is entry 1 and its data is the mini stream. Its size counts whole mini
        // sectors, so it can exceed the sum of the small streams' sizes.
        writeEntry(0, u"Root Entry", 5, kFree, count > 0 ? 1 : kFree,
                   miniSectors_ > 0 ? miniStream_ : kEndOfChain,
                   static_cast<std::uint32_t>(miniSectors_ * kMiniSize));
        for (std::uint32_t i = 0; i < count; ++i) {
            const Stream& stream = streams_[i];
            // Each stream links to the next one as its right sibling, and the last stream ends the
            // chain with kFree.
            writeEntry(i + 1, stream.name, 2, i + 1 < count ? i + 2 : kFree, kFree, stream.start,
                       static_cast<std::uint32_t>(stream.data.size()));
        }
        // Leftover slots in the directory's last sector are written as empty entries: at shift 9
        // with one stream there are 4 slots, so entries 2 and 3 are empty.
        const std::uint32_t slots = (miniFat_ - directory_) * sectorSize() / kEntrySize;
        for (std::uint32_t id = count + 1; id < slots; ++id)
            writeEntry(id, u"", 0, kFree, kFree, kEndOfChain, 0);
    }

    void writeData() {
        // Clears every word of the mini FAT sectors so that unused mini sectors read as free.
        for (std::uint32_t i = 0; i < (miniStream_ - miniFat_) * perSector(); ++i)
            put32(bytes_, sectorOffset(miniFat_) + 4 * i, kFree);
        for (const Stream& stream : streams_) {
            const bool mini = stream.data.size() < kCutoff;
            // A mini stream's bytes begin at start times 64 inside the mini stream region, e.g.
            // start 3 lies 192 bytes into it.
            const std::size_t at = mini ? sectorOffset(miniStream_) + stream.start * kMiniSize
                                        : sectorOffset(stream.start);
            std::copy(stream.data.begin(), stream.data.end(), bytes_.begin() + at);
            if (!mini)
                continue;
            const std::uint32_t count = units(stream.data.size(), kMiniSize);
            // Mini chains are contiguous, so each mini sector points to the next number.
            for (std::uint32_t i = 0; i < count; ++i)
                put32(bytes_, sectorOffset(miniFat_) + 4 * (stream.start + i),
                      i + 1 == count ? kEndOfChain : stream.start + i + 1);
        }
    }

    unsigned shift_;
    std::vector<Stream> streams_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> chains_; // first sector, count
    std::vector<std::uint8_t> bytes_;
    // Total mini sectors, which also sizes the root entry.
    std::uint32_t miniSectors_ = 0;
    std::uint32_t fatCount_ = 0;
    std::uint32_t difatCount_ = 0;
    std::uint32_t directory_ = 0;
    std::uint32_t miniFat_ = 0;
    std::uint32_t miniStream_ = 0;
    // Number of sectors after the header; it sizes the image in build.
    std::uint32_t total_ = 0;
};

} // namespace vexa::test
