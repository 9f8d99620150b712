// Exporting a sheet as a dBase III table. The first non-empty row names the fields; the rows
// from the next non-empty one to the last non-empty one are the records, an empty row giving a
// record of spaces. The layout is in dbase_internal.h.
//
// A field is sized to fit its column: at least what the column's width shows in characters,
// and wider when a value of the column needs it (up to 254 characters for a text, 19 for a
// number). A number that still cannot fit is written as asterisks, never with digits cut off.

#include "formats.h"

#include "dbase_internal.h"

#include "display/display.h"
#include "formula/reference.h"
#include "io/code_page.h"
#include "platform/platform.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::formats {
namespace {

using namespace dbase;
using model::CellValue;
using model::ValueKind;

// The pixel width of the digit "0" in the grid's default font. The engine measures no fonts,
// so a column's width in pixels is computed with the width "0" has in the grid's default
// 8-point sans-serif face at 96 dots per inch: 7 pixels.
constexpr double kDigitPixels = 7.0;
constexpr std::size_t kMaxTextLength = 254;
constexpr std::size_t kMaxNumberLength = 19;
constexpr int kMaxDecimals = 15;
constexpr std::size_t kDateLength = 8;
constexpr std::size_t kLogicalLength = 1;

// Which rows and columns become the table; no header row for a sheet without a non-empty row.
struct Layout {
    int headerRow = model::kRowCount;
    int firstDataRow = model::kRowCount;
    int lastDataRow = -1;
    std::vector<int> columns;
};

struct FieldPlan {
    std::u16string name;
    char type = 'C';
    std::size_t length = 0;
    int decimals = 0;
};

struct Counts {
    std::size_t numbersTooWide = 0;
    std::size_t textsCut = 0;
};

// ---- Layout -------------------------------------------------------------------------------

int nextNonEmptyRow(const model::Sheet& sheet, int row) {
    for (row = sheet.nextRow(row); row < model::kRowCount; row = sheet.nextRow(row)) {
        if (sheet.nextNonBlank(row, -1) < model::kColumnCount)
            return row;
    }
    return model::kRowCount;
}

Layout layoutOf(const model::Sheet& sheet) {
    Layout layout;
    layout.headerRow = nextNonEmptyRow(sheet, -1);
    if (layout.headerRow == model::kRowCount)
        return layout;
    layout.firstDataRow = nextNonEmptyRow(sheet, layout.headerRow);
    layout.lastDataRow = sheet.lastRow(model::kAnyColumn);
    const int last = sheet.lastNonBlankColumn(layout.headerRow);
    for (int column = sheet.nextNonBlank(layout.headerRow, -1); column <= last; ++column) {
        if (!sheet.isColumnHidden(column))
            layout.columns.push_back(column);
    }
    return layout;
}

bool hasDataRows(const Layout& layout) {
    return layout.firstDataRow <= layout.lastDataRow;
}

std::uint32_t recordCount(const Layout& layout) {
    return hasDataRows(layout)
               ? static_cast<std::uint32_t>(layout.lastDataRow - layout.firstDataRow + 1)
               : 0;
}

// ---- Field names --------------------------------------------------------------------------

std::u16string_view trimSpaces(std::u16string_view text) {
    const std::size_t first = text.find_first_not_of(u' ');
    if (first == std::u16string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(u' ') - first + 1);
}

bool isNameStart(char16_t c) {
    return (c >= u'A' && c <= u'Z') || c == u'_';
}

bool isValidName(std::u16string_view name) {
    return !name.empty() && isNameStart(name[0]) &&
           std::all_of(name.begin(), name.end(),
                       [](char16_t c) { return isNameStart(c) || model::isDigit(c); });
}

// The header cell's text, cut to ten characters, upper-cased, with "_" for spaces; the
// column's letters when that is no valid name, and "_" before them when an earlier field
// already has it.
std::u16string fieldName(const model::Sheet& sheet, int column, int headerRow,
                         const std::vector<FieldPlan>& earlier) {
    std::u16string shown;
    sheet.textAt(column, headerRow, shown);
    std::u16string name(trimSpaces(shown).substr(0, kMaxNameBytes));
    for (char16_t& c : name) {
        if (c == u' ')
            c = u'_';
        else if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    }
    if (!isValidName(name))
        name = formula::columnLetters(column);
    const bool taken = std::any_of(earlier.begin(), earlier.end(),
                                   [&name](const FieldPlan& plan) { return plan.name == name; });
    return taken ? u"_" + formula::columnLetters(column) : name;
}

// ---- Field types and sizes ----------------------------------------------------------------

// The column's width in characters: its pixel width over 8, plus 4.
std::size_t widthInCharacters(const model::Sheet& sheet, int column) {
    const int pixels = model::columnWidthPixels(sheet.columnWidth(column), kDigitPixels);
    return pixels / 8 < -3 ? 1 : static_cast<std::size_t>(pixels / 8 + 4);
}

char typeOf(const CellValue& value) {
    switch (value.kind) {
    case ValueKind::Boolean:
        return 'L';
    case ValueKind::Number:
        return 'N';
    case ValueKind::DateTime:
        return 'D';
    default:
        return 'C';
    }
}

// The exponent of a scientific display, "+12" or "-5"; 0 when there are no digits.
int exponentOf(std::u16string_view text) {
    const bool negative = !text.empty() && text[0] == u'-';
    if (!text.empty() && (text[0] == u'+' || text[0] == u'-'))
        text.remove_prefix(1);
    int exponent = 0;
    for (std::size_t i = 0; i < text.size() && model::isDigit(text[i]) && exponent < 1000; ++i)
        exponent = exponent * 10 + (text[i] - u'0');
    return negative ? -exponent : exponent;
}

// The decimals the cell's display text shows: the digits after the regional decimal
// separator, less the exponent of a scientific display ("1.23456789012345e12" shows 2).
int decimalsShown(const model::Sheet& sheet, int column, int row) {
    std::u16string shown;
    sheet.textAt(column, row, shown);
    const std::size_t separator = shown.find(display::localeSettings().decimalSeparator);
    if (separator == std::u16string::npos)
        return 0;
    std::size_t end = separator + 1;
    while (end < shown.size() && model::isDigit(shown[end]))
        ++end;
    int decimals = static_cast<int>(end - separator - 1);
    if (end < shown.size() && (shown[end] == u'e' || shown[end] == u'E'))
        decimals -= exponentOf(std::u16string_view(shown).substr(end + 1));
    return std::clamp(decimals, 0, kMaxDecimals);
}

// Right-aligned fixed-point text with "." as the decimal point, as a field holds it.
std::string fixedPoint(double number, int decimals) {
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number == 0 ? 0.0 : number,
                                      std::chars_format::fixed, decimals);
    return result.ec == std::errc{} ? std::string(buffer, result.ptr) : std::string();
}

// A text field's characters: the display text without leading spaces, in the code page.
std::u16string textOfCell(const model::Sheet& sheet, int column, int row) {
    std::u16string shown;
    sheet.textAt(column, row, shown);
    return std::u16string(shown.substr(std::min(shown.find_first_not_of(u' '), shown.size())));
}

std::size_t longestText(const model::Sheet& sheet, int column, const Layout& layout,
                        const io::CodePage& codePage) {
    std::size_t longest = 0;
    for (int row = layout.firstDataRow; row <= layout.lastDataRow; row = sheet.nextRow(row)) {
        if (sheet.isNonBlank(column, row))
            longest = std::max(longest, codePage.encode(textOfCell(sheet, column, row)).size());
    }
    return longest;
}

std::size_t longestNumber(const model::Sheet& sheet, int column, const Layout& layout,
                          int decimals) {
    std::size_t longest = 0;
    for (int row = layout.firstDataRow; row <= layout.lastDataRow; row = sheet.nextRow(row)) {
        CellValue value;
        sheet.valueAt(column, row, value);
        if (value.kind == ValueKind::Number)
            longest = std::max(longest, fixedPoint(value.asDouble(), decimals).size());
    }
    return longest;
}

void sizeNumberField(const model::Sheet& sheet, int column, const Layout& layout, std::size_t width,
                     FieldPlan& plan) {
    const int decimals = decimalsShown(sheet, column, layout.firstDataRow);
    plan.length =
        std::min(kMaxNumberLength, std::max(width, longestNumber(sheet, column, layout, decimals)));
    const int room = static_cast<int>(plan.length) - 2;
    plan.decimals = plan.length < 3 ? 0 : std::min(decimals, room);
}

FieldPlan planField(const model::Sheet& sheet, int column, const Layout& layout,
                    const std::vector<FieldPlan>& earlier, const io::CodePage& codePage) {
    FieldPlan plan;
    plan.name = fieldName(sheet, column, layout.headerRow, earlier);
    CellValue first;
    if (hasDataRows(layout))
        sheet.valueAt(column, layout.firstDataRow, first);
    plan.type = typeOf(first);
    const std::size_t width = widthInCharacters(sheet, column);
    switch (plan.type) {
    case 'L':
        plan.length = kLogicalLength;
        break;
    case 'D':
        plan.length = kDateLength;
        break;
    case 'N':
        sizeNumberField(sheet, column, layout, width, plan);
        break;
    default:
        plan.length =
            std::min(kMaxTextLength, std::max(width, longestText(sheet, column, layout, codePage)));
        break;
    }
    return plan;
}

std::vector<FieldPlan> planFields(const model::Sheet& sheet, const Layout& layout,
                                  const io::CodePage& codePage) {
    std::vector<FieldPlan> plans;
    for (const int column : layout.columns)
        plans.push_back(planField(sheet, column, layout, plans, codePage));
    return plans;
}

// ---- Header -------------------------------------------------------------------------------

std::uint8_t clockByte(int value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

void writeHeader(io::ByteStream& stream, const std::vector<FieldPlan>& plans, std::uint32_t records,
                 const io::CodePage& codePage) {
    TableHeader header;
    header.version = kPlainVersion;
    const platform::LocalTime today = platform::clock().localTime();
    header.year = clockByte(today.year - kHeaderYearBase);
    header.month = clockByte(today.month);
    header.day = clockByte(today.day);
    header.recordCount = records;
    header.headerLength = static_cast<std::uint16_t>(sizeof(TableHeader) +
                                                     plans.size() * sizeof(FieldDescriptor) + 1);
    std::size_t offset = 1;
    for (const FieldPlan& plan : plans)
        offset += plan.length;
    header.recordLength = static_cast<std::uint16_t>(offset);
    stream.write(&header, sizeof header);
    offset = 1;
    for (const FieldPlan& plan : plans) {
        FieldDescriptor descriptor;
        const std::string name = codePage.encode(plan.name);
        std::memcpy(descriptor.name, name.data(), std::min(name.size(), kMaxNameBytes));
        descriptor.type = plan.type;
        descriptor.offset = static_cast<std::uint32_t>(offset);
        descriptor.length = static_cast<std::uint8_t>(plan.length);
        descriptor.decimals = static_cast<std::uint8_t>(plan.decimals);
        stream.write(&descriptor, sizeof descriptor);
        offset += plan.length;
    }
    stream.write(&kDescriptorEnd, 1);
}

// ---- Records ------------------------------------------------------------------------------

// The text in the code page, cut to at most `limit` bytes without splitting a character.
std::string encodedWithin(const io::CodePage& codePage, std::u16string text, std::size_t limit,
                          bool& cut) {
    cut = false;
    if (text.size() > limit) {
        text.resize(limit);
        cut = true;
    }
    std::string bytes = codePage.encode(text);
    while (bytes.size() > limit) {
        text.pop_back();
        bytes = codePage.encode(text);
        cut = true;
    }
    return bytes;
}

std::string dateDigits(double serial) {
    const std::optional<display::DateFields> fields = display::fieldsFromSerial(serial);
    if (!fields)
        return {};
    std::string digits(kDateLength, '0');
    const auto put = [&digits](std::size_t end, unsigned value) {
        for (std::size_t i = end; value > 0 && i-- > 0; value /= 10)
            digits[i] = static_cast<char>('0' + value % 10);
    };
    put(4, fields->year);
    put(6, fields->month);
    put(8, fields->day);
    return digits;
}

// The bytes of one field, never longer than the field; empty leaves it blank.
std::string fieldBytes(const model::Sheet& sheet, int column, int row, const FieldPlan& plan,
                       const io::CodePage& codePage, Counts& counts) {
    CellValue value;
    sheet.valueAt(column, row, value);
    if (value.kind == ValueKind::Empty)
        return {};
    switch (plan.type) {
    case 'L':
        return value.kind == ValueKind::Boolean && value.asInteger() != 0 ? "T" : "F";
    case 'D':
        return value.kind == ValueKind::DateTime ? dateDigits(value.asDouble()) : std::string();
    case 'N': {
        if (value.kind != ValueKind::Number)
            return {};
        const std::string digits = fixedPoint(value.asDouble(), plan.decimals);
        if (digits.empty() || digits.size() > plan.length) {
            ++counts.numbersTooWide;
            return std::string(plan.length, '*');
        }
        return std::string(plan.length - digits.size(), ' ') + digits;
    }
    default: {
        bool cut = false;
        std::string bytes =
            encodedWithin(codePage, textOfCell(sheet, column, row), plan.length, cut);
        counts.textsCut += cut ? 1 : 0;
        return bytes;
    }
    }
}

void writeRecords(const model::Sheet& sheet, io::ByteStream& stream, const Layout& layout,
                  const std::vector<FieldPlan>& plans, const io::CodePage& codePage,
                  Counts& counts) {
    std::size_t length = 1;
    for (const FieldPlan& plan : plans)
        length += plan.length;
    std::string record;
    for (int row = layout.firstDataRow; row <= layout.lastDataRow && !model::errorPending();
         ++row) {
        record.assign(length, ' ');
        std::size_t offset = 1;
        for (std::size_t j = 0; j < plans.size(); ++j) {
            const std::string bytes =
                fieldBytes(sheet, layout.columns[j], row, plans[j], codePage, counts);
            record.replace(offset, bytes.size(), bytes);
            offset += plans[j].length;
        }
        stream.write(record.data(), record.size());
    }
}

void warnAbout(const Counts& counts, io::Warnings& warnings) {
    if (counts.numbersTooWide > 0)
        warnings.push_back(std::to_string(counts.numbersTooWide) +
                           " number(s) too wide for their field written as asterisks");
    if (counts.textsCut > 0)
        warnings.push_back(std::to_string(counts.textsCut) + " text(s) cut to " +
                           std::to_string(kMaxTextLength) + " bytes, the longest field");
}

} // namespace

bool exportDbase(const model::Sheet& sheet, io::ByteStream& stream, io::Warnings& warnings) {
    const io::CodePage codePage(sheet.workbook().codePage());
    const Layout layout = layoutOf(sheet);
    const std::vector<FieldPlan> plans = planFields(sheet, layout, codePage);
    writeHeader(stream, plans, recordCount(layout), codePage);
    Counts counts;
    writeRecords(sheet, stream, layout, plans, codePage, counts);
    stream.write(&kFileEnd, 1);
    stream.flush();
    if (model::errorPending())
        return false;
    warnAbout(counts, warnings);
    return true;
}

} // namespace vexa::formats
