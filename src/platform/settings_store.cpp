/*
 * Keeps settings in a map keyed by (key, name) pairs and stores that map as a tab-separated text
 * file. The constructor reads the whole file at once, splits it into lines and hands each line to
 * readLine, which parses four fields and stores valid entries through set; bad lines are dropped
 * without notice. find and set work only on the map in memory, so changes reach the disk only when
 * save writes every entry, in map order, into a replacement file that is then committed over the
 * old one.
 */
#include "settings_store.h"

#include "platform.h"

#include <charconv>
#include <cstdlib>
#include <optional>

namespace vexa::platform {
namespace {

// A settings file larger than this is not one this program wrote.
constexpr std::size_t kMaxSettingsFile = 64 * 1024 * 1024;

constexpr std::string_view kNumberType = "number";
constexpr std::string_view kBytesType = "bytes";
// Written as the file's first line, and skipped on reading because it starts with '#'.
constexpr std::string_view kHeader =
    "# Settings of tovi and vexa: KEY<TAB>NAME<TAB>number<TAB>DECIMAL or "
    "KEY<TAB>NAME<TAB>bytes<TAB>HEX\n";
constexpr std::string_view kHexDigits = "0123456789abcdef";

// Only lowercase digits are accepted, which is what valueText writes; 'A' to 'F' give -1, so a
// value spelled with them is dropped.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// An odd length is rejected; "0aff" gives {0x0a, 0xff}, and an empty string gives an empty vector,
// which is a valid stored value.
std::optional<std::vector<std::uint8_t>> bytesFromHex(std::string_view hex) {
    if (hex.size() % 2 != 0)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = hexValue(hex[i]);
        const int low = hexValue(hex[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return bytes;
}

std::optional<std::int32_t> numberFromText(std::string_view text) {
    std::int32_t number = 0;
    // from_chars rejects leading spaces and '+' and reports a range error for text outside int32,
    // such as "2147483648"; the end check rejects trailing text such as "12x".
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return number;
}

// The next tab-separated field, taken off the front of the line.
std::string_view takeField(std::string_view& line) {
    const std::size_t tab = line.find('\t');
    const std::string_view field = line.substr(0, tab);
    // With no tab left, the whole rest is the field and line becomes empty, which is how readLine
    // tells that no fifth field followed.
    line = tab == std::string_view::npos ? std::string_view{} : line.substr(tab + 1);
    return field;
}

// The type word and the value are joined by a tab, e.g. -3 gives "number\t-3" and {0x0a, 0xff}
// gives "bytes\t0aff"; readLine reads both back to the same value.
std::string valueText(const SettingValue& value) {
    if (const auto* number = std::get_if<std::int32_t>(&value))
        return std::string(kNumberType) + '\t' + std::to_string(*number);
    std::string text(kBytesType);
    text += '\t';
    for (const std::uint8_t byte : std::get<std::vector<std::uint8_t>>(value)) {
        text += kHexDigits[byte >> 4];
        text += kHexDigits[byte & 0x0F];
    }
    return text;
}

std::string fileContent(const std::map<std::pair<std::string, std::string>, SettingValue>& values) {
    std::string content(kHeader);
    // The map iterates sorted by key, then by name, so the order of lines stays the same from one
    // save to the next.
    for (const auto& [where, value] : values)
        content += where.first + '\t' + where.second + '\t' + valueText(value) + '\n';
    return content;
}

} // namespace

std::string SettingsStore::userPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // The first-character test also rejects an empty or relative value: XDG_CONFIG_HOME=/x gives
    // "/x/tovi/settings", while "x" falls back to HOME.
    if (config != nullptr && config[0] == '/')
        return std::string(config) + "/tovi/settings";
    const char* home = std::getenv("HOME");
    // An empty path makes read load nothing and makes save fail.
    if (home == nullptr || home[0] == '\0')
        return {};
    return std::string(home) + "/.config/tovi/settings";
}

SettingsStore::SettingsStore(std::string path) : path_(std::move(path)) {
    // read runs inside this scope so that a missing or unreadable file, which the constructor
    // treats as an empty store, leaves no error pending, as the header promises.
    const model::PendingErrorScope quiet(model::PendingErrorScope::WhileActing::ClearPending);
    read();
}

void SettingsStore::read() {
    if (path_.empty())
        return;
    File file = openForReading(path_);
    if (!file.isOpen())
        return;
    std::string content;
    char chunk[16384];
    for (std::size_t got = file.read(chunk, sizeof chunk); got > 0;
         got = file.read(chunk, sizeof chunk)) {
        content.append(chunk, got);
        // The size is checked after each chunk, so reading stops at most one chunk past the limit,
        // and no line is parsed at all.
        if (content.size() > kMaxSettingsFile)
            return;
    }
    std::string_view rest(content);
    // Lines are split on '\n' only, so a '\r' before it stays in the value field, fails to parse
    // and drops the line; the last line may lack a line end.
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        readLine(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    }
}

void SettingsStore::readLine(std::string_view line) {
    if (line.starts_with('#'))
        return;
    const std::string_view key = takeField(line);
    const std::string_view name = takeField(line);
    const std::string_view type = takeField(line);
    const std::string_view text = takeField(line);
    // A blank line yields an empty key and is skipped; any text after a fourth tab leaves line
    // non-empty and drops the line.
    if (key.empty() || name.empty() || !line.empty())
        return;
    // A type other than the two known words is ignored; if a key and name occur twice, the later
    // line wins because set replaces.
    if (type == kNumberType) {
        if (const auto number = numberFromText(text))
            set(std::string(key), std::string(name), *number);
    } else if (type == kBytesType) {
        if (auto bytes = bytesFromHex(text))
            set(std::string(key), std::string(name), std::move(*bytes));
    }
}

const SettingValue* SettingsStore::find(const std::string& key, const std::string& name) const {
    const auto found = values_.find({key, name});
    return found == values_.end() ? nullptr : &found->second;
}

void SettingsStore::set(const std::string& key, const std::string& name, SettingValue value) {
    values_.insert_or_assign({key, name}, std::move(value));
}

bool SettingsStore::save() const {
    if (path_.empty()) {
        // No file operation runs that could report the failure, so the error is set here.
        model::setError(model::ErrorCode::FileWrite);
        return false;
    }
    ReplacementFile replacement;
    if (!replacement.create(path_))
        return false;
    const std::string content = fileContent(values_);
    // After a failed write the replacement is abandoned, so the old file is left as it was.
    if (!replacement.file().write(content.data(), content.size())) {
        replacement.abandon();
        return false;
    }
    return replacement.commit();
}

} // namespace vexa::platform
