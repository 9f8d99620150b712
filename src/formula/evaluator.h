#pragma once
// The stack evaluator: runs compiled code on a stack of CellValues, one handler per opcode.
// Built-in functions run as handlers that take their arguments from the same stack through
// the argument-access operations below and push exactly one result.

#include "code.h"
#include "function_table.h"

#include "display/display.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vexa::formula {

// The value kinds of references on the stack.
constexpr bool isReference(model::ValueKind kind) {
    using model::ValueKind;
    return kind == ValueKind::CellReference || kind == ValueKind::RangeReference ||
           kind == ValueKind::QualifiedCellReference || kind == ValueKind::QualifiedRangeReference;
}

class Evaluator;
using FunctionHandler = void (*)(Evaluator&);

// The handlers of the function table, by index; the engine's start-up installs them. An entry
// without a handler gives the error Name.
void setFunctionHandler(int index, FunctionHandler handler);
FunctionHandler functionHandler(int index);
// The same for a function named by its identifier, as the handler libraries install theirs.
inline void install(FunctionId id, FunctionHandler handler) {
    setFunctionHandler(static_cast<int>(id), handler);
}

// The value of a cell of a linked workbook (book index 1 and up): the lookup that the engine
// installs, which reads the linked file and keeps what it read in the workbook's linked-value
// caches. It answers a value holding no reference of its own (the cache keeps it), and Empty
// for a cell the linked sheet does not hold. Without a lookup every such cell is Empty.
using LinkedValueSource = model::CellValue (*)(const model::Workbook& book, int linkedBook,
                                               int sheet, int column, int row);
void setLinkedValueSource(LinkedValueSource source);
bool hasLinkedValueSource();
model::CellValue linkedValue(const model::Workbook& book, int linkedBook, int sheet, int column,
                             int row);

// A reference as functions receive it.
struct Reference {
    int book = 0;
    int firstSheet = 0;
    int lastSheet = 0;
    model::RangeRef range;
};

// The reference a reference value of the stack stands for, its corners ordered; an
// unqualified one lies on the origin sheet.
Reference referenceOfValue(const model::CellValue& value, int originSheet);

// Visits the non-empty cells of a reference: sheet by sheet, rows from the top, left to right
// within a row. A formula cell gives its last computed value; a linked workbook's cell the
// value its file held, and nothing where it held none.
class RangeCursor {
public:
    RangeCursor() = default;
    RangeCursor(const model::Workbook& book, const Reference& reference);

    // The next non-empty value; false at the end. The value holds no reference of its own.
    bool next(model::CellValue& value);
    // Where the last value came from.
    int column() const { return column_; }
    int row() const { return row_; }
    int sheetIndex() const { return sheet_; }
    const Reference& reference() const { return reference_; }
    int rowCount() const { return reference_.range.lastRow - reference_.range.firstRow + 1; }
    int columnCount() const {
        return reference_.range.lastColumn - reference_.range.firstColumn + 1;
    }

private:
    bool advanceRow();
    bool nextLinked(model::CellValue& value);

    const model::Workbook* book_ = nullptr; // null once the cursor is exhausted
    Reference reference_;
    int sheet_ = 0;
    int row_ = 0;
    int column_ = 0;                     // the column of the last value given
    int nextColumn_ = 0;                 // the next column to read in the current row
    int columnEnd_ = -1;                 // the last column of the current row that can hold a cell
    const model::Cell* cells_ = nullptr; // the current row's slots
};

// What task code needs from the task driver while it runs: the variables of the running task
// and the running of another task. The driver passes its frame to evaluate(); code run without
// a frame fails at the first task instruction.
class TaskFrame {
public:
    virtual ~TaskFrame() = default;
    // The slot of a variable, which keeps its own references (a text holds one); null when the
    // running task has no such variable.
    virtual model::CellValue* variable(int index) = 0;
    // Runs a task of the workbook with a fresh variable table and gives the caller's back
    // afterwards; false when there is no such task to run or its run failed.
    virtual bool runTask(int index) = 0;
    // Called when the instructions the last checkpoint granted have run (and before the first):
    // answers how many more may run before the next call; 0 stops the run. Runs that nest
    // share one count, so that a break or a step limit reaches the innermost one.
    virtual std::uint32_t checkpoint() = 0;
};

// The operand stack of running code. Its depth is kept as a count, so that the limit check
// before every instruction is one comparison; its storage only grows.
class OperandStack {
public:
    std::size_t size() const { return depth_; }
    model::CellValue& back() { return values_[depth_ - 1]; }
    model::CellValue& below() { return values_[depth_ - 2]; }
    void push_back(const model::CellValue& value) {
        if (depth_ == values_.size())
            values_.resize(std::max<std::size_t>(64, values_.size() * 2));
        values_[depth_++] = value;
    }
    void pop_back() { --depth_; }

private:
    std::vector<model::CellValue> values_;
    std::size_t depth_ = 0;
};

class Evaluator {
public:
    static constexpr int kStackLimit = 380;

    Evaluator() = default;
    Evaluator(const Evaluator&) = delete; // the registers pointer points into the object
    Evaluator& operator=(const Evaluator&) = delete;

    // Runs a formula record and stores its result in the record's cached value (a result
    // that is not a finite number becomes the error Num). A failed run keeps the old value.
    bool evaluateFormula(model::Workbook& book, std::int32_t record);
    // Runs code at an origin and gives its result, owned by the caller; with dereference
    // clear a reference result stays a reference. None when the run failed. Task code runs
    // with the frame of its task.
    std::optional<model::CellValue> evaluate(model::Workbook& book,
                                             std::span<const std::uint8_t> code,
                                             const FormulaOrigin& origin, bool dereference,
                                             TaskFrame* frame = nullptr);

    // Runs task code with the frame of its task: statements leave nothing on the stack, and
    // however the run ends, what it left there is released. False when the run failed (a
    // stack overflow, an invalid instruction, a failed task call) or the frame stopped it.
    bool evaluateTask(model::Workbook& book, std::span<const std::uint8_t> code,
                      const FormulaOrigin& origin, TaskFrame& frame);
    // Runs a recorded do or undo program: constants and calls of undo operations, which leave
    // nothing on the stack. False when the run failed or left a value behind.
    bool runProgram(model::Workbook& book, std::span<const std::uint8_t> code);
    // Ends the innermost running task after the current instruction, as a finished run: the
    // task function Return.
    void endTask() { running_ = false; }

    // ---- argument access: arguments are taken last first -----------------------------------
    int argumentCount() const { return regs_->argumentCount; }
    model::Workbook& workbook() const { return *regs_->book; }
    const FormulaOrigin& origin() const { return regs_->origin; }

    double takeNumber() {
        lastWasDate_ = false;
        // Most operands are plain numbers already: take them without the general conversion.
        if (stack_.size() > regs_->base && top().kind == model::ValueKind::Number) {
            const double number = top().asDouble();
            stack_.pop_back();
            return number;
        }
        return takeConvertedNumber();
    }
    // Whether the number last taken with takeNumber or takeDateNumber was a date.
    bool lastWasDate() const { return lastWasDate_; }
    double takeDateNumber();
    bool takeBoolean();
    std::int32_t takeInteger();
    // A StringPool handle owned by the caller (-1 is the empty text).
    std::int32_t takeText();
    std::u16string takeTextCopy();
    // The error code of an Error value; 0 (released) for anything else.
    std::int32_t takeError();
    // The top value unchanged, owned by the caller.
    model::CellValue takeValue();
    // A cursor over a reference argument; false (the value stays on the stack) for any
    // other value.
    bool takeRange(RangeCursor& cursor);
    // Error Ref becomes pending when the value is no reference.
    Reference takeReference();
    // As takeReference; a reference into another workbook is also an error.
    Reference takeLocalReference();
    // Four integers: first column, last column, first row, last row (taken last first).
    model::RangeRef takeIntegerRange();
    void discard(int count);
    // When an error is pending: pushes it as the result, clears it and answers false.
    bool takePendingError();
    void setPendingError(model::ErrorValue error) { regs_->pendingError = static_cast<int>(error); }
    void setPendingErrorCode(std::int32_t code) { regs_->pendingError = code; }
    bool errorPending() const { return regs_->pendingError >= 0; }
    // The kind of the top value (after dereferencing when asked), for functions that test.
    model::ValueKind topKind(bool dereference);

    void pushNumber(double value) { push(model::CellValue::number(value)); }
    void pushDateNumber(double value);
    void pushBoolean(bool value);
    void pushInteger(std::int32_t value);
    void pushError(model::ErrorValue error);
    void pushErrorCode(std::int32_t code);
    void pushText(std::u16string_view text);
    // Pushes a text handle the caller owns.
    void pushOwnedText(std::int32_t handle);
    // Pushes a value the caller owns.
    void pushValue(const model::CellValue& value);
    // Pushes a reference value of the given kind.
    void pushReference(model::ValueKind kind, const Reference& reference);

    // Takes the exponent, then the base, and pushes the power: 0^0 is the error Num and 0 to
    // any other power is 0. The operator "^" and the function Power both run this.
    void power();

    // Calls a function's handler on the top argumentCount values, as a compiled call does;
    // a function without a handler gives the error Name.
    void callFunction(int index, int argumentCount);

    // The value a cell shows to formulas: a formula's cached result; owned copy. Inline, as
    // nearly every cell reference a formula runs reads one.
    model::CellValue cellValue(int sheet, int column, int row) const {
        if (sheet < 0 || sheet >= regs_->book->sheetCount())
            return model::CellValue::error(model::ErrorValue::Ref);
        model::CellValue value;
        regs_->book->sheet(sheet).valueAt(column, row, value);
        return value.kind == model::ValueKind::Text ? ownedVisibleText(value) : value;
    }
    // The same for a cell of any workbook: a linked workbook's cell that its file does not
    // hold is the error NA.
    model::CellValue cellValue(int book, int sheet, int column, int row) const;

    std::size_t stackDepth() const { return stack_.size(); }

private:
    // The state of one evaluation; a nested evaluation saves the whole set and restores it.
    struct Registers {
        std::span<const std::uint8_t> code;
        std::size_t cursor = 0;      // the next instruction
        std::size_t instruction = 0; // the instruction being run
        FormulaOrigin origin;
        std::int32_t pendingError = -1;
        int argumentCount = 0;
        int nameDepth = 0;
        std::size_t base = 0; // the stack depth where this evaluation began
        model::Workbook* book = nullptr;
        TaskFrame* frame = nullptr;
        std::size_t callersBase = 0;    // the callers below this belong to an outer evaluation
        bool dereferenceResult = false; // a reference result becomes the value it stands for
    };
    // A text a cell holds as formulas see it: its visible part, with a reference of its own.
    static model::CellValue ownedVisibleText(const model::CellValue& text);
    bool evaluateInto(model::CellValue& result, model::Workbook& book,
                      std::span<const std::uint8_t> code, const FormulaOrigin& origin,
                      bool dereference, TaskFrame* frame);
    // Runs the code with fresh registers and releases what it left above its base.
    template <class Body>
    bool withRegisters(model::Workbook& book, std::span<const std::uint8_t> code,
                       const FormulaOrigin& origin, bool dereference, TaskFrame* frame,
                       Body&& body);
    // Task runs count their instructions against the frame's checkpoints; formulas do not.
    template <bool kTask> bool run();
    // Forgets the pending conversion error where a task statement ends.
    void endStatement() { regs_->pendingError = -1; }
    // Replaces a reference on the top by the value it stands for.
    void dereferenceTop() {
        if (stack_.size() > regs_->base && isReference(top().kind))
            replaceReferenceOnTop();
    }
    void replaceReferenceOnTop();
    bool dereferencedByNextOperator() const;
    model::CellValue pop();
    model::CellValue& top() { return stack_.back(); }
    void push(const model::CellValue& value) { stack_.push_back(value); }
    double takeConvertedNumber();
    void fail();

    // An operand of the instruction being run, by its byte offset among the operands.
    template <class T> T operand(std::size_t offset = 0) const {
        return readOperand<T>(regs_->code, regs_->instruction + 1 + offset);
    }

    // One handler per opcode, in opcode order.
#define VEXA_OPCODE(value, name, operandBytes, pops, pushes, usedIn, effect) void op##name();
#include "opcodes.def"
#undef VEXA_OPCODE
    void dispatch(Opcode opcode);

    void arithmetic(Opcode opcode);
    void followActiveSheet();
    bool topTwoArePlainNumbers() {
        return stack_.size() >= regs_->base + 2 && regs_->pendingError < 0 &&
               top().kind == model::ValueKind::Number &&
               stack_.below().kind == model::ValueKind::Number;
    }
    void comparison(Opcode opcode);
    void compareWithEmpty(Opcode base);
    void compareNumbers(Opcode base);
    void negatePartner();
    bool skipIfWithError(std::size_t falseTarget, std::int32_t error);
    model::CellValue* taskVariable();
    struct LoopBounds {
        double limit = 0;
        double increment = 0;
    };
    LoopBounds loopBounds();
    double variableNumber(const model::CellValue& variable);
    // Pushes a copy of a value that someone else keeps (a text gains a reference).
    void pushCopy(const model::CellValue& value);
    std::optional<model::CellValue> cellFromRange(const Reference& reference, bool qualified);
    bool sheetExists(int book, int sheet) const;

    OperandStack stack_;
    // The code of the formulas whose defined names are running, innermost last. Kept out of
    // the registers so that saving and restoring them copies no container.
    std::vector<std::span<const std::uint8_t>> callers_;
    // The registers of the running evaluation live in its own call, so that starting and
    // ending a nested one saves and restores one pointer. Outside any evaluation, idle ones.
    Registers idle_;
    Registers* regs_ = &idle_;
    // Instructions task runs may still run before their frame's next checkpoint.
    std::uint32_t taskBudget_ = 0;
    int taskRuns_ = 0; // task runs in progress, nested ones included
    bool running_ = true;
    bool ok_ = true;
    bool lastWasDate_ = false;
};

Evaluator& evaluator();

} // namespace vexa::formula
