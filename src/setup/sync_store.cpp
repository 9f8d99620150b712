/*
 * Keeps the registry-like store in files. A Key is only a folder path: the roots build it from
 * storeFolder(), and openKey extends it by a checked backslash path. Value calls read or replace
 * the "="-prefixed file inside that folder. Writes go to a temporary file that is renamed into
 * place, and reads stop at the caller's buffer. openKey, closeKey, setText, enumProfiles and
 * queryText with a non-empty buffer each count one call on the shared failingCall counter before
 * touching the disk.
 */
#include "setup/sync_store.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vexa::setup::sync {

namespace fs = std::filesystem;

namespace {

// Calls left until the simulated failure, with 0 meaning off: after failNthCall(3), two calls
// pass, the third fails, and counting then stops.
unsigned failingCall = 0;

// Counts one call of the interface; true when fault simulation makes it the failing one.
bool simulatedFailure() {
    if (failingCall == 0)
        return false;
    return --failingCall == 0;
}

fs::path absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    if (!value || value[0] != '/')
        return {};
    return value;
}

// $HOME, or the account's home when the variable is unusable: never a folder relative to
// wherever the program was started.
fs::path homeFolder() {
    fs::path home = absoluteVariable("HOME");
    if (home.empty()) {
        const passwd* account = ::getpwuid(::getuid());
        // Without an absolute HOME, the account's home from the password database is used, or "/"
        // when there is no entry.
        home = account && account->pw_dir ? account->pw_dir : "/";
    }
    return home;
}

// A part beginning with "=" would name a value file instead of a key folder, so it is refused
// along with anything that could leave the store.
bool validPart(std::string_view part) {
    return !part.empty() && part != "." && part != ".." && part.front() != '=' &&
           part.find('/') == std::string_view::npos && part.find('\0') == std::string_view::npos;
}

// Appends the parts of a backslash-separated key path; false when one may not be used.
bool appendKeyPath(fs::path& folder, std::string_view path) {
    // An empty path leaves the folder unchanged, which is how openKey with "" opens the parent. A
    // trailing or doubled backslash yields an empty part and fails.
    if (path.empty())
        return true;
    for (;;) {
        const std::size_t cut = path.find('\\');
        if (!validPart(path.substr(0, cut)))
            return false;
        folder /= std::string(path.substr(0, cut));
        if (cut == std::string_view::npos)
            return true;
        path.remove_prefix(cut + 1);
    }
}

bool validValueName(std::string_view name) {
    // Unlike key parts, value names may be empty, "." or start with "=", because the "=" prefix
    // already keeps the file inside the key's folder.
    return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

fs::path valueFile(const Key& key, std::string_view name) {
    return key.folder / ("=" + std::string(name));
}

Result folderState(const fs::path& folder) {
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0)
        return errno;
    return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
}

Result makeFolders(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    return error ? error.value() : folderState(folder);
}

Result writeAll(int file, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(file, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        // A write of zero bytes would loop forever, so it is reported as EIO.
        if (written <= 0)
            return written < 0 ? errno : EIO;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// Writes the whole file beside its final place, then renames it there, so that a reader
// sees the old value or the new one, never a part.
Result replaceFile(const fs::path& target, std::string_view bytes) {
    // The temporary file is made in the target's own folder, so rename stays on one file system
    // and replaces the target in a single step.
    std::string temporary = (target.parent_path() / ".tmp-XXXXXX").string();
    const int file = ::mkstemp(temporary.data());
    if (file < 0)
        return errno;
    Result result = writeAll(file, bytes);
    if (result == 0 && ::fsync(file) != 0)
        result = errno;
    if (::close(file) != 0 && result == 0)
        result = errno;
    if (result == 0 && ::rename(temporary.c_str(), target.c_str()) != 0)
        result = errno;
    // The temporary file remains only after a failed write, sync, close or rename, and it is
    // removed then; after a successful rename, its name no longer exists.
    if (result != 0)
        ::unlink(temporary.c_str());
    return result;
}

Result readAtMost(int file, std::span<char> buffer, std::size_t& count) {
    count = 0;
    while (count < buffer.size()) {
        const ssize_t got = ::read(file, buffer.data() + count, buffer.size() - count);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            break;
        count += static_cast<std::size_t>(got);
    }
    return 0;
}

// Reads the value's bytes into the buffer, keeping its last byte for the terminator; a value
// with more bytes than that (its own terminator aside) does not fit.
Result readValue(const fs::path& file, std::span<char> buffer, std::size_t& count) {
    const int handle = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (handle < 0)
        return errno;
    // With an 8-byte buffer, up to 7 bytes are read first. If all 7 arrive, one more byte is
    // tried: for "abcdefg" plus its zero, that byte is '\0' and the value fits. For "abcdefgh" it
    // is 'h', giving kMoreData with "abcdefg" kept.
    Result result = readAtMost(handle, buffer.first(buffer.size() - 1), count);
    char extra = 0;
    std::size_t more = 0;
    if (result == 0 && count == buffer.size() - 1)
        result = readAtMost(handle, std::span<char>(&extra, 1), more);
    ::close(handle);
    if (result == 0 && more != 0 && extra != '\0')
        result = kMoreData;
    return result;
}

bool profileNumber(const std::string& name, std::uint32_t& number) {
    const char* end = name.data() + name.size();
    // from_chars accepts no sign or spaces. stop == end rejects "12a", and an out-of-range name
    // like "5000000000" sets the error, so such folders are skipped.
    const auto [stop, error] = std::from_chars(name.data(), end, number);
    return !name.empty() && error == std::errc() && stop == end;
}

Result profileNumbers(std::vector<std::uint32_t>& numbers) {
    std::error_code error;
    fs::directory_iterator entries(storeFolder() / "profiles", error);
    if (error)
        return error == std::errc::no_such_file_or_directory ? 0 : error.value();
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        std::uint32_t number = 0;
        std::error_code ignored;
        // A failed type check leaves is_directory false, so that entry is skipped, not reported.
        if (entries->is_directory(ignored) &&
            profileNumber(entries->path().filename().string(), number))
            numbers.push_back(number);
    }
    if (error)
        return error.value();
    std::sort(numbers.begin(), numbers.end());
    return 0;
}

} // namespace

fs::path storeFolder() {
    fs::path config = absoluteVariable("XDG_CONFIG_HOME");
    if (config.empty())
        config = homeFolder() / ".config";
    return config / "tovi-sync";
}

Key machineRoot() {
    return {storeFolder() / "machine"};
}
Key classesRoot() {
    return {storeFolder() / "classes"};
}
Key serviceRoot(unsigned service) {
    return {storeFolder() / "service" / std::to_string(service)};
}
Key profileRoot(std::uint32_t profile, unsigned service) {
    return {storeFolder() / "profiles" / std::to_string(profile) / std::to_string(service)};
}

Result openKey(const Key& parent, std::string_view path, Open how, Key& opened) {
    if (simulatedFailure())
        return kSimulatedFailure;
    fs::path folder = parent.folder;
    if (!appendKeyPath(folder, path))
        return EINVAL;
    const Result result = how == Open::Create ? makeFolders(folder) : folderState(folder);
    if (result == 0)
        opened.folder = std::move(folder);
    return result;
}

Result closeKey(Key& key) {
    if (simulatedFailure())
        return kSimulatedFailure;
    key.folder.clear();
    return 0;
}

Result queryText(const Key& key, std::string_view name, std::span<char> buffer) {
    // An empty buffer cannot hold even the terminator, so it fails before the call is counted.
    if (buffer.empty())
        return kMoreData;
    // The buffer is terminated before anything can fail, so a simulated or validation failure
    // still leaves an empty string.
    buffer[0] = '\0';
    if (simulatedFailure())
        return kSimulatedFailure;
    if (!validValueName(name))
        return EINVAL;
    std::size_t count = 0;
    const Result result = readValue(valueFile(key, name), buffer, count);
    // count is at most buffer.size() - 1, so the terminator always fits; after a failed open it is
    // 0.
    buffer[count] = '\0';
    return result;
}

Result setText(const Key& key, std::string_view name, std::string_view text) {
    if (simulatedFailure())
        return kSimulatedFailure;
    if (!validValueName(name) || text.find('\0') != std::string_view::npos)
        return EINVAL;
    std::string stored(text);
    // The stored zero is the extra byte that readValue accepts when the text exactly fills the
    // reader's buffer.
    stored.push_back('\0');
    return replaceFile(valueFile(key, name), stored);
}

Result enumProfiles(std::uint32_t index, std::uint32_t& profile) {
    if (simulatedFailure())
        return kSimulatedFailure;
    // Each call rescans the folder, so walking n profiles reads it n + 1 times.
    std::vector<std::uint32_t> numbers;
    if (const Result result = profileNumbers(numbers); result != 0)
        return result;
    if (index >= numbers.size())
        return kNoMoreItems;
    profile = numbers[index];
    return 0;
}

void failNthCall(unsigned n) {
    failingCall = n;
}

} // namespace vexa::setup::sync
