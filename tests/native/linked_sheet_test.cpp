// Reading the values of one sheet of a native file for another workbook's formulas: the sheet
// is found by name ignoring case, formula cells give their stored results, and a file cut
// short anywhere fails the read without a crash or a leaked text.

#include "native_fixture.h"
#include "support/scratch_folder.h"
#include "support/values.h"

#include <cmath>
#include <map>
#include <utility>

namespace vexa::native {
namespace {

using model::CellValue;
using model::ValueKind;

class LinkedSheetTest : public NativeTest {
protected:
    using Position = std::pair<int, int>; // column, row

    // The values the sheet of the file gives, each as KIND:VALUE.
    std::map<Position, std::string> read(const Bytes& bytes, std::u16string_view sheetName,
                                         bool& ok) {
        test::putFile(path_, bytes);
        std::map<Position, std::string> found;
        ok = readLinkedSheet(path_, sheetName, [&](int column, int row, CellValue value) {
            found[{column, row}] = test::describeValue(value);
            model::releaseValue(value, nullptr);
        });
        return found;
    }

    test::ScratchFolder folder_;
    std::string path_ = folder_.pathOf("Linked");
};

TEST_F(LinkedSheetTest, GivesTheValuesOfTheNamedSheet) {
    setNumber(0, 0, 99);
    ASSERT_EQ(book->addSheet(u"Rates"), 1);
    setNumber(2, 6, 42, 0, 1);
    setText(3, 6, "pears", 0, 1);
    setFormula(4, 6, "=C7*2", CellValue::number(84), 1);
    sheet(1).writeCell(5, 6, model::Cell{CellValue::dateTime(45000), 0});
    sheet(1).writeCell(6, 6, model::Cell{CellValue::error(model::ErrorValue::NA), 0});
    sheet(1).writeCell(7, 6, model::Cell{CellValue::empty(), 3}); // a style alone: no value
    const Bytes bytes = writeWhole();
    bool ok = false;
    const std::map<Position, std::string> expected = {
        {{2, 6}, "number:42.000000"},  {{3, 6}, "text:pears"}, {{4, 6}, "number:84.000000"},
        {{5, 6}, "date:45000.000000"}, {{6, 6}, "error:42"},
    };
    EXPECT_EQ(read(bytes, u"RATES", ok), expected);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(read(bytes, u"Missing", ok).empty());
    EXPECT_TRUE(ok);
}

TEST_F(LinkedSheetTest, EveryTruncationFailsTheRead) {
    setNumber(0, 0, 1);
    setText(1, 0, "t");
    setFormula(2, 0, "=A1&\"x\"", CellValue::text(model::stringPool().addText(u"1x")));
    const Bytes bytes = writeWhole();
    const int textsBefore = test::liveTextCount();
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        bool ok = true;
        read(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(size)), u"Sheet1", ok);
        EXPECT_FALSE(ok) << size;
        model::clearError();
    }
    EXPECT_EQ(test::liveTextCount(), textsBefore);
}

} // namespace
} // namespace vexa::native
