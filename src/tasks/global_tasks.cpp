/*
 * Turns the workbook's global tasks into one blob of 16-bit units and back, and carries that blob
 * to and from the settings store. entryOf and globalTaskBlob build the blob. tasksFromBlob walks
 * it entry by entry, using taskOf and takeText to read each one. loadGlobalTasks and
 * saveGlobalTasks move it through two store values: a unit count, and the units as little-endian
 * bytes. Reading is all or nothing: one bad entry drops the whole blob, so the book gains every
 * stored task or none.
 */
#include "global_tasks.h"

#include <cstring>
#include <limits>
#include <variant>

namespace vexa::tasks {
namespace {

using model::Task;

// Entry layout in units: length, event, six units of event cells, then the texts.
constexpr std::size_t kEventAt = 1;
constexpr std::size_t kCellsAt = 2;
constexpr std::size_t kCellUnits = sizeof(model::TaskCellsRecord) / sizeof(char16_t);
// With a 12-byte cells record, kCellUnits is 6, so the texts start at unit 8 and the shortest
// entry is 10 units.
constexpr std::size_t kTextsAt = kCellsAt + kCellUnits;
// The fixed units and the name's and the code's terminators.
constexpr std::size_t kShortestEntry = kTextsAt + 2;
// The length slot is one 16-bit unit, so an entry longer than 65535 units cannot state its own
// length.
constexpr std::size_t kLongestEntry = std::numeric_limits<std::uint16_t>::max();

// The store keeps units little-endian, the low byte first.
std::u16string unitsOf(std::span<const std::uint8_t> bytes) {
    // Each pair of bytes makes one unit, low byte first, so bytes 0x34, 0x12 give unit 0x1234; an
    // odd trailing byte is dropped.
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return units;
}

// The inverse of unitsOf: unit 0x1234 becomes bytes 0x34, 0x12.
std::vector<std::uint8_t> bytesOf(std::u16string_view units) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(units.size() * 2);
    for (const char16_t unit : units) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
}

// The length slot at unit 0 is filled last, so it counts itself, the event, the cell units and
// each text with its terminator. A task named "A" with no code and no menu text gives 8 + 2 + 1 =
// 11 units. A task without code stores an empty code text, and one without a menu text stores
// nothing after the code's terminator.
std::u16string entryOf(const Task& task) {
    const model::TaskCellsRecord cells = model::taskCellsRecord(task.cells);
    std::u16string entry(kCellsAt, u'\0');
    entry[kEventAt] = static_cast<char16_t>(task.event);
    // The cells record goes in as its raw bytes, which taskOf turns back with bytesOf and memcpy.
    entry += unitsOf({reinterpret_cast<const std::uint8_t*>(&cells), sizeof cells});
    const auto append = [&entry](std::u16string_view text) {
        entry += text;
        entry += u'\0';
    };
    append(task.name);
    append(task.code.value_or(u""));
    if (task.menuText)
        append(*task.menuText);
    // The size is narrowed to 16 bits here, which is why globalTaskBlob leaves out entries longer
    // than kLongestEntry.
    entry[0] = static_cast<char16_t>(entry.size());
    return entry;
}

// The zero-terminated text at a unit of the entry, moving past it; none without a terminator.
std::optional<std::u16string_view> takeText(std::u16string_view entry, std::size_t& at) {
    const std::size_t end = entry.find(u'\0', at);
    if (end == std::u16string_view::npos)
        return std::nullopt;
    const std::u16string_view text = entry.substr(at, end - at);
    // Moving past the terminator lets successive calls read consecutive texts.
    at = end + 1;
    return text;
}

// Relies on tasksFromBlob having checked that the entry has at least kShortestEntry units, so that
// the event and cell units are in range.
std::optional<Task> taskOf(std::u16string_view entry) {
    Task task;
    const char16_t event = entry[kEventAt];
    // Event numbers above Hold do not read.
    if (event > static_cast<char16_t>(model::TaskEvent::Hold))
        return std::nullopt;
    task.event = static_cast<model::TaskEvent>(event);
    model::TaskCellsRecord record{};
    const std::vector<std::uint8_t> cellBytes = bytesOf(entry.substr(kCellsAt, kCellUnits));
    std::memcpy(&record, cellBytes.data(), sizeof record);
    const std::optional<model::TaskCells> cells = model::taskCellsFromRecord(record);
    std::size_t at = kTextsAt;
    const auto name = takeText(entry, at);
    const auto code = takeText(entry, at);
    // A cells record outside the grid, or a name or code with no terminator inside the entry,
    // fails the whole task.
    if (!cells || !name || !code)
        return std::nullopt;
    task.cells = *cells;
    task.name = *name;
    // An empty code text reads back as no code, matching entryOf's value_or(u"") on saving.
    if (!code->empty())
        task.code = std::u16string(*code);
    // Units past the code are the menu text; anything after its terminator is skipped.
    if (at < entry.size()) {
        const auto menu = takeText(entry, at);
        if (!menu)
            return std::nullopt;
        task.menuText = std::u16string(*menu);
    }
    // Only global tasks are written to the blob, so every task read from it is marked global.
    task.global = true;
    return task;
}

} // namespace

// Once the count reaches 65535, further global tasks are skipped. An entry too long for its length
// unit is skipped without being counted.
std::u16string globalTaskBlob(const model::Workbook& book) {
    std::u16string entries;
    std::uint16_t count = 0;
    for (const Task& task : book.tasks()) {
        if (!task.global || count == std::numeric_limits<std::uint16_t>::max())
            continue;
        const std::u16string entry = entryOf(task);
        if (entry.size() > kLongestEntry)
            continue;
        entries += entry;
        ++count;
    }
    return static_cast<char16_t>(count) + entries;
}

// Starting at unit 1, reads as many entries as the count in unit 0 says. Each stated length must
// be at least the shortest entry and fit in what is left, so a cut-off blob or a length of 0 fails
// the read. Units after the last counted entry are ignored.
std::optional<std::vector<Task>> tasksFromBlob(std::u16string_view blob) {
    if (blob.empty())
        return std::nullopt;
    std::vector<Task> tasks;
    std::size_t at = 1;
    for (std::size_t left = blob[0]; left > 0; --left) {
        // Past the end of the blob the length reads as 0, which the shortest-entry check then
        // rejects.
        const std::size_t length = at < blob.size() ? blob[at] : 0;
        if (length < kShortestEntry || length > blob.size() - at)
            return std::nullopt;
        std::optional<Task> task = taskOf(blob.substr(at, length));
        if (!task)
            return std::nullopt;
        tasks.push_back(std::move(*task));
        at += length;
    }
    return tasks;
}

void loadGlobalTasks(model::Workbook& book, const platform::SettingsStore& store) {
    const auto* length = store.find(kGlobalTasksKey, kGlobalTasksLength);
    const auto* blob = store.find(kGlobalTasksKey, kGlobalTasksBlob);
    if (!length || !blob || !std::holds_alternative<std::int32_t>(*length) ||
        !std::holds_alternative<std::vector<std::uint8_t>>(*blob))
        return;
    const auto units = std::get<std::int32_t>(*length);
    const auto& bytes = std::get<std::vector<std::uint8_t>>(*blob);
    // Only the first units stored in the length value are read; extra stored bytes are ignored,
    // and too few bytes add nothing.
    if (units < 0 || bytes.size() / 2 < static_cast<std::size_t>(units))
        return;
    std::optional<std::vector<Task>> tasks =
        tasksFromBlob(unitsOf(std::span(bytes).first(2 * static_cast<std::size_t>(units))));
    if (!tasks)
        return;
    for (Task& task : *tasks)
        book.tasks().push_back(std::move(task));
}

void saveGlobalTasks(const model::Workbook& book, platform::SettingsStore& store) {
    const std::u16string blob = globalTaskBlob(book);
    store.set(kGlobalTasksKey, kGlobalTasksLength, static_cast<std::int32_t>(blob.size()));
    store.set(kGlobalTasksKey, kGlobalTasksBlob, bytesOf(blob));
    // Declared after both set calls, so the scope covers only store.save().
    const model::PendingErrorScope ignored(model::PendingErrorScope::WhileActing::ClearPending);
    store.save();
}

} // namespace vexa::tasks
