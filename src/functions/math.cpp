// Math and trigonometry.

#include "families.h"
#include "function_support.h"

#include <cmath>
#include <numbers>

namespace vexa::functions {
namespace {

// ---- Sum -----------------------------------------------------------------------------------
// Numbers and date numbers of referenced cells add up, error cells make the result their
// error, other cells are ignored; a direct argument is taken as a number.
void sum(Evaluator& e) {
    double total = 0;
    bool date = false;
    forEachArgument(
        e,
        [&](const CellValue& v) {
            if (v.isNumeric()) {
                total += v.asDouble();
                date = date || v.kind == ValueKind::DateTime;
            } else if (v.kind == ValueKind::Error) {
                e.setPendingErrorCode(v.asInteger());
            }
        },
        [&] { total += e.takeNumber(); });
    if (!e.takePendingError())
        return;
    if (date)
        e.pushDateNumber(total);
    else
        e.pushNumber(total);
}

// ---- Pi ------------------------------------------------------------------------------------
void pi(Evaluator& e) { e.pushNumber(std::numbers::pi); }

} // namespace

void installMathFunctions() {
    install(FunctionId::Sum, &sum);
    install(FunctionId::Pi, &pi);
}

} // namespace vexa::functions
