/*
 * Checks the function table. Unnamed undo operations sit in [kFirstUndoOperation,
 * kFirstTaskFunction), and every entry from kFirstUndoOperation on has the Task category. Also
 * checked: name lookup ignoring case and refusing True and False, the picker's signature text and
 * category names, and how each entry is classed for recalculation.
 */
#include "formula_fixture.h"

namespace vexa::formula {
namespace {

TEST(FunctionTable, BlocksAreInTheirBindingPlaces) {
    for (int i = 0; i < kFunctionCount; ++i) {
        const FunctionEntry& entry = functionEntry(i);
        SCOPED_TRACE(i);
        const bool undo = i >= kFirstUndoOperation && i < kFirstTaskFunction;
        // Only the undo block has entries without a name.
        EXPECT_EQ(entry.name == nullptr, undo);
        EXPECT_EQ(entry.category == FunctionCategory::Task, i >= kFirstUndoOperation);
        EXPECT_LE(entry.minArgs, entry.maxArgs);
        // ReadLn is the one named entry allowed to lack a description.
        if (entry.name && std::string_view(entry.name) != "ReadLn") {
            EXPECT_NE(entry.description, nullptr);
        }
    }
    EXPECT_EQ(functionEntry(244).maxArgs, 255);
    EXPECT_EQ(functionEntry(220).minArgs, 40);
}

TEST(FunctionTable, LookUpIgnoresCaseAndSkipsConstants) {
    // Lookup ignores case. True and False give -1 because formulas treat them as constants, and an
    // empty name also gives -1.
    EXPECT_EQ(findFunction(u"sum"), 3);
    EXPECT_EQ(findFunction(u"SUM"), 3);
    EXPECT_EQ(findFunction(u"CountA"), 2);
    EXPECT_EQ(findFunction(u"if"), 37);
    EXPECT_EQ(findFunction(u"ReadLn"), 323);
    EXPECT_EQ(findFunction(u"true"), -1);
    EXPECT_EQ(findFunction(u"FALSE"), -1);
    EXPECT_EQ(findFunction(u"Summe"), -1);
    EXPECT_EQ(findFunction(u""), -1);
}

TEST(FunctionTable, PickerShowsNameHelpAndCategory) {
    EXPECT_EQ(pickerText(functionEntry(26)), "Fv(rate, nper, pmt, pv, type)");
    EXPECT_EQ(pickerText(functionEntry(14)), "Pi()");
    EXPECT_EQ(categoryName(FunctionCategory::InformationLookup), "Information & Lookup");
    EXPECT_EQ(categoryName(FunctionCategory::MathTrig), "Math & Trig");
}

TEST(FunctionTable, TellsRecalculationWhatEachCallReads) {
    const std::pair<FunctionId, FunctionReads> cases[] = {
        {FunctionId::Sum, FunctionReads::Inputs},
        {FunctionId::VLookup, FunctionReads::Inputs},
        {FunctionId::Rand, FunctionReads::Volatile},
        {FunctionId::Now, FunctionReads::Volatile},
        {FunctionId::Today, FunctionReads::Volatile},
        {FunctionId::Indirect, FunctionReads::RunTime},
        {FunctionId::Offset, FunctionReads::RunTime},
        {FunctionId::Subtotal, FunctionReads::RunTime},
        {FunctionId::TickCount, FunctionReads::RunTime},
        {FunctionId::Undo207, FunctionReads::RunTime},
    };
    for (const auto& [function, reads] : cases)
        EXPECT_EQ(functionReads(static_cast<int>(function)), reads) << static_cast<int>(function);
    // An index one past the table is classed RunTime.
    EXPECT_EQ(functionReads(kFunctionCount), FunctionReads::RunTime);
    int volatileCount = 0;
    // Exactly three entries in the whole table are Volatile: Rand, Now and Today from the cases
    // above.
    for (int index = 0; index < kFunctionCount; ++index) {
        volatileCount += functionReads(index) == FunctionReads::Volatile;
        if (index >= kFirstUndoOperation) {
            EXPECT_EQ(functionReads(index), FunctionReads::RunTime)
                << "task entries touch the application";
        }
    }
    EXPECT_EQ(volatileCount, 3);
}

} // namespace
} // namespace vexa::formula
