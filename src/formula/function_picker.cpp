/*
 * Builds what the Insert Function picker shows from the function table, and records what the user
 * picks. pickerCategories gives the category rows, pickerFunctions gives each row's entries, and
 * pickerHelpTopic gives each row's help page. One FunctionPickerMemory is shared for the whole run
 * and holds the recent choices and the last category. noteFunctionChosen writes the recent list,
 * which the Most Recently Used row reads; openingCategoryRow reads lastCategory.
 * insertFunctionCall turns a chosen index into new edit text and a new caret position.
 */
#include "function_picker.h"

#include <algorithm>
#include <cctype>

namespace vexa::formula {
namespace {

// Entries with a null name are never shown. Task-category entries are shown only when the task
// editor opened the picker.
bool visibleIn(const FunctionEntry& entry, PickerOrigin origin) {
    return entry.name &&
           (entry.category != FunctionCategory::Task || origin == PickerOrigin::TaskEditor);
}

// Orders names for std::sort, ignoring case. When two names are equal ignoring case, the lower
// table index comes first, so the order is strict and the sorted result is the same every time.
bool nameBefore(int a, int b) {
    const std::string_view nameA = functionEntry(a).name;
    const std::string_view nameB = functionEntry(b).name;
    const auto lowerLess = [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) <
               std::tolower(static_cast<unsigned char>(y));
    };
    if (std::lexicographical_compare(nameA.begin(), nameA.end(), nameB.begin(), nameB.end(),
                                     lowerLess))
        return true;
    if (std::lexicographical_compare(nameB.begin(), nameB.end(), nameA.begin(), nameA.end(),
                                     lowerLess))
        return false;
    return a < b;
}

// The stored list is filtered here rather than kept per origin. A task function chosen in the task
// editor stays remembered but is hidden from a sheet's picker. The latest-first order is kept,
// with no name sort.
std::vector<int> recentFunctions(PickerOrigin origin) {
    std::vector<int> shown;
    for (int index : functionPickerMemory().recent) {
        if (visibleIn(functionEntry(index), origin))
            shown.push_back(index);
    }
    return shown;
}

} // namespace

std::array<FunctionCategory, kPickerCategoryCount> pickerCategories(PickerOrigin origin) {
    using enum FunctionCategory;
    return {All,
            origin == PickerOrigin::TaskEditor ? Task : MostRecentlyUsed,
            MathTrig,
            Statistical,
            Financial,
            DateTime,
            Logical,
            Text,
            InformationLookup,
            Database};
}

std::vector<int> pickerFunctions(FunctionCategory category, PickerOrigin origin) {
    // Most Recently Used skips the table scan and the name sort so that its entries stay in
    // recency order.
    if (category == FunctionCategory::MostRecentlyUsed)
        return recentFunctions(origin);
    std::vector<int> listed;
    for (int index = 0; index < kFunctionCount; ++index) {
        const FunctionEntry& entry = functionEntry(index);
        if (visibleIn(entry, origin) &&
            (category == FunctionCategory::All || entry.category == category))
            listed.push_back(index);
    }
    std::sort(listed.begin(), listed.end(), nameBefore);
    return listed;
}

std::string_view pickerHelpTopic(FunctionCategory category) {
    switch (category) {
    case FunctionCategory::MathTrig:
        return "fn_math_trig";
    case FunctionCategory::Statistical:
        return "fn_statistical";
    case FunctionCategory::Financial:
        return "fn_financial";
    case FunctionCategory::DateTime:
        return "fn_date";
    case FunctionCategory::Logical:
        return "fn_logical";
    case FunctionCategory::Text:
        return "fn_text";
    case FunctionCategory::InformationLookup:
        return "fn_information";
    case FunctionCategory::Database:
        return "fn_database";
    case FunctionCategory::Task:
        return "fn_tasks";
    default:
        return "functions";
    }
}

// A function-local static: it is created on the first call and is shared by every picker for the
// rest of the run.
FunctionPickerMemory& functionPickerMemory() {
    static FunctionPickerMemory memory;
    return memory;
}

void noteFunctionChosen(int index) {
    std::vector<int>& recent = functionPickerMemory().recent;
    // Removing any earlier copy first keeps each index in the list at most once; for example, [5,
    // 9, 3] with 9 chosen becomes [9, 5, 3].
    std::erase(recent, index);
    recent.insert(recent.begin(), index);
    // Only the one new insertion can push the size past the limit, so cutting the tail drops
    // exactly the oldest entry.
    if (recent.size() > kMostRecentFunctions)
        recent.resize(kMostRecentFunctions);
}

int openingCategoryRow(PickerOrigin origin) {
    const auto categories = pickerCategories(origin);
    const auto found =
        std::find(categories.begin(), categories.end(), functionPickerMemory().lastCategory);
    // A last category that this origin does not list, such as Task when a sheet opens the picker,
    // falls back to row 0, which is All.
    return found == categories.end() ? 0 : static_cast<int>(found - categories.begin());
}

EditState insertFunctionCall(const EditState& edit, FunctionChoice choice, PickerOrigin origin) {
    const FunctionEntry& entry = functionEntry(choice.index);
    // The caret is clamped into the text, so a negative caret inserts at the start and a caret
    // past the end appends.
    const auto caret =
        static_cast<std::size_t>(std::clamp(edit.caret, 0, static_cast<int>(edit.text.size())));
    // "=" goes only in front of a sheet edit whose caret is at position 0, so the inserted call
    // starts a formula.
    std::u16string call = caret == 0 && origin == PickerOrigin::Sheet ? u"=" : u"";
    // Each byte of the name is widened to one UTF-16 unit.
    for (const char* c = entry.name; *c; ++c)
        call += static_cast<char16_t>(*c);
    call += u'(';
    // Example: text "A1+" with caret 3 and a SUM entry that takes arguments gives the call "SUM(",
    // so insideParentheses is 3 + 4 = 7. The text becomes "A1+SUM()" with the caret at 7. In a
    // sheet edit with caret 0, the result is "=SUM()" with the caret at 5.
    const std::size_t insideParentheses = caret + call.size();
    call += u')';
    EditState result;
    result.text = edit.text.substr(0, caret) + call + edit.text.substr(caret);
    // With maxArgs 0 the caret goes after the closing parenthesis: caret plus the full length of
    // the call.
    result.caret = static_cast<int>(entry.maxArgs > 0 ? insideParentheses : caret + call.size());
    return result;
}

} // namespace vexa::formula
