/*
 * Checks the workbook's style, font and number format tables and the style record's byte layout:
 * that equal records share one index, where each field's bits sit, what the named accessors read
 * and write, when an empty cell is drawn, masked field copies, the format dialog's colour lists,
 * the palette, deleting user formats, and a style table that cannot grow. The main layout test
 * sets each field on three starting records and compares every byte with the expected bit
 * placement.
 */
#include "model_fixture.h"

#include <array>
#include <bit>
#include <cstring>
#include <utility>

namespace vexa::model {
namespace {

using Styles = ModelTest;

// Style 0 is locked, and its alignment, fill colour word and number format hold the values given
// here.
TEST_F(Styles, DefaultStyleBytes) {
    const StyleRecord& style = book->style(0);
    EXPECT_TRUE(isLocked(style));
    EXPECT_EQ(+style.alignment, 0x20);
    EXPECT_EQ(+style.fillColours, 0x20C0);
    EXPECT_EQ(+style.numberFormat, 0);
}

// findOrAddStyle returns the existing index for an equal record. saveIndex is left out of the
// comparison, so changing it adds no second entry.
TEST_F(Styles, TheSameFormatTwiceGivesTheSameIndex) {
    StyleRecord bold = book->style(0);
    bold.font = 1;
    const int first = book->findOrAddStyle(bold);
    EXPECT_EQ(first, 1);
    bold.saveIndex = 77; // not part of a style's identity
    EXPECT_EQ(book->findOrAddStyle(bold), first);
    EXPECT_EQ(book->styleCount(), 2);
}

// Font comparison skips reserved and saveIndex, so a copy of font 0 with both changed finds index
// 0. A new height adds a font at index 6, after fonts 0 to 5.
TEST_F(Styles, FontsCompareWithoutReservedByteAndSaveNumber) {
    FontRecord tahoma = book->font(0);
    tahoma.reserved = 0;
    tahoma.saveIndex = 9;
    EXPECT_EQ(book->findOrAddFont(tahoma), 0);
    EXPECT_EQ(+book->font(4).weight, 700) << "font 4 repeats font 3";
    // sameFont treats fonts 3 and 4 as equal, which is why findOrAddFont can match on either one.
    EXPECT_TRUE(sameFont(book->font(3), book->font(4)));
    tahoma.height = 240;
    EXPECT_EQ(book->findOrAddFont(tahoma), 6);
    EXPECT_EQ(lineHeight(book->font(0)), 255);
}

// Where each field lives in the 22 bytes of the record (as stored in files): its word's
// offset, the field's mask in that little-endian word, and a value to store.
struct FieldPlace {
    StyleField field;
    std::size_t offset;
    std::uint32_t mask;
    // A value that fits the mask, which the test stores and expects to read back.
    int value;
};
// One row per StyleField in enum order. Unused has mask 0, so setting it must change no byte, and
// it reads back as 0.
constexpr FieldPlace kFieldPlaces[] = {
    {StyleField::NumberFormat, 18, 0xFFFF, 0x1234},
    {StyleField::TopBorder, 0, 0x0F00, 5},
    {StyleField::LeftBorder, 0, 0x000F, 5},
    {StyleField::BottomBorder, 0, 0xF000, 5},
    {StyleField::RightBorder, 0, 0x00F0, 5},
    {StyleField::Unused, 0, 0, 1},
    {StyleField::TopBorderColour, 10, 0x0000007F, 0x55},
    {StyleField::LeftBorderColour, 8, 0x007F, 0x55},
    {StyleField::BottomBorderColour, 10, 0x00003F80, 0x55},
    {StyleField::RightBorderColour, 8, 0x3F80, 0x55},
    {StyleField::FillColour, 16, 0x007F, 0x55},
    {StyleField::PatternBackground, 16, 0x3F80, 0x55},
    {StyleField::FillPattern, 10, 0xFC000000, 0x25},
    {StyleField::HorizontalAlignment, 14, 0x07, 5},
    {StyleField::VerticalAlignment, 14, 0x70, 5},
    {StyleField::Rotation, 15, 0xFF, 0xA5},
    {StyleField::Wrap, 14, 0x08, 1},
    {StyleField::Indent, 6, 0x000F, 5},
    {StyleField::ShrinkToFit, 6, 0x0010, 1},
    {StyleField::Merged, 6, 0x0020, 1},
    {StyleField::Locked, 4, 0x0001, 1},
    {StyleField::FormulaHidden, 4, 0x0002, 1},
    {StyleField::Font, 2, 0xFFFF, 0x1234},
};
// Keeps the table in step with the enum: a field added without a row fails to compile.
static_assert(std::size(kFieldPlaces) == static_cast<std::size_t>(StyleField::Count));

using StyleBytes = std::array<std::uint8_t, sizeof(StyleRecord)>;

// Gives the record's raw bytes, so the comparison checks memory layout rather than accessor
// results.
StyleBytes bytesOf(const StyleRecord& style) {
    StyleBytes bytes;
    std::memcpy(bytes.data(), &style, sizeof style);
    return bytes;
}

// The bytes a record must have after storing `bits` (already in place) under `mask`.
StyleBytes withField(StyleBytes bytes, const FieldPlace& place, std::uint32_t bits) {
    // Walks up to four bytes of the little-endian word, stopping at the record's end, and replaces
    // only the bits under each byte of the mask. For example, mask 0x3F80 at offset 8 touches byte
    // 8 under 0x80 and byte 9 under 0x3F.
    for (std::size_t i = 0; i < 4 && place.offset + i < bytes.size(); ++i) {
        const auto maskByte = static_cast<std::uint8_t>(place.mask >> (8 * i));
        const auto bitsByte = static_cast<std::uint8_t>(bits >> (8 * i));
        std::uint8_t& byte = bytes[place.offset + i];
        byte = static_cast<std::uint8_t>((byte & ~maskByte) | (bitsByte & maskByte));
    }
    return bytes;
}

// Starting from an all-zero record, an all-ones record and the default record, each field is set
// and read back. Only the bits under its own mask may differ from the start.
TEST_F(Styles, EveryFieldReadsBackWhatWasStoredAtItsPlaceAndNothingElseChanges) {
    StyleRecord clear{};
    StyleRecord full;
    std::memset(&full, 0xFF, sizeof full);
    for (const StyleRecord& start : {clear, full, defaultStyle()}) {
        for (std::size_t i = 0; i < std::size(kFieldPlaces); ++i) {
            const FieldPlace& place = kFieldPlaces[i];
            ASSERT_EQ(place.field, static_cast<StyleField>(i)) << "one row per field, in order";
            // The mask's width and lowest bit give the value's shift into the word; mask 0x3F80
            // has its lowest bit at 7, so 0x55 is shifted left by 7.
            const int width = std::popcount(place.mask);
            const int lowest = place.mask == 0 ? 0 : std::countr_zero(place.mask);
            StyleRecord style = start;
            setStyleField(style, place.field, place.value);
            // A field with no bits reads back as 0 whatever was stored.
            const int expected = width == 0 ? 0 : place.value;
            EXPECT_EQ(styleField(style, place.field), expected) << "field " << i;
            EXPECT_EQ(bytesOf(style), withField(bytesOf(start), place,
                                                static_cast<std::uint32_t>(place.value) << lowest))
                << "field " << i << ": only its own bits change";
        }
    }
}

// Each named setter writes the field that styleField reads, and each named getter returns that
// same field.
TEST_F(Styles, NamedSettersAndGettersAreTheirFields) {
    StyleRecord style{};
    setBorderStyle(style, BorderSide::Bottom, 1);
    setBorderColour(style, BorderSide::Right, 10);
    setLocked(style, true);
    setFormulaHidden(style, true);
    setIndent(style, 2);
    setShrinkToFit(style, true);
    setMergedBit(style, true);
    setFillPattern(style, 3);
    setHorizontalAlignment(style, 6);
    setWrap(style, true);
    setVerticalAlignment(style, 1);
    setFillColour(style, 12);
    setPatternBackground(style, 13);
    const std::pair<StyleField, int> expected[] = {
        {StyleField::BottomBorder, 1},
        {StyleField::RightBorderColour, 10},
        {StyleField::Locked, 1},
        {StyleField::FormulaHidden, 1},
        {StyleField::Indent, 2},
        {StyleField::ShrinkToFit, 1},
        {StyleField::Merged, 1},
        {StyleField::FillPattern, 3},
        {StyleField::HorizontalAlignment, 6},
        {StyleField::Wrap, 1},
        {StyleField::VerticalAlignment, 1},
        {StyleField::FillColour, 12},
        {StyleField::PatternBackground, 13},
    };
    for (auto [field, value] : expected)
        EXPECT_EQ(styleField(style, field), value) << static_cast<int>(field);
    EXPECT_EQ(borderStyle(style, BorderSide::Bottom), 1);
    EXPECT_EQ(borderColour(style, BorderSide::Right), 10);
    EXPECT_TRUE(isLocked(style) && isFormulaHidden(style) && shrinksToFit(style) &&
                hasMergedBit(style) && wraps(style));
    EXPECT_EQ(indent(style), 2);
    EXPECT_EQ(fillPattern(style), 3);
    EXPECT_EQ(horizontalAlignment(style), 6);
    EXPECT_EQ(verticalAlignment(style), 1);
    EXPECT_EQ(fillColour(style), 12);
    EXPECT_EQ(patternBackground(style), 13);
}

// Fill colours 9 and 3 alone draw nothing, while a bottom border does. With colour 3, pattern 1
// draws nothing and pattern 2 draws. With no pattern, colour 10 draws.
TEST_F(Styles, EmptyCellsAreDrawnForBordersPatternsAndFillColours) {
    StyleRecord plain{};
    setFillColour(plain, 9);
    EXPECT_FALSE(styleDrawsEmpty(plain));
    StyleRecord framed = plain;
    setBorderStyle(framed, BorderSide::Bottom, 1);
    EXPECT_TRUE(styleDrawsEmpty(framed));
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

// Only the fields set in the mask are copied: the format and wrap come over, while locked and font
// keep the target's values.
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

// applyFontFields returns whether the target changed. A height of 210 counts as the same whole
// point as the target's and changes nothing, while 245 differs and is stored cut to 240.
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
    // Bold is already set by the first call, so the second finds nothing to change.
    EXPECT_FALSE(applyFontFields(target, from, bold)) << "making it bold twice changes nothing";
}

// List positions map to colour indices and back, and an index missing from a list gives -1.
// Choosing a colour on a cell without fill also sets pattern 1.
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

    // Border colours have no automatic stand-in: "Black" is index 8, index 0 shows nothing.
    EXPECT_EQ(listPositionOfColour(8), 0);
    EXPECT_EQ(listPositionOfColour(12), 6);
    EXPECT_EQ(listPositionOfColour(0), -1);
    // The automatic font colour has no position in the border list either.
    EXPECT_EQ(listPositionOfColour(kAutomaticFontColour), -1);
}

// Colours are held as 0xBBGGRR, so red reads 0x0000FF and blue 0xFF0000. A fresh palette is not
// flagged as changed.
TEST_F(Styles, PaletteIsStoredBlueGreenRed) {
    const Palette palette = defaultPalette();
    EXPECT_EQ(palette.colours[2], 0x0000FFu) << "red";
    EXPECT_EQ(palette.colours[4], 0xFF0000u) << "blue";
    EXPECT_EQ(palette.colours[55], 0x424242u);
    EXPECT_FALSE(palette.changed);
}

// The first user format gets index 16, and an equal format finds it again. Deleting a user format
// sets the styles using it back to format 0 and lowers higher references by one, so the second
// format's style now points at 16. Built-in formats such as 5 cannot be deleted.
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

// While allocations fail, distinct styles are added until the table must grow and that growth sets
// Out of memory.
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
    // The failing call returns styleCount(), one past the last stored style, which is the index
    // the style would have had.
    EXPECT_EQ(index, book->styleCount());
    // Using that index while Out of memory is pending must leave the sheet untouched.
    sheet->setCellStyle(0, 0, index);
    EXPECT_FALSE(sheet->rowExists(0)) << "the caller's write does nothing";
}

} // namespace
} // namespace vexa::model
