// The workbook's own tasks in native files: one task record each, read back exactly; global
// tasks stay out of the file, and a task record that does not read fails the read.

#include "native_fixture.h"

namespace vexa::native {
namespace {

using model::ErrorCode;
using model::Task;
using model::TaskCells;
using model::TaskEvent;

// Each own task gets one record of this type, which the tests find with recordsOf and
// countRecords.
constexpr std::uint16_t kTaskRecord = 0x19;

// The fields not set here keep their defaults. A null `code` means a task without code, unlike an
// empty string.
Task makeTask(std::u16string name, std::optional<std::u16string> code, TaskEvent event) {
    Task task;
    task.name = std::move(name);
    task.code = std::move(code);
    task.event = event;
    return task;
}

void expectSame(const Task& read, const Task& written) {
    EXPECT_EQ(read.name, written.name);
    EXPECT_EQ(read.code, written.code);
    // The read task must not be global, whatever the written one was, because only own tasks are
    // written.
    EXPECT_FALSE(read.global);
    EXPECT_EQ(read.event, written.event);
    EXPECT_EQ(read.cells.book, written.cells.book);
    EXPECT_EQ(read.cells.firstSheet, written.cells.firstSheet);
    EXPECT_EQ(read.cells.lastSheet, written.cells.lastSheet);
    EXPECT_EQ(read.cells.range, written.cells.range);
    EXPECT_EQ(read.menuText, written.menuText);
}

class TaskRecordTest : public NativeTest {
protected:
    // A task of every event, one without code, one with empty texts, and one global task.
    std::vector<Task> fill() {
        Task menu = makeTask(u"Export", u"MsgBox(\"x\")\r\nBeep(1)", TaskEvent::MenuItem);
        menu.menuText = u"Export data";
        Task tap = makeTask(u"Tap", u"Sel(B5)", TaskEvent::Tap);
        tap.cells.firstSheet = TaskCells::kEverySheetFirst;
        tap.cells.lastSheet = TaskCells::kEverySheetLast;
        tap.cells.range = model::RangeRef{4, 1, 4, 1};
        Task value = makeTask(u"Value", u"x=1", TaskEvent::NewValue);
        value.cells.firstSheet = 0;
        value.cells.lastSheet = 2;
        value.cells.range = model::RangeRef{0, 0, 65535, 255};
        Task empty = makeTask(u"", u"", TaskEvent::MenuItem);
        empty.menuText = u"";
        const std::vector<Task> own = {
            makeTask(u"OnFileOpen", std::nullopt, TaskEvent::None), menu, tap, value,
            makeTask(u"Hold", u"Beep(2)", TaskEvent::Hold),         empty};
        // Six own tasks are set, and then the global task is inserted at position 2 among them.
        // The returned list leaves the global task out, so it is the exact list the read must
        // give.
        book->tasks() = own;
        Task global = makeTask(u"Everywhere", u"Beep(3)", TaskEvent::None);
        global.global = true;
        book->tasks().insert(book->tasks().begin() + 2, global);
        return own;
    }

    Bytes recordOf(const Task& task) {
        // The task list is replaced by this one task. The data of the first task record is
        // returned, or empty data if none was written.
        book->tasks() = {task};
        for (const RecordView& record : recordsOf(writeWhole()))
            if (record.type == kTaskRecord)
                return record.data;
        return {};
    }
};

TEST_F(TaskRecordTest, TheOwnTasksReadBackExactlyAndGlobalOnesStayOut) {
    const std::vector<Task> own = fill();
    const Bytes bytes = writeWhole();
    // All six own tasks are written here, including the one without code and the one with empty
    // texts.
    EXPECT_EQ(countRecords(bytes, kTaskRecord), own.size());
    ASSERT_TRUE(readWhole(bytes).ok);
    ASSERT_EQ(book->tasks().size(), own.size());
    for (std::size_t i = 0; i < own.size(); ++i) {
        SCOPED_TRACE(i);
        expectSame(book->tasks()[i], own[i]);
    }
}

TEST_F(TaskRecordTest, ARecordIsLaidOutFieldByField) {
    Task task = makeTask(u"T", u"C", TaskEvent::Tap);
    task.cells.firstSheet = 1;
    task.cells.lastSheet = 2;
    task.cells.range = model::RangeRef{3, 4, 0x105, 6};
    // The range's 0x105 appears as the little-endian pair 5, 1 among the event cells.
    const Bytes expected = {0, 0, 1, 2, 3,   0, 4, 0, 5, 1, 6, 0, // event cells
                            1, 0, 0, 0,                           // a tap on cells
                            0, 0, 0, 0,                           // not a menu item
                            4, 0, 0, 0, 'T', 0, 0, 0,             // name
                            1, 0, 0, 0, 0,                        // no menu text
                            2, 0, 0, 0,                           // the event
                            4, 0, 0, 0, 'C', 0, 0, 0};            // code
    EXPECT_EQ(recordOf(task), expected);
    // Switching to a menu item with default cells keeps the size. Bytes 12 to 19 are checked to
    // have changed to the menu-item flags.
    task.event = TaskEvent::MenuItem;
    task.cells = TaskCells{};
    const Bytes menu = recordOf(task);
    ASSERT_EQ(menu.size(), expected.size());
    EXPECT_EQ(Bytes(menu.begin() + 12, menu.begin() + 20), (Bytes{0, 0, 0, 0, 1, 0, 0, 0}));
}

TEST_F(TaskRecordTest, WithoutOwnTasksThatHaveCodeTheFileKeepsNoTask) {
    Task global = makeTask(u"G", u"Beep(1)", TaskEvent::None);
    global.global = true;
    // Neither list has an own task with code: one is empty, and the other holds a task without
    // code, a global task and a task with blank code.
    const std::vector<std::vector<Task>> lists = {
        {},
        {makeTask(u"OnFileOpen", std::nullopt, TaskEvent::None), global,
         makeTask(u"Blank", u"", TaskEvent::None)},
    };
    for (const auto& tasks : lists) {
        // Each list starts with a fresh one-sheet workbook, because the previous iteration's
        // readWhole replaced `book`.
        book = &model::createWorkbook(1);
        book->tasks() = tasks;
        const Bytes bytes = writeWhole();
        EXPECT_EQ(countRecords(bytes, kTaskRecord), 0U);
        ASSERT_TRUE(readWhole(bytes).ok);
        EXPECT_TRUE(book->tasks().empty());
    }
}

TEST_F(TaskRecordTest, ATaskRecordThatDoesNotReadFailsTheRead) {
    const Bytes good = recordOf(makeTask(u"T", u"C", TaskEvent::Tap));
    const auto changed = [&good](std::size_t at, std::uint8_t value) {
        Bytes data = good;
        data[at] = value;
        return data;
    };
    Bytes longer = good;
    longer.push_back(0);
    // The offsets follow the layout checked above: bytes 0–11 are the event cells, byte 20 starts
    // the name length, and bytes 33 and 36 are the event's first and last byte. The empty case is
    // a task record with no data at all.
    const Bytes cases[] = {
        Bytes(good.begin(), good.end() - 1),
        longer,
        changed(33, 5),    // an event past tap and hold
        changed(36, 0x80), // a negative event
        changed(7, 0x01),  // a first column past the grid
        changed(20, 5),    // a name length that is odd
        changed(20, 0x40), // a name length past the record
        {},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        book->tasks() = {makeTask(u"T", u"C", TaskEvent::Tap)};
        const Bytes bytes = writeWhole();
        const auto records = recordsOf(bytes);
        std::size_t index = 0;
        // The search stops at the first task record, and only that record's data is replaced.
        while (records[index].type != kTaskRecord)
            ++index;
        Bytes damaged;
        // This rebuilds the stream as withRecordData does, with each header length taken from the
        // data actually written.
        for (std::size_t k = 0; k < records.size(); ++k) {
            const Bytes& body = k == index ? cases[i] : records[k].data;
            const auto length = static_cast<std::uint16_t>(body.size());
            damaged.insert(damaged.end(), {static_cast<std::uint8_t>(records[k].type & 0xFF),
                                           static_cast<std::uint8_t>(records[k].type >> 8),
                                           static_cast<std::uint8_t>(length & 0xFF),
                                           static_cast<std::uint8_t>(length >> 8)});
            damaged.insert(damaged.end(), body.begin(), body.end());
        }
        // The error is cleared before the read, so FileRead can only come from this case, and
        // cleared again afterwards for the next case.
        model::clearError();
        EXPECT_FALSE(readWhole(damaged).ok) << i;
        EXPECT_EQ(model::currentError(), ErrorCode::FileRead) << i;
        model::clearError();
    }
}

} // namespace
} // namespace vexa::native
