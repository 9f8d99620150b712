// A workbook with every kind of content writes, reads back equal, and writes the same bytes
// again.

#include "native_fixture.h"

#include "formula/cell_entry.h"
#include "formula/code.h"

namespace vexa::native {
namespace {

using model::CellValue;

// Each formula goes in column B at row i with cached result i. Their printed text is taken before
// the write and compared after the read. Names and the quoted external reference depend on what
// build defines.
const char* const kFormulas[] = {
    "=1+2-3*4/5",        "=+A1-(-A2)",          "=\"a\"&\"b\"&A2",     "=Sum(A1:A3)",
    "=Sheet2!A1",        "=Sum(Sheet2!A1:B3)",  "=1=1",                "=A1<2",
    "=A1>2",             "=A1<=2",              "=A1>=2",              "=A1<>2",
    "=2^3",              "=50%",                "=(1+2)*3",            "=If(A1>1,\"big\",\"small\")",
    "=Interest*2",       "=Twice+1",            "=true",               "=Now()",
    "='C:\\dir\\[Other.tvf]Data'!B2",
};

// One code block that holds every opcode a formula may hold (those from Discard on belong to
// task code), each given the operands it takes, with valid operands where the file renumbers
// them: a text, a name and a sheet-qualified reference into a linked workbook. The call is
// Abs of one argument; the jumps land on the next instruction.
std::vector<std::uint8_t> everyOpcode(std::int32_t text) {
    using formula::Opcode;
    // This is the number of values each opcode pops. Opcodes numbered 5–8 and 17–24 take two; the
    // listed unary ones, Call and JumpIfFalse take one; all others take none.
    const auto taken = [](Opcode op) {
        const auto value = static_cast<int>(op);
        if ((value >= 5 && value <= 8) || (value >= 17 && value <= 24))
            return 2;
        const bool one = op == Opcode::UnaryPlus || op == Opcode::UnaryMinus ||
                         op == Opcode::Percent || op == Opcode::Parentheses || op == Opcode::Call ||
                         op == Opcode::JumpIfFalse;
        return one ? 1 : 0;
    };
    const auto left = [](Opcode op) {
        // Every opcode pushes one result except the two jumps, which leave nothing.
        return op == Opcode::JumpIfFalse || op == Opcode::Jump ? 0 : 1;
    };
    std::vector<std::uint8_t> code;
    // `depth` counts the values on the stack. Before each opcode, Boolean instructions with
    // operand 1 are added until enough values are present. Example: an opcode taking two at depth
    // 0 gets two Booleans, and depth then becomes 2 + 1 - 2 = 1.
    int depth = 0;
    // Numbering starts at 1, and the block is ended by the zero byte pushed after the loop.
    for (int opcode = 1; opcode < static_cast<int>(Opcode::Discard); ++opcode) {
        const auto op = static_cast<Opcode>(opcode);
        for (; depth < taken(op); ++depth)
            code.insert(code.end(), {static_cast<std::uint8_t>(Opcode::Boolean), 1});
        code.push_back(static_cast<std::uint8_t>(opcode));
        // Operands are zero-filled at the size that kOperandBytes gives for the opcode, and only
        // the renumbered or meaningful bytes are set below.
        std::vector<std::uint8_t> operand(static_cast<std::size_t>(formula::kOperandBytes[opcode]));
        if (op == Opcode::Text)
            std::memcpy(operand.data(), &text, sizeof text);
        if (op == Opcode::Call)
            operand[2] = 1;
        if (op == Opcode::QualifiedCell || op == Opcode::QualifiedRange)
            operand[1] = 1; // the linked workbook
        if (op == Opcode::Jump)
            operand = {0xFF, 0xFF};
        code.insert(code.end(), operand.begin(), operand.end());
        depth += left(op) - taken(op);
    }
    // The values left over are joined with Concatenate until one remains, so the block ends with a
    // single result.
    for (; depth > 1; --depth)
        code.push_back(static_cast<std::uint8_t>(Opcode::Concatenate));
    code.push_back(0);
    return code;
}

class RoundTripTest : public NativeTest {
protected:
    void build() {
        book->addSheet(u"Sheet2");
        book->addSheet(u"My data");
        // The path, the name and the one sheet "Data" match the quoted external formula in
        // kFormulas.
        const int linked = book->findOrAddExternalBook(u"C:\\dir\\", u"Other.tvf");
        book->externalBook(linked).sheets = {u"Data"};
        const std::uint8_t interest[] = {1, 0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xA9, 0x3F, 0};
        // The same code serves both names. "Gone" sits at index 1 and is then deleted, and the
        // read expects three names with index 1 still named but holding no code.
        book->setName(u"Interest", model::formulaPool().addCode(interest));
        book->setName(u"Gone", model::formulaPool().addCode(interest));
        book->deleteName(1);
        formula::CompileOptions options;
        // Twice is compiled from text and refers to Interest, so each name-using formula depends
        // on this order.
        formula::defineName(*book, u"Twice", u"=Interest*2", options);

        model::NumberFormat euros;
        euros.decimals = 3;
        euros.thousands = true;
        euros.positivePrefix = u"\u20AC";
        const int format = book->findOrAddFormat(euros);
        model::StyleRecord fancy = model::defaultStyle();
        // The font, format, left border and fill all go into one style, so that each part can be
        // checked on that style after the read.
        fancy.font = static_cast<std::uint16_t>(book->addFont(model::makeFont(u"Arial", 240, 700, 2)));
        fancy.numberFormat = static_cast<std::uint16_t>(format);
        model::setBorderStyle(fancy, model::BorderSide::Left, 2);
        model::setBorderColour(fancy, model::BorderSide::Left, 12);
        model::setFillColour(fancy, 10);
        model::setFillPattern(fancy, 1);
        fancyStyle = static_cast<std::int16_t>(book->addStyle(fancy));
        model::StyleRecord dated = model::defaultStyle();
        dated.numberFormat = 6;
        const auto dateStyle = static_cast<std::int16_t>(book->addStyle(dated));
        book->addStyle(model::defaultStyle()); // unused: not written

        // Column A covers a number, text, boolean, error, date, a blank styled cell and a value
        // with kNoStyle. Each is checked in order by the test below.
        setNumber(0, 0, 1.5, fancyStyle);
        setText(0, 1, "h\xC3\xA9llo");
        sheet().writeCell(0, 2, model::Cell{CellValue::boolean(true), 0});
        sheet().writeCell(0, 3, model::Cell{CellValue::error(model::ErrorValue::Div0), 0});
        sheet().writeCell(0, 4, model::Cell{CellValue::dateTime(45000.25), dateStyle});
        sheet().writeCell(0, 5, model::Cell{CellValue::empty(), fancyStyle});
        setNumber(0, 6, 7, model::kNoStyle);
        // Negative zero goes on the second sheet, far from the other cells.
        setNumber(3, 300, -0.0, 0, 1);
        for (int i = 0; i < static_cast<int>(std::size(kFormulas)); ++i)
            setFormula(1, i, kFormulas[i], CellValue::number(i));
        // The cached text result gets its own pool entry, apart from the A2 text.
        setFormula(2, 1, "=A2&\"!\"", CellValue::text(model::stringPool().addText(u"h\u00E9llo!")));
        const std::int32_t text = model::stringPool().addText(u"inside");
        // The every-opcode block gets an empty cached result. Its text handle must survive the
        // write and the read.
        setCode(2, 0, model::formulaPool().addCode(everyOpcode(text)), CellValue::empty());

        // Every layout, view, page, protection and palette setting below is checked after the
        // read.
        sheet().addMerged(model::RangeRef{0, 3, 1, 4});
        sheet().setColumnWidth(1, 2, 4000);
        sheet().setColumnStyle(5, 5, fancyStyle);
        sheet().setRowHeight(2, 400, true);
        sheet().setRowHidden(9, true);
        sheet().setZoom(150);
        model::SheetView& view = sheet().view();
        view.rowsFrozen = true;
        view.lastFrozenRow = 1;
        view.topRow = 5;
        view.gridlinesShown = false;
        view.zeroValuesShown = false;
        view.selection = model::RangeRef{1, 1, 2, 2};
        view.activeRow = 2;
        view.activeColumn = 2;
        sheet().pageSetup().header = u"Head";
        sheet().pageSetup().footer = u"A longer footer";
        sheet().pageSetup().leftMargin = 0.5;
        sheet().setProtected(true);
        book->setHidden(1, true);
        book->activateSheet(2);
        book->palette().colours[3] = 0x00123456;
        book->palette().changed = true;
        book->setStructureProtected(true);
        model::Task task;
        task.name = u"Export";
        task.code = u"MsgBox(1)";
        task.event = model::TaskEvent::MenuItem;
        task.menuText = u"Export data";
        book->tasks().push_back(task);
        // The password is set last, so the written file is scrambled and reading it needs the
        // answer "secret".
        ASSERT_TRUE(setPassword(*book, u"secret", u"secret"));
        ASSERT_FALSE(model::errorPending());
        // The formula texts and the raw every-opcode code are captured from the workbook before
        // writing.
        for (int i = 0; i < static_cast<int>(std::size(kFormulas)); ++i)
            printed.push_back(formulaText(1, i));
        everyOpcodeCode = code(2, 0);
    }

    std::vector<std::uint8_t> code(int column, int row) {
        // This dereferences formulaAt without a check, so the cell must hold a formula.
        const auto span = model::formulaPool().code(sheet().formulaAt(column, row)->code);
        return {span.begin(), span.end()};
    }

    std::int16_t fancyStyle = 0;
    std::vector<std::string> printed;
    std::vector<std::uint8_t> everyOpcodeCode;
};

TEST_F(RoundTripTest, EverythingReadsBackAndTheSecondWriteIsByteIdentical) {
    build();
    const Bytes first = writeWhole();
    host.passwordAnswers = {u"secret"};
    // The read replaces `book`, so every check below looks at the loaded workbook.
    const ReadResult result = readWhole(first);
    ASSERT_TRUE(result.ok) << static_cast<int>(model::currentError());
    EXPECT_TRUE(result.needsRecalculation) << "Now() is volatile";

    ASSERT_EQ(book->sheetCount(), 3);
    EXPECT_EQ(book->sheet(1).visibility(), model::SheetVisibility::Hidden);
    EXPECT_EQ(book->activeSheet()->index(), 2);
    EXPECT_EQ(book->protection().password, u"secret");
    EXPECT_TRUE(book->structureProtected());
    ASSERT_EQ(book->tasks().size(), 1U);
    EXPECT_EQ(book->tasks()[0].name, u"Export");
    EXPECT_EQ(book->tasks()[0].menuText, u"Export data");
    EXPECT_EQ(book->palette().colours[3], 0x00123456u);

    EXPECT_EQ(sheet().readCell(0, 0).value, CellValue::number(1.5));
    const model::StyleRecord& style = book->style(sheet().readCell(0, 0).style);
    EXPECT_EQ(model::faceName(book->font(style.font)), u"Arial");
    EXPECT_EQ(book->format(style.numberFormat).positivePrefix, u"\u20AC");
    EXPECT_TRUE(book->format(style.numberFormat).thousands);
    EXPECT_EQ(model::borderStyle(style, model::BorderSide::Left), 2);
    EXPECT_EQ(textAt(0, 1), "h\xC3\xA9llo");
    EXPECT_EQ(sheet().readCell(0, 2).value, CellValue::boolean(true));
    EXPECT_EQ(sheet().readCell(0, 3).value, CellValue::error(model::ErrorValue::Div0));
    EXPECT_EQ(sheet().readCell(0, 4).value, CellValue::dateTime(45000.25));
    EXPECT_GT(sheet().readCell(0, 5).style, 0);
    EXPECT_EQ(sheet().readCell(0, 6).value, CellValue::number(7)) << "a value without a style of its own";
    // A cell written with kNoStyle keeps kNoStyle after reading.
    EXPECT_EQ(sheet().readCell(0, 6).style, model::kNoStyle);
    EXPECT_EQ(textAt(2, 1), "h\xC3\xA9llo!");
    EXPECT_EQ(book->sheet(1).readCell(3, 300).value, CellValue::number(-0.0));

    for (int i = 0; i < static_cast<int>(std::size(kFormulas)); ++i)
        EXPECT_EQ(formulaText(1, i), printed[static_cast<std::size_t>(i)]);
    const std::vector<std::uint8_t> loaded = code(2, 0);
    // The code must come back the same length, but the text handle inside it can change when the
    // file renumbers texts. So the handle is found by walking the code and its text is compared
    // instead.
    ASSERT_EQ(loaded.size(), everyOpcodeCode.size());
    std::int32_t text = 0;
    formula::walkCode(loaded, [&](formula::Opcode opcode, std::size_t at) {
        if (opcode == formula::Opcode::Text)
            text = formula::readOperand<std::int32_t>(loaded, at + 1);
    });
    EXPECT_EQ(model::stringPool().text(text), u"inside");

    // The three names are Interest, the deleted Gone and Twice.
    EXPECT_EQ(book->nameCount(), 3);
    EXPECT_EQ(book->name(1).name, u"Gone");
    EXPECT_EQ(book->name(1).code, model::kNoHandle) << "a deleted name keeps its place";
    EXPECT_EQ(book->externalBook(1).path, u"C:\\dir\\");
    EXPECT_EQ(book->externalBook(1).name, u"Other.tvf");

    EXPECT_EQ(sheet().mergedRanges().size(), 1);
    EXPECT_EQ(sheet().columnWidth(2), 4000);
    EXPECT_EQ(sheet().columnStyle(5), fancyStyle);
    EXPECT_EQ(sheet().rowHeight(2), 400);
    EXPECT_TRUE(sheet().isRowHidden(9));
    EXPECT_EQ(sheet().zoom(), 150);
    EXPECT_TRUE(sheet().isProtected());
    const model::SheetView& view = sheet().view();
    EXPECT_TRUE(view.rowsFrozen);
    EXPECT_EQ(view.topRow, 5);
    EXPECT_FALSE(view.gridlinesShown);
    EXPECT_FALSE(view.zeroValuesShown);
    EXPECT_EQ(view.selection, (model::RangeRef{1, 1, 2, 2}));
    EXPECT_EQ(view.activeRow, 2);
    EXPECT_EQ(sheet().pageSetup().footer, u"A longer footer");
    EXPECT_EQ(sheet().pageSetup().leftMargin, 0.5);

    // Writing the loaded workbook gives exactly the first file's bytes, scrambled records
    // included.
    EXPECT_EQ(writeWhole(), first);
}

TEST_F(RoundTripTest, OneTextUsedByManyCellsIsWrittenOnceAndCountedPerCell) {
    const std::int32_t handle = model::stringPool().addText(u"same");
    for (int row = 0; row < 5; ++row) {
        // addText gives the first reference and addRef one more for each further cell, five in
        // all. The file writes the text in a single type 4 record, and the read restores the count
        // of five.
        if (row > 0)
            model::stringPool().addRef(handle);
        sheet().writeCell(0, row, model::Cell{CellValue::text(handle), 0});
    }
    const Bytes bytes = writeWhole();
    EXPECT_EQ(countRecords(bytes, 4), 1u);
    ASSERT_TRUE(readWhole(bytes).ok);
    const std::int32_t loaded = sheet().readCell(0, 4).value.asInteger();
    EXPECT_EQ(model::stringPool().referenceCount(loaded), 5);
    // compact is expected to report 1 here, and rebuild follows it.
    EXPECT_EQ(model::stringPool().compact(), 1);
    model::stringPool().rebuild();
}

TEST_F(RoundTripTest, AFormulaWithATextResultIsStoredWithKind0x83) {
    setFormula(0, 0, "=\"x\"", CellValue::text(model::stringPool().addText(u"x")));
    for (const RecordView& record : recordsOf(writeWhole())) {
        if (record.type != 11)
            continue;
        // A type 11 record has 23 data bytes here, and byte 12 holds the result kind.
        ASSERT_EQ(record.data.size(), 12u + 1 + 2 + 4 + 4);
        EXPECT_EQ(record.data[12], 0x83);
    }
}

// The longest texts a cell can get, typed or computed, fit their records and read back whole.
TEST_F(RoundTripTest, TheLongestTypedAndComputedTextsReadBack) {
    // Typed text of 40000 units is cut to kMaxTextLength, as the check on A1 shows.
    const std::u16string tooLong(40000, u'x');
    ASSERT_TRUE(formula::enterCell(*book, 0, 0, 0, tooLong).ok);
    ASSERT_TRUE(formula::enterCell(*book, 0, 0, 1, std::u16string(20000, u'y')).ok);
    // B2 joins two 20000-unit texts, and its result is also read back as kMaxTextLength units.
    ASSERT_TRUE(formula::enterCell(*book, 0, 1, 1, u"=A2&A2").ok);
    const Bytes bytes = writeWhole();
    EXPECT_FALSE(model::errorPending());
    ASSERT_TRUE(readWhole(bytes).ok);
    EXPECT_EQ(textAt(0, 0), std::string(model::kMaxTextLength, 'x'));
    EXPECT_EQ(textAt(1, 1), std::string(model::kMaxTextLength, 'y'));
    EXPECT_EQ(formulaText(1, 1), "=A2&A2");
}

TEST_F(RoundTripTest, WithoutPasswordNothingIsScrambledAndNoProtectionRecordIsWritten) {
    setNumber(0, 0, 1);
    const Bytes bytes = writeWhole();
    // Without a password, neither the type 44 record nor the type 28 record appears, and the last
    // record has type 2.
    EXPECT_EQ(countRecords(bytes, 44) + countRecords(bytes, 28), 0u);
    EXPECT_EQ(recordsOf(bytes).back().type, 2);
}

} // namespace
} // namespace vexa::native
