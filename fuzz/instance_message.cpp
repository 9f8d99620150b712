// Arbitrary bytes as a second start of the program may send them over the local socket: the
// decoder must answer Complete, Incomplete or Invalid without reading past the input, and a
// complete message must be one of the two tags with a bounded absolute path that encodes back
// to the bytes it was read from.

#include "engine/lifecycle.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using vexa::engine::DecodedMessage;
    const std::span<const std::uint8_t> bytes(data, size);
    const DecodedMessage decoded = vexa::engine::decodeInstanceMessage(bytes);
    if (decoded.status != DecodedMessage::Status::Complete)
        return 0;
    if (decoded.size > size || decoded.message.path.size() > vexa::engine::kMaxInstancePath)
        std::abort();
    const std::vector<std::uint8_t> encoded = vexa::engine::encodeInstanceMessage(decoded.message);
    if (encoded.size() != decoded.size ||
        !std::equal(encoded.begin(), encoded.end(), bytes.begin()))
        std::abort();
    return 0;
}
