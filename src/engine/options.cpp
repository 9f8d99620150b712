/*
 * Reads and writes the Options dialog's settings. optionsFields gathers the dialog's values from
 * the active sheet, the workbook and program-wide state held in function-local statics.
 * applyOptions writes them back, marking the workbook modified only for the switches saved with
 * it. readProgramSettings and writeProgramSettings move the program-wide part to and from the
 * settings store under kProgramSettingsKey, each as a 32-bit number. Values from the dialog are
 * clamped into range, while stored values out of range fall back to their defaults.
 */
#include "engine/options.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <variant>

namespace vexa::engine {
namespace {

// The names of the program's settings in the store; each holds a number.
const std::string kFormulaBar = "FormulaBar";
const std::string kMoveAfterEnter = "MoveAfterEnter";
const std::string kFullScreenZoom = "FullScreenZoom";
// Stored apart from its on switch, so the percent is kept in the store while full-screen zoom is
// off.
const std::string kFullScreenZoomPercent = "FullScreenZoomPercent";
const std::string kAutoSave = "AutoSave";
const std::string kAutoSaveMinutes = "AutoSaveMinutes";

// NaN becomes the least. Other values are clamped and then truncated toward zero: 99.9 gives 99,
// 1000 with a most of 200 gives 200, and -3 with a least of 25 gives 25.
int clampTo(double value, int least, int most) {
    if (std::isnan(value))
        return least;
    return static_cast<int>(std::trunc(std::clamp(value, double(least), double(most))));
}

// Only a 32-bit integer entry counts; a missing name or an entry of another kind gives no number.
std::optional<std::int32_t> storedNumber(const platform::SettingsStore& store,
                                         const std::string& name) {
    const platform::SettingValue* value = store.find(kProgramSettingsKey, name);
    const auto* number = value ? std::get_if<std::int32_t>(value) : nullptr;
    return number ? std::optional<std::int32_t>(*number) : std::nullopt;
}

// Any nonzero number reads as on, so 2 or -1 counts the same as 1.
bool storedSwitch(const platform::SettingsStore& store, const std::string& name, bool fallback) {
    const std::optional<std::int32_t> number = storedNumber(store, name);
    return number ? *number != 0 : fallback;
}

// Unlike clampTo, this does not bring an out-of-range number to the nearer end; it replaces it.
// Stored minutes of 500, with a range of 1 to 300, give the fallback.
int storedInRange(const platform::SettingsStore& store, const std::string& name, int least,
                  int most, int fallback) {
    const std::optional<std::int32_t> number = storedNumber(store, name);
    return number && *number >= least && *number <= most ? *number : fallback;
}

void storeNumber(platform::SettingsStore& store, const std::string& name, int number) {
    store.set(kProgramSettingsKey, name, std::int32_t{number});
}

} // namespace

// A single value for the whole program, created on the first call. Every caller gets a reference
// to the same object, so assigning through it changes the setting.
AutoSave& autoSave() {
    static AutoSave setting;
    return setting;
}

// Starts as shown until readProgramSettings or applyOptions sets it.
bool& formulaBarShown() {
    static bool shown = true;
    return shown;
}

OptionsFields optionsFields(const model::Workbook& book) {
    OptionsFields fields;
    // With no active sheet, the three view fields keep the OptionsFields defaults.
    if (const model::Sheet* sheet = book.activeSheet()) {
        fields.titles = sheet->view().titlesShown;
        fields.gridlines = sheet->view().gridlinesShown;
        fields.zeroValues = sheet->view().zeroValuesShown;
    }
    fields.sheetTabs = book.sheetTabsShown();
    fields.formulaBar = formulaBarShown();
    fields.moveAfterEnter = editing::moveAfterEnter();
    fields.fullScreenZoom = fullScreenZoom();
    fields.autoSave = autoSave();
    return fields;
}

void applyOptions(model::Workbook& book, const OptionsFields& fields) {
    // Each comparison is made before the new value is stored; otherwise no change could be seen.
    bool changed = book.sheetTabsShown() != fields.sheetTabs;
    book.setSheetTabsShown(fields.sheetTabs);
    if (model::Sheet* sheet = book.activeSheet()) {
        model::SheetView& view = sheet->view();
        changed = changed || view.titlesShown != fields.titles ||
                  view.gridlinesShown != fields.gridlines ||
                  view.zeroValuesShown != fields.zeroValues;
        view.titlesShown = fields.titles;
        view.gridlinesShown = fields.gridlines;
        view.zeroValuesShown = fields.zeroValues;
    }
    // The switches are saved with the document: a change left unsaved would be lost silently.
    if (changed)
        book.setModified(true);
    // The program settings never mark the workbook modified. They reach the store only through
    // writeProgramSettings.
    formulaBarShown() = fields.formulaBar;
    editing::moveAfterEnter() = fields.moveAfterEnter;
    fullScreenZoom() = {fields.fullScreenZoom.on,
                        clampFullScreenZoom(fields.fullScreenZoom.percent)};
    autoSave() = {fields.autoSave.on, clampAutoSaveMinutes(fields.autoSave.minutes)};
}

int clampFullScreenZoom(double percent) {
    return clampTo(percent, kLeastFullScreenZoom, kMostFullScreenZoom);
}

int clampAutoSaveMinutes(double minutes) {
    return clampTo(minutes, kLeastAutoSaveMinutes, kMostAutoSaveMinutes);
}

AutoSave readAutoSave(const platform::SettingsStore& store) {
    // A default-built AutoSave supplies the fallbacks: off and 10 minutes.
    const AutoSave defaults;
    return {storedSwitch(store, kAutoSave, defaults.on),
            storedInRange(store, kAutoSaveMinutes, kLeastAutoSaveMinutes, kMostAutoSaveMinutes,
                          defaults.minutes)};
}

void readProgramSettings(const platform::SettingsStore& store) {
    const OptionsFields defaults;
    formulaBarShown() = storedSwitch(store, kFormulaBar, defaults.formulaBar);
    // The stored number is accepted when it lies from None to Down inclusive, and is then cast to
    // the enum.
    editing::moveAfterEnter() = static_cast<editing::MoveAfterEnter>(
        storedInRange(store, kMoveAfterEnter, int(editing::MoveAfterEnter::None),
                      int(editing::MoveAfterEnter::Down), int(defaults.moveAfterEnter)));
    fullScreenZoom() = {storedSwitch(store, kFullScreenZoom, defaults.fullScreenZoom.on),
                        storedInRange(store, kFullScreenZoomPercent, kLeastFullScreenZoom,
                                      kMostFullScreenZoom, defaults.fullScreenZoom.percent)};
    autoSave() = readAutoSave(store);
}

// Switches are stored as 1 or 0. Nothing here saves the store itself; that is left to the caller.
void writeProgramSettings(platform::SettingsStore& store) {
    storeNumber(store, kFormulaBar, formulaBarShown() ? 1 : 0);
    storeNumber(store, kMoveAfterEnter, int(editing::moveAfterEnter()));
    storeNumber(store, kFullScreenZoom, fullScreenZoom().on ? 1 : 0);
    storeNumber(store, kFullScreenZoomPercent, fullScreenZoom().percent);
    storeNumber(store, kAutoSave, autoSave().on ? 1 : 0);
    storeNumber(store, kAutoSaveMinutes, autoSave().minutes);
}

} // namespace vexa::engine
