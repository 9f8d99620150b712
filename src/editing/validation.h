#pragma once
// Data validation as cell entry and the editing commands see it: the check of an entered
// value against the rule of its cell, the alert that a refused value raises, the list a
// drop-down offers, the Data Validation command and the undo operations 244 to 249 that
// carry its changes. The rule and a sheet's list of rules are the model's (model/validation.h).
// Bounds, list references and custom formulas count from the active cell of the sheet.

#include "editing.h"

#include "model/validation.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::editing {

// ---- checking entries --------------------------------------------------------------------------

// Sets the list of a List rule from the text of a source field: items split at the locale's
// list separator, or a formula when the text starts with "=". With check a formula must give a
// reference one row high or one column wide. False, with code 56 pending, when the source
// gives no item or no such reference; the rule may then be half changed.
bool setListSource(model::Workbook& book, model::ValidationRule& rule, std::u16string_view text,
                   bool check);

// Whether the rule of the sheet's entry allows the value that cell entry produced (a typed
// formula is a FormulaLink and is refused by every type but Any value and Custom).
bool checkValue(model::Workbook& book, int sheet, int entry, const model::CellValue& value);

// The check of cell entry for a cell of the active sheet: true when no rule covers the cell,
// when the rule allows the value, or when the user lets a Warning or Information alert pass.
// A refusal sets no error code: the alert (or, with the alert off, nothing) has told the user.
bool validateEntry(model::Workbook& book, int row, int column, const model::CellValue& value);

// For the cell of the active sheet: a List rule with its drop-down on; a rule that shows an
// input message and has one.
bool hasDropDown(const model::Workbook& book, int row, int column);
bool hasInputMessage(const model::Workbook& book, int row, int column);

// The texts the drop-down of the active cell offers, unsorted: the trimmed items of a typed
// list, or the display texts of the referenced cells column by column (down to the sheet's
// last row). Empty when the cell has no list.
std::vector<std::u16string> dropDownItems(model::Workbook& book);

// Fill Down (down) and Fill Right: the rules of the selection's first row (column) cover the
// rest of the selection.
void extendValidation(model::Sheet& sheet, const model::RangeRef& selection, bool down);

// ---- the Data Validation command ----------------------------------------------------------------

// How many characters the dialog's titles, messages and formula fields keep.
inline constexpr std::size_t kValidationTitleLength = 100;
inline constexpr std::size_t kValidationMessageLength = 400;
inline constexpr std::size_t kValidationFieldLength = 500;

// What the three pages of the dialog hold. Empty texts are absent ones; longer texts are cut
// to the lengths above.
struct ValidationFields {
    model::ValidationType type = model::ValidationType::Any;
    model::ValidationOperator op = model::ValidationOperator::Between;
    std::u16string field1; // the source, the first bound or the formula
    std::u16string field2; // the second bound of between and not between
    bool ignoreBlank = true;
    bool dropDown = true;
    bool showError = true;
    model::ValidationStyle style = model::ValidationStyle::Stop;
    std::u16string errorTitle;
    std::u16string errorMessage;
    bool showInput = true;
    std::u16string inputTitle;
    std::u16string inputMessage;
};

// The entries of the dialog's type, operator and style boxes, in the order of their values.
inline constexpr std::array<std::u16string_view, 8> kValidationTypeNames = {
    u"Any value", u"Integer", u"Decimal", u"List", u"Date", u"Time", u"Text length", u"Custom"};
inline constexpr std::array<std::u16string_view, 8> kValidationOperatorNames = {
    u"between", u"not between", u"=", u"<>", u">", u"<", u">=", u"<="};
inline constexpr std::array<std::u16string_view, 3> kValidationStyleNames = {u"Stop", u"Warning",
                                                                             u"Information"};

// What the criteria page shows for a type and an operator: the operator box, the labels of the
// two fields (an empty label hides its field) and the two switches.
struct CriteriaControls {
    bool operatorShown = false;
    std::u16string_view firstLabel;
    std::u16string_view secondLabel;
    bool ignoreBlankShown = false;
    bool dropDownShown = false;
};
CriteriaControls criteriaControls(model::ValidationType type, model::ValidationOperator op);

// The rule the dialog starts from: a copy of the rule of the entry holding the whole selection
// of the active sheet, or a new rule.
model::ValidationRule startingRule(const model::Workbook& book);
// What the dialog shows of a rule: a typed list's items joined by the list separator, each
// formula as the printer gives it at the active cell, the switches and texts as they are.
ValidationFields fieldsOfRule(const model::Workbook& book, const model::ValidationRule& rule);
// Writes the fields into a copy of the starting rule, compiling the formula fields as cell
// formulas at the active cell ("=" put in front when missing). None, changing nothing, with
// the compiler's code or code 56 pending.
std::optional<model::ValidationRule> ruleFromFields(model::Workbook& book,
                                                    const model::ValidationRule& start,
                                                    const ValidationFields& fields);
// Gives the active sheet's selection the rule as one undo step "Validation". With
// applyToAllSame the rule of the entry holding the selection changes for every entry that
// shares it. Entries inside the selection go; entries that only meet it stay behind the new
// one. False when the step could not be recorded (code 15).
bool applyValidation(model::Workbook& book, const model::ValidationRule& rule, bool applyToAllSame);

// ---- undo operations --------------------------------------------------------------------------

// Writes what adds an entry with the rule at the index (244) or gives the entry at the index
// the rule (246; the range names the entry the program expects there).
void recordAddValidation(ProgramBuilder& program, int index, const model::RangeRef& range,
                         const model::ValidationRule& rule);
void recordReplaceValidation(ProgramBuilder& program, int index, const model::RangeRef& range,
                             const model::ValidationRule& rule);
// Installs the handlers of 244 to 249; installUndoOperations calls it.
void installValidationOperations();

} // namespace vexa::editing
