#pragma once
// Style records, font records and the colour palette. Their byte layouts are those of the
// native file and map field by field onto the XF, FONT and PALETTE records of Excel files.

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

namespace vexa::model {

#pragma pack(push, 1)

// Offset  Width  Field (the bits of each word: style_fields.def)
//  0      u16    border line styles
//  2      u16    font index
//  4      u16    protection: locked, formula hidden
//  6      u16    indent, shrink to fit, merged; high byte carried as read
//  8      u16    left and right border colours
// 10      u32    top and bottom border colours, fill pattern
// 14      u8     horizontal alignment, wrap, vertical alignment
// 15      u8     rotation
// 16      u16    fill colour, pattern background colour
// 18      u16    number-format index
// 20      u16    number given while a native file is written (not compared)
struct StyleRecord {
    std::uint16_t borders;
    std::uint16_t font;
    std::uint16_t protection;
    std::uint16_t layout;
    std::uint16_t sideBorderColours;
    std::uint32_t edgeBorderColoursAndPattern;
    std::uint8_t alignment;
    std::uint8_t rotation;
    std::uint16_t fillColours;
    std::uint16_t numberFormat;
    std::uint16_t saveIndex;
};

// Offset  Width  Field
//  0      u8     reserved (not compared)
//  1      u8     underline
//  2      u16    bit 1 italic, bit 3 strikeout (bit 0 set in the built-in bold fonts)
//  4      u16    height in twips
//  6      u16    colour index; 0x7FFF automatic
//  8      u16    weight: 400 normal, 700 bold
// 10      u16    superscript/subscript
// 12      u8     family
// 13      u8     character set
// 14      64     face name, UTF-16 with terminator, at most 31 characters
// 78      u8     face name length
// 79      u16    number given while a native file is written (not compared)
struct FontRecord {
    std::uint8_t reserved;
    std::uint8_t underline;
    std::uint16_t attributes;
    std::uint16_t height;
    std::uint16_t colour;
    std::uint16_t weight;
    std::uint16_t script;
    std::uint8_t family;
    std::uint8_t characterSet;
    std::uint8_t faceName[64]; // UTF-16LE; bytes, because the record is packed
    std::uint8_t faceNameLength;
    std::uint16_t saveIndex;
};

#pragma pack(pop)

// Font attribute bits and weights.
inline constexpr std::uint16_t kItalic = 0x0002;
inline constexpr std::uint16_t kStrikeout = 0x0008;
inline constexpr std::uint16_t kBold = 700;
inline constexpr std::uint16_t kNormal = 400;

static_assert(sizeof(StyleRecord) == 22);
static_assert(sizeof(FontRecord) == 81);

bool sameStyle(const StyleRecord& a, const StyleRecord& b);
bool sameFont(const FontRecord& a, const FontRecord& b);

StyleRecord defaultStyle();
// The six fonts of a new workbook; index 4 repeats 3 to keep the numbering of Excel files.
std::array<FontRecord, 6> defaultFonts();
FontRecord makeFont(std::u16string_view face, std::uint16_t height, std::uint16_t weight,
                    std::uint16_t attributes);
// A longer face name is cut to this many characters.
inline constexpr std::size_t kMaxFaceNameLength = 31;
void setFaceName(FontRecord& font, std::u16string_view face);
std::u16string faceName(const FontRecord& font);

// Colour indices: 0-7 fixed, 8 + n palette entry n, 64 window text, 65 window, 0x7FFF the
// automatic colour of a font.
inline constexpr std::uint16_t kAutomaticForeground = 64;
inline constexpr std::uint16_t kAutomaticBackground = 65;
inline constexpr std::uint16_t kAutomaticFontColour = 0x7FFF;

enum class BorderSide { Left, Right, Top, Bottom };

// The fields applyStyleFields can copy, in the order of its mask.
enum class StyleField {
#define VEXA_STYLE_FIELD(name, word, shift, width) name,
#include "style_fields.def"
#undef VEXA_STYLE_FIELD
    Count
};
static_assert(static_cast<int>(StyleField::Count) == 23);

// Any field by its name in the list; setting touches only the field's bits (values are cut
// to its width).
int styleField(const StyleRecord& style, StyleField field);
void setStyleField(StyleRecord& style, StyleField field, int value);

// One setter and one getter per field, for readable call sites.
void setBorderStyle(StyleRecord& style, BorderSide side, int lineStyle);
int borderStyle(const StyleRecord& style, BorderSide side);
void setBorderColour(StyleRecord& style, BorderSide side, int colour);
int borderColour(const StyleRecord& style, BorderSide side);
void setLocked(StyleRecord& style, bool on);
bool isLocked(const StyleRecord& style);
void setFormulaHidden(StyleRecord& style, bool on);
bool isFormulaHidden(const StyleRecord& style);
void setIndent(StyleRecord& style, int indent);
int indent(const StyleRecord& style);
void setShrinkToFit(StyleRecord& style, bool on);
bool shrinksToFit(const StyleRecord& style);
void setMergedBit(StyleRecord& style, bool on);
bool hasMergedBit(const StyleRecord& style);
void setFillPattern(StyleRecord& style, int pattern);
int fillPattern(const StyleRecord& style);
void setHorizontalAlignment(StyleRecord& style, int alignment);
int horizontalAlignment(const StyleRecord& style);
void setWrap(StyleRecord& style, bool on);
bool wraps(const StyleRecord& style);
void setVerticalAlignment(StyleRecord& style, int alignment);
int verticalAlignment(const StyleRecord& style);
void setFillColour(StyleRecord& style, int colour);
int fillColour(const StyleRecord& style);
void setPatternBackground(StyleRecord& style, int colour);
int patternBackground(const StyleRecord& style);

using StyleFieldMask = std::bitset<static_cast<std::size_t>(StyleField::Count)>;
void applyStyleFields(StyleRecord& target, const StyleRecord& from, const StyleFieldMask& mask);

enum class FontField { Bold, Italic, Underline, Strikeout, Height, Colour, Face, Count };
using FontFieldMask = std::bitset<static_cast<std::size_t>(FontField::Count)>;
// Answers whether anything changed. Heights are compared and set in whole points.
bool applyFontFields(FontRecord& target, const FontRecord& from, const FontFieldMask& mask);

// Whether an empty cell with this style must still be drawn.
bool styleDrawsEmpty(const StyleRecord& style);

// Line height of a font in twips: 255 for a 10-point font.
int lineHeight(const FontRecord& font);

// The colour lists of the format dialog: 16 named colours and the colour index of each.
inline constexpr std::array<std::string_view, 16> kColourNames = {
    "Black", "White", "Light Gray", "Dark Gray", "Red",    "Lime",   "Blue",   "Yellow",
    "Fuchsia", "Aqua", "Maroon",   "Green",     "Navy",   "Olive",  "Purple", "Teal"};
inline constexpr std::array<std::uint16_t, 16> kColourListIndices = {
    8, 9, 22, 23, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};
// "Black" is stored as the automatic font colour and shown for it.
std::uint16_t fontColourForListPosition(int position);
int listPositionOfFontColour(std::uint16_t colour);
// Border colours are stored as the list names them.
int listPositionOfColour(std::uint16_t colour);
// "White" removes the fill; another colour on a style without a pattern makes it solid.
void chooseFillColour(StyleRecord& style, int position);
int listPositionOfFillColour(std::uint16_t colour);

inline constexpr int kPaletteSize = 56;
// Colours as 0x00BBGGRR.
struct Palette {
    std::array<std::uint32_t, kPaletteSize> colours;
    bool changed = false;
};
Palette defaultPalette();

} // namespace vexa::model
