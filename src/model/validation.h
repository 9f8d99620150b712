#pragma once
// Data-validation rules and a sheet's list of them. A rule says what cell entry may store in
// the cells of its ranges; several entries of the list may share one rule, so that changing
// the rule through one entry changes it for all of them. Later entries win over earlier ones
// that cover the same cells.

#include "value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vexa::model {

enum class ValidationType : std::uint8_t {
    Any = 0,
    Integer = 1,
    Decimal = 2,
    List = 3,
    Date = 4,
    Time = 5,
    TextLength = 6,
    Custom = 7,
};

enum class ValidationStyle : std::uint8_t { Stop = 0, Warning = 1, Information = 2 };

enum class ValidationOperator : std::uint8_t {
    Between = 0,
    NotBetween = 1,
    Equal = 2,
    NotEqual = 3,
    Greater = 4,
    Less = 5,
    GreaterOrEqual = 6,
    LessOrEqual = 7,
};

// The option word of a rule: the layout of the options of an Excel DV record, so that files
// carry it unchanged, bits this program does not use included.
inline constexpr std::uint32_t kValidationTypeMask = 0x0000000F;
inline constexpr std::uint32_t kValidationStyleMask = 0x00000070;
inline constexpr int kValidationStyleShift = 4;
inline constexpr std::uint32_t kValidationExplicitList = 0x00000080;
inline constexpr std::uint32_t kValidationIgnoreBlank = 0x00000100;
inline constexpr std::uint32_t kValidationNoDropDown = 0x00000200;
inline constexpr std::uint32_t kValidationShowInput = 0x00040000;
inline constexpr std::uint32_t kValidationShowError = 0x00080000;
inline constexpr std::uint32_t kValidationOperatorMask = 0x00F00000;
inline constexpr int kValidationOperatorShift = 20;
// A new rule: any value, Stop, between, ignore blank, with its drop-down, input message and
// error alert on.
inline constexpr std::uint32_t kNewRuleFlags =
    kValidationIgnoreBlank | kValidationShowInput | kValidationShowError;

// A rule. The two formulas are FormulaPool handles of compiled code (kNoHandle when absent);
// the rule holds one reference of each, so copies share the code and a copy is released
// with the rule. Absent texts and an absent list differ from empty ones.
struct ValidationRule {
    std::uint32_t flags = kNewRuleFlags;
    std::optional<std::u16string> inputTitle;
    std::optional<std::u16string> errorTitle;
    std::optional<std::u16string> inputMessage;
    std::optional<std::u16string> errorMessage;
    std::int32_t formula1 = kNoHandle;
    std::int32_t formula2 = kNoHandle;
    std::optional<std::vector<std::u16string>> list;

    ValidationRule() = default;
    ValidationRule(const ValidationRule& other);
    ValidationRule& operator=(const ValidationRule& other);
    ValidationRule(ValidationRule&& other) noexcept;
    ValidationRule& operator=(ValidationRule&& other) noexcept;
    ~ValidationRule();

    ValidationType type() const { return static_cast<ValidationType>(flags & kValidationTypeMask); }
    void setType(ValidationType type);
    ValidationStyle style() const {
        return static_cast<ValidationStyle>((flags & kValidationStyleMask) >>
                                            kValidationStyleShift);
    }
    void setStyle(ValidationStyle style);
    ValidationOperator op() const {
        return static_cast<ValidationOperator>((flags & kValidationOperatorMask) >>
                                               kValidationOperatorShift);
    }
    void setOperator(ValidationOperator op);
    bool has(std::uint32_t bit) const { return (flags & bit) != 0; }
    void set(std::uint32_t bit, bool on) { flags = on ? flags | bit : flags & ~bit; }

    // Takes over one reference of a code handle (kNoHandle clears), releasing the old one.
    void setFormula1(std::int32_t code);
    void setFormula2(std::int32_t code);

    // Equal flags, texts, formula bytes and list items.
    friend bool operator==(const ValidationRule& a, const ValidationRule& b);
};

struct ValidationEntry {
    std::shared_ptr<ValidationRule> rule;
    RangeRef range;
};

// The validation list of a sheet.
class ValidationList {
public:
    int size() const { return static_cast<int>(entries_.size()); }
    bool empty() const { return entries_.empty(); }
    const ValidationEntry& operator[](int index) const {
        return entries_[static_cast<std::size_t>(index)];
    }
    const std::vector<ValidationEntry>& entries() const { return entries_; }

    // The last entry whose range holds the whole range, or -1.
    int ruleAt(const RangeRef& range) const;
    int ruleAt(int column, int row) const;
    // How many entries use the entry's rule.
    int shareCount(int index) const;

    // Inserts an entry at the index (clamped to the list). An equal rule already in the list
    // is shared instead of keeping a copy of the given one.
    void add(const ValidationRule& rule, const RangeRef& range, int index);
    // Inserts an entry that shares the rule of an existing entry.
    void addShared(int ruleOf, const RangeRef& range, int index);
    void remove(int index);
    // Changes the entry's rule in place, for every entry that shares it.
    void replaceRule(int index, const ValidationRule& rule);
    // Takes the rectangle out of every range: an entry inside it goes, an entry that meets it
    // is replaced (at its own position, so which rule wins never changes) by the up to four
    // pieces around the rectangle.
    void cut(const RangeRef& rectangle);
    // Merges entries of the same rule whose ranges touch along a whole side into the earlier
    // one. A pair is joined only when no entry between the two meets the later one's range,
    // so that a rule never moves in front of one that won over it.
    void join();
    // Rows (rows = true) or columns [at, at + count) were inserted (count > 0) or deleted
    // (count < 0). Ranges inside a deleted band go; ranges pushed past the grid are cut to it.
    void shift(bool rows, int at, int count);
    void clear() { entries_.clear(); }

private:
    std::shared_ptr<ValidationRule> sharedEqual(const ValidationRule& rule) const;
    std::vector<ValidationEntry> entries_;
};

} // namespace vexa::model
