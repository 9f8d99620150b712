#pragma once
// Running a command line through the shell as another tool would, for the process tests.

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace vexa::test {

struct Outcome {
    std::string output;
    int status = -1; // the exit status; -1 when the command did not exit normally
};

// Runs a command line (already quoted for the shell); the output read is what its
// redirections leave on standard output.
inline Outcome runShell(const std::string& command) {
    Outcome run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe))
        run.output += buffer.data();
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace vexa::test
