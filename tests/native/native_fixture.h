/*
 * Tests build content through `book`, turn it into bytes with writeWhole, and then either inspect
 * or alter those bytes, or read them back with readWhole, which points `book` at a new workbook.
 * Every helper that takes a sheet index defaults it to sheet 0, so after a read they look at the
 * loaded workbook. `host` is shared between a test and readStream: tests preload its password
 * answers and later check the calls it recorded. The free functions treat an unscrambled stream as
 * a run of records, each a 4-byte header followed by its data, so a test can look at one record or
 * replace it.
 */
#pragma once
// A fresh workbook per test with the formula hooks installed, helpers that fill cells the
// way cell entry would, and helpers that write and read native streams in memory.

#include "formula/parser.h"
#include "formula/printer.h"
#include "native/native.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vexa::native {

using Bytes = std::vector<std::uint8_t>;

using test::u16;
using test::u8;

class NativeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The pending error is cleared and the locale is reset before the workbook is created, so
        // nothing from an earlier test affects this one.
        model::clearError();
        display::setLocaleSettings(display::LocaleSettings{});
        formula::installModelHooks();
        book = &model::createWorkbook(1);
    }
    void TearDown() override {
        // Only the current workbook is destroyed. After a readWhole this is the workbook that
        // readWhole created. The allocation-failure setting and the error are then reset for the
        // next test.
        model::destroyCurrentWorkbook();
        model::failAllocationsFrom(-1);
        model::clearError();
    }

    model::Sheet& sheet(int index = 0) { return book->sheet(index); }

    // `style` and `s` (the sheet index) both default to 0.
    void setNumber(int column, int row, double value, std::int16_t style = 0, int s = 0) {
        sheet(s).writeCell(column, row, model::Cell{model::CellValue::number(value), style});
    }
    void setText(int column, int row, std::string_view text, std::int16_t style = 0, int s = 0) {
        // The handle from addText is stored in the cell as it is; no further reference is added.
        const std::int32_t handle = model::stringPool().addText(u16(text));
        sheet(s).writeCell(column, row, model::Cell{model::CellValue::text(handle), style});
    }
    // A formula cell with the given cached result (a text result takes its own text).
    void setFormula(int column, int row, std::string_view text,
                    model::CellValue result = model::CellValue::number(0), int s = 0) {
        formula::CompileOptions options;
        // The origin tells the compiler which cell the formula sits in, on sheet `s`, so that its
        // references are taken from there.
        options.origin = formula::FormulaOrigin{row, column, s};
        const std::int32_t code = formula::compileToPool(u16(text), *book, options);
        // A fatal assertion inside a helper returns only from the helper. The test goes on, but no
        // cell has been written.
        ASSERT_NE(code, model::kNoHandle) << text;
        setCode(column, row, code, result, s);
    }
    void setCode(int column, int row, std::int32_t code, model::CellValue result, int s = 0) {
        const model::CellValue formula =
            model::newFormulaValue(code, model::FormulaOrigin{row, column, s}, result);
        // Formula cells written this way always get style 0, whatever the result.
        sheet(s).writeCell(column, row, model::Cell{formula, 0});
    }
    std::string formulaText(int column, int row, int s = 0) {
        const model::Formula* record = book->sheet(s).formulaAt(column, row);
        if (!record)
            return "no formula";
        // Printing uses the same origin as compiling did. Tests compare this text before and after
        // a round trip.
        const auto text = formula::printFormula(model::formulaPool().code(record->code),
                                                formula::FormulaOrigin{row, column, s}, *book);
        // An empty result from printFormula becomes "print error", so a failed print shows up as a
        // mismatch and not as a crash.
        return text ? u8(*text) : "print error";
    }
    std::string textAt(int column, int row, int s = 0) {
        model::CellValue value;
        book->sheet(s).valueAt(column, row, value);
        return value.kind == model::ValueKind::Text
                   ? u8(model::stringPool().text(value.asInteger()))
                   : "not a text";
    }

    static Bytes bytesOf(const io::MemoryStream& stream) {
        return Bytes(stream.bytes().begin(), stream.bytes().end());
    }
    Bytes writeWhole() {
        io::MemoryStream stream;
        // A failed write is recorded, but the bytes are returned anyway.
        EXPECT_TRUE(writeWorkbook(*book, stream));
        return bytesOf(stream);
    }
    // Reads a whole stream into a new current workbook.
    ReadResult readWhole(const Bytes& bytes) {
        // The new workbook starts with no sheets, so all of its sheets come from the stream.
        book = &model::createWorkbook(0);
        io::MemoryStream stream(bytes);
        return readStream(*book, stream, host);
    }

    model::Workbook* book = nullptr;
    platform::HeadlessHost host;
};

} // namespace vexa::native

namespace vexa::native {

struct RecordView {
    std::uint16_t type;
    Bytes data;
};

// The records of an unscrambled stream; a record that runs past the end keeps what there is.
inline std::vector<RecordView> recordsOf(const Bytes& bytes) {
    std::vector<RecordView> records;
    // Each header is a 2-byte little-endian type and a 2-byte little-endian length. Fewer than 4
    // bytes left ends the loop, so 1 to 3 trailing bytes are dropped.
    for (std::size_t at = 0; at + 4 <= bytes.size();) {
        const auto type = static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
        const std::size_t length =
            std::min<std::size_t>(bytes[at + 2] | (bytes[at + 3] << 8), bytes.size() - at - 4);
        records.push_back({type, Bytes(bytes.begin() + static_cast<long>(at) + 4,
                                       bytes.begin() + static_cast<long>(at + 4 + length))});
        at += 4 + length;
    }
    return records;
}

// The records of an unscrambled stream written again, the data of one record replaced.
inline Bytes withRecordData(const Bytes& bytes, std::size_t index, const Bytes& data) {
    Bytes out;
    const auto records = recordsOf(bytes);
    for (std::size_t k = 0; k < records.size(); ++k) {
        // An index past the last record replaces nothing, and the stream is rewritten record for
        // record.
        const Bytes& body = k == index ? data : records[k].data;
        const auto type = records[k].type;
        // The header length is recomputed from the data actually written, so a record clamped by
        // recordsOf gets a header that matches it.
        const auto length = static_cast<std::uint16_t>(body.size());
        out.insert(out.end(),
                   {static_cast<std::uint8_t>(type & 0xFF), static_cast<std::uint8_t>(type >> 8),
                    static_cast<std::uint8_t>(length & 0xFF),
                    static_cast<std::uint8_t>(length >> 8)});
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

inline std::size_t countRecords(const Bytes& bytes, std::uint16_t type) {
    std::size_t count = 0;
    for (const RecordView& record : recordsOf(bytes))
        count += record.type == type ? 1 : 0;
    return count;
}

} // namespace vexa::native
