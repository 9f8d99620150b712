#pragma once
// The steps every document format shares when a whole file is opened or saved under the
// document lock: readers share a file, a writer holds it alone; a save goes through a
// replacement file, so that a failure never harms the previous file; a failed open leaves a
// new empty workbook with the failure pending.

#include "io.h"

#include "model/model.h"
#include "platform/platform.h"

#include <cstdint>
#include <functional>
#include <string>

namespace vexa::io {

// Reads the file into a workbook made without sheets, which becomes the current one. On
// success the workbook takes the path and the lock is shared on the file; on failure the
// code is pending and the current workbook is a new empty one. `read` gets the file's stream
// (unbuffered) and size.
bool openDocument(const std::string& path, platform::DocumentLock& lock,
                  const std::function<bool(model::Workbook&, FileStream&, std::uint64_t)>& read);

// Writes the file through a replacement file with `write`, which gets its stream (buffered).
// On success the workbook takes the path and the lock is exclusive on the new file; on
// failure the previous file stays as it was and the lock goes back to it.
bool saveDocument(model::Workbook& book, const std::string& path, platform::DocumentLock& lock,
                  const std::function<bool(ByteStream&)>& write);

} // namespace vexa::io
