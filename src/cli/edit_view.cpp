// `vexa edit` lines that reach the main window's commands: freeze, cmd and enabled.

#include "edit_script.h"

#include "engine/commands.h"

#include <iostream>

namespace vexa::cli {
namespace {

// A command number of the table or of a task; none, with the reason given, for anything else.
std::optional<int> commandNumber(Editor& editor, Words words, std::string_view line) {
    const std::optional<int> number = words.size() == 1 ? parseCount(words[0]) : std::nullopt;
    if (!number) {
        editor.reason = std::string(line) + " takes one command number";
        return std::nullopt;
    }
    if (!engine::isCommand(*number)) {
        editor.reason = "no command " + words[0];
        return std::nullopt;
    }
    return number;
}

} // namespace

Outcome freezeTitles(Editor& editor, Words words) {
    if (!words.empty())
        return editor.refuse("freeze takes no words");
    engine::runCommand(editor.book(), static_cast<int>(engine::Command::FreezeTitles));
    return Outcome::Done;
}

Outcome runMenuCommand(Editor& editor, Words words) {
    const std::optional<int> number = commandNumber(editor, words, "cmd");
    if (!number)
        return Outcome::Usage;
    if (engine::runCommand(editor.book(), *number) != engine::CommandResult::NeedsShell)
        return Outcome::Done;
    const std::optional<engine::CommandInfo> info = engine::commandInfo(*number);
    return editor.fail("cmd " + words[0] + (info ? std::string(" (") + info->name + ")" : "") +
                       ": needs the shell");
}

// The state the menu would show, with no cell being edited.
Outcome printEnabled(Editor& editor, Words words) {
    const std::optional<int> number = commandNumber(editor, words, "enabled");
    if (!number)
        return Outcome::Usage;
    std::cout << "enabled\t" << *number << '\t'
              << (engine::commandEnabled(editor.book(), *number) ? "yes" : "no") << '\n';
    return Outcome::Done;
}

} // namespace vexa::cli
