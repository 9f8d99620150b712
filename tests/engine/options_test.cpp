// The Options settings without a window: each field reaches its own setting, numbers are brought
// into their ranges, only the document's own switches mark it modified, and the program's
// settings come back from the settings store after a restart.

#include "engine/options.h"

#include "editing/navigation.h"
#include "model/model.h"
#include "platform/settings_store.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace vexa::engine {
namespace {

using editing::MoveAfterEnter;

// Program settings are global, so SetUp and TearDown both read them from a store at a
// never-written path, which brings back the defaults. No test inherits another's settings, and
// each starts from a two-sheet workbook marked unmodified.
class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        model::clearError();
        reset();
    }
    // A new workbook, unmodified, and the program's settings at their defaults.
    void reset() {
        book_ = &model::createWorkbook(2);
        book_->setModified(false);
        readProgramSettings(platform::SettingsStore(store_.pathOf("none")));
    }
    void TearDown() override {
        readProgramSettings(platform::SettingsStore(store_.pathOf("none")));
        model::destroyCurrentWorkbook();
        model::clearError();
    }
    const model::SheetView& view() const { return book_->activeSheet()->view(); }

    model::Workbook* book_ = nullptr;
    test::ScratchFolder store_;
};

// Each case starts over with reset, changes one field, applies the fields and checks the setting.
// modifies is true for the view switches and sheet tabs, which the document keeps. It is false for
// the formula bar, Enter move, zoom and auto-save, which are the program's.
TEST_F(OptionsTest, EachFieldReachesItsSetting) {
    struct Case {
        const char* field;
        std::function<void(OptionsFields&)> change;
        std::function<bool()> reached;
        bool modifies; // the document keeps the setting
    } cases[] = {
        {"formula bar", [](OptionsFields& f) { f.formulaBar = false; },
         [] { return !formulaBarShown(); }, false},
        {"titles", [](OptionsFields& f) { f.titles = true; }, [this] { return view().titlesShown; },
         true},
        {"gridlines", [](OptionsFields& f) { f.gridlines = false; },
         [this] { return !view().gridlinesShown; }, true},
        {"sheet tabs", [](OptionsFields& f) { f.sheetTabs = false; },
         [this] { return !book_->sheetTabsShown(); }, true},
        {"zero values", [](OptionsFields& f) { f.zeroValues = false; },
         [this] { return !view().zeroValuesShown; }, true},
        {"move after Enter", [](OptionsFields& f) { f.moveAfterEnter = MoveAfterEnter::Right; },
         [] { return editing::moveAfterEnter() == MoveAfterEnter::Right; }, false},
        {"full screen zoom",
         [](OptionsFields& f) {
             f.fullScreenZoom = {true, 60};
         },
         [] { return fullScreenZoom().on && fullScreenZoom().percent == 60; }, false},
        {"auto save",
         [](OptionsFields& f) {
             f.autoSave = {true, 5};
         },
         [] { return autoSave().on && autoSave().minutes == 5; }, false},
    };
    for (const Case& c : cases) {
        reset();
        OptionsFields fields = optionsFields(*book_);
        c.change(fields);
        applyOptions(*book_, fields);
        EXPECT_TRUE(c.reached()) << c.field;
        EXPECT_EQ(book_->modified(), c.modifies) << c.field;
    }
}

// With sheet 1 active, the gridline switch reaches only that sheet's view; sheet 0 keeps its
// gridlines.
TEST_F(OptionsTest, SheetSwitchesGoToTheActiveSheetOnly) {
    book_->activateSheet(1);
    OptionsFields fields = optionsFields(*book_);
    fields.gridlines = false;
    applyOptions(*book_, fields);
    EXPECT_FALSE(book_->sheet(1).view().gridlinesShown);
    EXPECT_TRUE(book_->sheet(0).view().gridlinesShown);
}

// Zoom is held to 25 through 200 and minutes to 1 through 300, after dropping any fraction. So
// 80.7 gives 80 for both, while 24.9 gives 24 minutes but 25 percent, as 24 lies below the zoom
// range. NaN gives each lower bound and infinity each upper bound.
TEST_F(OptionsTest, NumbersAreBroughtIntoTheirRanges) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double huge = std::numeric_limits<double>::infinity();
    const struct {
        double typed;
        int percent, minutes;
    } cases[] = {
        {-5, 25, 1},     {0, 25, 1},       {1, 25, 1},      {24.9, 25, 24},  {25, 25, 25},
        {80.7, 80, 80},  {200, 200, 200},  {250, 200, 250}, {300, 200, 300}, {301, 200, 300},
        {1e9, 200, 300}, {huge, 200, 300}, {nan, 25, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(clampFullScreenZoom(c.typed), c.percent) << c.typed;
        EXPECT_EQ(clampAutoSaveMinutes(c.typed), c.minutes) << c.typed;
    }
    // applyOptions clamps too: 10 percent becomes 25 and 1000 minutes becomes 300.
    OptionsFields fields = optionsFields(*book_);
    fields.fullScreenZoom = {true, 10};
    fields.autoSave = {true, 1000};
    applyOptions(*book_, fields);
    EXPECT_EQ(fullScreenZoom().percent, 25);
    EXPECT_EQ(autoSave().minutes, 300);
}

// The settings are written to a store in a subfolder and saved. Reading the never-written store
// first shows the formula bar again, so the later read proves the values came back from the file
// and not from memory.
TEST_F(OptionsTest, ProgramSettingsComeBackFromTheStore) {
    OptionsFields fields = optionsFields(*book_);
    fields.formulaBar = false;
    fields.moveAfterEnter = MoveAfterEnter::None;
    fields.fullScreenZoom = {true, 70};
    fields.autoSave = {true, 15};
    applyOptions(*book_, fields);
    const std::string path = store_.pathOf("tovi/settings");
    {
        platform::SettingsStore store(path);
        writeProgramSettings(store);
        ASSERT_TRUE(store.save());
    }
    readProgramSettings(platform::SettingsStore(store_.pathOf("none")));
    EXPECT_TRUE(formulaBarShown());
    readProgramSettings(platform::SettingsStore(path));
    EXPECT_FALSE(formulaBarShown());
    EXPECT_EQ(editing::moveAfterEnter(), MoveAfterEnter::None);
    EXPECT_TRUE(fullScreenZoom().on);
    EXPECT_EQ(fullScreenZoom().percent, 70);
    EXPECT_TRUE(autoSave().on);
    EXPECT_EQ(autoSave().minutes, 15);
}

// A store written by hand or by another version: values out of range or of another kind mean
// the defaults.
TEST_F(OptionsTest, StoredValuesOutOfRangeMeanTheDefaults) {
    // Move after Enter 7, zoom 10 and zero minutes are out of range, and FormulaBar is stored as
    // bytes rather than a number. Each must read as a default-constructed OptionsFields holds it.
    platform::SettingsStore store(store_.pathOf("settings"));
    store.set(kProgramSettingsKey, "MoveAfterEnter", std::int32_t{7});
    store.set(kProgramSettingsKey, "FullScreenZoomPercent", std::int32_t{10});
    store.set(kProgramSettingsKey, "AutoSaveMinutes", std::int32_t{0});
    store.set(kProgramSettingsKey, "FormulaBar", std::vector<std::uint8_t>{0});
    readProgramSettings(store);
    const OptionsFields defaults;
    EXPECT_EQ(editing::moveAfterEnter(), defaults.moveAfterEnter);
    EXPECT_EQ(fullScreenZoom().percent, defaults.fullScreenZoom.percent);
    EXPECT_EQ(autoSave().minutes, defaults.autoSave.minutes);
    EXPECT_EQ(formulaBarShown(), defaults.formulaBar);
}

} // namespace
} // namespace vexa::engine
