/*
 * Checks ProgramBuilder: the exact bytes it emits for constants and calls, that a failed
 * allocation during finish leaves an empty program with an OutOfMemory error, and that registering
 * a step with an empty program records nothing.
 */
#include "editing_fixture.h"

#include <vector>

namespace vexa::editing {
namespace {

using Programs = EditingTest;

TEST_F(Programs, ConstantsAndCallsTakeTheirCodeFormAndTheEntrysFewestArguments) {
    ProgramBuilder builder;
    builder.pushShort(2);
    builder.call(kActivateSheet);
    builder.pushInteger(-1);
    builder.call(kRecalculate);
    const Program program = builder.finish();
    // The finished code is compared byte for byte with this sequence.
    const std::vector<std::uint8_t> expected = {4,   2,   0,   2, 208, 0, 1, 13, 255,
                                                255, 255, 255, 2, 228, 0, 0, 0};
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(std::vector<std::uint8_t>(program.code().begin(), program.code().end()), expected);
}

TEST_F(Programs, AFailedAllocationGivesOutOfMemoryAndNoProgram) {
    ProgramBuilder builder;
    builder.pushValue(model::CellValue::text(model::stringPool().addText(u"kept")));
    builder.call(kStoreCell);
    // finish runs while allocations are set to fail. The setting is put back before the checks.
    model::failAllocationsFrom(1);
    const Program program = builder.finish();
    model::failAllocationsFrom(-1);
    EXPECT_TRUE(program.empty());
    EXPECT_EQ(model::currentError(), model::ErrorCode::OutOfMemory);
}

TEST_F(Programs, AMissingProgramRecordsNoStep) {
    ProgramBuilder builder;
    builder.call(kRecalculate);
    // One of the two programs passed is empty, so no step is counted and the book is not marked
    // modified.
    history().registerStep(*book, builder.finish(), Program{}, u"x", true);
    EXPECT_EQ(history().stepCount(), 0);
    EXPECT_FALSE(book->modified());
}

} // namespace
} // namespace vexa::editing
