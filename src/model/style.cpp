#include "style.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace vexa::model {
namespace {

template <class Word> Word withBits(Word word, int shift, int width, unsigned value) {
    const Word mask = static_cast<Word>(((1u << width) - 1u) << shift);
    return static_cast<Word>((word & ~mask) | ((static_cast<Word>(value) << shift) & mask));
}

template <class Word> int bitsOf(Word word, int shift, int width) {
    return static_cast<int>((word >> shift) & ((1u << width) - 1u));
}

int borderShift(BorderSide side) {
    switch (side) {
    case BorderSide::Left: return 0;
    case BorderSide::Right: return 4;
    case BorderSide::Top: return 8;
    case BorderSide::Bottom: return 12;
    }
    return 0;
}

constexpr std::uint16_t kItalic = 0x0002;
constexpr std::uint16_t kStrikeout = 0x0008;
constexpr std::uint16_t kBold = 700;
constexpr std::uint16_t kNormal = 400;

int positionInColourList(std::uint16_t colour) {
    const auto* found = std::find(kColourListIndices.begin(), kColourListIndices.end(), colour);
    return found == kColourListIndices.end() ? -1
                                             : static_cast<int>(found - kColourListIndices.begin());
}

} // namespace

bool sameStyle(const StyleRecord& a, const StyleRecord& b) {
    return std::memcmp(&a, &b, offsetof(StyleRecord, saveIndex)) == 0;
}

bool sameFont(const FontRecord& a, const FontRecord& b) {
    const std::size_t first = offsetof(FontRecord, underline);
    const std::size_t last = offsetof(FontRecord, faceName);
    if (std::memcmp(reinterpret_cast<const char*>(&a) + first,
                    reinterpret_cast<const char*>(&b) + first, last - first) != 0)
        return false;
    return a.faceNameLength == b.faceNameLength && faceName(a) == faceName(b);
}

StyleRecord defaultStyle() {
    StyleRecord style{};
    setLocked(style, true);
    setVerticalAlignment(style, 2);
    setFillColour(style, kAutomaticForeground);
    setPatternBackground(style, kAutomaticBackground);
    return style;
}

void setFaceName(FontRecord& font, std::u16string_view face) {
    const std::size_t length = std::min<std::size_t>(face.size(), 31);
    std::memset(font.faceName, 0, sizeof font.faceName);
    for (std::size_t i = 0; i < length; ++i) {
        font.faceName[2 * i] = static_cast<std::uint8_t>(face[i] & 0xFF);
        font.faceName[2 * i + 1] = static_cast<std::uint8_t>(face[i] >> 8);
    }
    font.faceNameLength = static_cast<std::uint8_t>(length);
}

std::u16string faceName(const FontRecord& font) {
    const std::size_t length = std::min<std::size_t>(font.faceNameLength, 31);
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
    const FontRecord boldItalic = makeFont(u"Arial", 200, kBold, 3);
    return {tahoma,
            makeFont(u"Arial", 200, kBold, 1),
            makeFont(u"Arial", 200, kNormal, 2),
            boldItalic,
            boldItalic,
            makeFont(u"Arial", 200, kNormal, 0)};
}

void setBorderStyle(StyleRecord& s, BorderSide side, int lineStyle) {
    s.borders = withBits(s.borders, borderShift(side), 4, lineStyle);
}
int borderStyle(const StyleRecord& s, BorderSide side) {
    return bitsOf(s.borders, borderShift(side), 4);
}

void setBorderColour(StyleRecord& s, BorderSide side, int colour) {
    switch (side) {
    case BorderSide::Left: s.sideBorderColours = withBits(s.sideBorderColours, 0, 7, colour); break;
    case BorderSide::Right: s.sideBorderColours = withBits(s.sideBorderColours, 7, 7, colour); break;
    case BorderSide::Top:
        s.edgeBorderColoursAndPattern = withBits(s.edgeBorderColoursAndPattern, 0, 7, colour);
        break;
    case BorderSide::Bottom:
        s.edgeBorderColoursAndPattern = withBits(s.edgeBorderColoursAndPattern, 7, 7, colour);
        break;
    }
}
int borderColour(const StyleRecord& s, BorderSide side) {
    switch (side) {
    case BorderSide::Left: return bitsOf(s.sideBorderColours, 0, 7);
    case BorderSide::Right: return bitsOf(s.sideBorderColours, 7, 7);
    case BorderSide::Top: return bitsOf(s.edgeBorderColoursAndPattern, 0, 7);
    case BorderSide::Bottom: return bitsOf(s.edgeBorderColoursAndPattern, 7, 7);
    }
    return 0;
}

void setLocked(StyleRecord& s, bool on) { s.protection = withBits(s.protection, 0, 1, on); }
bool isLocked(const StyleRecord& s) { return bitsOf(s.protection, 0, 1) != 0; }
void setFormulaHidden(StyleRecord& s, bool on) { s.protection = withBits(s.protection, 1, 1, on); }
bool isFormulaHidden(const StyleRecord& s) { return bitsOf(s.protection, 1, 1) != 0; }
void setIndent(StyleRecord& s, int value) { s.layout = withBits(s.layout, 0, 4, value); }
int indent(const StyleRecord& s) { return bitsOf(s.layout, 0, 4); }
void setShrinkToFit(StyleRecord& s, bool on) { s.layout = withBits(s.layout, 4, 1, on); }
bool shrinksToFit(const StyleRecord& s) { return bitsOf(s.layout, 4, 1) != 0; }
void setMergedBit(StyleRecord& s, bool on) { s.layout = withBits(s.layout, 5, 1, on); }
bool hasMergedBit(const StyleRecord& s) { return bitsOf(s.layout, 5, 1) != 0; }
void setFillPattern(StyleRecord& s, int pattern) {
    s.edgeBorderColoursAndPattern = withBits(s.edgeBorderColoursAndPattern, 26, 6, pattern);
}
int fillPattern(const StyleRecord& s) { return bitsOf(s.edgeBorderColoursAndPattern, 26, 6); }
void setHorizontalAlignment(StyleRecord& s, int value) {
    s.alignment = withBits(s.alignment, 0, 3, value);
}
int horizontalAlignment(const StyleRecord& s) { return bitsOf(s.alignment, 0, 3); }
void setWrap(StyleRecord& s, bool on) { s.alignment = withBits(s.alignment, 3, 1, on); }
bool wraps(const StyleRecord& s) { return bitsOf(s.alignment, 3, 1) != 0; }
void setVerticalAlignment(StyleRecord& s, int value) {
    s.alignment = withBits(s.alignment, 4, 3, value);
}
int verticalAlignment(const StyleRecord& s) { return bitsOf(s.alignment, 4, 3); }
void setFillColour(StyleRecord& s, int colour) {
    s.fillColours = withBits(s.fillColours, 0, 7, colour);
}
int fillColour(const StyleRecord& s) { return bitsOf(s.fillColours, 0, 7); }
void setPatternBackground(StyleRecord& s, int colour) {
    s.fillColours = withBits(s.fillColours, 7, 7, colour);
}
int patternBackground(const StyleRecord& s) { return bitsOf(s.fillColours, 7, 7); }

void applyStyleFields(StyleRecord& t, const StyleRecord& f, const StyleFieldMask& mask) {
    auto wanted = [&](StyleField field) { return mask.test(static_cast<std::size_t>(field)); };
    if (wanted(StyleField::NumberFormat))
        t.numberFormat = f.numberFormat;
    const std::pair<StyleField, BorderSide> lines[] = {{StyleField::TopBorder, BorderSide::Top},
                                                       {StyleField::LeftBorder, BorderSide::Left},
                                                       {StyleField::BottomBorder, BorderSide::Bottom},
                                                       {StyleField::RightBorder, BorderSide::Right}};
    for (auto [field, side] : lines) {
        if (wanted(field))
            setBorderStyle(t, side, borderStyle(f, side));
    }
    const std::pair<StyleField, BorderSide> colours[] = {
        {StyleField::TopBorderColour, BorderSide::Top},
        {StyleField::LeftBorderColour, BorderSide::Left},
        {StyleField::BottomBorderColour, BorderSide::Bottom},
        {StyleField::RightBorderColour, BorderSide::Right}};
    for (auto [field, side] : colours) {
        if (wanted(field))
            setBorderColour(t, side, borderColour(f, side));
    }
    if (wanted(StyleField::FillColour))
        setFillColour(t, fillColour(f));
    if (wanted(StyleField::PatternBackground))
        setPatternBackground(t, patternBackground(f));
    if (wanted(StyleField::FillPattern))
        setFillPattern(t, fillPattern(f));
    if (wanted(StyleField::HorizontalAlignment))
        setHorizontalAlignment(t, horizontalAlignment(f));
    if (wanted(StyleField::VerticalAlignment))
        setVerticalAlignment(t, verticalAlignment(f));
    if (wanted(StyleField::Rotation))
        t.rotation = f.rotation;
    if (wanted(StyleField::Wrap))
        setWrap(t, wraps(f));
    if (wanted(StyleField::Indent))
        setIndent(t, indent(f));
    if (wanted(StyleField::ShrinkToFit))
        setShrinkToFit(t, shrinksToFit(f));
    if (wanted(StyleField::Merged))
        setMergedBit(t, hasMergedBit(f));
    if (wanted(StyleField::Locked))
        setLocked(t, isLocked(f));
    if (wanted(StyleField::FormulaHidden))
        setFormulaHidden(t, isFormulaHidden(f));
    if (wanted(StyleField::Font))
        t.font = f.font;
}

bool applyFontFields(FontRecord& t, const FontRecord& f, const FontFieldMask& mask) {
    auto wanted = [&](FontField field) { return mask.test(static_cast<std::size_t>(field)); };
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
    if (wanted(FontField::Height) && t.height / 20 != f.height / 20)
        t.height = static_cast<std::uint16_t>(f.height / 20 * 20);
    if (wanted(FontField::Colour))
        t.colour = f.colour;
    if (wanted(FontField::Face)) {
        setFaceName(t, faceName(f));
        t.family = f.family;
        t.characterSet = f.characterSet;
    }
    return std::memcmp(&before, &t, sizeof t) != 0;
}

bool styleDrawsEmpty(const StyleRecord& s) {
    const int colour = fillColour(s);
    return s.borders != 0 || fillPattern(s) > 1 || (colour > 7 && colour != 9);
}

int lineHeight(const FontRecord& font) { return font.height * 255 / 200; }

std::uint16_t fontColourForListPosition(int position) {
    if (position == 0)
        return kAutomaticFontColour;
    return kColourListIndices[static_cast<std::size_t>(position)];
}

int listPositionOfFontColour(std::uint16_t colour) {
    return colour == kAutomaticFontColour ? 0 : positionInColourList(colour);
}

void chooseFillColour(StyleRecord& style, int position) {
    if (position == 1) {
        setFillColour(style, kAutomaticForeground);
        setFillPattern(style, 0);
        return;
    }
    setFillColour(style, kColourListIndices[static_cast<std::size_t>(position)]);
    if (fillPattern(style) == 0)
        setFillPattern(style, 1);
}

int listPositionOfFillColour(std::uint16_t colour) {
    return colour == kAutomaticForeground ? 1 : positionInColourList(colour);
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
    Palette palette;
    for (int i = 0; i < kPaletteSize; ++i) {
        const std::uint32_t rgb = kRgb[i];
        palette.colours[static_cast<std::size_t>(i)] =
            ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
    }
    return palette;
}

} // namespace vexa::model
