// The Options dialog driven as a user drives it, through the main window's command: each field
// reaches its setting, the percent and the minutes are brought into their ranges, a field
// without a number is refused with the dialog kept open on its page, and auto-save lands in the
// settings store and the window's timer; the Custom Lists page imports and deletes lists. With VEXA_DIALOG_SHOTS naming a folder, both pages are
// saved there.

#include "dialog_driving.h"
#include "shell_fixture.h"

#include "editing/editing.h"
#include "editing/fill.h"
#include "engine/commands.h"
#include "engine/options.h"
#include "shell/document_view.h"
#include "shell/edit_bar.h"
#include "shell/main_window.h"
#include "shell/options_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include <functional>
#include <string>

namespace vexa::shell::test {
namespace {

using editing::MoveAfterEnter;

// The command that opens the dialog through the main window, and the indices of its pages in the
// "pages" widget.
constexpr int kOptions = static_cast<int>(engine::Command::Options);
constexpr int kView = 0;
constexpr int kGeneral = 1;
constexpr int kCustomLists = 2;

class OptionsDialogTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // Settings are reset before the window is made, so the window starts from the defaults.
        resetProgramSettings();
        window_ = std::make_unique<MainWindow>(host_);
        window_->newDocument();
    }
    void TearDown() override {
        // Custom lists and program settings are reset after the window is gone, so a later test
        // starts from the defaults.
        editing::resetCustomLists();
        window_.reset();
        resetProgramSettings();
        ShellTest::TearDown();
    }
    // The defaults, as a store without a file gives them, for this test and the ones after it.
    void resetProgramSettings() {
        engine::readProgramSettings(
            platform::SettingsStore(pathOf(QStringLiteral("none")).toStdString()));
    }
    model::Workbook& book() { return *model::currentWorkbook(); }
    const model::SheetView& view() { return book().activeSheet()->view(); }
    // Runs the command with the answer given to the dialog.
    void options(Answer answer) {
        // The answer is queued before runCommand, which blocks while the dialog is open.
        answerNextDialog(std::move(answer));
        window_->runCommand(kOptions);
    }
    static QTabWidget& pages(QDialog& dialog) { return *child<QTabWidget>(dialog, "pages"); }
    // Types into a field of the General page, shown first as a user would see it.
    static void fillGeneral(QDialog& dialog, const char* field, const QString& typed) {
        pages(dialog).setCurrentIndex(kGeneral);
        fill(dialog, field, typed);
    }
    static void toggle(QDialog& dialog, const char* name) {
        QCheckBox* box = child<QCheckBox>(dialog, name);
        ASSERT_NE(box, nullptr);
        box->toggle();
    }
    // Reads an integer from the settings store under the program key. A missing or non-integer
    // value gives -1, which matches no expected 0 or 1.
    std::int32_t stored(const char* name) {
        const platform::SettingValue* value =
            platform::SettingsStore().find(engine::kProgramSettingsKey, name);
        return value && std::holds_alternative<std::int32_t>(*value)
                   ? std::get<std::int32_t>(*value)
                   : -1;
    }

    platform::HeadlessHost host_;
    std::unique_ptr<MainWindow> window_;
};

TEST_F(OptionsDialogTest, EachFieldReachesItsSetting) {
    struct Case {
        const char* field;
        Answer change;
        std::function<bool()> reached;
    } cases[] = {
        {"formula bar", [](QDialog& d) { toggle(d, "formulaBar"); },
         [this] {
             // Turning the formula bar off must show in the engine, hide the edit bar and store 0.
             return !engine::formulaBarShown() && window_->documentView().editBar()->isHidden() &&
                    stored("FormulaBar") == 0;
         }},
        {"titles", [](QDialog& d) { toggle(d, "titles"); }, [this] { return view().titlesShown; }},
        {"gridlines", [](QDialog& d) { toggle(d, "gridlines"); },
         [this] { return !view().gridlinesShown; }},
        {"sheet tabs", [](QDialog& d) { toggle(d, "sheetTabs"); },
         [this] {
             // Sheet tabs are a workbook setting, checked both on the book and on the tab widget,
             // which must be hidden.
             return !book().sheetTabsShown() && window_->documentView().sheetTabs()->isHidden();
         }},
        {"zero values", [](QDialog& d) { toggle(d, "zeroValues"); },
         [this] { return !view().zeroValuesShown; }},
        {"move after Enter",
         [](QDialog& d) { child<QComboBox>(d, "moveAfterEnter")->setCurrentIndex(1); },
         [this] {
             // The second entry of the Move after Enter list is Right, stored as 1.
             return editing::moveAfterEnter() == MoveAfterEnter::Right &&
                    stored("MoveAfterEnter") == 1;
         }},
        {"full screen zoom",
         [](QDialog& d) {
             // The percent is typed on the General page after the box is ticked, in the order a
             // user would take.
             toggle(d, "fullScreenZoom");
             fillGeneral(d, "fullScreenPercent", QStringLiteral("60"));
         },
         [this] {
             // Each program setting must show both in the engine and in the store; the sheet view
             // cases check only the active sheet's view.
             return engine::fullScreenZoom().on && engine::fullScreenZoom().percent == 60 &&
                    stored("FullScreenZoom") == 1 && stored("FullScreenZoomPercent") == 60;
         }},
        {"auto save",
         [](QDialog& d) {
             toggle(d, "autoSave");
             fillGeneral(d, "autoSaveMinutes", QStringLiteral("5"));
         },
         [this] {
             return engine::autoSave().on && engine::autoSave().minutes == 5 &&
                    stored("AutoSave") == 1 && stored("AutoSaveMinutes") == 5;
         }},
    };
    // Each case starts from default settings and a new document, so one case's toggle does not
    // undo or add to another's.
    for (const Case& c : cases) {
        resetProgramSettings();
        window_->newDocument();
        options([&c](QDialog& dialog) {
            c.change(dialog);
            press(dialog, QDialogButtonBox::Ok);
        });
        EXPECT_TRUE(c.reached()) << c.field;
    }
}

TEST_F(OptionsDialogTest, PercentAndMinutesAreBroughtIntoTheirRanges) {
    // The result is clamped to 25 to 200 percent and 1 to 300 minutes. A fraction is cut, not
    // rounded: 80.6 gives 80 and 7.9 gives 7.
    const struct {
        const char *percent, *minutes;
        int percentSet, minutesSet;
    } cases[] = {
        {"10", "0", 25, 1},           {"500", "1000", 200, 300}, {"80.6", "7.9", 80, 7},
        {"-3", "-4", 25, 1},          {"25", "1", 25, 1},        {"200", "300", 200, 300},
        {"99999", "99999", 200, 300},
    };
    // The cases run one after another with no reset, but each types both fields, so none depends
    // on the one before.
    for (const auto& c : cases) {
        options([&c](QDialog& dialog) {
            fillGeneral(dialog, "fullScreenPercent", QString::fromLatin1(c.percent));
            fillGeneral(dialog, "autoSaveMinutes", QString::fromLatin1(c.minutes));
            press(dialog, QDialogButtonBox::Ok);
        });
        EXPECT_EQ(engine::fullScreenZoom().percent, c.percentSet) << c.percent;
        EXPECT_EQ(engine::autoSave().minutes, c.minutesSet) << c.minutes;
    }
}

TEST_F(OptionsDialogTest, TextThatIsNoNumberIsRefusedOnItsPageWithTheDialogOpen) {
    const struct {
        const char* field;
        const char* typed;
    } cases[] = {
        {"fullScreenPercent", "eighty"},
        {"fullScreenPercent", ""},
        {"autoSaveMinutes", "ten"},
        {"autoSaveMinutes", "5 min"},
    };
    for (const auto& c : cases) {
        options([&c](QDialog& dialog) {
            // Gridlines are toggled as a marker: the check after the dialog shows they are still
            // on, so nothing was applied. An empty percent field counts as no number here.
            toggle(dialog, "gridlines");
            fillGeneral(dialog, c.field, QString::fromLatin1(c.typed));
            // The View page is shown before OK, so finding General current afterwards shows the
            // refusal moved to the field's page.
            pages(dialog).setCurrentIndex(kView);
            EXPECT_EQ(pressRefusedOk(dialog), "Tovi: Please enter a number.") << c.field;
            EXPECT_EQ(pages(dialog).currentIndex(), kGeneral) << c.field;
            EXPECT_EQ(child<QLineEdit>(dialog, c.field)->text(), QString::fromLatin1(c.typed));
            // After a refusal the dialog is still open, so it is closed with reject.
            dialog.reject();
        });
        EXPECT_TRUE(view().gridlinesShown) << c.field << ": nothing applied";
    }
}

TEST_F(OptionsDialogTest, AutoSaveMinutesReachTheStoreTheTimerAndTheNextStart) {
    // A change is typed and reported to the view. With auto-save still off, the timer is not
    // running.
    ASSERT_TRUE(editing::typeIntoCell(book(), 0, 1, 1, u"42"));
    window_->documentView().workbookChanged();
    EXPECT_FALSE(window_->autoSaveTimer().isActive());
    options([](QDialog& dialog) {
        toggle(dialog, "autoSave");
        fillGeneral(dialog, "autoSaveMinutes", QStringLiteral("7"));
        press(dialog, QDialogButtonBox::Ok);
    });
    ASSERT_TRUE(window_->autoSaveTimer().isActive());
    // The interval is in milliseconds: 7 minutes is 420000.
    EXPECT_EQ(window_->autoSaveTimer().interval(), 7 * 60'000);
    EXPECT_EQ(stored("AutoSave"), 1);
    EXPECT_EQ(stored("AutoSaveMinutes"), 7);

    // The box is not toggled again, because that would turn auto-save off; only the minutes
    // change, and the timer's interval follows.
    options([](QDialog& dialog) {
        fillGeneral(dialog, "autoSaveMinutes", QStringLiteral("3"));
        press(dialog, QDialogButtonBox::Ok);
    });
    EXPECT_EQ(window_->autoSaveTimer().interval(), 3 * 60'000);

    // The window is destroyed and the engine settings are reset to the defaults. The values seen
    // after the new window is made therefore come from the store it reads.
    window_.reset();
    resetProgramSettings();
    window_ = std::make_unique<MainWindow>(host_);
    EXPECT_TRUE(engine::autoSave().on);
    EXPECT_EQ(engine::autoSave().minutes, 3);
}

TEST_F(OptionsDialogTest, TheDialogOpensOnThePageShownLast) {
    options([](QDialog& dialog) {
        pages(dialog).setCurrentIndex(kView);
        toggle(dialog, "titles");
        saveShot(dialog, "dialog-options-view");
        pages(dialog).setCurrentIndex(kGeneral);
        child<QComboBox>(dialog, "moveAfterEnter")->setCurrentIndex(2);
        toggle(dialog, "fullScreenZoom");
        toggle(dialog, "autoSave");
        saveShot(dialog, "dialog-options-general");
        // Reject applies none of the changes, as the hidden titles show, but the page shown last
        // is remembered all the same.
        dialog.reject();
    });
    EXPECT_FALSE(view().titlesShown);
    options([](QDialog& dialog) {
        EXPECT_EQ(pages(dialog).currentIndex(), kGeneral);
        pages(dialog).setCurrentIndex(kView);
        // OK on the View page makes View the page the next opening shows.
        press(dialog, QDialogButtonBox::Ok);
    });
    options([](QDialog& dialog) {
        EXPECT_EQ(pages(dialog).currentIndex(), kView);
        dialog.reject();
    });
}

// The lists change at once; the built-in ones cannot be deleted, and a selection without text
// makes no list and says so.
TEST_F(OptionsDialogTest, CustomListsAreImportedFromTheSelectionAndDeleted) {
    // Column A gets two texts and a number; the import below keeps only the texts.
    ASSERT_TRUE(editing::typeIntoCell(book(), 0, 0, 0, u"North"));
    ASSERT_TRUE(editing::typeIntoCell(book(), 0, 0, 1, u"South"));
    ASSERT_TRUE(editing::typeIntoCell(book(), 0, 0, 2, u"7"));
    const int builtIn = editing::builtInListCount();
    // The selection covers rows 0 to 2 of column A.
    book().activeSheet()->view().selection = model::RangeRef{0, 0, 2, 0};
    options([builtIn](QDialog& dialog) {
        pages(dialog).setCurrentIndex(kCustomLists);
        auto* lists = child<QListWidget>(dialog, "customLists");
        auto* deleteList = child<QPushButton>(dialog, "deleteList");
        ASSERT_EQ(lists->count(), builtIn);
        // Row 0 is a built-in list, so Delete is off for it.
        lists->setCurrentRow(0);
        EXPECT_FALSE(deleteList->isEnabled()) << "a built-in list";
        QTest::mouseClick(child<QPushButton>(dialog, "importList"), Qt::LeftButton);
        // The imported list is added after the built-in ones and shown as its entries joined by
        // commas.
        ASSERT_EQ(lists->count(), builtIn + 1);
        EXPECT_EQ(lists->item(builtIn)->text(), QStringLiteral("North, South"));
        saveShot(dialog, "dialog-options-lists");
        // After the import, Delete is enabled, and clicking it removes the new list.
        EXPECT_TRUE(deleteList->isEnabled());
        QTest::mouseClick(deleteList, Qt::LeftButton);
        EXPECT_EQ(lists->count(), builtIn);
        dialog.reject();
    });
    // The count is checked after the dialog is rejected: it matches the built-in lists, because
    // the imported list was deleted again.
    EXPECT_EQ(int(editing::customLists().size()), builtIn);

    // Now only A3, which holds the number 7, is selected.
    book().activeSheet()->view().selection = model::RangeRef{2, 0, 2, 0};
    options([builtIn](QDialog& dialog) {
        pages(dialog).setCurrentIndex(kCustomLists);
        std::string message;
        // The next message box is read into message before the click that shows it.
        readNextMessage(message);
        QTest::mouseClick(child<QPushButton>(dialog, "importList"), Qt::LeftButton);
        EXPECT_EQ(message, "Tovi: The selection holds no text to make a list of.");
        EXPECT_EQ(child<QListWidget>(dialog, "customLists")->count(), builtIn);
        dialog.reject();
    });
}

} // namespace
} // namespace vexa::shell::test
