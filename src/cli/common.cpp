/*
 * Shared helpers of the vexa commands. They report failures, usage errors and warnings on stderr,
 * read whole files or standard input through raw descriptors, split text into lines, and watch
 * standard output. Messages built from the model's pending error clear that error, so it is
 * reported only once. outputError keeps the errno of the first failed write, so finishOutput can
 * still name the reason after later calls have changed errno. Password options take the password
 * directly or from a one-line file, and checkPassword then tests it for UTF-8, length and
 * emptiness.
 */
#include "cli.h"

#include "model/model.h"
#include "platform/platform.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <unistd.h>

namespace vexa::cli {
namespace {

// The errno of the first failed write to standard output.
int outputError = 0;

// Reads to the end; false with errno set when the system refused.
bool readAll(int descriptor, std::string& bytes) {
    // The descriptor is read in 64 KiB chunks until a read answers 0 at end of input.
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        // A read interrupted by a signal is retried; any other error returns false and leaves
        // errno for the caller's message.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

// The first line of a password file, its newline dropped; a second line is refused so that a
// file of another kind is not taken for a password.
bool readPasswordFile(const std::string& path, std::string& password, std::string& problem) {
    std::string bytes;
    if (path == "-") {
        if (!readAll(STDIN_FILENO, bytes)) {
            problem = std::string("cannot read the standard input: ") + std::strerror(errno);
            return false;
        }
    } else if (!readInputFile(path, bytes, problem)) {
        return false;
    }
    // Only one trailing LF is dropped, together with a CR just before it: "pw\r\n" gives "pw",
    // while "pw\n\n" keeps an LF and is refused below.
    if (bytes.ends_with('\n')) {
        bytes.pop_back();
        if (bytes.ends_with('\r'))
            bytes.pop_back();
    }
    if (bytes.find('\n') != std::string::npos) {
        problem = "the password file '" + path + "' holds more than one line";
        return false;
    }
    password = std::move(bytes);
    return true;
}

// Valid UTF-8 is exactly what survives the round trip through UTF-16 unchanged: the decoder
// replaces every malformed sequence.
bool validUtf8(std::string_view text) {
    return model::utf8FromUtf16(model::utf16FromUtf8(text)) == text;
}

} // namespace

int usageError(const std::string& message) {
    std::cerr << "vexa: " << message << "\nTry 'vexa --help'.\n";
    return 2;
}

int failure(const std::string& message) {
    std::cerr << "vexa: " << message << '\n';
    return 1;
}

void warning(const std::string& message) {
    std::cerr << "vexa: warning: " << message << '\n';
}

int failure() {
    const model::ErrorCode code = model::currentError();
    model::clearError();
    // With no pending error the message is just "failed".
    return failure(code == model::ErrorCode::None ? std::string("failed") : model::errorText(code));
}

std::string fileProblem(std::string_view doing, const std::string& path) {
    const model::ErrorCode code = model::currentError();
    const int systemError = model::currentSystemError();
    model::clearError();
    // The system's errno text comes first, then the error code's message, then "failed".
    const std::string reason = systemError != 0                 ? std::strerror(systemError)
                               : code == model::ErrorCode::None ? std::string("failed")
                                                                : model::errorText(code);
    return "cannot " + std::string(doing) + " '" + path + "': " + reason;
}

int fileFailure(std::string_view doing, const std::string& path) {
    return failure(fileProblem(doing, path));
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    // A trailing LF adds no empty last line: "a\nb\n" gives "a" and "b", while "a\n\nb" keeps the
    // empty middle line. Empty text gives no lines.
    for (std::size_t start = 0; start < text.size();) {
        // When there is no further LF, npos is clamped to the text's size, so the rest of the text
        // becomes the last line.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string line = text.substr(start, end - start);
        if (line.ends_with('\r'))
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

bool readInputFile(const std::string& path, std::string& bytes, std::string& problem) {
    // The error is cleared first, so fileProblem reports only this open's failure.
    model::clearError();
    const platform::File file = platform::openForReading(path);
    if (!file.isOpen()) {
        problem = fileProblem("read", path);
        return false;
    }
    if (!readAll(file.descriptor(), bytes)) {
        problem = "cannot read '" + path + "': " + std::strerror(errno);
        return false;
    }
    return true;
}

bool outputFailed() {
    if (std::cout.good() && !std::ferror(stdout))
        return false;
    if (outputError == 0)
        outputError = errno != 0 ? errno : EIO;
    return true;
}

int finishOutput(int status) {
    // An output longer than the stream's buffer may have failed already: errno still holds
    // that write's reason, which a flush of the failed stream would not set again.
    if (!outputFailed()) {
        // errno is zeroed so that a failure during this flush is not confused with a stale value.
        errno = 0;
        std::cout.flush();
        std::fflush(stdout);
    }
    // This second check catches a failure that the flush itself just caused.
    if (!outputFailed())
        return status;
    return failure(std::string("cannot write the output: ") + std::strerror(outputError));
}

std::optional<int> passwordOption(int argc, char** argv, int& i,
                                  std::optional<std::string>& password) {
    const std::string_view option = argv[i];
    if (option != "--password" && option != "--password-file")
        return std::nullopt;
    // A missing value is a usage error (status 2), while a password file that cannot be read below
    // fails with status 1.
    if (i + 1 >= argc)
        return usageError(std::string(option) +
                          (option == "--password" ? " needs a password" : " needs a file"));
    const std::string value = argv[++i];
    if (option == "--password") {
        password = value;
        return 0;
    }
    std::string read;
    std::string problem;
    if (!readPasswordFile(value, read, problem))
        return failure(problem);
    password = std::move(read);
    return 0;
}

int checkPassword(const std::optional<std::string>& password, bool saving) {
    if (!password)
        return 0;
    if (!validUtf8(*password))
        return usageError("the password is not valid UTF-8");
    // The length is counted in UTF-16 code units, so a character outside the Basic Multilingual
    // Plane counts as two.
    if (model::utf16FromUtf8(*password).size() > std::size_t{model::kMaxPasswordLength})
        return usageError("the password is longer than " +
                          std::to_string(model::kMaxPasswordLength) +
                          " characters, the most a file keeps");
    // An empty password is refused only when saving; when opening a file it passes.
    if (saving && password->empty())
        return usageError("an empty password protects nothing; leave the password out");
    return 0;
}

} // namespace vexa::cli
