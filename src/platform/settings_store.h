#pragma once
// The settings store: what the programs keep between runs (the global tasks, options) as named
// values grouped under keys, in one small file of the user's configuration folder. The file is
// text, one value a line, so that a user can read it; it is always replaced whole.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vexa::platform {

// A number or a run of bytes.
using SettingValue = std::variant<std::int32_t, std::vector<std::uint8_t>>;

class SettingsStore {
public:
    // $XDG_CONFIG_HOME/tovi/settings, or ~/.config/tovi/settings when XDG_CONFIG_HOME is not an
    // absolute path (the XDG rule); empty when HOME is not known either.
    static std::string userPath();

    // Reads the file at the path. A missing, unreadable or oversized file is an empty store and
    // a line that does not read is left out; no error stays pending.
    explicit SettingsStore(std::string path = userPath());

    // Keys and names are the program's own and hold no tab or line end.
    const SettingValue* find(const std::string& key, const std::string& name) const;
    void set(const std::string& key, const std::string& name, SettingValue value);

    // Replaces the file with every value through a replacement file; false with the error
    // pending when that fails, the old file then unchanged.
    bool save() const;
    const std::string& path() const { return path_; }

private:
    void read();
    void readLine(std::string_view line);

    std::string path_;
    std::map<std::pair<std::string, std::string>, SettingValue> values_;
};

} // namespace vexa::platform
