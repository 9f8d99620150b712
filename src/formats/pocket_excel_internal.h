#pragma once
// The Pocket Excel file format, shared by its reader and writer. A file is one sequence of
// records, each a type byte and a payload whose size follows from the type and the counts
// inside it; there is no length field. Integers are little-endian, texts UTF-16 without
// terminator.
//
// Type  Record      Payload
//   1   BLANK       row u16, column u8, style u16
//   3   NUMBER      row u16, column u8, style u16, double
//   4   LABEL       row u16, column u8, style u16, length u16, text
//   5   BOOLERR     row u16, column u8, style u16, value u8, kind u8 (1 error, else boolean)
//   6   FORMULA     row u16, column u8, style u16, result 8 bytes, 0 u8, token length u16,
//                   tokens (BIFF5 references, BIFF8 strings)
//   7   STRING      length u16, text: the text result of the FORMULA before it
//   8   ROW         row u16, height u16, flags u16, style u16
//   9   BOF         version u16, substream u16 (5 globals, 16 sheet)
//  10   EOF         -
//  24   NAME        no-formula flag u8, 0 u8, name length u8, token length u16, 0xFFFF,
//                   name text, tokens
//  29   SELECTION   first row u16, first column u8, last row u16, last column u8,
//                   active row u16, active column u8
//  30   FORMAT      code length u8, code text
//  37   -           4 bytes, unused
//  47   FILEPASS    -
//  49   FONT        height u16, options u16, colour u16 (palette - 8), weight u16, 0 u16,
//                   underline u8, family u8, character set u8, 0 u8, name length u8, name
//  61   WINDOW1     31 u16, active sheet u16
//  62   WINDOW2     first frozen row u16, first frozen column u8, flags u16
//  65   PANE        column split u16, row split u16, row split u16, column split u16,
//                   active pane u8
//  66   CODEPAGE    code page u16
//  85   DEFCOLWIDTH 6 bytes, unused
// 125   COLINFO     first column u16, last column u16, width u16, style u16, hidden u8
// 133   BOUNDSHEET  0 u8, name length u8, name text
// 140   COUNTRY     u16, u16
// 160   SCL         numerator u16, denominator u16
// 224   XF          22 bytes (kXf* below)

#include <array>
#include <cstdint>

namespace vexa::formats::pocket {

enum class Record : std::uint8_t {
    Blank = 1,
    Number = 3,
    Label = 4,
    BoolErr = 5,
    Formula = 6,
    String = 7,
    Row = 8,
    Bof = 9,
    Eof = 10,
    Name = 24,
    Selection = 29,
    Format = 30,
    Unused37 = 37,
    FilePass = 47,
    Font = 49,
    Window1 = 61,
    Window2 = 62,
    Pane = 65,
    CodePage = 66,
    DefColWidth = 85,
    ColInfo = 125,
    BoundSheet = 133,
    Country = 140,
    Scl = 160,
    Xf = 224,
};

// BOF: the version the program writes, the first version it reads (older files are Pocket
// Excel 1.0), and the substream kinds.
inline constexpr std::uint16_t kVersion = 270;
inline constexpr std::uint16_t kFirstReadableVersion = 256;
inline constexpr std::uint16_t kGlobals = 5;
inline constexpr std::uint16_t kSheet = 16;

inline constexpr std::uint16_t kWindow1First = 31;

// WINDOW2 flags.
inline constexpr std::uint16_t kTitlesShown = 0x0004;
inline constexpr std::uint16_t kFrozen = 0x0108;
inline constexpr std::uint16_t kFrozenTest = 0x0008;

// XF (22 bytes):
//  0 u16 font | 2 u16 format index | 4 4 x 0xFF | 8 u16 protection (bit 1 locked, bit 2
//  hidden) | 10 u8 alignment: bits 0-2 horizontal, bit 3 wrap, bits 4-6 vertical + 1 |
//  11 u8 border sides: bit 0 top, 1 left, 2 bottom, 3 right | 12 0xFF | 13 0 |
//  14 u16 fill colour: palette index - 8, 255 none | 16-19 border colours top, left,
//  bottom, right: 0x38 with a line, 0xF8 without | 20 u16 0
inline constexpr std::size_t kXfSize = 22;
inline constexpr std::uint16_t kLockedBit = 0x0002;
inline constexpr std::uint16_t kHiddenBit = 0x0004;
inline constexpr std::uint8_t kWrapBit = 0x08;
inline constexpr std::uint8_t kLineColour = 0x38;
inline constexpr std::uint8_t kNoLineColour = 0xF8;
inline constexpr std::uint16_t kNoFill = 255;
// Palette indexes in files are the program's less this offset.
inline constexpr int kPaletteOffset = 8;
inline constexpr int kFileColours = 56;

// Format indexes: 0 General, then the built-in formats, then the file's FORMAT records in
// order from kFirstFormatRecord.
inline constexpr int kFirstFormatRecord = 233;
// The program format each built-in format index shows as; 230 to 232 read as General.
inline constexpr std::array<std::uint8_t, 230> kBuiltInFormats = {
    0,  2,  2,  2,  2,  1,  1,  1,  1,  4,  4,  3,  3,  4,  4,  3,  3,  6,  6,  6,  8,  7,  7,
    9,  9,  7,  14, 14, 10, 11, 12, 13, 5,  5,  0,  0,  0,  0,  0,  15, 13, 13, 6,  6,  6,  6,
    8,  6,  14, 14, 11, 6,  6,  8,  6,  6,  8,  7,  7,  9,  9,  7,  14, 14, 6,  9,  6,  6,  7,
    14, 14, 14, 4,  4,  3,  3,  4,  2,  3,  1,  6,  9,  8,  6,  6,  6,  11, 13, 10, 12, 11, 10,
    6,  6,  9,  8,  6,  14, 14, 7,  6,  6,  8,  6,  6,  8,  7,  7,  9,  9,  11, 13, 6,  6,  6,
    6,  6,  6,  10, 12, 8,  6,  6,  14, 14, 6,  6,  9,  6,  14, 14, 14, 14, 6,  6,  6,  6,  6,
    11, 13, 10, 12, 8,  14, 14, 14, 6,  7,  7,  7,  8,  8,  8,  9,  6,  6,  11, 13, 6,  7,  6,
    8,  8,  7,  7,  8,  6,  8,  7,  7,  9,  7,  14, 6,  6,  7,  7,  8,  9,  9,  7,  14, 14, 8,
    6,  6,  10, 11, 10, 8,  6,  7,  7,  7,  14, 7,  7,  14, 14, 8,  7,  7,  7,  7,  7,  7,  6,
    6,  11, 0,  0,  8,  8,  9,  7,  8,  8,  11, 13, 10, 10, 6,  6,  4,  3,  4,  1,  2,  11, 0};

// The FORMULA result bytes of a value that is not a number: bytes 6-7 are 0xFFFF and byte 0
// is the kind (the value in byte 2).
inline constexpr std::uint8_t kResultText = 0;
inline constexpr std::uint8_t kResultBoolean = 1;
inline constexpr std::uint8_t kResultError = 2;
inline constexpr std::uint8_t kResultEmpty = 3;

// The tokens of the formula "!!NA" (ptgErr with the code of NA): what the writer gives a
// formula the format cannot hold, beside its value. The reader takes them back as the
// placeholder that keeps the value through recalculation.
inline constexpr std::array<std::uint8_t, 2> kPlaceholderTokens = {0x1C, 42};

} // namespace vexa::formats::pocket
