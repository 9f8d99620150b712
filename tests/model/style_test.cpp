#include "model_fixture.h"

namespace vexa::model {
namespace {

using Styles = ModelTest;

TEST_F(Styles, DefaultStyleBytes) {
    const StyleRecord& style = book->style(0);
    EXPECT_TRUE(isLocked(style));
    EXPECT_EQ(+style.alignment, 0x20);
    EXPECT_EQ(+style.fillColours, 0x20C0);
    EXPECT_EQ(+style.numberFormat, 0);
}

TEST_F(Styles, TheSameFormatTwiceGivesTheSameIndex) {
    StyleRecord bold = book->style(0);
    bold.font = 1;
    const int first = book->findOrAddStyle(bold);
    EXPECT_EQ(first, 1);
    bold.saveIndex = 77; // not part of a style's identity
    EXPECT_EQ(book->findOrAddStyle(bold), first);
    EXPECT_EQ(book->styleCount(), 2);
}

TEST_F(Styles, FontsCompareWithoutReservedByteAndSaveNumber) {
    FontRecord tahoma = book->font(0);
    tahoma.reserved = 0;
    tahoma.saveIndex = 9;
    EXPECT_EQ(book->findOrAddFont(tahoma), 0);
    EXPECT_EQ(+book->font(4).weight, 700) << "font 4 repeats font 3";
    EXPECT_TRUE(sameFont(book->font(3), book->font(4)));
    tahoma.height = 240;
    EXPECT_EQ(book->findOrAddFont(tahoma), 6);
    EXPECT_EQ(lineHeight(book->font(0)), 255);
}

TEST_F(Styles, SettersTouchOnlyTheirBits) {
    StyleRecord style = defaultStyle();
    setBorderStyle(style, BorderSide::Bottom, 1);
    setBorderColour(style, BorderSide::Bottom, 10);
    setFillPattern(style, 1);
    setHorizontalAlignment(style, 3);
    setIndent(style, 2);
    setMergedBit(style, true);
    EXPECT_EQ(+style.borders, 0x1000);
    EXPECT_EQ(borderColour(style, BorderSide::Bottom), 10);
    EXPECT_EQ(borderColour(style, BorderSide::Top), 0);
    EXPECT_EQ(fillPattern(style), 1);
    EXPECT_EQ(+style.alignment, 0x23);
    EXPECT_EQ(+style.layout, 0x22);
    EXPECT_TRUE(isLocked(style));
    EXPECT_TRUE(styleDrawsEmpty(style));
}

TEST_F(Styles, EmptyCellsAreDrawnForBordersPatternsAndFillColours) {
    StyleRecord plain{};
    setFillColour(plain, 9);
    EXPECT_FALSE(styleDrawsEmpty(plain));
    setFillColour(plain, 3);
    EXPECT_FALSE(styleDrawsEmpty(plain));
    setFillPattern(plain, 1);
    EXPECT_FALSE(styleDrawsEmpty(plain)) << "a solid fill in a fixed colour";
    setFillPattern(plain, 2);
    EXPECT_TRUE(styleDrawsEmpty(plain));
    setFillPattern(plain, 0);
    setFillColour(plain, 10);
    EXPECT_TRUE(styleDrawsEmpty(plain));
}

TEST_F(Styles, ApplyStyleFieldsCopiesOnlyMaskedFields) {
    StyleRecord from = defaultStyle();
    from.numberFormat = 4;
    setWrap(from, true);
    setLocked(from, false);
    from.font = 2;
    StyleRecord target = defaultStyle();
    StyleFieldMask mask;
    mask.set(static_cast<std::size_t>(StyleField::NumberFormat));
    mask.set(static_cast<std::size_t>(StyleField::Wrap));
    applyStyleFields(target, from, mask);
    EXPECT_EQ(+target.numberFormat, 4);
    EXPECT_TRUE(wraps(target));
    EXPECT_TRUE(isLocked(target));
    EXPECT_EQ(+target.font, 0);
}

TEST_F(Styles, FontHeightsCompareInWholePoints) {
    FontRecord target = book->font(0);
    FontRecord from = target;
    from.height = 210;
    FontFieldMask height;
    height.set(static_cast<std::size_t>(FontField::Height));
    EXPECT_FALSE(applyFontFields(target, from, height)) << "10.5 pt counts as 10 pt";
    from.height = 245;
    EXPECT_TRUE(applyFontFields(target, from, height));
    EXPECT_EQ(+target.height, 240);

    FontFieldMask bold;
    bold.set(static_cast<std::size_t>(FontField::Bold));
    from.weight = 700;
    EXPECT_TRUE(applyFontFields(target, from, bold));
    EXPECT_FALSE(applyFontFields(target, from, bold)) << "making it bold twice changes nothing";
}

TEST_F(Styles, NamedColoursOfTheFormatDialog) {
    EXPECT_EQ(fontColourForListPosition(0), kAutomaticFontColour);
    EXPECT_EQ(listPositionOfFontColour(kAutomaticFontColour), 0);
    EXPECT_EQ(listPositionOfFontColour(10), 4);
    EXPECT_EQ(listPositionOfFontColour(40), -1);

    StyleRecord style = defaultStyle();
    chooseFillColour(style, 4); // Red on a cell without fill
    EXPECT_EQ(fillColour(style), 10);
    EXPECT_EQ(fillPattern(style), 1);
    chooseFillColour(style, 1); // White removes the fill
    EXPECT_EQ(fillColour(style), kAutomaticForeground);
    EXPECT_EQ(fillPattern(style), 0);
    EXPECT_EQ(listPositionOfFillColour(kAutomaticForeground), 1);
}

TEST_F(Styles, PaletteIsStoredBlueGreenRed) {
    const Palette palette = defaultPalette();
    EXPECT_EQ(palette.colours[2], 0x0000FFu) << "red";
    EXPECT_EQ(palette.colours[4], 0xFF0000u) << "blue";
    EXPECT_EQ(palette.colours[55], 0x424242u);
    EXPECT_FALSE(palette.changed);
}

TEST_F(Styles, DeletingAUserFormatShiftsStyleReferences) {
    NumberFormat user;
    user.decimals = 3;
    const int first = book->findOrAddFormat(user);
    EXPECT_EQ(first, 16);
    EXPECT_EQ(book->findOrAddFormat(user), first);
    user.decimals = 4;
    const int second = book->findOrAddFormat(user);
    StyleRecord style = defaultStyle();
    style.numberFormat = static_cast<std::uint16_t>(first);
    const int usesFirst = book->findOrAddStyle(style);
    style.numberFormat = static_cast<std::uint16_t>(second);
    const int usesSecond = book->findOrAddStyle(style);

    EXPECT_FALSE(book->deleteFormat(5)) << "built-in formats stay";
    EXPECT_TRUE(book->deleteFormat(first));
    EXPECT_EQ(+book->style(usesFirst).numberFormat, 0);
    EXPECT_EQ(+book->style(usesSecond).numberFormat, first);
}

TEST_F(Styles, FullStyleTableAnswersTheIndexTheStyleWouldHaveHad) {
    StyleRecord style = defaultStyle();
    failAllocationsFrom(1);
    int index = 0;
    // Add distinct styles until the table must grow; that growth fails.
    for (std::uint16_t font = 1; !errorPending(); ++font) {
        style.font = font;
        index = book->findOrAddStyle(style);
    }
    failAllocationsFrom(-1);
    EXPECT_EQ(currentError(), ErrorCode::OutOfMemory);
    EXPECT_EQ(index, book->styleCount());
    sheet->setCellStyle(0, 0, index);
    EXPECT_FALSE(sheet->rowExists(0)) << "the caller's write does nothing";
}

} // namespace
} // namespace vexa::model
