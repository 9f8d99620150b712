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

// How a file becomes the current workbook: a workbook file is read into a workbook without
// sheets and stays bound to its path; an import fills a new workbook of one sheet that stays
// untitled, so that saving it never overwrites the imported file.
enum class OpenAs : std::uint8_t { Document, Import };

// Reads the file into a new workbook, which becomes the current one. On success a document
// takes the path and the lock is shared on the file (an import holds no lock); on failure the
// code is pending and the current workbook is a new empty one. `read` gets the file's stream
// (unbuffered) and size.
bool openDocument(const std::string& path, platform::DocumentLock& lock,
                  const std::function<bool(model::Workbook&, FileStream&, std::uint64_t)>& read,
                  OpenAs as = OpenAs::Document);

// Writes the file through a replacement file with `write`, which gets its stream (buffered).
// On success the workbook takes the path and the lock is exclusive on the new file; on
// failure the previous file stays as it was and the lock goes back to it.
bool saveDocument(model::Workbook& book, const std::string& path, platform::DocumentLock& lock,
                  const std::function<bool(ByteStream&)>& write);

// Writes an export of the workbook through a replacement file, like saveDocument, but leaves
// the workbook bound to its own file and the lock where it was.
bool exportDocument(const std::string& path, const std::function<bool(ByteStream&)>& write);

} // namespace vexa::io
