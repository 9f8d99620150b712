#pragma once
// Whether a file is well-formed XML, by an independent parser: Debian's python3 and its
// minidom (called by its full path, as another python3 on PATH may lack Debian's modules).

#include "support/process.h"

#include <optional>
#include <string>
#include <unistd.h>

namespace vexa::test {

// None when python3 is not installed: the caller then skips the check.
inline std::optional<bool> wellFormedXml(const std::string& path) {
    constexpr const char* kPython = "/usr/bin/python3";
    if (::access(kPython, X_OK) != 0)
        return std::nullopt;
    const Outcome run =
        runShell(std::string(kPython) +
                 " -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' '" + path +
                 "' 2>&1");
    return run.status == 0;
}

} // namespace vexa::test
