/*
 * Keeps the undo list: each step holds a redo program, an undo program and a name. top_ counts the
 * steps done, so steps_[top_ - 1] is the one Undo runs and steps_[top_] the one Redo runs.
 * Registering a step drops every step past top_, and undo or redo runs one program through the
 * formula evaluator and moves top_. A step's undo program can be recorded while its redo runs,
 * because UndoRecording makes a builder the one undoRecorder() returns. One History is shared
 * through history().
 */
#include "editing.h"

#include "formula/evaluator.h"

namespace vexa::editing {

void History::registerStep(model::Workbook& book, Program redo, Program undo, std::u16string name,
                           bool run) {
    // A step missing either program is not recorded, and its redo is not run.
    if (redo.empty() || undo.empty())
        return;
    const RedrawSuspension suspension;
    const bool recorded = model::answerOutOfMemory(false, [&] {
        steps_.resize(static_cast<std::size_t>(top_)); // the steps that could be redone are lost
        steps_.push_back(Step{std::move(redo), std::move(undo), std::move(name)});
        return true;
    });
    if (!recorded)
        return;
    ++top_;
    // Past kMaxSteps the oldest step is dropped and top_ shifts down with it, so steps_[top_ - 1]
    // is still the new step.
    if (stepCount() > kMaxSteps) {
        steps_.erase(steps_.begin());
        --top_;
    }
    // run is false when the caller has already run the redo, as registerRecordedStep does.
    if (run)
        runProgram(book, steps_[static_cast<std::size_t>(top_ - 1)].redo);
    book.setModified(true);
}

bool History::registerAndRun(model::Workbook& book, ProgramBuilder& redo, ProgramBuilder& undo,
                             std::u16string name) {
    Program redoProgram = redo.finish();
    Program undoProgram = undo.finish();
    // Reports whether both programs had code; when either is empty, registerStep neither registers
    // nor runs anything.
    const bool complete = !redoProgram.empty() && !undoProgram.empty();
    registerStep(book, std::move(redoProgram), std::move(undoProgram), std::move(name), true);
    return complete;
}

void History::registerRecordedStep(model::Workbook& book, Program redo, ProgramBuilder& undo,
                                   std::u16string name) {
    if (redo.empty())
        return;
    const RedrawSuspension suspension;
    {
        // undoRecorder() returns `undo` only inside this block. The recalculation is appended
        // after the recorded code, and the step is registered without running the redo a second
        // time.
        const UndoRecording recording(undo);
        runProgram(book, redo);
    }
    undo.call(kRecalculate);
    registerStep(book, std::move(redo), undo.finish(), std::move(name), false);
}

bool History::undo(model::Workbook& book) {
    if (!canUndo())
        return false;
    const RedrawSuspension suspension;
    // top_ is lowered before the run so that it indexes the step being undone. It stays lowered,
    // and the book is marked modified, even when the program reports failure.
    --top_;
    const bool ran = runProgram(book, steps_[static_cast<std::size_t>(top_)].undo);
    book.setModified(true);
    return ran;
}

bool History::redo(model::Workbook& book) {
    if (!canRedo())
        return false;
    const RedrawSuspension suspension;
    const bool ran = runProgram(book, steps_[static_cast<std::size_t>(top_)].redo);
    ++top_;
    book.setModified(true);
    return ran;
}

void History::clear() {
    steps_.clear();
    top_ = 0;
}

namespace {

ProgramBuilder* theUndoRecorder = nullptr;

std::u16string label(std::u16string_view command, const std::u16string* name) {
    std::u16string text(command);
    if (name && !name->empty()) {
        text += u' ';
        text += *name;
    }
    return text;
}

} // namespace

std::u16string History::undoLabel() const {
    return label(u"Undo", canUndo() ? &steps_[static_cast<std::size_t>(top_ - 1)].name : nullptr);
}

std::u16string History::redoLabel() const {
    return label(u"Redo", canRedo() ? &steps_[static_cast<std::size_t>(top_)].name : nullptr);
}

bool History::runProgram(model::Workbook& book, const Program& program) {
    return formula::evaluator().runProgram(book, program.code());
}

// Recordings nest: each one saves the recorder it replaces and puts it back on destruction.
UndoRecording::UndoRecording(ProgramBuilder& undo)
    : previous_(std::exchange(theUndoRecorder, &undo)) {}

UndoRecording::~UndoRecording() {
    theUndoRecorder = previous_;
}

ProgramBuilder* undoRecorder() {
    return theUndoRecorder;
}

History& history() {
    static History instance;
    return instance;
}

void clearHistory() {
    history().clear();
}

} // namespace vexa::editing
