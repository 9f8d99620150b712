/*
 * Reads, writes and compares the packed style and font records declared in style.h, and builds the
 * defaults of a new workbook. Every named style accessor goes through styleField or setStyleField,
 * whose cases are generated from style_fields.def, so the word, shift and width of each field are
 * stated in one place; withBits and bitsOf do the masking. Face names are kept as little-endian
 * UTF-16 bytes and converted by setFaceName and faceName. The colour helpers translate between the
 * format dialog's list positions and stored colour indices, and defaultPalette turns its table
 * into 0x00BBGGRR words.
 */
#include "style.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace vexa::model {
namespace {

// Clears the field's bits and ORs in the new value, masked so a value wider than the field cannot
// spill into its neighbours: shift 4 and width 3 give mask 0x70, and value 9 (binary 1001) is
// stored as 1.
template <class Word> Word withBits(Word word, int shift, int width, unsigned value) {
    const Word mask = static_cast<Word>(((1u << width) - 1u) << shift);
    return static_cast<Word>((word & ~mask) | ((static_cast<Word>(value) << shift) & mask));
}

// Shifts the field down and masks it to its width; the field is read as unsigned, so the result is
// never negative.
template <class Word> int bitsOf(Word word, int shift, int width) {
    return static_cast<int>((word >> shift) & ((1u << width) - 1u));
}

// Maps a side onto its line-style field so that the border accessors can use the generic field
// code; Unused is reached only for a value outside the four sides.
StyleField borderField(BorderSide side) {
    switch (side) {
    case BorderSide::Left: return StyleField::LeftBorder;
    case BorderSide::Right: return StyleField::RightBorder;
    case BorderSide::Top: return StyleField::TopBorder;
    case BorderSide::Bottom: return StyleField::BottomBorder;
    }
    return StyleField::Unused;
}

// The same mapping for the colour field of each side.
StyleField borderColourField(BorderSide side) {
    switch (side) {
    case BorderSide::Left: return StyleField::LeftBorderColour;
    case BorderSide::Right: return StyleField::RightBorderColour;
    case BorderSide::Top: return StyleField::TopBorderColour;
    case BorderSide::Bottom: return StyleField::BottomBorderColour;
    }
    return StyleField::Unused;
}

} // namespace

// Compares every byte before saveIndex, offsets 0 to 19, so two records that differ only in the
// number given at save time count as the same; the record is packed, so there are no padding bytes
// to differ.
bool sameStyle(const StyleRecord& a, const StyleRecord& b) {
    return std::memcmp(&a, &b, offsetof(StyleRecord, saveIndex)) == 0;
}

bool sameFont(const FontRecord& a, const FontRecord& b) {
    // The byte range from underline up to faceName covers underline through character set and
    // leaves out the reserved byte.
    const std::size_t first = offsetof(FontRecord, underline);
    const std::size_t last = offsetof(FontRecord, faceName);
    if (std::memcmp(reinterpret_cast<const char*>(&a) + first,
                    reinterpret_cast<const char*>(&b) + first, last - first) != 0)
        return false;
    // The face is compared as decoded text rather than as raw bytes, so bytes past the stored
    // length do not affect the result.
    return a.faceNameLength == b.faceNameLength && faceName(a) == faceName(b);
}

StyleRecord defaultStyle() {
    // Starts from an all-zero record and then sets only the fields that must not be zero.
    StyleRecord style{};
    setLocked(style, true);
    setVerticalAlignment(style, 2);
    setFillColour(style, kAutomaticForeground);
    setPatternBackground(style, kAutomaticBackground);
    return style;
}

void setFaceName(FontRecord& font, std::u16string_view face) {
    // A longer name is cut to 31 characters, which together with a terminator fills the 64-byte
    // field.
    const std::size_t length = std::min<std::size_t>(face.size(), kMaxFaceNameLength);
    // Zeroing first leaves the terminator and every unused byte at zero, so records built from the
    // same name are equal byte for byte.
    std::memset(font.faceName, 0, sizeof font.faceName);
    for (std::size_t i = 0; i < length; ++i) {
        // Low byte first: u'A' (0x0041) is stored as 0x41 followed by 0x00.
        font.faceName[2 * i] = static_cast<std::uint8_t>(face[i] & 0xFF);
        font.faceName[2 * i + 1] = static_cast<std::uint8_t>(face[i] >> 8);
    }
    font.faceNameLength = static_cast<std::uint8_t>(length);
}

std::u16string faceName(const FontRecord& font) {
    // The stored length is clamped so that a record read from a file cannot make the loop read
    // past the 64-byte field.
    const std::size_t length = std::min<std::size_t>(font.faceNameLength, kMaxFaceNameLength);
    std::u16string face(length, u'\0');
    for (std::size_t i = 0; i < length; ++i)
        face[i] = static_cast<char16_t>(font.faceName[2 * i] | (font.faceName[2 * i + 1] << 8));
    return face;
}

FontRecord makeFont(std::u16string_view face, std::uint16_t height, std::uint16_t weight,
                    std::uint16_t attributes) {
    FontRecord font{};
    font.height = height;
    font.weight = weight;
    font.attributes = attributes;
    font.colour = kAutomaticFontColour;
    font.characterSet = 1;
    setFaceName(font, face);
    return font;
}

std::array<FontRecord, 6> defaultFonts() {
    FontRecord tahoma = makeFont(u"Tahoma", 200, kNormal, 0);
    tahoma.reserved = 55;
    // Built once and placed at both index 3 and index 4, so those two entries are identical.
    const FontRecord boldItalic = makeFont(u"Arial", 200, kBold, 3);
    return {tahoma,
            makeFont(u"Arial", 200, kBold, 1),
            makeFont(u"Arial", 200, kNormal, 2),
            boldItalic,
            boldItalic,
            makeFont(u"Arial", 200, kNormal, 0)};
}

int styleField(const StyleRecord& s, StyleField field) {
    switch (field) {
// Each entry of style_fields.def expands into one case that reads its own word, shift and width;
// Count, and any value outside the list, gives 0.
#define VEXA_STYLE_FIELD(name, word, shift, width)                                                \
    case StyleField::name: return bitsOf(s.word, shift, width);
#include "style_fields.def"
#undef VEXA_STYLE_FIELD
    case StyleField::Count: break;
    }
    return 0;
}

void setStyleField(StyleRecord& s, StyleField field, int value) {
    switch (field) {
// The same expansion for writing; the int is passed on as unsigned and cut to the field's width by
// withBits.
#define VEXA_STYLE_FIELD(name, word, shift, width)                                                \
    case StyleField::name: s.word = withBits(s.word, shift, width, value); break;
#include "style_fields.def"
#undef VEXA_STYLE_FIELD
    case StyleField::Count: break;
    }
}

void setBorderStyle(StyleRecord& s, BorderSide side, int lineStyle) {
    setStyleField(s, borderField(side), lineStyle);
}
int borderStyle(const StyleRecord& s, BorderSide side) { return styleField(s, borderField(side)); }
void setBorderColour(StyleRecord& s, BorderSide side, int colour) {
    setStyleField(s, borderColourField(side), colour);
}
int borderColour(const StyleRecord& s, BorderSide side) {
    return styleField(s, borderColourField(side));
}

void setLocked(StyleRecord& s, bool on) { setStyleField(s, StyleField::Locked, on); }
bool isLocked(const StyleRecord& s) { return styleField(s, StyleField::Locked) != 0; }
void setFormulaHidden(StyleRecord& s, bool on) { setStyleField(s, StyleField::FormulaHidden, on); }
bool isFormulaHidden(const StyleRecord& s) { return styleField(s, StyleField::FormulaHidden) != 0; }
void setIndent(StyleRecord& s, int value) { setStyleField(s, StyleField::Indent, value); }
int indent(const StyleRecord& s) { return styleField(s, StyleField::Indent); }
void setShrinkToFit(StyleRecord& s, bool on) { setStyleField(s, StyleField::ShrinkToFit, on); }
bool shrinksToFit(const StyleRecord& s) { return styleField(s, StyleField::ShrinkToFit) != 0; }
void setMergedBit(StyleRecord& s, bool on) { setStyleField(s, StyleField::Merged, on); }
bool hasMergedBit(const StyleRecord& s) { return styleField(s, StyleField::Merged) != 0; }
void setFillPattern(StyleRecord& s, int pattern) {
    setStyleField(s, StyleField::FillPattern, pattern);
}
int fillPattern(const StyleRecord& s) { return styleField(s, StyleField::FillPattern); }
void setHorizontalAlignment(StyleRecord& s, int value) {
    setStyleField(s, StyleField::HorizontalAlignment, value);
}
int horizontalAlignment(const StyleRecord& s) {
    return styleField(s, StyleField::HorizontalAlignment);
}
void setWrap(StyleRecord& s, bool on) { setStyleField(s, StyleField::Wrap, on); }
bool wraps(const StyleRecord& s) { return styleField(s, StyleField::Wrap) != 0; }
void setVerticalAlignment(StyleRecord& s, int value) {
    setStyleField(s, StyleField::VerticalAlignment, value);
}
int verticalAlignment(const StyleRecord& s) { return styleField(s, StyleField::VerticalAlignment); }
void setFillColour(StyleRecord& s, int colour) { setStyleField(s, StyleField::FillColour, colour); }
int fillColour(const StyleRecord& s) { return styleField(s, StyleField::FillColour); }
void setPatternBackground(StyleRecord& s, int colour) {
    setStyleField(s, StyleField::PatternBackground, colour);
}
int patternBackground(const StyleRecord& s) { return styleField(s, StyleField::PatternBackground); }

// The fields are disjoint, so copying them one by one in any order gives the same record.
void applyStyleFields(StyleRecord& t, const StyleRecord& f, const StyleFieldMask& mask) {
    // Bit i of the mask stands for StyleField i, in the order of style_fields.def; each set bit
    // copies that field from f into t, and all other bits of t stay as they were.
    for (std::size_t i = 0; i < mask.size(); ++i) {
        const auto field = static_cast<StyleField>(i);
        if (mask.test(i))
            setStyleField(t, field, styleField(f, field));
    }
}

bool applyFontFields(FontRecord& t, const FontRecord& f, const FontFieldMask& mask) {
    auto wanted = [&](FontField field) { return mask.test(static_cast<std::size_t>(field)); };
    // A copy taken before any change, so the final comparison can tell whether anything was
    // altered.
    const FontRecord before = t;
    if (wanted(FontField::Bold))
        t.weight = f.weight >= kBold ? kBold : kNormal;
    if (wanted(FontField::Italic))
        t.attributes = static_cast<std::uint16_t>((t.attributes & ~kItalic) | (f.attributes & kItalic));
    if (wanted(FontField::Underline))
        t.underline = f.underline != 0 ? 1 : 0;
    if (wanted(FontField::Strikeout))
        t.attributes =
            static_cast<std::uint16_t>((t.attributes & ~kStrikeout) | (f.attributes & kStrikeout));
    // Heights are compared in whole points of 20 twips and rounded down: with t at 200 and f at
    // 230, 10 differs from 11 and t becomes 220; with t at 205 and f at 210, both give 10 and t is
    // left alone.
    if (wanted(FontField::Height) && t.height / 20 != f.height / 20)
        t.height = static_cast<std::uint16_t>(f.height / 20 * 20);
    if (wanted(FontField::Colour))
        t.colour = f.colour;
    // The face name, family and character set are copied together.
    if (wanted(FontField::Face)) {
        setFaceName(t, faceName(f));
        t.family = f.family;
        t.characterSet = f.characterSet;
    }
    // The whole record is compared, so the result also sees changes that setFaceName made to the
    // name bytes.
    return std::memcmp(&before, &t, sizeof t) != 0;
}

bool styleDrawsEmpty(const StyleRecord& s) {
    const int colour = fillColour(s);
    // An empty cell is drawn if it has any border line, a pattern other than none or solid, or a
    // fill colour index above 7 other than 9. Index 9 is the colour listed as White, so a white or
    // fixed-colour solid fill on an empty cell is not drawn.
    return s.borders != 0 || fillPattern(s) > 1 || (colour > 7 && colour != 9);
}

// Scales the height by 255/200 with integer division: 200 twips gives 255, and 240 gives 306.
int lineHeight(const FontRecord& font) { return font.height * 255 / 200; }

int listPositionOfColour(std::uint16_t colour) {
    // A linear search of the 16 list indices; a colour that is not in the list, such as 64, gives
    // -1.
    const auto* found = std::find(kColourListIndices.begin(), kColourListIndices.end(), colour);
    return found == kColourListIndices.end() ? -1
                                             : static_cast<int>(found - kColourListIndices.begin());
}

std::uint16_t fontColourForListPosition(int position) {
    // Position 0 is Black, which is stored as the automatic font colour rather than as its list
    // index.
    if (position == 0)
        return kAutomaticFontColour;
    return kColourListIndices[static_cast<std::size_t>(position)];
}

int listPositionOfFontColour(std::uint16_t colour) {
    return colour == kAutomaticFontColour ? 0 : listPositionOfColour(colour);
}

void chooseFillColour(StyleRecord& style, int position) {
    // Position 1 is White: it stores the automatic foreground and clears the pattern, which
    // removes the fill.
    if (position == 1) {
        setFillColour(style, kAutomaticForeground);
        setFillPattern(style, 0);
        return;
    }
    setFillColour(style, kColourListIndices[static_cast<std::size_t>(position)]);
    // A chosen colour on a style without a pattern gets pattern 1, making the fill solid; an
    // existing pattern is kept.
    if (fillPattern(style) == 0)
        setFillPattern(style, 1);
}

int listPositionOfFillColour(std::uint16_t colour) {
    // The automatic foreground, which chooseFillColour stores for White, maps back to position 1.
    return colour == kAutomaticForeground ? 1 : listPositionOfColour(colour);
}

Palette defaultPalette() {
    // Entries 0-55 as RGB; stored as 0x00BBGGRR.
    constexpr std::uint32_t kRgb[kPaletteSize] = {
        0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
        0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
        0x8080FF, 0x802060, 0xFFFFC0, 0xA0E0E0, 0x600080, 0xFF8080, 0x0080C0, 0xC0C0FF,
        0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
        0x00CCFF, 0x69FFFF, 0xCCFFCC, 0xFFFF99, 0xA6CAF0, 0xCC99CC, 0xCC99FF, 0xDDDDDD,
        0x3366FF, 0x33CCCC, 0x339933, 0x999933, 0x996633, 0x996666, 0x666699, 0x969696,
        0x3333CC, 0x336666, 0x003300, 0x333300, 0x663300, 0x993366, 0x333399, 0x424242};
    // changed starts as false.
    Palette palette;
    // Each table entry is 0xRRGGBB; the first and third bytes are swapped to give 0x00BBGGRR, so
    // 0x123456 becomes 0x563412.
    for (int i = 0; i < kPaletteSize; ++i) {
        const std::uint32_t rgb = kRgb[i];
        palette.colours[static_cast<std::size_t>(i)] =
            ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
    }
    return palette;
}

} // namespace vexa::model
