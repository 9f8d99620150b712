/*
 * Connects ByteStream to a platform file and decodes text for readChar. put, get and moveTo pass
 * straight to the file. readChar pulls its own 2048-byte blocks through readAvailable, and the
 * first block decides the encoding once.
 */
#include "io.h"

namespace vexa::io {

bool FileStream::put(const std::uint8_t* bytes, std::size_t count) {
    return file_.write(bytes, count);
}

std::size_t FileStream::get(std::uint8_t* bytes, std::size_t count) {
    return file_.read(bytes, count);
}

bool FileStream::moveTo(std::uint32_t position) { return file_.seek(position); }

// Runs when the raw block is used up or not yet read. It answers false when no text byte remains,
// and on the first block a leading FF FE is skipped.
bool FileStream::refillText() {
    rawCount_ = readAvailable(raw_, sizeof raw_);
    rawCursor_ = 0;
    if (encoding_ == TextEncoding::Unknown) {
        const bool mark = rawCount_ >= 2 && raw_[0] == 0xFF && raw_[1] == 0xFE;
        encoding_ = mark ? TextEncoding::Utf16 : TextEncoding::Bytes;
        rawCursor_ = mark ? 2 : 0;
    }
    return rawCursor_ < rawCount_;
}

bool FileStream::nextTextByte(std::uint8_t& byte) {
    if (rawCursor_ >= rawCount_ && !refillText())
        return false;
    byte = raw_[rawCursor_++];
    return true;
}

char16_t FileStream::readChar() {
    if (encoding_ == TextEncoding::Unknown && !refillText())
        return 0;
    std::uint8_t low = 0;
    std::uint8_t high = 0;
    if (!nextTextByte(low))
        return 0;
    if (encoding_ == TextEncoding::Bytes)
        return low;
    if (!nextTextByte(high))
        return 0;
    // The low byte comes first: bytes 0x41 0x00 give u'A'. A lone trailing byte is read as the end
    // of the text.
    return static_cast<char16_t>(low | (high << 8));
}

} // namespace vexa::io
