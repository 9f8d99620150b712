// Subtotal leaves out the rows an active auto filter hides, and only those: rows hidden by hand
// outside the filter, or while the filter is off, still count.

#include "engine/engine.h"
#include "engine/eval_session.h"

#include "model/model.h"

#include <gtest/gtest.h>

#include <string>

namespace vexa::functions {
namespace {

class FilteredSubtotal : public ::testing::Test {
protected:
    void SetUp() override {
        model::clearError();
        engine::start(display::LocaleSettings{});
        std::string error;
        // A1 the header; A2:A5 hold 1, 2, 4, 8; A6 16 lies below the filter range.
        for (const auto& [cell, text] : {std::pair{u"A1", u"head"},
                                         {u"A2", u"1"},
                                         {u"A3", u"2"},
                                         {u"A4", u"4"},
                                         {u"A5", u"8"},
                                         {u"A6", u"16"}})
            ASSERT_TRUE(session.set(cell, text, error)) << error;
        sheet().autoFilter().start(model::RangeRef{0, 0, 4, 0});
    }
    void TearDown() override { model::clearError(); }

    model::Sheet& sheet() { return session.workbook().sheet(0); }
    std::string raw(const char* formula) {
        return session.evaluate(model::utf16FromUtf8(formula), formula::CellPosition{5, 5}).raw;
    }

    engine::EvalSession session;
};

TEST_F(FilteredSubtotal, RowsTheActiveFilterHidesAreLeftOut) {
    sheet().setRowHidden(2, true); // A3
    sheet().setRowHidden(5, true); // A6: hidden, but outside the filter
    EXPECT_EQ(raw("=Subtotal(9, A1:A6)"), "number\t29");
    EXPECT_EQ(raw("=Subtotal(2, A1:A6)"), "number\t4");
    EXPECT_EQ(raw("=Sum(A1:A6)"), "number\t31") << "other functions see every row";
}

TEST_F(FilteredSubtotal, HiddenRowsCountWhileTheFilterIsOff) {
    sheet().setRowHidden(2, true);
    sheet().autoFilter().stop();
    EXPECT_EQ(raw("=Subtotal(9, A1:A6)"), "number\t31");
}

} // namespace
} // namespace vexa::functions
