#pragma once
// The one table of built-in functions: 207 worksheet functions, 43 undo operations and 74 task
// functions, in the binding index order of function_list.def. The formula layer knows names,
// argument counts and categories; the implementations are installed by the engine.

#include <cstdint>
#include <span>
#include <string_view>

namespace vexa::formula {

enum class FunctionCategory : std::uint16_t {
    All = 0,
    MostRecentlyUsed = 1,
    MathTrig = 2,
    Statistical = 3,
    Financial = 4,
    DateTime = 5,
    Logical = 6,
    Text = 7,
    InformationLookup = 8,
    Database = 9,
    Task = 10,
};

// The category names as the function picker shows them, by category value.
std::string_view categoryName(FunctionCategory category);

// What the result of a call depends on, as recalculation needs to know it.
enum class FunctionReads : std::uint8_t {
    Inputs,   // its arguments and the cells they reference, nothing else
    Volatile, // also the clock or the random generator: recomputed on every recalculation
    RunTime,  // cells or state found only while it runs: recomputed on every recalculation
};

struct FunctionEntry {
    const char* name; // null for undo operations
    std::uint8_t minArgs;
    std::uint8_t maxArgs;
    FunctionCategory category;
    FunctionReads reads;
    const char* argumentHelp; // null when there is none
    const char* description;  // null when there is none
};

// Named indices, for the few entries the engine treats specially.
enum class FunctionId : std::uint16_t {
#define VEXA_FUNCTION(name, minArgs, maxArgs, category, reads, help, description) name,
#define VEXA_UNDO_OPERATION(index, minArgs, maxArgs) Undo##index,
#include "function_list.def"
#undef VEXA_FUNCTION
#undef VEXA_UNDO_OPERATION
    Count_
};

inline constexpr int kFunctionCount = 324;
inline constexpr int kFirstUndoOperation = 207;
inline constexpr int kFirstTaskFunction = 250;
static_assert(static_cast<int>(FunctionId::Count_) == kFunctionCount);
static_assert(static_cast<int>(FunctionId::If) == 37, "the compiler gives If its jump form");
static_assert(static_cast<int>(FunctionId::Undo207) == kFirstUndoOperation);
static_assert(static_cast<int>(FunctionId::Chart) == kFirstTaskFunction);

std::span<const FunctionEntry> functionTable();
const FunctionEntry& functionEntry(int index);
// What a call of the entry depends on; RunTime for an index outside the table.
FunctionReads functionReads(int index);

// The first entry whose name equals the word ignoring case; -1 when none. "true" and "false"
// are constants, never functions.
int findFunction(std::u16string_view word);

// "Name(help)" as the picker lists an entry.
std::string pickerText(const FunctionEntry& entry);

} // namespace vexa::formula
