#pragma once
// Excel formula token strings and the program's byte code: the three dialects (BIFF8, BIFF5
// and Pocket Excel), Excel's table of built-in functions, and the conversion of a token string
// into code. A formula holding anything outside the supported set is not converted at all.

#include "io/code_page.h"
#include "model/value.h"

#include <cstdint>
#include <span>
#include <vector>

namespace vexa::excel {

enum class TokenDialect : std::uint8_t { Biff8, Biff5, PocketExcel };

// One entry of a BIFF8 workbook's extern-sheet table: which book (a SUPBOOK number while a
// file is read) and which sheets a 3-D reference means.
struct ExternSheet {
    std::uint16_t book = 0;
    std::uint16_t firstSheet = 0;
    std::uint16_t lastSheet = 0;
};

// What converting a file's tokens needs to know of the file besides the tokens.
struct TokenSource {
    TokenDialect dialect = TokenDialect::Biff8;
    // BIFF8 3-D references: the extern-sheet table, and for each SUPBOOK number the index of
    // its ExternalBook in the workbook (-1: a book that holds no cells, such as add-ins).
    std::span<const ExternSheet> externSheets;
    std::span<const int> externalBookOfSupbook;
    // For each NAME record of the file in order, the index of its defined name in the
    // workbook; -1 for a name that was not kept.
    std::span<const int> nameIndices;
    // The position of the hidden data sheet among the file's sheets; -1 when there is none.
    // The sheets after it sit one place further forward in the workbook.
    int dataSheetPosition = -1;
    // The code page of BIFF5 string constants.
    const io::CodePage* codePage = nullptr;
};

struct ConvertedFormula {
    // A FormulaPool handle holding one reference; model::kNoHandle when the tokens are not
    // supported or malformed.
    std::int32_t code = model::kNoHandle;
    // The tokens carried Excel's volatile attribute.
    bool isVolatile = false;
};

// Excel's table of built-in functions, numbered as its files number them (excel_functions.def).
inline constexpr int kExcelFunctionCount = 368;
// The fixed argument count of a function Excel calls in the variable form.
inline constexpr int kVariableForm = -1;

enum class ArgumentClass : std::uint8_t { Value, Reference, Array };

struct ExcelFunction {
    int number;
    const char* name;         // Excel's name; empty for a number Excel leaves unused
    int program;              // the FunctionTable index; -1 for a function the program lacks
    int fixedArguments;       // the count of a fixed-form call; kVariableForm for the variable form
    ArgumentClass classes[3]; // arguments 1, 2, and 3 and later
};

// The entry of an Excel function number; null outside 0..367.
const ExcelFunction* excelFunction(int number);
// The entry whose program function is the FunctionTable index; null when Excel has none.
const ExcelFunction* excelFunctionOfProgram(int functionIndex);
// The argument counts a call of a supported entry may have: the program function's, except
// that Sumproduct wants two arrays at least.
int minimumArguments(const ExcelFunction& function);
int maximumArguments(const ExcelFunction& function);
// The class Excel expects for argument 1, 2, ... of a call.
ArgumentClass argumentClass(const ExcelFunction& function, int argument);

// Converts a token string with the formula's cell as origin (zeros for names and validation
// formulas). Relative references of shared formulas (ptgRefN, ptgAreaN) are taken as the
// offsets they are. Leaves the error code as it found it, unless memory ran out (code 15).
ConvertedFormula readFormulaTokens(std::span<const std::uint8_t> tokens,
                                   const model::FormulaOrigin& origin, const TokenSource& source);

// ---- Writing --------------------------------------------------------------------------------

// What writing code as tokens needs to know of the file being written.
struct TokenTarget {
    TokenDialect dialect = TokenDialect::Biff8;
    // BIFF8 3-D references: the writer's extern-sheet table, extended as references need
    // entries (book number = the ExternalBook index).
    std::vector<ExternSheet>* externSheets = nullptr;
    // The code page of BIFF5 string constants.
    const io::CodePage* codePage = nullptr;
    // NAME records: a lone reference becomes the reference class.
    bool nameMode = false;
};

// Converts code into a token string appended to out, with the formula's cell as origin. False,
// leaving out as it was, when the code holds an operation or a function Excel has no token
// for, or one the format cannot carry faithfully (a text constant over 255 characters, a
// reference into another workbook in BIFF5): the caller then writes the value alone.
bool writeFormulaTokens(std::span<const std::uint8_t> code, const model::FormulaOrigin& origin,
                        const TokenTarget& target, std::vector<std::uint8_t>& out);

} // namespace vexa::excel
