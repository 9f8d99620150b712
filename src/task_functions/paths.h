#pragma once
// File names as tasks write them. Tasks written for the handheld use backslashes, so both
// separators are accepted; a relative name is resolved against the folder of the document,
// or the current folder when the workbook has no file yet (a new workbook, `vexa run --new`).

#include "model/model.h"

#include <string>
#include <string_view>

namespace vexa::task_functions {

inline constexpr bool isPathSeparator(char16_t c) {
    return c == u'/' || c == u'\\';
}

// The path a task's file name stands for, as the system takes it (UTF-8, "/" separators).
std::string resolvedPath(const model::Workbook& book, std::u16string_view name);

// The parts of a file name, by FileName's type: 2 the folder up to and including the last
// separator, 3 the extension from the first period of the last component on, 1 (any other)
// the last component cut at its first period.
std::u16string fileNamePart(std::u16string_view name, int type);

} // namespace vexa::task_functions
