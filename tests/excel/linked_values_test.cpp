// Reading the values of one worksheet of an .xls file for another workbook's formulas, from
// BIFF streams built here record by record: every cell record that carries a value, the sheet
// found ignoring case, an encrypted stream that gives nothing, and streams cut short anywhere
// that never crash nor leak a text.

#include "excel/excel.h"
#include "model/model.h"
#include "support/compound_builder.h"
#include "support/scratch_folder.h"
#include "support/values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vexa::excel {
namespace {

using Bytes = std::vector<std::uint8_t>;
using model::CellValue;
using model::ValueKind;

// A BIFF record stream being written.
class Records {
public:
    Records& add(Biff type, const Bytes& data) {
        put16(static_cast<std::uint16_t>(type));
        put16(static_cast<std::uint16_t>(data.size()));
        bytes.insert(bytes.end(), data.begin(), data.end());
        return *this;
    }
    void put16(std::uint16_t value) {
        bytes.push_back(static_cast<std::uint8_t>(value));
        bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    Bytes bytes;
};

Bytes operator+(Bytes left, const Bytes& right) {
    left.insert(left.end(), right.begin(), right.end());
    return left;
}
Bytes u16(std::uint16_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
}
Bytes u32(std::uint32_t value) {
    return u16(static_cast<std::uint16_t>(value)) + u16(static_cast<std::uint16_t>(value >> 16));
}
Bytes f64(double value) {
    Bytes bytes(8);
    std::memcpy(bytes.data(), &value, 8);
    return bytes;
}
Bytes cell(int column, int row) {
    return u16(static_cast<std::uint16_t>(row)) + u16(static_cast<std::uint16_t>(column)) + u16(15);
}
// A BIFF8 string of one-byte characters, its count in one or two bytes.
Bytes string8(const std::string& text, bool longCount) {
    const Bytes count = longCount ? u16(static_cast<std::uint16_t>(text.size()))
                                  : Bytes{static_cast<std::uint8_t>(text.size())};
    return count + Bytes{0} + Bytes(text.begin(), text.end());
}
// A formula's result field of a kind other than a number.
Bytes specialResult(std::uint8_t type, std::uint8_t value) {
    return Bytes{type, 0, value, 0, 0, 0, 0xFF, 0xFF};
}
Bytes formula(int column, int row, const Bytes& result) {
    return cell(column, row) + result + u16(0) + u32(0) + u16(0);
}

// The records of the worksheet: every record that gives a value, and an embedded chart whose
// records are not the sheet's.
Bytes sheetRecords() {
    Records sheet;
    sheet.add(Biff::Bof, u16(kBofBiff8) + u16(0x10))
        .add(Biff::Number, cell(2, 6) + f64(42))
        .add(Biff::Rk, cell(3, 6) + u32(1200455u << 2 | 2))
        .add(Biff::MulRk,
             u16(7) + u16(0) + u16(15) + u32(1 << 2 | 2) + u16(15) + u32(2 << 2 | 2) + u16(1))
        .add(Biff::BoolErr, cell(0, 8) + Bytes{1, 0})
        .add(Biff::BoolErr, cell(1, 8) + Bytes{7, 1})
        .add(Biff::LabelSst, cell(0, 9) + u32(1))
        .add(Biff::Label, cell(1, 9) + string8("label", true))
        .add(Biff::Formula, formula(0, 10, f64(2.5)))
        .add(Biff::Formula, formula(1, 10, specialResult(0, 0)))
        .add(Biff::String, string8("made", true))
        .add(Biff::Formula, formula(2, 10, specialResult(1, 1)))
        .add(Biff::Formula, formula(3, 10, specialResult(2, 42)))
        .add(Biff::Bof, u16(kBofBiff8) + u16(kSubstreamChart))
        .add(Biff::Number, cell(0, 0) + f64(99))
        .add(Biff::Eof, {})
        .add(Biff::Number, cell(4, 10) + f64(7))
        .add(Biff::Eof, {});
    return sheet.bytes;
}

// The globals: a chart sheet named like the worksheet comes first and points nowhere useful.
Bytes globalRecords(std::uint32_t sheetPosition, bool encrypted) {
    Records globals;
    globals.add(Biff::Bof, u16(kBofBiff8) + u16(5));
    if (encrypted)
        globals.add(Biff::FilePass, u16(0) + u16(0) + u16(0));
    globals.add(Biff::BoundSheet, u32(0) + Bytes{0, 2} + string8("rates", false))
        .add(Biff::BoundSheet, u32(sheetPosition) + Bytes{0, 0} + string8("Rates", false))
        .add(Biff::Sst, u32(2) + u32(2) + string8("first", true) + string8("second", true))
        .add(Biff::Eof, {});
    return globals.bytes;
}

Bytes workbookStream(bool encrypted = false) {
    const auto sheetPosition = static_cast<std::uint32_t>(globalRecords(0, encrypted).size());
    return globalRecords(sheetPosition, encrypted) + sheetRecords();
}

// A BIFF5 workbook: texts in the code page the file names.
Bytes bookStream() {
    const std::string cafe = "caf\xE9";
    const auto labelled = [](const std::string& text) {
        return u16(static_cast<std::uint16_t>(text.size())) + Bytes(text.begin(), text.end());
    };
    const auto globals = [&](std::uint32_t sheetPosition) {
        Records records;
        records.add(Biff::Bof, u16(kBofBiff5) + u16(5))
            .add(Biff::CodePage, u16(1252))
            .add(Biff::BoundSheet, u32(sheetPosition) +
                                       Bytes{0, 0, static_cast<std::uint8_t>(cafe.size())} +
                                       Bytes(cafe.begin(), cafe.end()))
            .add(Biff::Eof, {});
        return records.bytes;
    };
    Records sheet;
    sheet.add(Biff::Bof, u16(kBofBiff5) + u16(0x10))
        .add(Biff::Label, cell(0, 0) + labelled(cafe))
        .add(Biff::Eof, {});
    return globals(static_cast<std::uint32_t>(globals(0).size())) + sheet.bytes;
}

class LinkedValuesTest : public ::testing::Test {
protected:
    using Position = std::pair<int, int>; // column, row
    using Found = std::map<Position, std::string>;

    void TearDown() override { model::clearError(); }

    // The values the named sheet of a compound file holding the stream gives, as KIND:VALUE.
    Found read(const std::u16string& streamName, const Bytes& stream, std::u16string_view sheetName,
               bool& ok) {
        test::CompoundBuilder builder;
        builder.addStream(streamName, stream);
        test::putFile(path_, builder.build());
        Found found;
        ok = readLinkedSheet(path_, sheetName, [&](int column, int row, CellValue value) {
            found[{column, row}] = test::describeValue(value);
            model::releaseValue(value, nullptr);
        });
        return found;
    }

    const Found expected_ = {
        {{2, 6}, "number:42.000000"}, {{3, 6}, "number:1200455.000000"},
        {{0, 7}, "number:1.000000"},  {{1, 7}, "number:2.000000"},
        {{0, 8}, "bool:TRUE"},        {{1, 8}, "error:7"},
        {{0, 9}, "text:second"},      {{1, 9}, "text:label"},
        {{0, 10}, "number:2.500000"}, {{1, 10}, "text:made"},
        {{2, 10}, "bool:TRUE"},       {{3, 10}, "error:42"},
        {{4, 10}, "number:7.000000"},
    };
    test::ScratchFolder folder_;
    std::string path_ = folder_.pathOf("Linked.xls");
};

TEST_F(LinkedValuesTest, EveryCellRecordGivesItsValue) {
    bool ok = false;
    EXPECT_EQ(read(u"Workbook", workbookStream(), u"RATES", ok), expected_);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(read(u"Workbook", workbookStream(), u"Missing", ok).empty());
    EXPECT_TRUE(ok);
}

TEST_F(LinkedValuesTest, Biff5TextsUseTheFilesCodePage) {
    bool ok = false;
    EXPECT_EQ(read(u"Book", bookStream(), u"CAF\u00E9", ok), (Found{{{0, 0}, "text:caf\u00E9"}}));
    EXPECT_TRUE(ok);
}

TEST_F(LinkedValuesTest, EncryptedStreamGivesNothing) {
    bool ok = true;
    EXPECT_TRUE(read(u"Workbook", workbookStream(true), u"Rates", ok).empty());
    EXPECT_FALSE(ok);
    EXPECT_FALSE(model::errorPending());
}

TEST_F(LinkedValuesTest, StreamsCutShortGiveSomeValuesAndFail) {
    const Bytes stream = workbookStream();
    const int textsBefore = test::liveTextCount();
    for (std::size_t size = 0; size < stream.size(); ++size) {
        bool ok = true;
        const Found found =
            read(u"Workbook", Bytes(stream.begin(), stream.begin() + static_cast<long>(size)),
                 u"Rates", ok);
        EXPECT_FALSE(ok) << size;
        for (const auto& [position, value] : found)
            EXPECT_EQ(expected_.at(position), value) << size;
        model::clearError();
    }
    EXPECT_EQ(test::liveTextCount(), textsBefore);
}

} // namespace
} // namespace vexa::excel
