/*
 * Rules for the open document's life that the window code calls: file-name handling for the
 * command line, the save dialog and the title, the auto-save decision, the byte format in which a
 * second start hands a path to the running program, and the save and close steps. extensionDot
 * underlies the name, target and title helpers, so all three agree on where an extension starts.
 * Messages are written by encodeInstanceMessage and read by decodeInstanceMessage, which may see
 * them in pieces. closeCheck runs the close tasks before it looks at the modified flag, then saves
 * through saveDocument and saveToTarget.
 */
#include "lifecycle.h"

#include "documents.h"
#include "io/io.h"
#include "model/text.h"
#include "tasks/events.h"

#include <algorithm>

namespace vexa::engine {
namespace {

// Shown as the title of a workbook that has no path yet.
constexpr std::u16string_view kUntitled = u"Tovi";

// The file name's extension starts at its last dot; a dot in a folder name is no extension.
std::size_t extensionDot(std::u16string_view path) {
    const std::size_t slash = path.rfind(u'/');
    const std::size_t nameStart = slash == std::u16string_view::npos ? 0 : slash + 1;
    // Example: in "/a.b/c" the dot is at 2, before the name's start at 5, so there is no
    // extension; in "/x/y.tvf" the dot is at 4. A leading dot, as in "/x/.tvf", counts as an
    // extension.
    const std::size_t dot = path.rfind(u'.');
    return dot == std::u16string_view::npos || dot < nameStart ? std::u16string_view::npos : dot;
}

// Always writes four bytes, lowest first: 0x01020304 becomes 04 03 02 01.
void appendNumber(std::vector<std::uint8_t>& bytes, std::uint32_t number) {
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<std::uint8_t>(number >> shift));
}

// The inverse of appendNumber: it starts at the fourth byte and shifts each lower byte in. The
// caller must make sure four bytes exist from at; decodeInstanceMessage checks kHeaderSize first.
std::uint32_t readNumber(std::span<const std::uint8_t> bytes, std::size_t at) {
    std::uint32_t number = 0;
    for (int i = 3; i >= 0; --i)
        number = (number << 8) | bytes[at + static_cast<std::size_t>(i)];
    return number;
}

// The tag and the path length, four bytes each.
constexpr std::size_t kHeaderSize = 8;

// A front message must carry no path; an open message needs an absolute one with no NUL in it.
bool acceptablePath(InstanceTag tag, std::u16string_view path) {
    if (tag == InstanceTag::BringToFront)
        return path.empty();
    return !path.empty() && path.front() == u'/' && path.find(u'\0') == std::u16string_view::npos;
}

} // namespace

// Example: "\"/docs/a b.tvf\"" gives "/docs/a b.tvf". A missing closing quote leaves the rest as
// it stands, and a line at or over the limit keeps its quotes.
std::u16string documentPathFromCommandLine(std::u16string_view line) {
    if (line.empty() || line.front() != u'"' || line.size() >= kQuotedCommandLineLimit)
        return std::u16string(line);
    line.remove_prefix(1);
    if (!line.empty() && line.back() == u'"')
        line.remove_suffix(1);
    return std::u16string(line);
}

int preselectedSaveFilter(model::FileType type) {
    const auto entry =
        std::find_if(kSaveFilters.begin(), kSaveFilters.end(),
                     [type](const SaveFilter& filter) { return filter.type == type; });
    // A type that no entry offers preselects the first entry.
    return entry == kSaveFilters.end() ? 0 : static_cast<int>(entry - kSaveFilters.begin());
}

std::u16string proposedSaveName(std::u16string_view path) {
    return std::u16string(path.substr(0, extensionDot(path)));
}

SaveTarget saveTargetFor(std::u16string_view typedName, int filterIndex) {
    const SaveFilter& filter = kSaveFilters[static_cast<std::size_t>(
        std::clamp(filterIndex, 0, int(kSaveFilters.size()) - 1))];
    std::u16string path(typedName);
    const std::size_t dot = extensionDot(path);
    // Example with the first entry: "report" and "report." both become "report.tvf". "report.xls"
    // is kept, and its own extension, not the chosen entry, decides the type below.
    if (dot == std::u16string::npos)
        path.append(u".").append(filter.extension);
    else if (dot + 1 == path.size())
        path.append(filter.extension);
    const model::FileType type = io::fileTypeForPath(path);
    return {path, type};
}

std::u16string windowTitleFor(std::u16string_view path) {
    if (path.empty())
        return std::u16string(kUntitled);
    // Example: "/docs/budget.tvf" loses ".tvf" and then its folder, leaving "budget".
    const std::u16string_view withoutExtension = path.substr(0, extensionDot(path));
    const std::size_t slash = withoutExtension.rfind(u'/');
    return std::u16string(slash == std::u16string_view::npos ? withoutExtension
                                                             : withoutExtension.substr(slash + 1));
}

// An untitled workbook never auto-saves, because only the dialog could name its file.
AutoSaveStep autoSaveStep(bool modified, bool titled, bool editing) {
    if (!modified || !titled)
        return AutoSaveStep::Nothing;
    return editing ? AutoSaveStep::RetryLater : AutoSaveStep::Save;
}

std::vector<std::uint8_t> encodeInstanceMessage(const InstanceMessage& message) {
    std::vector<std::uint8_t> bytes;
    appendNumber(bytes, static_cast<std::uint32_t>(message.tag));
    appendNumber(bytes, static_cast<std::uint32_t>(message.path.size()));
    // Each unit goes low byte first, the same order as the header's numbers.
    for (const char16_t unit : message.path) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
}

DecodedMessage decodeInstanceMessage(std::span<const std::uint8_t> bytes) {
    DecodedMessage decoded;
    // With fewer than eight bytes the status stays Incomplete and size stays 0, so the caller
    // waits for more.
    if (bytes.size() < kHeaderSize)
        return decoded;
    const std::uint32_t tag = readNumber(bytes, 0);
    const std::uint32_t length = readNumber(bytes, 4);
    // Tag and length are checked before the body is awaited, so a bad header is refused at once
    // rather than waited on.
    const bool knownTag = tag == static_cast<std::uint32_t>(InstanceTag::OpenPath) ||
                          tag == static_cast<std::uint32_t>(InstanceTag::BringToFront);
    if (!knownTag || length > kMaxInstancePath) {
        decoded.status = DecodedMessage::Status::Invalid;
        return decoded;
    }
    // Example: a path of 10 units needs 8 + 20 = 28 bytes; with only 27 the message is still
    // Incomplete.
    const std::size_t size = kHeaderSize + std::size_t{length} * 2;
    if (bytes.size() < size)
        return decoded;
    decoded.message.tag = static_cast<InstanceTag>(tag);
    for (std::size_t at = kHeaderSize; at < size; at += 2)
        decoded.message.path.push_back(static_cast<char16_t>(bytes[at] | (bytes[at + 1] << 8)));
    decoded.status = acceptablePath(decoded.message.tag, decoded.message.path)
                         ? DecodedMessage::Status::Complete
                         : DecodedMessage::Status::Invalid;
    // size is set for Complete and for a refused path alike, so the caller can drop exactly these
    // bytes. An Invalid header leaves size at 0.
    decoded.size = size;
    return decoded;
}

bool saveToTarget(model::Workbook& book, const SaveTarget& target) {
    const DocumentReport report = saveDocumentFile(book, model::utf8FromUtf16(target.path),
                                                   SaveRequest{target.type}, documentLock());
    // A report can be ok while an error is still pending, so both must be clear for success.
    return report.ok && !model::errorPending();
}

bool saveDocument(model::Workbook& book, bool askForName, const SaveTargetChooser& choose,
                  platform::Host& host) {
    // An untitled workbook always goes to the chooser, even when the caller does not ask for a
    // name.
    const std::optional<SaveTarget> target =
        askForName || book.path().empty()
            ? choose()
            : std::optional<SaveTarget>{{book.path(), book.fileType()}};
    // The content-loss question comes only once the target is known, because it depends on the
    // chosen type. Declining it saves nothing.
    if (!target || !confirmContentLoss(book, target->type, host))
        return false;
    return saveToTarget(book, *target);
}

bool closeCheck(model::Workbook& book, platform::Host& host, tasks::TaskSession* closeTasks,
                const SaveTargetChooser& choose, const std::function<void()>& reportPending) {
    // The close tasks run first because they may change the workbook, and the modified check below
    // must see those changes.
    if (closeTasks)
        tasks::documentClosing(*closeTasks);
    reportPending();
    if (!book.modified())
        return true;
    // An export leaves the workbook modified and bound to no new file: its changes would go.
    return saveDocument(book, false, choose, host) && !book.modified();
}

} // namespace vexa::engine
