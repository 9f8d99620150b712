// The order of sorting and filtering: kinds, case, direction, and empty and missing cells last.

#include "editing/value_order.h"
#include "editing_fixture.h"

#include <algorithm>
#include <vector>

namespace vexa::editing {
namespace {

// Builds column A of sheet 0 through the EditingTest helpers and reads it back in the order that
// compareForOrder gives.
class ValueOrderTest : public EditingTest {
protected:
    // The cells A1 downwards in the order the comparison gives them, as the grid shows them.
    std::vector<std::string> ordered(bool ascending, bool caseSensitive = false) {
        // Rows 0 to 8 are A1 to A9. typeMixedKinds writes only A1 to A7, so A8 and A9 have no cell
        // at all and produce the two "missing" entries.
        const model::Sheet& sheet = book->sheet(0);
        std::vector<int> rows;
        for (int row = 0; row <= 8; ++row)
            rows.push_back(row);
        // The sort is stable, so rows that compare equal keep their row order. A comparison result
        // below zero counts as "less".
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
            const model::Cell* cellA = sheet.cellAt(0, a);
            const model::Cell* cellB = sheet.cellAt(0, b);
            // An absent cell is passed as a null pointer rather than an empty value, which lets
            // compareForOrder treat missing cells apart from cells that exist but are empty.
            return compareForOrder(cellA ? &cellA->value : nullptr, cellB ? &cellB->value : nullptr,
                                   ascending, caseSensitive) < 0;
        });
        std::vector<std::string> shownCells;
        for (int row : rows) {
            const model::Cell* cell = sheet.cellAt(0, row);
            const std::string name = "A" + std::to_string(row + 1);
            // Missing and Empty cells are labelled by hand. Every other cell is rendered by shown
            // under its A name, for example row 5 becomes "A6".
            shownCells.push_back(!cell ? "missing"
                                 : cell->value.kind == model::ValueKind::Empty
                                     ? "empty"
                                     : shown(name.c_str()));
        }
        return shownCells;
    }
    void typeMixedKinds() {
        for (const auto& [cell, text] :
             {std::pair{"A1", "3"}, {"A2", "b"}, {"A5", "1"}, {"A6", "A"}}) {
            type(cell, text);
        }
        model::Sheet& sheet = book->sheet(0);
        // The column comes first, then the row, so this is A3, and the error below is A7. Together
        // with the typed cells the column reads 3, b, true, (empty A4), 1, A, #N/A.
        sheet.writeCell(0, 2, {model::CellValue::boolean(true), model::kNoStyle});
        sheet.writeCell(0, 6, {model::CellValue::error(model::ErrorValue::NA), model::kNoStyle});
        sheet.ensureCell(0, 3); // A4: a cell that exists but holds nothing
    }
};

TEST_F(ValueOrderTest, KindsInBothDirectionsWithEmptyAndMissingLast) {
    typeMixedKinds();
    const std::vector<std::string> up = ordered(true);
    // Ascending order puts numbers first, then text compared without case ("A" before "b"), then
    // booleans, then errors. Descending reverses those kinds, but empty and missing cells stay
    // last in both directions.
    EXPECT_EQ(up, (std::vector<std::string>{"1", "3", "A", "b", "true", "!!NA", "empty", "missing",
                                            "missing"}));
    const std::vector<std::string> down = ordered(false);
    EXPECT_EQ(down, (std::vector<std::string>{"!!NA", "true", "b", "A", "3", "1", "empty",
                                              "missing", "missing"}));
}

TEST_F(ValueOrderTest, CaseDecidesOnlyWhenAsked) {
    type("A1", "b");
    type("A2", "B");
    const model::CellValue& lower = book->sheet(0).cellAt(0, 0)->value;
    const model::CellValue& upper = book->sheet(0).cellAt(0, 1)->value;
    // Without case, "b" and "B" are equal. With case they differ, and switching direction negates
    // the result.
    EXPECT_EQ(compareForOrder(&lower, &upper, true, false), 0);
    EXPECT_NE(compareForOrder(&lower, &upper, true, true), 0);
    EXPECT_EQ(compareForOrder(&lower, &upper, true, true),
              -compareForOrder(&lower, &upper, false, true));
}

} // namespace
} // namespace vexa::editing
