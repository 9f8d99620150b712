/*
 * Gives each test a fresh two-sheet workbook, with the display locale and the formula hooks
 * installed, and destroys it again afterwards. Cells are filled through the same entry path a
 * user's typing takes, then the workbook is recalculated once. Blocks of sheet 0 are then read as
 * chart data under options parsed from their texts. drawOnSvg draws that data onto an SVG canvas
 * and keeps the data, the drawing's facts and the SVG text together. SetUp must run before any
 * helper touches book, since book is null until then.
 */
#pragma once
// A workbook of two sheets whose cells are typed in as a user would, for reading and drawing
// charts from them.

#include "charts/chart_data.h"
#include "charts/chart_drawing.h"
#include "charts/chart_options.h"
#include "display/display.h"
#include "formula/cell_entry.h"
#include "formula/recalc.h"
#include "model/model.h"
#include "platform/canvas.h"

#include "support/text.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace vexa::charts {

using test::u16;
using test::u8;

// One cell and what is typed into it.
using Entry = std::pair<const char*, const char*>;

class ChartTest : public ::testing::Test {
protected:
    // The error state is cleared first so that a pending error from an earlier test cannot leak
    // into this one. Sheet 1 stays empty unless a test fills it; tests use it for their
    // empty-sheet cases.
    void SetUp() override {
        model::clearError();
        display::install(display::LocaleSettings{});
        formula::installModelHooks();
        book = &model::createWorkbook(2);
    }
    void TearDown() override {
        model::destroyCurrentWorkbook();
        model::clearError();
    }

    // A name that does not parse records a failure but still returns a default position, so the
    // calling test goes on running.
    static formula::CellPosition at(std::string_view cell) {
        const auto position = formula::parseCellName(u16(cell));
        EXPECT_TRUE(position.has_value()) << cell;
        return position.value_or(formula::CellPosition{});
    }
    // "A1:C3", or one cell.
    static model::RangeRef block(std::string_view text) {
        // Without a colon, find gives npos and substr(0, npos) is the whole text, so first and
        // last are the same cell. For example, "B2" gives rows 1..1 and columns 1..1. RangeRef
        // takes row, column, row, column in that order.
        const std::size_t colon = text.find(':');
        const formula::CellPosition first = at(text.substr(0, colon));
        const formula::CellPosition last =
            colon == std::string_view::npos ? first : at(text.substr(colon + 1));
        return model::RangeRef{
            static_cast<std::uint16_t>(first.row), static_cast<std::int16_t>(first.column),
            static_cast<std::uint16_t>(last.row), static_cast<std::int16_t>(last.column)};
    }
    // Every entry goes to sheet 0. A failed ASSERT returns from this helper only, so the entries
    // after it stay untyped. Recalculation runs once, after all entries, so formulas see every
    // typed value.
    void type(std::initializer_list<Entry> entries) {
        for (const auto& [cell, text] : entries) {
            const formula::CellPosition p = at(cell);
            ASSERT_TRUE(formula::enterCell(*book, 0, p.column, p.row, u16(text)).ok) << cell;
        }
        formula::recalculate(*book);
    }
    // Texts are applied in order, so a later text overrides an earlier one; for example, "Legend"
    // then "Legend:No" leaves no legend.
    static ChartOptions withOptions(const std::vector<const char*>& texts) {
        ChartOptions options;
        for (const char* text : texts)
            parseOption(options, u16(text));
        return options;
    }
    ChartData read(std::string_view range, const ChartOptions& options = {}) {
        return readChartData(book->sheet(0), block(range), options);
    }

    model::Workbook* book = nullptr;
};

// A chart drawn onto an SVG canvas of the command line's default size.
struct DrawnChart {
    ChartData data;
    ChartDrawing drawing;
    std::string svg;
};

// The data is moved into the result before drawing, so drawChart reads the same copy that is
// returned beside the drawing.
inline DrawnChart drawOnSvg(ChartData data, const ChartOptions& options, int width = 480,
                            int height = 320) {
    platform::SvgCanvas canvas(width, height);
    DrawnChart drawn{std::move(data), {}, {}};
    drawn.drawing = drawChart(canvas, platform::Rect{0, 0, width, height}, drawn.data, options);
    drawn.svg = canvas.document();
    return drawn;
}

// The search restarts one character after each match, so overlapping matches count; for example,
// "aa" occurs twice in "aaa".
inline std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Joins texts with single spaces; an empty vector gives "".
inline std::string joined(const std::vector<std::u16string>& texts) {
    std::string text;
    for (const std::u16string& item : texts)
        text += (text.empty() ? "" : " ") + u8(item);
    return text;
}

} // namespace vexa::charts
