// Streams that are cut short, not native, or lie about their lengths, counts and code give
// an error code and never a crash; files of other programs are not native.

#include "native_fixture.h"

#include <filesystem>
#include <fstream>
#include <limits>

namespace vexa::native {
namespace {

namespace fs = std::filesystem;
using model::ErrorCode;

class BadInputTest : public NativeTest {
protected:
    Bytes sample() {
        setNumber(0, 0, 1);
        setText(1, 0, "t");
        setFormula(2, 0, "=A1+Sum(B1:B2)&\"x\"");
        formula::CompileOptions options;
        formula::defineName(*book, u"Nine", u"=1", options);
        sheet().addMerged(model::RangeRef{3, 3, 4, 4});
        return writeWhole();
    }
    // Reads the bytes into a new workbook and answers the pending code.
    ErrorCode codeOf(const Bytes& bytes) {
        model::clearError();
        const bool ok = readWhole(bytes).ok;
        const ErrorCode code = model::currentError();
        EXPECT_EQ(ok, code == ErrorCode::None);
        model::clearError();
        return code;
    }
    // The position of the first record of a type.
    static std::size_t offsetOf(const Bytes& bytes, std::uint16_t type) {
        std::size_t at = 0;
        for (const RecordView& record : recordsOf(bytes)) {
            if (record.type == type)
                return at;
            at += 4 + record.data.size();
        }
        return bytes.size();
    }
};

TEST_F(BadInputTest, EveryTruncationIsAReadError) {
    const Bytes bytes = sample();
    for (std::size_t size = 4; size < bytes.size(); ++size)
        EXPECT_EQ(codeOf(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(size))),
                  ErrorCode::FileRead)
            << size;
}

TEST_F(BadInputTest, DamagedRecordsGiveTheirCodes) {
    const Bytes good = sample();
    struct Case {
        const char* what;
        std::uint16_t record;
        std::size_t offset; // from the record's header
        std::uint8_t value;
        ErrorCode code;
    };
    const Case cases[] = {
        {"first record is no header", 1, 0, 9, ErrorCode::NotVexaFormat},
        {"length runs past the end", 11, 3, 0xF0, ErrorCode::FileRead},
        {"more texts announced", 3, 4, 9, ErrorCode::FileRead},
        {"more code blocks announced", 12, 4, 9, ErrorCode::FileRead},
        {"fewer names announced", 20, 4, 0, ErrorCode::FileRead},
        {"invalid opcode", 13, 8, 0xC8, ErrorCode::FileRead},
        {"code length past the record", 13, 4, 0x7F, ErrorCode::FileRead},
        {"text number out of range", 11, 4 + 12 + 1 + 2 + 8 + 1 + 2, 0x55, ErrorCode::FileRead},
        {"row end past the grid", 11, 4 + 5, 0x7F, ErrorCode::FileRead},
        {"unknown kind byte", 11, 4 + 12, 0x47, ErrorCode::FileRead},
        {"merged count too high", 31, 4, 9, ErrorCode::FileRead},
        {"sheet state out of range", 35, 4, 7, ErrorCode::FileRead},
    };
    for (const Case& c : cases) {
        Bytes bytes = good;
        const std::size_t at = offsetOf(bytes, c.record) + c.offset;
        ASSERT_LT(at, bytes.size()) << c.what;
        bytes[at] = c.value;
        EXPECT_EQ(codeOf(bytes), c.code) << c.what;
    }
}

// Code that would read below the operand stack or jump backward is refused before it is
// kept; the file's volatile call would otherwise run it when the workbook is recalculated.
TEST_F(BadInputTest, CodeThatCannotRunIsRefused) {
    setFormula(0, 0, "=Now()");
    setFormula(1, 0, "=1=1");
    const Bytes good = writeWhole();
    const auto records = recordsOf(good);
    std::size_t comparison = records.size();
    for (std::size_t k = 0; k < records.size(); ++k) {
        const Bytes& data = records[k].data;
        if (records[k].type == 13 && data.size() > 2 && data[data.size() - 2] == 0x11)
            comparison = k;
    }
    ASSERT_LT(comparison, records.size());
    struct Case {
        const char* what;
        Bytes code;
    };
    const Case cases[] = {
        {"comparison without operands", {0x11, 0x00}},
        {"jump to itself", {0x22, 0xFC, 0xFF, 0x1C, 0x01, 0x00}},
        {"conditional jump backward", {0x1C, 0x00, 0x23, 0xFB, 0xFF, 0x1C, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        Bytes data = {static_cast<std::uint8_t>(c.code.size()), 0, 0, 0};
        data.insert(data.end(), c.code.begin(), c.code.end());
        EXPECT_EQ(codeOf(withRecordData(good, comparison, data)), ErrorCode::FileRead) << c.what;
    }
    EXPECT_EQ(codeOf(withRecordData(good, comparison, records[comparison].data)), ErrorCode::None);
}

// A damaged length can make the bytes inside a record look like an End record; the data
// that follows shows the End is false.
TEST_F(BadInputTest, DataAfterTheEndIsRefused) {
    const Bytes good = sample();
    ASSERT_EQ(recordsOf(good).back().type, 2);
    EXPECT_EQ(codeOf(good), ErrorCode::None);
    for (const Bytes& tail : {Bytes{0}, Bytes{2, 0, 0, 0}}) {
        Bytes bytes = good;
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        EXPECT_EQ(codeOf(bytes), ErrorCode::FileRead) << tail.size() << " bytes after the End";
    }
}

// Numbers that nothing in the program can make (NaN, infinities), stored by another writer,
// come back as the error Num in cells and in formula results.
TEST_F(BadInputTest, NumbersThatAreNoNumbersReadAsTheNumError) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    setNumber(0, 0, nan);
    setNumber(0, 1, -infinity);
    sheet().writeCell(0, 2, model::Cell{model::CellValue::dateTime(infinity), 0});
    setFormula(0, 3, "=1+1", model::CellValue::number(infinity));
    setNumber(0, 4, 2.5);
    ASSERT_TRUE(readWhole(writeWhole()).ok);
    book = model::currentWorkbook();
    for (int row = 0; row < 4; ++row) {
        model::CellValue value;
        sheet().valueAt(0, row, value);
        EXPECT_EQ(value, model::CellValue::error(model::ErrorValue::Num)) << "row " << row + 1;
    }
    EXPECT_EQ(sheet().readCell(0, 4).value, model::CellValue::number(2.5));
}

TEST_F(BadInputTest, ARecordLongerThanAnyRecordIsFineButAFileOfOtherBytesIsNotNative) {
    const Bytes text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'};
    EXPECT_EQ(codeOf(text), ErrorCode::NotVexaFormat);
    EXPECT_EQ(codeOf(Bytes{1, 0}), ErrorCode::FileRead);
}

TEST_F(BadInputTest, FilesOfOtherProgramsAreNotNative) {
    const fs::path corpus = fs::path(VEXA_SHARED_DIR) / "corpus";
    if (!fs::exists(corpus))
        GTEST_SKIP() << "no shared corpus at " << corpus;
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(corpus)) {
        const auto extension = entry.path().extension();
        if (!entry.is_regular_file() || (extension != ".xls" && extension != ".dbf"))
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const Bytes bytes(std::istreambuf_iterator<char>(in), {});
        const ErrorCode code = codeOf(bytes);
        EXPECT_TRUE(code == ErrorCode::NotVexaFormat || code == ErrorCode::FileRead)
            << entry.path();
        ++files;
    }
    EXPECT_GT(files, 0);
}

// Every input the fuzzer once crashed on reads without a crash.
TEST_F(BadInputTest, FuzzRegressionsReadSafely) {
    const fs::path folder = VEXA_NATIVE_REGRESSIONS;
    if (!fs::exists(folder))
        GTEST_SKIP() << "no regression files";
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const Bytes bytes(std::istreambuf_iterator<char>(in), {});
        codeOf(bytes);
    }
}

} // namespace
} // namespace vexa::native
