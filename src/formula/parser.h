#pragma once
// The compiler of cell formulas, defined names and task code: a tokenizer and a recursive
// descent parser that emit reverse-Polish byte code straight away, with no syntax tree.

#include "code.h"

#include "display/display.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::formula {

// What task code can name besides functions: the variables of the running task scope and the
// tasks of the workbook. Indices are those the byte code stores.
class TaskScope {
public:
    virtual ~TaskScope() = default;
    virtual int findVariable(std::u16string_view name) const = 0;
    virtual int findTask(std::u16string_view name) const = 0;
    // A variable comes into existence where the compiler meets its first assignment (or its
    // first use as a loop variable); answers its index.
    virtual int addVariable(std::u16string_view name) = 0;
};

// The characters that end the whole part of a number and that separate arguments.
struct Separators {
    char16_t decimal = u'.';
    char16_t list = u',';
};
// Task code is written with "." and "," whatever the region, so that it reads the same on
// every device; cell formulas use the regional separators.
inline constexpr Separators kTaskSeparators{u'.', u','};
Separators regionalSeparators();

struct CompileOptions {
    FormulaOrigin origin;
    bool taskMode = false;
    const TaskScope* taskScope = nullptr;
    // The separators of the text; without them, the regional ones.
    std::optional<Separators> separators;
};

// Options for task code compiled at an origin: task mode with the task separators.
CompileOptions taskOptions(const FormulaOrigin& origin, const TaskScope* scope);

struct CompileResult {
    std::vector<std::uint8_t> code; // instructions ending with End; empty on failure
    int errorOffset = -1;           // offset of the failing token after the optional "="
    bool ok() const { return errorOffset < 0; }
};

// Compiles text (a leading "=" is optional). On failure the error is pending in the current
// error, nothing is stored, and the texts the failed compilation put in the pool are released.
CompileResult compile(std::u16string_view text, model::Workbook& book,
                      const CompileOptions& options);

// Compiles task code: a list of statements (assignments, calls of task functions, task calls,
// if, while and for) that leaves nothing on the stack. Variables go into the scope as the
// statements create them. A jump that does not fit its 16-bit offset is code 22.
CompileResult compileTask(std::u16string_view text, model::Workbook& book,
                          const FormulaOrigin& origin, TaskScope& scope);

// Compiles into the FormulaPool with one reference; kNoHandle on failure.
std::int32_t compileToPool(std::u16string_view text, model::Workbook& book,
                           const CompileOptions& options);

// Compiles a definition and stores it under the name, which must read as a single name;
// otherwise code 49. Answers the entry's index, or -1 when nothing changed.
int defineName(model::Workbook& book, std::u16string_view name, std::u16string_view text,
               const CompileOptions& options);

// Installs the formula layer's hooks into the layers below: releasing the texts of freed
// code, fixing references when a sheet is deleted, and showing formula cells as their text.
void installModelHooks();

} // namespace vexa::formula
