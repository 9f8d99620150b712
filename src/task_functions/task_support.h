#pragma once
// What the task functions share: installing handlers, the active sheet and its selection,
// optional arguments, sheet arguments, and reference results.

#include "formula/evaluator.h"
#include "platform/platform.h"

#include <optional>

namespace vexa::task_functions {

using formula::Evaluator;
using formula::FunctionId;
using formula::Reference;
using model::CellValue;
using model::ErrorValue;
using model::ValueKind;

using formula::install;

inline int activeSheetIndex(const Evaluator& e) {
    return e.workbook().activeSheet()->index();
}
inline model::Sheet& activeSheet(const Evaluator& e) {
    return *e.workbook().activeSheet();
}
inline const model::RangeRef& selection(const Evaluator& e) {
    return activeSheet(e).view().selection;
}

// The argument at a 1-based position when it was written; arguments are taken last first,
// so a handler takes its optional arguments before the ones that precede them.
inline std::optional<bool> takeOptionalBoolean(Evaluator& e, int position) {
    if (e.argumentCount() < position)
        return std::nullopt;
    return e.takeBoolean();
}
inline std::optional<double> takeOptionalNumber(Evaluator& e, int position) {
    if (e.argumentCount() < position)
        return std::nullopt;
    return e.takeNumber();
}

inline bool isOneCell(const Reference& reference) {
    const model::RangeRef& r = reference.range;
    return reference.firstSheet == reference.lastSheet && r.firstRow == r.lastRow &&
           r.firstColumn == r.lastColumn;
}

// A reference into this workbook whose sheets still exist: a task variable may keep one past
// the deletion of its sheet. Ref pending otherwise.
Reference takeSheetReference(Evaluator& e);

// A sheet given as a 1-based index or as a name. A bad index makes badIndex pending, a name
// that no sheet has makes unknownName pending.
std::optional<int> takeSheet(Evaluator& e, ErrorValue badIndex, ErrorValue unknownName);

// A reference to a rectangle of one sheet, carrying the sheet when qualified.
void pushSheetReference(Evaluator& e, int sheet, const model::RangeRef& range, bool qualified);

// A change a task function made to the workbook: it is marked modified.
inline void noteChange(model::Workbook& book) {
    book.setModified(true);
}

// The wait cursor for as long as a scope lasts.
class WaitCursor {
public:
    WaitCursor() { platform::host().setWaitCursor(true); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    ~WaitCursor() { platform::host().setWaitCursor(false); }
};

// The handlers of each family.
void installDialogFunctions();
void installSheetFunctions();
void installEditingFunctions();
void installViewFunctions();
void installFileFunctions();
void installGoalSeek();
void installDocumentFunctions();
void installNetworkFunctions();
void installChartFunction();

} // namespace vexa::task_functions
