// Auto-save as the settings file sets it: a changed form with a file is written after the
// period, an untitled one never is, and a settings file of any bytes means the defaults.

#include "display/display.h"
#include "editing/editing.h"
#include "engine/options.h"
#include "shell/document_view.h"
#include "shell/main_window.h"
#include "shell_fixture.h"

#include <QFile>
#include <QMetaObject>

namespace vexa::shell::test {
namespace {

// Each test stores its auto-save settings through a fresh settings store before any window is
// built; host_ is the headless host every window in these tests is built on.
class AutoSaveTest : public ShellTest {
protected:
    // Stores both values as given and fails the test at once if saving them does not succeed.
    void setAutoSave(std::int32_t on, std::int32_t minutes) {
        platform::SettingsStore settings;
        settings.set("Tovi", "AutoSave", on);
        settings.set("Tovi", "AutoSaveMinutes", minutes);
        ASSERT_TRUE(settings.save());
    }
    // Types into cell 1, 1 of sheet 0 and then tells the view the workbook changed; the timer is
    // checked only after that notification.
    void change(MainWindow& window, std::u16string_view text) {
        ASSERT_TRUE(editing::typeIntoCell(*model::currentWorkbook(), 0, 1, 1, text));
        window.documentView().workbookChanged();
    }
    platform::HeadlessHost host_;
};

TEST_F(AutoSaveTest, SettingsOfAnyBytesMeanTheDefaultsAndAreLeftAsTheyAre) {
    // The bytes include a NUL, so the length 15 is passed; without it the array would stop at the
    // first byte.
    const QByteArray garbage("\x00\xff\tTovi\tAutoSave\n\x01\x02", 15);
    const QString path = QString::fromStdString(platform::SettingsStore::userPath());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(garbage);
    file.close();
    // Reading these bytes must give the defaults: off, and the minutes of a default-constructed
    // AutoSave.
    const engine::AutoSave defaults = engine::readAutoSave(platform::SettingsStore());
    EXPECT_FALSE(defaults.on);
    EXPECT_EQ(defaults.minutes, engine::AutoSave{}.minutes);
    { MainWindow window(host_); }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), garbage);
}

TEST_F(AutoSaveTest, MinutesOutsideTheRangeMeanTheDefault) {
    // Any non-zero on reads as on, as 7 shows; 1 and 300 minutes are kept, while 0, -3 and 301
    // fall outside and read as 10.
    struct Case {
        std::int32_t on, minutes;
        engine::AutoSave read;
    } cases[] = {
        {1, 1, {true, 1}},  {0, 5, {false, 5}},  {7, 300, {true, 300}},
        {1, 0, {true, 10}}, {1, -3, {true, 10}}, {1, 301, {true, 10}},
    };
    for (const Case& c : cases) {
        setAutoSave(c.on, c.minutes);
        const engine::AutoSave read = engine::readAutoSave(platform::SettingsStore());
        // The stored minutes are streamed into each failure to tell the cases apart.
        EXPECT_EQ(read.on, c.read.on) << c.minutes;
        EXPECT_EQ(read.minutes, c.read.minutes) << c.minutes;
    }
}

TEST_F(AutoSaveTest, AnUntitledWorkbookIsNeverSaved) {
    setAutoSave(1, 1);
    MainWindow window(host_);
    window.newDocument();
    change(window, u"42");
    ASSERT_TRUE(window.autoSaveTimer().isActive());
    // A stored 1 becomes a period of 60,000 milliseconds.
    EXPECT_EQ(window.autoSaveTimer().interval(), 60'000);
    // The period's end, without waiting for it.
    QMetaObject::invokeMethod(const_cast<QTimer*>(&window.autoSaveTimer()), "timeout");
    // After the timeout the workbook is still modified and has no path, and the forms folder stays
    // empty.
    EXPECT_TRUE(model::currentWorkbook()->modified());
    EXPECT_TRUE(model::currentWorkbook()->path().empty());
    EXPECT_TRUE(QDir(pathOf(QStringLiteral("forms"))).isEmpty());
}

// Waits out one real period of a minute.
TEST_F(AutoSaveTest, AChangedFormIsWrittenWithinThePeriod) {
    setAutoSave(1, 1);
    const QString path = writeForm(QStringLiteral("a.tvf"), u"7");
    MainWindow window(host_);
    ASSERT_TRUE(window.openDocument(path));
    change(window, u"42");
    ASSERT_TRUE(model::currentWorkbook()->modified());
    // Polls for up to 70 seconds, ten past the one-minute period, for the modified flag to clear.
    EXPECT_TRUE(QTest::qWaitFor([] { return !model::currentWorkbook()->modified(); }, 70'000));

    // The window holds the form's lock; reading it afresh replaces the window's workbook.
    engine::documentLock().release();
    // The reopen takes a fresh lock, since the window's was released just above.
    platform::DocumentLock lock;
    ASSERT_TRUE(engine::openDocumentFile(path.toStdString(), host_, lock).ok);
    const model::Cell* cell = model::currentWorkbook()->sheet(0).cellAt(1, 1);
    ASSERT_NE(cell, nullptr);
    // The value read back from the file shows the change was written, not just the flag cleared.
    EXPECT_EQ(display::valueToText(cell->value), u"42");
}

} // namespace
} // namespace vexa::shell::test
