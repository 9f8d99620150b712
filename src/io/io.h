#pragma once
// The byte-stream layer every file format reads and writes through: buffered streams over a
// plain file or a memory block, the four-byte record framing, text helpers, and the document
// type a file name implies.
//
// Record framing (all integers little-endian):
//   offset  size  meaning
//   0       u16   record type
//   2       u16   data length n
//   4       n     data
//
// Failures set the current ErrorCode (13 read, 14 write, 48 disk full, 15 out of memory) and
// make the stream sticky: later reads fill zeros, answer 0 and do not advance; later writes
// do nothing. A reader can therefore read a whole record and check once.

#include "model/model.h"
#include "platform/platform.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::io {

// ---- Document types -----------------------------------------------------------------------

// The type a path's extension gives: the text from its last "." compared ignoring case with
// ".csv", ".txt", ".dbf", ".pxl", ".xls" and ".xml"; anything else is Native. An ".xls" path
// gives Excel97 until its content says otherwise.
model::FileType fileTypeForPath(std::u16string_view path);

// What a reader or writer tells the user beside success or failure: what it dropped, cut or
// changed on the way (UTF-8 sentences, without a trailing period).
using Warnings = std::vector<std::string>;

// ---- Records --------------------------------------------------------------------------------

struct RecordHeader {
    model::LeUint16 type;
    model::LeUint16 length;
};
static_assert(sizeof(RecordHeader) == 4 && offsetof(RecordHeader, length) == 2);

// Readers pass a record buffer of this size; a longer record is refused with code 13.
inline constexpr std::size_t kRecordBufferSize = 10000;

// ---- Streams --------------------------------------------------------------------------------

inline constexpr std::size_t kTransferBufferSize = 65536;
inline constexpr std::size_t kFallbackTransferBufferSize = 16384;

class ByteStream {
public:
    ByteStream() = default;
    ByteStream(const ByteStream&) = delete;
    ByteStream& operator=(const ByteStream&) = delete;
    virtual ~ByteStream();

    // Flushes, drops what was read ahead, and moves to an absolute position.
    virtual void seek(std::uint32_t position);
    virtual void write(const void* bytes, std::size_t count);
    // Answers count, or 0 when the bytes could not all be delivered (code 13).
    virtual std::size_t read(void* bytes, std::size_t count);
    // Up to count bytes, fewer only at the end of the data; a short read does not fail the
    // stream. For readers that take a file in blocks without knowing its size.
    std::size_t readSome(void* bytes, std::size_t count) {
        return readAvailable(static_cast<std::uint8_t*>(bytes), count);
    }
    // The next UTF-16 unit of a text file; 0 at its end. Streams without text decoding
    // answer 0.
    virtual char16_t readChar();
    // Reads one record into the buffer; false after a failure, including a record longer than
    // the buffer (code 13).
    virtual bool readRecord(std::uint16_t& type, std::uint16_t& length,
                            std::span<std::uint8_t> buffer);
    // Passes buffered bytes on to the underlying file or block.
    virtual void flush();
    // True when no byte follows the position; looks ahead without moving.
    bool atEnd();

    // The transfer buffer: 64 KB, 16 KB when that cannot be had, else none at all.
    void beginBuffering();
    // Releases the buffer without flushing it.
    void endBuffering();

    void writeRecord(std::uint16_t type, std::uint16_t length, const void* data);
    // Overwrites bytes written earlier and comes back to the current position.
    void writeAt(std::uint32_t position, const void* bytes, std::size_t count);
    // The UTF-16 units without a terminator; writeLine adds CR LF.
    void writeText(std::u16string_view text);
    void writeLine(std::u16string_view text);
    // Units from readChar up to LF or the limit, CR and LF dropped; false at the end.
    bool readLine(std::u16string& line, std::size_t limit);

    // The password transform of native files: from now on every byte written becomes
    // ((b XOR k1) + k2) mod 256 and every byte read ((b - k2) mod 256) XOR k1.
    void startTransform(std::uint8_t k1, std::uint8_t k2);
    bool transforming() const { return transform_; }

    std::uint32_t position() const { return position_; }
    bool failed() const { return failed_; }
    std::size_t bufferCapacity() const { return capacity_; }

protected:
    // The underlying file or block. put answers whether every byte was taken (setting its own
    // code first when it knows a better one than 14); get answers how many bytes it delivered.
    virtual bool put(const std::uint8_t* bytes, std::size_t count) = 0;
    virtual std::size_t get(std::uint8_t* bytes, std::size_t count) = 0;
    virtual bool moveTo(std::uint32_t position) = 0;

    // Reads up to count bytes, fewer only at the end of the data; never fails the stream.
    std::size_t readAvailable(std::uint8_t* bytes, std::size_t count);
    void fail(model::ErrorCode code);

private:
    void writeTransformed(const std::uint8_t* bytes, std::size_t count);
    void writePlain(const std::uint8_t* bytes, std::size_t count);
    std::size_t takeBuffered(std::uint8_t* bytes, std::size_t count);
    void dropReadAhead();
    void untransform(std::uint8_t* bytes, std::size_t count) const;

    std::uint8_t* buffer_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t fill_ = 0;   // bytes written into the buffer and not yet passed on
    std::size_t cursor_ = 0; // next unread byte
    std::size_t valid_ = 0;  // bytes the last refill delivered
    std::uint32_t position_ = 0;
    bool failed_ = false;
    bool transform_ = false;
    std::uint8_t k1_ = 0;
    std::uint8_t k2_ = 0;
};

// A stream over a plain file that its caller keeps open.
class FileStream final : public ByteStream {
public:
    explicit FileStream(platform::File& file) : file_(file) {}

    // Decodes UTF-16LE after a byte-order mark, otherwise one character per byte.
    char16_t readChar() override;

protected:
    bool put(const std::uint8_t* bytes, std::size_t count) override;
    std::size_t get(std::uint8_t* bytes, std::size_t count) override;
    bool moveTo(std::uint32_t position) override;

private:
    enum class TextEncoding : std::uint8_t { Unknown, Bytes, Utf16 };
    bool refillText();
    bool nextTextByte(std::uint8_t& byte);

    platform::File& file_;
    TextEncoding encoding_ = TextEncoding::Unknown;
    std::uint8_t raw_[2048] = {};
    std::size_t rawCount_ = 0;
    std::size_t rawCursor_ = 0;
};

// A stream over a growable memory block (clipboard, undo, tests).
class MemoryStream final : public ByteStream {
public:
    MemoryStream() = default;
    // A block holding the bytes, positioned at its start for reading.
    explicit MemoryStream(std::span<const std::uint8_t> bytes);

    // The bytes up to the high-water mark; flush first when buffering.
    std::span<const std::uint8_t> bytes() const { return {block_.data(), highWater_}; }

protected:
    bool put(const std::uint8_t* bytes, std::size_t count) override;
    std::size_t get(std::uint8_t* bytes, std::size_t count) override;
    bool moveTo(std::uint32_t position) override;

private:
    static constexpr std::size_t kGrowStep = 1024;
    std::vector<std::uint8_t> block_;
    std::size_t at_ = 0;
    std::size_t highWater_ = 0;
};

} // namespace vexa::io
