// Importing a dBase table into a sheet: the field names in row 1, one record per row below.
// The layout is in dbase_internal.h. Every length the header states is checked against the
// file size before anything is read or allocated, and every field against the record length,
// so a damaged header never reads past a buffer nor asks for a huge block.

#include "formats.h"

#include "dbase_internal.h"

#include "display/display.h"
#include "io/code_page.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::formats {
namespace {

using namespace dbase;
using model::CellValue;
using model::ErrorCode;

// Column widths in 1/256 of a digit: a date shows in ten digits, and a field wider than the
// default column gets a digit per character.
constexpr int kDateColumnWidth = 10 * 256;
constexpr std::size_t kWidestDefaultField = 8;

struct Field {
    char type = 'C';
    std::size_t offset = 0; // within the record, after the deletion flag
    std::size_t length = 0; // cut to what the record holds
};

struct Table {
    TableHeader header;
    std::vector<Field> fields; // one per column, left to right
    std::vector<std::u16string> names;
    std::size_t fieldsLeftOut = 0;
    std::uint64_t records = 0; // what the header counts and the file holds
};

bool refuse(ErrorCode code) {
    model::setError(code);
    return false;
}

// ---- Header -----------------------------------------------------------------------------

bool acceptVersion(std::uint8_t version) {
    const auto known =
        std::find_if(std::begin(kVersionBytes), std::end(kVersionBytes),
                     [version](const VersionByte& v) { return v.version == version; });
    if (known == std::end(kVersionBytes))
        return refuse(ErrorCode::NotDbaseTable);
    switch (known->kind) {
    case TableKind::VisualFoxPro:
        return refuse(ErrorCode::VisualFoxProTable);
    case TableKind::Dbase7:
        return refuse(ErrorCode::Dbase7Table);
    case TableKind::Plain:
        break;
    }
    return true;
}

// The header and the sizes it states, against the file: the descriptors and the terminator
// must fit inside the file, and a record holds at least its deletion flag.
bool readHeader(io::ByteStream& stream, std::uint64_t size, TableHeader& header) {
    if (size < sizeof header)
        return refuse(ErrorCode::NotDbaseTable);
    if (stream.read(&header, sizeof header) == 0)
        return false;
    if (!acceptVersion(header.version))
        return false;
    if (header.headerLength < sizeof header + 1 || header.headerLength > size ||
        header.recordLength < 1)
        return refuse(ErrorCode::NotDbaseTable);
    return true;
}

std::u16string fieldName(const FieldDescriptor& descriptor, const io::CodePage& codePage) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(descriptor.name);
    const std::size_t length = std::find(bytes, bytes + kMaxNameBytes, 0) - bytes;
    return codePage.decode({bytes, length});
}

// The descriptors: as many as the header length leaves room for, up to an early terminator.
// Offsets are summed from the lengths; a field that runs past the record is cut to its end.
bool readFields(io::ByteStream& stream, const io::CodePage& codePage, Table& table) {
    const std::size_t count =
        (table.header.headerLength - sizeof(TableHeader) - 1) / sizeof(FieldDescriptor);
    const std::size_t recordLength = table.header.recordLength;
    std::size_t offset = 1;
    for (std::size_t i = 0; i < count; ++i) {
        FieldDescriptor descriptor;
        if (stream.read(&descriptor, sizeof descriptor) == 0)
            return false;
        if (static_cast<std::uint8_t>(descriptor.name[0]) == kDescriptorEnd)
            break;
        if (table.fields.size() == model::kColumnCount) {
            ++table.fieldsLeftOut;
            continue;
        }
        const std::size_t start = std::min(offset, recordLength);
        table.fields.push_back({descriptor.type, start,
                                std::min<std::size_t>(descriptor.length, recordLength - start)});
        table.names.push_back(fieldName(descriptor, codePage));
        offset += descriptor.length;
    }
    return true;
}

// ---- Field values -------------------------------------------------------------------------

// The field's characters without the trailing padding (spaces, or NULs from some writers).
std::u16string fieldText(std::span<const std::uint8_t> bytes, const io::CodePage& codePage) {
    std::size_t length = bytes.size();
    while (length > 0 && (bytes[length - 1] == ' ' || bytes[length - 1] == 0))
        --length;
    return codePage.decode(bytes.first(length));
}

void storeText(model::Sheet& sheet, int column, int row, std::u16string_view text) {
    if (text.empty())
        return;
    const std::int32_t handle = model::stringPool().addText(text);
    if (handle != model::kNoHandle)
        sheet.writeCell(column, row, model::Cell{CellValue::text(handle)});
}

void storeValue(model::Sheet& sheet, int column, int row, const CellValue& value) {
    sheet.writeCell(column, row, model::Cell{value});
}

// "YYYYMMDD"; anything else, or a day the calendar does not have, is the date 0.
double tableDate(std::u16string_view text) {
    if (text.size() < 8 || !std::all_of(text.begin(), text.begin() + 8, model::isDigit))
        return 0;
    const auto number = [text](std::size_t at, std::size_t digits) {
        std::uint16_t value = 0;
        for (std::size_t i = at; i < at + digits; ++i)
            value = static_cast<std::uint16_t>(value * 10 + (text[i] - u'0'));
        return value;
    };
    display::DateFields fields;
    fields.year = number(0, 4);
    fields.month = number(4, 2);
    fields.day = number(6, 2);
    return display::serialFromFields(fields, true).value_or(0);
}

bool isTrueLetter(char16_t c) {
    return c == u'T' || c == u't' || c == u'Y' || c == u'y';
}

// Blank, or "?" for a logical never answered.
bool isUnsetLogical(std::u16string_view text) {
    return text.empty() || text == u"?";
}

// A number field as typed input that must be a number, without its leading spaces and with
// the file's "." as the regional decimal separator. Never a formula; what reads as no value
// stays text.
void storeTyped(model::Sheet& sheet, int column, int row, std::u16string_view text) {
    const std::u16string trimmed(text.substr(std::min(text.find_first_not_of(u' '), text.size())));
    std::u16string typed = trimmed;
    std::replace(typed.begin(), typed.end(), u'.', display::localeSettings().decimalSeparator);
    const display::ParsedInput parsed = display::parseInput(typed, display::InputMode::NumbersOnly);
    if (parsed.kind == display::InputKind::Value && parsed.value.kind != model::ValueKind::Empty)
        storeValue(sheet, column, row, parsed.value);
    else
        storeText(sheet, column, row, trimmed);
}

void storeField(model::Sheet& sheet, int column, int row, char type, const std::u16string& text) {
    switch (type) {
    case 'C':
    case 'M':
        storeText(sheet, column, row, text);
        break;
    case 'D':
        if (!text.empty())
            storeValue(sheet, column, row, CellValue::dateTime(tableDate(text)));
        break;
    case 'L':
        if (!isUnsetLogical(text))
            storeValue(sheet, column, row, CellValue::boolean(isTrueLetter(text[0])));
        break;
    default:
        if (!text.empty())
            storeTyped(sheet, column, row, text);
        break;
    }
}

// ---- Sheet --------------------------------------------------------------------------------

void storeNames(model::Sheet& sheet, const Table& table) {
    for (std::size_t j = 0; j < table.fields.size(); ++j) {
        const int column = static_cast<int>(j);
        storeText(sheet, column, 0, table.names[j]);
        const Field& field = table.fields[j];
        if (field.type == 'D')
            sheet.setColumnWidth(column, column, kDateColumnWidth);
        else if (field.length > kWidestDefaultField)
            sheet.setColumnWidth(column, column, static_cast<int>(field.length) * 256);
    }
}

void storeRecord(model::Sheet& sheet, const Table& table, std::span<const std::uint8_t> record,
                 int row, const io::CodePage& codePage) {
    for (std::size_t j = 0; j < table.fields.size(); ++j) {
        const Field& field = table.fields[j];
        storeField(sheet, static_cast<int>(j), row, field.type,
                   fieldText(record.subspan(field.offset, field.length), codePage));
    }
}

struct RecordCounts {
    std::uint64_t beyondGrid = 0;
};

// Reads the records the file holds, skipping deleted ones; the first goes to row 2.
RecordCounts storeRecords(model::Sheet& sheet, io::ByteStream& stream, const Table& table,
                          const io::CodePage& codePage) {
    RecordCounts counts;
    std::vector<std::uint8_t> record(table.header.recordLength);
    stream.seek(table.header.headerLength);
    int row = 1;
    for (std::uint64_t n = 0; n < table.records && !model::errorPending(); ++n) {
        if (row > model::kLastRow) {
            counts.beyondGrid = table.records - n;
            break;
        }
        if (stream.read(record.data(), record.size()) == 0)
            break;
        if (record[0] == kDeletedRecord)
            continue;
        storeRecord(sheet, table, record, row++, codePage);
    }
    return counts;
}

void warnAbout(const Table& table, std::uint64_t stated, const RecordCounts& counts,
               io::Warnings& warnings) {
    if (table.fieldsLeftOut > 0)
        warnings.push_back(std::to_string(table.fieldsLeftOut) +
                           " field(s) beyond the last column left out");
    if (stated > table.records)
        warnings.push_back("the header counts " + std::to_string(stated) +
                           " record(s); the file holds " + std::to_string(table.records));
    if (counts.beyondGrid > 0)
        warnings.push_back(std::to_string(counts.beyondGrid) +
                           " record(s) beyond the last row left out");
}

} // namespace

bool importDbase(model::Sheet& sheet, io::ByteStream& stream, std::uint64_t size,
                 io::Warnings& warnings) {
    const io::CodePage codePage(sheet.workbook().codePage());
    Table table;
    if (!readHeader(stream, size, table.header) || !readFields(stream, codePage, table))
        return false;
    const std::uint64_t stated = table.header.recordCount;
    table.records =
        std::min(stated, (size - table.header.headerLength) / table.header.recordLength);
    const bool ownBuffer = stream.bufferCapacity() == 0;
    if (ownBuffer)
        stream.beginBuffering();
    storeNames(sheet, table);
    const RecordCounts counts = storeRecords(sheet, stream, table, codePage);
    if (ownBuffer)
        stream.endBuffering();
    if (model::errorPending())
        return false;
    warnAbout(table, stated, counts, warnings);
    return true;
}

} // namespace vexa::formats
