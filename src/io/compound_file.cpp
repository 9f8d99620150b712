/*
 * Reads a compound file held in a container stream: the header, the FAT gathered through the
 * header's slots and the DIFAT sectors, the directory, the mini FAT, the streams directly under
 * the root, and finally the root's mini stream. open builds these into a Tables object and keeps
 * it only when every step succeeds. Every stream is described as runs, pieces that map stream
 * offsets to container offsets and are merged when they follow on in the container. openStream
 * walks a stream's chain through the FAT, or through the mini FAT mapped onto the mini stream's
 * runs. It then returns a StorageStream that seeks into the shared container for each piece it
 * reads.
 */
#include "compound_file.h"

#include "compound_internal.h"

#include <algorithm>
#include <array>
#include <limits>
#include <new>

namespace vexa::io {

using model::ErrorCode;
using model::LeUint32;
using namespace compound;

namespace {

// A piece of a stream that lies in one place of the container.
struct Run {
    // Where the run begins in the stream; appendRun makes each run start where the previous one
    // ends, so runs are sorted by this field and cover the stream from 0 without gaps.
    std::uint32_t streamOffset;
    std::uint32_t containerOffset;
    std::uint32_t length;
};

// Every way a compound file can be broken reads as "not an Excel workbook".
bool brokenFile() {
    model::setError(ErrorCode::NotExcelWorkbook);
    return false;
}

// Appends a piece to the runs, joining it to the last one when it follows on.
void appendRun(std::vector<Run>& runs, std::uint32_t containerOffset, std::uint32_t length) {
    if (!runs.empty()) {
        Run& last = runs.back();
        // Example: a last run at container offset 1024 with length 512, then a piece at 1536,
        // gives one run of length 1024.
        if (last.containerOffset + last.length == containerOffset) {
            last.length += length;
            return;
        }
    }
    const std::uint32_t streamOffset =
        runs.empty() ? 0 : runs.back().streamOffset + runs.back().length;
    runs.push_back({streamOffset, containerOffset, length});
}

// The run holding a stream position; runs.end() past the last one.
std::vector<Run>::const_iterator runAt(const std::vector<Run>& runs, std::uint32_t position) {
    // upper_bound finds the first run starting after the position, so the one before it is the
    // only candidate. Example: runs at 0 (length 512) and 512 (length 64); position 530 picks the
    // second run, and 530 - 512 = 18 < 64 holds.
    auto after =
        std::upper_bound(runs.begin(), runs.end(), position,
                         [](std::uint32_t at, const Run& run) { return at < run.streamOffset; });
    if (after == runs.begin())
        return runs.end();
    auto run = std::prev(after);
    // A position past the candidate's end, such as 600 in the example above, lies in no run.
    return position - run->streamOffset < run->length ? run : runs.end();
}

// One stream of the compound file, read through its runs; writing is refused.
class StorageStream final : public ByteStream {
public:
    StorageStream(ByteStream& container, std::vector<Run> runs, std::uint32_t size)
        : container_(container), runs_(std::move(runs)), size_(size) {}

protected:
    bool put(const std::uint8_t*, std::size_t) override { return false; }

    std::size_t get(std::uint8_t* bytes, std::size_t count) override {
        std::size_t done = 0;
        // Stops at size_ even though the last run may reach further, since a stream's last sector
        // is mostly longer than its tail.
        while (done < count && at_ < size_) {
            const auto run = runAt(runs_, at_);
            if (run == runs_.end())
                break;
            const std::uint32_t into = at_ - run->streamOffset;
            // Each piece is the smallest of what is still asked for, the rest of this run and the
            // rest of the stream.
            const std::size_t piece =
                std::min({count - done, std::size_t{run->length - into}, std::size_t{size_ - at_}});
            // Seeking before every piece keeps reads correct when several streams opened from one
            // file take turns on the same container.
            container_.seek(run->containerOffset + into);
            // A short container read ends get early; the caller sees fewer bytes than it asked
            // for.
            if (container_.read(bytes + done, piece) != piece)
                break;
            done += piece;
            at_ += static_cast<std::uint32_t>(piece);
        }
        return done;
    }

    bool moveTo(std::uint32_t position) override {
        // Any position is accepted; one at or past size_ just makes get return 0.
        at_ = position;
        return true;
    }

private:
    ByteStream& container_;
    std::vector<Run> runs_;
    std::uint32_t size_;
    std::uint32_t at_ = 0;
};

} // namespace

struct CompoundFile::Entry {
    std::u16string name;
    std::uint32_t startSector;
    std::uint64_t size;
};

struct CompoundFile::Tables {
    ByteStream* container = nullptr;
    std::uint64_t fileSize = 0;
    std::uint32_t sectorShift = 0;
    std::uint32_t sectorCount = 0; // sectors that begin inside the file
    std::uint32_t miniStreamCutoff = 0;
    std::vector<std::uint32_t> fat;
    std::vector<std::uint32_t> miniFat;
    std::vector<Run> miniStream; // where the root's mini stream lies in the container
    std::vector<Entry> streams;  // the streams of the root storage

    std::uint32_t sectorSize() const { return 1u << sectorShift; }
    // Sector n starts one sector past the header: with shift 9, sector 3 lies at 2048. With shift
    // 12 the header fills a whole 4096-byte sector.
    std::uint32_t sectorOffset(std::uint32_t sector) const { return (sector + 1) << sectorShift; }

    bool readHeader(Header& header);
    bool readTableSector(std::uint32_t sector, std::vector<std::uint32_t>& table);
    bool readFatSectorNumbers(const Header& header, std::vector<std::uint32_t>& numbers);
    bool readFat(const Header& header);
    bool walkChain(std::uint32_t start, std::uint64_t limitBytes, std::vector<Run>& runs) const;
    bool walkMiniChain(std::uint32_t start, std::uint64_t limitBytes, std::vector<Run>& runs) const;
    bool readMiniFat(const Header& header);
    bool readDirectory(const Header& header, std::vector<DirectoryRecord>& records);
    bool collectRootStreams(const std::vector<DirectoryRecord>& records);
};

bool CompoundFile::Tables::readHeader(Header& header) {
    // Keeping the file within 32 bits lets every container offset and sector offset fit a u32.
    if (fileSize < sizeof header || fileSize > std::numeric_limits<std::uint32_t>::max())
        return brokenFile();
    container->seek(0);
    // A failed container read returns false without setting the broken-file code.
    if (container->read(&header, sizeof header) != sizeof header)
        return false;
    if (header.signature != kSignature || (header.sectorShift != 9 && header.sectorShift != 12) ||
        header.miniSectorShift != kMiniSectorShift)
        return brokenFile();
    sectorShift = header.sectorShift;
    // The file must hold more than the header's sector.
    if (fileSize <= sectorSize())
        return brokenFile();
    // Counts the sectors whose start lies inside the file. Example: 2048 bytes with shift 9 gives
    // 2047 >> 9 = 3, that is sectors 0 to 2 at offsets 512, 1024 and 1536.
    sectorCount = static_cast<std::uint32_t>((fileSize - 1) >> sectorShift);
    miniStreamCutoff = header.miniStreamCutoff;
    return true;
}

// Appends the u32 entries of one table sector; the whole sector must be in the file.
bool CompoundFile::Tables::readTableSector(std::uint32_t sector,
                                           std::vector<std::uint32_t>& table) {
    if (sector >= sectorCount || std::uint64_t{sectorOffset(sector)} + sectorSize() > fileSize)
        return brokenFile();
    std::vector<LeUint32> entries(sectorSize() / sizeof(LeUint32));
    container->seek(sectorOffset(sector));
    if (container->read(entries.data(), sectorSize()) != sectorSize())
        return false;
    table.insert(table.end(), entries.begin(), entries.end());
    return true;
}

// The FAT's sector numbers: the header's slots, then those of the extra DIFAT sectors, whose
// last entry names the next DIFAT sector.
bool CompoundFile::Tables::readFatSectorNumbers(const Header& header,
                                                std::vector<std::uint32_t>& numbers) {
    const std::uint32_t wanted = header.fatSectorCount;
    // No count can exceed the sectors the file holds, which bounds both the loop and the table
    // size.
    if (wanted == 0 || wanted > sectorCount || header.difatSectorCount > sectorCount)
        return brokenFile();
    for (std::size_t i = 0; i < kHeaderFatSlots && numbers.size() < wanted; ++i)
        numbers.push_back(header.fatSectors[i]);
    std::uint32_t difat = header.firstDifatSector;
    for (std::uint32_t i = 0; i < header.difatSectorCount && numbers.size() < wanted; ++i) {
        std::vector<std::uint32_t> entries;
        if (!readTableSector(difat, entries))
            return false;
        // With 512-byte sectors this leaves 127 FAT numbers per DIFAT sector.
        difat = entries.back();
        entries.pop_back();
        const std::size_t take = std::min<std::size_t>(entries.size(), wanted - numbers.size());
        numbers.insert(numbers.end(), entries.begin(), entries.begin() + take);
    }
    // Running out of DIFAT sectors before the header's count is reached breaks the file.
    return numbers.size() == wanted || brokenFile();
}

bool CompoundFile::Tables::readFat(const Header& header) {
    std::vector<std::uint32_t> numbers;
    if (!readFatSectorNumbers(header, numbers))
        return false;
    fat.reserve(numbers.size() * (sectorSize() / sizeof(LeUint32)));
    for (std::uint32_t sector : numbers) {
        if (!readTableSector(sector, fat))
            return false;
    }
    return true;
}

// Follows a FAT chain until its end or until limitBytes are covered. A sector past the
// table or the file, or one met twice, breaks the file.
bool CompoundFile::Tables::walkChain(std::uint32_t start, std::uint64_t limitBytes,
                                     std::vector<Run>& runs) const {
    // One flag per sector catches a chain that loops back on itself.
    std::vector<bool> visited(sectorCount);
    std::uint64_t covered = 0;
    for (std::uint32_t sector = start; sector != kEndOfChain && covered < limitBytes;
         sector = fat[sector]) {
        // Checking against fat.size() here also guards the fat[sector] lookup that moves to the
        // next sector.
        if (sector >= sectorCount || sector >= fat.size() || visited[sector])
            return brokenFile();
        visited[sector] = true;
        // A last sector cut short by the end of the file gives a shorter run. Example: in a
        // 2000-byte file, sector 2 at 1536 gives min(512, 464) = 464.
        const std::uint64_t length =
            std::min<std::uint64_t>(sectorSize(), fileSize - sectorOffset(sector));
        appendRun(runs, sectorOffset(sector), static_cast<std::uint32_t>(length));
        // Whole sectors are counted even when clipped, so a limit of 1000 bytes stops after two
        // sectors.
        covered += sectorSize();
    }
    return true;
}

// The same through the mini FAT: each 64-byte mini sector lies inside one run of the mini
// stream, since those runs are whole sectors.
bool CompoundFile::Tables::walkMiniChain(std::uint32_t start, std::uint64_t limitBytes,
                                         std::vector<Run>& runs) const {
    constexpr std::uint32_t miniSize = 1u << kMiniSectorShift;
    std::vector<bool> visited(miniFat.size());
    std::uint64_t covered = 0;
    for (std::uint32_t sector = start; sector != kEndOfChain && covered < limitBytes;
         sector = miniFat[sector]) {
        if (sector >= miniFat.size() || visited[sector])
            return brokenFile();
        visited[sector] = true;
        // Mini sector n lies at n * 64 in the mini stream and is found through the mini stream's
        // runs.
        const std::uint64_t at = std::uint64_t{sector} << kMiniSectorShift;
        const auto run = at > std::numeric_limits<std::uint32_t>::max()
                             ? miniStream.end()
                             : runAt(miniStream, static_cast<std::uint32_t>(at));
        if (run == miniStream.end())
            return brokenFile();
        const std::uint32_t into = static_cast<std::uint32_t>(at) - run->streamOffset;
        // The min keeps a mini sector inside a run that the end of the file has cut short.
        appendRun(runs, run->containerOffset + into, std::min(miniSize, run->length - into));
        covered += miniSize;
    }
    return true;
}

bool CompoundFile::Tables::readMiniFat(const Header& header) {
    std::vector<Run> runs;
    // With no mini FAT the table stays empty, so any later mini chain fails its first index check.
    if (header.firstMiniFatSector == kEndOfChain || header.firstMiniFatSector == kNoEntry)
        return true;
    // fileSize as the limit lets the walk follow the chain to its end.
    if (!walkChain(header.firstMiniFatSector, fileSize, runs))
        return false;
    for (const Run& run : runs) {
        for (std::uint32_t at = 0; at < run.length; at += sectorSize()) {
            // Turns the container offset back into a sector number, the inverse of sectorOffset,
            // so that readTableSector checks it again. Example: offset 1536 with shift 9 gives 3 -
            // 1 = 2.
            const std::uint32_t sector = ((run.containerOffset + at) >> sectorShift) - 1;
            if (!readTableSector(sector, miniFat))
                return false;
        }
    }
    return true;
}

bool CompoundFile::Tables::readDirectory(const Header& header,
                                         std::vector<DirectoryRecord>& records) {
    std::vector<Run> runs;
    if (!walkChain(header.firstDirectorySector, fileSize, runs))
        return false;
    for (const Run& run : runs) {
        // A run cut short by the end of the file must still hold whole 128-byte records.
        if (run.length % sizeof(DirectoryRecord) != 0)
            return brokenFile();
        const std::size_t first = records.size();
        records.resize(first + run.length / sizeof(DirectoryRecord));
        container->seek(run.containerOffset);
        if (container->read(records.data() + first, run.length) != run.length)
            return false;
    }
    // At least the root record is needed, and collectRootStreams relies on it.
    return !records.empty() || brokenFile();
}

// Walks the sibling tree under the root, each entry at most once, and keeps its streams.
bool CompoundFile::Tables::collectRootStreams(const std::vector<DirectoryRecord>& records) {
    const DirectoryRecord& root = records.front();
    if (root.type != static_cast<std::uint8_t>(EntryType::Root))
        return brokenFile();
    std::vector<bool> visited(records.size());
    // Marking the root means a sibling link pointing back to entry 0 breaks the file.
    visited[0] = true;
    std::vector<std::uint32_t> pending = {root.child};
    while (!pending.empty()) {
        const std::uint32_t id = pending.back();
        pending.pop_back();
        if (id == kNoEntry)
            continue;
        if (id >= records.size() || visited[id])
            return brokenFile();
        visited[id] = true;
        const DirectoryRecord& record = records[id];
        // Only sibling links are followed, never a storage's child, so only entries directly under
        // the root are reached.
        pending.push_back(record.left);
        pending.push_back(record.right);
        if (record.type != static_cast<std::uint8_t>(EntryType::Stream))
            continue;
        // nameBytes counts the terminator and is capped at the 32 slots; the copy also stops at
        // the first zero unit.
        const std::size_t units = std::min<std::size_t>(record.nameBytes / 2, record.name.size());
        std::u16string name;
        for (std::size_t i = 0; i < units && record.name[i] != 0; ++i)
            name.push_back(static_cast<char16_t>(record.name[i].get()));
        // Files of 512-byte sectors define only the low 32 bits of the size, so the high word is
        // ignored there.
        const std::uint64_t high = sectorShift == 9 ? 0 : record.sizeHigh.get();
        streams.push_back({std::move(name), record.startSector, high << 32 | record.sizeLow});
    }
    return true;
}

bool CompoundFile::open(ByteStream& container, std::uint64_t size) {
    // Dropping the old tables first means a failed open leaves hasStream false and openStream
    // null.
    tables_.reset();
    auto tables = std::make_shared<Tables>();
    tables->container = &container;
    tables->fileSize = size;
    Header header;
    std::vector<DirectoryRecord> records;
    // The directory and the mini FAT are read before the streams are collected; the mini stream is
    // mapped afterwards from the root record.
    if (!tables->readHeader(header) || !tables->readFat(header) ||
        !tables->readDirectory(header, records) || !tables->readMiniFat(header) ||
        !tables->collectRootStreams(records))
        return false;
    const DirectoryRecord& root = records.front();
    // The root's low size word bounds the walk of the mini stream's chain.
    if (root.startSector != kEndOfChain &&
        !tables->walkChain(root.startSector, root.sizeLow, tables->miniStream))
        return false;
    tables_ = std::move(tables);
    return true;
}

bool CompoundFile::hasStream(std::u16string_view name) const {
    if (!tables_)
        return false;
    return std::any_of(tables_->streams.begin(), tables_->streams.end(), [&](const Entry& entry) {
        return model::equalsIgnoringCase(entry.name, name);
    });
}

std::unique_ptr<ByteStream> CompoundFile::openStream(std::u16string_view name) {
    if (!tables_)
        return nullptr;
    const auto& streams = tables_->streams;
    const auto entry = std::find_if(streams.begin(), streams.end(), [&](const Entry& each) {
        return model::equalsIgnoringCase(each.name, name);
    });
    if (entry == streams.end())
        return nullptr;
    // A size larger than the file breaks it; this also keeps the u32 cast below exact.
    if (entry->size > tables_->fileSize) {
        brokenFile();
        return nullptr;
    }
    std::vector<Run> runs;
    // Example: with a cutoff of 4096, a 4095-byte stream is read through the mini FAT and a
    // 4096-byte one through the FAT.
    const bool walked = entry->size < tables_->miniStreamCutoff
                            ? tables_->walkMiniChain(entry->startSector, entry->size, runs)
                            : tables_->walkChain(entry->startSector, entry->size, runs);
    if (!walked)
        return nullptr;
    auto* stream = new (std::nothrow) StorageStream(*tables_->container, std::move(runs),
                                                    static_cast<std::uint32_t>(entry->size));
    // The null pointer is returned with the out-of-memory code pending.
    if (!stream)
        model::setError(ErrorCode::OutOfMemory);
    return std::unique_ptr<ByteStream>(stream);
}

} // namespace vexa::io
