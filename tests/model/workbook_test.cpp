/*
 * Tests for workbook behaviour on the fixture's default book. The tests cover its starting tables,
 * sheet names (unique ignoring case and cut to 39 characters), hiding and deleting sheets, defined
 * names, external books, pool reset and the protection and modified switches. Failed operations
 * leave an error pending, so tests clear it before later checks.
 */
#include "model_fixture.h"

namespace vexa::model {
namespace {

using Sheets = ModelTest;

TEST_F(Sheets, NewWorkbookHasSheet1AndTheDefaultTables) {
    EXPECT_EQ(book->sheetCount(), 1);
    EXPECT_EQ(book->sheet(0).name(), u"Sheet1");
    EXPECT_EQ(book->activeSheet(), &book->sheet(0));
    // The next default name is the first one not yet in use.
    EXPECT_EQ(book->defaultSheetName(), u"Sheet2");
    EXPECT_EQ(book->fontCount(), 6);
    EXPECT_EQ(book->styleCount(), 1);
    EXPECT_EQ(book->formatCount(), 16);
    EXPECT_EQ(book->lastBuiltInFormat(), 15);
    EXPECT_EQ(book->externalBookCount(), 1);
    EXPECT_EQ(book->sheet(0).defaultRowHeight(), 255);
    EXPECT_EQ(book->sheet(0).zoom(), 100);
}

TEST_F(Sheets, ReaderWorkbookStartsWithNothing) {
    // A workbook built with 0 has no sheets and no tables, so it has no active sheet.
    Workbook empty(0);
    EXPECT_EQ(empty.sheetCount(), 0);
    EXPECT_EQ(empty.fontCount(), 0);
    EXPECT_EQ(empty.activeSheet(), nullptr);
    EXPECT_EQ(empty.formatCount(), 0);
}

TEST_F(Sheets, ResettingFormatsLeavesTheBuiltInOnesAndRedefiningKeepsTheIndex) {
    NumberFormat user;
    user.decimals = 3;
    // User formats are appended after built-in formats 0 through 15.
    EXPECT_EQ(book->findOrAddFormat(user), 16);
    ASSERT_TRUE(book->resetFormats());
    EXPECT_EQ(book->formatCount(), 16);
    EXPECT_EQ(book->lastBuiltInFormat(), 15);

    // Redefining built-in slot 1 makes a later find return 1 instead of appending.
    book->redefineFormat(1, user);
    EXPECT_TRUE(sameFormat(book->format(1), user));
    EXPECT_EQ(book->findOrAddFormat(user), 1);
}

TEST_F(Sheets, NamesAreUniqueIgnoringCase) {
    const int second = book->addSheet(u"Data");
    EXPECT_EQ(second, 1);
    // The clash is detected ignoring case, and the failure is reported as -1 with an error
    // pending.
    EXPECT_EQ(book->addSheet(u"DATA"), -1);
    EXPECT_EQ(currentError(), ErrorCode::SheetNameExists);
    clearError();
    EXPECT_EQ(book->findSheet(u"data"), 1);
    EXPECT_EQ(book->findSheet(u"nope"), -1);

    EXPECT_TRUE(book->renameSheet(1, u"dATA")) << "a sheet may change the case of its own name";
    EXPECT_EQ(book->sheet(1).name(), u"dATA");
    // Taking another sheet's name fails and leaves the old name in place.
    EXPECT_FALSE(book->renameSheet(0, u"Data"));
    EXPECT_EQ(currentError(), ErrorCode::SheetNameExists);
    EXPECT_EQ(book->sheet(0).name(), u"Sheet1");
    clearError();
}

TEST_F(Sheets, EmptyAndOverlongNames) {
    EXPECT_FALSE(book->renameSheet(0, u""));
    EXPECT_EQ(currentError(), ErrorCode::InvalidName);
    clearError();
    const int added = book->addSheet(u"");
    EXPECT_EQ(book->sheet(added).name(), u"Sheet2") << "an empty name gets the default one";

    const std::u16string longName(50, u'x');
    const int cut = book->addSheet(longName);
    EXPECT_EQ(book->sheet(cut).name(), longName.substr(0, 39));
    // Both adds cut the 50-character name to the same 39 characters, so the second one clashes.
    EXPECT_EQ(book->addSheet(longName), -1) << "the cut name clashes";
    clearError();
    EXPECT_TRUE(book->renameSheet(0, std::u16string(45, u'y')));
    EXPECT_EQ(book->sheet(0).name().size(), 39u);
}

TEST_F(Sheets, DefaultNamesSkipNamesInUse) {
    // Default names are compared ignoring case, so the renamed "sheet2" forces the next default to
    // be Sheet3.
    ASSERT_TRUE(book->renameSheet(0, u"sheet2"));
    const int added = book->addSheet(u"");
    ASSERT_EQ(added, 1) << "the default name must not clash with the renamed sheet";
    EXPECT_EQ(book->sheet(added).name(), u"Sheet3");
    EXPECT_EQ(currentError(), ErrorCode::None);
}

TEST_F(Sheets, HidingKeepsOneVisibleSheetAndInternalSheetsStayHidden) {
    // Hiding the only visible sheet is refused without an error, and the sheet stays Visible.
    book->setHidden(0, true);
    EXPECT_EQ(book->sheet(0).visibility(), SheetVisibility::Visible);
    book->addSheet();
    book->setHidden(0, true);
    EXPECT_EQ(book->sheet(0).visibility(), SheetVisibility::Hidden);
    // Hiding the active sheet moves activation to a visible one.
    EXPECT_EQ(book->activeSheet(), &book->sheet(1));
    book->sheet(0).setVisibility(SheetVisibility::Internal);
    // setHidden(false) does not turn an Internal sheet visible, and activateSheet refuses it.
    book->setHidden(0, false);
    EXPECT_EQ(book->sheet(0).visibility(), SheetVisibility::Internal);
    book->activateSheet(0);
    EXPECT_EQ(book->activeSheet(), &book->sheet(1));
}

// A made-up code layout for the test: byte 0 holds the sheet a formula names, 0xFF once that
// sheet was deleted.
void markDeletedSheet(std::span<std::uint8_t> code, int deleted) {
    // Formulas naming a later sheet step down by one, and an already marked 0xFF is kept. With
    // sheet 1 deleted, 2 becomes 1, 1 becomes 0xFF and 0 is unchanged.
    if (code[0] == deleted)
        code[0] = 0xFF;
    else if (code[0] > deleted && code[0] != 0xFF)
        --code[0];
}

TEST_F(Sheets, DeletingASheetRenumbersSheetsFormulasAndCode) {
    setSheetDeletionFixup(&markDeletedSheet);
    book->addSheet();
    book->addSheet();
    Sheet& third = book->sheet(2);
    sheet->writeCell(0, 0, formulaCell(0, 0, {2, 0})); // names the third sheet
    sheet->writeCell(0, 1, formulaCell(0, 1, {1, 0})); // names the deleted sheet
    sheet = &third;
    third.writeCell(0, 0, formulaCell(0, 0, {0, 0}));
    sheet = &book->sheet(1);
    sheet->writeCell(5, 5, formulaCell(5, 5, {0, 0}));
    // The four formulas are on the chain. Deleting the sheet that holds the one at (5,5) should
    // leave three.
    ASSERT_EQ(book->chain().length(), 4);

    ASSERT_TRUE(book->deleteSheet(1));
    // The hook is reset so later tests do not run it.
    setSheetDeletionFixup(nullptr);
    EXPECT_EQ(book->sheetCount(), 2);
    EXPECT_EQ(&book->sheet(1), &third);
    EXPECT_EQ(third.index(), 1);
    EXPECT_EQ(book->chain().length(), 3);
    // The unary plus turns the narrow field into an int for comparison and printing.
    EXPECT_EQ(+third.formulaAt(0, 0)->sheet, 1);
    Sheet& first = book->sheet(0);
    EXPECT_EQ(formulaPool().code(first.formulaAt(0, 0)->code)[0], 1);
    EXPECT_EQ(formulaPool().code(first.formulaAt(0, 1)->code)[0], 0xFF);
    EXPECT_EQ(book->activeSheet(), &first);
}

TEST_F(Sheets, TheLastVisibleSheetCannotBeDeleted) {
    // Sheet 0 is the only sheet, so deleting it fails.
    EXPECT_FALSE(book->deleteSheet(0));
    book->addSheet();
    book->setHidden(1, true);
    // The hidden second sheet does not count as visible, so sheet 0 still cannot go.
    EXPECT_FALSE(book->deleteSheet(0));
    EXPECT_TRUE(book->deleteSheet(1));
    EXPECT_FALSE(book->deleteSheet(5));
}

TEST_F(Sheets, DefinedNamesKeepTheirIndices) {
    const std::uint8_t one[] = {1, 0};
    const int first = book->setName(u"Rate", formulaPool().addCode(one));
    const int second = book->setName(u"Total", formulaPool().addCode(one));
    const std::int32_t oldCode = book->name(first).code;
    // Setting an existing name in another case reuses its index and frees the old code from the
    // pool.
    EXPECT_EQ(book->setName(u"RATE", formulaPool().addCode(one)), first);
    EXPECT_FALSE(formulaPool().isLive(oldCode));
    book->deleteName(first);
    // A deleted name keeps its slot with no code, so the indices and the count stay stable.
    EXPECT_EQ(+book->name(first).code, kNoHandle);
    EXPECT_EQ(book->findName(u"total"), second);
    EXPECT_EQ(book->nameCount(), 2);
}

TEST_F(Sheets, ExternalBooksAreFoundIgnoringCaseAndCollectSheets) {
    // A new book already holds one external book, so the first one added gets index 1. Path and
    // file name match ignoring case.
    const int prices = book->findOrAddExternalBook(u"/data", u"Prices.xls");
    EXPECT_EQ(prices, 1);
    EXPECT_EQ(book->findOrAddExternalBook(u"/DATA", u"prices.XLS"), 1);
    // Looking up a sheet in an external book adds unknown names, so Rates gets 0 and Other gets 1.
    EXPECT_EQ(book->findSheet(u"Rates", prices), 0);
    EXPECT_EQ(book->findSheet(u"rates", prices), 0);
    EXPECT_EQ(book->findSheet(u"Other", prices), 1);
}

TEST_F(Sheets, ReplacingTheWorkbookEmptiesThePools) {
    sheet->writeCell(0, 0, textCell(u"gone"));
    // Replacing the workbook drops the text, leaving the string pool with one slot and no live
    // formulas.
    createWorkbook(1);
    EXPECT_EQ(stringPool().slotCount(), 1);
    EXPECT_EQ(formulaStore().liveCount(), 0);
}

TEST_F(Sheets, ProtectionAndModifiedSwitches) {
    book->toggleSheetProtection();
    EXPECT_TRUE(book->activeSheet()->isProtected());
    EXPECT_TRUE(book->modified());
    book->clearChangedMarker();
    book->setModified(false);
    // The changed marker still reads true after it was cleared and the book was set unmodified.
    EXPECT_TRUE(book->changedMarker());
    book->toggleWorkbookProtection();
    EXPECT_TRUE(book->structureProtected());
}

} // namespace
} // namespace vexa::model
