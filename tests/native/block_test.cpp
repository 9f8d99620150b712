// Block mode: a copied block with formulas that refer outside it, pasted at the active cell.

#include "native_fixture.h"

namespace vexa::native {
namespace {

using model::CellValue;
using model::ErrorCode;

class BlockTest : public NativeTest {
protected:
    // B2:D4 holds values and formulas; the formulas reach outside the block, into another
    // sheet and through a name.
    Bytes copyBlock() {
        book->addSheet(u"Other");
        formula::CompileOptions options;
        formula::defineName(*book, u"Growth", u"=0.5", options);
        formula::defineName(*book, u"Unused", u"=1", options);
        setNumber(1, 1, 10);
        setText(2, 1, "text");
        setFormula(3, 1, "=A1+E5", CellValue::number(3));
        setFormula(1, 2, "=Other!A1*Growth", CellValue::number(4));
        setFormula(2, 2, "=\"x\"&B2", CellValue::text(model::stringPool().addText(u"x10")));
        setFormula(3, 3, "=Sum(B2:C3)", CellValue::number(5));
        sheet().addMerged(model::RangeRef{3, 1, 3, 2});
        setNumber(7, 7, 99); // outside the block
        io::MemoryStream stream;
        EXPECT_TRUE(writeBlock(*book, model::RangeRef{1, 1, 3, 3}, stream));
        return bytesOf(stream);
    }
    ReadResult pasteAt(const Bytes& bytes, int column, int row) {
        sheet().view().activeColumn = static_cast<std::int16_t>(column);
        sheet().view().activeRow = static_cast<std::uint16_t>(row);
        io::MemoryStream stream(bytes);
        return readStream(*book, stream, host);
    }
};

TEST_F(BlockTest, ABlockWritesOnlyWhatItUses) {
    const Bytes bytes = copyBlock();
    EXPECT_EQ(countRecords(bytes, 10), 1u);
    EXPECT_EQ(countRecords(bytes, 21), 1u) << "only the name a formula uses";
    EXPECT_EQ(countRecords(bytes, 4), 3u) << "the cell text, a text constant, a text result";
    EXPECT_EQ(countRecords(bytes, 7) + countRecords(bytes, 28), 0u);
}

TEST_F(BlockTest, APastedBlockMovesItsRelativeReferences) {
    const Bytes bytes = copyBlock();
    const ReadResult result = pasteAt(bytes, 5, 9);
    ASSERT_TRUE(result.ok) << static_cast<int>(model::currentError());
    EXPECT_TRUE(result.pastedBlock);
    EXPECT_EQ(sheet().readCell(5, 9).value, CellValue::number(10));
    EXPECT_EQ(textAt(6, 9), "text");
    EXPECT_EQ(formulaText(7, 9), "=E9+I13");
    EXPECT_EQ(formulaText(5, 10), "=Other!E9*Growth");
    EXPECT_EQ(formulaText(6, 10), "=\"x\"&F10");
    EXPECT_EQ(textAt(6, 10), "x10");
    EXPECT_EQ(formulaText(7, 11), "=Sum(F10:G11)");
    EXPECT_EQ(sheet().view().selection, (model::RangeRef{9, 5, 11, 7}));
    EXPECT_GE(sheet().mergedRangeAt(5, 11), 0);
    EXPECT_EQ(book->nameCount(), 2) << "an existing name is reused";
    EXPECT_EQ(sheet().readCell(7, 7).value, CellValue::number(99));
}

TEST_F(BlockTest, OnlyResultsPastesCachedValues) {
    const Bytes bytes = copyBlock();
    book->pasteOptions().onlyResults = true;
    ASSERT_TRUE(pasteAt(bytes, 5, 9).ok);
    EXPECT_EQ(sheet().formulaAt(7, 9), nullptr);
    EXPECT_EQ(sheet().readCell(7, 9).value, CellValue::number(3));
}

TEST_F(BlockTest, APasteOutOfBoundsOrOntoMergedCellsChangesNothing) {
    const Bytes bytes = copyBlock();
    struct Case {
        int column, row;
        ErrorCode code;
    };
    sheet().addMerged(model::RangeRef{20, 20, 21, 21});
    const Case cases[] = {{254, 0, ErrorCode::SelectionOutOfBounds},
                          {0, 65534, ErrorCode::SelectionOutOfBounds},
                          {19, 19, ErrorCode::CannotFillMerged}};
    for (const Case& c : cases) {
        model::clearError();
        EXPECT_FALSE(pasteAt(bytes, c.column, c.row).ok);
        EXPECT_EQ(model::currentError(), c.code);
        EXPECT_FALSE(sheet().isUsed(c.column, c.row));
    }
}

} // namespace
} // namespace vexa::native
