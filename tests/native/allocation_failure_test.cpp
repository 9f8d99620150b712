// Exhaustion at every allocation of an operation in turn: the Nth allocation and every later
// one fail, for N = 1, 2, ... until the operation has enough. Each cut-short run answers
// failure with Out of memory pending and leaves a workbook that can be used or freed (the
// sanitizer build checks that nothing leaks); the first run with enough memory gives the
// same result as an undisturbed one. Both ways of running out are swept: the model's
// allocation funnel, and the standard containers' operator new.

#include "native_fixture.h"

#include "failing_new.h"
#include "formula/cell_entry.h"
#include "formula/evaluator.h"
#include "formula/recalc.h"

#include <sstream>

namespace vexa::native {
namespace {

using model::CellValue;
using model::ErrorCode;

enum class Exhaustion { Funnel, OperatorNew };

void exhaustFrom(Exhaustion where, long nth) {
    if (where == Exhaustion::Funnel)
        model::failAllocationsFrom(nth);
    else
        testing::failNewFrom(nth);
}

void endExhaustion() {
    model::failAllocationsFrom(-1);
    testing::failNewFrom(-1);
}

// No operation here needs more allocations than this.
constexpr long kSweepLimit = 100000;

class AllocationFailureTest : public NativeTest, public ::testing::WithParamInterface<Exhaustion> {
protected:
    // Texts, formulas, a defined name, styles, two sheets and a merged range.
    void fill() {
        book->addSheet(u"Second");
        formula::CompileOptions options;
        ASSERT_GE(formula::defineName(*book, u"Factor", u"=0.5", options), 0);
        model::StyleRecord framed = model::defaultStyle();
        model::setBorderStyle(framed, model::BorderSide::Top, 1);
        const auto style = static_cast<std::int16_t>(book->findOrAddStyle(framed));
        setNumber(0, 0, 1.5, style);
        setText(0, 1, "words");
        setNumber(0, 2, 4);
        setFormula(1, 0, "=A1*Factor+Sum(A1:A3)", CellValue::number(7.25));
        setFormula(1, 1, "=A2&\"!\"", CellValue::text(model::stringPool().addText(u"words!")));
        setNumber(2, 3, 8, 0, 1);
        sheet().addMerged(model::RangeRef{4, 0, 5, 1});
        ASSERT_FALSE(model::errorPending());
    }

    // What a cell holds, as text: its kind and value, or for a formula its result.
    std::string describe(int column, int row) {
        model::CellValue value;
        book->sheet(0).valueAt(column, row, value);
        std::ostringstream out;
        out << static_cast<int>(value.kind) << ':';
        if (value.kind == model::ValueKind::Text)
            out << u8(model::stringPool().text(value.asInteger()));
        else if (value.isNumeric())
            out << value.asDouble();
        else
            out << value.asInteger();
        return out.str();
    }
};

TEST_P(AllocationFailureTest, ReadingFailsWithOutOfMemoryUntilThereIsEnoughThenReadsEverything) {
    fill();
    const Bytes file = writeWhole();
    long nth = 1;
    for (; nth < kSweepLimit; ++nth) {
        book = &model::createWorkbook(0);
        io::MemoryStream stream(file);
        exhaustFrom(GetParam(), nth);
        const ReadResult result = readStream(*book, stream, host);
        endExhaustion();
        if (result.ok)
            break;
        ASSERT_EQ(model::currentError(), ErrorCode::OutOfMemory) << "allocation " << nth;
        model::clearError();
    }
    ASSERT_LT(nth, kSweepLimit);
    EXPECT_FALSE(model::errorPending());
    EXPECT_EQ(writeWhole(), file);
}

TEST_P(AllocationFailureTest, WritingFailsWithOutOfMemoryUntilThereIsEnoughAndLeavesNoTrace) {
    fill();
    const Bytes expected = writeWhole();
    long nth = 1;
    for (; nth < kSweepLimit; ++nth) {
        io::MemoryStream stream;
        exhaustFrom(GetParam(), nth);
        const bool written = writeWorkbook(*book, stream);
        endExhaustion();
        if (written) {
            EXPECT_EQ(bytesOf(stream), expected);
            break;
        }
        ASSERT_EQ(model::currentError(), ErrorCode::OutOfMemory) << "allocation " << nth;
        model::clearError();
        ASSERT_EQ(writeWhole(), expected) << "after a write cut short at allocation " << nth;
    }
    ASSERT_LT(nth, kSweepLimit);
    EXPECT_FALSE(model::errorPending());
}

TEST_P(AllocationFailureTest, CellEntryFailsWithOutOfMemoryUntilThereIsEnoughThenStoresTheValue) {
    const char* const kEntries[] = {"12.5", "12%", "plain words", "=Sum(A1:A3)*2", "=A2&\"x\""};
    for (const char* entry : kEntries) {
        fill();
        ASSERT_TRUE(formula::enterCell(*book, 0, 3, 3, u16(entry)).ok) << entry;
        const std::string expected = describe(3, 3);
        long nth = 1;
        for (; nth < kSweepLimit; ++nth) {
            book = &model::createWorkbook(1);
            fill();
            const std::u16string text = u16(entry);
            exhaustFrom(GetParam(), nth);
            const formula::EntryResult result = formula::enterCell(*book, 0, 3, 3, text);
            endExhaustion();
            if (result.ok)
                break;
            ASSERT_EQ(model::currentError(), ErrorCode::OutOfMemory)
                << entry << " at allocation " << nth;
            model::clearError();
            ASSERT_EQ(formula::evaluator().stackDepth(), 0U) << entry << " at allocation " << nth;
            // Exhaustion in the recalculation after the store leaves the new entry in place; a
            // recalculation with enough memory then completes it.
            if (describe(3, 3) != describe(3, 4)) {
                formula::recalculate(*book);
                ASSERT_FALSE(model::errorPending());
                ASSERT_EQ(describe(3, 3), expected) << entry << " at allocation " << nth;
            }
        }
        ASSERT_LT(nth, kSweepLimit) << entry;
        EXPECT_FALSE(model::errorPending()) << entry;
        EXPECT_EQ(describe(3, 3), expected) << entry;
        book = &model::createWorkbook(1);
    }
}

INSTANTIATE_TEST_SUITE_P(BothWaysOfRunningOut, AllocationFailureTest,
                         ::testing::Values(Exhaustion::Funnel, Exhaustion::OperatorNew),
                         [](const auto& info) {
                             return info.param == Exhaustion::Funnel ? std::string("Funnel")
                                                                     : std::string("OperatorNew");
                         });

} // namespace
} // namespace vexa::native
