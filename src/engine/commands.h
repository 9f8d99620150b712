#pragma once
// The commands of the main window by number: the one table of what each is called, where it
// is offered, whether form mode enables it, and how it runs. The shell builds its menus and
// toolbar from the table and sends every chosen item here; the commands that need a dialog or
// a window come back to it as NeedsShell. `vexa edit` and the tests run them the same way.

#include "model/model.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vexa::engine {

// Where a command is offered, as bits.
using Menus = std::uint16_t;
inline constexpr Menus kNoMenu = 0;
inline constexpr Menus kFileMenu = 1 << 0;
inline constexpr Menus kZoomMenu = 1 << 1;
inline constexpr Menus kOptionsMenu = 1 << 2;
inline constexpr Menus kCellMenu = 1 << 3;
inline constexpr Menus kColumnMenu = 1 << 4;
inline constexpr Menus kRowMenu = 1 << 5;
inline constexpr Menus kToolbar = 1 << 6;
inline constexpr Menus kEditBar = 1 << 7;
inline constexpr Menus kLineMenus = kColumnMenu | kRowMenu;
inline constexpr Menus kCellMenus = kCellMenu | kLineMenus;

// How form mode treats a command each time the menu is shown.
enum class FormMode : std::uint8_t {
    Free,      // never greyed
    Greyed,    // greyed
    Enabled,   // greyed, then enabled again
    History,   // enabled when the history has a step to take that way
    Structure, // enabled unless the workbook structure is protected
};

#define VEXA_COMMAND(name, number, label, menus, form, editText, run) name = number,
enum class Command : int {
#include "commands.def"
};
#undef VEXA_COMMAND

// The workbook's tasks are commands from here on, by their index in the task list.
inline constexpr int kFirstTaskCommand = 41000;
inline constexpr int kLastTaskCommand = 42000;

struct CommandInfo {
    Command command;
    const char* name;      // the table's name of the command, for messages
    const char16_t* label; // empty where no menu shows it
    Menus menus;
    FormMode form;
    bool editText; // acts on the edit text while a cell is edited
};

// The row of a command number; none for task commands and numbers that are no command.
std::optional<CommandInfo> commandInfo(int number);
// A command of the table or a task command.
bool isCommand(int number);
// The menu text: Undo and Redo name the step they would take, a task command is the task's
// menu text.
std::u16string commandLabel(const model::Workbook& book, int number);

// The state of the in-place edit, as the menu needs it.
struct CellEdit {
    bool open = false;
    bool undoable = false; // the edit text has a change to take back
};

// Whether the menu shows the command enabled. While a cell is edited every command that form
// mode lists is greyed except those that act on the edit text (Undo only when the edit text
// can be undone).
bool commandEnabled(const model::Workbook& book, int number, CellEdit edit = {});

enum class CommandResult : std::uint8_t {
    Done,        // carried out; a refusal leaves its error pending
    NoAction,    // the command does nothing here (form mode, or nothing to take)
    NeedsShell,  // the shell opens the command's dialog or window
    NotACommand, // passed on to the default window handling
};

// Carries a command out on the workbook, whether or not the menu would enable it, as a
// command that arrives from elsewhere is.
CommandResult runCommand(model::Workbook& book, int number);

// The Full Screen command's zoom option (the Options dialog's "Full screen zoom"): when on,
// full screen lowers every sheet's zoom to the percent.
struct FullScreenZoom {
    bool on = false;
    int percent = 100;
};
FullScreenZoom& fullScreenZoom();

} // namespace vexa::engine
