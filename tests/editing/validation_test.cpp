/*
 * Checks the data validation command from the dialog's fields to the typed entry: fields become a
 * rule, an entry is tested against the rule of its cell, a refused entry raises the alert of the
 * rule's style, and the validation step is undone and redone. Rules are also carried through
 * recorded programs and snapshots and extended over ranges. The fixture installs a HeadlessHost,
 * which logs each alert in calls and transcript and takes its answers from host.answers, and
 * removes it on teardown. Tests that loop over cases call TearDown and SetUp between cases so each
 * starts from a fresh book and an empty log.
 */
#include "editing_fixture.h"

#include "editing/validation.h"
#include "formula/evaluator.h"
#include "platform/platform.h"

namespace vexa::editing {
namespace {

using model::ValidationOperator;
using model::ValidationStyle;
using model::ValidationType;

// The second bound defaults to empty for operators that compare with a single value.
ValidationFields bounded(ValidationType type, ValidationOperator op, const char* first,
                         const char* second = "") {
    ValidationFields fields;
    fields.type = type;
    fields.op = op;
    fields.field1 = u16(first);
    fields.field2 = u16(second);
    return fields;
}

// Only the first field is set, as list and custom rules need.
ValidationFields withSource(ValidationType type, const char* source) {
    ValidationFields fields;
    fields.type = type;
    fields.field1 = u16(source);
    return fields;
}

class Validation : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        // The log is cleared here because table-driven tests call SetUp again inside their loop.
        host.calls.clear();
        host.transcript.clear();
        platform::setHost(&host);
    }
    void TearDown() override {
        // The host is detached before the book goes, so no alert outlives the test.
        platform::setHost(nullptr);
        EditingTest::TearDown();
    }

    // Selects the range with its first cell active.
    void selectWithActive(const char* first, const char* last) {
        select(first, last);
        const formula::CellPosition p = at(first);
        sheet().view().activeRow = static_cast<std::uint16_t>(p.row);
        sheet().view().activeColumn = static_cast<std::int16_t>(p.column);
    }
    // The Data Validation command on the range, as OK in the dialog gives it.
    void validate(const char* first, const char* last, const ValidationFields& fields,
                  bool applyToAll = false) {
        // The active cell is the first of the range, which the rule's relative formulas are read
        // from.
        selectWithActive(first, last);
        const std::optional<model::ValidationRule> rule =
            ruleFromFields(*book, startingRule(*book), fields);
        ASSERT_TRUE(rule.has_value()) << first << ":" << last;
        ASSERT_TRUE(applyValidation(*book, *rule, applyToAll));
    }
    // Returns whether the entry was accepted; typeIntoCell applies the check, unlike
    // formula::enterCell.
    bool typeInto(const char* cell, const char* text) {
        const formula::CellPosition p = at(cell);
        return typeIntoCell(*book, 0, p.column, p.row, u16(text));
    }
    model::Sheet& sheet() { return book->sheet(0); }
    model::ValidationList& list() { return sheet().validations(); }
    std::vector<std::string> transcript() const { return host.transcript; }

    platform::HeadlessHost host;
};

// ---- the check on entry ---------------------------------------------------------------------

struct EntryCase {
    // Names the case for SCOPED_TRACE when it fails.
    const char* name;
    ValidationFields fields;
    const char* typed;
    bool accepted;
};

ValidationFields ignoringBlank(ValidationFields fields, bool on) {
    fields.ignoreBlank = on;
    return fields;
}

// A whole number from 1 to 5, both bounds included as the cases show.
const ValidationFields kWhole1To5 =
    bounded(ValidationType::Integer, ValidationOperator::Between, "1", "5");
// The bounds are given as formulas, which the fields accept beside plain numbers.
const ValidationFields kNotBetween =
    bounded(ValidationType::Integer, ValidationOperator::NotBetween, "=1", "=5");

// Each case types one text into B2 under one rule. The list cases reading cells use E1:E3, filled
// before each case with x, 5 and y. A custom rule passes only on a true result, so =1 fails;
// "=B2>10" sees the value being typed into B2; and a rule with no type accepts even an error
// formula.
const EntryCase kEntryCases[] = {
    {"whole accepts 3", kWhole1To5, "3", true},
    {"whole accepts the lower bound", kWhole1To5, "1", true},
    {"whole accepts the upper bound", kWhole1To5, "5", true},
    {"whole refuses 2.5", kWhole1To5, "2.5", false},
    {"whole refuses a date", kWhole1To5, "1/3/1900", false},
    {"whole refuses a text", kWhole1To5, "three", false},
    {"whole refuses a typed formula", kWhole1To5, "=3", false},
    {"whole refuses a number past 32 bits",
     bounded(ValidationType::Integer, ValidationOperator::Greater, "0"), "4294967296", false},
    {"not between accepts below", kNotBetween, "0", true},
    {"not between accepts above", kNotBetween, "6", true},
    {"not between refuses inside", kNotBetween, "3", false},
    {"not between refuses the lower bound", kNotBetween, "1", false},
    {"not between refuses the upper bound", kNotBetween, "5", false},
    {"decimal at its bound",
     bounded(ValidationType::Decimal, ValidationOperator::GreaterOrEqual, "2.5"), "2.5", true},
    {"decimal below its bound",
     bounded(ValidationType::Decimal, ValidationOperator::GreaterOrEqual, "2.5"), "2", false},
    {"date accepts a date", bounded(ValidationType::Date, ValidationOperator::Greater, "0"),
     "1/15/2020", true},
    {"date refuses a number", bounded(ValidationType::Date, ValidationOperator::Greater, "0"),
     "43845", false},
    {"text length within",
     bounded(ValidationType::TextLength, ValidationOperator::LessOrEqual, "3"), "abc", true},
    {"text length past", bounded(ValidationType::TextLength, ValidationOperator::LessOrEqual, "3"),
     "abcd", false},
    {"text length refuses a number",
     bounded(ValidationType::TextLength, ValidationOperator::LessOrEqual, "3"), "12", false},
    {"a bound that is no number refuses",
     bounded(ValidationType::Decimal, ValidationOperator::Greater, "=\"a\""), "1", false},
    {"typed list item", withSource(ValidationType::List, "a, b ,c"), "b", true},
    {"typed list is case-sensitive", withSource(ValidationType::List, "a, b ,c"), "B", false},
    {"typed list of numbers", withSource(ValidationType::List, "1,2,3"), "2", true},
    {"typed list of numbers refuses another", withSource(ValidationType::List, "1,2,3"), "4",
     false},
    {"list of cells, a text", withSource(ValidationType::List, "=$E$1:$E$3"), "x", true},
    {"list of cells, a number", withSource(ValidationType::List, "=$E$1:$E$3"), "5", true},
    {"list of cells, another text", withSource(ValidationType::List, "=$E$1:$E$3"), "z", false},
    {"custom one is not true", withSource(ValidationType::Custom, "=1"), "1", false},
    {"custom true", withSource(ValidationType::Custom, "1=1"), "x", true},
    {"custom sees the value in its cell", withSource(ValidationType::Custom, "=B2>10"), "11", true},
    {"custom sees the value in its cell, refusing", withSource(ValidationType::Custom, "=B2>10"),
     "9", false},
    {"ignore blank on", ignoringBlank(kWhole1To5, true), "", true},
    {"ignore blank off", ignoringBlank(kWhole1To5, false), "", false},
    {"any value", ValidationFields{}, "=1/0", true},
};

// Every case gets a fresh book and the same cells, so earlier entries cannot decide later ones.
TEST_F(Validation, EntriesAreCheckedAgainstTheRuleOfTheirCell) {
    for (const EntryCase& c : kEntryCases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        type("E1", "x");
        type("E2", "5");
        type("E3", "y");
        // B2 holds "old" so that a refused entry is seen to leave it.
        type("B2", "old");
        ValidationFields fields = c.fields;
        // The alert is off so a refusal neither calls the host nor leaves an error.
        fields.showError = false;
        validate("B2", "C3", fields);
        EXPECT_EQ(typeInto("B2", c.typed), c.accepted);
        EXPECT_FALSE(model::errorPending());
        // B2 still reads "old" exactly when the entry was refused.
        EXPECT_EQ(shown("B2") == "old", !c.accepted);
        EXPECT_TRUE(transcript().empty());
    }
}

// The value 9 gets into B2 before the rule exists; typing the same 9 again is still checked and
// refused.
TEST_F(Validation, AnUnchangedCellIsCheckedToo) {
    formula::enterCell(*book, 0, 1, 1, u"9"); // B2, stored past any check
    validate("B2", "B2", kWhole1To5);
    EXPECT_FALSE(typeInto("B2", "9"));
    // The refused entry leaves no step, so the last one is still the validation.
    EXPECT_EQ(history().undoLabel(), u"Undo Validation");
}

// ---- alerts ------------------------------------------------------------------------------------

struct AlertCase {
    const char* name;
    ValidationStyle style;
    const char* title;
    const char* message;
    // A scripted answer is what the host returns for the alert.
    const char* answer; // null: none scripted
    bool accepted;
    // The line expected in the transcript: kind, style, title, message and answer, separated by
    // tabs.
    const char* line;
};

// An empty title or message falls back to a default text; a warning adds " Continue?" to its
// message. Stop refuses with no answer scripted, yes and ok accept, and no and the cancel script
// refuse.
const AlertCase kAlertCases[] = {
    {"stop", ValidationStyle::Stop, "Size", "One to five only", nullptr, false,
     "alert\tstop\tSize\tOne to five only\tok"},
    {"stop with default texts", ValidationStyle::Stop, "", "", nullptr, false,
     "alert\tstop\tOstrel Vexa Spreadsheet\tThe value you entered is not valid.\tok"},
    {"warning answered yes", ValidationStyle::Warning, "", "Too big.", "yes", true,
     "alert\twarning\tOstrel Vexa Spreadsheet\tToo big. Continue?\tyes"},
    {"warning answered no", ValidationStyle::Warning, "", "Too big.", "no", false,
     "alert\twarning\tOstrel Vexa Spreadsheet\tToo big. Continue?\tno"},
    {"information answered ok", ValidationStyle::Information, "Note", "", "ok", true,
     "alert\tinfo\tNote\tThe value you entered is not valid.\tok"},
    {"information cancelled", ValidationStyle::Information, "Note", "", "@cancel", false,
     "alert\tinfo\tNote\tThe value you entered is not valid.\tcancel"},
};

TEST_F(Validation, ARefusedEntryRaisesTheAlertOfItsStyle) {
    for (const AlertCase& c : kAlertCases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        ValidationFields fields = kWhole1To5;
        fields.style = c.style;
        fields.errorTitle = u16(c.title);
        fields.errorMessage = u16(c.message);
        validate("B2", "B2", fields);
        if (c.answer)
            host.answers.push_back(u16(c.answer));
        EXPECT_EQ(typeInto("B2", "9"), c.accepted);
        // A refused entry leaves B2 empty, as it was before.
        EXPECT_EQ(shown("B2"), c.accepted ? "9" : "");
        EXPECT_EQ(transcript(), std::vector<std::string>{c.line});
        ASSERT_EQ(host.calls.size(), 1u);
        // Each validation style matches the host's alert style of the same value.
        EXPECT_EQ(host.calls[0].style, static_cast<platform::AlertStyle>(c.style));
        // Each scripted answer is taken exactly once.
        EXPECT_TRUE(host.answers.empty());
    }
}

// With the alert switched off the entry is refused without any call to the host or pending error.
TEST_F(Validation, WithTheAlertOffARefusalIsSilent) {
    ValidationFields fields = kWhole1To5;
    fields.showError = false;
    validate("B2", "B2", fields);
    EXPECT_FALSE(typeInto("B2", "9"));
    EXPECT_TRUE(host.calls.empty());
    EXPECT_FALSE(model::errorPending());
}

// ---- list sources and the dialog's fields
// --------------------------------------------------------

TEST_F(Validation, ATypedListKeepsItsTrimmedItems) {
    model::ValidationRule rule;
    // Spaces around each item are dropped and the empty-free items kept in order.
    ASSERT_TRUE(setListSource(*book, rule, u"  a, b ,c", true));
    EXPECT_TRUE(rule.has(model::kValidationExplicitList));
    EXPECT_EQ(rule.list, (std::vector<std::u16string>{u"a", u"b", u"c"}));
}

// A1 already holds a rule; each bad field below fails ruleFromFields with an error and must leave
// that rule and the history alone.
TEST_F(Validation, ABadSourceOrFieldIsReportedAndChangesNothing) {
    type("E1", "1");
    validate("A1", "A1", kWhole1To5);
    const struct {
        const char* name;
        ValidationFields fields;
        model::ErrorCode code;
    } cases[] = {
        {"only separators", withSource(ValidationType::List, " , ,  "),
         model::ErrorCode::InvalidListSource},
        {"two rows and two columns", withSource(ValidationType::List, "=E1:F2"),
         model::ErrorCode::InvalidListSource},
        {"no reference", withSource(ValidationType::List, "=1+1"),
         model::ErrorCode::InvalidListSource},
        {"a source that does not compile", withSource(ValidationType::List, "=E1:"),
         model::ErrorCode::InvalidListSource},
    };
    // A source with no items, one spanning two rows and two columns, one with no reference and one
    // that does not compile are each reported as an invalid list source.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model::clearError();
        selectWithActive("B2", "B2");
        EXPECT_FALSE(ruleFromFields(*book, startingRule(*book), c.fields).has_value());
        EXPECT_EQ(model::currentError(), c.code);
    }
    model::clearError();
    // A bound that does not compile also fails, reported with an error other than the list one.
    EXPECT_FALSE(
        ruleFromFields(*book, startingRule(*book),
                       bounded(ValidationType::Integer, ValidationOperator::Between, "1", "=2+"))
            .has_value());
    EXPECT_TRUE(model::errorPending());
    EXPECT_NE(model::currentError(), model::ErrorCode::InvalidListSource);
    model::clearError();
    // Nothing was applied, so there is still one entry and two steps.
    EXPECT_EQ(list().size(), 1);
    EXPECT_EQ(history().stepCount(), 2); // typing E1 and the first rule
}

TEST_F(Validation, FieldsBecomeTheRulesFlagsTextsAndFormulas) {
    // The bound has no '=' and is read as a formula relative to C3, the active cell.
    ValidationFields fields = bounded(ValidationType::Decimal, ValidationOperator::Less, "A1*2");
    fields.ignoreBlank = false;
    fields.style = ValidationStyle::Warning;
    fields.inputTitle = u"Price";
    // The message is 450 characters long and the rule keeps only the first 400.
    fields.inputMessage = std::u16string(450, u'm');
    selectWithActive("C3", "C3");
    const std::optional<model::ValidationRule> rule =
        ruleFromFields(*book, startingRule(*book), fields);
    ASSERT_TRUE(rule.has_value());
    EXPECT_EQ(rule->type(), ValidationType::Decimal);
    EXPECT_EQ(rule->op(), ValidationOperator::Less);
    EXPECT_EQ(rule->style(), ValidationStyle::Warning);
    EXPECT_FALSE(rule->has(model::kValidationIgnoreBlank));
    // A single-bound operator leaves the second formula without a handle.
    EXPECT_EQ(rule->formula2, model::kNoHandle);
    // An empty title is stored as no title at all.
    EXPECT_FALSE(rule->errorTitle.has_value());
    EXPECT_EQ(rule->inputMessage->size(), 400u);
    const auto text = formula::printFormula(model::formulaPool().code(rule->formula1),
                                            model::FormulaOrigin{2, 2, 0}, *book);
    EXPECT_EQ(u8(text.value_or(u"")), "=A1*2");
}

// A rule is turned back into fields: bounds and cell sources come back as formulas starting with
// '=', a typed list as its items joined by commas without spaces, a custom formula with '=' added,
// and switches and texts unchanged.
TEST_F(Validation, TheDialogShowsARulesFieldsAsTheyWereGiven) {
    ValidationFields texts = bounded(ValidationType::Decimal, ValidationOperator::Less, "A1*2");
    texts.ignoreBlank = false;
    texts.dropDown = false;
    texts.showError = false;
    texts.style = ValidationStyle::Information;
    texts.errorTitle = u"Price";
    texts.errorMessage = u"Too dear";
    texts.showInput = false;
    texts.inputTitle = u"Price";
    texts.inputMessage = u"Under twice A1";
    const struct {
        const char* name;
        ValidationFields fields;
        const char* first;
        const char* second;
    } cases[] = {
        {"two bounds", kWhole1To5, "=1", "=5"},
        {"one bound, switches and texts", texts, "=A1*2", ""},
        {"a typed list", withSource(ValidationType::List, " a, b ,c"), "a,b,c", ""},
        {"a list of cells", withSource(ValidationType::List, "=$E$1:$E$3"), "=$E$1:$E$3", ""},
        {"a formula", withSource(ValidationType::Custom, "B2>10"), "=B2>10", ""},
        {"any value", ValidationFields{}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        selectWithActive("C3", "C3");
        const std::optional<model::ValidationRule> rule =
            ruleFromFields(*book, startingRule(*book), c.fields);
        ASSERT_TRUE(rule.has_value());
        ValidationFields expected = c.fields;
        expected.field1 = u16(c.first);
        expected.field2 = u16(c.second);
        const ValidationFields shown = fieldsOfRule(*book, *rule);
        EXPECT_EQ(shown.type, expected.type);
        EXPECT_EQ(shown.op, expected.op);
        EXPECT_EQ(u8(shown.field1), c.first);
        EXPECT_EQ(u8(shown.field2), c.second);
        EXPECT_EQ(shown.ignoreBlank, expected.ignoreBlank);
        EXPECT_EQ(shown.dropDown, expected.dropDown);
        EXPECT_EQ(shown.showError, expected.showError);
        EXPECT_EQ(shown.style, expected.style);
        EXPECT_EQ(shown.errorTitle, expected.errorTitle);
        EXPECT_EQ(shown.errorMessage, expected.errorMessage);
        EXPECT_EQ(shown.showInput, expected.showInput);
        EXPECT_EQ(shown.inputTitle, expected.inputTitle);
        EXPECT_EQ(shown.inputMessage, expected.inputMessage);
    }
}

// For each type and operator the criteria page shows the operator only for comparing types, one
// label for a single-value operator and two for between and not between, and the drop-down switch
// only for lists; a rule of any value shows nothing.
TEST_F(Validation, TheCriteriaPageShowsTheControlsOfItsTypeAndOperator) {
    const struct {
        ValidationType type;
        ValidationOperator op;
        bool operatorShown;
        const char* first;
        const char* second;
        bool ignoreBlank;
        bool dropDown;
    } cases[] = {
        {ValidationType::Any, ValidationOperator::Between, false, "", "", false, false},
        {ValidationType::Integer, ValidationOperator::Between, true, "&Minimum:", "Ma&ximum:", true,
         false},
        {ValidationType::TextLength, ValidationOperator::NotBetween, true,
         "&Minimum:", "Ma&ximum:", true, false},
        {ValidationType::Decimal, ValidationOperator::Greater, true, "&Value:", "", true, false},
        {ValidationType::Date, ValidationOperator::Between, true,
         "&Start date:", "&End date:", true, false},
        {ValidationType::Date, ValidationOperator::Equal, true, "&Value:", "", true, false},
        {ValidationType::Time, ValidationOperator::NotBetween, true,
         "&Start time:", "&End time:", true, false},
        {ValidationType::List, ValidationOperator::Less, false, "&Source:", "", true, true},
        {ValidationType::Custom, ValidationOperator::Between, false, "&Formula:", "", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(u8(kValidationTypeNames[static_cast<std::size_t>(c.type)]) + " " +
                     u8(kValidationOperatorNames[static_cast<std::size_t>(c.op)]));
        const CriteriaControls controls = criteriaControls(c.type, c.op);
        EXPECT_EQ(controls.operatorShown, c.operatorShown);
        EXPECT_EQ(u8(std::u16string(controls.firstLabel)), c.first);
        EXPECT_EQ(u8(std::u16string(controls.secondLabel)), c.second);
        EXPECT_EQ(controls.ignoreBlankShown, c.ignoreBlank);
        EXPECT_EQ(controls.dropDownShown, c.dropDown);
    }
}

// ---- the command and its undo step ------------------------------------------------------------

TEST_F(Validation, EqualRulesShareAndApplyToAllChangesBoth) {
    // Two equal rules end up as one rule shared by two entries.
    validate("A1", "A2", kWhole1To5);
    validate("C1", "C2", kWhole1To5);
    ASSERT_EQ(list().size(), 2);
    EXPECT_EQ(list().shareCount(0), 2);

    // With applyToAll, changing C1:C2 to 1..9 changes the shared rule, so A1 now takes 7 too.
    validate("C1", "C2", bounded(ValidationType::Integer, ValidationOperator::Between, "1", "9"),
             true);
    EXPECT_TRUE(typeInto("A1", "7"));
    EXPECT_TRUE(typeInto("C1", "8"));

    ASSERT_TRUE(history().undo(*book)); // C1
    ASSERT_TRUE(history().undo(*book)); // A1
    // Three undos: the two accepted entries, then the change of both ranges.
    ASSERT_TRUE(history().undo(*book)); // the change of both
    EXPECT_EQ(list().size(), 2);
    EXPECT_EQ(list().shareCount(0), 2);
    // Back to 1..5, so 7 is refused in both entries again.
    EXPECT_FALSE(typeInto("A1", "7"));
    EXPECT_FALSE(typeInto("C2", "7"));
}

// A1:D4 covers B2:C3 entirely and D4:E4 only in part.
TEST_F(Validation, TheValidationStepIsUndoneAndRedone) {
    validate("B2", "C3", kWhole1To5);
    validate("D4", "E4", withSource(ValidationType::List, "x,y"));
    validate("A1", "D4", bounded(ValidationType::Decimal, ValidationOperator::Greater, "0"));
    // The entry inside went; the list, only overlapping, stays behind the new entry.
    ASSERT_EQ(list().size(), 2);
    EXPECT_EQ(list()[0].range, range("D4", "E4"));
    EXPECT_EQ(list()[1].range, range("A1", "D4"));
    EXPECT_EQ(history().undoLabel(), u"Undo Validation");

    ASSERT_TRUE(history().undo(*book));
    ASSERT_EQ(list().size(), 2);
    EXPECT_EQ(list()[0].range, range("B2", "C3"));
    EXPECT_EQ(list()[0].rule->type(), ValidationType::Integer);
    EXPECT_EQ(list()[1].range, range("D4", "E4"));
    // Undo also restores the selection the command was given.
    EXPECT_EQ(sheet().view().selection, range("A1", "D4"));

    ASSERT_TRUE(history().undo(*book));
    ASSERT_TRUE(history().undo(*book));
    EXPECT_TRUE(list().empty());
    // Three redos bring back all three commands, the last with its Decimal rule.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(history().redo(*book));
    ASSERT_EQ(list().size(), 2);
    EXPECT_EQ(list()[1].rule->type(), ValidationType::Decimal);
}

// A rule built by hand, with 300 items of 200 characters, an empty title kept distinct from none
// and an unused flag bit, goes into a program with a custom rule and must come out equal.
TEST_F(Validation, ARulesValuesSurviveTheProgramThatCarriesThem) {
    model::ValidationRule rule;
    ASSERT_TRUE(setListSource(*book, rule, u"one,two", false));
    // The list is emptied and refilled so that the recorded values are large.
    rule.list->clear();
    for (int i = 0; i < 300; ++i)
        rule.list->push_back(std::u16string(200, static_cast<char16_t>(u'a' + i % 26)));
    rule.errorTitle = u"";
    rule.inputMessage = u"Pick one";
    rule.flags |= 0x80000000u; // a bit nobody uses comes back too
    model::ValidationRule custom;
    custom.setType(ValidationType::Custom);
    custom.setFormula1(formula::compileToPool(u"=A1>1", *book, formula::CompileOptions{}));

    ProgramBuilder builder;
    recordAddValidation(builder, 0, range("A1", "B2"), rule);
    recordAddValidation(builder, 1, range("D1", "D1"), custom);
    const Program program = builder.finish();
    ASSERT_FALSE(program.empty());
    ASSERT_TRUE(formula::evaluator().runProgram(*book, program.code()));
    ASSERT_EQ(list().size(), 2);
    // Both rules land in the first sheet's list, in the order they were recorded.
    EXPECT_EQ(*list()[0].rule, rule);
    EXPECT_EQ(*list()[1].rule, custom);
    EXPECT_EQ(list()[1].range, range("D1", "D1"));
}

// Snapshots the rules of B1:C2, changes them, and runs the snapshot to put back both entries and
// their ranges.
TEST_F(Validation, ASnapshotRestoresTheRulesOfItsRectangle) {
    validate("A1", "C3", kWhole1To5);
    validate("B2", "B2", withSource(ValidationType::List, "x"));
    const std::vector<model::ValidationEntry> before = list().entries();
    select("B1", "C2");
    ProgramBuilder builder;
    recordSnapshot(builder, *book);
    const Program restore = builder.finish();

    // Cuts the selection out of both entries and adds a default rule at C2, so the restore has
    // something to undo.
    list().cut(range("B1", "C2"));
    list().add(model::ValidationRule{}, range("C2", "C2"), list().size());
    ASSERT_TRUE(formula::evaluator().runProgram(*book, restore.code()));
    ASSERT_EQ(list().size(), 2);
    EXPECT_EQ(list()[0].range, range("A1", "C3"));
    EXPECT_EQ(*list()[0].rule, *before[0].rule);
    EXPECT_EQ(list()[1].range, range("B2", "B2"));
    EXPECT_EQ(*list()[1].rule, *before[1].rule);
}

// ---- drop-down, input message, extending ------------------------------------------------------

TEST_F(Validation, TheDropDownOffersTheItemsOfTheCellsList) {
    // E2 stays empty and E3 holds 2.50 typed as a number, so the items read from the cells are x,
    // an empty item and 2.5.
    type("E1", "x");
    type("E3", "2.50");
    ValidationFields typed = withSource(ValidationType::List, "a, b ,c");
    typed.inputMessage = u"Choose";
    validate("A1", "A1", typed);
    ValidationFields cells = withSource(ValidationType::List, "=$E$1:$E$3");
    cells.dropDown = false;
    validate("B1", "B1", cells);

    selectWithActive("A1", "A1");
    EXPECT_EQ(dropDownItems(*book), (std::vector<std::u16string>{u"a", u"b", u"c"}));
    EXPECT_TRUE(hasDropDown(*book, 0, 0));
    EXPECT_TRUE(hasInputMessage(*book, 0, 0));
    selectWithActive("B1", "B1");
    EXPECT_EQ(dropDownItems(*book), (std::vector<std::u16string>{u"x", u"", u"2.5"}));
    // B1's list has its drop-down off and no input message.
    EXPECT_FALSE(hasDropDown(*book, 0, 1));
    EXPECT_FALSE(hasInputMessage(*book, 0, 1));
    // A cell with no rule has no drop-down.
    EXPECT_FALSE(hasDropDown(*book, 5, 5));
}

// A1 has a whole-number rule, C1:D1 a list, and B3 a list that extending must remove.
TEST_F(Validation, ExtendingCarriesTheFirstRowsRulesDown) {
    validate("A1", "A1", kWhole1To5);
    validate("C1", "D1", withSource(ValidationType::List, "x"));
    validate("B3", "B3", withSource(ValidationType::List, "gone"));
    // True extends down: each column takes the rule of its cell in the first row, so A grows to
    // A3, column C gets a new entry for C2:C3 and B3, under an empty B1, loses its rule.
    extendValidation(sheet(), range("A1", "C3"), true);
    ASSERT_EQ(list().size(), 3);
    EXPECT_EQ(list()[0].range, range("A1", "A3"));
    EXPECT_EQ(list()[1].range, range("C1", "D1"));
    EXPECT_EQ(list()[2].range, range("C2", "C3"));

    // False extends across from the first column, so B1 takes A1's whole-number rule.
    extendValidation(sheet(), range("A1", "B1"), false);
    EXPECT_EQ(list()[list().ruleAt(1, 0)].rule->type(), ValidationType::Integer);
}

} // namespace
} // namespace vexa::editing
