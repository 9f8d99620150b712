/*
 * Turns compiled byte code back into formula text. Printer first walks the code forward to record
 * where each instruction starts, then reads those starts from the last one, because in
 * reverse-Polish code the final instruction is the outermost operation. level and binary mirror
 * the parser's precedence levels: each takes an operator of its level from the end and prints its
 * operands, the right one first, while primary and call print operands and function calls. Nesting
 * depth and output length are bounded, and exceeding either sets FormulaTooComplex instead of
 * returning text.
 */
#include "printer.h"

#include "function_table.h"
#include "operators.h"
#include "reference.h"

#include <vector>

namespace vexa::formula {
namespace {

// Code from files is not trusted to be shallow; beyond this the text is refused as too complex.
constexpr int kMaxDepth = 400;

// The text of an operator of the level, or null when the opcode is none there.
const char16_t* operatorText(Opcode opcode, Precedence level) {
    // Matching the level means each level takes only its own operators and leaves the rest to the
    // levels below it.
    const OperatorRule* rule = operatorRule(opcode);
    return rule && rule->level == level ? rule->text.data() : nullptr;
}

bool isBinaryOperator(Opcode opcode) {
    const OperatorRule* rule = operatorRule(opcode);
    // Levels up to Power are the binary ones; percent and sign come after them.
    return rule && rule->level <= Precedence::Power;
}

std::u16string quotedText(std::u16string_view text) {
    // Quotes inside the text are doubled, so a"b prints as "a""b".
    std::u16string quoted = u"\"";
    for (char16_t c : text) {
        quoted += c;
        if (c == u'"')
            quoted += u'"';
    }
    return quoted + u"\"";
}

// Whether joining two operands with the date separator would let a number near the end of
// the left one start a date literal that runs into the right one ("1/2" and "3" read back as
// the date 1/2/03).
bool joinsIntoDate(std::u16string_view left, std::u16string_view joined) {
    const char16_t decimal = display::localeSettings().decimalSeparator;
    // A digit starts a token only when the character before it is not part of a name, a "$" or the
    // decimal separator. Each such digit in left is tried as the start of a date in the joined
    // text, and a date that is invalid or that ends past left's end means the operator would be
    // swallowed.
    for (std::size_t start = 0; start < left.size(); ++start) {
        const bool tokenStart =
            start == 0 || !(isNameCharacter(left[start - 1]) || left[start - 1] == u'$' ||
                            left[start - 1] == decimal);
        if (!isDigit(left[start]) || !tokenStart)
            continue;
        const display::DateTimeLiteral date = display::readDateTimeLiteral(joined, start, decimal);
        const bool runsIn = date.status == display::LiteralStatus::Invalid ||
                            (date.status == display::LiteralStatus::Read && date.end > left.size());
        if (runsIn)
            return true;
    }
    return false;
}

// Reads the code backwards, one instruction at a time, and builds each operand's text.
class Printer {
public:
    Printer(std::span<const std::uint8_t> code, const FormulaOrigin& origin,
            const model::Workbook& book)
        : code_(code), origin_(origin), book_(book),
          listSeparator_(display::localeSettings().listSeparator) {
        // Records the start of each instruction; current_ begins at the last one, and at -1 for
        // empty code.
        walkCode(code, [&](Opcode, std::size_t at) { starts_.push_back(at); });
        current_ = static_cast<int>(starts_.size()) - 1;
    }

    std::optional<std::u16string> run() {
        std::u16string text = u"=" + level(Precedence::Comparison);
        // Too complex covers both deep nesting and text longer than kMaxFormulaText.
        if (tooComplex_ || text.size() > kMaxFormulaText) {
            model::setError(model::ErrorCode::FormulaTooComplex);
            return std::nullopt;
        }
        return text;
    }

private:
    bool exhausted() const { return current_ < 0; }
    Opcode opcode() const { return static_cast<Opcode>(code_[starts_[current_]]); }
    std::size_t operandAt() const { return starts_[current_] + 1; }
    template <class T> T operand() const { return readOperand<T>(code_, operandAt()); }

    std::u16string level(Precedence at);
    std::u16string binary(Precedence at);
    std::u16string primary();
    std::u16string call();

    std::span<const std::uint8_t> code_;
    FormulaOrigin origin_;
    const model::Workbook& book_;
    char16_t listSeparator_;
    std::vector<std::size_t> starts_;
    int current_ = -1;
    int depth_ = 0;
    bool tooComplex_ = false;
};

std::u16string Printer::level(Precedence at) {
    // Once the limit is hit, tooComplex_ stays set and every later call returns empty text at
    // once.
    if (tooComplex_ || ++depth_ > kMaxDepth) {
        tooComplex_ = true;
        --depth_;
        return {};
    }
    std::u16string text;
    if (at <= Precedence::Power) {
        text = binary(at);
    } else if (at == Precedence::Percent) {
        // Percent is postfix, so reading in reverse meets its operator before its operand; the
        // operand is printed at the same level so that %% stacks.
        if (const char16_t* percent = exhausted() ? nullptr : operatorText(opcode(), at)) {
            --current_;
            text = level(Precedence::Percent) + percent;
        } else {
            text = level(Precedence::Sign);
        }
    } else if (at == Precedence::Sign) {
        // A sign comes before its operand in text but after it in code, so the sign is taken first
        // and its operand printed next.
        if (const char16_t* sign = exhausted() ? nullptr : operatorText(opcode(), at)) {
            --current_;
            text = sign + level(Precedence::Sign);
        } else {
            text = level(Precedence::Primary);
        }
    } else {
        text = primary();
    }
    --depth_;
    return text;
}

// Left-associative levels: the last operator of the level is the outermost, so its right
// operand is printed first, then the rest of the chain to its left.
std::u16string Printer::binary(Precedence at) {
    const auto next = static_cast<Precedence>(static_cast<int>(at) + 1);
    if (exhausted())
        return level(next);
    const char16_t* text = operatorText(opcode(), at);
    if (!text)
        return level(next);
    const Opcode op = opcode();
    // For 1-2-3, coded 1 2 - 3 -, the last "-" is taken, the right operand is 3, and the recursion
    // at this level prints 1-2 as the left operand, giving 1-2-3.
    --current_;
    const std::u16string right = level(next);
    const std::u16string left = level(at);
    // An operator written with the date separator must not join numbers into a date.
    const char16_t dateSeparator = display::localeSettings().dateSeparator;
    // Only the operator written with the regional date separator can merge its neighbours into a
    // date, so only that operator is tested.
    const bool dateOperator = (op == Opcode::Divide && dateSeparator == u'/') ||
                              (op == Opcode::Subtract && dateSeparator == u'-');
    const std::u16string joined = left + text + right;
    if (dateOperator && joinsIntoDate(left, joined))
        return u"(" + left + u")" + text + right;
    return joined;
}

std::u16string Printer::primary() {
    if (exhausted())
        return u"!!Err";
    const Opcode op = opcode();
    // Code converted from files may nest a lower-precedence operation as a right operand
    // without a parentheses marker; printing it in parentheses keeps its meaning.
    if (isBinaryOperator(op))
        return u"(" + level(Precedence::Comparison) + u")";
    if (op == Opcode::Call)
        return call();
    std::u16string text;
    switch (op) {
    case Opcode::Number:
        text = display::valueToText(model::CellValue::number(operand<double>()));
        break;
    case Opcode::DateTime:
        text = display::dateToText(operand<double>());
        break;
    case Opcode::Text:
        text = quotedText(model::stringPool().text(operand<std::int32_t>()));
        break;
    case Opcode::Boolean:
        text = operand<std::uint8_t>() ? u"true" : u"false";
        break;
    case Opcode::ErrorValue:
        text = model::errorValueText(operand<std::uint16_t>());
        break;
    case Opcode::InvalidQualifiedCell:
    case Opcode::InvalidQualifiedRange:
    case Opcode::InvalidCell:
    case Opcode::InvalidRange:
        text = u"!!Ref";
        break;
    case Opcode::CellReference:
        appendCellText(text, operand<CellRef>(), origin_);
        break;
    case Opcode::RangeReference:
        appendRangeText(text, operand<RangeRef>(), origin_);
        break;
    case Opcode::QualifiedCell:
    case Opcode::QualifiedRange: {
        const auto ref = operand<QualifiedRef>();
        appendSheetPrefixText(text, book_, ref);
        if (op == Opcode::QualifiedCell)
            appendCellText(text, ref.area.first, origin_);
        else
            appendRangeText(text, ref.area, origin_);
        break;
    }
    case Opcode::Name: {
        const int index = operand<std::uint16_t>();
        // An index beyond the workbook's names prints as !!Err.
        text = index < book_.nameCount() ? book_.name(index).name : u"!!Err";
        break;
    }
    case Opcode::Parentheses:
        // The marker is skipped first, and its operand is then printed inside brackets.
        --current_;
        return u"(" + level(Precedence::Comparison) + u")";
    default:
        text = u"!!Err";
        break;
    }
    --current_;
    return text;
}

std::u16string Printer::call() {
    const int index = operand<std::uint16_t>();
    // The count byte follows the 16-bit function index.
    int count = readOperand<std::uint8_t>(code_, operandAt() + 2), jumpForm = 0;
    if (index == static_cast<int>(FunctionId::If) && count > kJumpFormCount) {
        count -= kJumpFormCount;
        jumpForm = 1;
    }
    --current_;
    const FunctionEntry* entry = index < kFunctionCount ? &functionEntry(index) : nullptr;
    std::u16string arguments;
    for (int k = 0; k < count && !tooComplex_; ++k) {
        // In the jump form, Jump and JumpIfFalse instructions sit between the arguments and are
        // skipped before each one.
        while (jumpForm && !exhausted() &&
               (opcode() == Opcode::Jump || opcode() == Opcode::JumpIfFalse))
            --current_;
        const std::u16string argument = level(Precedence::Comparison);
        // Arguments come out last first, so each one is placed in front of those already printed.
        arguments = k == 0 ? argument : argument + listSeparator_ + arguments;
    }
    // An index outside the table, or an entry without a name, prints as !!Err.
    const std::u16string name = entry && entry->name ? model::utf16FromUtf8(entry->name) : u"!!Err";
    return name + u"(" + arguments + u")";
}

} // namespace

std::optional<std::u16string> printFormula(std::span<const std::uint8_t> code,
                                           const FormulaOrigin& origin,
                                           const model::Workbook& book) {
    return Printer(code, origin, book).run();
}

} // namespace vexa::formula
