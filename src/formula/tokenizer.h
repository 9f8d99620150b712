#pragma once
// The tokenizer of formula and task text. Used by the parser only.

#include "operators.h"
#include "parser.h"
#include "reference.h"

#include <string>

namespace vexa::formula {

enum class TokenKind {
    End,
    Number,
    Boolean,
    DateTime,
    ErrorLiteral,
    ListSeparator,
    Operator,
    CellReference,
    RangeReference,
    Function,
    SheetPrefix,
    DefinedName,
    TaskVariable,
    TaskName,
    UnclassifiedName,
    String,
    Keyword,
};

enum class Keyword { If, Then, Else, End, While, Do, Elsif, For, To, Step };

struct Token {
    TokenKind kind = TokenKind::End;
    double number = 0; // Number, DateTime
    int integer = 0;   // Boolean, ErrorLiteral, Function, DefinedName, TaskVariable, TaskName
    Operator op = Operator::Plus;
    Keyword keyword = Keyword::If;
    ParsedReference reference; // CellReference, RangeReference
    SheetPrefix prefix;
    std::u16string text; // String; the word of an UnclassifiedName
};

class Tokenizer {
public:
    Tokenizer(std::u16string_view text, model::Workbook& book, const CompileOptions& options);

    // Reads the next token; errors go to the current error.
    void next();
    // Reads the next token where task code expects a value: a "'" there starts a quoted sheet
    // name, not a comment.
    void nextValue();
    const Token& current() const { return token_; }
    // Reads the text again from an earlier token's start.
    void rewind(std::size_t position) {
        cursor_.position = position;
        next();
    }
    std::size_t tokenStart() const { return tokenStart_; }
    bool taskMode() const { return options_.taskMode; }
    const CompileOptions& options() const { return options_; }

private:
    void read(bool commentAllowed);
    void skipSpaceAndComments(bool commentAllowed);
    void readErrorLiteral();
    bool readOperator();
    void readName();
    bool tryReference();
    bool classifyWord(std::u16string_view word);
    void readSheetPrefixToken();
    void readNumberOrDate();
    void readString();
    void setKind(TokenKind kind) { token_.kind = kind; }

    Cursor cursor_;
    model::Workbook& book_;
    CompileOptions options_;
    Separators separators_;
    Token token_;
    std::size_t tokenStart_ = 0;
};

} // namespace vexa::formula
