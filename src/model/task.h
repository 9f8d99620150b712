#pragma once
// The workbook's tasks as data: one entry of the ordered task list. What tasks do (the
// settings blob, the language, the driver, the events) lives above the model, in the tasks
// library; the byte image of the event cells is here because the native file keeps it too.

#include "little_endian.h"
#include "value.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vexa::model {

enum class TaskEvent : std::int32_t {
    None = 0,
    MenuItem = 1,
    Tap = 2,
    NewValue = 3,
    Hold = 4,
};

// The cells an event task is bound to.
struct TaskCells {
    // A first sheet of kEverySheetFirst with a last sheet of kEverySheetLast means the same
    // cells on every sheet.
    static constexpr std::uint8_t kEverySheetFirst = 255;
    static constexpr std::uint8_t kEverySheetLast = 245;
    // A first column word of this value means that no cells are set.
    static constexpr std::int16_t kNoCells = -1; // the word 0xFFFF

    std::uint8_t book = 0;
    std::uint8_t firstSheet = 0;
    std::uint8_t lastSheet = 0;
    RangeRef range{0, kNoCells, 0, 0};

    bool set() const { return range.firstColumn != kNoCells; }
    bool everySheet() const {
        return firstSheet == kEverySheetFirst && lastSheet == kEverySheetLast;
    }
};

// The byte image of TaskCells that the native task record and the global-task blob share.
// 0 u8 reserved (0) | 1 u8 workbook | 2 u8 first sheet | 3 u8 last sheet | 4 u16 first row |
// 6 i16 first column | 8 u16 last row | 10 i16 last column.
struct TaskCellsRecord {
    std::uint8_t reserved;
    std::uint8_t book;
    std::uint8_t firstSheet;
    std::uint8_t lastSheet;
    LeUint16 firstRow;
    LeInt16 firstColumn;
    LeUint16 lastRow;
    LeInt16 lastColumn;
};
static_assert(sizeof(TaskCellsRecord) == 12);

TaskCellsRecord taskCellsRecord(const TaskCells& cells);
// None when set cells lie outside the grid, their corners are out of order, or the sheet
// span runs backwards; stored data of any bytes cannot make an event look past its cells.
std::optional<TaskCells> taskCellsFromRecord(const TaskCellsRecord& record);

struct Task {
    std::u16string name; // compared without regard to letter case
    std::optional<std::u16string> code;
    bool global = false; // also kept in the settings store and loaded into every workbook
    TaskEvent event = TaskEvent::None;
    TaskCells cells;
    std::optional<std::u16string> menuText;
};

} // namespace vexa::model
