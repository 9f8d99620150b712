// The lower layers leave hooks for the layers above them to fill; the engine's start-up must
// fill every one of them, or some piece of the engine silently keeps its placeholder.

#include "display/display.h"
#include "engine/engine.h"
#include "formula/evaluator.h"
#include "formula/function_table.h"
#include "model/model.h"
#include "platform/platform.h"
#include "support/fixed_clock.h"

#include <gtest/gtest.h>

namespace vexa::engine {
namespace {

struct Hook {
    const char* name;
    bool (*installed)();
};

bool everyWorksheetFunctionHasAHandler() {
    for (int index = 0; index < formula::kFirstUndoOperation; ++index)
        if (!formula::functionHandler(index))
            return false;
    return true;
}

bool anyFunctionHasAHandler() {
    for (int index = 0; index < formula::kFunctionCount; ++index)
        if (formula::functionHandler(index))
            return true;
    return false;
}

const Hook kHooks[] = {
    {"code free hook of the formula pool", &model::FormulaPool::hasCodeFreeHook},
    {"sheet deletion fixup of the workbook", &model::hasSheetDeletionFixup},
    {"display text of cells", &model::hasDisplayTextFunction},
    {"built-in formats", &model::hasBuiltInFormatSource},
    {"formula text of the display layer", &display::hasFormulaTextFunction},
    {"value lookup of linked workbooks", &formula::hasLinkedValueSource},
};

// One test alone in its program: it sees the hooks as a fresh process has them.
TEST(EngineStart, FillsEveryHookTheLayersLeaveOpen) {
    for (const Hook& hook : kHooks)
        EXPECT_FALSE(hook.installed()) << hook.name << " before the start";
    EXPECT_FALSE(anyFunctionHasAHandler());

    const test::FixedClock fixed(platform::LocalTime{2024, 2, 29, 12, 0, 0, 0});
    start(display::LocaleSettings{}, fixed);

    for (const Hook& hook : kHooks)
        EXPECT_TRUE(hook.installed()) << hook.name;
    EXPECT_TRUE(everyWorksheetFunctionHasAHandler());
    EXPECT_TRUE(formula::functionHandler(formula::kFirstUndoOperation)) << "undo operations";
    EXPECT_EQ(&platform::clock(), &fixed);
    platform::setClock(nullptr);
}

} // namespace
} // namespace vexa::engine
