// The auto filter in native files: records 26 and 27 keep the range, every criterion word and
// both texts, the rows keep their hidden flags, and damaged filter records give a bounded,
// defined result.

#include "native_fixture.h"

#include <climits>

namespace vexa::native {
namespace {

using model::ErrorCode;
using model::FilterCriteria;
using model::FilterKind;
using model::FilterOperator;
using model::RangeRef;

// These are the record types for the filter's range and for each filtered column's criterion.
constexpr std::uint16_t kAutoFilterRecord = 26;
constexpr std::uint16_t kFilterColumnRecord = 27;

class FilterRecordTest : public NativeTest {
protected:
    model::AutoFilter& filter() { return sheet().autoFilter(); }

    // B2:E9 on with four different criteria; rows 4 and 6 hidden.
    void fillFilter() {
        // Rows 1 to 8 by columns 1 to 4 is B2:E9. criteria[0] to criteria[3] belong to columns B
        // to E in order.
        filter().start(RangeRef{1, 1, 8, 4});
        FilterCriteria& top = filter().criteria[0];
        top.kind = FilterKind::Top;
        top.topCount = 3;
        top.largest = 0;
        FilterCriteria& custom = filter().criteria[1];
        custom.kind = FilterKind::Custom;
        custom.firstOperator = FilterOperator::BeginsWith;
        custom.firstText = u"ab";
        custom.both = 0;
        custom.secondOperator = FilterOperator::Less;
        custom.secondText = u"=5";
        FilterCriteria& odd = filter().criteria[2];
        // Kind 9, operator 40 and INT_MAX lie outside the named values. The round trip must still
        // bring them back unchanged.
        odd.kind = static_cast<FilterKind>(9);
        odd.topCount = INT_MAX;
        odd.firstOperator = static_cast<FilterOperator>(40);
        // Only the second text is set, so the first stays absent; describe prints it as "-".
        odd.secondText = u"only the second";
        filter().criteria[3].kind = FilterKind::Blanks;
        sheet().setRowHidden(3, true);
        sheet().setRowHidden(5, true);
    }
    // Quoting a present text tells an empty text ('') apart from an absent one (-).
    static std::string describe(const FilterCriteria& c) {
        return std::to_string(static_cast<int>(c.kind)) + " " + std::to_string(c.topCount) + " " +
               std::to_string(c.largest) + " " + std::to_string(static_cast<int>(c.firstOperator)) +
               " " + std::to_string(c.both) + " " +
               std::to_string(static_cast<int>(c.secondOperator)) + " " +
               (c.firstText ? "'" + u8(*c.firstText) + "'" : "-") + " " +
               (c.secondText ? "'" + u8(*c.secondText) + "'" : "-");
    }
    std::vector<std::string> describeFilter() {
        // The active flag comes first, so a dropped filter shows up even when the criteria match.
        std::vector<std::string> lines{std::to_string(filter().active)};
        for (const FilterCriteria& c : filter().criteria)
            lines.push_back(describe(c));
        return lines;
    }
};

TEST_F(FilterRecordTest, RangeCriteriaAndHiddenRowsRoundTrip) {
    fillFilter();
    const std::vector<std::string> before = describeFilter();
    const Bytes bytes = writeWhole();
    EXPECT_EQ(countRecords(bytes, kAutoFilterRecord), 1u);
    EXPECT_EQ(countRecords(bytes, kFilterColumnRecord), 4u);
    ASSERT_TRUE(readWhole(bytes).ok) << static_cast<int>(model::currentError());
    EXPECT_EQ(filter().range, (RangeRef{1, 1, 8, 4}));
    EXPECT_EQ(describeFilter(), before);
    for (int row = 0; row < 10; ++row)
        EXPECT_EQ(sheet().isRowHidden(row), row == 3 || row == 5) << row;
    // Writing the read workbook again must give the same bytes, so nothing was lost or reordered.
    EXPECT_EQ(writeWhole(), bytes) << "a read file writes the same stream again";
}

TEST_F(FilterRecordTest, AColumnRecordHoldsTheWordsAndTheTextsWritten) {
    fillFilter();
    std::vector<Bytes> columns;
    for (const RecordView& record : recordsOf(writeWhole())) {
        if (record.type == kFilterColumnRecord)
            columns.push_back(record.data);
    }
    ASSERT_EQ(columns.size(), 4u);
    // Two texts: 30 + 2 x (2 + 1) + 2 x (2 + 1); one absent first text: a lone terminator.
    EXPECT_EQ(columns[1].size(), 42u);
    EXPECT_EQ(columns[3].size(), 32u);
    // The stored column is the sheet column (C = 2), not the column's place within the filter. The
    // fixed head ends at byte 30, where the first text begins.
    EXPECT_EQ(columns[1][0], 2) << "the sheet column";
    EXPECT_EQ(columns[1][4], 4) << "the kind";
    EXPECT_EQ(columns[1][16], 7) << "the first operator";
    EXPECT_EQ(columns[1][28] | columns[1][29], 0);
    EXPECT_EQ(columns[1][30], 'a');
}

TEST_F(FilterRecordTest, NoRecordsWhileTheFilterIsOff) {
    fillFilter();
    filter().stop();
    const Bytes bytes = writeWhole();
    EXPECT_EQ(countRecords(bytes, kAutoFilterRecord), 0u);
    EXPECT_EQ(countRecords(bytes, kFilterColumnRecord), 0u);
}

// Where the filter's range record stands among the records of a written file.
std::size_t rangeRecordIndex(const std::vector<RecordView>& records) {
    // Callers pass records written with the filter on, so the scan finds a range record.
    std::size_t range = 0;
    while (records[range].type != kAutoFilterRecord)
        ++range;
    return range;
}

Bytes le16(int value) {
    return {static_cast<std::uint8_t>(value & 0xFF),
            static_cast<std::uint8_t>((value >> 8) & 0xFF)};
}

// The eight bytes follow RangeRef's order (first row, first column, last row, last column), each
// little-endian.
Bytes rangeData(int firstRow, int firstColumn, int lastRow, int lastColumn) {
    Bytes data;
    for (int field : {firstRow, firstColumn, lastRow, lastColumn}) {
        const Bytes two = le16(field);
        data.insert(data.end(), two.begin(), two.end());
    }
    return data;
}

TEST_F(FilterRecordTest, DamagedRecordsGiveADefinedResult) {
    fillFilter();
    const Bytes good = writeWhole();
    const auto records = recordsOf(good);
    const std::size_t range = rangeRecordIndex(records);
    // The four column records follow the range record directly, in column order, so firstColumn +
    // 1 is C and firstColumn + 3 is E.
    const std::size_t firstColumn = range + 1;
    Bytes columnAtA = records[firstColumn].data;
    // Column 0 is A, left of the range B to E.
    columnAtA[0] = 0;
    Bytes stray = records[firstColumn + 3].data;
    stray.push_back(1);
    Bytes unterminated = records[firstColumn + 1].data;
    // Dropping the last two bytes removes the second text's terminator.
    unterminated.resize(unterminated.size() - 2);
    const struct {
        const char* what;
        std::size_t index;
        Bytes data;
        ErrorCode code;
        bool active;
    } cases[] = {
        {"inverted rows", range, rangeData(8, 1, 1, 4), ErrorCode::None, false},
        {"inverted columns", range, rangeData(1, 4, 8, 1), ErrorCode::None, false},
        {"past the last column", range, rangeData(1, 1, 8, 300), ErrorCode::None, false},
        {"range cut short", range, Bytes{1, 0, 1, 0}, ErrorCode::FileRead, false},
        {"a column outside the range", firstColumn, columnAtA, ErrorCode::None, true},
        {"stray bytes", firstColumn + 3, stray, ErrorCode::FileRead, false},
        {"a text without its end", firstColumn + 1, unterminated, ErrorCode::FileRead, false},
        {"the head cut short", firstColumn, Bytes(20, 0), ErrorCode::FileRead, false},
    };
    for (const auto& c : cases) {
        model::clearError();
        const bool ok = readWhole(withRecordData(good, c.index, c.data)).ok;
        EXPECT_EQ(model::currentError(), c.code) << c.what;
        // A failed read leaves no filter to check, so active is compared only after a read that
        // succeeds.
        if (!ok)
            continue;
        EXPECT_EQ(filter().active, c.active) << c.what;
    }
    // The record of column A was passed over: B keeps its initial criterion.
    model::clearError();
    ASSERT_TRUE(readWhole(withRecordData(good, firstColumn, columnAtA)).ok);
    EXPECT_EQ(filter().criteria[0].kind, FilterKind::All);
}

// A column record without a range record before it has no filter to join.
TEST_F(FilterRecordTest, AColumnRecordWithoutARangeIsPassedOver) {
    fillFilter();
    const Bytes good = writeWhole();
    const auto records = recordsOf(good);
    const std::size_t range = rangeRecordIndex(records);
    Bytes asColumns = good;
    // Record 26 becomes an unknown record type, which the reader skips.
    std::size_t at = 0;
    // The range record's byte offset is the sum of every earlier record's 4-byte header and its
    // data.
    for (std::size_t i = 0; i < range; ++i)
        at += 4 + records[i].data.size();
    // Only the low byte of the type changes, since 26 fits in one byte and the high byte is zero.
    asColumns[at] = 0x7F;
    ASSERT_TRUE(readWhole(asColumns).ok);
    EXPECT_FALSE(filter().active);
    // The four column records added no criteria.
    EXPECT_TRUE(filter().criteria.empty());
}

} // namespace
} // namespace vexa::native
