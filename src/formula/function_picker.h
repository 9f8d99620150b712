#pragma once
// What the Insert Function dialog lists and what it inserts, without the window: its
// categories, the functions of each, the recently chosen ones, the category it opens on, the
// help topic, and the text an edit holds after a function was chosen.

#include "function_table.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::formula {

// Who opened the picker: the task editor's picker offers the task functions.
enum class PickerOrigin : std::uint8_t { Sheet, TaskEditor };

inline constexpr int kPickerCategoryCount = 10;
inline constexpr std::size_t kMostRecentFunctions = 10;

// The category list from top to bottom. The second row is "Most Recently Used", from the task
// editor "Task".
std::array<FunctionCategory, kPickerCategoryCount> pickerCategories(PickerOrigin origin);

// The table indices a category lists, sorted by name ignoring case. "All" lists every function
// the picker may show: the named entries, the task functions only from the task editor. "Most
// Recently Used" lists the recent choices the picker may show, the latest first.
std::vector<int> pickerFunctions(FunctionCategory category, PickerOrigin origin);

// The help page that goes with a category.
std::string_view pickerHelpTopic(FunctionCategory category);

// What the picker remembers while the program runs.
struct FunctionPickerMemory {
    std::vector<int> recent; // table indices, the latest first, at most kMostRecentFunctions
    FunctionCategory lastCategory = FunctionCategory::All;
};
FunctionPickerMemory& functionPickerMemory();

// Moves the function to the front of the recent list, dropping the oldest beyond ten.
void noteFunctionChosen(int index);
// The row of the category list the picker opens on: the category chosen last when this
// origin lists it, else "All".
int openingCategoryRow(PickerOrigin origin);

// A function chosen in the picker, by table index.
struct FunctionChoice {
    int index = 0;
};

// An edit's text with its caret, in UTF-16 units from the start.
struct EditState {
    std::u16string text;
    int caret = 0;
    friend bool operator==(const EditState&, const EditState&) = default;
};

// The edit after inserting the chosen function at the caret: its name and "()", with "=" in
// front of a cell's edit when the caret is at the start (an edit that is not open is an empty
// one); task code takes no "=". The caret goes between the parentheses when the function takes
// arguments, else after them.
EditState insertFunctionCall(const EditState& edit, FunctionChoice choice,
                             PickerOrigin origin = PickerOrigin::Sheet);

} // namespace vexa::formula
