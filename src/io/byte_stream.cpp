/*
 * Buffers bytes between callers and the put, get and moveTo primitives, and keeps position_ as the
 * offset callers see. One buffer serves both directions: fill_ counts written bytes not yet put,
 * while cursor_ and valid_ mark unread bytes fetched ahead. Each read, seek or atEnd first flushes
 * pending writes, and each write or seek first drops read-ahead. After startTransform, bytes are
 * reversibly altered on the way out and restored on the way in. A failure sets failed_ and reports
 * an error code; from then on writes and seeks stop, and reads give zeroed bytes.
 */
#include "io.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vexa::io {

using model::ErrorCode;

ByteStream::~ByteStream() {
    endBuffering();
}

void ByteStream::fail(ErrorCode code) {
    // failed_ stays set, since nothing in this file clears it.
    failed_ = true;
    model::setError(code);
}

// ---- buffering ------------------------------------------------------------------------------

void ByteStream::beginBuffering() {
    // A second call keeps the existing buffer and what it holds.
    if (buffer_)
        return;
    // The larger size is tried first, then the fallback. Both use nothrow, so if both fail buffer_
    // stays null and the stream runs unbuffered with capacity_ 0.
    for (std::size_t size : {kTransferBufferSize, kFallbackTransferBufferSize}) {
        buffer_ = new (std::nothrow) std::uint8_t[size];
        if (buffer_) {
            capacity_ = size;
            return;
        }
    }
}

void ByteStream::endBuffering() {
    delete[] buffer_;
    buffer_ = nullptr;
    // Zeroing capacity_ sends later reads and writes straight to get and put.
    capacity_ = fill_ = cursor_ = valid_ = 0;
}

void ByteStream::flush() {
    if (fill_ == 0)
        return;
    const std::size_t count = fill_;
    // fill_ is cleared before put, so a failed put is not retried. Once failed_ is set, pending
    // bytes are dropped without any put.
    fill_ = 0;
    if (!failed_ && !put(buffer_, count))
        fail(ErrorCode::FileWrite);
}

void ByteStream::dropReadAhead() {
    cursor_ = valid_ = 0;
}

void ByteStream::seek(std::uint32_t position) {
    // Pending writes belong at the old offset and read-ahead bytes came from it, so both are
    // settled before moving.
    flush();
    dropReadAhead();
    if (failed_)
        return;
    if (!moveTo(position)) {
        fail(ErrorCode::FileRead);
        return;
    }
    // After a failed move, position_ keeps its old value.
    position_ = position;
}

// ---- writing --------------------------------------------------------------------------------

void ByteStream::write(const void* bytes, std::size_t count) {
    if (count == 0 || failed_)
        return;
    // Bytes read ahead lie beyond the position: go back to it before writing.
    if (valid_ > 0)
        seek(position_);
    const auto* from = static_cast<const std::uint8_t*>(bytes);
    if (transform_)
        writeTransformed(from, count);
    else
        writePlain(from, count);
    // position_ advances by the full count even if a put failed, because failure shows only
    // through failed_.
    position_ += static_cast<std::uint32_t>(count);
}

void ByteStream::writePlain(const std::uint8_t* bytes, std::size_t count) {
    // When there is no buffer or the block is larger than it, pending bytes go out first to keep
    // the order on disk, and then the block is put directly.
    if (capacity_ == 0 || count > capacity_) {
        flush();
        if (!failed_ && !put(bytes, count))
            fail(ErrorCode::FileWrite);
        return;
    }
    // Here count is at most capacity_, so flushing first always leaves room for the block.
    if (fill_ + count > capacity_)
        flush();
    std::memcpy(buffer_ + fill_, bytes, count);
    fill_ += count;
}

// The transform works on a scratch copy, 1024 bytes at a time, so the caller's bytes stay.
void ByteStream::writeTransformed(const std::uint8_t* bytes, std::size_t count) {
    std::uint8_t scratch[1024];
    while (count > 0 && !failed_) {
        const std::size_t piece = std::min(count, sizeof scratch);
        // With k1_ 0x0F and k2_ 0x02, byte 0x10 becomes (0x10^0x0F)+2 = 0x21. The sum wraps modulo
        // 256.
        for (std::size_t i = 0; i < piece; ++i)
            scratch[i] = static_cast<std::uint8_t>((bytes[i] ^ k1_) + k2_);
        writePlain(scratch, piece);
        bytes += piece;
        count -= piece;
    }
}

void ByteStream::writeRecord(std::uint16_t type, std::uint16_t length, const void* data) {
    // The header goes through write, so it is buffered and transformed like the data. data must
    // hold length bytes.
    const RecordHeader header{type, length};
    write(&header, sizeof header);
    write(data, length);
}

void ByteStream::writeAt(std::uint32_t position, const void* bytes, std::size_t count) {
    // The offset is restored afterwards, and the two seeks settle any pending and read-ahead
    // bytes.
    const std::uint32_t back = position_;
    seek(position);
    write(bytes, count);
    seek(back);
}

// Encoded a chunk at a time, so that a long text costs a few writes rather than one a unit.
void ByteStream::writeText(std::u16string_view text) {
    constexpr std::size_t kChunkUnits = 256;
    std::uint8_t bytes[2 * kChunkUnits];
    while (!text.empty()) {
        const std::size_t units = std::min(text.size(), kChunkUnits);
        for (std::size_t i = 0; i < units; ++i) {
            // Each unit is stored low byte first; for example, 0x20AC becomes 0xAC, 0x20.
            bytes[2 * i] = static_cast<std::uint8_t>(text[i] & 0xFF);
            bytes[2 * i + 1] = static_cast<std::uint8_t>(text[i] >> 8);
        }
        write(bytes, 2 * units);
        text.remove_prefix(units);
    }
}

void ByteStream::writeLine(std::u16string_view text) {
    writeText(text);
    // Lines end with carriage return and line feed, each written as one UTF-16 unit.
    writeText(u"\r\n");
}

void ByteStream::startTransform(std::uint8_t k1, std::uint8_t k2) {
    // Read-ahead bytes are restored only when handed out, so any fetched before this call are
    // restored too. Bytes already written keep the form they had.
    transform_ = true;
    k1_ = k1;
    k2_ = k2;
}

// ---- reading --------------------------------------------------------------------------------

std::size_t ByteStream::takeBuffered(std::uint8_t* bytes, std::size_t count) {
    // valid_ - cursor_ is the unread read-ahead. The result is how many bytes were copied and may
    // be 0.
    const std::size_t take = std::min(count, valid_ - cursor_);
    if (take > 0) {
        std::memcpy(bytes, buffer_ + cursor_, take);
        cursor_ += take;
    }
    return take;
}

std::size_t ByteStream::readAvailable(std::uint8_t* bytes, std::size_t count) {
    if (count == 0 || failed_)
        return 0;
    // Pending writes go out first so that get sees them.
    flush();
    std::size_t done = takeBuffered(bytes, count);
    // A remainder at least the buffer's size is read straight into the caller's memory. A smaller
    // one refills the buffer once, so a short get leaves done below count.
    if (done < count && (capacity_ == 0 || count - done >= capacity_)) {
        done += get(bytes + done, count - done);
    } else if (done < count) {
        cursor_ = 0;
        valid_ = get(buffer_, capacity_);
        done += takeBuffered(bytes + done, count - done);
    }
    // Bytes stay in stored form until here, whether they came through the buffer or directly, so
    // the whole span is restored at once.
    untransform(bytes, done);
    position_ += static_cast<std::uint32_t>(done);
    return done;
}

std::size_t ByteStream::read(void* bytes, std::size_t count) {
    auto* to = static_cast<std::uint8_t*>(bytes);
    if (count == 0)
        return 0;
    const std::uint32_t start = position_;
    // A short read counts as failure: the caller's bytes are zeroed, position_ goes back to where
    // the read began, and 0 is returned, so partial data is never handed out.
    if (failed_ || readAvailable(to, count) < count) {
        std::memset(to, 0, count);
        position_ = start;
        fail(ErrorCode::FileRead);
        return 0;
    }
    return count;
}

bool ByteStream::atEnd() {
    flush();
    if (failed_)
        return true;
    if (cursor_ < valid_)
        return false;
    // With a buffer, peeking refills it, and the fetched bytes stay there for the next read.
    if (capacity_ > 0) {
        cursor_ = 0;
        valid_ = get(buffer_, capacity_);
        return valid_ == 0;
    }
    // Without a buffer, one byte is fetched and the stream is moved back to position_, so the byte
    // is not lost.
    std::uint8_t next = 0;
    if (get(&next, 1) == 0)
        return true;
    if (!moveTo(position_))
        fail(ErrorCode::FileRead);
    return false;
}

// This undoes writeTransformed's step in reverse order: subtract k2_, then xor k1_. For example,
// 0x21 becomes 0x1F, then 0x10.
void ByteStream::untransform(std::uint8_t* bytes, std::size_t count) const {
    if (!transform_)
        return;
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>((bytes[i] - k2_) ^ k1_);
}

bool ByteStream::readRecord(std::uint16_t& type, std::uint16_t& length,
                            std::span<std::uint8_t> buffer) {
    RecordHeader header{0, 0};
    read(&header, sizeof header);
    type = header.type;
    length = header.length;
    // type and length are set even when the read failed; in that case read has zeroed the header,
    // so both are 0.
    if (failed_)
        return false;
    // A body longer than the caller's buffer fails the stream without being read.
    if (length > buffer.size()) {
        fail(ErrorCode::FileRead);
        return false;
    }
    read(buffer.data(), length);
    return !failed_;
}

char16_t ByteStream::readChar() {
    return 0;
}

bool ByteStream::readLine(std::u16string& line, std::size_t limit) {
    line.clear();
    char16_t unit = readChar();
    if (unit == 0)
        return false;
    for (; unit != 0 && unit != u'\n'; unit = readChar()) {
        if (unit != u'\r' && line.size() < limit)
            line += unit;
    }
    return true;
}

} // namespace vexa::io
