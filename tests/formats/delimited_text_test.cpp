// Delimited text: fields split and typed as input, the encodings the byte-order mark names,
// characters cut at a block's edge, the grid's bounds and the field buffer with their
// warnings, and exports that read back to the same texts.

#include "formats/formats.h"

#include "engine/engine.h"
#include "formula/cell_entry.h"
#include "support/values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa::formats {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Cells = std::vector<std::string>;

Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

Bytes utf16(std::u16string_view text, bool bigEndian, bool mark = true) {
    Bytes bytes;
    std::u16string units = mark ? u"\uFEFF" : u"";
    units += text;
    for (char16_t unit : units) {
        const auto low = static_cast<std::uint8_t>(unit & 0xFF);
        const auto high = static_cast<std::uint8_t>(unit >> 8);
        bytes.push_back(bigEndian ? high : low);
        bytes.push_back(bigEndian ? low : high);
    }
    return bytes;
}

class DelimitedTextTest : public testing::Test {
protected:
    static void SetUpTestSuite() { engine::start(display::LocaleSettings{}); }
    void SetUp() override { book_ = &model::createWorkbook(1); }
    void TearDown() override { model::destroyCurrentWorkbook(); }
    // A new workbook for the next case of a table.
    void restart() {
        TearDown();
        SetUp();
    }

    model::Sheet& sheet() { return book_->sheet(0); }

    io::Warnings import(const Bytes& bytes, char16_t separator = u',', int row = 0,
                        int column = 0) {
        io::MemoryStream stream(bytes);
        io::Warnings warnings;
        EXPECT_TRUE(importDelimitedText(sheet(), stream, separator, row, column, warnings));
        return warnings;
    }

    // Every non-blank cell as "column,row kind:value", row by row.
    Cells cells() {
        Cells out;
        for (int r = sheet().nextRow(-1); r < model::kRowCount; r = sheet().nextRow(r)) {
            for (int c = 0; c < sheet().rowLength(r); ++c) {
                if (sheet().isNonBlank(c, r))
                    out.push_back(std::to_string(c) + "," + std::to_string(r) + " " +
                                  test::describeValue(sheet().readCell(c, r).value));
            }
        }
        return out;
    }

    std::string textAt(int column, int row) {
        const model::CellValue value = sheet().readCell(column, row).value;
        EXPECT_EQ(value.kind, model::ValueKind::Text);
        return model::utf8FromUtf16(model::stringPool().text(value.asInteger()));
    }

    void enter(int column, int row, std::u16string_view text) {
        ASSERT_TRUE(formula::enterCell(*book_, 0, column, row, text).ok);
    }

    Bytes exported(char16_t separator = u',') {
        io::MemoryStream stream;
        EXPECT_TRUE(exportDelimitedText(sheet(), stream, separator));
        const auto bytes = stream.bytes();
        return Bytes(bytes.begin(), bytes.end());
    }

    model::Workbook* book_ = nullptr;
};

struct SplitCase {
    const char* file;
    Cells cells;
};

TEST_F(DelimitedTextTest, FieldsSplitAndReadAsTypedInput) {
    const SplitCase cases[] = {
        {"a,b\r\n1,2\r\n",
         {"0,0 text:a", "1,0 text:b", "0,1 number:1.000000", "1,1 number:2.000000"}},
        {"  abc", {"0,0 text:abc"}},
        {"\"  abc\"", {"0,0 text:  abc"}},
        {"=A1+1", {"0,0 text:=A1+1"}},
        {"\"a,b\",c", {"0,0 text:a,b", "1,0 text:c"}},
        {"\"a\"\"b\"", {"0,0 text:a\"b"}},
        {"\"\"\"\"", {"0,0 text:\""}},
        {"x\ty\x01z", {"0,0 text:xyz"}},
        {",,c", {"2,0 text:c"}},
        {"a\n\nb", {"0,0 text:a", "0,2 text:b"}},
        {"TRUE,1/2/2005,50%", {"0,0 bool:TRUE", "1,0 date:38354.000000", "2,0 number:0.500000"}},
        // Quoted line breaks stay in the field; CR LF is stored as the cell's LF.
        {"\"a\r\nb\",c\r\nd", {"0,0 text:a\nb", "1,0 text:c", "0,1 text:d"}},
        {"\"a\nb\"", {"0,0 text:a\nb"}},
        {"\"a\rb\"", {"0,0 text:a\rb"}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.file);
        restart();
        EXPECT_TRUE(import(bytesOf(c.file)).empty());
        EXPECT_EQ(cells(), c.cells);
    }
}

TEST_F(DelimitedTextTest, FieldsStartAtTheGivenCellWithTheGivenSeparator) {
    import(bytesOf("a\tb\nc"), u'\t', 3, 2);
    EXPECT_EQ(cells(), (Cells{"2,3 text:a", "3,3 text:b", "2,4 text:c"}));
}

struct EncodingCase {
    const char* name;
    Bytes file;
};

TEST_F(DelimitedTextTest, TheByteOrderMarkChoosesTheDecoding) {
    const std::u16string text = u"Привет €,x";
    const EncodingCase cases[] = {
        {"UTF-16LE", utf16(text, false)},
        {"UTF-16BE", utf16(text, true)},
        {"UTF-8 with mark", bytesOf("\xEF\xBB\xBF"
                                    "Привет €,x")},
        {"UTF-8 without mark", bytesOf("Привет €,x")},
        {"Windows-1252", bytesOf("Privet \x80,x")},
    };
    for (const EncodingCase& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        import(c.file);
        EXPECT_EQ(textAt(0, 0), c.name == std::string("Windows-1252") ? "Privet €" : "Привет €");
        EXPECT_EQ(textAt(1, 0), "x");
    }
}

// A UTF-16 file of ASCII text without a mark reads as the same text: its zero bytes are
// control characters and are dropped.
TEST_F(DelimitedTextTest, UnmarkedUtf16AsciiStillReads) {
    import(utf16(u"ab,c", false, false));
    EXPECT_EQ(cells(), (Cells{"0,0 text:ab", "1,0 text:c"}));
}

// Every way a character can straddle the block edge: after each byte of a 2-, 3- and 4-byte
// UTF-8 sequence, and between the two units of a UTF-16 surrogate pair.
TEST_F(DelimitedTextTest, ACharacterCutAtTheBlockEdgeIsCarried) {
    const std::string characters[] = {"й", "€", "😀"};
    const std::string mark = "\xEF\xBB\xBF";
    for (const std::string& character : characters) {
        for (std::size_t before = 1; before < character.size(); ++before) {
            SCOPED_TRACE(character + " cut after byte " + std::to_string(before));
            restart();
            const std::string filler(kDelimitedBlockSize - before - mark.size() - 1, 'a');
            import(bytesOf(mark + filler + "," + character + "z"));
            EXPECT_EQ(textAt(1, 0), character + "z");
        }
    }
    // The mark and the comma take a unit each.
    const std::u16string filler(kDelimitedBlockSize / 2 - 3, u'a');
    import(utf16(filler + u",😀z", false));
    EXPECT_EQ(textAt(1, 0), "😀z");
}

TEST_F(DelimitedTextTest, WhatTheGridCannotHoldIsLeftOutAndCounted) {
    // A line break at the end of the file starts no further line.
    for (const char* file : {"a\nb\nc\nd", "a\nb\nc\nd\r\n"}) {
        SCOPED_TRACE(file);
        restart();
        EXPECT_EQ(import(bytesOf(file), u',', model::kLastRow - 1, 0),
                  (io::Warnings{"2 row(s) beyond the last row left out"}));
        EXPECT_EQ(cells(), (Cells{"0,65534 text:a", "0,65535 text:b"}));
    }
    restart();
    EXPECT_EQ(import(bytesOf("a,b,c,d\ne,f,g"), u',', 0, model::kLastColumn - 1),
              (io::Warnings{"3 field(s) beyond the last column left out"}));
    EXPECT_EQ(cells().size(), 4u);
}

TEST_F(DelimitedTextTest, ALongFieldIsCutToTheBufferAndCounted) {
    EXPECT_EQ(import(bytesOf(std::string(1500, 'x') + ",y")),
              (io::Warnings{"1 field(s) cut to 1000 characters"}));
    EXPECT_EQ(textAt(0, 0), std::string(kDelimitedFieldLimit, 'x'));
    EXPECT_EQ(textAt(1, 0), "y");
}

TEST_F(DelimitedTextTest, ExportWritesDisplayTextsAsMarkedUtf16Lines) {
    enter(0, 0, u"x");
    enter(2, 2, u"y");
    enter(1, 3, u"50%");
    enter(0, 3, u"a,b");
    EXPECT_EQ(exported(), utf16(u"x\r\n\r\n,,y\r\n\"a,b\",50.00%\r\n", false));
}

// What we write reads back to the same texts, whatever the text holds.
TEST_F(DelimitedTextTest, ExportedTextsImportUnchanged) {
    const std::u16string texts[] = {u"say \"hi\", ok", u"5\" pipe", u"Привет €", u"a\nb",
                                    u"  lead",         u"=x",       u"\"",       u"😀"};
    for (char16_t separator : {u',', u';', u'\t'}) {
        for (const std::u16string& text : texts) {
            SCOPED_TRACE(model::utf8FromUtf16(text));
            restart();
            sheet().writeCell(0, 0, {model::CellValue::text(model::stringPool().addText(text)), 0});
            sheet().writeCell(1, 0, {model::CellValue::number(1), 0});
            const Bytes file = exported(separator);
            restart();
            import(file, separator);
            EXPECT_EQ(textAt(0, 0), model::utf8FromUtf16(text));
            EXPECT_EQ(test::describeValue(sheet().readCell(1, 0).value), "number:1.000000");
        }
    }
}

// Control characters are dropped, unless one is the separator and stands inside quotes.
TEST_F(DelimitedTextTest, AQuotedTabSeparatorStaysInTheField) {
    import(bytesOf("\"a\tb\"\tc"), u'\t');
    EXPECT_EQ(cells(), (Cells{"0,0 text:a\tb", "1,0 text:c"}));
}

} // namespace
} // namespace vexa::formats
