/*
 * Tests the task editing layer on a three-sheet workbook whose second sheet is renamed "My data"
 * and which holds the default tasks. The tests cover reference text read into event cells and
 * printed back, the text field each event shows, and storing fields and definitions along with the
 * input they refuse. They also cover reordering and deleting tasks, the default OnSaveData code,
 * editor line ends and offsets, and snippet insertion. Failures show as the pending error code,
 * which takeError reads and clears so each case starts with none pending.
 */
#include "tasks/task_fields.h"

#include "tasks/task_list.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vexa::tasks {
namespace {

using model::TaskEvent;

class TaskFieldsTest : public testing::Test {
protected:
    void SetUp() override {
        model::clearError();
        // Index 1 is the second sheet, so the quoted 'My data' references point there while Sheet1
        // and Sheet3 keep their default names.
        book.renameSheet(1, u"My data");
        addDefaultTasks(book);
    }
    void TearDown() override { model::clearError(); }

    // The pending code, cleared.
    model::ErrorCode takeError() {
        const model::ErrorCode code = model::currentError();
        model::clearError();
        return code;
    }
    std::vector<std::u16string> names() const {
        std::vector<std::u16string> listed;
        for (const model::Task& task : book.tasks())
            listed.push_back(task.name);
        return listed;
    }

    // Three sheets, so Sheet1 to Sheet3 resolve and Sheet7 or Sheet9 is refused.
    model::Workbook book{3};
};

// Compares the record forms byte for byte, so two cells count as the same only when every byte of
// their records matches.
bool sameCells(const model::TaskCells& a, const model::TaskCells& b) {
    const model::TaskCellsRecord left = model::taskCellsRecord(a);
    const model::TaskCellsRecord right = model::taskCellsRecord(b);
    return std::memcmp(&left, &right, sizeof left) == 0;
}

// A text that reads is printed in one form: "$c$4:a1" loses its dollar signs, takes upper case and
// has its corners ordered to A1:C4. Surrounding spaces are dropped, and a sheet name holding a
// space is quoted. A bare name, two references, an unknown sheet, row 0, a missing cell part or a
// workbook prefix is refused.
TEST_F(TaskFieldsTest, ReferenceTextsReadAsEventCellsAndPrintBack) {
    struct Case {
        std::u16string_view typed;
        std::u16string_view printed; // empty: refused with code 41
    };
    const Case cases[] = {
        {u"B5", u"B5"},
        {u"Sheet1!B5", u"Sheet1!B5"},
        {u"'My data'!A1:IV65536", u"'My data'!A1:IV65536"},
        {u"Sheet1:Sheet3!D3:F5", u"Sheet1:Sheet3!D3:F5"},
        {u"$c$4:a1", u"A1:C4"},
        {u"  Sheet3!A2  ", u"Sheet3!A2"},
        {u"", u""},
        {u"Sales", u""},
        {u"A1 B2", u""},
        {u"Sheet9!A1", u""},
        {u"'Nowhere'!A1", u""},
        {u"A0", u""},
        {u"Sheet1!", u""},
        {u"[Other]Sheet1!A1", u""},
    };
    for (const Case& c : cases) {
        const std::optional<model::TaskCells> cells = readTaskCells(book, c.typed);
        if (c.printed.empty()) {
            EXPECT_FALSE(cells.has_value());
            EXPECT_EQ(takeError(), model::ErrorCode::ReferenceExpected);
            continue;
        }
        ASSERT_TRUE(cells.has_value());
        EXPECT_EQ(taskCellsText(book, *cells), c.printed);
        // A read that works leaves no error pending, so a success does not hide a refusal.
        EXPECT_EQ(takeError(), model::ErrorCode::None);
    }
}

// A menu item shows its menu text when one is set and its name otherwise, a cell event shows its
// cells as reference text, and no event shows an empty field.
TEST_F(TaskFieldsTest, FieldsShowTheMenuTextOrTheNameAndTheCells) {
    model::Task task;
    task.name = u"Export";
    task.event = TaskEvent::MenuItem;
    EXPECT_EQ(taskFields(book, task).text, u"Export");
    task.menuText = u"Send it";
    EXPECT_EQ(taskFields(book, task).text, u"Send it");
    task.event = TaskEvent::Hold;
    task.cells = *readTaskCells(book, u"'My data'!B2:C3");
    EXPECT_EQ(taskFields(book, task).text, u"'My data'!B2:C3");
    task.event = TaskEvent::None;
    EXPECT_EQ(taskFields(book, task).text, u"");
}

// Task 0 is the default OnFileOpen with no event, so each refusal must leave it exactly as it was.
TEST_F(TaskFieldsTest, StoringFieldsRefusesAnEmptyMenuTextOrABadReference) {
    model::Task& task = book.tasks()[0];
    struct Case {
        TaskEvent event;
        std::u16string_view text;
        model::ErrorCode error;
    };
    const Case cases[] = {
        {TaskEvent::MenuItem, u"", model::ErrorCode::MenuTextExpected},
        {TaskEvent::MenuItem, u"   ", model::ErrorCode::MenuTextExpected},
        {TaskEvent::Tap, u"", model::ErrorCode::ReferenceExpected},
        {TaskEvent::NewValue, u"B", model::ErrorCode::ReferenceExpected},
        {TaskEvent::Hold, u"Sheet7!A1", model::ErrorCode::ReferenceExpected},
    };
    for (const Case& c : cases) {
        // The third field is the global flag. It is asked true so that a store which partly went
        // through would show as global.
        EXPECT_FALSE(storeTaskFields(book, task, {c.event, std::u16string(c.text), true}));
        EXPECT_EQ(takeError(), c.error);
        EXPECT_EQ(task.event, TaskEvent::None);
        EXPECT_FALSE(task.global);
    }
}

// Each store replaces the whole binding: moving from Tap to MenuItem clears the cells, and moving
// to no event drops the menu text and resets the cells to their default record.
TEST_F(TaskFieldsTest, StoredFieldsChangeTheTaskAndAChangedEventDropsTheOldBinding) {
    model::Task& task = book.tasks()[2];
    ASSERT_TRUE(storeTaskFields(book, task, {TaskEvent::Tap, u"Sheet3!A1:B2", true}));
    EXPECT_EQ(task.event, TaskEvent::Tap);
    EXPECT_TRUE(task.global);
    EXPECT_EQ(taskCellsText(book, task.cells), u"Sheet3!A1:B2");
    EXPECT_TRUE(book.modified());

    // Sixty characters, which the next checks show are cut to kMostMenuTextLength.
    ASSERT_TRUE(
        storeTaskFields(book, task, {TaskEvent::MenuItem, std::u16string(60, u'm'), false}));
    EXPECT_FALSE(task.cells.set());
    EXPECT_EQ(task.menuText, std::u16string(kMostMenuTextLength, u'm'));

    // The name a menu item shows for want of a menu text stays no menu text.
    model::Task& unnamed = book.tasks()[1];
    ASSERT_TRUE(storeTaskFields(book, unnamed, {TaskEvent::MenuItem, u"OnFileClose", false}));
    EXPECT_FALSE(unnamed.menuText.has_value());

    ASSERT_TRUE(storeTaskFields(book, task, {TaskEvent::None, u"", false}));
    EXPECT_FALSE(task.menuText.has_value());
    // Clearing resets every byte of the cells record, not just the set flag.
    EXPECT_TRUE(sameCells(task.cells, model::TaskCells{}));
}

// storeTaskDefinition returns the index of the stored task or -1, and -1 as the index asks for a
// new task. An empty name or empty code is refused and the list keeps its three tasks.
TEST_F(TaskFieldsTest, DefinitionsAreCreatedReplacedAndNeedANameAndCode) {
    EXPECT_EQ(storeTaskDefinition(book, -1, u"", u"Beep(1)"), -1);
    EXPECT_EQ(storeTaskDefinition(book, -1, u"Job", u""), -1);
    EXPECT_EQ(book.tasks().size(), 3u);

    EXPECT_EQ(storeTaskDefinition(book, -1, u"Job", u"Beep(1)"), 3);
    // The name "JOB" matches the existing Job regardless of case, so its code is replaced at index
    // 3 instead of a fifth task being added.
    EXPECT_EQ(storeTaskDefinition(book, -1, u"JOB", u"Beep(2)"), 3);
    EXPECT_EQ(book.tasks()[3].code, u"Beep(2)");
    // An explicit index names the task to change, here renaming OnFileOpen.
    EXPECT_EQ(storeTaskDefinition(book, 0, u"Opening", u"Beep(3)"), 0);
    EXPECT_EQ(book.tasks()[0].name, u"Opening");
    // A 120-character name is cut to kMostTaskNameLength and added as index 4.
    EXPECT_EQ(storeTaskDefinition(book, -1, std::u16string(120, u'n'), u"x=1"), 4);
    EXPECT_EQ(book.tasks()[4].name.size(), std::size_t(kMostTaskNameLength));
}

// moveTask returns the task's new index, e.g. moving index 0 by +1 swaps it with its neighbour and
// returns 1.
TEST_F(TaskFieldsTest, DeleteAndMoveChangeTheOrder) {
    EXPECT_EQ(moveTask(book, 0, +1), 1);
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"OnFileClose", u"OnFileOpen", u"OnSaveData"}));
    EXPECT_EQ(moveTask(book, 2, -1), 1);
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"OnFileClose", u"OnSaveData", u"OnFileOpen"}));
    // A move past either end leaves the order as it is and returns the unchanged index.
    EXPECT_EQ(moveTask(book, 0, -1), 0);
    EXPECT_EQ(moveTask(book, 2, +1), 2);
    deleteTask(book, 1);
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"OnFileClose", u"OnFileOpen"}));
    // Deleting an index beyond the list does nothing.
    deleteTask(book, 5);
    EXPECT_EQ(book.tasks().size(), 2u);
}

// The offer matches the OnSaveData name regardless of case and lasts only while the task has no
// code. Giving the code also turns the task into a menu item labelled "Save Data", with CRLF line
// ends in its code.
TEST_F(TaskFieldsTest, OnSaveDataWithoutCodeIsOfferedTheDefaultCode) {
    model::Task& task = book.tasks()[2];
    task.name = u"onsavedata";
    ASSERT_TRUE(offersDefaultCode(task));
    giveDefaultCode(task);
    EXPECT_FALSE(offersDefaultCode(task));
    EXPECT_EQ(task.event, TaskEvent::MenuItem);
    EXPECT_EQ(task.menuText, u"Save Data");
    EXPECT_TRUE(task.code->starts_with(u"fname=InputBox(\"Save to file\",\"data.xml\")\r\n"));
    EXPECT_TRUE(task.code->ends_with(u"\r\nCloseText()"));
    EXPECT_FALSE(offersDefaultCode(book.tasks()[0]));
}

// codeForEditor turns CRLF and a lone CR into LF, and codeFromEditor restores CRLF. editorPosition
// maps a stored offset to the LF text by dropping each CR before it: offset 5, just after
// "x=1\r\n", becomes 4, and offset 10, before "z", becomes 8. Offsets are clamped to 0 and to the
// text length of 10.
TEST_F(TaskFieldsTest, EditorLineEndsAndOffsets) {
    const std::u16string_view code = u"x=1\r\ny=2\r\nz=";
    const std::u16string text = codeForEditor(code);
    EXPECT_EQ(text, u"x=1\ny=2\nz=");
    EXPECT_EQ(codeFromEditor(text), code);
    EXPECT_EQ(codeForEditor(u"a\rb"), u"a\nb");
    const struct {
        int offset;
        int position;
    } cases[] = {{0, 0}, {3, 3}, {5, 4}, {10, 8}, {12, 10}, {99, 10}, {-1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(editorPosition(code, c.offset), c.position) << c.offset;
}

// Snippet 0 on an empty text gives caret 2, just after "if". Snippet 1 placed at caret 4 gives
// caret 9, after "while". A caret of 99 is clamped to the end of "Beep(1" (6) before ")" goes in,
// giving 7.
TEST_F(TaskFieldsTest, SnippetsGoInAtTheCaretWithTheCaretAfterTheKeyword) {
    const struct {
        std::size_t snippet;
        formula::EditState edit;
        formula::EditState expected;
    } cases[] = {
        {0, {u"", 0}, {u"if else end", 2}},
        {1, {u"x=1 ", 4}, {u"x=1 while end", 9}},
        {2, {u"Beep1)", 4}, {u"Beep(1)", 5}},
        {3, {u"Beep(1", 99}, {u"Beep(1)", 7}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(insertSnippet(c.edit, kCodeSnippets[c.snippet]), c.expected);
}

} // namespace
} // namespace vexa::tasks
