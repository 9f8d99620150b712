#pragma once
// Writing an OLE compound file that holds one stream in its root storage: the stream is built
// in memory first (writers patch offsets in it), and the sectors, the allocation tables, the
// mini stream (for a stream under 4096 bytes) and the directory are laid out when it is
// written out.

#include "io.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace vexa::io {

// Writes a whole compound file with 512-byte sectors whose root storage holds one stream of
// that name and content, and flushes the stream. Failures leave their code pending (14 write,
// 48 disk full).
bool writeCompoundFile(ByteStream& out, std::u16string_view streamName,
                       std::span<const std::uint8_t> stream);

} // namespace vexa::io
