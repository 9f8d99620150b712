/*
 * Tests how cell references are read, encoded, resolved and printed. It covers column letters and
 * row numbers with their error codes, relative references resolved against the cell holding the
 * formula, sheet prefixes with ranges and quoting, and external workbook references gathered into
 * the book's table. Errors travel through model's current error code, so each case clears it first
 * and each test clears it at the end.
 */
#include "formula_fixture.h"

namespace vexa::formula {
namespace {

using References = FormulaTest;

TEST(ColumnLetters, ReadAndWrite) {
    struct Case {
        const char16_t* text;
        int column;
        model::ErrorCode error;
    };
    using E = model::ErrorCode;
    // Columns run from A (0) to IV (255) in either case; IW is one past the last and a long run of
    // letters is also an invalid name, while a digit where letters should start is a different
    // error, each giving -1.
    for (const Case& c : {Case{u"A", 0, E::None}, Case{u"z", 25, E::None}, Case{u"AA", 26, E::None},
                          Case{u"iv", 255, E::None}, Case{u"IW", -1, E::InvalidColumnName},
                          Case{u"ABCDEFGHIJ", -1, E::InvalidColumnName},
                          Case{u"1", -1, E::ExpectedColumnName}}) {
        SCOPED_TRACE(u8(c.text));
        model::clearError();
        Cursor cursor{c.text};
        EXPECT_EQ(readColumnLetters(cursor), c.column);
        EXPECT_EQ(model::currentError(), c.error);
    }
    model::clearError();
    EXPECT_EQ(columnLetters(0), u"A");
    EXPECT_EQ(columnLetters(26), u"AA");
    EXPECT_EQ(columnLetters(255), u"IV");
}

TEST(RowNumbers, ReadWithTheirErrors) {
    struct Case {
        const char16_t* text;
        int row;
        model::ErrorCode error;
    };
    using E = model::ErrorCode;
    // Rows are one-based in text and zero-based in value, so 1 to 65536 give 0 to 65535; anything
    // larger, even past the range of an int, is too big, while 0, a leading zero or no digits
    // count as a missing row number.
    for (const Case& c : {Case{u"1", 0, E::None}, Case{u"65536", 65535, E::None},
                          Case{u"65537", -1, E::RowNumberTooBig},
                          Case{u"99999999999999", -1, E::RowNumberTooBig},
                          Case{u"0", -1, E::RowNumberExpected}, Case{u"01", -1, E::RowNumberExpected},
                          Case{u"", -1, E::RowNumberExpected}}) {
        SCOPED_TRACE(u8(c.text));
        model::clearError();
        Cursor cursor{c.text};
        EXPECT_EQ(readRowNumber(cursor), c.row);
        EXPECT_EQ(model::currentError(), c.error);
    }
    model::clearError();
}

TEST(Resolution, RelativePartsWrapAroundTheGrid) {
    const FormulaOrigin b2{1, 1, 0};
    // The origin is given as row, column, sheet, so b2 is B2; A1 encoded from it resolves from
    // another origin by the same step up and left, wrapping, so from B1 the row above row 0 is
    // 65535 and from A2 the column left of 0 is 255.
    const CellRef a1 = encodeCell(0, 0, false, false, b2);
    EXPECT_EQ(a1.rowWord, 0xFFFF);
    EXPECT_EQ(a1.columnWord, 0xC0FF);
    EXPECT_EQ(resolve(a1, b2), (CellPosition{0, 0}));
    // The same code copied to B1: the row above row 1 is row 65536.
    EXPECT_EQ(resolve(a1, FormulaOrigin{0, 1, 0}), (CellPosition{0, 65535}));
    EXPECT_EQ(resolve(a1, FormulaOrigin{1, 0, 0}), (CellPosition{255, 0}));
    // With both parts absolute the words hold plain column 1 and row 2, so any origin resolves
    // them to B3.
    const CellRef fixed = encodeCell(1, 2, true, true, b2);
    EXPECT_EQ(fixed.rowWord, 2);
    EXPECT_EQ(fixed.columnWord, 1);
    EXPECT_EQ(resolve(fixed, FormulaOrigin{100, 100, 0}), (CellPosition{1, 2}));
}

TEST_F(References, CopiedFormulaPrintsItsOwnReferences) {
    // Compiled at B2, =A1 is relative, so the same code printed for another origin names the cell
    // one up and one left of it: C3 prints B2, and B1 prints A65536 as the row wraps.
    const CompileResult result = compileAt("=A1", 1, 1);
    ASSERT_TRUE(result.ok());
    auto textAt = [&](int column, int row) {
        return u8(*printFormula(result.code, FormulaOrigin{row, column, 0}, *book));
    };
    EXPECT_EQ(textAt(1, 1), "=A1");
    EXPECT_EQ(textAt(2, 2), "=B2");
    EXPECT_EQ(textAt(1, 0), "=A65536");
}

TEST_F(References, SheetPrefixesQuoteWhenTheyMust) {
    struct Case {
        const char* typed;
        const char* printed;
    };
    // A sheet range prints in sheet order whichever way it was typed, even inside quotes, and a
    // name with a space or one made of digits keeps its quotes.
    for (const Case& c : {Case{"=Sheet3:Sheet1!A1", "=Sheet1:Sheet3!A1"},
                          Case{"='My data'!A1", "='My data'!A1"}, Case{"='2005'!A1", "='2005'!A1"},
                          Case{"='My data:Sheet1'!A1", "='Sheet1:My data'!A1"}}) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(roundTrip(c.typed), c.printed);
    }
}

TEST_F(References, ExternalWorkbooksCollectBooksAndSheets) {
    // After the first reference the count is 2 with Other at index 1; names are matched without
    // regard to case and printed as first stored, a new sheet of a known book joins that book, and
    // the same name under a folder path is another workbook.
    EXPECT_EQ(roundTrip("=[Other]Extra!A1"), "=[Other]Extra!A1");
    ASSERT_EQ(book->externalBookCount(), 2);
    EXPECT_EQ(book->externalBook(1).name, u"Other");
    ASSERT_EQ(book->externalBook(1).sheets.size(), 1u);
    EXPECT_EQ(book->externalBook(1).sheets[0], u"Extra");
    EXPECT_EQ(roundTrip("=[other]EXTRA!B2+[Other]More!C3"), "=[Other]Extra!B2+[Other]More!C3");
    EXPECT_EQ(book->externalBookCount(), 2);
    EXPECT_EQ(roundTrip("='C:\\dir\\[Other]Extra'!A1"), "='C:\\dir\\[Other]Extra'!A1");
    EXPECT_EQ(book->externalBookCount(), 3) << "another folder is another workbook";
}

TEST_F(References, WorkbooksAndSheetsBeyondOneByteAreRefused) {
    // Book1..Book255 fill the book indices up to 255, so Book256 is refused with error 35; sheets
    // S0..S255 likewise fill Book1's indices 0..255, and one sheet more is refused.
    for (int i = 1; i < 256; ++i)
        book->findOrAddExternalBook(u"", u16("Book" + std::to_string(i)));
    EXPECT_EQ(roundTrip("=[Book255]S!A1"), "=[Book255]S!A1");
    EXPECT_EQ(roundTrip("=[Book256]S!A1"), "error 35");
    for (int i = 0; i < 255; ++i)
        book->findSheet(u16("S" + std::to_string(i)), 1);
    EXPECT_EQ(roundTrip("=[Book1]S254!A1"), "=[Book1]S254!A1");
    EXPECT_EQ(roundTrip("=[Book1]S255!A1"), "=[Book1]S255!A1");
    EXPECT_EQ(roundTrip("=[Book1]OneTooMany!A1"), "error 35");
}

TEST_F(References, OutOfRangeSheetsPrintAsErrRef) {
    QualifiedRef ref;
    // Sheet 9 is not in the book, so the prefix prints ErrRef! instead of a name.
    ref.firstSheet = ref.lastSheet = 9;
    std::u16string text;
    appendSheetPrefixText(text, *book, ref);
    EXPECT_EQ(text, u"ErrRef!");
}

} // namespace
} // namespace vexa::formula
