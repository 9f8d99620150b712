/*
 * Reads and writes the byte payloads of native records. RecordData walks a span with a cursor and
 * an ok flag. Any short or malformed read clears the flag and makes later reads fail too, so
 * callers read a whole record and check ok() once. RecordBuilder appends values to a buffer, and
 * writeBuilt sends that buffer as one record. Strings are either zero-terminated UTF-16 units or
 * counted strings, whose u32 byte length includes the terminator; the length 1 followed by one
 * zero byte marks an absent string.
 */
#include "native_internal.h"

#include <cmath>

namespace vexa::native {
namespace {

using model::CellValue;
using model::ValueKind;

// NaN and infinities are not kept as numbers but become the ErrorValue::Num error; date only
// chooses between a date/time value and a plain number.
CellValue storedNumber(double number, bool date) {
    if (!std::isfinite(number))
        return CellValue::error(model::ErrorValue::Num);
    return date ? CellValue::dateTime(number) : CellValue::number(number);
}

} // namespace

bool takeCellEntry(RecordData& data, CellEntry& entry) {
    const auto kind = data.take<std::uint8_t>();
    // The entry is reset first, so a vacant slot or a failed read keeps no value, style or code
    // from the previous entry.
    entry = CellEntry{};
    if (kind == kVacantEntry)
        return data.ok();
    entry.vacant = false;
    entry.isFormula = (kind & kFormulaEntry) != 0;
    entry.style = data.take<std::uint16_t>();
    // The formula bit is masked off before matching, and a kind byte naming none of the six kinds
    // below rejects the entry.
    switch (static_cast<ValueKind>(kind & ~kFormulaEntry)) {
    case ValueKind::Empty:
        break;
    case ValueKind::Boolean:
        entry.value = CellValue::boolean(data.take<std::uint8_t>() != 0);
        break;
    case ValueKind::Error:
        entry.value = CellValue::error(static_cast<model::ErrorValue>(data.take<std::uint8_t>()));
        break;
    case ValueKind::Text:
        entry.value = CellValue::text(data.take<std::int32_t>());
        break;
    case ValueKind::Number:
        entry.value = storedNumber(data.take<double>(), false);
        break;
    case ValueKind::DateTime:
        entry.value = storedNumber(data.take<double>(), true);
        break;
    default:
        return false;
    }
    if (entry.isFormula)
        entry.code = data.take<std::uint32_t>();
    return data.ok();
}

void RecordBuilder::putWideString(std::u16string_view text) {
    for (char16_t unit : text)
        put(unit);
    put(char16_t{0});
}

void RecordBuilder::putCountedString(std::u16string_view text, bool absentWhenEmpty) {
    if (text.empty() && absentWhenEmpty) {
        put(std::uint32_t{1});
        put(std::uint8_t{0});
        return;
    }
    put(static_cast<std::uint32_t>((text.size() + 1) * sizeof(char16_t)));
    putWideString(text);
}

std::span<const std::uint8_t> RecordData::takeBytes(std::size_t count) {
    if (!ok_ || data_.size() - at_ < count) {
        ok_ = false;
        return {};
    }
    const auto bytes = data_.subspan(at_, count);
    at_ += count;
    return bytes;
}

std::u16string RecordData::takeWideString() {
    std::u16string text;
    for (char16_t unit = take<char16_t>(); ok_ && unit != 0; unit = take<char16_t>())
        text += unit;
    return text;
}

std::u16string RecordData::takeCountedString() {
    return takeOptionalCountedString().value_or(std::u16string());
}

std::optional<std::u16string> RecordData::takeOptionalCountedString() {
    const auto length = take<std::uint32_t>();
    if (length == 1) {
        take<std::uint8_t>();
        return std::nullopt;
    }
    // A valid length counts whole units, terminator included, and fits in the unread bytes: 6
    // means two text units plus the zero, while 0, 5 or a length past the end clears ok.
    if (length < sizeof(char16_t) || length % sizeof(char16_t) != 0 || length > remaining()) {
        ok_ = false;
        return {};
    }
    const std::size_t units = length / sizeof(char16_t) - 1;
    std::u16string text(units, u'\0');
    std::memcpy(text.data(), takeBytes(units * sizeof(char16_t)).data(), units * sizeof(char16_t));
    // Both a non-zero terminator and a zero unit inside the text clear ok.
    if (take<char16_t>() != 0 || text.find(u'\0') != std::u16string::npos)
        ok_ = false;
    return text;
}

void writeBuilt(io::ByteStream& stream, Record type, const RecordBuilder& builder) {
    const auto& data = builder.data();
    // The record length goes out as a 16-bit field, so an oversized payload is dropped and
    // reported as a file-write error instead of being written.
    if (data.size() > kMaxRecordData) {
        model::setError(model::ErrorCode::FileWrite);
        return;
    }
    stream.writeRecord(static_cast<std::uint16_t>(type), static_cast<std::uint16_t>(data.size()),
                       data.data());
}

} // namespace vexa::native
