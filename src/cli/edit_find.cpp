// `vexa edit`: find, findnext, replace and goto, as OK in the Find, Replace and Go to dialogs
// and the buttons of the windows that follow a found cell.

#include "edit_script.h"

#include "editing/find.h"

#include <string>

namespace vexa::cli {
namespace {

using editing::SearchSettings;

constexpr std::string_view kOrders[] = {"rows", "cols"};
constexpr std::string_view kLookIns[] = {"values", "formulas"};

// A dialog's edit box takes no more than this.
std::u16string searchText(const std::string& word) {
    return model::utf16FromUtf8(word).substr(0, editing::kSearchTextLimit);
}

// The check boxes a line names are ticked, the others not; the two lists keep what they
// showed last unless the line picks an entry.
bool readFindWord(const std::string& word, SearchSettings& settings) {
    const std::size_t equals = word.find('=');
    const std::string key = word.substr(0, equals);
    const std::string value = equals == std::string::npos ? "" : word.substr(equals + 1);
    if (key == "by" && wordIndex(kOrders, value))
        settings.order = static_cast<editing::SearchOrder>(*wordIndex(kOrders, value));
    else if (key == "in" && wordIndex(kLookIns, value))
        settings.lookIn = static_cast<editing::LookIn>(*wordIndex(kLookIns, value));
    else if (word == "entire")
        settings.entireCells = true;
    else if (word == "case")
        settings.caseSensitive = true;
    else if (word == "wild")
        settings.wildcards = true;
    else
        return false;
    return true;
}

} // namespace

Outcome findText(Editor& editor, Words words) {
    if (words.empty())
        return editor.refuse("find takes a TEXT and by=rows|cols, in=formulas|values, entire, "
                             "case or wild");
    SearchSettings settings = editing::searchSettings();
    settings.findText = searchText(words[0]);
    settings.entireCells = settings.caseSensitive = settings.wildcards = false;
    for (const std::string& word : words.subspan(1)) {
        if (!readFindWord(word, settings))
            return editor.refuse("find cannot take " + word);
    }
    editing::searchSettings() = settings;
    editing::takeSearchArea(editor.book());
    editing::findCommand(editor.book());
    return Outcome::Done;
}

Outcome findNextText(Editor& editor, Words words) {
    if (!words.empty())
        return editor.refuse("findnext takes no words");
    editing::findAgain(editor.book());
    return Outcome::Done;
}

// Without all: the first found cell is replaced once, as "Replace" in the window that offers
// it, and the search goes on to the next one.
Outcome replaceText(Editor& editor, Words words) {
    if (words.size() < 2)
        return editor.refuse("replace takes FIND and REPL texts and all, entire or case");
    SearchSettings settings = editing::searchSettings();
    settings.findText = searchText(words[0]);
    settings.replaceText = searchText(words[1]);
    settings.entireCells = settings.caseSensitive = false;
    bool all = false;
    for (const std::string& word : words.subspan(2)) {
        if (word == "all")
            all = true;
        else if (word == "entire")
            settings.entireCells = true;
        else if (word == "case")
            settings.caseSensitive = true;
        else
            return editor.refuse("replace cannot take " + word);
    }
    editing::searchSettings() = settings;
    editing::takeSearchArea(editor.book());
    model::Workbook& book = editor.book();
    if (all) {
        editing::replaceCommand(book, editing::ReplaceMode::ReplaceAll);
    } else if (editing::replaceCommand(book, editing::ReplaceMode::FindNext)) {
        editing::replaceStep(book, editing::ReplaceMode::ReplaceOne);
    }
    return Outcome::Done;
}

Outcome goToReference(Editor& editor, Words words) {
    if (words.size() != 1)
        return editor.refuse("goto takes one reference");
    editing::goTo(editor.book(), model::utf16FromUtf8(words[0]));
    return Outcome::Done;
}

} // namespace vexa::cli
