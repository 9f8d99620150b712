#pragma once
// The rules of the open document's life that need no window: the command line's path, where a
// save goes and in which type, the window title, when auto-save writes, the message a second
// start sends the running program, and the close check that guards the workbook.

#include "model/model.h"
#include "platform/platform.h"
#include "tasks/task_runner.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::engine {

// A command line that starts with a double quote and is shorter than this loses its quotes;
// a longer one is taken as it stands.
inline constexpr std::size_t kQuotedCommandLineLimit = 300;
std::u16string documentPathFromCommandLine(std::u16string_view line);

// The entries of the file-save dialog, in the dialog's order.
struct SaveFilter {
    std::u16string_view label;     // as the dialog shows it
    std::u16string_view extension; // without the dot
    model::FileType type;
};
inline constexpr std::array<SaveFilter, 2> kSaveFilters = {{
    {u"Tovi Form (*.tvf)", u"tvf", model::FileType::Native},
    {u"Export to Excel (*.xls)", u"xls", model::FileType::Excel97},
}};

struct SaveTarget {
    std::u16string path;
    model::FileType type = model::FileType::Native;
};

// The dialog's entry that follows the workbook's type (0-based).
int preselectedSaveFilter(model::FileType type);
// The name the dialog proposes: the current path without its extension.
std::u16string proposedSaveName(std::u16string_view path);
// The typed name completed by the chosen entry (no extension: the entry's; a trailing dot:
// the entry's extension without a second dot), and the type its extension gives.
SaveTarget saveTargetFor(std::u16string_view typedName, int filterIndex);

// "Tovi" for an untitled workbook, else the file name without folder and extension.
std::u16string windowTitleFor(std::u16string_view path);

enum class AutoSaveStep : std::uint8_t {
    Nothing,    // nothing to write; the timer waits for the next change
    RetryLater, // a cell is being edited: look again after kAutoSaveRetrySeconds
    Save,       // write to the workbook's own file and start the period again
};
inline constexpr int kAutoSaveRetrySeconds = 30;
AutoSaveStep autoSaveStep(bool modified, bool titled, bool editing);

// What a second start tells the running program.
enum class InstanceTag : std::uint32_t { OpenPath = 23456, BringToFront = 23457 };
struct InstanceMessage {
    InstanceTag tag = InstanceTag::BringToFront;
    std::u16string path; // absolute; empty for BringToFront
};
// Paths longer than this (in UTF-16 units) are refused.
inline constexpr std::size_t kMaxInstancePath = 4096;

// The message on the wire: the tag and the path's length as 32-bit little-endian numbers,
// then the path as UTF-16 little-endian units.
std::vector<std::uint8_t> encodeInstanceMessage(const InstanceMessage& message);

struct DecodedMessage {
    enum class Status : std::uint8_t { Complete, Incomplete, Invalid };
    Status status = Status::Incomplete;
    InstanceMessage message;
    std::size_t size = 0; // bytes the message took from the front of the input
};
// Reads the message at the front of the bytes: Incomplete while more must arrive, Invalid
// for any tag but the two, or a path that is too long, relative, holds a NUL, or is missing
// from an open message (or present in a front message).
DecodedMessage decodeInstanceMessage(std::span<const std::uint8_t> bytes);

// Where a save goes when the workbook has no file yet; none when the user cancels.
using SaveTargetChooser = std::function<std::optional<SaveTarget>()>;

// Before the document is replaced or closed: runs its close task (through the session, none
// when the document's tasks may not run), shows what that left pending through the reporter,
// and saves a modified workbook to its own file (or where the chooser says). True only when
// the workbook may go: nothing unsaved remains. A cancelled dialog, a failed save or an
// export that leaves the changes unbound answers false with the workbook kept and the save's
// error pending.
bool closeCheck(model::Workbook& book, platform::Host& host, tasks::TaskSession* closeTasks,
                const SaveTargetChooser& choose, const std::function<void()>& reportPending);

// Saves to the target through the document lock; false with the error pending on failure.
bool saveToTarget(model::Workbook& book, const SaveTarget& target);

// Save and Save As: a titled workbook saved without asking goes to its own file in its own
// type; otherwise the chooser names the target. A type that would lose content is confirmed
// with the user first. False when cancelled, refused or failed.
bool saveDocument(model::Workbook& book, bool askForName, const SaveTargetChooser& choose,
                  platform::Host& host);

} // namespace vexa::engine
