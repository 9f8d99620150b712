#pragma once
// Editing commands and their undo history. A command writes two small programs of constants and
// calls of the undo operations (function-table entries 207 to 249): a do program that makes the
// change and an undo program that takes it back. The history keeps the last ten steps; undo and
// redo replay the programs without knowing the command that wrote them.

#include "formula/code_builder.h"
#include "model/model.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vexa::editing {

// ---- programs --------------------------------------------------------------------------------

// A finished do or undo program: its instructions in one block behind their 32-bit length.
// Freeing it releases the texts and cell values its constants hold. An empty program is the
// missing one (a builder that ran out of memory gives it).
class Program {
public:
    Program() = default;
    Program(Program&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
    Program& operator=(Program&& other) noexcept;
    ~Program();

    bool empty() const { return block_ == nullptr; }
    std::span<const std::uint8_t> code() const;

private:
    friend class ProgramBuilder;
    explicit Program(std::uint8_t* block) : block_(block) {}
    std::uint8_t* block_ = nullptr;
};

// Writes a program. Constants are the arguments of the next call, in argument order. A
// failed allocation sets code 15 and makes finish() give the missing program.
class ProgramBuilder {
public:
    ProgramBuilder() = default;
    ProgramBuilder(const ProgramBuilder&) = delete;
    ProgramBuilder& operator=(const ProgramBuilder&) = delete;
    ~ProgramBuilder();

    // Rows, columns, styles, flags and heights.
    void pushShort(int value);
    // Widths, indices and flags that need 32 bits.
    void pushInteger(std::int32_t value);
    // A whole cell value; the program takes over the references it holds (a text's, or a
    // formula record's, which keeps its own origin).
    void pushValue(const model::CellValue& value);
    // A rectangle as its first column, last column, first row and last row.
    void pushRange(const model::RangeRef& range);
    // A rectangle of a sheet as one reference value with absolute corners.
    void pushReference(int sheet, const model::RangeRef& range);
    // Calls an undo operation with the entry's fewest arguments as its count.
    void call(int operation);
    // The same with a count of its own, for operations that take a list.
    void call(int operation, int argumentCount);

    Program finish();

private:
    // Runs a write; a failed allocation marks the builder failed (code 15).
    template <class Write> void write(Write&& write);

    formula::CodeBuilder code_;
    bool failed_ = false;
    bool finished_ = false;
};

// The undo operations the recorders call, by function-table index.
enum UndoOperation : int {
    kStoreCell = 207,
    kActivateSheet = 208,
    kSetRowHeight = 209,
    kSetDefaultRowHeight = 210,
    kSetRowHidden = 211,
    kSetColumnWidth = 212,
    kSetColumnHidden = 213,
    kSwitchBold = 214,
    kSwitchItalic = 215,
    kSwitchUnderline = 216,
    kRestoreRow = 217,
    kRestoreColumn = 218,
    kSelectRectangle = 219,
    kApplyCellFormat = 220,
    kClearSelection = 221,
    kSortSelection = 222,
    kFillDown = 223,
    kFillRight = 224,
    kClearPart = 225,
    kFitRowHeights = 226,
    kRepeatBlock = 227,
    kRecalculate = 228,
    kInsertCells = 229,
    kDeleteCells = 230,
    kMoveAdjustment = 231,
    kFitColumnWidth = 232,
    kFitRowHeight = 233,
    kFillSeries = 234,
    kSetAlignment = 235,
    kMergeRectangle = 236,
    kUnmergeSelection = 237,
    kSetRowOutlineLevel = 238,
    kSetColumnOutlineLevel = 239,
    kRecomputeRowOutline = 240,
    kRecomputeColumnOutline = 241,
    kSetColumnHiddenAgain = 242,
    kGoalSeek = 243,
    kAddValidation = 244,
    kRemoveValidation = 245,
    kReplaceValidation = 246,
    kCompactValidation = 247,
    kExtendValidationDown = 248,
    kExtendValidationRight = 249,
};

// Installs the handlers of the undo operations into the function table.
void installUndoOperations();
// The formatting part of them (rows, columns, fonts, alignment, cell formats, fitting).
void installFormatOperations();

// ---- recording ---------------------------------------------------------------------------------

// Makes the active sheet active again and selects the range (the active sheet's selection
// when none is given).
void recordSelect(ProgramBuilder& program, const model::Workbook& book);
void recordSelect(ProgramBuilder& program, const model::Workbook& book,
                  const model::RangeRef& range);
// Writes what stores the cell (its style, and a copy of its value) at its place again.
void recordCell(ProgramBuilder& program, const model::Sheet& sheet, int column, int row,
                const model::Cell& cell);
// Writes what restores the records of the columns as they are now.
void recordColumnRecords(ProgramBuilder& program, const model::Sheet& sheet, int firstColumn,
                         int lastColumn);
// Writes what restores the active sheet's selection to its present state: its cells, row
// records, column records (when it spans whole columns), merged ranges and validation rules.
void recordSnapshot(ProgramBuilder& program, const model::Workbook& book);

// While a command first carries out its change, the operations it runs may append to its undo
// program what they alter beyond the command's own snapshot (the formulas a deletion rewrites,
// the cells a paste overwrites). The recording is on for the lifetime of this object; a redo
// runs without one, as the undo program already holds what it needs.
class UndoRecording {
public:
    explicit UndoRecording(ProgramBuilder& undo);
    UndoRecording(const UndoRecording&) = delete;
    UndoRecording& operator=(const UndoRecording&) = delete;
    ~UndoRecording();

private:
    ProgramBuilder* previous_;
};
// The undo program being recorded now, or null.
ProgramBuilder* undoRecorder();

// ---- the history -------------------------------------------------------------------------------

class History {
public:
    static constexpr int kMaxSteps = 10;

    int top() const { return top_; }
    int stepCount() const { return static_cast<int>(steps_.size()); }

    // Records a step; with run set its do program runs now. When either program is missing
    // the other is freed and nothing is recorded or run. Steps above top are lost; the oldest
    // step goes when there are more than ten.
    void registerStep(model::Workbook& book, Program redo, Program undo, std::u16string name,
                      bool run);
    // Finishes both programs, then records the step and runs its do program. False when either
    // program ran out of memory: nothing is recorded or run.
    bool registerAndRun(model::Workbook& book, ProgramBuilder& redo, ProgramBuilder& undo,
                        std::u16string name);
    // Records a step whose undo program is finished only after its do program ran for the
    // first time: the operations append to it what they change (see UndoRecording).
    void registerRecordedStep(model::Workbook& book, Program redo, ProgramBuilder& undo,
                              std::u16string name);
    // Take back the step below top, or do again the one at top; false when there is none or
    // its program failed. Either marks the workbook modified.
    bool undo(model::Workbook& book);
    bool redo(model::Workbook& book);
    void clear();

    // The name of a step, counted from the oldest kept.
    const std::u16string& stepName(int index) const {
        return steps_[static_cast<std::size_t>(index)].name;
    }
    bool canUndo() const { return top_ > 0; }
    bool canRedo() const { return top_ < stepCount(); }
    // "Undo" or "Redo", followed by a blank and the name of the step they would take.
    std::u16string undoLabel() const;
    std::u16string redoLabel() const;

private:
    struct Step {
        Program redo;
        Program undo;
        std::u16string name;
    };
    bool runProgram(model::Workbook& book, const Program& program);

    std::vector<Step> steps_;
    int top_ = 0;
};

// The history of the application, kept across the sheets of the workbook.
History& history();
void clearHistory();

// ---- redrawing -------------------------------------------------------------------------------

// Steps, undo and redo hold redrawing off while their programs run, so that nested runs redraw
// once: when the outermost suspension ends, the hook redraws. The shell sets it; headless
// there is none.
using RedrawHook = void (*)();
void setRedrawHook(RedrawHook hook);
bool redrawSuspended();
// Redraws now, or when the outermost suspension ends if one is running.
void requestRedraw();

class RedrawSuspension {
public:
    RedrawSuspension();
    RedrawSuspension(const RedrawSuspension&) = delete;
    RedrawSuspension& operator=(const RedrawSuspension&) = delete;
    ~RedrawSuspension();
};

// ---- fitting rows and columns to their contents ---------------------------------------------

// Text is measured with display::fontMetrics(). A row needs the line height of its tallest
// font, times the lines of a text that wraps in its column, and never less than the sheet's
// default row height.

// Every row without a custom height gets what it needs; first, unless the user set it, the
// default row height becomes the tallest line of the column styles' fonts (at least 255).
void fitRowHeights(model::Sheet& sheet);
// The row gets what it needs and loses its custom height.
void fitRowHeight(model::Sheet& sheet, int row);
// The column gets the width of its widest text; a column without any keeps its width.
void fitColumnWidth(model::Sheet& sheet, int column);

// ---- commands ----------------------------------------------------------------------------------

// Types the text into a cell as one undoable step "Typing in <cell>", reading it as cell entry
// does: the sheet becomes active and the cell selected, as the step's programs leave them.
// A cell under a validation rule is checked before anything is stored, even when the text is
// what the cell already shows. False, recording nothing, when the text does not compile or
// memory runs out (the code is pending), or when the rule refused the value (no code pending:
// the alert told the user; the cell stays selected, as the edit line keeps the text). When
// the cell's new style wraps text, both programs refit the row heights.
bool typeIntoCell(model::Workbook& book, int sheet, int column, int row, std::u16string_view text);

} // namespace vexa::editing
