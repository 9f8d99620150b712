/*
 * Compiles formula text and task code into byte code in one pass. A Tokenizer hands tokens to a
 * recursive descent Parser with one method per precedence level, and each method emits an operator
 * after its operands through a CodeBuilder, so the output is reverse-Polish with no tree in
 * between. Errors go to the model's pending error; each method checks it and stops, and finish
 * then discards the code and records where parsing stopped. compile handles formulas and
 * compileTask handles statement lists, compileToPool and defineName build on compile, and
 * installModelHooks hands printing and cleanup to the model.
 */
#include "parser.h"

#include "code_builder.h"
#include "function_table.h"
#include "printer.h"
#include "tokenizer.h"

namespace vexa::formula {
namespace {

using model::ErrorCode;

// Nesting beyond this (parentheses, arguments) is refused as too complex, so that no text can
// exhaust the machine stack; the evaluator could not run such a formula anyway.
constexpr int kMaxNesting = 400;

// IF is recognised by its table index, both in expressions and at the start of statements, because
// it compiles to jumps rather than to a plain call.
constexpr int kIfIndex = static_cast<int>(FunctionId::If);
// ifCall aims jumps this far past the current end so that they land just after the Call it emits
// last.
constexpr std::size_t kCallLength = instructionLength(Opcode::Call);

class Parser {
public:
    Parser(std::u16string_view text, model::Workbook& book, const CompileOptions& options,
           TaskScope* scope = nullptr)
        : tokens_(text, book, options), scope_(scope) {}

    CompileResult run();
    CompileResult runStatements();

private:
    // The error state is kept by the model rather than the parser, so a failure raised anywhere,
    // in the tokenizer, the string pool or a nested call, is seen here too.
    bool failed() const { return model::errorPending(); }
    void fail(ErrorCode code) { model::setError(code); }
    const Token& token() const { return tokens_.current(); }
    bool atOperator(Operator op) const {
        return token().kind == TokenKind::Operator && token().op == op;
    }
    // The operator of the level that the current token is, if it is one.
    const OperatorRule* operatorAt(Precedence level) const {
        // Returns null once an error is pending, which ends every operator loop below without
        // further checks.
        if (failed() || token().kind != TokenKind::Operator)
            return nullptr;
        return operatorRule(token().op, level);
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

    bool atKeyword(Keyword keyword) const {
        return token().kind == TokenKind::Keyword && token().keyword == keyword;
    }
    bool atStatementListEnd() const;
    void skipKeyword(Keyword keyword);
    void requireKeyword(Keyword keyword);
    void requireEqualSign();
    void patch(std::size_t instruction, std::size_t target);
    void statements();
    void statement();
    void assignment(int variable);
    void newVariable();
    void callStatement(int index);
    void ifStatement();
    void whileStatement();
    void forStatement();
    int loopVariable();

    CompileResult finish();

    Tokenizer tokens_;
    CodeBuilder code_;
    TaskScope* scope_;
    // Counts open expressions and statements together; each entry raises it and each exit lowers
    // it again, on failure as well.
    int depth_ = 0;
};

CompileResult Parser::run() {
    tokens_.next();
    expression();
    return finish();
}

// statement list at the top level; a token left over (a stray "end") is unexpected.
CompileResult Parser::runStatements() {
    tokens_.next();
    statements();
    return finish();
}

// Leftover tokens after a complete parse count as UnexpectedToken. On any failure the builder's
// code is discarded and errorOffset becomes the start of the token where parsing stopped, so a
// result is ok only when no error was pending.
CompileResult Parser::finish() {
    CompileResult result;
    if (!failed() && token().kind != TokenKind::End)
        fail(ErrorCode::UnexpectedToken);
    if (failed()) {
        code_.discard();
        result.errorOffset = static_cast<int>(tokens_.tokenStart());
        return result;
    }
    result.code = code_.finish();
    return result;
}

// expression := comparison
void Parser::expression() {
    if (failed())
        return;
    // Every nested expression, from parentheses or arguments, passes through here, so this one
    // counter bounds the recursion of the whole grammar below it.
    if (++depth_ > kMaxNesting)
        fail(ErrorCode::FormulaTooComplex);
    else
        comparison();
    --depth_;
}

// comparison := concatenation { ("=" | "<" | ">" | "<=" | ">=" | "<>") concatenation }
void Parser::comparison() {
    concatenation();
    // Each level parses its left operand, then for each operator of its own level parses the next
    // operand and emits the operator after it, so 1=2=3 yields 1 2 = 3 =, chaining to the left.
    while (const OperatorRule* rule = operatorAt(Precedence::Comparison)) {
        tokens_.next();
        concatenation();
        code_.emit(rule->opcode);
    }
}

// concatenation := additive { "&" additive }
void Parser::concatenation() {
    additive();
    while (const OperatorRule* rule = operatorAt(Precedence::Concatenation)) {
        tokens_.next();
        additive();
        code_.emit(rule->opcode);
    }
}

// additive := multiplicative { ("+" | "-") multiplicative }
void Parser::additive() {
    multiplicative();
    while (const OperatorRule* rule = operatorAt(Precedence::Additive)) {
        tokens_.next();
        multiplicative();
        code_.emit(rule->opcode);
    }
}

// multiplicative := power { ("*" | "/") power }
void Parser::multiplicative() {
    power();
    while (const OperatorRule* rule = operatorAt(Precedence::Multiplicative)) {
        tokens_.next();
        power();
        code_.emit(rule->opcode);
    }
}

// power := percent { "^" percent }      (left-associative: 2^3^2 is 64)
void Parser::power() {
    percent();
    while (const OperatorRule* rule = operatorAt(Precedence::Power)) {
        tokens_.next();
        percent();
        code_.emit(rule->opcode);
    }
}

// percent := sign { "%" }
void Parser::percent() {
    sign();
    // Postfix: the operator is emitted right after its operand with no second operand, and it may
    // repeat, so 50%% applies it twice.
    while (const OperatorRule* rule = operatorAt(Precedence::Percent)) {
        tokens_.next();
        code_.emit(rule->opcode);
    }
}

// sign := { "+" | "-" } primary      (the signs apply innermost first)
void Parser::sign() {
    // Signs are collected first and emitted after the operand in reverse, so -+5 compiles to 5,
    // then the plus, then the minus; emitting stops once an error is pending.
    std::vector<Opcode> signs;
    while (const OperatorRule* rule = operatorAt(Precedence::Sign)) {
        signs.push_back(rule->opcode);
        tokens_.next();
    }
    primary();
    for (auto it = signs.rbegin(); it != signs.rend() && !failed(); ++it)
        code_.emit(*it);
}

// primary := number | boolean | date | error | "(" expression ")" | reference | text
//          | function call | sheet prefix "!" reference | defined name | task variable
void Parser::primary() {
    if (failed())
        return;
    const Token& t = token();
    // Literal cases emit and then break to the shared next() at the end; cases that consume their
    // own tokens, or that fail, return instead.
    switch (t.kind) {
    case TokenKind::End:
        fail(ErrorCode::UnexpectedEndOfFormula);
        return;
    case TokenKind::Number:
        code_.emit(Opcode::Number, t.number);
        break;
    case TokenKind::Boolean:
        code_.emit(Opcode::Boolean, static_cast<std::uint8_t>(t.integer));
        break;
    case TokenKind::DateTime:
        code_.emit(Opcode::DateTime, t.number);
        break;
    case TokenKind::ErrorLiteral:
        code_.emit(Opcode::ErrorValue, static_cast<std::uint16_t>(t.integer));
        break;
    case TokenKind::CellReference:
        // A lone cell carries only the first corner of the token's area.
        code_.emit(Opcode::CellReference, t.reference.area.first);
        break;
    case TokenKind::RangeReference:
        code_.emit(Opcode::RangeReference, t.reference.area);
        break;
    case TokenKind::String: {
        // The text goes into the shared string pool, and the code stores only its handle.
        const std::int32_t handle = model::stringPool().addText(t.text);
        if (handle == model::kNoHandle)
            return;
        code_.emit(Opcode::Text, handle);
        break;
    }
    case TokenKind::DefinedName:
        code_.emit(Opcode::Name, static_cast<std::uint16_t>(t.integer));
        break;
    case TokenKind::TaskVariable:
        // Task variables can be read only in task mode; a cell formula that names one fails.
        if (!tokens_.taskMode()) {
            fail(ErrorCode::UnexpectedToken);
            return;
        }
        code_.emit(Opcode::LoadVariable, static_cast<std::uint16_t>(t.integer));
        break;
    case TokenKind::TaskName:
        // A task is called by a statement of its own; it has no value to give.
        fail(ErrorCode::UnexpectedToken);
        return;
    case TokenKind::Function:
        functionCall(t.integer);
        return;
    case TokenKind::SheetPrefix:
        qualifiedReference();
        return;
    case TokenKind::UnclassifiedName:
        fail(ErrorCode::UnknownName);
        return;
    case TokenKind::Operator:
        if (t.op == Operator::OpenParen) {
            parenthesised();
            return;
        }
        // A ")" where an operand is expected, as in () or F(1,), gets its own error code.
        fail(t.op == Operator::CloseParen ? ErrorCode::RedundantParenthesis
                                          : ErrorCode::UnexpectedToken);
        return;
    default:
        fail(ErrorCode::UnexpectedToken);
        return;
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
    // The Parentheses instruction follows the inner code as a marker, so the printer can restore
    // the brackets the text had.
    code_.emit(Opcode::Parentheses);
    tokens_.next();
}

void Parser::qualifiedReference() {
    // The prefix is copied first because after next() the current token is the "!".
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
    code_.emit(range ? Opcode::QualifiedRange : Opcode::QualifiedCell, ref);
    tokens_.next();
}

// call := name "(" [ expression { separator expression } ] ")"
void Parser::functionCall(int index) {
    // Functions from kFirstUndoOperation onward exist only for task code; outside task mode they
    // read as unknown names.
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
    // nextValue is used wherever an operand must follow, here the first argument or ")".
    tokens_.nextValue();
    if (index == kIfIndex) {
        ifCall();
        return;
    }
    const int count = arguments(index);
    if (failed())
        return;
    // The argument count is stored as a single byte after the 16-bit function index.
    code_.emit(Opcode::Call, static_cast<std::uint16_t>(index), static_cast<std::uint8_t>(count));
}

// Parses the rest of an argument list up to and including ")", checking the count against
// the table. The first argument (if any) starts at the current token.
int Parser::arguments(int index) {
    // An empty list () counts zero arguments, and each separator adds one more expression. The
    // count is checked before the closing parenthesis, so F(1,2,3 for a function of at most two
    // arguments reports TooManyArguments rather than a missing ")".
    int count = 0;
    if (!atOperator(Operator::CloseParen)) {
        for (;;) {
            expression();
            ++count;
            if (failed() || token().kind != TokenKind::ListSeparator)
                break;
            tokens_.nextValue();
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
    // IF(a,b) yields a, a JumpIfFalse to the Call, b, a Jump past the Call, then the Call, so a
    // false condition reaches the Call, which supplies FALSE. IF(a,b,c) puts c where the false
    // jump lands and follows it with a Jump past the Call, so with three arguments the Call itself
    // is never reached.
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
                falseJump = code_.emitJump(Opcode::JumpIfFalse);
            } else if (count == 2) {
                endJump = code_.emitJump(Opcode::Jump);
                code_.patchTarget(falseJump, code_.size());
            } else if (count == 3) {
                const std::size_t overCall = code_.emitJump(Opcode::Jump);
                // Aimed at the instruction after the Call, which is emitted next and therefore
                // starts at the current size.
                code_.patchTarget(overCall, code_.size() + kCallLength);
            }
            if (token().kind != TokenKind::ListSeparator)
                break;
            tokens_.nextValue();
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
    // Patched only now: with two arguments nothing follows the second, and with three the end is
    // known only after the third argument's jump has been emitted.
    code_.patchTarget(endJump, code_.size() + kCallLength);
    tokens_.next();
    // Adding kJumpFormCount to the count marks the jump form; the printer subtracts it to recover
    // 2 or 3.
    code_.emit(Opcode::Call, static_cast<std::uint16_t>(kIfIndex),
               static_cast<std::uint8_t>(count + kJumpFormCount));
}

// ---- task statements ----------------------------------------------------------------------

bool Parser::atStatementListEnd() const {
    // The keywords that close a branch or a loop end a list without being consumed; the enclosing
    // statement decides whether it expects them.
    return token().kind == TokenKind::End || atKeyword(Keyword::Else) ||
           atKeyword(Keyword::Elsif) || atKeyword(Keyword::End);
}

// Optional words such as "then" and "do" are consumed when present and otherwise ignored.
void Parser::skipKeyword(Keyword keyword) {
    if (!failed() && atKeyword(keyword))
        tokens_.next();
}

void Parser::requireKeyword(Keyword keyword) {
    if (failed())
        return;
    if (!atKeyword(keyword)) {
        fail(ErrorCode::UnexpectedToken);
        return;
    }
    tokens_.next();
}

// The "=" of an assignment or a for statement; the value follows.
void Parser::requireEqualSign() {
    if (failed())
        return;
    if (!atOperator(Operator::Equal)) {
        fail(ErrorCode::UnexpectedToken);
        return;
    }
    tokens_.nextValue();
}

void Parser::patch(std::size_t instruction, std::size_t target) {
    // Patching is skipped once an error is pending, since finish discards the code in that case.
    if (!failed())
        code_.patchTarget(instruction, target);
}

// statements := { statement }, up to else, elsif, end or the end of the text.
void Parser::statements() {
    while (!failed() && !atStatementListEnd())
        statement();
}

void Parser::statement() {
    // Shares depth_ with expression, so deeply nested if, while and for blocks are bounded
    // together with the expressions inside them.
    if (++depth_ > kMaxNesting) {
        fail(ErrorCode::FormulaTooComplex);
        --depth_;
        return;
    }
    const Token& t = token();
    // IF as the first token of a statement is the if statement, not the IF function; it is tested
    // before the task-function branch, which would otherwise take it.
    if (t.kind == TokenKind::Function && t.integer == kIfIndex) {
        ifStatement();
    } else if (t.kind == TokenKind::Function && t.integer >= kFirstUndoOperation) {
        callStatement(t.integer);
    } else if (t.kind == TokenKind::TaskVariable) {
        assignment(t.integer);
    } else if (t.kind == TokenKind::TaskName) {
        // A task call is its name alone; the instruction carries the task's index.
        code_.emit(Opcode::RunTask, static_cast<std::uint16_t>(t.integer));
        tokens_.next();
    } else if (t.kind == TokenKind::UnclassifiedName) {
        // An unknown name can only begin an assignment that creates a variable.
        newVariable();
    } else if (atKeyword(Keyword::While)) {
        whileStatement();
    } else if (atKeyword(Keyword::For)) {
        forStatement();
    } else {
        fail(ErrorCode::UnexpectedToken);
    }
    --depth_;
}

// assignment := variable "=" expression
void Parser::assignment(int variable) {
    // The variable token is consumed here; requireEqualSign then moves onto the value.
    tokens_.next();
    requireEqualSign();
    expression();
    if (!failed())
        code_.emit(Opcode::StoreVariable, static_cast<std::uint16_t>(variable));
}

// A name met for the first time makes a variable only when it is assigned; the statement is
// then read again from the name, which now reads as that variable.
void Parser::newVariable() {
    // The start offset lets the tokenizer rewind; on failure the rewind also leaves the error
    // offset at the name rather than after it.
    const std::size_t start = tokens_.tokenStart();
    const std::u16string name = token().text;
    tokens_.next();
    if (failed())
        return;
    if (!atOperator(Operator::Equal)) {
        tokens_.rewind(start);
        fail(ErrorCode::UnknownName);
        return;
    }
    // Once the scope holds the name, reading it again from start gives a TaskVariable token whose
    // integer is the new index, and assignment uses that index.
    scope_->addVariable(name);
    tokens_.rewind(start);
    if (!failed())
        assignment(token().integer);
}

// call := task-function "(" arguments ")", its result discarded.
void Parser::callStatement(int index) {
    functionCall(index);
    // Discard drops the function's result, so the statement leaves no value behind.
    if (!failed())
        code_.emit(Opcode::Discard);
}

// if := "if" condition ["then"] statements { "elsif" condition ["then"] statements }
//       ["else" statements] "end"
// Each branch's condition jumps past the branch when false; each branch but the last ends
// with a jump to the end.
void Parser::ifStatement() {
    // if a then x elsif b then y end compiles to a, a JumpIfFalse to b, x, a Jump to the end, b, a
    // JumpIfFalse to the end, then y. The last branch before "end" gets no Jump, because falling
    // through already reaches the end.
    std::vector<std::size_t> endJumps;
    do {
        tokens_.nextValue(); // past "if" or "elsif": the condition follows
        expression();
        if (failed())
            return;
        const std::size_t falseJump = code_.emitJump(Opcode::JumpIfFalse);
        skipKeyword(Keyword::Then);
        statements();
        if (failed())
            return;
        // A branch followed by elsif or else needs a jump past the later branches; a branch
        // followed directly by "end" does not.
        if (!atKeyword(Keyword::End))
            endJumps.push_back(code_.emitJump(Opcode::Jump));
        patch(falseJump, code_.size());
    } while (!failed() && atKeyword(Keyword::Elsif));
    if (!failed() && atKeyword(Keyword::Else)) {
        tokens_.next();
        statements();
    }
    // The jumps to the end are patched only after "end" is consumed, when the end position is
    // known.
    requireKeyword(Keyword::End);
    for (const std::size_t jump : endJumps)
        patch(jump, code_.size());
}

// while := "while" condition ["do"] statements "end"
void Parser::whileStatement() {
    // loopStart is taken before the condition, so each pass evaluates it again; the backward Jump
    // is emitted after the body, and the exit jump is then aimed just past it.
    const std::size_t loopStart = code_.size();
    tokens_.nextValue();
    expression();
    if (failed())
        return;
    const std::size_t exitJump = code_.emitJump(Opcode::JumpIfFalse);
    skipKeyword(Keyword::Do);
    statements();
    requireKeyword(Keyword::End);
    if (failed())
        return;
    patch(code_.emitJump(Opcode::Jump), loopStart);
    patch(exitJump, code_.size());
}

// The variable after "for": a known one, or a new one.
int Parser::loopVariable() {
    // Unlike an assignment, a for loop creates a new variable at once, without reading the name
    // again; -1 is returned only with an error pending.
    const Token& t = token();
    if (t.kind == TokenKind::TaskVariable)
        return t.integer;
    if (t.kind == TokenKind::UnclassifiedName)
        return scope_->addVariable(t.text);
    fail(ErrorCode::UnexpectedToken);
    return -1;
}

// for := "for" variable "=" start "to" limit ["step" increment] statements "end"
// The limit and the increment stay on the stack while the loop runs.
void Parser::forStatement() {
    // The code runs in this order: the start value, StoreVariable into the slot, the limit, the
    // increment (1 when no step is given), ForTest, the body, ForStep. ForStep is aimed back at
    // ForTest, and ForTest forward past ForStep.
    tokens_.next();
    if (failed())
        return;
    const int variable = loopVariable();
    if (failed())
        return;
    tokens_.next();
    requireEqualSign();
    expression();
    if (!failed() && !atKeyword(Keyword::To))
        fail(ErrorCode::UnexpectedToken);
    if (failed())
        return;
    tokens_.nextValue();
    const auto slot = static_cast<std::uint16_t>(variable);
    // The start value is stored before the limit is compiled, which is why only the limit and the
    // increment remain on the stack.
    code_.emit(Opcode::StoreVariable, slot);
    expression();
    if (!failed() && atKeyword(Keyword::Step)) {
        tokens_.nextValue();
        expression();
    } else {
        code_.emit(Opcode::Number, 1.0);
    }
    if (failed())
        return;
    const std::size_t test = code_.emitLoop(Opcode::ForTest, slot);
    statements();
    requireKeyword(Keyword::End);
    if (failed())
        return;
    patch(code_.emitLoop(Opcode::ForStep, slot), test);
    patch(test, code_.size());
}

} // namespace

Separators regionalSeparators() {
    const display::LocaleSettings& settings = display::localeSettings();
    return Separators{settings.decimalSeparator, settings.listSeparator};
}

CompileOptions taskOptions(const FormulaOrigin& origin, const TaskScope* scope) {
    CompileOptions options;
    options.origin = origin;
    options.taskMode = true;
    options.taskScope = scope;
    options.separators = kTaskSeparators;
    return options;
}

// The stripped "=" is not counted in errorOffset. A call made while an error is already pending
// compiles nothing and reports offset 0, and an allocation failure anywhere in parsing becomes
// OutOfMemory with the same offset 0.
CompileResult compile(std::u16string_view text, model::Workbook& book,
                      const CompileOptions& options) {
    if (!text.empty() && text.front() == u'=')
        text.remove_prefix(1);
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

// Unlike compile, this strips no leading "=". The scope goes both into the options for the
// tokenizer and to the parser, which adds variables to it.
CompileResult compileTask(std::u16string_view text, model::Workbook& book,
                          const FormulaOrigin& origin, TaskScope& scope) {
    if (model::errorPending()) {
        CompileResult refused;
        refused.errorOffset = 0;
        return refused;
    }
    try {
        return Parser(text, book, taskOptions(origin, &scope), &scope).runStatements();
    } catch (const std::bad_alloc&) {
        model::setError(ErrorCode::OutOfMemory);
        CompileResult failed;
        failed.errorOffset = 0;
        return failed;
    }
}

// Compilation errors stay pending; the caller sees only kNoHandle.
std::int32_t compileToPool(std::u16string_view text, model::Workbook& book,
                           const CompileOptions& options) {
    const CompileResult result = compile(text, book, options);
    if (!result.ok())
        return model::kNoHandle;
    return addCodeToPool(result.code);
}

// The name is tokenized with the formula's options and must be exactly one DefinedName or
// UnclassifiedName token followed by End. Text that reads as any other token, or as more than one,
// is refused, and any tokenizer error is replaced by InvalidName. A name that is already defined
// is accepted and passed to setName with the new code.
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

// Falls back to =!!Err when there is no current workbook, when the record has no code, or when
// printing fails.
std::u16string formulaCellText(std::int32_t record) {
    const model::Formula& formula = model::formulaStore()[record];
    const model::Workbook* book = model::currentWorkbook();
    if (!book || formula.code == model::kNoHandle)
        return u"=!!Err";
    const FormulaOrigin origin = formula.origin();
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
