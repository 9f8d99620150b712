// The XML export: its line layout, the first sheet whatever is active, element names made
// valid and texts escaped; saved through the dispatcher it leaves the workbook where it was.

#include "formats/formats.h"

#include "engine/documents.h"
#include "engine/engine.h"
#include "formula/cell_entry.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa::formats {
namespace {

class XmlExportTest : public testing::Test {
protected:
    // The engine is started once for the suite with default locale settings.
    static void SetUpTestSuite() { engine::start(display::LocaleSettings{}); }
    void SetUp() override {
        book_ = &model::createWorkbook(1);
        // Every case starts with one sheet named "Stock", which names the row elements.
        ASSERT_TRUE(book_->renameSheet(0, u"Stock"));
    }
    void TearDown() override { model::destroyCurrentWorkbook(); }
    // A new workbook for the next case of a table.
    void restart() {
        // Destroys and recreates the workbook, so each table case sees a single fresh sheet named
        // Stock.
        TearDown();
        SetUp();
    }

    // sheet defaults to 0, the Stock sheet.
    void enter(int column, int row, std::u16string_view text, int sheet = 0) {
        ASSERT_TRUE(formula::enterCell(*book_, sheet, column, row, text).ok);
    }

    // The file as UTF-8, after checking and dropping its byte-order mark.
    std::string exported() {
        io::MemoryStream stream;
        // The export writes UTF-16 little-endian after the byte-order mark FF FE.
        EXPECT_TRUE(exportXml(*book_, stream));
        const auto bytes = stream.bytes();
        EXPECT_GE(bytes.size(), 2u);
        EXPECT_EQ(bytes[0], 0xFF);
        EXPECT_EQ(bytes[1], 0xFE);
        std::u16string text;
        // Pairs of bytes from offset 2 become code units, low byte first; a trailing odd byte is
        // dropped.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
        return model::utf8FromUtf16(text);
    }

    model::Workbook* book_ = nullptr;
};

TEST_F(XmlExportTest, EachRowBecomesAnElementNamedAfterTheSheet) {
    // Row 0 supplies the element names, and only the rows below it become elements.
    enter(0, 0, u"Item");
    enter(1, 0, u"Qty");
    enter(0, 1, u"Pen");
    enter(1, 1, u"3");
    EXPECT_EQ(exported(), "<QQ>\r\n<Stock><Item>Pen</Item><Qty>3</Qty></Stock>\r\n</QQ>");
}

TEST_F(XmlExportTest, EmptyRowsStayAndColumnsBeyondTheHeaderAreLeftOut) {
    enter(0, 0, u"Item");
    enter(1, 0, u"Qty");
    enter(0, 2, u"Ink");
    // Column 2 has no header in row 0, so "extra" is left out.
    enter(2, 2, u"extra");
    // The formula is written as its text, "=1+2", not as its value 3.
    enter(1, 3, u"=1+2");
    // Row 1 is empty but still gives an element with empty fields.
    EXPECT_EQ(exported(), "<QQ>\r\n"
                          "<Stock><Item></Item><Qty></Qty></Stock>\r\n"
                          "<Stock><Item>Ink</Item><Qty></Qty></Stock>\r\n"
                          "<Stock><Item></Item><Qty>=1+2</Qty></Stock>\r\n"
                          "</QQ>");
}

TEST_F(XmlExportTest, TheFirstSheetIsWrittenWhicheverIsActive) {
    ASSERT_EQ(book_->addSheet(u"Other"), 1);
    enter(0, 0, u"H");
    enter(0, 1, u"first");
    enter(0, 0, u"H", 1);
    enter(0, 1, u"second", 1);
    // Sheet 1 is active, yet the export is taken from sheet 0.
    book_->activateSheet(1);
    EXPECT_EQ(exported(), "<QQ>\r\n<Stock><H>first</H></Stock>\r\n</QQ>");
}

struct NameCase {
    const char16_t* header;
    const char* name;
};

TEST_F(XmlExportTest, HeadersBecomeValidElementNames) {
    // Spaces, colons and each of < > & become underscores, and a leading digit or hyphen gets an
    // underscore in front. Letters outside ASCII, dots, inner hyphens and the emoji stay. TRUE is
    // entered as a boolean, and its text comes out as "true".
    const NameCase cases[] = {
        {u"Unit Price", "Unit_Price"}, {u"1st", "_1st"},      {u"a:b", "a_b"},   {u"-x", "_-x"},
        {u"Ünï.cø-dé", "Ünï.cø-dé"},   {u"a<b>&c", "a_b__c"}, {u"TRUE", "true"}, {u"😀", "😀"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh workbook for each case, so earlier headers add no columns.
        restart();
        enter(0, 0, c.header);
        enter(0, 1, u"v");
        const std::string name = c.name;
        EXPECT_EQ(exported(), "<QQ>\r\n<Stock><" + name + ">v</" + name + "></Stock>\r\n</QQ>");
    }
}

TEST_F(XmlExportTest, ValuesAndTheSheetNameAreMadeSafe) {
    // The space in the sheet name becomes an underscore, just as it does in headers.
    ASSERT_TRUE(book_->renameSheet(0, u"My Sheet"));
    enter(0, 0, u"H");
    const model::CellValue value = model::CellValue::text(
        model::stringPool().addText(u"3 & 4 <x> \"q\" 'a'\r\n\x01\uFFFF\xD800z"));
    // Written straight into the cell, bypassing cell entry, so the text reaches the export
    // unchanged.
    book_->sheet(0).writeCell(0, 1, {value, 0});
    EXPECT_EQ(exported(), "<QQ>\r\n<My_Sheet><H>3 &amp; 4 &lt;x&gt; \"q\" 'a'&#13;\nz</H>"
                          "</My_Sheet>\r\n</QQ>");
}

// An export writes a file of its own: the workbook stays bound to its own path.
TEST_F(XmlExportTest, SavingAsXmlLeavesTheWorkbookWhereItWas) {
    const test::ScratchFolder folder;
    enter(0, 0, u"H");
    book_->setPath(u"/somewhere/book.tvf");
    // The lock must not be held after an export, since no file is bound to the workbook.
    platform::DocumentLock lock;
    engine::SaveRequest request;
    request.type = model::FileType::Xml;
    const std::string path = folder.pathOf("out.xml");
    EXPECT_TRUE(engine::saveDocumentFile(*book_, path, request, lock).ok);
    // The path is unchanged even though the save wrote out.xml.
    EXPECT_EQ(book_->path(), u"/somewhere/book.tvf");
    EXPECT_FALSE(lock.held());
    // Only the header row exists, so the file is the byte-order mark plus the empty root: 2 + 2 *
    // 11 = 24 bytes.
    EXPECT_EQ(test::fileBytes(path).size(), 2 + 2 * std::string("<QQ>\r\n</QQ>").size());
}

} // namespace
} // namespace vexa::formats
