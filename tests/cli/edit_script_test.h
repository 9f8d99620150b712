#pragma once
// What the process tests of `vexa edit` share: a scratch folder, the program run with its
// settings kept there, a script given as -e lines, and the cells of a saved workbook.

#include "support/process.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa::test {

// The script's lines followed by more.
inline std::vector<std::string> withLines(std::vector<std::string> lines,
                                          const std::vector<std::string>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

class EditScriptTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return scratch.pathOf(name); }
    // vexa with its standard output only, unless redirections say otherwise.
    Outcome vexa(const std::string& arguments, const char* redirections = "2>/dev/null") {
        return runShell("XDG_CONFIG_HOME='" + scratch.pathOf("config") + "' " + VEXA_BINARY + " " +
                        arguments + " " + redirections);
    }
    // Runs the lines as one script (each an -e argument, single-quoted for the shell).
    Outcome edit(const std::string& workbook, const std::vector<std::string>& lines,
                 const std::string& options = "") {
        std::string arguments = "edit " + workbook + " " + options;
        for (const std::string& line : lines)
            arguments += " -e '" + line + "'";
        return vexa(arguments);
    }
    std::string cells(const std::string& file) {
        return vexa("cells '" + path(file) + "' --formulas").output;
    }

    ScratchFolder scratch;
};

} // namespace vexa::test
