#pragma once
// The Options dialog's settings without the dialog: the view switches of the active sheet and
// of the workbook, which travel with the document, and the program's own settings (formula
// bar, move after Enter, full-screen zoom, auto-save), which the settings store keeps from one
// run to the next under the program's key.

#include "editing/navigation.h"
#include "engine/commands.h"
#include "model/model.h"
#include "platform/settings_store.h"

#include <string>

namespace vexa::engine {

// The ranges the dialog accepts; numbers outside them are brought to the nearer end.
inline constexpr int kLeastFullScreenZoom = 25;
inline constexpr int kMostFullScreenZoom = 200;
inline constexpr int kLeastAutoSaveMinutes = 1;
inline constexpr int kMostAutoSaveMinutes = 300;

// The key under which the settings store keeps the program's settings.
inline const std::string kProgramSettingsKey = "Tovi";

// Auto-save: when on, a modified workbook with a file is saved every so many minutes.
struct AutoSave {
    bool on = false;
    int minutes = 10;
};
AutoSave& autoSave();
// Whether the window shows the formula bar (the edit line and its buttons).
bool& formulaBarShown();

// Everything the Options dialog shows, read from the workbook and the program.
struct OptionsFields {
    bool formulaBar = true;
    bool titles = false;
    bool gridlines = true;
    bool sheetTabs = true;
    bool zeroValues = true;
    editing::MoveAfterEnter moveAfterEnter = editing::MoveAfterEnter::Down;
    FullScreenZoom fullScreenZoom;
    AutoSave autoSave;
};
OptionsFields optionsFields(const model::Workbook& book);

// Carries the fields out: titles, gridlines and zero values go to the active sheet, the sheet
// tabs to the workbook, which becomes modified when one of them changed (they are saved with
// it); the rest to the program. The percent and the minutes are brought into their ranges.
void applyOptions(model::Workbook& book, const OptionsFields& fields);

// A whole number in the range: below it the least, above it the most, a fraction cut off.
int clampFullScreenZoom(double percent);
int clampAutoSaveMinutes(double minutes);

// The program's settings as the store keeps them. Reading sets each one, the default standing
// for a value that is missing, of another kind or out of its range; writing sets every value
// in the store, which the caller saves.
void readProgramSettings(const platform::SettingsStore& store);
void writeProgramSettings(platform::SettingsStore& store);
// Auto-save alone, as the store holds it.
AutoSave readAutoSave(const platform::SettingsStore& store);

} // namespace vexa::engine
