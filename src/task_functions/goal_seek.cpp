// Goal seek: finds the number for a changing cell that makes a formula cell reach a target,
// first bracketing a sign change of (result - target), then halving the bracket.

#include "task_support.h"

#include "formula/recalc.h"

#include <cmath>

namespace vexa::task_functions {
namespace {

constexpr int kMaxSteps = 100000;
constexpr double kFirstStep = 1e-6;
constexpr double kTolerance = 1e-15;

class GoalSeek {
public:
    GoalSeek(model::Workbook& book, const Reference& setCell, double target,
             const Reference& changingCell)
        : book_(book), setSheet_(book.sheet(setCell.firstSheet)),
          setColumn_(setCell.range.firstColumn), setRow_(setCell.range.firstRow),
          sheet_(book.sheet(changingCell.firstSheet)), column_(changingCell.range.firstColumn),
          row_(changingCell.range.firstRow), target_(target) {}

    bool solve() {
        CellValue start;
        sheet_.valueAt(column_, row_, start);
        double x1 = start.isNumeric() ? start.asDouble() : 0;
        double x2 = x1 + kFirstStep;
        double f1 = 0, f2 = 0;
        if (!bracket(x1, x2, f1, f2))
            return false;
        for (int step = 0; step < kMaxSteps; ++step) {
            const double middle = x1 + (x2 - x1) * 0.5;
            double v = 0;
            if (!at(middle, v))
                return false;
            if (std::fabs(v) < kTolerance)
                return true;
            if ((v < 0) != (f1 < 0))
                x2 = middle;
            else
                x1 = middle;
        }
        return false;
    }

private:
    // Widens or narrows the step toward the side where the difference is smaller until the
    // two points have differences of opposite signs.
    bool bracket(double& x1, double& x2, double& f1, double& f2) {
        double step = kFirstStep;
        bool left = true;
        if (!at(x1, f1) || !at(x2, f2))
            return false;
        for (int steps = 0; f1 * f2 >= 0; ++steps) {
            if (steps == kMaxSteps)
                return false;
            if (std::fabs(f1) < std::fabs(f2)) {
                step *= left ? 10 : 0.1;
                left = true;
                x2 = x1;
                x1 -= step;
            } else {
                step *= left ? 0.1 : 10;
                left = false;
                x1 = x2;
                x2 += step;
            }
            if (!at(x1, f1) || !at(x2, f2))
                return false;
        }
        return true;
    }

    // The set cell's difference from the target with x in the changing cell; false when x or
    // the difference is no finite number, so that no such number is ever stored.
    bool at(double x, double& difference) {
        if (!std::isfinite(x))
            return false;
        sheet_.writeCell(column_, row_,
                         model::Cell{CellValue::number(x), sheet_.readCell(column_, row_).style});
        formula::recalculateChanges(book_);
        CellValue result;
        setSheet_.valueAt(setColumn_, setRow_, result);
        if (!result.isNumeric())
            return false;
        difference = result.asDouble() - target_;
        return std::isfinite(difference);
    }

    model::Workbook& book_;
    const model::Sheet& setSheet_;
    int setColumn_, setRow_;
    model::Sheet& sheet_;
    int column_, row_;
    double target_;
};

// Both references must be single cells, and the changing cell must hold a constant: the
// solver stores numbers into it and puts the old content back when it fails, which a formula
// could not survive.
void goalSeek(Evaluator& e) {
    const Reference changing = takeSheetReference(e);
    const double target = e.takeNumber();
    const Reference setCell = takeSheetReference(e);
    if (!e.errorPending() && !(isOneCell(changing) && isOneCell(setCell)))
        e.setPendingError(ErrorValue::Ref);
    model::Workbook& book = e.workbook();
    model::Sheet& sheet = book.sheet(changing.firstSheet);
    const int column = changing.range.firstColumn;
    const int row = changing.range.firstRow;
    if (!e.errorPending() && sheet.formulaAt(column, row))
        e.setPendingError(ErrorValue::Ref);
    if (!e.takePendingError())
        return;
    model::Cell original = sheet.readCell(column, row);
    if (original.value.kind == ValueKind::Text)
        model::stringPool().addRef(original.value.asInteger());
    const bool found = GoalSeek(book, setCell, target, changing).solve();
    if (found)
        model::releaseValue(original.value, nullptr);
    else
        sheet.writeCell(column, row, original);
    noteChange(book);
    formula::recalculateChanges(book);
    if (found)
        e.pushValue(CellValue::empty());
    else
        e.pushError(ErrorValue::Num);
}

} // namespace

void installGoalSeek() {
    install(FunctionId::GoalSeek, goalSeek);
}

} // namespace vexa::task_functions
