// The compound-file reader: streams in regular sectors and in the mini stream, both sector
// sizes, names ignoring case, broken tables that must fail with code 40 and never crash, and
// every workbook of the shared corpus.

#include "io/compound_file.h"
#include "support/compound_builder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace vexa::io {
namespace {

namespace fs = std::filesystem;
using model::ErrorCode;
using test::CompoundBuilder;
using Bytes = std::vector<std::uint8_t>;

// Byte i is i * 7 + seed + i / 251, truncated to 8 bits; the i / 251 term keeps the sequence from
// repeating every 256 bytes, so a sector read in the wrong order or at the wrong offset gives
// different bytes, e.g. seed 1 gives 1 at i = 0 and 223 at i = 251.
Bytes pattern(std::size_t size, std::uint8_t seed) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + seed + i / 251);
    return bytes;
}

// The whole stream, or what could be read of it before a failure.
Bytes readAll(ByteStream& stream, std::size_t size) {
    // The vector starts zeroed, so whatever a failing read does not deliver stays 0 and shows up
    // in the comparison.
    Bytes bytes(size);
    stream.read(bytes.data(), bytes.size());
    return bytes;
}

// Every open replaces the container with a new one built from the given bytes.
class CompoundFileTest : public ::testing::Test {
protected:
    void SetUp() override { model::clearError(); }
    void TearDown() override { model::clearError(); }

    bool open(const Bytes& bytes) {
        // The container is kept in a member because file_ is opened on a reference to it and the
        // streams opened later still read through that same object.
        container_ = std::make_unique<MemoryStream>(bytes);
        return file_.open(*container_, bytes.size());
    }

    std::unique_ptr<MemoryStream> container_;
    CompoundFile file_;
};

// The parameter is the sector shift: 9 gives 512-byte sectors and 12 gives 4096-byte sectors.
class SectorSizeTest : public CompoundFileTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(SectorSizeTest, ReadsRegularAndMiniStreamsByNameIgnoringCase) {
    // 20000 bytes lies above the compound format's 4096-byte cutoff for the mini stream and 300
    // below it, so both kinds of chain are read.
    const Bytes big = pattern(20000, 1);
    const Bytes small = pattern(300, 2);
    CompoundBuilder builder(GetParam());
    builder.addStream(u"\u0005SummaryInformation", small);
    builder.addStream(u"Workbook", big);
    builder.addStream(u"Empty", {});
    ASSERT_TRUE(open(builder.build()));

    EXPECT_TRUE(file_.hasStream(u"WORKBOOK"));
    EXPECT_TRUE(file_.hasStream(u"empty"));
    EXPECT_FALSE(file_.hasStream(u"Book"));
    // Root Entry names the root storage, not a stream, so it is not reported.
    EXPECT_FALSE(file_.hasStream(u"Root Entry"));

    auto workbook = file_.openStream(u"workbook");
    ASSERT_TRUE(workbook);
    EXPECT_EQ(readAll(*workbook, big.size()), big);
    auto summary = file_.openStream(u"\u0005summaryinformation");
    ASSERT_TRUE(summary);
    EXPECT_EQ(readAll(*summary, small.size()), small);
    auto empty = file_.openStream(u"Empty");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->atEnd());
    // Opening an empty stream and reading the other two streams exactly to their ends sets no
    // error.
    EXPECT_EQ(model::currentError(), ErrorCode::None);

    std::uint8_t past = 0;
    // One byte past the end of the summary stream fails with FileRead.
    EXPECT_EQ(summary->read(&past, 1), 0u);
    EXPECT_EQ(model::currentError(), ErrorCode::FileRead);
}

TEST_P(SectorSizeTest, SeeksAndBuffersLikeAnyStream) {
    const Bytes big = pattern(70000, 3);
    CompoundBuilder builder(GetParam());
    builder.addStream(u"Book", big);
    ASSERT_TRUE(open(builder.build()));
    auto book = file_.openStream(u"Book");
    ASSERT_TRUE(book);
    book->beginBuffering();
    // The offsets jump backward and forward across the buffer: the last byte, the first, the ends
    // of the first 512-byte and 4096-byte sectors, a byte past 65535 and one in between.
    for (std::uint32_t at : {69999u, 0u, 511u, 4095u, 65535u, 12345u}) {
        book->seek(at);
        std::uint8_t byte = 0;
        ASSERT_EQ(book->read(&byte, 1), 1u) << at;
        EXPECT_EQ(byte, big[at]) << at;
    }
    // The last read was at 12345 of 70000 bytes, so the stream is not at its end.
    EXPECT_FALSE(book->atEnd());
}

// Instances are named by their shift, shift9 and shift12.
INSTANTIATE_TEST_SUITE_P(Sectors, SectorSizeTest, ::testing::Values(9u, 12u),
                         [](const auto& info) { return "shift" + std::to_string(info.param); });

// Naming a stream that does not exist is not an error: openStream gives nullptr and leaves the
// code at None.
TEST_F(CompoundFileTest, BookAloneIsFoundAndWorkbookIsNot) {
    CompoundBuilder builder;
    builder.addStream(u"Book", pattern(5000, 4));
    ASSERT_TRUE(open(builder.build()));
    EXPECT_TRUE(file_.hasStream(u"Book"));
    EXPECT_FALSE(file_.hasStream(u"Workbook"));
    EXPECT_EQ(file_.openStream(u"Workbook"), nullptr);
    EXPECT_EQ(model::currentError(), ErrorCode::None);
}

// More than 109 FAT sectors: the rest are named by a DIFAT sector.
TEST_F(CompoundFileTest, ReadsFatSectorsNamedByDifatSectors) {
    // With the builder's default 512-byte sectors, one FAT sector lists 128 sectors, so 110 * 128
    // sectors of data alone need 110 FAT sectors, one more than the 109 the header can name;
    // header offset 72 is the DIFAT sector count in the compound format.
    const Bytes big = pattern(110 * 128 * 512, 5);
    CompoundBuilder builder;
    builder.addStream(u"Workbook", big);
    const Bytes bytes = builder.build();
    ASSERT_NE(bytes[72], 0) << "the builder should have needed a DIFAT sector";
    ASSERT_TRUE(open(bytes));
    auto workbook = file_.openStream(u"Workbook");
    ASSERT_TRUE(workbook);
    EXPECT_EQ(readAll(*workbook, big.size()), big);
}

// ---- broken files ---------------------------------------------------------------------------

// A small file with a stream in regular sectors (stream 0) and one in the mini stream.
struct Sample {
    // Directory entry 0 is the root, 1 is Workbook and 2 is Small, as the damage cases below
    // address them.
    CompoundBuilder builder;
    Bytes bytes;
    Sample() {
        builder.addStream(u"Workbook", pattern(5000, 6));
        builder.addStream(u"Small", pattern(100, 7));
        bytes = builder.build();
    }
    // Overwrites the FAT entry of the given sector, i.e. which sector follows it in its chain.
    void fat(std::uint32_t sector, std::uint32_t value) {
        CompoundBuilder::put32(bytes, builder.fatEntryOffset(sector), value);
    }
    // field is a byte offset inside the 128-byte directory entry of id.
    void entryField(std::uint32_t id, std::size_t field, std::uint32_t value) {
        CompoundBuilder::put32(bytes, builder.entryOffset(id) + field, value);
    }
};

struct BrokenCase {
    const char* name;
    std::function<void(Sample&)> damage;
};

// Header offsets used here, from the compound format: 30 sector shift, 32 mini sector shift, 44
// FAT sector count, 48 first directory sector, 72 DIFAT sector count, 76 first FAT sector listed
// in the header; directory entry offsets: 66 object type, 68 left sibling, 72 right sibling, 76
// child, 116 start sector, 120 stream size.
const BrokenCase kBrokenFiles[] = {
    {"BadSignature", [](Sample& s) { s.bytes[3] = 0; }},
    {"SectorShift10", [](Sample& s) { CompoundBuilder::put16(s.bytes, 30, 10); }},
    {"MiniShift7", [](Sample& s) { CompoundBuilder::put16(s.bytes, 32, 7); }},
    {"NoFatSector", [](Sample& s) { CompoundBuilder::put32(s.bytes, 44, 0); }},
    {"HugeFatCount", [](Sample& s) { CompoundBuilder::put32(s.bytes, 44, 0x7FFFFFFF); }},
    {"FatSectorPastFile", [](Sample& s) { CompoundBuilder::put32(s.bytes, 76, 4000); }},
    {"HugeDifatCount", [](Sample& s) { CompoundBuilder::put32(s.bytes, 72, 0x7FFFFFFF); }},
    {"DirectoryCycleInFat",
     [](Sample& s) { s.fat(s.builder.directorySector(), s.builder.directorySector()); }},
    {"DirectoryChainIndexPastTable", [](Sample& s) { s.fat(s.builder.directorySector(), 100000); }},
    {"DirectoryPastFile", [](Sample& s) { CompoundBuilder::put32(s.bytes, 48, 5000); }},
    {"TruncatedBeforeDirectory",
     [](Sample& s) { s.bytes.resize(s.builder.sectorOffset(s.builder.directorySector())); }},
    {"HeaderOnly", [](Sample& s) { s.bytes.resize(512); }},
    {"ShortHeader", [](Sample& s) { s.bytes.resize(100); }},
    {"RootNotRoot", [](Sample& s) { s.bytes[s.builder.entryOffset(0) + 66] = 2; }},
    {"SiblingCycle", [](Sample& s) { s.entryField(2, 72, 1); }},
    {"SiblingIsItself", [](Sample& s) { s.entryField(1, 68, 1); }},
    {"ChildPastDirectory", [](Sample& s) { s.entryField(0, 76, 999); }},
    {"MiniFatCycle",
     [](Sample& s) { s.fat(s.builder.directorySector() + 1, s.builder.directorySector() + 1); }},
    {"MiniStreamPastFile", [](Sample& s) { s.entryField(0, 116, 5000); }},
};

class BrokenFileTest : public CompoundFileTest, public ::testing::WithParamInterface<BrokenCase> {};

// After a failed open the object answers as if no file were open: no stream is found or opened.
TEST_P(BrokenFileTest, FailsWithCode40) {
    Sample sample;
    GetParam().damage(sample);
    EXPECT_FALSE(open(sample.bytes));
    EXPECT_EQ(model::currentError(), ErrorCode::NotExcelWorkbook);
    EXPECT_FALSE(file_.hasStream(u"Workbook"));
    EXPECT_EQ(file_.openStream(u"Workbook"), nullptr);
}

// Each instance takes the name of its damage case.
INSTANTIATE_TEST_SUITE_P(Damage, BrokenFileTest, ::testing::ValuesIn(kBrokenFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// A stream whose own chain is broken leaves the file open; only that stream fails.
const BrokenCase kBrokenStreams[] = {
    {"FatCycle", [](Sample& s) { s.fat(s.builder.firstSector(0), s.builder.firstSector(0)); }},
    {"IndexPastTable", [](Sample& s) { s.fat(s.builder.firstSector(0), 0x00FFFFFF); }},
    {"SectorPastFile",
     [](Sample& s) { s.bytes.resize(s.builder.sectorOffset(s.builder.firstSector(0) + 1)); }},
    {"SizeLargerThanFile", [](Sample& s) { s.entryField(1, 120, 0x7FFFFFFF); }},
    {"MiniStartPastMiniFat", [](Sample& s) { s.entryField(2, 116, 5000); }},
};

class BrokenStreamTest : public CompoundFileTest,
                         public ::testing::WithParamInterface<BrokenCase> {};

// Cases whose name starts with "Mini" damage the mini-stream entry, so they read Small; the rest
// read Workbook.
TEST_P(BrokenStreamTest, OpenStreamFailsWithCode40) {
    Sample sample;
    GetParam().damage(sample);
    const std::u16string name =
        std::string(GetParam().name).starts_with("Mini") ? u"Small" : u"Workbook";
    // The file itself must still open; the fault only shows when the damaged stream is opened.
    ASSERT_TRUE(open(sample.bytes));
    EXPECT_EQ(file_.openStream(name), nullptr);
    EXPECT_EQ(model::currentError(), ErrorCode::NotExcelWorkbook);
}

INSTANTIATE_TEST_SUITE_P(Damage, BrokenStreamTest, ::testing::ValuesIn(kBrokenStreams),
                         [](const auto& info) { return std::string(info.param.name); });

// Only streams hanging directly under the root count: not a storage of the same name, nor a
// stream inside that storage.
TEST_F(CompoundFileTest, OnlyStreamsOfTheRootStorageAreFound) {
    // Entry 1 becomes a storage (type 1) with no right sibling and with entry 2 as its child, so
    // Small now hangs under the storage named Workbook instead of under the root.
    Sample sample;
    sample.bytes[sample.builder.entryOffset(1) + 66] = 1;
    sample.entryField(1, 72, CompoundBuilder::kFree);
    sample.entryField(1, 76, 2);
    ASSERT_TRUE(open(sample.bytes));
    EXPECT_FALSE(file_.hasStream(u"Workbook"));
    EXPECT_FALSE(file_.hasStream(u"Small"));
    EXPECT_EQ(file_.openStream(u"Small"), nullptr);
    // Streams that are not found are not errors: the code stays None.
    EXPECT_EQ(model::currentError(), ErrorCode::None);
}

// A chain that ends early, or a last sector the file only partly holds: the stream opens and
// reading past what exists fails with code 13.
TEST_F(CompoundFileTest, ReadingPastAShortChainFailsWithCode13) {
    // Variant 0 ends Workbook's chain after its third sector, 1536 bytes at 512 bytes a sector;
    // variant 1 drops the last 300 bytes of the file.
    for (int variant = 0; variant < 2; ++variant) {
        model::clearError();
        Sample sample;
        if (variant == 0)
            sample.fat(sample.builder.firstSector(0) + 2, CompoundBuilder::kEndOfChain);
        else
            sample.bytes.resize(sample.bytes.size() - 300);
        ASSERT_TRUE(open(sample.bytes)) << variant;
        auto workbook = file_.openStream(u"Workbook");
        ASSERT_TRUE(workbook) << variant;
        // The first 1500 bytes lie within what both variants keep, so they read back whole with no
        // error.
        const Bytes start = readAll(*workbook, 1500);
        EXPECT_EQ(start, Bytes(pattern(1500, 6))) << variant;
        EXPECT_EQ(model::currentError(), ErrorCode::None) << variant;
        // The remaining 3500 bytes cannot all be read, and the read delivers none of them.
        EXPECT_EQ(workbook->read(Bytes(5000).data(), 5000 - 1500), 0u) << variant;
        EXPECT_EQ(model::currentError(), ErrorCode::FileRead) << variant;
    }
}

// ---- the shared corpus ----------------------------------------------------------------------

Bytes fileBytes(const fs::path& path) {
    // A file that cannot be opened yields an empty byte vector.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::vector<fs::path> corpusFiles(const char* folder) {
    std::vector<fs::path> files;
    // A corpus folder that does not exist gives an empty list instead of an exception from the
    // directory iterator.
    const fs::path path = fs::path(VEXA_SHARED_DIR) / "corpus" / "xls" / folder;
    if (fs::exists(path)) {
        for (const auto& entry : fs::directory_iterator(path))
            files.push_back(entry.path());
    }
    return files;
}

TEST_F(CompoundFileTest, EveryCorpusWorkbookHasAStreamStartingWithBof) {
    const auto files = corpusFiles("biff8");
    const auto older = corpusFiles("biff5");
    // The test is skipped only when both folders are empty; one empty folder still lets the other
    // run.
    if (files.empty() && older.empty())
        GTEST_SKIP() << "no shared corpus";
    for (const auto& list : {files, older}) {
        for (const fs::path& path : list) {
            model::clearError();
            const Bytes bytes = fileBytes(path);
            ASSERT_TRUE(open(bytes)) << path;
            // Workbook is preferred, and Book is the fallback name.
            const char16_t* name = file_.hasStream(u"Workbook") ? u"Workbook" : u"Book";
            auto stream = file_.openStream(name);
            ASSERT_TRUE(stream) << path;
            RecordHeader header{};
            stream->read(&header, sizeof header);
            // 0x0809 is the record type of the BOF record that opens a BIFF5 or BIFF8 workbook
            // stream.
            EXPECT_EQ(header.type, 0x0809) << path;
            EXPECT_EQ(model::currentError(), ErrorCode::None) << path;
        }
    }
}

TEST_F(CompoundFileTest, FilesOlderThanCompoundWorkbooksFailWithCode40) {
    const auto files = corpusFiles("old");
    if (files.empty())
        GTEST_SKIP() << "no shared corpus";
    for (const fs::path& path : files) {
        model::clearError();
        EXPECT_FALSE(open(fileBytes(path))) << path;
        EXPECT_EQ(model::currentError(), ErrorCode::NotExcelWorkbook) << path;
    }
}

// Damaged files of other programs either fail to open with code 40 or read their stream up to
// a failure with code 13 or 40; none may crash or read out of bounds.
TEST_F(CompoundFileTest, BrokenCorpusFilesFailCleanly) {
    const auto files = corpusFiles("broken");
    if (files.empty())
        GTEST_SKIP() << "no shared corpus";
    for (const fs::path& path : files) {
        model::clearError();
        // A file that does not open must report code 40 and nothing else.
        if (!open(fileBytes(path))) {
            EXPECT_EQ(model::currentError(), ErrorCode::NotExcelWorkbook) << path;
            continue;
        }
        auto stream = file_.openStream(file_.hasStream(u"Workbook") ? u"Workbook" : u"Book");
        // Buffering keeps the byte-at-a-time loop from going to the container for each byte.
        if (stream)
            stream->beginBuffering();
        std::uint8_t byte = 0;
        // Reads one byte at a time until the end or the first failed read; a stream that did not
        // open skips the loop.
        while (stream && !stream->atEnd() && stream->read(&byte, 1) == 1)
            ;
        const ErrorCode code = model::currentError();
        // Running through a damaged stream may end with no error, code 40 or code 13.
        EXPECT_TRUE(code == ErrorCode::None || code == ErrorCode::NotExcelWorkbook ||
                    code == ErrorCode::FileRead)
            << path;
    }
}

} // namespace
} // namespace vexa::io
