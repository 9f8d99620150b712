// The byte-stream layer: buffering, record framing, patching, sticky failures, text lines
// and the document type of a path.

#include "io/io.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>

namespace vexa::io {
namespace {

using model::ErrorCode;
using model::FileType;

class ByteStreamTest : public ::testing::Test {
protected:
    // The error code is shared state that the assertions read through model::currentError(), so it
    // is cleared before and after each test to keep a code set in one test from showing up in the
    // next.
    void SetUp() override { model::clearError(); }
    void TearDown() override { model::clearError(); }

    // A scratch file opened for reading and writing.
    platform::File scratchFile() {
        // O_TRUNC empties the file on every call, so each pass of a loop that calls this starts
        // from zero bytes even though the path stays the same.
        return platform::File(::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600));
    }
    std::vector<std::uint8_t> fileBytes() const { return test::fileBytes(path_); }

    test::ScratchFolder folder_;
    // Members are initialized in declaration order, so folder_ must stay declared above path_ for
    // pathOf to run on a constructed folder.
    std::string path_ = folder_.pathOf("stream");
};

// Record framing as the expected bytes show it: a 16-bit little-endian type, a 16-bit
// little-endian length, then the data, so record 7 takes 4 + 3 bytes and the empty record 2 takes
// 4, 11 bytes in all.
void writeSample(ByteStream& stream) {
    const std::uint8_t data[] = {1, 2, 3};
    stream.writeRecord(7, sizeof data, data);
    stream.writeRecord(2, 0, nullptr);
    const std::uint16_t patched = 0xBEEF;
    // Offset 4 is the first data byte of record 7, so the patch turns data 1, 2 into 0xEF, 0xBE;
    // the position check below shows the write position stays at 11 afterwards.
    stream.writeAt(4, &patched, sizeof patched);
    // The file-backed test reads the file right after this call, so with buffering on, this is the
    // call that must carry the buffered bytes to the file.
    stream.flush();
}

TEST_F(ByteStreamTest, RecordsFrameTypeLengthAndDataAndReadBack) {
    MemoryStream stream;
    writeSample(stream);
    const std::vector<std::uint8_t> expected = {7, 0, 3, 0, 0xEF, 0xBE, 3, 2, 0, 0, 0};
    EXPECT_EQ(std::vector<std::uint8_t>(stream.bytes().begin(), stream.bytes().end()), expected);
    EXPECT_EQ(stream.position(), expected.size());

    stream.seek(0);
    std::uint8_t buffer[kRecordBufferSize];
    std::uint16_t type = 0;
    std::uint16_t length = 0;
    ASSERT_TRUE(stream.readRecord(type, length, buffer));
    EXPECT_EQ(type, 7);
    EXPECT_EQ(length, 3);
    // The first data byte comes back as 0xEF because the patch replaced it before the records were
    // read.
    EXPECT_EQ(buffer[0], 0xEF);
    // A marker: if the empty record wrote anything into the buffer, this byte would change.
    buffer[0] = 0x55;
    ASSERT_TRUE(stream.readRecord(type, length, buffer));
    EXPECT_EQ(type, 2);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(buffer[0], 0x55) << "a record of length 0 leaves the buffer alone";
}

TEST_F(ByteStreamTest, BufferedAndUnbufferedFilesHoldTheSameBytesWithPatchesInBuffer) {
    std::vector<std::uint8_t> results[2];
    // Pass 0 writes straight through, pass 1 with buffering; scratchFile truncates, so both passes
    // write into an empty file and their bytes can be compared.
    for (int buffered = 0; buffered < 2; ++buffered) {
        platform::File file = scratchFile();
        FileStream stream(file);
        if (buffered)
            stream.beginBuffering();
        writeSample(stream);
        EXPECT_EQ(stream.bufferCapacity(), buffered ? kTransferBufferSize : 0u);
        results[buffered] = fileBytes();
    }
    EXPECT_EQ(results[0], results[1]);
    // Byte 4 holds 0xEF in the buffered file too, so a patch aimed at bytes still in the buffer
    // reaches the file.
    EXPECT_EQ(results[1][4], 0xEF);
}

TEST_F(ByteStreamTest, ReadingPastTheEndFailsOnceAndStaysFailed) {
    const std::uint8_t bytes[] = {1, 2, 3};
    MemoryStream stream(bytes);
    std::uint8_t out[4] = {9, 9, 9, 9};
    // Reading is all or nothing: asking for 4 of 3 bytes delivers none, not the 3 that exist, and
    // the first destination byte is set to 0 rather than left at 9.
    EXPECT_EQ(stream.read(out, 4), 0u);
    EXPECT_EQ(model::currentError(), ErrorCode::FileRead);
    EXPECT_TRUE(stream.failed());
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(stream.read(out, 1), 0u) << "sticky: no byte is delivered after a failure";
    EXPECT_EQ(out[0], 0);
    // Neither failed read moves the position.
    EXPECT_EQ(stream.position(), 0u);
}

TEST_F(ByteStreamTest, AtEndLooksAheadWithoutMoving) {
    const std::uint8_t bytes[] = {1, 2, 3};
    for (const bool buffered : {false, true}) {
        SCOPED_TRACE(buffered ? "buffered" : "unbuffered");
        MemoryStream stream(bytes);
        if (buffered)
            stream.beginBuffering();
        std::uint8_t out[2] = {};
        ASSERT_EQ(stream.read(out, 2), 2u);
        // Two of three bytes read, so the look-ahead reports more data while the position stays at
        // 2.
        EXPECT_FALSE(stream.atEnd());
        EXPECT_EQ(stream.position(), 2u);
        ASSERT_EQ(stream.read(out, 1), 1u);
        EXPECT_EQ(out[0], 3);
        EXPECT_TRUE(stream.atEnd());
        // Reaching the end by reading exactly the last byte is not a failure.
        EXPECT_FALSE(stream.failed());
    }
}

TEST_F(ByteStreamTest, ARecordLongerThanTheBufferIsRefused) {
    MemoryStream stream;
    std::vector<std::uint8_t> data(200, 1);
    stream.writeRecord(5, static_cast<std::uint16_t>(data.size()), data.data());
    stream.seek(0);
    std::uint8_t small[100];
    std::uint16_t type = 0;
    std::uint16_t length = 0;
    // The record claims 200 bytes and the destination holds 100; the read is refused with
    // FileRead.
    EXPECT_FALSE(stream.readRecord(type, length, small));
    EXPECT_EQ(model::currentError(), ErrorCode::FileRead);
}

TEST_F(ByteStreamTest, TheTransformScramblesFromItsStartAndReadsBack) {
    MemoryStream stream;
    const std::uint8_t plain[] = {0x00, 0x10, 0xFF};
    stream.write(plain, 1);
    // Only bytes written after this call are transformed, each XORed with 0x5A and then increased
    // by 0x33 modulo 256: 0x10 ^ 0x5A is 0x4A, plus 0x33 gives 0x7D; 0xFF ^ 0x5A is 0xA5, giving
    // 0xD8.
    stream.startTransform(0x5A, 0x33);
    stream.write(plain + 1, 2);
    const auto bytes = stream.bytes();
    EXPECT_EQ(bytes[0], 0x00);
    EXPECT_EQ(bytes[1], static_cast<std::uint8_t>((0x10 ^ 0x5A) + 0x33));
    EXPECT_EQ(bytes[2], static_cast<std::uint8_t>((0xFF ^ 0x5A) + 0x33));

    MemoryStream reader(bytes);
    std::uint8_t out[3] = {};
    reader.read(out, 1);
    // The reader must start the transform at the same offset, after byte 0, to recover the plain
    // bytes.
    reader.startTransform(0x5A, 0x33);
    reader.read(out + 1, 2);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 3), std::vector<std::uint8_t>(plain, plain + 3));
}

TEST_F(ByteStreamTest, LinesReadFromEightBitAndUtf16Files) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::vector<std::u16string> lines;
    };
    // The cases cover an 8-bit file with CR LF endings and an unterminated last line, a UTF-16LE
    // file opened by the FF FE byte order mark holding a euro sign, and an empty file that yields
    // no line.
    const Case cases[] = {
        {{'a', 'b', '\r', '\n', 'c'}, {u"ab", u"c"}},
        {{0xFF, 0xFE, 'x', 0, 0xAC, 0x20, '\r', 0, '\n', 0, 'y', 0}, {u"x\u20AC", u"y"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        {
            platform::File file = scratchFile();
            file.write(c.bytes.data(), c.bytes.size());
        }
        platform::File file = platform::openForReading(path_);
        FileStream stream(file);
        stream.beginBuffering();
        std::vector<std::u16string> lines;
        std::u16string line;
        // readLine returning false ends the loop; the last line is still delivered without a line
        // ending.
        while (stream.readLine(line, 100))
            lines.push_back(line);
        EXPECT_EQ(lines, c.lines);
    }
}

TEST_F(ByteStreamTest, WrittenLinesEndWithCarriageReturnAndLineFeed) {
    MemoryStream stream;
    stream.writeLine(u"A");
    // Each of 'A', CR and LF becomes a two-byte little-endian code unit, and no byte order mark is
    // written ahead of them.
    const std::vector<std::uint8_t> expected = {'A', 0, '\r', 0, '\n', 0};
    EXPECT_EQ(std::vector<std::uint8_t>(stream.bytes().begin(), stream.bytes().end()), expected);
}

TEST(FileTypeTest, TheExtensionDecidesIgnoringCase) {
    // Case is ignored (TXT, Pxl), a dot in a folder name does not count as an extension, and both
    // an unlisted extension and no extension give Native.
    const std::pair<std::u16string_view, FileType> cases[] = {
        {u"a.csv", FileType::Csv},          {u"dir.x/b.TXT", FileType::Text},
        {u"c.dbf", FileType::Dbf},          {u"d.Pxl", FileType::PocketExcel},
        {u"e.xls", FileType::Excel97},      {u"f.xml", FileType::Xml},
        {u"g.tvf", FileType::Native},       {u"h.vx", FileType::Native},
        {u"noextension", FileType::Native}, {u"i.xlsx", FileType::Native},
    };
    for (const auto& [path, type] : cases)
        EXPECT_EQ(fileTypeForPath(path), type) << model::utf8FromUtf16(path);
}

} // namespace
} // namespace vexa::io
