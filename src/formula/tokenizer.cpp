/*
 * Splits formula and task text into tokens, one token per call to next or nextValue. Each read
 * clears the current token, skips white space (and, in task mode, comments from a "'" to the line
 * end), and records where the token starts. It then picks a reader by the first character; that
 * reader moves the shared cursor and sets the kind. The order of tests in read settles overlaps: a
 * "!!" error literal before the "!" operator, operators before references, and a word that reads
 * as a reference before any name lookup. A reader that sets the model's pending error leaves the
 * kind End.
 */
#include "tokenizer.h"

#include "function_table.h"

#include <array>
#include <cmath>

namespace vexa::formula {
namespace {

// The order must match the Keyword enum, because classifyWord casts the index found here to a
// Keyword.
constexpr std::array<std::u16string_view, 10> kKeywords = {
    u"if", u"then", u"else", u"end", u"while", u"do", u"elsif", u"for", u"to", u"step"};

} // namespace

Tokenizer::Tokenizer(std::u16string_view text, model::Workbook& book, const CompileOptions& options)
    : cursor_{text, 0}, book_(book), options_(options),
      separators_(options.separators.value_or(regionalSeparators())) {}

void Tokenizer::next() {
    read(true);
}

void Tokenizer::nextValue() {
    read(false);
}

void Tokenizer::read(bool commentAllowed) {
    // Reset first, so a failing read never leaves the previous token's kind or payload behind; the
    // kind starts as End.
    token_ = Token{};
    // Once an error is pending, every later read gives End without moving the cursor.
    if (model::errorPending())
        return;
    skipSpaceAndComments(commentAllowed);
    // Recorded after skipping, so rewind(tokenStart()) reads this token again and not the space
    // before it.
    tokenStart_ = cursor_.position;
    const char16_t c = cursor_.peek();
    if (cursor_.atEnd()) {
        setKind(TokenKind::End);
    } else if (c == u'!' && cursor_.peek(1) == u'!') {
        readErrorLiteral();
    } else if (readOperator()) {
        setKind(TokenKind::Operator);
    } else if (c == u'$') {
        // Every text starting with "$" comes here; when no reference reads, no kind is set and the
        // token stays End.
        if (readReference(cursor_, options_.origin, token_.reference))
            setKind(token_.reference.isRange ? TokenKind::RangeReference
                                             : TokenKind::CellReference);
    } else if (isNameLetter(c) || c == u'_' || c == u'\'' || c == u'[') {
        readName();
    } else if (isDigit(c) || c == separators_.decimal) {
        readNumberOrDate();
    } else if (c == u'"') {
        readString();
    } else if (c == separators_.list) {
        ++cursor_.position;
        setKind(TokenKind::ListSeparator);
    } else {
        // Any other character leaves the error pending and the token End.
        model::setError(model::ErrorCode::UnexpectedCharacter);
    }
}

void Tokenizer::skipSpaceAndComments(bool commentAllowed) {
    for (;;) {
        while (!cursor_.atEnd() && model::isSpace(cursor_.peek()))
            ++cursor_.position;
        // A "'" starts a comment only after white space, in task mode, and where comments are
        // allowed; the loop then repeats to skip the space and any further comment lines after it.
        if (!commentAllowed || !options_.taskMode || cursor_.peek() != u'\'')
            return;
        // The line break itself is left for the space skip on the next pass.
        while (!cursor_.atEnd() && cursor_.peek() != u'\r' && cursor_.peek() != u'\n')
            ++cursor_.position;
    }
}

void Tokenizer::readErrorLiteral() {
    cursor_.position += 2;
    const std::size_t start = cursor_.position;
    while (isNameCharacter(cursor_.peek()))
        ++cursor_.position;
    const auto word = cursor_.text.substr(start, cursor_.position - start);
    // Only NA and Ref are known, in any letter case, so "!!na" gives ErrorValue::NA; any other
    // word, the empty one included, is an error.
    if (model::equalsIgnoringCase(word, u"NA")) {
        token_.integer = static_cast<int>(model::ErrorValue::NA);
    } else if (model::equalsIgnoringCase(word, u"Ref")) {
        token_.integer = static_cast<int>(model::ErrorValue::Ref);
    } else {
        model::setError(model::ErrorCode::UnexpectedCharacter);
        return;
    }
    setKind(TokenKind::ErrorLiteral);
}

bool Tokenizer::readOperator() {
    // The index of a character here selects the entry of kSingleOperators, so both lists must keep
    // the same order and length (13 each).
    static constexpr std::u16string_view kSingles = u"+-*/()&=!^%><";
    static constexpr Operator kSingleOperators[] = {
        Operator::Plus,      Operator::Minus,      Operator::Star,      Operator::Slash,
        Operator::OpenParen, Operator::CloseParen, Operator::Ampersand, Operator::Equal,
        Operator::Bang,      Operator::Caret,      Operator::Percent,   Operator::Greater,
        Operator::Less};
    const char16_t c = cursor_.peek();
    const std::size_t which = kSingles.find(c);
    if (which == std::u16string_view::npos || c == u'\0')
        return false;
    ++cursor_.position;
    token_.op = kSingleOperators[which];
    // One character of lookahead makes ">=", "<=" and "<>"; "=>" and "=<" stay two separate
    // tokens.
    const char16_t following = cursor_.peek();
    if (c == u'>' && following == u'=') {
        token_.op = Operator::GreaterOrEqual;
        ++cursor_.position;
    } else if (c == u'<' && following == u'=') {
        token_.op = Operator::LessOrEqual;
        ++cursor_.position;
    } else if (c == u'<' && following == u'>') {
        token_.op = Operator::NotEqual;
        ++cursor_.position;
    }
    return true;
}

// A word is a reference when it reads as one; otherwise the attempt leaves no trace (a
// reference that reads sets no code).
bool Tokenizer::tryReference() {
    const model::PendingErrorScope tentative;
    const std::size_t start = cursor_.position;
    if (readReference(cursor_, options_.origin, token_.reference)) {
        setKind(token_.reference.isRange ? TokenKind::RangeReference : TokenKind::CellReference);
        return true;
    }
    // Restoring the start lets readName read the same characters again as a word.
    cursor_.position = start;
    return false;
}

void Tokenizer::readName() {
    // Only a word beginning with an ASCII letter is tried as a reference, and before any lookup,
    // so a word that reads as a reference is never taken as a function, keyword or name.
    if (isAsciiLetter(cursor_.peek()) && tryReference())
        return;
    const std::size_t start = cursor_.position;
    while (isNameCharacter(cursor_.peek()))
        ++cursor_.position;
    const auto word = cursor_.text.substr(start, cursor_.position - start);
    if (!word.empty() && classifyWord(word))
        return;
    const char16_t first = cursor_.text[start];
    // An unclassified word becomes a sheet prefix when it starts with a quote or bracket, or names
    // an existing sheet; the cursor goes back so readSheetPrefix reads the whole prefix, quotes
    // included.
    if (first == u'\'' || first == u'[' || book_.findSheet(word) >= 0) {
        cursor_.position = start;
        readSheetPrefixToken();
        return;
    }
    // Anything else is left to the parser, with its text kept.
    token_.text = std::u16string(word);
    setKind(TokenKind::UnclassifiedName);
}

// The order of lookups sets precedence: TRUE and FALSE, then functions, keywords, defined names,
// and task variables before tasks; so a defined name spelled like a function reads as the
// function.
bool Tokenizer::classifyWord(std::u16string_view word) {
    if (model::equalsIgnoringCase(word, u"true") || model::equalsIgnoringCase(word, u"false")) {
        token_.integer = model::equalsIgnoringCase(word, u"true") ? 1 : 0;
        setKind(TokenKind::Boolean);
        return true;
    }
    if (const int function = findFunction(word); function >= 0) {
        token_.integer = function;
        setKind(TokenKind::Function);
        return true;
    }
    for (std::size_t k = 0; k < kKeywords.size(); ++k) {
        if (model::equalsIgnoringCase(word, kKeywords[k])) {
            token_.keyword = static_cast<Keyword>(k);
            setKind(TokenKind::Keyword);
            return true;
        }
    }
    if (const int name = book_.findName(word);
        name >= 0 && book_.name(name).code != model::kNoHandle) {
        token_.integer = name;
        setKind(TokenKind::DefinedName);
        return true;
    }
    // Task variables and task names are looked up only when the options give a task scope.
    if (const TaskScope* scope = options_.taskScope) {
        if (const int variable = scope->findVariable(word); variable >= 0) {
            token_.integer = variable;
            setKind(TokenKind::TaskVariable);
            return true;
        }
        if (const int task = scope->findTask(word); task >= 0) {
            token_.integer = task;
            setKind(TokenKind::TaskName);
            return true;
        }
    }
    return false;
}

void Tokenizer::readSheetPrefixToken() {
    if (readSheetPrefix(cursor_, book_, token_.prefix))
        setKind(TokenKind::SheetPrefix);
}

// Numbers and date/time literals read exactly as typed input reads them.
void Tokenizer::readNumberOrDate() {
    // The date and time reader has the first try, so text that reads as a date never becomes a
    // plain number; a malformed date is an error, not a fallback to numbers.
    const display::DateTimeLiteral date =
        display::readDateTimeLiteral(cursor_.text, cursor_.position, separators_.decimal);
    if (date.status == display::LiteralStatus::Invalid) {
        model::setError(model::ErrorCode::InvalidDateTime);
        return;
    }
    if (date.status == display::LiteralStatus::Read) {
        cursor_.position = date.end;
        token_.number = date.serial;
        setKind(TokenKind::DateTime);
        return;
    }
    const display::NumberLiteral number =
        display::readNumberLiteral(cursor_.text, cursor_.position, separators_.decimal);
    if (number.status == display::LiteralStatus::Absent) {
        model::setError(model::ErrorCode::UnexpectedCharacter);
        return;
    }
    // An overflowing literal, whose value is not finite, counts as out of bounds just like one the
    // reader rejects.
    if (number.status == display::LiteralStatus::Invalid || !std::isfinite(number.value)) {
        model::setError(model::ErrorCode::NumberOutOfBounds);
        return;
    }
    cursor_.position = number.end;
    token_.number = number.value;
    setKind(TokenKind::Number);
}

void Tokenizer::readString() {
    // Skips the opening quote; neither quote enters the token text.
    ++cursor_.position;
    for (;;) {
        if (cursor_.atEnd()) {
            // Reaching the end before a closing quote is an error, even when text was collected.
            model::setError(model::ErrorCode::UnterminatedString);
            return;
        }
        const char16_t c = cursor_.peek();
        ++cursor_.position;
        if (c != u'"') {
            token_.text += c;
        } else if (cursor_.peek() == u'"') {
            token_.text += u'"';
            ++cursor_.position;
        } else {
            break;
        }
    }
    setKind(TokenKind::String);
}

} // namespace vexa::formula
