// Validation rules in native streams: whole files keep every rule, its sharing and the list
// order; blocks carry the rules that meet them; damaged rule records never crash the reader.

#include "native_fixture.h"

namespace vexa::native {
namespace {

using model::ErrorCode;
using model::RangeRef;
using model::ValidationRule;

// The record type of a validation rule, used to count rule records in a written stream and to find
// the first one among a file's records.
constexpr std::uint16_t kValidationRecord = 32;

// Packs a rule's flags word: type below bit 4, style shifted left by 4, operator shifted left by
// 20, and extra bits ORed in as given. For example, type 2, style 1 and operator 3 give 2 | 16 |
// 3145728 = 3145746. Nothing is masked, so a value too wide for its field spills into the next
// one.
std::uint32_t ruleFlags(model::ValidationType type, int style = 0, int op = 0,
                        std::uint32_t bits = 0) {
    return static_cast<std::uint32_t>(type) | static_cast<std::uint32_t>(style) << 4 |
           static_cast<std::uint32_t>(op) << 20 | bits;
}

class ValidationRecordTest : public NativeTest {
protected:
    // Compiles the text into the formula pool against the current book and returns the handle. A
    // failed compile is recorded as a test failure naming the text, but the kNoHandle result is
    // still returned to the caller.
    std::int32_t compile(const char* text) {
        const std::int32_t code =
            formula::compileToPool(u16(text), *book, formula::CompileOptions{});
        EXPECT_NE(code, model::kNoHandle) << text;
        return code;
    }
    // Each formula is compiled only when its text is given, so an omitted formula stays as a
    // default-constructed rule holds it.
    ValidationRule rule(std::uint32_t flags, const char* formula1 = nullptr,
                        const char* formula2 = nullptr) {
        ValidationRule made;
        made.flags = flags;
        if (formula1)
            made.setFormula1(compile(formula1));
        if (formula2)
            made.setFormula2(compile(formula2));
        return made;
    }
    // Prints a handle back to formula text, anchored at {0, 0, 0}. "-" stands for no formula and
    // "print error" for code that cannot be printed, so every handle yields a comparable string.
    std::string codeText(std::int32_t handle) {
        if (handle == model::kNoHandle)
            return "-";
        const auto text =
            formula::printFormula(model::formulaPool().code(handle), {0, 0, 0}, *book);
        return text ? u8(*text) : "print error";
    }
    // Quotes a present text so an empty one ('') stays distinct from an absent one (-) in the
    // description.
    static std::string optionalText(const std::optional<std::u16string>& text) {
        return text ? "'" + u8(*text) + "'" : "-";
    }
    // One line per entry of a sheet's list, in list order.
    std::vector<std::string> describe(int s = 0) {
        std::vector<std::string> lines;
        const model::ValidationList& list = sheet(s).validations();
        for (int i = 0; i < list.size(); ++i) {
            const model::ValidationEntry& entry = list[i];
            const ValidationRule& r = *entry.rule;
            // The line holds the range as firstRow,firstColumn:lastRow,lastColumn, then the flags,
            // four texts, both formulas and the entry's share count. A rule over rows 1 to 4 of
            // column 1 begins "1,1:4,1". Comparing these lines before and after a round trip
            // checks every field and the sharing at once.
            std::string line =
                std::to_string(entry.range.firstRow) + "," +
                std::to_string(entry.range.firstColumn) + ":" +
                std::to_string(entry.range.lastRow) + "," + std::to_string(entry.range.lastColumn) +
                " " + std::to_string(r.flags) + " " + optionalText(r.inputTitle) + " " +
                optionalText(r.errorTitle) + " " + optionalText(r.inputMessage) + " " +
                optionalText(r.errorMessage) + " " + codeText(r.formula1) + " " +
                codeText(r.formula2) + " shares " + std::to_string(list.shareCount(i));
            // Items are appended only when an explicit list exists, so an empty list still prints
            // " list" while a missing one prints nothing.
            if (r.list) {
                line += " list";
                for (const std::u16string& item : *r.list)
                    line += " '" + u8(item) + "'";
            }
            lines.push_back(line);
        }
        return lines;
    }

    // The rules are made in here: a rule holds references into the pools, which the next
    // workbook empties.
    void fillSheets() {
        using model::ValidationType;
        // The second sheet gets its own rule, so the round trip also covers rules on a sheet other
        // than the first.
        book->addSheet(u"Second");
        model::ValidationList& list = sheet().validations();
        list.add(rule(ruleFlags(ValidationType::List), "=$A$1:$A$3"), RangeRef{1, 1, 4, 1}, 0);
        ValidationRule numbers = rule(ruleFlags(ValidationType::Integer, 1), "=1", "=10");
        numbers.inputTitle = u"In";
        numbers.errorTitle = u"Err";
        numbers.inputMessage = u"Type a number";
        numbers.errorMessage = u"Between 1 and 10";
        list.add(numbers, RangeRef{2, 1, 2, 2}, 1);
        // The third entry reuses entry 0's rule object rather than a copy. Its range 2,1:3,3
        // overlaps entry 1's 2,1:2,2, which is the case the test below guards.
        list.addShared(0, RangeRef{2, 1, 3, 3}, 2);
        ValidationRule items =
            rule(ruleFlags(ValidationType::List, 0, 0, model::kValidationExplicitList));
        // The items hold a space and a non-ASCII character, which both must come back unchanged.
        items.list = std::vector<std::u16string>{u"a", u"b c", u"ü"};
        list.add(items, RangeRef{0, 4, 0, 4}, 3);
        // Both the formula and the error message contain quote characters, so quoting must survive
        // in formulas and in texts alike.
        ValidationRule custom = rule(ruleFlags(ValidationType::Custom, 2), "=A1<>\"no\"&B1");
        custom.errorMessage = u"Not \"no\"";
        list.add(custom, RangeRef{0, 5, 8, 5}, 4);
        // The extra bit lies outside the three packed fields and must come back unchanged in the
        // flags.
        list.add(rule(ruleFlags(ValidationType::Date, 0, 1, 0x01000000), "=Date(2020,1,1)",
                      "=Date(2020,12,31)"),
                 RangeRef{0, 6, 0, 6}, 5);
        // This rule spans columns 0 through 255 of row 9 on the second sheet.
        sheet(1).validations().add(rule(ruleFlags(ValidationType::TextLength, 2, 7), "=5"),
                                   RangeRef{9, 0, 9, 255}, 0);
    }
};

// Rule A is shared by the first and third entries with rule B between them, over cells both
// cover: read back in record order, A's second entry would move in front of B.
TEST_F(ValidationRecordTest, RulesRoundTripWithTheirSharingAndListOrder) {
    fillSheets();
    const std::vector<std::string> first = describe(0);
    const std::vector<std::string> second = describe(1);

    const Bytes bytes = writeWhole();
    // The first sheet has six entries but five rules, since entry 2 shares entry 0's rule, and the
    // second sheet adds one. That makes six records.
    EXPECT_EQ(countRecords(bytes, kValidationRecord), 6u) << "each rule once";
    // On failure, the model's error code is shown as a number.
    ASSERT_TRUE(readWhole(bytes).ok) << static_cast<int>(model::currentError());
    EXPECT_EQ(describe(0), first);
    EXPECT_EQ(describe(1), second);
    // Pointer equality shows the shared entry still points at the same rule object after reading,
    // not at an equal copy.
    EXPECT_EQ(sheet().validations()[0].rule, sheet().validations()[2].rule);
    // Identical bytes on a second write mean reading neither reorders nor normalizes anything.
    EXPECT_EQ(writeWhole(), bytes) << "a read file writes the same stream again";
}

TEST_F(ValidationRecordTest, EveryTypeStyleAndOperatorSurvives) {
    model::ValidationList& list = sheet().validations();
    // Types 0 to 7 take operator equal to the type and style type % 3, so styles 0 to 2 and
    // operators 0 to 7 all appear. Odd types set kValidationNoDropDown and even types another bit.
    // Type 0 gets no formula, and each rule sits in its own cell of row 0, in column equal to its
    // type.
    for (int type = 0; type <= 7; ++type) {
        const auto flags = ruleFlags(static_cast<model::ValidationType>(type), type % 3, type,
                                     type % 2 ? model::kValidationNoDropDown : 0x00000100);
        list.add(rule(flags, type == 0 ? nullptr : "=C1*2"),
                 RangeRef{0, static_cast<std::int16_t>(type), 0, static_cast<std::int16_t>(type)},
                 type);
    }
    const std::vector<std::string> before = describe();
    ASSERT_TRUE(readWhole(writeWhole()).ok);
    EXPECT_EQ(describe(), before);
}

// The record has no way to tell an empty text from an absent one.
TEST_F(ValidationRecordTest, AnEmptyTextReadsAsAbsent) {
    // Only the titles differ from a new rule.
    ValidationRule titled = rule(model::kNewRuleFlags);
    // Present but empty: the written record cannot mark this apart from an absent title.
    titled.inputTitle = u"";
    titled.errorTitle = u"E";
    sheet().validations().add(titled, RangeRef{0, 0, 0, 0}, 0);
    ASSERT_TRUE(readWhole(writeWhole()).ok);
    const ValidationRule& read = *sheet().validations()[0].rule;
    // Reads back as absent, while the non-empty error title returns and the unset input message
    // stays absent.
    EXPECT_FALSE(read.inputTitle.has_value());
    EXPECT_EQ(read.errorTitle, u"E");
    EXPECT_FALSE(read.inputMessage.has_value());
}

class ValidationBlockTest : public ValidationRecordTest {
protected:
    // Rule A over B2:D10 and a list rule over A1 outside the block C3:D4; the target holds
    // rule X over F10:F20.
    Bytes copyBlock() {
        // Rule A covers rows 1 to 9 and columns 1 to 3, so the copied block lies wholly inside it.
        sheet().validations().add(rule(ruleFlags(model::ValidationType::Integer), "=\"5\"+1"),
                                  RangeRef{1, 1, 9, 3}, 0);
        sheet().validations().add(rule(ruleFlags(model::ValidationType::List), "=$H$1:$H$2"),
                                  RangeRef{0, 0, 0, 0}, 1);
        io::MemoryStream stream;
        // The block is rows 2 to 3 and columns 2 to 3. It meets A but not the list rule at row 0,
        // column 0, so only A is written.
        EXPECT_TRUE(writeBlock(*book, RangeRef{2, 2, 3, 3}, stream));
        // Rule X is added after the copy, so it is in the book at paste time but not in the block.
        sheet().validations().add(rule(ruleFlags(model::ValidationType::Decimal), "=0.5"),
                                  RangeRef{9, 5, 19, 5}, 2);
        return bytesOf(stream);
    }
    // The block lands at the active cell. Column 5 and row 8 put its top-left cell at F9.
    void pasteAt(const Bytes& bytes, int column, int row) {
        sheet().view().activeColumn = static_cast<std::int16_t>(column);
        sheet().view().activeRow = static_cast<std::uint16_t>(row);
        io::MemoryStream stream(bytes);
        EXPECT_TRUE(readStream(*book, stream, host).ok);
    }
};

TEST_F(ValidationBlockTest, PastingWithTheSwitchOnReplacesTheTargetsRules) {
    const Bytes bytes = copyBlock();
    EXPECT_EQ(countRecords(bytes, kValidationRecord), 1u) << "only the rule that meets the block";
    // A 2x2 block at F9 covers rows 8 to 9 and columns 5 to 6. That overlaps X's F10:F20 in row 9.
    pasteAt(bytes, 5, 8); // F9:G10
    const model::ValidationList& list = sheet().validations();
    // The four entries are A, the A1 list rule, X trimmed, and the pasted copy of A.
    ASSERT_EQ(list.size(), 4);
    // X loses row 9, where it meets the pasted block, and keeps rows 10 to 19.
    EXPECT_EQ(list[2].range, (RangeRef{10, 5, 19, 5})) << "cut away where the block lands";
    // The pasted rule covers only the block's landing cells, not A's whole original range.
    EXPECT_EQ(list[3].range, (RangeRef{8, 5, 9, 6}));
    EXPECT_EQ(codeText(list[3].rule->formula1), "=\"5\"+1");
}

TEST_F(ValidationBlockTest, PastingWithTheSwitchOffLeavesTheRulesAlone) {
    const Bytes bytes = copyBlock();
    // With validation pasting off, the list stays identical, including X, though the block covers
    // part of it.
    book->pasteOptions().validation = false;
    const std::vector<std::string> before = describe();
    pasteAt(bytes, 5, 8);
    EXPECT_EQ(describe(), before);
}

// Builds the data of a rule record with no formulas.
struct RuleData {
    Bytes data;
    // Writes low byte first. Bits above the sixteenth are dropped.
    void u16(int value) {
        data.push_back(static_cast<std::uint8_t>(value & 0xFF));
        data.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
    }
    // Writes the text's 16-bit units and then a 0 unit, so an empty text is a single 0 unit.
    void wide(std::u16string_view text) {
        for (char16_t unit : text)
            u16(unit);
        u16(0);
    }
    void bytes(const Bytes& more) { data.insert(data.end(), more.begin(), more.end()); }
};

struct RuleCase {
    const char* what;
    Bytes formula1;                     // with its u16 count and padding
    // items: Two items are stored whatever the announced count, so an announced count above two
    // makes the reader run past the data.
    int items;                          // the announced item count; two are stored
    int ranges;                         // the announced range count
    std::vector<std::array<int, 4>> at; // first row, last row, first column, last column
    // places: whether one place per range, counting from 0, follows the ranges.
    bool places;
    // code: the error the read must leave set.
    ErrorCode code;
    // entries: the number of entries the sheet must hold after a read that succeeds.
    int entries;
};

// The record has fixed leading bytes, four empty texts, the given formula bytes, a 16-bit zero,
// the item count with items "a" and "b", the range count, four fields per range, and then the
// optional places. Announced counts are written as given, so they can claim more than is stored.
Bytes ruleRecord(const RuleCase& c) {
    RuleData rule;
    rule.bytes({3, 0, 0, 0, 0, 0, 0, 0});
    for (int i = 0; i < 4; ++i)
        rule.wide(u"");
    rule.bytes(c.formula1);
    rule.u16(0);
    rule.u16(c.items);
    rule.wide(u"a");
    rule.wide(u"b");
    rule.u16(c.ranges);
    for (const auto& range : c.at)
        for (int field : range)
            rule.u16(field);
    if (c.places)
        for (std::size_t i = 0; i < c.at.size(); ++i)
            rule.u16(static_cast<int>(i));
    return rule.data;
}

TEST_F(ValidationRecordTest, DamagedRuleRecordsFailOrLoseOnlyTheBadRange) {
    // One rule gives a file with a rule record whose data each case replaces.
    sheet().validations().add(rule(model::kNewRuleFlags), RangeRef{0, 0, 0, 0}, 0);
    const Bytes good = writeWhole();
    const auto records = recordsOf(good);
    std::size_t index = 0;
    // Finds the first rule record. Its position is where the damaged data goes.
    while (index < records.size() && records[index].type != kValidationRecord)
        ++index;
    ASSERT_LT(index, records.size());
    // A zero count: no formula.
    const Bytes none = {0, 0};
    // A bad range only drops that range, so one entry of two remains: inverted rows, inverted
    // columns, or a last column of 300. Oversized counts, a formula running past the data,
    // unrunnable code, a missing text number and a trailing byte all fail the read with FileRead.
    const RuleCase cases[] = {
        {"well formed", none, 2, 2, {{0, 1, 0, 0}, {2, 2, 1, 3}}, true, ErrorCode::None, 2},
        {"without places", none, 2, 2, {{0, 1, 0, 0}, {2, 2, 1, 3}}, false, ErrorCode::None, 2},
        {"inverted rows", none, 2, 2, {{5, 1, 0, 0}, {2, 2, 1, 3}}, true, ErrorCode::None, 1},
        {"inverted columns", none, 2, 2, {{0, 1, 4, 3}, {2, 2, 1, 3}}, true, ErrorCode::None, 1},
        {"past the last column",
         none,
         2,
         2,
         {{0, 1, 0, 300}, {2, 2, 1, 3}},
         true,
         ErrorCode::None,
         1},
        {"huge item count",
         none,
         0xFFFF,
         2,
         {{0, 1, 0, 0}, {2, 2, 1, 3}},
         true,
         ErrorCode::FileRead,
         0},
        {"huge range count",
         none,
         2,
         0xFFFF,
         {{0, 1, 0, 0}, {2, 2, 1, 3}},
         true,
         ErrorCode::FileRead,
         0},
        {"formula past the end", {0xFF, 0x7F}, 2, 2, {{0, 1, 0, 0}}, true, ErrorCode::FileRead, 0},
        {"code that cannot run",
         {2, 0, 0x11, 0x00},
         2,
         1,
         {{0, 1, 0, 0}},
         true,
         ErrorCode::FileRead,
         0},
        {"a text number not in the file",
         {5, 0, 0x0B, 9, 0, 0, 0, 0},
         2,
         1,
         {{0, 1, 0, 0}},
         true,
         ErrorCode::FileRead,
         0},
        {"stray bytes after the ranges", none, 2, 1, {{0, 1, 0, 0}}, true, ErrorCode::FileRead, 0},
    };
    for (const RuleCase& c : cases) {
        Bytes data = ruleRecord(c);
        // The stray byte is added after building, so an otherwise well-formed record gains one
        // byte past its ranges.
        if (std::string_view(c.what) == "stray bytes after the ranges")
            data.push_back(7);
        // Cleared before each read so the compared code belongs to this case alone.
        model::clearError();
        const bool ok = readWhole(withRecordData(good, index, data)).ok;
        EXPECT_EQ(model::currentError(), c.code) << c.what;
        // A read must succeed exactly when no error is expected. Entry counts are checked only
        // after a success.
        EXPECT_EQ(ok, c.code == ErrorCode::None) << c.what;
        if (ok) {
            EXPECT_EQ(sheet().validations().size(), c.entries) << c.what;
        }
    }
    model::clearError();
    // Cut anywhere before its list places, the record is short.
    const std::size_t places = sizeof(std::uint16_t);
    // Prefix lengths run from 0 to the size minus 3. The prefix that drops exactly the place is
    // left out, because a record without places reads, as the "without places" case shows.
    for (std::size_t cut = 0; cut + places < records[index].data.size(); ++cut) {
        const Bytes shorter(records[index].data.begin(),
                            records[index].data.begin() + static_cast<long>(cut));
        EXPECT_FALSE(readWhole(withRecordData(good, index, shorter)).ok) << cut;
        // Each failing read leaves an error, which must be cleared before the next cut.
        model::clearError();
    }
}

} // namespace
} // namespace vexa::native
