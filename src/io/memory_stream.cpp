/*
 * Backs a ByteStream with a vector that grows in 1024-byte steps. at_ is the position and
 * highWater_ is the end of the written data, so reads stop at the high-water mark and not at the
 * vector's size.
 */
#include "io.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vexa::io {

MemoryStream::MemoryStream(std::span<const std::uint8_t> bytes)
    : block_(bytes.begin(), bytes.end()), highWater_(bytes.size()) {}

bool MemoryStream::put(const std::uint8_t* bytes, std::size_t count) {
    const std::size_t end = at_ + count;
    if (end > block_.size()) {
        try {
            // Rounds up to the step: writing 10 bytes at 1020 (end 1030) grows the block to 2048.
            block_.resize((end + kGrowStep - 1) / kGrowStep * kGrowStep);
        } catch (const std::bad_alloc&) {
            model::setError(model::ErrorCode::OutOfMemory);
            return false;
        }
    }
    std::memcpy(block_.data() + at_, bytes, count);
    at_ = end;
    highWater_ = std::max(highWater_, end);
    return true;
}

std::size_t MemoryStream::get(std::uint8_t* bytes, std::size_t count) {
    const std::size_t take = at_ < highWater_ ? std::min(count, highWater_ - at_) : 0;
    if (take > 0)
        std::memcpy(bytes, block_.data() + at_, take);
    at_ += take;
    return take;
}

bool MemoryStream::moveTo(std::uint32_t position) {
    // A position past the high-water mark is accepted. get then delivers nothing, and a put there
    // leaves the skipped bytes zero and counts them in the data.
    at_ = position;
    return true;
}

} // namespace vexa::io
