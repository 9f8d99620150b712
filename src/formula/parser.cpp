#include "parser.h"

#include "function_table.h"
#include "printer.h"
#include "tokenizer.h"

namespace vexa::formula {
namespace {

using model::ErrorCode;

// Nesting beyond this (parentheses, arguments) is refused as too complex, so that no text can
// exhaust the machine stack; the evaluator could not run such a formula anyway.
constexpr int kMaxNesting = 400;

constexpr int kIfIndex = static_cast<int>(FunctionId::If);

class Parser {
public:
    Parser(std::u16string_view text, model::Workbook& book, const CompileOptions& options)
        : tokens_(text, book, options) {
        code_.reserve(2048);
    }

    CompileResult run();

private:
    bool failed() const { return model::errorPending(); }
    void fail(ErrorCode code) { model::setError(code); }
    const Token& token() const { return tokens_.current(); }
    bool atOperator(Operator op) const {
        return token().kind == TokenKind::Operator && token().op == op;
    }

    void emit(Opcode opcode) { code_.push_back(static_cast<std::uint8_t>(opcode)); }
    template <class T> void emitOperand(const T& value) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
        code_.insert(code_.end(), bytes, bytes + sizeof value);
    }
    void patchJump(std::size_t at, std::size_t offset) {
        writeOperand(std::span(code_), at + 1, static_cast<std::int16_t>(offset));
    }

    void expression();
    void comparison();
    void concatenation();
    void additive();
    void multiplicative();
    void power();
    void percent();
    void sign();
    void primary();
    void parenthesised();
    void qualifiedReference();
    void functionCall(int index);
    int arguments(int index);
    void ifCall();

    Tokenizer tokens_;
    std::vector<std::uint8_t> code_;
    int depth_ = 0;
};

CompileResult Parser::run() {
    CompileResult result;
    tokens_.next();
    expression();
    if (!failed() && token().kind != TokenKind::End)
        fail(ErrorCode::UnexpectedToken);
    emit(Opcode::End);
    if (failed()) {
        releaseCodeContents(code_);
        result.errorOffset = static_cast<int>(tokens_.tokenStart());
        return result;
    }
    result.code = std::move(code_);
    return result;
}

// expression := comparison
void Parser::expression() {
    if (failed())
        return;
    if (++depth_ > kMaxNesting)
        fail(ErrorCode::FormulaTooComplex);
    else
        comparison();
    --depth_;
}

// comparison := concatenation { ("=" | "<" | ">" | "<=" | ">=" | "<>") concatenation }
void Parser::comparison() {
    concatenation();
    for (;;) {
        if (failed() || token().kind != TokenKind::Operator)
            return;
        Opcode opcode;
        switch (token().op) {
        case Operator::Equal: opcode = Opcode::Equal; break;
        case Operator::Less: opcode = Opcode::Less; break;
        case Operator::Greater: opcode = Opcode::Greater; break;
        case Operator::LessOrEqual: opcode = Opcode::LessOrEqual; break;
        case Operator::GreaterOrEqual: opcode = Opcode::GreaterOrEqual; break;
        case Operator::NotEqual: opcode = Opcode::NotEqual; break;
        default: return;
        }
        tokens_.next();
        concatenation();
        emit(opcode);
    }
}

// concatenation := additive { "&" additive }
void Parser::concatenation() {
    additive();
    while (!failed() && atOperator(Operator::Ampersand)) {
        tokens_.next();
        additive();
        emit(Opcode::Concatenate);
    }
}

// additive := multiplicative { ("+" | "-") multiplicative }
void Parser::additive() {
    multiplicative();
    while (!failed() && (atOperator(Operator::Plus) || atOperator(Operator::Minus))) {
        const Opcode opcode = atOperator(Operator::Plus) ? Opcode::Add : Opcode::Subtract;
        tokens_.next();
        multiplicative();
        emit(opcode);
    }
}

// multiplicative := power { ("*" | "/") power }
void Parser::multiplicative() {
    power();
    while (!failed() && (atOperator(Operator::Star) || atOperator(Operator::Slash))) {
        const Opcode opcode = atOperator(Operator::Star) ? Opcode::Multiply : Opcode::Divide;
        tokens_.next();
        power();
        emit(opcode);
    }
}

// power := percent { "^" percent }      (left-associative: 2^3^2 is 64)
void Parser::power() {
    percent();
    while (!failed() && atOperator(Operator::Caret)) {
        tokens_.next();
        percent();
        emit(Opcode::Power);
    }
}

// percent := sign { "%" }
void Parser::percent() {
    sign();
    while (!failed() && atOperator(Operator::Percent)) {
        tokens_.next();
        emit(Opcode::Percent);
    }
}

// sign := { "+" | "-" } primary      (the signs apply innermost first)
void Parser::sign() {
    std::vector<Opcode> signs;
    while (!failed() && (atOperator(Operator::Plus) || atOperator(Operator::Minus))) {
        signs.push_back(atOperator(Operator::Plus) ? Opcode::UnaryPlus : Opcode::UnaryMinus);
        tokens_.next();
    }
    primary();
    for (auto it = signs.rbegin(); it != signs.rend() && !failed(); ++it)
        emit(*it);
}

// primary := number | boolean | date | error | "(" expression ")" | reference | text
//          | function call | sheet prefix "!" reference | defined name | task variable
void Parser::primary() {
    if (failed())
        return;
    const Token& t = token();
    switch (t.kind) {
    case TokenKind::End: fail(ErrorCode::UnexpectedEndOfFormula); return;
    case TokenKind::Number:
        emit(Opcode::Number);
        emitOperand(t.number);
        break;
    case TokenKind::Boolean:
        emit(Opcode::Boolean);
        emitOperand(static_cast<std::uint8_t>(t.integer));
        break;
    case TokenKind::DateTime:
        emit(Opcode::DateTime);
        emitOperand(t.number);
        break;
    case TokenKind::ErrorLiteral:
        emit(Opcode::ErrorValue);
        emitOperand(static_cast<std::uint16_t>(t.integer));
        break;
    case TokenKind::CellReference:
        emit(Opcode::CellReference);
        emitOperand(t.reference.area.first);
        break;
    case TokenKind::RangeReference:
        emit(Opcode::RangeReference);
        emitOperand(t.reference.area);
        break;
    case TokenKind::String: {
        const std::int32_t handle = model::stringPool().addText(t.text);
        if (handle == model::kNoHandle)
            return;
        emit(Opcode::Text);
        emitOperand(handle);
        break;
    }
    case TokenKind::DefinedName:
        emit(Opcode::Name);
        emitOperand(static_cast<std::uint16_t>(t.integer));
        break;
    case TokenKind::TaskVariable:
        if (!tokens_.taskMode()) {
            fail(ErrorCode::UnexpectedToken);
            return;
        }
        emit(Opcode::LoadVariable);
        emitOperand(static_cast<std::uint16_t>(t.integer));
        break;
    case TokenKind::TaskName: return; // ends the expression; the caller reports what follows
    case TokenKind::Function: functionCall(t.integer); return;
    case TokenKind::SheetPrefix: qualifiedReference(); return;
    case TokenKind::UnclassifiedName: fail(ErrorCode::UnknownName); return;
    case TokenKind::Operator:
        if (t.op == Operator::OpenParen) {
            parenthesised();
            return;
        }
        fail(t.op == Operator::CloseParen ? ErrorCode::RedundantParenthesis
                                          : ErrorCode::UnexpectedToken);
        return;
    default: fail(ErrorCode::UnexpectedToken); return;
    }
    tokens_.next();
}

void Parser::parenthesised() {
    tokens_.next();
    expression();
    if (failed())
        return;
    if (!atOperator(Operator::CloseParen)) {
        fail(ErrorCode::CloseParenthesisMissing);
        return;
    }
    emit(Opcode::Parentheses);
    tokens_.next();
}

void Parser::qualifiedReference() {
    const SheetPrefix prefix = token().prefix;
    tokens_.next();
    if (failed())
        return;
    if (!atOperator(Operator::Bang)) {
        fail(ErrorCode::ExclamationExpected);
        return;
    }
    tokens_.next();
    if (failed())
        return;
    const TokenKind kind = token().kind;
    if (kind != TokenKind::CellReference && kind != TokenKind::RangeReference) {
        fail(ErrorCode::ReferenceExpectedAfterExclamation);
        return;
    }
    const bool range = kind == TokenKind::RangeReference;
    QualifiedRef ref;
    ref.kindTag = range ? 9 : 8;
    ref.book = static_cast<std::uint8_t>(prefix.book);
    ref.firstSheet = static_cast<std::uint8_t>(prefix.firstSheet);
    ref.lastSheet = static_cast<std::uint8_t>(prefix.lastSheet);
    ref.area = token().reference.area;
    if (!range)
        ref.area.second = CellRef{};
    emit(range ? Opcode::QualifiedRange : Opcode::QualifiedCell);
    emitOperand(ref);
    tokens_.next();
}

// call := name "(" [ expression { separator expression } ] ")"
void Parser::functionCall(int index) {
    if (index >= kFirstUndoOperation && !tokens_.taskMode()) {
        fail(ErrorCode::UnknownName);
        return;
    }
    tokens_.next();
    if (failed())
        return;
    if (!atOperator(Operator::OpenParen)) {
        fail(ErrorCode::OpenParenthesisMissing);
        return;
    }
    tokens_.next();
    if (index == kIfIndex) {
        ifCall();
        return;
    }
    const int count = arguments(index);
    if (failed())
        return;
    emit(Opcode::Call);
    emitOperand(static_cast<std::uint16_t>(index));
    emitOperand(static_cast<std::uint8_t>(count));
}

// Parses the rest of an argument list up to and including ")", checking the count against
// the table. The first argument (if any) starts at the current token.
int Parser::arguments(int index) {
    int count = 0;
    if (!atOperator(Operator::CloseParen)) {
        for (;;) {
            expression();
            ++count;
            if (failed() || token().kind != TokenKind::ListSeparator)
                break;
            tokens_.next();
        }
    }
    if (failed())
        return count;
    const FunctionEntry& entry = functionEntry(index);
    if (count < entry.minArgs)
        fail(ErrorCode::FewArguments);
    else if (count > entry.maxArgs)
        fail(ErrorCode::TooManyArguments);
    else if (!atOperator(Operator::CloseParen))
        fail(ErrorCode::CloseParenthesisMissing);
    else
        tokens_.next();
    return count;
}

// If compiles with jumps so that only the chosen branch runs: the condition, a jump over the
// second argument when false, the second argument, a jump over the third, the third, and the
// call itself (which the jumps step over, and which pushes FALSE when there is no third).
void Parser::ifCall() {
    int count = 0;
    std::size_t falseJump = 0;
    std::size_t endJump = 0;
    if (!atOperator(Operator::CloseParen)) {
        for (;;) {
            expression();
            ++count;
            if (failed())
                return;
            if (count == 1) {
                falseJump = code_.size();
                emit(Opcode::JumpIfFalse);
                emitOperand(std::int16_t{0});
            } else if (count == 2) {
                patchJump(falseJump, code_.size() - falseJump);
                endJump = code_.size();
                emit(Opcode::Jump);
                emitOperand(std::int16_t{0});
            } else if (count == 3) {
                emit(Opcode::Jump);
                emitOperand(std::int16_t{3});
                patchJump(endJump, code_.size() - endJump);
            }
            if (token().kind != TokenKind::ListSeparator)
                break;
            tokens_.next();
        }
    }
    if (count < 2) {
        fail(ErrorCode::FewArguments);
        return;
    }
    if (count > 3) {
        fail(ErrorCode::TooManyArguments);
        return;
    }
    if (!atOperator(Operator::CloseParen)) {
        fail(ErrorCode::CloseParenthesisMissing);
        return;
    }
    if (count == 2)
        patchJump(endJump, 3);
    tokens_.next();
    emit(Opcode::Call);
    emitOperand(static_cast<std::uint16_t>(kIfIndex));
    emitOperand(static_cast<std::uint8_t>(count + 10));
}

} // namespace

namespace {

// Task code is written with "." and ","; the regional settings are switched for the duration
// of its compilation, since the literal readers follow them.
class TaskSeparators {
public:
    explicit TaskSeparators(bool taskMode) : active_(taskMode) {
        if (!active_)
            return;
        saved_ = display::localeSettings();
        display::LocaleSettings task = saved_;
        task.decimalSeparator = u'.';
        task.listSeparator = u',';
        display::setLocaleSettings(task);
    }
    ~TaskSeparators() {
        if (active_)
            display::setLocaleSettings(saved_);
    }
    TaskSeparators(const TaskSeparators&) = delete;
    TaskSeparators& operator=(const TaskSeparators&) = delete;

private:
    bool active_;
    display::LocaleSettings saved_;
};

} // namespace

CompileResult compile(std::u16string_view text, model::Workbook& book,
                      const CompileOptions& options) {
    if (!text.empty() && text.front() == u'=')
        text.remove_prefix(1);
    const TaskSeparators separators(options.taskMode);
    if (model::errorPending()) {
        CompileResult refused;
        refused.errorOffset = 0;
        return refused;
    }
    try {
        return Parser(text, book, options).run();
    } catch (const std::bad_alloc&) {
        model::setError(ErrorCode::OutOfMemory);
        CompileResult failed;
        failed.errorOffset = 0;
        return failed;
    }
}

std::int32_t compileToPool(std::u16string_view text, model::Workbook& book,
                           const CompileOptions& options) {
    const CompileResult result = compile(text, book, options);
    if (!result.ok())
        return model::kNoHandle;
    const std::int32_t handle = model::formulaPool().addCode(result.code);
    if (handle == model::kNoHandle)
        releaseCodeContents(result.code);
    return handle;
}

int defineName(model::Workbook& book, std::u16string_view name, std::u16string_view text,
               const CompileOptions& options) {
    if (model::errorPending())
        return -1;
    Tokenizer reader(name, book, options);
    reader.next();
    const TokenKind kind = reader.current().kind;
    const bool isName = !model::errorPending() &&
                        (kind == TokenKind::DefinedName || kind == TokenKind::UnclassifiedName);
    if (isName)
        reader.next();
    if (!isName || model::errorPending() || reader.current().kind != TokenKind::End) {
        model::clearError();
        model::setError(ErrorCode::InvalidName);
        return -1;
    }
    const std::int32_t code = compileToPool(text, book, options);
    if (code == model::kNoHandle)
        return -1;
    return book.setName(name, code);
}

namespace {

std::u16string formulaCellText(std::int32_t record) {
    const model::Formula& formula = model::formulaStore()[record];
    const model::Workbook* book = model::currentWorkbook();
    if (!book || formula.code == model::kNoHandle)
        return u"=!!Err";
    const FormulaOrigin origin{formula.row, formula.column, formula.sheet};
    // Showing a formula is no command: a failure to print must not touch a pending error.
    const model::PendingErrorScope keep;
    return printFormula(model::formulaPool().code(formula.code), origin, *book).value_or(u"=!!Err");
}

} // namespace

void installModelHooks() {
    model::FormulaPool::setCodeFreeHook(&releaseCodeContents);
    model::setSheetDeletionFixup(&fixSheetDeletion);
    display::setFormulaTextFunction(&formulaCellText);
}

} // namespace vexa::formula
