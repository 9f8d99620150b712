/*
 * Holds the single compile-time table of built-in function entries, expanded from
 * function_list.def, plus the display names of the categories. findFunction maps a typed word to a
 * table index. functionEntry and functionReads read an entry back by index, and pickerText formats
 * an entry for the picker.
 */
#include "function_table.h"

#include "model/model.h"

#include <array>
#include <string>

namespace vexa::formula {
namespace {

// Each line of the def file becomes one entry, in index order. Empty help or description strings
// are stored as null, so readers test for null instead of empty text. Undo operations get a null
// name, the Task category and RunTime reads.
constexpr std::array<FunctionEntry, kFunctionCount> kTable = {{
#define VEXA_FUNCTION(name, minArgs, maxArgs, category, reads, help, description)                  \
    {#name,                                                                                        \
     minArgs,                                                                                      \
     maxArgs,                                                                                      \
     FunctionCategory::category,                                                                   \
     FunctionReads::reads,                                                                         \
     help[0] ? help : nullptr,                                                                     \
     description[0] ? description : nullptr},
#define VEXA_UNDO_OPERATION(index, minArgs, maxArgs)                                               \
    {nullptr, minArgs, maxArgs, FunctionCategory::Task, FunctionReads::RunTime, nullptr, nullptr},
#include "function_list.def"
#undef VEXA_FUNCTION
#undef VEXA_UNDO_OPERATION
}};

// Indexed by the numeric category value, so the order must follow FunctionCategory from All (0) to
// Task (10).
constexpr std::array<std::string_view, 11> kCategoryNames = {
    "All",     "Most Recently Used", "Math & Trig", "Statistical",          "Financial", "Date & Time",
    "Logical", "Text",               "Information & Lookup", "Database", "Task"};

// Both sides go through model::foldCase. The loop stops at the name's terminator, and the final
// check rejects a longer word, so "Sum" matches "SUM" but "SUMX" does not.
bool equalsAsciiIgnoringCase(std::u16string_view word, const char* name) {
    std::size_t i = 0;
    for (; name[i] != '\0'; ++i) {
        if (i >= word.size() || model::foldCase(word[i]) != model::foldCase(char16_t(name[i])))
            return false;
    }
    return i == word.size();
}

} // namespace

FunctionReads functionReads(int index) {
    return index >= 0 && index < kFunctionCount ? kTable[static_cast<std::size_t>(index)].reads
                                                : FunctionReads::RunTime;
}

std::string_view categoryName(FunctionCategory category) {
    return kCategoryNames[static_cast<std::size_t>(category)];
}

std::span<const FunctionEntry> functionTable() { return kTable; }

const FunctionEntry& functionEntry(int index) { return kTable[static_cast<std::size_t>(index)]; }

int findFunction(std::u16string_view word) {
    // This check runs before the table scan, so these two constants never resolve to a function
    // index.
    if (equalsAsciiIgnoringCase(word, "true") || equalsAsciiIgnoringCase(word, "false"))
        return -1;
    for (int i = 0; i < kFunctionCount; ++i) {
        const char* name = kTable[static_cast<std::size_t>(i)].name;
        // Undo entries, which have null names, are skipped, and the lowest matching index wins.
        if (name && equalsAsciiIgnoringCase(word, name))
            return i;
    }
    return -1;
}

std::string pickerText(const FunctionEntry& entry) {
    // A null name gives only the parentheses and any help, for example "()" when there is no help
    // either.
    std::string text = entry.name ? entry.name : "";
    text += '(';
    if (entry.argumentHelp)
        text += entry.argumentHelp;
    text += ')';
    return text;
}

} // namespace vexa::formula
