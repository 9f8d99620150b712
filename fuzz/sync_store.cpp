// Arbitrary bytes as the installer's sync store holds them: a key path to create and a value
// to read back. A key may only ever land inside the store, and a read must stay inside its
// buffer and leave it terminated, whatever the file holds.
//
// Input: one byte for the buffer size (1 to 256), the key path up to the first newline, then
// the value's bytes.

#include "setup/sync_store.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace sync = vexa::setup::sync;

// One store per fuzzing process, emptied before every input and removed at the end.
class ScratchStore {
public:
    ScratchStore() {
        std::string pattern = (fs::temp_directory_path() / "sync-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        ::setenv("XDG_CONFIG_HOME", pattern.c_str(), 1);
        folder_ = pattern;
    }
    ~ScratchStore() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    void empty() const {
        std::error_code ignored;
        fs::remove_all(folder_ / "tovi-sync", ignored);
    }

private:
    fs::path folder_;
};

void checkKeyStaysInside(std::string_view path) {
    sync::Key key;
    if (sync::openKey(sync::classesRoot(), path, sync::Open::Create, key) != 0)
        return;
    const fs::path inside = key.folder.lexically_relative(sync::storeFolder());
    if (inside.empty() || *inside.begin() == "..")
        std::abort();
}

void checkBoundedRead(std::string_view value, std::size_t size) {
    sync::Key key;
    if (sync::openKey(sync::machineRoot(), "k", sync::Open::Create, key) != 0)
        std::abort();
    std::ofstream(key.folder / "=", std::ios::binary)
        .write(value.data(), static_cast<std::streamsize>(value.size()));
    std::vector<char> buffer(size + 1, '#');
    sync::queryText(key, "", std::span<char>(buffer).first(size));
    if (buffer[size] != '#' ||
        std::string_view(buffer.data(), size).find('\0') == std::string_view::npos)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    static const ScratchStore store;
    store.empty();
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t newline = rest.find('\n');
    checkKeyStaysInside(rest.substr(0, newline));
    checkBoundedRead(newline == std::string_view::npos ? std::string_view()
                                                       : rest.substr(newline + 1),
                     std::size_t(data[0]) + 1);
    return 0;
}
