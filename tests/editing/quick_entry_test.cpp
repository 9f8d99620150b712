// The texts Quick Entry offers from the active column.

#include "editing/quick_entry.h"
#include "editing_fixture.h"

#include <string>
#include <vector>

namespace vexa::editing {
namespace {

class QuickEntryTest : public EditingTest {
protected:
    // Converts the offered UTF-16 texts to UTF-8 so they can be compared with plain string
    // literals.
    std::vector<std::string> offered(int column = 0) {
        std::vector<std::string> texts;
        for (const std::u16string& text : quickEntryTexts(book->sheet(0), column))
            texts.push_back(u8(text));
        return texts;
    }
};

TEST_F(QuickEntryTest, DistinctTextsInCellOrderWithoutFormulasAndEmptyTexts) {
    // "B" and the two "b" entries are offered only once, and the repeated "3" only once. The
    // formula in A3, the text in A6 and the empty text in A7 are not offered, and C12 in another
    // column is not read. TRUE comes back as "true".
    for (const auto& [cell, text] : {std::pair{"A1", "b"},
                                     {"A2", "3"},
                                     {"A3", "=1+2"},
                                     {"A4", "B"},
                                     {"A5", "1"},
                                     {"A6", "'=x"},
                                     {"A8", "b"},
                                     {"A9", "TRUE"},
                                     {"A10", "3"},
                                     {"C12", "7"}})
        type(cell, text);
    // Writes an empty text into A7 directly, because typing an empty entry would not store a text.
    book->sheet(0).writeCell(0, 6, {model::CellValue::text(-1), model::kNoStyle}); // A7 ""
    EXPECT_EQ(offered(), (std::vector<std::string>{"1", "3", "b", "true"}));
}

TEST_F(QuickEntryTest, ReadsBelowTheColumnsOwnLastCellUpToTheSheetsLastRow) {
    type("A1", "x");
    type("B3", "y");
    type("A5", "w");
    // Column B holds only "y" in row 3, and column C holds nothing, so it offers nothing.
    EXPECT_EQ(offered(1), (std::vector<std::string>{"y"}));
    EXPECT_EQ(offered(0), (std::vector<std::string>{"w", "x"}));
    EXPECT_TRUE(offered(2).empty());
}

TEST_F(QuickEntryTest, StopsAtFiftyOneTextsReadFromTheTop) {
    // Row 1 holds 100 and row 60 holds 41, one less on each row down.
    for (int row = 0; row < 60; ++row)
        type(("A" + std::to_string(row + 1)).c_str(), std::to_string(100 - row).c_str());
    const std::vector<std::string> texts = offered();
    // Rows 1–51 hold 100 down to 50, so 49 to 41 in the rows below are never reached. Of the texts
    // read, "50" comes first and "100" comes last.
    ASSERT_EQ(texts.size(), kMostQuickEntries);
    EXPECT_EQ(texts.front(), "50");
    EXPECT_EQ(texts.back(), "100");
}

} // namespace
} // namespace vexa::editing
