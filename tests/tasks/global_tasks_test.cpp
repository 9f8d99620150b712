/*
 * Checks how a workbook's global tasks are stored in a settings store and read back.
 * globalTaskBlob packs the global tasks into UTF-16 units, and tasksFromBlob reads such units back
 * or rejects them whole. saveGlobalTasks stores the blob and its length under kGlobalTasksKey, and
 * loadGlobalTasks appends what it reads to a workbook's tasks. Each test gets a scratch folder and
 * a book with four tasks, three of them global, one of which is tied to cells on every sheet.
 */
#include "tasks/global_tasks.h"

#include "io/io.h"
#include "native/native.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

namespace vexa::tasks {
namespace {

using model::Task;
using model::TaskCells;
using model::TaskEvent;

Task makeTask(std::u16string name, TaskEvent event, bool global) {
    Task task;
    task.name = std::move(name);
    // The code is built from the name, so the tasks differ in code as well as in name.
    task.code = u"MsgBox(\"" + task.name + u"\")";
    task.event = event;
    task.global = global;
    return task;
}

// Compares the fields checked after a round trip: name, code, global flag, event, cell scope and
// menu text.
bool sameTask(const Task& a, const Task& b) {
    return a.name == b.name && a.code == b.code && a.global == b.global && a.event == b.event &&
           a.cells.book == b.cells.book && a.cells.firstSheet == b.cells.firstSheet &&
           a.cells.lastSheet == b.cells.lastSheet && a.cells.range == b.cells.range &&
           a.menuText == b.menuText;
}

class GlobalTasks : public ::testing::Test {
protected:
    GlobalTasks() {
        Task exported = makeTask(u"Export", TaskEvent::MenuItem, true);
        exported.menuText = u"Export";
        Task plain = makeTask(u"Plain", TaskEvent::MenuItem, true);
        Task tapped = makeTask(u"Tapped", TaskEvent::Tap, true);
        tapped.cells.firstSheet = TaskCells::kEverySheetFirst;
        tapped.cells.lastSheet = TaskCells::kEverySheetLast;
        // The tapped task spans every sheet, rows 3 to 4464 and columns 1 to 255, given in
        // RangeRef's row-first order.
        tapped.cells.range = model::RangeRef{3, 1, 70000 - 65536, 255};
        book.tasks() = {exported, makeTask(u"Local", TaskEvent::MenuItem, false), plain, tapped};
    }

    std::string settingsPath() const { return folder.pathOf("tovi/settings"); }

    test::ScratchFolder folder;
    model::Workbook book{1};
};

TEST_F(GlobalTasks, OnlyGlobalTasksAreStoredAndTheyComeBackAppendedAsGlobal) {
    platform::SettingsStore store(settingsPath());
    saveGlobalTasks(book, store);

    model::Workbook later(1);
    later.tasks().push_back(makeTask(u"Own", TaskEvent::None, false));
    // A fresh store on the same path reads what was saved. The global tasks come after the book's
    // own task, in their original order, with Local left out.
    loadGlobalTasks(later, platform::SettingsStore(settingsPath()));
    ASSERT_EQ(later.tasks().size(), 4U);
    EXPECT_EQ(later.tasks()[0].name, u"Own");
    EXPECT_TRUE(sameTask(later.tasks()[1], book.tasks()[0]));
    EXPECT_TRUE(sameTask(later.tasks()[2], book.tasks()[2]));
    EXPECT_FALSE(later.tasks()[2].menuText.has_value());
    EXPECT_TRUE(sameTask(later.tasks()[3], book.tasks()[3]));
}

TEST_F(GlobalTasks, AnEntryIsLaidOutInUnits) {
    Task task;
    task.name = u"T";
    task.code = u"C";
    task.event = TaskEvent::MenuItem;
    task.menuText = u"M";
    task.global = true;
    book.tasks() = {task};
    // One entry: the count 1, then the entry length 14 (which counts itself), the event unit, six
    // cell units, and the name, code and menu text, each ended by a zero.
    const std::u16string expected{1, 14, 1, 0, 0, 0, 0xFFFF, 0, 0, u'T', 0, u'C', 0, u'M', 0};
    EXPECT_EQ(globalTaskBlob(book), expected);
    task.menuText.reset();
    book.tasks() = {task};
    // Without menu text the entry loses its last two units, so what remains is the count and the
    // first 12 entry units, with the length set to 12.
    EXPECT_EQ(globalTaskBlob(book), expected.substr(0, 13).replace(1, 1, 1, 12));
}

TEST_F(GlobalTasks, WithoutGlobalTasksTheStoredCountIsZero) {
    for (Task& task : book.tasks())
        task.global = false;
    // With no global tasks, only the zero count is left, so the stored length is 1 unit.
    EXPECT_EQ(globalTaskBlob(book), std::u16string(1, u'\0'));
    platform::SettingsStore store(settingsPath());
    saveGlobalTasks(book, store);
    const platform::SettingsStore again(settingsPath());
    EXPECT_EQ(*again.find(kGlobalTasksKey, kGlobalTasksLength),
              platform::SettingValue(std::int32_t{1}));
}

TEST_F(GlobalTasks, ABlobCutShortAnywhereIsRejectedWhole) {
    const std::u16string blob = globalTaskBlob(book);
    ASSERT_TRUE(tasksFromBlob(blob).has_value());
    // Every shorter prefix, down to the empty one, must be rejected.
    for (std::size_t size = 0; size < blob.size(); ++size)
        EXPECT_FALSE(tasksFromBlob(blob.substr(0, size)).has_value()) << size;
}

TEST_F(GlobalTasks, EntriesThatDoNotReadRejectTheBlob) {
    using namespace std::string_literals;
    const std::u16string noCells = u"\0\0\0\xFFFF\0\0"s;
    // A minimal entry: count 1, length 12, event 1, the six cell units, and the name N and code C,
    // each ended by a zero.
    const std::u16string good = u"\1\x0c\1"s + noCells + u"N\0C\0"s;
    const auto tasks = tasksFromBlob(good);
    ASSERT_TRUE(tasks.has_value());
    EXPECT_EQ(tasks->at(0).name, u"N");
    const std::u16string bad[] = {
        u"\1\x09\1"s + noCells + u"\0"s,      // shorter than any entry
        u"\1\x0c\5"s + noCells + u"N\0C\0"s,  // an event past tap and hold
        u"\1\x0c\1"s + noCells + u"NNCC"s,    // no terminators
        u"\1\x0d\1"s + noCells + u"N\0C\0M"s, // a menu text without its terminator
        u"\2\x0c\1"s + noCells + u"N\0C\0"s,  // a count past the entries
        u"\1\x0a\2\0\0\0\x0100\0\x0100\0\0"s, // a column past the grid
        u"\1\x0a\2\0\0\5\0\4\0\0\0"s,         // rows out of order
        u"\1\x0a\2\0\x0103\0\0\0\0\0\0"s,     // a sheet span running backwards
    };
    for (const std::u16string& blob : bad)
        EXPECT_FALSE(tasksFromBlob(blob).has_value()) << model::utf8FromUtf16(blob);
}

TEST_F(GlobalTasks, AStoreWithoutBothValuesOrWithALengthPastTheBlobAddsNoTask) {
    platform::SettingsStore store(settingsPath());
    saveGlobalTasks(book, store);
    const auto units = std::get<std::int32_t>(*store.find(kGlobalTasksKey, kGlobalTasksLength));
    // A stored length one past the blob, or a negative one, loads nothing. So does a store whose
    // file is missing.
    for (const std::int32_t length : {units + 1, -1}) {
        store.set(kGlobalTasksKey, kGlobalTasksLength, length);
        model::Workbook later(1);
        loadGlobalTasks(later, store);
        EXPECT_TRUE(later.tasks().empty()) << length;
    }
    model::Workbook later(1);
    loadGlobalTasks(later, platform::SettingsStore(folder.pathOf("missing/settings")));
    EXPECT_TRUE(later.tasks().empty());
}

// A file keeps only the workbook's own tasks and reads them back as its own: opening a file
// and saving the global tasks afterwards stores none of them.
TEST_F(GlobalTasks, AFilesTasksNeverBecomeGlobal) {
    io::MemoryStream stream;
    ASSERT_TRUE(native::writeWorkbook(book, stream));
    const std::vector<std::uint8_t> bytes(stream.bytes().begin(), stream.bytes().end());
    // Writing and reading the file keeps only Local, and none of its tasks come back global, so
    // the book that was read packs a zero count.
    model::Workbook& read = model::createWorkbook(0);
    io::MemoryStream input(bytes);
    platform::HeadlessHost host;
    ASSERT_TRUE(native::readStream(read, input, host).ok);
    ASSERT_EQ(read.tasks().size(), 1U);
    EXPECT_EQ(read.tasks()[0].name, u"Local");
    EXPECT_EQ(globalTaskBlob(read), std::u16string(1, u'\0'));
    model::destroyCurrentWorkbook();
}

TEST_F(GlobalTasks, AFailingWriteIsIgnored) {
    // A directory at the settings path makes the store's write fail. saveGlobalTasks still leaves
    // no current error and does not change the book's tasks.
    ASSERT_TRUE(std::filesystem::create_directories(settingsPath()));
    platform::SettingsStore store(settingsPath());
    model::clearError();
    saveGlobalTasks(book, store);
    EXPECT_EQ(model::currentError(), model::ErrorCode::None);
    EXPECT_EQ(book.tasks().size(), 4U);
}

} // namespace
} // namespace vexa::tasks
