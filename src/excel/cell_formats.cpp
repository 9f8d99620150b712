#include "cell_formats.h"

#include <algorithm>
#include <array>
#include <optional>

namespace vexa::excel {
namespace {

// ---- format codes -------------------------------------------------------------------------

constexpr char16_t lowerAscii(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

constexpr bool isDigitPlaceholder(char16_t c) {
    return c == u'0' || c == u'#';
}

constexpr bool isAffixCharacter(char16_t c) {
    return std::u16string_view(u"$%()+-").find(c) != std::u16string_view::npos;
}

constexpr bool isDateLetter(char16_t c) {
    return std::u16string_view(u"dmyhs").find(lowerAscii(c)) != std::u16string_view::npos;
}

bool startsWithIgnoringCase(std::u16string_view text, std::u16string_view start) {
    return text.size() >= start.size() &&
           model::equalsIgnoringCase(text.substr(0, start.size()), start);
}

// The position of the "]" that closes the "[" at `open`, or the code's end.
std::size_t closingBracket(std::u16string_view code, std::size_t open) {
    const std::size_t close = code.find(u']', open);
    return close == std::u16string_view::npos ? code.size() : close;
}

// Whether the word General stands in the section outside quotes.
bool mentionsGeneral(std::u16string_view section) {
    bool quoted = false;
    for (std::size_t i = 0; i < section.size(); ++i) {
        if (section[i] == u'"')
            quoted = !quoted;
        else if (!quoted && section[i] == u'\\')
            ++i;
        else if (!quoted && startsWithIgnoringCase(section.substr(i), u"general"))
            return true;
    }
    return false;
}

// The code up to its first ";" outside quotes and not after a backslash.
std::u16string_view firstSection(std::u16string_view code) {
    bool quoted = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        if (code[i] == u'"')
            quoted = !quoted;
        else if (!quoted && code[i] == u'\\')
            ++i;
        else if (!quoted && code[i] == u';')
            return code.substr(0, i);
    }
    return code;
}

// What one pass over a code finds: the number part's affixes, separator and decimals, and
// the marks of a date/time or text code.
struct CodeScan {
    model::NumberFormat format;
    bool secondSection = false;
    bool twelveHour = false;
    bool dateOrTime = false;
    bool textCode = false;
};

class CodeScanner {
public:
    explicit CodeScanner(std::u16string_view code) : code_(code) {}

    CodeScan scan() {
        for (at_ = 0; at_ < code_.size(); ++at_) {
            if (quoted_)
                quotedCharacter(code_[at_]);
            else if (!plainCharacter(code_[at_]))
                break;
        }
        return result_;
    }

private:
    void quotedCharacter(char16_t c) {
        if (c == u'"')
            quoted_ = false;
        else
            *affix_ += c;
    }

    // False at the second ";", which ends the scan.
    bool plainCharacter(char16_t c) {
        model::NumberFormat& format = result_.format;
        switch (c) {
        case u'"':
            quoted_ = true;
            break;
        case u'[':
            at_ = closingBracket(code_, at_);
            break;
        case u'\\':
            if (at_ + 1 < code_.size())
                *affix_ += code_[++at_];
            break;
        case u'_': // leaves the width of the next character blank
            ++at_;
            break;
        case u';':
            return nextSection();
        case u'.':
            if (!result_.secondSection)
                pointSeen_ = true;
            break;
        case u',':
            format.thousands = true;
            break;
        case u'@': // Excel's text placeholder
            if (!result_.secondSection)
                result_.textCode = true;
            break;
        default:
            if (isDigitPlaceholder(c))
                digitPlaceholder();
            else if (isAffixCharacter(c))
                *affix_ += c;
            else
                letter(c);
        }
        return true;
    }

    bool nextSection() {
        if (result_.secondSection)
            return false;
        result_.secondSection = true;
        affix_ = &result_.format.negativePrefix;
        return true;
    }

    // A suffix holds only what follows the section's last digit placeholder.
    void digitPlaceholder() {
        model::NumberFormat& format = result_.format;
        if (pointSeen_ && !result_.secondSection && format.decimals < kMostDecimals)
            ++format.decimals;
        affix_ = result_.secondSection ? &format.negativeSuffix : &format.positiveSuffix;
        affix_->clear();
    }

    void letter(char16_t c) {
        const char16_t lower = lowerAscii(c);
        if ((lower == u'a' || lower == u'p') && lowerAscii(peek()) == u'm')
            result_.twelveHour = true;
        if (isDateLetter(c))
            result_.dateOrTime = true;
    }

    char16_t peek() const { return at_ + 1 < code_.size() ? code_[at_ + 1] : u'\0'; }

    static constexpr std::uint8_t kMostDecimals = 9;

    std::u16string_view code_;
    std::size_t at_ = 0;
    bool quoted_ = false;
    bool pointSeen_ = false;
    CodeScan result_;
    std::u16string* affix_ = &result_.format.positivePrefix;
};

// The date and time pictures of a date/time code's first section, in the program's picture
// letters. Everything before the first hour or second belongs to the date picture.
class PictureBuilder {
public:
    PictureBuilder(std::u16string_view section, bool twelveHour)
        : section_(section), twelveHour_(twelveHour) {}

    model::NumberFormat build() {
        for (at_ = 0; at_ < section_.size(); ++at_)
            character(section_[at_]);
        model::NumberFormat format;
        format.kind = model::FormatKind::DateTime;
        format.datePicture = std::move(date_);
        format.timePicture = std::move(time_);
        return format;
    }

private:
    void character(char16_t c) {
        switch (lowerAscii(c)) {
        case u'"':
            quotedText();
            break;
        case u'\\':
            if (at_ + 1 < section_.size())
                part() += section_[++at_];
            break;
        case u'[':
            at_ = closingBracket(section_, at_);
            break;
        case u'_':
            ++at_;
            break;
        case u'a':
            dayPeriod();
            break;
        case u'd':
            run(date_, u"d");
            break;
        case u'y':
            run(date_, runLength() <= 2 ? u"yy" : u"yyyy");
            break;
        case u'm':
            if (timeStarted_)
                run(time_, u"mm");
            else
                run(date_, runLength() <= 2 ? u"M" : u"MMM");
            break;
        case u'h':
            timeRun(twelveHour_ ? u"h" : u"H");
            break;
        case u's':
            timeRun(u"ss");
            break;
        default:
            part() += c;
        }
    }

    // A run of one letter (either case) becomes one picture element.
    void run(std::u16string& picture, std::u16string_view element) {
        picture += element;
        at_ += runLength() - 1;
    }
    void timeRun(std::u16string_view element) {
        run(time_, element);
        timeStarted_ = true;
    }

    std::u16string& part() { return timeStarted_ ? time_ : date_; }

    void quotedText() {
        const std::size_t close = section_.find(u'"', at_ + 1);
        const std::size_t end = close == std::u16string_view::npos ? section_.size() : close;
        part() += section_.substr(at_ + 1, end - at_ - 1);
        at_ = end;
    }

    // "am/pm" in any case; another "a" is dropped with the character after it.
    void dayPeriod() {
        constexpr std::u16string_view kAmPm = u"am/pm";
        if (startsWithIgnoringCase(section_.substr(at_), kAmPm)) {
            time_ += u"tt";
            at_ += kAmPm.size() - 1;
        } else {
            ++at_;
        }
    }

    std::size_t runLength() const {
        std::size_t end = at_ + 1;
        while (end < section_.size() && lowerAscii(section_[end]) == lowerAscii(section_[at_]))
            ++end;
        return end - at_;
    }

    std::u16string_view section_;
    bool twelveHour_;
    std::size_t at_ = 0;
    bool timeStarted_ = false;
    std::u16string date_, time_;
};

bool holdsPercent(const model::NumberFormat& format) {
    for (const std::u16string* affix : {&format.positivePrefix, &format.positiveSuffix,
                                        &format.negativePrefix, &format.negativeSuffix}) {
        if (affix->find(u'%') != std::u16string::npos)
            return true;
    }
    return false;
}

model::NumberFormat numberFormat(CodeScan&& scan) {
    model::NumberFormat format = std::move(scan.format);
    if (!scan.secondSection) {
        format.negativePrefix = u"-" + format.positivePrefix;
        format.negativeSuffix = format.positiveSuffix;
    }
    format.percent = holdsPercent(format);
    return format;
}

// ---- the format map -----------------------------------------------------------------------

struct FormatPair {
    int excel;
    int program; // an index of the built-in formats
};

// Excel's built-in format numbers and the program's built-in formats that show them.
constexpr std::array<FormatPair, 23> kBuiltInPairs = {{
    {0, 0},   {1, 1},  {2, 2},  {5, 3},   {6, 3},   {7, 4},   {8, 4},   {10, 5},
    {14, 6},  {15, 7}, {16, 8}, {17, 9},  {18, 10}, {19, 12}, {20, 11}, {21, 13},
    {22, 14}, {42, 3}, {44, 4}, {45, 13}, {46, 13}, {47, 13}, {49, 15},
}};
static_assert([] {
    for (const FormatPair& pair : kBuiltInPairs) {
        if (pair.program >= model::kBuiltInFormatCount)
            return false;
    }
    return true;
}());

struct FormatOnUse {
    int excel;
    std::u16string_view code;
};

// Excel's built-in numbers the program has no format for: the first style that uses one adds
// the format these codes give (the negative in parentheses; Excel's red variants look alike).
constexpr std::array<FormatOnUse, 9> kFormatsMadeOnUse = {{
    {3, u"#,##0"},
    {4, u"#,##0.00"},
    {9, u"0%"},
    {37, u"#,##0;(#,##0)"},
    {38, u"#,##0;(#,##0)"},
    {39, u"#,##0.00;(#,##0.00)"},
    {40, u"#,##0.00;(#,##0.00)"},
    {41, u"#,##0;(#,##0)"},
    {43, u"#,##0.00;(#,##0.00)"},
}};

// Numbers up to this one are Excel's built-in formats; FORMAT records for them localize.
constexpr int kLastBuiltInExcelNumber = 48;
// The program's own formats are written with Excel numbers from this one on.
constexpr int kFirstWrittenFormatNumber = 160;

std::optional<std::u16string_view> codeMadeOnUse(int excelNumber) {
    for (const FormatOnUse& entry : kFormatsMadeOnUse) {
        if (entry.excel == excelNumber)
            return entry.code;
    }
    return std::nullopt;
}

// ---- XF records ---------------------------------------------------------------------------

// Bits `width` wide from bit `shift` of the little-endian number at byte `offset`.
std::uint32_t bitsAt(std::span<const std::uint8_t> data, std::size_t offset, int shift, int width) {
    BiffData cursor(data, offset);
    std::uint32_t word = 0;
    const int bytes = (shift + width + 7) / 8;
    for (int i = 0; i < bytes; ++i)
        word |= static_cast<std::uint32_t>(cursor.u8()) << (8 * i);
    return (word >> shift) & ((std::uint64_t{1} << width) - 1);
}

// The words of the packed style record are taken and given back by value: a reference to
// one would be misaligned.
template <class Word> Word withCarriedBits(Word word, std::uint32_t bits) {
    return static_cast<Word>(word | bits);
}

// Where a style field lies in an XF record.
struct XfField {
    model::StyleField field;
    std::uint8_t offset;
    std::uint8_t shift;
    std::uint8_t width;
};

using model::StyleField;

// BIFF8 XF, 20 bytes:
// Offset  Width  Field
//  0      u16    font index
//  2      u16    number-format index (mapped by the caller)
//  4      u16    locked (bit 0), formula hidden (1); style flag and parent XF, carried
//  6      u8     horizontal alignment (bits 0-2), wrap (3), vertical alignment (4-6)
//  7      u8     rotation: 0-180 degrees, 255 stacked
//  8      u16    indent (bits 0-3), shrink to fit (4), merged (5); used attributes, carried
// 10      u16    line styles: left (bits 0-3), right (4-7), top (8-11), bottom (12-15)
// 12      u16    colours: left (bits 0-6), right (7-13); diagonal flags (14-15), carried
// 14      u32    colours: top (bits 0-6), bottom (7-13); diagonal colour and line (14-25),
//                carried; fill pattern (26-31)
// 18      u16    fill colour (bits 0-6), pattern background (7-13); bit 14 carried
constexpr std::size_t kXf8Size = 20;
constexpr std::array<XfField, 21> kXf8Fields = {{
    {StyleField::Font, 0, 0, 16},
    {StyleField::Locked, 4, 0, 1},
    {StyleField::FormulaHidden, 4, 1, 1},
    {StyleField::HorizontalAlignment, 6, 0, 3},
    {StyleField::Wrap, 6, 3, 1},
    {StyleField::VerticalAlignment, 6, 4, 3},
    {StyleField::Rotation, 7, 0, 8},
    {StyleField::Indent, 8, 0, 4},
    {StyleField::ShrinkToFit, 8, 4, 1},
    {StyleField::Merged, 8, 5, 1},
    {StyleField::LeftBorder, 10, 0, 4},
    {StyleField::RightBorder, 10, 4, 4},
    {StyleField::TopBorder, 10, 8, 4},
    {StyleField::BottomBorder, 10, 12, 4},
    {StyleField::LeftBorderColour, 12, 0, 7},
    {StyleField::RightBorderColour, 12, 7, 7},
    {StyleField::TopBorderColour, 14, 0, 7},
    {StyleField::BottomBorderColour, 14, 7, 7},
    {StyleField::FillPattern, 14, 26, 6},
    {StyleField::FillColour, 18, 0, 7},
    {StyleField::PatternBackground, 18, 7, 7},
}};

// BIFF5 XF, 16 bytes:
// Offset  Width  Field
//  0      u16    font index
//  2      u16    number-format index (mapped by the caller)
//  4      u16    as in BIFF8
//  6      u8     as in BIFF8
//  7      u8     orientation (bits 0-1); used attributes (2-7), carried
//  8      u32    fill colour (bits 0-6), pattern background (7-13), button (14, carried),
//                fill pattern (16-21), bottom line style (22-24), bottom colour (25-31)
// 12      u32    line styles: top (bits 0-2), left (3-5), right (6-8); colours: top (9-15),
//                left (16-22), right (23-29)
constexpr std::size_t kXf5Size = 16;
constexpr std::array<XfField, 17> kXf5Fields = {{
    {StyleField::Font, 0, 0, 16},
    {StyleField::Locked, 4, 0, 1},
    {StyleField::FormulaHidden, 4, 1, 1},
    {StyleField::HorizontalAlignment, 6, 0, 3},
    {StyleField::Wrap, 6, 3, 1},
    {StyleField::VerticalAlignment, 6, 4, 3},
    {StyleField::FillColour, 8, 0, 7},
    {StyleField::PatternBackground, 8, 7, 7},
    {StyleField::FillPattern, 8, 16, 6},
    {StyleField::BottomBorder, 8, 22, 3},
    {StyleField::BottomBorderColour, 8, 25, 7},
    {StyleField::TopBorder, 12, 0, 3},
    {StyleField::LeftBorder, 12, 3, 3},
    {StyleField::RightBorder, 12, 6, 3},
    {StyleField::TopBorderColour, 12, 9, 7},
    {StyleField::LeftBorderColour, 12, 16, 7},
    {StyleField::RightBorderColour, 12, 23, 7},
}};

// BIFF5 knows four orientations: none, stacked, up and down. Up is the rotation of 90
// degrees; down is shown stacked, and a stacked BIFF5 orientation is shown unrotated.
constexpr std::array<std::uint8_t, 4> kRotationOfOrientation = {0, 0, 90, 255};

template <std::size_t N>
void readFields(std::span<const std::uint8_t> data, const std::array<XfField, N>& fields,
                model::StyleRecord& style) {
    for (const XfField& entry : fields)
        model::setStyleField(
            style, entry.field,
            static_cast<int>(bitsAt(data, entry.offset, entry.shift, entry.width)));
}

// The XF bits the program has no field for travel unchanged to native files and back, where
// the model keeps Excel's BIFF8 words: these bits of a record sit in the style word from
// `wordShift` on.
enum class StyleWord { Protection, Layout, SideColours, EdgeColours, FillColours };

struct CarriedBits {
    StyleWord word;
    std::uint8_t wordShift;
    std::uint8_t offset;
    std::uint8_t shift;
    std::uint8_t width;
};

constexpr std::array<CarriedBits, 5> kXf8Carried = {{
    {StyleWord::Protection, 2, 4, 2, 14},
    {StyleWord::Layout, 8, 9, 0, 8},
    {StyleWord::SideColours, 14, 12, 14, 2},
    {StyleWord::EdgeColours, 14, 14, 14, 12},
    {StyleWord::FillColours, 14, 18, 14, 1},
}};
constexpr std::array<CarriedBits, 3> kXf5Carried = {{
    {StyleWord::Protection, 2, 4, 2, 14},
    {StyleWord::Layout, 10, 7, 2, 6},
    {StyleWord::FillColours, 14, 8, 14, 1},
}};

std::uint32_t styleWord(const model::StyleRecord& style, StyleWord word) {
    switch (word) {
    case StyleWord::Protection:
        return style.protection;
    case StyleWord::Layout:
        return style.layout;
    case StyleWord::SideColours:
        return style.sideBorderColours;
    case StyleWord::EdgeColours:
        return style.edgeBorderColoursAndPattern;
    case StyleWord::FillColours:
        return style.fillColours;
    }
    return 0;
}

void orIntoStyleWord(model::StyleRecord& style, StyleWord word, std::uint32_t bits) {
    switch (word) {
    case StyleWord::Protection:
        style.protection = withCarriedBits(style.protection, bits);
        break;
    case StyleWord::Layout:
        style.layout = withCarriedBits(style.layout, bits);
        break;
    case StyleWord::SideColours:
        style.sideBorderColours = withCarriedBits(style.sideBorderColours, bits);
        break;
    case StyleWord::EdgeColours:
        style.edgeBorderColoursAndPattern =
            withCarriedBits(style.edgeBorderColoursAndPattern, bits);
        break;
    case StyleWord::FillColours:
        style.fillColours = withCarriedBits(style.fillColours, bits);
        break;
    }
}

template <std::size_t N>
void carryIntoStyle(std::span<const std::uint8_t> data, const std::array<CarriedBits, N>& carried,
                    model::StyleRecord& style) {
    for (const CarriedBits& entry : carried)
        orIntoStyleWord(style, entry.word,
                        bitsAt(data, entry.offset, entry.shift, entry.width) << entry.wordShift);
}

// ---- Writing XF records -------------------------------------------------------------------

// Ors `width` bits of the value into the little-endian number at byte `offset`.
void putBits(std::span<std::uint8_t> data, std::size_t offset, int shift, int width,
             std::uint32_t value) {
    const std::uint64_t bits = (value & ((std::uint64_t{1} << width) - 1)) << shift;
    for (int i = 0; i < (shift + width + 7) / 8; ++i)
        data[offset + static_cast<std::size_t>(i)] |= static_cast<std::uint8_t>(bits >> (8 * i));
}

template <std::size_t N>
void writeFields(const model::StyleRecord& style, const std::array<XfField, N>& fields,
                 std::span<std::uint8_t> data) {
    for (const XfField& entry : fields)
        putBits(data, entry.offset, entry.shift, entry.width,
                static_cast<std::uint32_t>(model::styleField(style, entry.field)));
}

template <std::size_t N>
void carryOutOfStyle(const model::StyleRecord& style, const std::array<CarriedBits, N>& carried,
                     std::span<std::uint8_t> data) {
    for (const CarriedBits& entry : carried)
        putBits(data, entry.offset, entry.shift, entry.width,
                styleWord(style, entry.word) >> entry.wordShift);
}

// A border colour without its line means nothing to Excel and is cleared.
model::StyleRecord withoutLonelyBorderColours(model::StyleRecord style) {
    for (const model::BorderSide side : {model::BorderSide::Left, model::BorderSide::Right,
                                         model::BorderSide::Top, model::BorderSide::Bottom}) {
        if (model::borderStyle(style, side) == 0)
            model::setBorderColour(style, side, 0);
    }
    return style;
}

// BIFF5 orientations of the program's rotations: up (90 degrees) and stacked; the rest flat.
std::uint32_t orientationOfRotation(int rotation) {
    if (rotation == 90)
        return 2;
    return rotation == 180 || rotation == 255 ? 3 : 0;
}

// ---- FONT records -------------------------------------------------------------------------

// FONT:
// Offset  Width  Field
//  0      u16    height in twips
//  2      u16    option flags: italic (bit 1), strikeout (3); bold (0) in old files
//  4      u16    colour index
//  6      u16    weight
//  8      u16    escapement (not kept)
// 10      u8     underline
// 11      u8     family
// 12      u8     character set
// 13      u8     the font record's reserved first byte; values above 1 read as 0
// 14      ...    name: BIFF8 string with an 8-bit count, BIFF5 byte string with an 8-bit length
constexpr std::uint8_t kHighestReservedByte = 1;

} // namespace

model::NumberFormat formatFromCode(std::u16string_view code) {
    const std::u16string_view first = firstSection(code);
    // Excel's General and text codes are formats of their own, whatever stands around them
    // ("General_)", escaped words before "@"), and the letters around them mark no date.
    if (mentionsGeneral(first)) {
        model::NumberFormat general;
        general.general = true;
        return general;
    }
    CodeScan scan = CodeScanner(code).scan();
    if (scan.textCode) {
        model::NumberFormat text;
        text.kind = model::FormatKind::Text;
        return text;
    }
    if (scan.dateOrTime)
        return PictureBuilder(first, scan.twelveHour).build();
    return numberFormat(std::move(scan));
}

FormatMap::FormatMap(model::Workbook& book) : book_(book) {
    book_.resetFormats();
    for (const FormatPair& pair : kBuiltInPairs)
        map_.emplace(pair.excel, pair.program);
}

void FormatMap::define(int excelNumber, std::u16string_view code) {
    if (excelNumber > kLastBuiltInExcelNumber) {
        map_[excelNumber] = book_.findOrAddFormat(formatFromCode(code));
        return;
    }
    const auto found = map_.find(excelNumber);
    if (found != map_.end() && found->second != 0)
        book_.redefineFormat(found->second, formatFromCode(code));
}

int FormatMap::formatFor(int excelNumber) {
    if (!map_.contains(excelNumber)) {
        if (const auto code = codeMadeOnUse(excelNumber))
            map_.emplace(excelNumber, book_.findOrAddFormat(formatFromCode(*code)));
    }
    const auto found = map_.find(excelNumber);
    return found == map_.end() ? 0 : found->second;
}

bool styleFromXf(std::span<const std::uint8_t> data, BiffVersion version,
                 model::StyleRecord& style) {
    style = model::StyleRecord{};
    if (version == BiffVersion::Biff8) {
        if (data.size() < kXf8Size)
            return false;
        readFields(data, kXf8Fields, style);
        carryIntoStyle(data, kXf8Carried, style);
        return true;
    }
    if (data.size() < kXf5Size)
        return false;
    readFields(data, kXf5Fields, style);
    model::setStyleField(style, StyleField::Rotation,
                         kRotationOfOrientation[bitsAt(data, 7, 0, 2)]);
    carryIntoStyle(data, kXf5Carried, style);
    return true;
}

bool fontFromRecord(std::span<const std::uint8_t> data, BiffVersion version,
                    const io::CodePage& codePage, model::FontRecord& font) {
    BiffData cursor(data);
    font = model::FontRecord{};
    font.height = cursor.u16();
    font.attributes = cursor.u16();
    font.colour = cursor.u16();
    font.weight = cursor.u16();
    cursor.skip(2);
    font.underline = cursor.u8();
    font.family = cursor.u8();
    font.characterSet = cursor.u8();
    const std::uint8_t reserved = cursor.u8();
    font.reserved = reserved <= kHighestReservedByte ? reserved : 0;
    const std::u16string name =
        version == BiffVersion::Biff8 ? cursor.string8Count() : cursor.bytes8Length(codePage);
    model::setFaceName(font, name);
    return cursor.ok();
}

} // namespace vexa::excel

namespace vexa::excel {
namespace {

// ---- Format codes from formats ------------------------------------------------------------

// Affixes are literal text: every character but the currency sign and the percent sign
// goes out escaped.
void appendAffix(std::u16string& code, std::u16string_view affix) {
    for (const char16_t c : affix) {
        if (c != u'$' && c != u'%')
            code += u'\\';
        code += c;
    }
}

std::u16string numberPart(const model::NumberFormat& format) {
    std::u16string part = format.thousands ? u"#,##0" : u"0";
    if (format.decimals > 0)
        part += u'.' + std::u16string(format.decimals, u'0');
    return part;
}

bool hasDefaultNegative(const model::NumberFormat& format) {
    return format.negativePrefix == u"-" && format.positivePrefix.empty() &&
           format.positiveSuffix == format.negativeSuffix;
}

std::u16string numberCode(const model::NumberFormat& format) {
    const std::u16string number = numberPart(format);
    std::u16string code;
    appendAffix(code, format.positivePrefix);
    code += number;
    appendAffix(code, format.positiveSuffix);
    if (hasDefaultNegative(format))
        return code;
    code += u';';
    appendAffix(code, format.negativePrefix);
    code += number;
    appendAffix(code, format.negativeSuffix);
    return code;
}

// What a run of one picture letter becomes in Excel's code; nothing for a letter that is
// not a field of that picture.
using RunCode = std::u16string_view (*)(char16_t letter, std::size_t length);

std::u16string_view dateRunCode(char16_t letter, std::size_t length) {
    switch (letter) {
    case u'd':
        return u"d";
    case u'M':
    case u'm':
        return length <= 2 ? u"m" : u"mmm";
    case u'y':
        return length <= 2 ? u"yy" : u"yyyy";
    default:
        return {};
    }
}

std::u16string_view timeRunCode(char16_t letter, std::size_t) {
    switch (letter) {
    case u'h':
    case u'H':
        return u"h";
    case u'm':
        return u"mm";
    case u's':
        return u"ss";
    case u't':
        return u"AM/PM";
    default:
        return {};
    }
}

std::u16string translatePicture(std::u16string_view picture, RunCode runCode) {
    std::u16string code;
    for (std::size_t i = 0; i < picture.size();) {
        const char16_t letter = picture[i];
        std::size_t end = i + 1;
        while (end < picture.size() && picture[end] == letter)
            ++end;
        const std::u16string_view field = runCode(letter, end - i);
        if (!field.empty()) {
            code += field;
            i = end;
            continue;
        }
        if (letter != u'/' && letter != u':')
            code += u'\\';
        code += letter;
        ++i;
    }
    return code;
}

std::u16string dateTimeCode(const model::NumberFormat& format) {
    std::u16string code = translatePicture(format.datePicture, dateRunCode);
    if (format.timePicture.empty())
        return code;
    if (!code.empty() && code.back() != u' ')
        code += u' ';
    return code + translatePicture(format.timePicture, timeRunCode);
}

} // namespace

int excelFormatNumber(int programFormat) {
    if (programFormat >= model::kBuiltInFormatCount)
        return programFormat + kFirstWrittenFormatNumber - model::kBuiltInFormatCount;
    // The first Excel number that shows a built-in format is the one written for it.
    for (const FormatPair& pair : kBuiltInPairs) {
        if (pair.program == programFormat)
            return pair.excel;
    }
    return 0;
}

std::u16string formatCode(const model::NumberFormat& format) {
    if (format.general)
        return u"General";
    switch (format.kind) {
    case model::FormatKind::Number:
        return numberCode(format);
    case model::FormatKind::DateTime:
        return dateTimeCode(format);
    default:
        return u"@";
    }
}

void xfRecord(const model::StyleRecord& style, int excelFormat, BiffVersion version,
              std::span<std::uint8_t> data) {
    std::fill(data.begin(), data.end(), std::uint8_t{0});
    putBits(data, 2, 0, 16, static_cast<std::uint32_t>(excelFormat));
    const model::StyleRecord cleared = withoutLonelyBorderColours(style);
    if (version == BiffVersion::Biff8) {
        writeFields(cleared, kXf8Fields, data);
        carryOutOfStyle(cleared, kXf8Carried, data);
        return;
    }
    writeFields(cleared, kXf5Fields, data);
    carryOutOfStyle(cleared, kXf5Carried, data);
    putBits(data, 7, 0, 2, orientationOfRotation(cleared.rotation));
    // BIFF5 has no "no colour" for the pattern background: Excel's automatic colour stands in.
    if (model::patternBackground(cleared) == 0)
        putBits(data, 8, 7, 7, model::kAutomaticForeground);
}

std::size_t xfSize(BiffVersion version) {
    return version == BiffVersion::Biff8 ? kXf8Size : kXf5Size;
}

} // namespace vexa::excel
