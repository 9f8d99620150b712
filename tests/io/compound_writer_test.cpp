// The compound-file writer: files of every size class read back through our reader and, when
// it is installed, through olefile; write failures leave the stream's code pending.

#include "io/compound_file.h"
#include "io/compound_writer.h"
#include "support/process.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace vexa::io {
namespace {

using model::ErrorCode;
using Bytes = std::vector<std::uint8_t>;

// With 512-byte sectors, 8 MiB is 16384 sectors, and at 128 entries per FAT sector that already
// takes 128 FAT sectors, past the 109 the header can list.
constexpr std::size_t kEightMegabytes = 8u << 20; // needs more FAT sectors than the header names
// Empty, the mini stream's edges, just regular, a few FAT entries' worth, and a DIFAT sector.
constexpr std::size_t kSizes[] = {0, 1, 4095, 4096, 4097, 100 << 10, kEightMegabytes};

// Byte i is i * 13 + i / 509, truncated to 8 bits; the i / 509 term keeps the pattern from
// repeating every 256 bytes.
Bytes pattern(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 13 + i / 509);
    return bytes;
}

// A failed write is recorded by EXPECT_TRUE but does not stop the test; the bytes written so far
// are still returned.
Bytes compoundFile(std::u16string_view name, const Bytes& stream) {
    MemoryStream out;
    EXPECT_TRUE(writeCompoundFile(out, name, stream));
    return Bytes(out.bytes().begin(), out.bytes().end());
}

// Reads a little-endian 32-bit field; the top byte is widened to uint32 before the shift by 24,
// since shifting a promoted int with a byte of 0x80 or more into its sign bit would overflow int.
std::uint32_t headerField(const Bytes& file, std::size_t offset) {
    return file[offset] | file[offset + 1] << 8 | file[offset + 2] << 16 |
           std::uint32_t{file[offset + 3]} << 24;
}

// Each char16_t is narrowed to one char; it only serves to build test names from the ASCII stream
// names.
std::string ascii(std::u16string_view name) {
    return std::string(name.begin(), name.end());
}

class CompoundWriterTest : public ::testing::Test {
protected:
    void SetUp() override { model::clearError(); }
    void TearDown() override { model::clearError(); }
};

class RoundTripTest
    : public CompoundWriterTest,
      public ::testing::WithParamInterface<std::tuple<std::size_t, const char16_t*>> {};

TEST_P(RoundTripTest, ReadsBackThroughTheReader) {
    const auto [size, name] = GetParam();
    const Bytes stream = pattern(size);
    const Bytes file = compoundFile(name, stream);
    // The writer emits whole 512-byte units only.
    EXPECT_EQ(file.size() % 512, 0u);
    if (size == kEightMegabytes) {
        // Header offset 72 is the DIFAT sector count; only the 8 MiB stream needs one.
        EXPECT_EQ(headerField(file, 72), 1u) << "one DIFAT sector";
    }

    MemoryStream container(file);
    CompoundFile compound;
    ASSERT_TRUE(compound.open(container, file.size()));
    ASSERT_TRUE(compound.hasStream(name));
    const auto reader = compound.openStream(name);
    ASSERT_NE(reader, nullptr);
    Bytes back(size);
    // All size bytes are delivered in one read, after which the stream reports its end.
    EXPECT_EQ(reader->read(back.data(), back.size()), size);
    EXPECT_EQ(back, stream);
    EXPECT_TRUE(reader->atEnd());
    EXPECT_EQ(model::currentError(), ErrorCode::None);
}

// The sizes repeat kSizes; combined with two names this gives 14 instances.
INSTANTIATE_TEST_SUITE_P(Sizes, RoundTripTest,
                         ::testing::Combine(::testing::Values(0u, 1u, 4095u, 4096u, 4097u,
                                                              100u << 10, kEightMegabytes),
                                            ::testing::Values(u"Workbook", u"Book")),
                         [](const auto& info) {
                             // Instances are named name_size, such as Workbook_4096.
                             return ascii(std::get<1>(info.param)) + "_" +
                                    std::to_string(std::get<0>(info.param));
                         });

// olefile is stricter than our reader: with raise_defects it refuses even a doubtful table.
TEST_F(CompoundWriterTest, OlefileReadsTheFilesWritten) {
    // The check needs python3 with the olefile module, and is skipped without them.
    if (test::runShell("/usr/bin/python3 -c 'import olefile' 2>/dev/null").status != 0)
        GTEST_SKIP() << "no olefile for /usr/bin/python3";
    test::ScratchFolder folder;
    std::string arguments;
    // For each size the raw data goes to base.bin and the compound file to base.xls, and base is
    // passed to the script.
    for (std::size_t size : kSizes) {
        const std::string base = folder.pathOf(std::to_string(size));
        test::putFile(base + ".bin", pattern(size));
        test::putFile(base + ".xls", compoundFile(u"Workbook", pattern(size)));
        arguments += " " + base;
    }
    // The script asserts each file is a compound file, that its only entry is Workbook and that
    // the stream equals the .bin file, then prints ok.
    const std::string script =
        "import olefile, sys\n"
        "for base in sys.argv[1:]:\n"
        "    assert olefile.isOleFile(base + '.xls'), base\n"
        "    ole = olefile.OleFileIO(base + '.xls', raise_defects=olefile.DEFECT_POTENTIAL)\n"
        "    assert ole.listdir() == [['Workbook']], ole.listdir()\n"
        "    assert ole.openstream('Workbook').read() == open(base + '.bin', 'rb').read(), base\n"
        "print('ok')\n";
    test::putFile(folder.pathOf("check.py"), script);
    const auto run =
        test::runShell("/usr/bin/python3 " + folder.pathOf("check.py") + arguments + " 2>&1");
    EXPECT_EQ(run.status, 0) << run.output;
    // Any extra output, such as a warning merged by 2>&1, fails the comparison.
    EXPECT_EQ(run.output, "ok\n");
}

// A stream that takes a number of bytes and then refuses more, optionally saying why.
class RefusingStream final : public ByteStream {
public:
    // left_ is how many more bytes put will accept; reason_ is the code set on refusal, None for
    // none.
    RefusingStream(std::size_t accepted, ErrorCode reason) : left_(accepted), reason_(reason) {}

protected:
    // A chunk is taken only if it fits whole in what is left; a chunk that would cross the limit
    // is refused entirely, so a refused write keeps none of it.
    bool put(const std::uint8_t*, std::size_t count) override {
        if (count <= left_) {
            left_ -= count;
            return true;
        }
        // With no reason given, put returns false without setting a code, and the cases then
        // expect FileWrite to be pending.
        if (reason_ != ErrorCode::None)
            model::setError(reason_);
        return false;
    }
    // Only writing is exercised: reads deliver nothing and every seek succeeds.
    std::size_t get(std::uint8_t*, std::size_t) override { return 0; }
    bool moveTo(std::uint32_t) override { return true; }

private:
    std::size_t left_;
    ErrorCode reason_;
};

// streamSize is the data written, accepted the bytes the stream takes before refusing, buffered
// whether buffering is on, reason the code the stream sets on refusal and pending the code
// expected after the write fails.
struct Refusal {
    std::size_t streamSize;
    std::size_t accepted;
    bool buffered;
    ErrorCode reason;
    ErrorCode pending;
};

class RefusedWriteTest : public CompoundWriterTest,
                         public ::testing::WithParamInterface<Refusal> {};

// The write must fail, and the pending code must be the stream's reason if it gave one, else
// FileWrite.
TEST_P(RefusedWriteTest, FailsWithTheStreamsCode) {
    const Refusal refusal = GetParam();
    RefusingStream out(refusal.accepted, refusal.reason);
    if (refusal.buffered)
        out.beginBuffering();
    EXPECT_FALSE(writeCompoundFile(out, u"Workbook", pattern(refusal.streamSize)));
    EXPECT_EQ(model::currentError(), refusal.pending);
}

// The last two fail only when the buffer is passed on: a small file fits in it whole.
constexpr Refusal kRefusals[] = {
    {200000, 0, false, ErrorCode::None, ErrorCode::FileWrite},
    {200000, 512, false, ErrorCode::None, ErrorCode::FileWrite},
    {200000, 100000, false, ErrorCode::DiskFull, ErrorCode::DiskFull},
    {200000, 65536, true, ErrorCode::DiskFull, ErrorCode::DiskFull},
    {100, 0, true, ErrorCode::None, ErrorCode::FileWrite},
    {100, 0, true, ErrorCode::DiskFull, ErrorCode::DiskFull},
};
// Instances are named by index, Case0 to Case5.
INSTANTIATE_TEST_SUITE_P(Refusals, RefusedWriteTest, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

} // namespace
} // namespace vexa::io
