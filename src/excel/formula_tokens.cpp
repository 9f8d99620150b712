#include "formula_tokens.h"

#include "biff.h"

#include "formula/code_builder.h"
#include "formula/code_verifier.h"
#include "formula/function_table.h"
#include "formula/reference.h"
#include "model/error.h"
#include "model/pool.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <optional>
#include <vector>

// A token is one byte, its class folded away, then its operands (little-endian):
//
//   token            BIFF8                          BIFF5 and Pocket Excel
//   0x03-0x0E        -                              -              binary operators
//   0x12-0x15        -                              -              unary +, -, %, ( )
//   0x17 Str         u8 count, option, characters   u8 count, code-page bytes (Pocket: BIFF8)
//   0x19 Attr        u8 option, u16 data            same
//   0x1C Err 0x1D Bool  u8                          same
//   0x1E Int         u16                            same
//   0x1F Num         f64                            same
//   0x21 Func        u16 number                     same
//   0x22 FuncVar     u8 count, u16 number           same
//   0x23 Name        u16 number, 2 reserved         u16 number, 12 reserved
//   0x24 Ref 0x2C RefN    row u16, column word u16  row word u16, column u8
//   0x25 Area 0x2D AreaN  rows u16 u16, column words u16 u16   row words, columns u8 u8
//   0x3A Ref3d       u16 extern sheet, cell         i16 book, 8 reserved, u16 u16 sheets, cell
//   0x3B Area3d      u16 extern sheet, area         i16 book, 8 reserved, u16 u16 sheets, area
//
// In BIFF8 the column word holds the column in its low byte; in BIFF5 the row word holds the
// row in bits 0-13. Either way bit 14 marks a relative column and bit 15 a relative row.

namespace vexa::excel {

namespace {

using formula::CellRef;
using formula::CodeBuilder;
using formula::Opcode;
using formula::RangeRef;

// ---- Excel's function table ------------------------------------------------------------------

constexpr int Var = kVariableForm;
constexpr ArgumentClass V = ArgumentClass::Value;
constexpr ArgumentClass R = ArgumentClass::Reference;
constexpr ArgumentClass A = ArgumentClass::Array;

constexpr int programIndex(formula::FunctionId id) {
    return static_cast<int>(id);
}

constexpr std::array<ExcelFunction, kExcelFunctionCount> kExcelFunctions = {{
#define VEXA_EXCEL_FUNCTION(number, name, program, form, arg1, arg2, arg3)                         \
    {number, name, programIndex(formula::FunctionId::program), form, {arg1, arg2, arg3}},
#define VEXA_EXCEL_UNSUPPORTED(number, name, form) {number, name, -1, form, {V, V, V}},
#include "excel_functions.def"
#undef VEXA_EXCEL_FUNCTION
#undef VEXA_EXCEL_UNSUPPORTED
}};

constexpr bool numberedInOrder() {
    for (int i = 0; i < kExcelFunctionCount; ++i)
        if (kExcelFunctions[static_cast<std::size_t>(i)].number != i)
            return false;
    return true;
}
static_assert(numberedInOrder(), "excel_functions.def lists every number once, in order");

// ---- tokens ------------------------------------------------------------------------------------

enum class Ptg : std::uint8_t {
    Add = 0x03,
    Subtract = 0x04,
    Multiply = 0x05,
    Divide = 0x06,
    Power = 0x07,
    Concatenate = 0x08,
    Less = 0x09,
    LessOrEqual = 0x0A,
    Equal = 0x0B,
    GreaterOrEqual = 0x0C,
    Greater = 0x0D,
    NotEqual = 0x0E,
    UnaryPlus = 0x12,
    UnaryMinus = 0x13,
    Percent = 0x14,
    Parentheses = 0x15,
    String = 0x17,
    Attribute = 0x19,
    Error = 0x1C,
    Boolean = 0x1D,
    Integer = 0x1E,
    Number = 0x1F,
    Function = 0x21,
    FunctionVar = 0x22,
    Name = 0x23,
    Reference = 0x24,
    Area = 0x25,
    ReferenceN = 0x2C,
    AreaN = 0x2D,
    Reference3d = 0x3A,
    Area3d = 0x3B,
};

// Tokens that map onto one opcode without operands, with the operands they pop.
struct PlainToken {
    Ptg token;
    Opcode opcode;
    int pops;
};
constexpr PlainToken kPlainTokens[] = {
    {Ptg::Add, Opcode::Add, 2},
    {Ptg::Subtract, Opcode::Subtract, 2},
    {Ptg::Multiply, Opcode::Multiply, 2},
    {Ptg::Divide, Opcode::Divide, 2},
    {Ptg::Power, Opcode::Power, 2},
    {Ptg::Concatenate, Opcode::Concatenate, 2},
    {Ptg::Less, Opcode::Less, 2},
    {Ptg::LessOrEqual, Opcode::LessOrEqual, 2},
    {Ptg::Equal, Opcode::Equal, 2},
    {Ptg::GreaterOrEqual, Opcode::GreaterOrEqual, 2},
    {Ptg::Greater, Opcode::Greater, 2},
    {Ptg::NotEqual, Opcode::NotEqual, 2},
    {Ptg::UnaryPlus, Opcode::UnaryPlus, 1},
    {Ptg::UnaryMinus, Opcode::UnaryMinus, 1},
    {Ptg::Percent, Opcode::Percent, 1},
    {Ptg::Parentheses, Opcode::Parentheses, 1},
};

const PlainToken* plainToken(std::uint8_t token) {
    for (const PlainToken& plain : kPlainTokens)
        if (static_cast<std::uint8_t>(plain.token) == token)
            return &plain;
    return nullptr;
}

// The three classes of an operand token share its base code.
std::uint8_t foldClass(std::uint8_t token) {
    return token >= 0x40 ? static_cast<std::uint8_t>((token | 0x20) & 0x3F)
                         : static_cast<std::uint8_t>(token & 0x3F);
}

// Options of ptgAttr.
constexpr std::uint8_t kAttrVolatile = 0x01;
constexpr std::uint8_t kAttrIf = 0x02;
constexpr std::uint8_t kAttrSkip = 0x08;
constexpr std::uint8_t kAttrSum = 0x10;
constexpr std::uint8_t kAttrSpace = 0x40;
constexpr std::size_t kAttrLength = 4;

constexpr std::uint16_t kRelativeColumn = 0x4000;
constexpr std::uint16_t kRelativeRow = 0x8000;
constexpr std::uint16_t kBiff5RowBits = 0x3FFF;
constexpr int kLastSheet = 255;

// A cell as the token holds it: a coordinate or, in the N forms, an offset, with its flags.
struct TokenCell {
    std::uint16_t row = 0; // BIFF5 rows without their flag bits
    std::uint8_t column = 0;
    bool rowRelative = false;
    bool columnRelative = false;
};

void takeFlags(TokenCell& cell, std::uint16_t word) {
    cell.rowRelative = (word & kRelativeRow) != 0;
    cell.columnRelative = (word & kRelativeColumn) != 0;
}

struct PendingJump {
    std::size_t instruction; // of the code
    std::size_t target;      // byte position in the tokens
};

class TokenReader {
public:
    TokenReader(std::span<const std::uint8_t> tokens, const model::FormulaOrigin& origin,
                const TokenSource& source)
        : tokens_(tokens), data_(tokens), origin_(origin), source_(source),
          codeAtToken_(tokens.size() + 1, kNotAToken) {}

    ConvertedFormula convert();

private:
    static constexpr std::ptrdiff_t kNotAToken = -1;

    bool isBiff8() const { return source_.dialect == TokenDialect::Biff8; }
    bool hasBiff5Layouts() const { return !isBiff8(); }

    bool readToken();
    bool readOperand(std::uint8_t token);
    bool readString();
    bool readAttribute(std::size_t at);
    bool readFunction(int number, std::optional<int> count);
    bool readName();
    bool readCell(Opcode opcode, bool offsets);
    bool readArea(Opcode opcode, bool offsets);
    bool read3d(Opcode opcode, bool isArea);
    bool emitConstant(Opcode opcode);

    TokenCell tokenCell();
    std::pair<TokenCell, TokenCell> tokenArea();
    CellRef cellRef(const TokenCell& cell, bool offsets) const;
    std::optional<int> sheetOfWorkbook(int sheet, int book) const;

    bool pop(int count, int pushes);
    bool patchJumps();

    std::span<const std::uint8_t> tokens_;
    BiffData data_;
    model::FormulaOrigin origin_;
    const TokenSource& source_;
    CodeBuilder code_;
    std::vector<std::ptrdiff_t> codeAtToken_; // the code position of each token's first byte
    std::vector<PendingJump> jumps_;
    std::vector<int> openIfDepths_; // the depth after each If condition with a JumpIfFalse
    int depth_ = 0;
    bool volatile_ = false;
};

ConvertedFormula TokenReader::convert() {
    while (data_.remaining() > 0) {
        codeAtToken_[data_.position()] = static_cast<std::ptrdiff_t>(code_.size());
        if (!readToken() || !data_.ok()) {
            code_.discard();
            return {};
        }
    }
    codeAtToken_[tokens_.size()] = static_cast<std::ptrdiff_t>(code_.size());
    if (depth_ != 1 || !patchJumps()) {
        code_.discard();
        return {};
    }
    const std::vector<std::uint8_t> code = code_.finish();
    if (!formula::verifyCode(code, formula::CodeKind::Formula)) {
        formula::releaseCodeContents(code);
        return {};
    }
    const std::int32_t handle = formula::addCodeToPool(code);
    if (handle == model::kNoHandle)
        return {};
    return {handle, volatile_};
}

// One token and its operands; false when the formula cannot be converted.
bool TokenReader::readToken() {
    const std::size_t at = data_.position();
    const std::uint8_t token = foldClass(data_.u8());
    if (const PlainToken* plain = plainToken(token)) {
        if (!pop(plain->pops, 1))
            return false;
        code_.emit(plain->opcode);
        return true;
    }
    if (token == static_cast<std::uint8_t>(Ptg::Attribute))
        return readAttribute(at);
    return readOperand(token);
}

bool TokenReader::readOperand(std::uint8_t token) {
    switch (static_cast<Ptg>(token)) {
    case Ptg::String:
        return readString();
    case Ptg::Error:
        return emitConstant(Opcode::ErrorValue);
    case Ptg::Boolean:
        return emitConstant(Opcode::Boolean);
    case Ptg::Integer:
        return emitConstant(Opcode::Number);
    case Ptg::Number: {
        const double number = data_.f64();
        code_.emit(Opcode::Number, number);
        return pop(0, 1);
    }
    case Ptg::Function:
        return readFunction(data_.u16(), std::nullopt);
    case Ptg::FunctionVar: {
        // Bit 7 of the count marks a prompt for the user in macro sheets; it says nothing here.
        const int count = data_.u8() & 0x7F;
        return readFunction(data_.u16(), count);
    }
    case Ptg::Name:
        return readName();
    case Ptg::Reference:
        return readCell(Opcode::CellReference, false);
    case Ptg::ReferenceN:
        return readCell(Opcode::CellReference, true);
    case Ptg::Area:
        return readArea(Opcode::RangeReference, false);
    case Ptg::AreaN:
        return readArea(Opcode::RangeReference, true);
    case Ptg::Reference3d:
        return read3d(Opcode::QualifiedCell, false);
    case Ptg::Area3d:
        return read3d(Opcode::QualifiedRange, true);
    default:
        return false;
    }
}

// ptgErr, ptgBool and ptgInt: one small integer operand.
bool TokenReader::emitConstant(Opcode opcode) {
    switch (opcode) {
    case Opcode::ErrorValue:
        code_.emit(opcode, static_cast<std::uint16_t>(data_.u8()));
        break;
    case Opcode::Boolean:
        code_.emit(opcode, static_cast<std::uint8_t>(data_.u8() != 0));
        break;
    default:
        code_.emit(opcode, static_cast<double>(data_.u16()));
        break;
    }
    return pop(0, 1);
}

// BIFF5 strings are bytes in the workbook's code page; BIFF8 and Pocket Excel strings are
// BIFF8 characters with a one-byte count.
bool TokenReader::readString() {
    std::u16string text;
    if (source_.dialect == TokenDialect::Biff5) {
        static const io::CodePage fallback(io::kFallbackCodePage);
        text = data_.bytes8Length(source_.codePage ? *source_.codePage : fallback);
    } else {
        text = data_.characters(data_.u8());
    }
    if (!data_.ok())
        return false;
    const std::int32_t handle = model::stringPool().addText(text);
    if (handle == model::kNoHandle)
        return false;
    code_.emit(Opcode::Text, handle);
    return pop(0, 1);
}

// The attributes Excel writes beside a formula: volatile, the jumps of If, Sum over one
// argument, and spaces. Other attributes (Choose's jump table among them) are not converted.
bool TokenReader::readAttribute(std::size_t at) {
    std::uint8_t options = data_.u8();
    const std::uint16_t value = data_.u16();
    if (!data_.ok())
        return false;
    if (options & kAttrVolatile) {
        volatile_ = true;
        options &= static_cast<std::uint8_t>(~kAttrVolatile);
    }
    switch (options) {
    case 0:
    case kAttrSpace:
        return true;
    case kAttrSum:
        if (!pop(1, 1))
            return false;
        code_.emit(Opcode::Call, static_cast<std::uint16_t>(formula::FunctionId::Sum),
                   std::uint8_t{1});
        return true;
    case kAttrIf:
        if (depth_ < 1)
            return false;
        openIfDepths_.push_back(depth_);
        jumps_.push_back({code_.emitJump(Opcode::JumpIfFalse), at + kAttrLength + value});
        return true;
    case kAttrSkip:
        jumps_.push_back({code_.emitJump(Opcode::Jump), at + kAttrLength + 1 + value});
        return true;
    default:
        return false;
    }
}

// ptgFunc takes the count of the function's fixed form; ptgFuncVar carries its own. An If
// whose condition came with a JumpIfFalse is the jump form.
bool TokenReader::readFunction(int number, std::optional<int> count) {
    const ExcelFunction* function = excelFunction(number);
    if (!data_.ok() || !function || function->program < 0)
        return false;
    const int arguments = count                                       ? *count
                          : function->fixedArguments != kVariableForm ? function->fixedArguments
                                                                      : minimumArguments(*function);
    if (arguments < minimumArguments(*function) || arguments > maximumArguments(*function))
        return false;
    int written = arguments;
    if (function->program == static_cast<int>(formula::FunctionId::If) && !openIfDepths_.empty() &&
        openIfDepths_.back() == depth_ - arguments + 1) {
        openIfDepths_.pop_back();
        written += formula::kJumpFormCount;
    }
    if (!pop(arguments, 1))
        return false;
    code_.emit(Opcode::Call, static_cast<std::uint16_t>(function->program),
               static_cast<std::uint8_t>(written));
    return true;
}

// Excel numbers names from 1 in the order of the file's NAME records.
bool TokenReader::readName() {
    const int number = data_.u16();
    data_.skip(isBiff8() ? 2 : 12);
    if (!data_.ok() || number < 1 || static_cast<std::size_t>(number) > source_.nameIndices.size())
        return false;
    const int index = source_.nameIndices[static_cast<std::size_t>(number - 1)];
    if (index < 0 || index > 0xFFFF)
        return false;
    code_.emit(Opcode::Name, static_cast<std::uint16_t>(index));
    return pop(0, 1);
}

TokenCell TokenReader::tokenCell() {
    TokenCell cell;
    std::uint16_t flags = 0;
    if (isBiff8()) {
        cell.row = data_.u16();
        flags = data_.u16();
        cell.column = static_cast<std::uint8_t>(flags & 0xFF);
    } else {
        flags = data_.u16();
        cell.row = flags & kBiff5RowBits;
        cell.column = data_.u8();
    }
    takeFlags(cell, flags);
    return cell;
}

// Both corners: the rows come before the columns.
std::pair<TokenCell, TokenCell> TokenReader::tokenArea() {
    TokenCell first;
    TokenCell last;
    std::uint16_t firstFlags = 0;
    std::uint16_t lastFlags = 0;
    if (isBiff8()) {
        first.row = data_.u16();
        last.row = data_.u16();
        firstFlags = data_.u16();
        lastFlags = data_.u16();
        first.column = static_cast<std::uint8_t>(firstFlags & 0xFF);
        last.column = static_cast<std::uint8_t>(lastFlags & 0xFF);
    } else {
        firstFlags = data_.u16();
        lastFlags = data_.u16();
        first.row = firstFlags & kBiff5RowBits;
        last.row = lastFlags & kBiff5RowBits;
        first.column = data_.u8();
        last.column = data_.u8();
    }
    takeFlags(first, firstFlags);
    takeFlags(last, lastFlags);
    return {first, last};
}

// A coordinate becomes the offset from the formula's cell; the N forms of shared formulas
// hold offsets already (BIFF5 rows in 14 bits, sign-extended here).
CellRef TokenReader::cellRef(const TokenCell& cell, bool offsets) const {
    if (!offsets)
        return formula::encodeCell(cell.column, cell.row, !cell.columnRelative, !cell.rowRelative,
                                   origin_);
    CellRef ref;
    ref.rowWord = cell.row;
    if (cell.rowRelative) {
        if (hasBiff5Layouts() && (cell.row & 0x2000))
            ref.rowWord = static_cast<std::uint16_t>(cell.row | ~kBiff5RowBits);
        ref.columnWord |= CellRef::kRowRelative;
    }
    ref.columnWord |= cell.column;
    if (cell.columnRelative)
        ref.columnWord |= CellRef::kColumnRelative;
    return ref;
}

bool TokenReader::readCell(Opcode opcode, bool offsets) {
    const TokenCell cell = tokenCell();
    if (!data_.ok())
        return false;
    code_.emit(opcode, cellRef(cell, offsets));
    return pop(0, 1);
}

bool TokenReader::readArea(Opcode opcode, bool offsets) {
    const auto [first, last] = tokenArea();
    if (!data_.ok())
        return false;
    code_.emit(opcode, RangeRef{cellRef(first, offsets), cellRef(last, offsets)});
    return pop(0, 1);
}

// A sheet number of the file as the workbook numbers it: the sheets after the hidden data
// sheet move one place forward, and the data sheet itself is no sheet of the workbook.
std::optional<int> TokenReader::sheetOfWorkbook(int sheet, int book) const {
    const int dataSheet = source_.dataSheetPosition;
    if (book == 0 && dataSheet >= 0) {
        if (sheet == dataSheet)
            return std::nullopt;
        if (sheet > dataSheet)
            --sheet;
    }
    if (sheet < 0 || sheet > kLastSheet)
        return std::nullopt;
    return sheet;
}

// BIFF8 names the book and sheets through the extern-sheet table; BIFF5 and Pocket Excel
// write them into the token and can refer only to this workbook's sheets here.
bool TokenReader::read3d(Opcode opcode, bool isArea) {
    int book = 0;
    int firstSheet = 0;
    int lastSheet = 0;
    if (isBiff8()) {
        const std::size_t entry = data_.u16();
        if (entry >= source_.externSheets.size())
            return false;
        const ExternSheet& sheets = source_.externSheets[entry];
        if (sheets.book >= source_.externalBookOfSupbook.size())
            return false;
        book = source_.externalBookOfSupbook[sheets.book];
        firstSheet = sheets.firstSheet;
        lastSheet = sheets.lastSheet;
    } else {
        const std::int16_t workbook = data_.i16();
        data_.skip(8);
        firstSheet = data_.u16();
        lastSheet = data_.u16();
        if (workbook >= 0 || firstSheet > kLastSheet || lastSheet > kLastSheet)
            return false;
    }
    if (book < 0 || book > 0xFF)
        return false;
    const std::optional<int> first = sheetOfWorkbook(firstSheet, book);
    const std::optional<int> last = sheetOfWorkbook(lastSheet, book);
    if (!first || !last)
        return false;
    formula::QualifiedRef ref;
    ref.book = static_cast<std::uint8_t>(book);
    ref.firstSheet = static_cast<std::uint8_t>(*first);
    ref.lastSheet = static_cast<std::uint8_t>(*last);
    if (isArea) {
        const auto [firstCell, lastCell] = tokenArea();
        ref.area = RangeRef{cellRef(firstCell, false), cellRef(lastCell, false)};
    } else {
        ref.area.first = cellRef(tokenCell(), false);
    }
    if (!data_.ok())
        return false;
    code_.emit(opcode, ref);
    return pop(0, 1);
}

// The operand depth of Excel's own reading, where the arguments of If stay on the stack
// until the call: a token needs its operands there.
bool TokenReader::pop(int count, int pushes) {
    if (depth_ < count)
        return false;
    depth_ += pushes - count;
    return true;
}

// Each jump goes to the code of the token Excel's offset lands on, never between tokens.
bool TokenReader::patchJumps() {
    for (const PendingJump& jump : jumps_) {
        if (jump.target >= codeAtToken_.size() || codeAtToken_[jump.target] == kNotAToken)
            return false;
        if (!code_.patchTarget(jump.instruction,
                               static_cast<std::size_t>(codeAtToken_[jump.target])))
            return false;
    }
    return true;
}

// ---- writing ----------------------------------------------------------------------------------

// The writer emits every operand token in the value class; a function's arguments and a
// name's lone reference then move their root token into the class Excel expects.
constexpr std::uint8_t kValueClass = 0x40;
constexpr std::uint8_t kClassStep = 0x20;
constexpr std::size_t kMaxStringLength = 255;
constexpr std::uint16_t kThisWorkbook = 0xFFFF;
constexpr std::size_t kBiff5ReservedBytes = 8;
constexpr std::size_t kNameReservedBiff8 = 2;
constexpr std::size_t kNameReservedBiff5 = 12;

enum class TokenClass : std::uint8_t { None, Value };

bool hasValueClass(std::uint8_t token) {
    return token >= kValueClass && token < kValueClass + kClassStep;
}

const PlainToken* plainTokenOfOpcode(Opcode opcode) {
    for (const PlainToken& plain : kPlainTokens)
        if (plain.opcode == opcode)
            return &plain;
    return nullptr;
}

// An attribute of If whose data waits for the token its code target is written as.
struct PendingAttribute {
    std::size_t token;      // position of the ptgAttr in the output
    std::size_t codeTarget; // the instruction the jump leads to
    bool isSkip;
};

class TokenWriter {
public:
    TokenWriter(std::span<const std::uint8_t> code, const model::FormulaOrigin& origin,
                const TokenTarget& target)
        : code_(code), origin_(origin), target_(target), tokenAtCode_(code.size() + 1, kNone) {}

    // The whole token string, or nothing when some instruction has no faithful token.
    std::optional<std::vector<std::uint8_t>> write();

private:
    static constexpr std::ptrdiff_t kNone = -1;

    bool hasBiff5Layouts() const { return target_.dialect != TokenDialect::Biff8; }

    bool writeInstruction(Opcode opcode, std::size_t at);
    bool writeOperand(Opcode opcode, std::size_t at);
    bool writeString(std::int32_t handle);
    bool writeCall(std::uint16_t function, int count);
    bool writeName(std::uint16_t index);
    bool writeCell(const CellRef& ref);
    bool writeArea(const RangeRef& ref);
    bool write3d(Opcode opcode, const formula::QualifiedRef& ref);
    bool writeJump(Opcode opcode, std::size_t at);
    bool patchAttributes();
    void adjustLoneReference();

    std::size_t startToken(Ptg token, TokenClass tokenClass);
    template <class T> void put(const T& value) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
        out_.insert(out_.end(), bytes, bytes + sizeof value);
    }
    void putZeros(std::size_t count) { out_.insert(out_.end(), count, 0); }
    bool pushRoot(std::size_t token, int pops);
    void moveToClass(std::size_t token, ArgumentClass wanted);

    std::span<const std::uint8_t> code_;
    model::FormulaOrigin origin_;
    const TokenTarget& target_;
    std::vector<std::uint8_t> out_;
    // For every value on Excel's operand stack, the token that produced it. Jumps leave it
    // alone: Excel keeps the arguments of If there until the call.
    std::vector<std::size_t> roots_;
    std::vector<std::ptrdiff_t> tokenAtCode_; // the token written for each instruction
    std::vector<PendingAttribute> attributes_;
};

std::optional<std::vector<std::uint8_t>> TokenWriter::write() {
    bool ok = true;
    std::size_t end = 0;
    const bool wellFormed = formula::walkCode(code_, [&](Opcode opcode, std::size_t at) {
        tokenAtCode_[at] = static_cast<std::ptrdiff_t>(out_.size());
        ok = ok && writeInstruction(opcode, at);
        end = at + formula::instructionLength(opcode);
    });
    if (!wellFormed || !ok || roots_.size() != 1)
        return std::nullopt;
    // A jump past the last instruction lands on End, which writes no token.
    tokenAtCode_[end] = static_cast<std::ptrdiff_t>(out_.size());
    if (!patchAttributes())
        return std::nullopt;
    if (target_.nameMode)
        adjustLoneReference();
    return std::move(out_);
}

bool TokenWriter::writeInstruction(Opcode opcode, std::size_t at) {
    if (const PlainToken* plain = plainTokenOfOpcode(opcode)) {
        out_.push_back(static_cast<std::uint8_t>(plain->token));
        return pushRoot(out_.size() - 1, plain->pops);
    }
    switch (opcode) {
    case Opcode::Call:
        return writeCall(formula::readOperand<std::uint16_t>(code_, at + 1), code_[at + 3]);
    case Opcode::Jump:
    case Opcode::JumpIfFalse:
        return writeJump(opcode, at);
    default:
        return writeOperand(opcode, at);
    }
}

// Instructions that push one operand. Recorded programs' values, invalidated references and
// task instructions have no token.
bool TokenWriter::writeOperand(Opcode opcode, std::size_t at) {
    const std::size_t token = out_.size();
    switch (opcode) {
    case Opcode::Number:
    case Opcode::DateTime:
        startToken(Ptg::Number, TokenClass::None);
        put(formula::readOperand<double>(code_, at + 1));
        break;
    case Opcode::Text:
        if (!writeString(formula::readOperand<std::int32_t>(code_, at + 1)))
            return false;
        break;
    case Opcode::ErrorValue:
        startToken(Ptg::Error, TokenClass::None);
        put(static_cast<std::uint8_t>(formula::readOperand<std::uint16_t>(code_, at + 1)));
        break;
    case Opcode::Boolean:
        startToken(Ptg::Boolean, TokenClass::None);
        put(static_cast<std::uint8_t>(code_[at + 1] != 0));
        break;
    case Opcode::CellReference:
        startToken(Ptg::Reference, TokenClass::Value);
        if (!writeCell(formula::readOperand<CellRef>(code_, at + 1)))
            return false;
        break;
    case Opcode::RangeReference:
        startToken(Ptg::Area, TokenClass::Value);
        if (!writeArea(formula::readOperand<RangeRef>(code_, at + 1)))
            return false;
        break;
    case Opcode::QualifiedCell:
    case Opcode::QualifiedRange:
        if (!write3d(opcode, formula::readOperand<formula::QualifiedRef>(code_, at + 1)))
            return false;
        break;
    case Opcode::Name:
        if (!writeName(formula::readOperand<std::uint16_t>(code_, at + 1)))
            return false;
        break;
    default:
        return false;
    }
    return pushRoot(token, 0);
}

// Token bytes 0x20 and up carry a class: the base token is of the reference class, and the
// value class is one step above it. The plain tokens below 0x20 have none.
std::size_t TokenWriter::startToken(Ptg token, TokenClass tokenClass) {
    const auto base = static_cast<std::uint8_t>(token);
    out_.push_back(tokenClass == TokenClass::Value
                       ? static_cast<std::uint8_t>((base & (kClassStep - 1)) | kValueClass)
                       : base);
    return out_.size() - 1;
}

// A text Excel cannot hold whole is refused rather than cut: the cell keeps its value.
bool TokenWriter::writeString(std::int32_t handle) {
    const std::u16string_view text = model::stringPool().text(handle);
    startToken(Ptg::String, TokenClass::None);
    if (target_.dialect == TokenDialect::Biff5) {
        static const io::CodePage fallback(io::kFallbackCodePage);
        const std::string bytes = (target_.codePage ? *target_.codePage : fallback).encode(text);
        if (bytes.size() > kMaxStringLength)
            return false;
        put(static_cast<std::uint8_t>(bytes.size()));
        out_.insert(out_.end(), bytes.begin(), bytes.end());
        return true;
    }
    if (text.size() > kMaxStringLength)
        return false;
    put(static_cast<std::uint8_t>(text.size()));
    put(std::uint8_t{1}); // UTF-16 characters
    for (const char16_t c : text)
        put(static_cast<std::uint16_t>(c));
    return true;
}

// ptgFunc when Excel calls the function with a fixed count and the call has it, ptgFuncVar
// with the count otherwise; the jump form of If counts its arguments plus 10.
bool TokenWriter::writeCall(std::uint16_t function, int count) {
    const ExcelFunction* excel = excelFunctionOfProgram(function);
    if (!excel)
        return false;
    if (function == static_cast<int>(formula::FunctionId::If) && count > formula::kJumpFormCount)
        count -= formula::kJumpFormCount;
    // Excel refuses a call it does not take, such as Sumproduct of one array.
    if (count < minimumArguments(*excel) || count > maximumArguments(*excel) ||
        count > static_cast<int>(roots_.size()))
        return false;
    const std::size_t firstArgument = roots_.size() - static_cast<std::size_t>(count);
    for (int argument = 1; argument <= count; ++argument)
        moveToClass(roots_[firstArgument + static_cast<std::size_t>(argument) - 1],
                    argumentClass(*excel, argument));
    const std::size_t token = out_.size();
    if (excel->fixedArguments == count) {
        startToken(Ptg::Function, TokenClass::Value);
    } else {
        startToken(Ptg::FunctionVar, TokenClass::Value);
        put(static_cast<std::uint8_t>(count));
    }
    put(static_cast<std::uint16_t>(excel->number));
    return pushRoot(token, count);
}

void TokenWriter::moveToClass(std::size_t token, ArgumentClass wanted) {
    if (!hasValueClass(out_[token]))
        return;
    if (wanted == ArgumentClass::Reference)
        out_[token] = static_cast<std::uint8_t>(out_[token] - kClassStep);
    else if (wanted == ArgumentClass::Array)
        out_[token] = static_cast<std::uint8_t>(out_[token] + kClassStep);
}

// Excel numbers names from 1, in the order the writer puts the workbook's names.
bool TokenWriter::writeName(std::uint16_t index) {
    if (index == 0xFFFF)
        return false;
    startToken(Ptg::Name, TokenClass::Value);
    put(static_cast<std::uint16_t>(index + 1));
    putZeros(hasBiff5Layouts() ? kNameReservedBiff5 : kNameReservedBiff8);
    return true;
}

// Absolute coordinates with the relative flags of the code. BIFF5 rows have 14 bits: a row
// past them would name another cell, so the formula is refused.
bool TokenWriter::writeCell(const CellRef& ref) {
    const formula::CellPosition cell = formula::resolve(ref, origin_);
    const auto flags =
        static_cast<std::uint16_t>(ref.columnWord & (kRelativeColumn | kRelativeRow));
    if (!hasBiff5Layouts()) {
        put(static_cast<std::uint16_t>(cell.row));
        put(static_cast<std::uint16_t>(cell.column | flags));
        return true;
    }
    if (cell.row > kBiff5RowBits)
        return false;
    put(static_cast<std::uint16_t>(cell.row | flags));
    put(static_cast<std::uint8_t>(cell.column));
    return true;
}

// The rows of both corners come before their columns.
bool TokenWriter::writeArea(const RangeRef& ref) {
    const formula::CellPosition first = formula::resolve(ref.first, origin_);
    const formula::CellPosition last = formula::resolve(ref.second, origin_);
    const auto firstFlags =
        static_cast<std::uint16_t>(ref.first.columnWord & (kRelativeColumn | kRelativeRow));
    const auto lastFlags =
        static_cast<std::uint16_t>(ref.second.columnWord & (kRelativeColumn | kRelativeRow));
    if (!hasBiff5Layouts()) {
        put(static_cast<std::uint16_t>(first.row));
        put(static_cast<std::uint16_t>(last.row));
        put(static_cast<std::uint16_t>(first.column | firstFlags));
        put(static_cast<std::uint16_t>(last.column | lastFlags));
        return true;
    }
    if (first.row > kBiff5RowBits || last.row > kBiff5RowBits)
        return false;
    put(static_cast<std::uint16_t>(first.row | firstFlags));
    put(static_cast<std::uint16_t>(last.row | lastFlags));
    put(static_cast<std::uint8_t>(first.column));
    put(static_cast<std::uint8_t>(last.column));
    return true;
}

// BIFF8 names book and sheets through the extern-sheet table, adding the triple when it is
// new. BIFF5 and Pocket Excel write the sheets into the token and can name no other workbook:
// such a reference is refused rather than turned into one to this workbook.
bool TokenWriter::write3d(Opcode opcode, const formula::QualifiedRef& ref) {
    const bool isArea = opcode == Opcode::QualifiedRange;
    startToken(isArea ? Ptg::Area3d : Ptg::Reference3d, TokenClass::Value);
    if (hasBiff5Layouts()) {
        if (ref.book != 0)
            return false;
        put(kThisWorkbook);
        putZeros(kBiff5ReservedBytes);
        put(static_cast<std::uint16_t>(ref.firstSheet));
        put(static_cast<std::uint16_t>(ref.lastSheet));
    } else {
        if (!target_.externSheets)
            return false;
        std::vector<ExternSheet>& sheets = *target_.externSheets;
        const ExternSheet wanted{ref.book, ref.firstSheet, ref.lastSheet};
        auto found = std::find_if(sheets.begin(), sheets.end(), [&](const ExternSheet& sheet) {
            return sheet.book == wanted.book && sheet.firstSheet == wanted.firstSheet &&
                   sheet.lastSheet == wanted.lastSheet;
        });
        if (found == sheets.end()) {
            if (sheets.size() > 0xFFFF)
                return false;
            sheets.push_back(wanted);
            found = sheets.end() - 1;
        }
        put(static_cast<std::uint16_t>(found - sheets.begin()));
    }
    return isArea ? writeArea(ref.area) : writeCell(ref.area.first);
}

// The jumps of If become attributes whose data is known once the target's token is written.
bool TokenWriter::writeJump(Opcode opcode, std::size_t at) {
    const auto offset = formula::readOperand<std::int16_t>(code_, at + 1);
    const std::size_t target = formula::jumpTarget(opcode, at, offset);
    const bool isSkip = opcode == Opcode::Jump;
    attributes_.push_back({out_.size(), target, isSkip});
    startToken(Ptg::Attribute, TokenClass::None);
    put(isSkip ? kAttrSkip : kAttrIf);
    put(std::uint16_t{0});
    return true;
}

// The inverse of reading: an If attribute counts from its own end to the target token, a
// skip one byte less.
bool TokenWriter::patchAttributes() {
    for (const PendingAttribute& attribute : attributes_) {
        if (attribute.codeTarget >= tokenAtCode_.size() ||
            tokenAtCode_[attribute.codeTarget] == kNone)
            return false;
        const auto target = static_cast<std::size_t>(tokenAtCode_[attribute.codeTarget]);
        const std::size_t base = attribute.token + kAttrLength + (attribute.isSkip ? 1 : 0);
        if (target < base || target - base > 0xFFFF)
            return false;
        const auto data = static_cast<std::uint16_t>(target - base);
        std::memcpy(out_.data() + attribute.token + 2, &data, sizeof data);
    }
    return true;
}

// A defined name that is one reference keeps it a reference.
void TokenWriter::adjustLoneReference() {
    moveToClass(roots_.front(), ArgumentClass::Reference);
}

bool TokenWriter::pushRoot(std::size_t token, int pops) {
    if (static_cast<int>(roots_.size()) < pops)
        return false;
    roots_.resize(roots_.size() - static_cast<std::size_t>(pops));
    roots_.push_back(token);
    return true;
}

} // namespace

const ExcelFunction* excelFunction(int number) {
    if (number < 0 || number >= kExcelFunctionCount)
        return nullptr;
    return &kExcelFunctions[static_cast<std::size_t>(number)];
}

const ExcelFunction* excelFunctionOfProgram(int functionIndex) {
    for (const ExcelFunction& function : kExcelFunctions)
        if (function.program >= 0 && function.program == functionIndex)
            return &function;
    return nullptr;
}

int minimumArguments(const ExcelFunction& function) {
    if (function.program == static_cast<int>(formula::FunctionId::Sumproduct))
        return 2;
    return formula::functionEntry(function.program).minArgs;
}

int maximumArguments(const ExcelFunction& function) {
    return formula::functionEntry(function.program).maxArgs;
}

ArgumentClass argumentClass(const ExcelFunction& function, int argument) {
    return function.classes[static_cast<std::size_t>(std::min(argument, 3) - 1)];
}

ConvertedFormula readFormulaTokens(std::span<const std::uint8_t> tokens,
                                   const model::FormulaOrigin& origin, const TokenSource& source) {
    ConvertedFormula converted;
    bool outOfMemory = false;
    {
        model::PendingErrorScope scope(model::PendingErrorScope::WhileActing::ClearPending);
        converted = TokenReader(tokens, origin, source).convert();
        outOfMemory = model::outOfMemoryPending();
    }
    // Tokens that cannot be converted are no error of the caller's; memory running out is.
    if (outOfMemory)
        model::setError(model::ErrorCode::OutOfMemory);
    return converted;
}

bool writeFormulaTokens(std::span<const std::uint8_t> code, const model::FormulaOrigin& origin,
                        const TokenTarget& target, std::vector<std::uint8_t>& out) {
    const std::size_t externSheets = target.externSheets ? target.externSheets->size() : 0;
    std::optional<std::vector<std::uint8_t>> tokens = TokenWriter(code, origin, target).write();
    if (!tokens) {
        // Entries added for a formula that is not written would name nothing.
        if (target.externSheets)
            target.externSheets->resize(externSheets);
        return false;
    }
    out.insert(out.end(), tokens->begin(), tokens->end());
    return true;
}

} // namespace vexa::excel
