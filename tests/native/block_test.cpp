// Block mode: a copied block with formulas that refer outside it, pasted at the active cell.

#include "native_fixture.h"

namespace vexa::native {
namespace {

using model::CellValue;
using model::ErrorCode;

// copyBlock builds one source block and pasteAt drops it into the same workbook, so the paste
// meets the sheet and names the copy made.
class BlockTest : public NativeTest {
protected:
    // B2:D4 holds values and formulas; the formulas reach outside the block, into another
    // sheet and through a name.
    Bytes copyBlock() {
        book->addSheet(u"Other");
        formula::CompileOptions options;
        formula::defineName(*book, u"Growth", u"=0.5", options);
        // No formula uses Unused, so the block leaves it out and holds a single name record.
        formula::defineName(*book, u"Unused", u"=1", options);
        // Column comes first, then row: (1, 1) is B2. The block written below, RangeRef{1, 1, 3,
        // 3}, covers B2:D4, giving its fields as first row, first column, last row, last column.
        setNumber(1, 1, 10);
        setText(2, 1, "text");
        // The cached results given with each formula are what OnlyResultsPastesCachedValues
        // expects in place of the formula, e.g. 3 from D2.
        setFormula(3, 1, "=A1+E5", CellValue::number(3));
        setFormula(1, 2, "=Other!A1*Growth", CellValue::number(4));
        setFormula(2, 2, "=\"x\"&B2", CellValue::text(model::stringPool().addText(u"x10")));
        setFormula(3, 3, "=Sum(B2:C3)", CellValue::number(5));
        // Row 3, columns 1 to 2, is B4:C4 inside the block. Pasted at F10 it lands on F12:G12,
        // which the paste test finds through mergedRangeAt(5, 11).
        sheet().addMerged(model::RangeRef{3, 1, 3, 2});
        setNumber(7, 7, 99); // outside the block
        io::MemoryStream stream;
        EXPECT_TRUE(writeBlock(*book, model::RangeRef{1, 1, 3, 3}, stream));
        return bytesOf(stream);
    }
    ReadResult pasteAt(const Bytes& bytes, int column, int row) {
        // The paste goes to the active cell, so that cell is set before the stream is read.
        // readStream itself tells a block from a whole workbook, as result.pastedBlock shows.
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
    // Pasting B2 at F10 shifts everything by four columns and eight rows. D2's =A1+E5 becomes
    // =E9+I13 at H10, even though A1 and E5 lie outside the block.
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
    // The block spans three columns and three rows. From column 254 it reaches column 256, and
    // from row 65534 it reaches row 65536, one past what the uint16 activeRow holds. Placed at
    // (19, 19), its T20:V22 overlaps the merged U21:V22.
    const Case cases[] = {{254, 0, ErrorCode::SelectionOutOfBounds},
                          {0, 65534, ErrorCode::SelectionOutOfBounds},
                          {19, 19, ErrorCode::CannotFillMerged}};
    for (const Case& c : cases) {
        model::clearError();
        EXPECT_FALSE(pasteAt(bytes, c.column, c.row).ok);
        EXPECT_EQ(model::currentError(), c.code);
        // The anchor cell stays unused, so a refused paste writes nothing at all.
        EXPECT_FALSE(sheet().isUsed(c.column, c.row));
    }
}

// Rewrites the first record of the type in place: the change gets its data.
template <class Change> Bytes withRecordChanged(Bytes bytes, std::uint16_t type, Change change) {
    // A record is a two-byte type and a two-byte length, both little-endian, followed by its data.
    // The loop stops once no whole header is left, and returns the bytes unchanged if the type
    // never appears.
    for (std::size_t at = 0; at + 4 <= bytes.size();) {
        const std::size_t length = bytes[at + 2] | (bytes[at + 3] << 8);
        if ((bytes[at] | (bytes[at + 1] << 8)) == type) {
            // The change writes through a raw pointer, so its offsets must lie inside the record's
            // data.
            change(&bytes[at + 4]);
            break;
        }
        at += 4 + length;
    }
    return bytes;
}

void putShort(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

TEST_F(BlockTest, AClipboardBlockWithDamagedRecordsIsRefused) {
    const Bytes bytes = copyBlock();
    struct Case {
        const char* name;
        std::uint16_t type;
        void (*change)(std::uint8_t* data);
        ErrorCode code;
    };
    const Case cases[] = {
        {"merged range upside down", 31, [](std::uint8_t* d) { putShort(d + 4, 0); },
         ErrorCode::FileRead},
        {"merged range past the block", 31, [](std::uint8_t* d) { putShort(d + 8, 7); },
         ErrorCode::FileRead},
        {"row past the block", 11, [](std::uint8_t* d) { putShort(d, 3); }, ErrorCode::FileRead},
        {"row past the grid", 11, [](std::uint8_t* d) { putShort(d + 4, 300); },
         ErrorCode::FileRead},
        {"more texts announced than follow", 3, [](std::uint8_t* d) { ++d[0]; },
         ErrorCode::FileRead},
        {"more rows than the grid below", 10, [](std::uint8_t* d) { putShort(d + 6, 0); },
         ErrorCode::SelectionOutOfBounds},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model::clearError();
        const Bytes damaged = withRecordChanged(bytes, c.type, c.change);
        // This catches a case whose record type is not in the block, since the bytes would then
        // come back untouched.
        ASSERT_NE(damaged, bytes);
        // Each case pastes at F10, as pasteAt does, but goes through pasteBlock, which refuses any
        // stream that is not a block.
        sheet().view().activeColumn = 5;
        sheet().view().activeRow = 9;
        io::MemoryStream stream(damaged);
        EXPECT_FALSE(pasteBlock(*book, stream, host).ok);
        EXPECT_EQ(model::currentError(), c.code);
    }
}

TEST_F(BlockTest, AClipboardBlockMustBeABlock) {
    setNumber(0, 0, 1);
    const Bytes whole = writeWhole();
    const int sheets = book->sheetCount();
    io::MemoryStream stream(whole);
    EXPECT_FALSE(pasteBlock(*book, stream, host).ok);
    EXPECT_EQ(model::currentError(), ErrorCode::FileRead);
    // A refused whole-workbook stream must not add its sheets to the book.
    EXPECT_EQ(book->sheetCount(), sheets);
}

} // namespace
} // namespace vexa::native
