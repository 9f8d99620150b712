#pragma once
// The desktop-sync layer: what the installer needs of a registry and of the synchronisation
// service, kept as a key/value store in files under $XDG_CONFIG_HOME/tovi-sync/ (~/.config
// when the variable is unset or relative).
//
// On disk a key is a folder and a value is a file in it named "=" followed by the value's
// name ("=" alone is the default value); a value's file holds its text and a terminating
// zero. The roots:
//
//   machine/               the local-machine root of the registry
//   classes/               the classes root
//   service/N/             service key N, common to every device partnership
//   profiles/P/N/          service key N of the partnership profile P (a decimal number)
//
// Every call returns 0 or an error number (the errno values of the file system, plus the
// two below), and never throws. Key paths use "\" between their parts; a part may not be
// empty, "." or "..", hold "/" or begin with "=", so that no name reaches outside the store.
//
// Fault simulation: failNthCall(n) makes the nth call from then on fail with
// kSimulatedFailure, counting every call of this interface (opens, queries, writes,
// enumerations and closes). The tovi_setup program sets it from the environment variable
// TOVI_SYNC_FAIL=N.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace vexa::setup::sync {

using Result = int;

// Error numbers beside errno's: a value longer than the reader's buffer, the end of the
// profile list, and the failure that fault simulation gives.
inline constexpr Result kMoreData = 234;
inline constexpr Result kNoMoreItems = 259;
inline constexpr Result kSimulatedFailure = 1117;

// The service keys that the installer writes to.
inline constexpr unsigned kCommonServiceKey = 10;
inline constexpr unsigned kProfileServiceKey = 3;

struct Key {
    std::filesystem::path folder;
};

enum class Open { Existing, Create };

// The store's folder, following the XDG rule.
std::filesystem::path storeFolder();

// The roots; they are always open and need no close.
Key machineRoot();
Key classesRoot();
Key serviceRoot(unsigned service);
Key profileRoot(std::uint32_t profile, unsigned service);

// Opens (or creates, with every missing key on the way) the key at `path` below `parent`;
// an empty path opens the parent itself.
Result openKey(const Key& parent, std::string_view path, Open how, Key& opened);
Result closeKey(Key& key);

// Reads a text value into `buffer`, which always ends terminated within its size: a value
// that does not fit gives kMoreData with its first buffer.size() - 1 bytes. An empty name
// reads the default value.
Result queryText(const Key& key, std::string_view name, std::span<char> buffer);

// Writes a text value (stored with its terminating zero), replacing the old one whole.
Result setText(const Key& key, std::string_view name, std::string_view text);

// The number of the index-th partnership profile in ascending order; kNoMoreItems past the
// last one.
Result enumProfiles(std::uint32_t index, std::uint32_t& profile);

// Test hook: the nth call from now fails (0 turns failures off).
void failNthCall(unsigned n);

} // namespace vexa::setup::sync
