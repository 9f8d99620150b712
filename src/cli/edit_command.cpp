// `vexa edit`: an editing script run against a workbook, each command as the menus would run
// it, each its own undo step. Its output lines are read by tests and scripts.

#include "cli.h"
#include "edit_script.h"
#include "workbook_files.h"

#include "editing/clipboard.h"
#include "editing/editing.h"
#include "editing/structure.h"
#include "editing/validation.h"
#include "formula/cell_entry.h"
#include "formula/printer.h"
#include "formula/reference.h"

#include <charconv>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::cli {

using model::utf16FromUtf8;
using model::utf8FromUtf16;

// Writes a cell as the scripts and the output do: the letters formula::columnLetters gives for the
// zero-based column, then the row plus one, so row index 4 prints as 5.
std::string cellName(int column, int row) {
    return utf8FromUtf16(formula::columnLetters(column)) + std::to_string(row + 1);
}

// A range whose two corners are the same cell prints as one name, such as "B2" rather than
// "B2:B2"; any larger range prints as FIRST:LAST.
std::string rangeName(const model::RangeRef& range) {
    std::string name = cellName(range.firstColumn, range.firstRow);
    if (range.lastColumn != range.firstColumn || range.lastRow != range.firstRow)
        name += ":" + cellName(range.lastColumn, range.lastRow);
    return name;
}

// Converts the UTF-8 word to UTF-16 and leaves the reading to formula::parseCellName; the result
// is none when that function cannot read the name.
std::optional<formula::CellPosition> parseCell(std::string_view text) {
    return formula::parseCellName(utf16FromUtf8(text));
}

// Takes CELL or CELL:CELL in either corner order. Without a colon, find gives npos, substr(0,
// npos) is the whole text, and both corners are that one cell.
std::optional<model::RangeRef> parseRange(std::string_view text) {
    const std::size_t colon = text.find(':');
    const auto first = parseCell(text.substr(0, colon));
    const auto last = colon == std::string_view::npos ? first : parseCell(text.substr(colon + 1));
    // If either corner cannot be read, the whole range is refused.
    if (!first || !last)
        return std::nullopt;
    // The smaller row and column become the first corner and the larger the last, so "C5:A2" gives
    // the same range as "A2:C5". RangeRef keeps rows as uint16 and columns as int16, so the values
    // are narrowed here.
    return model::RangeRef{static_cast<std::uint16_t>(std::min(first->row, last->row)),
                           static_cast<std::int16_t>(std::min(first->column, last->column)),
                           static_cast<std::uint16_t>(std::max(first->row, last->row)),
                           static_cast<std::int16_t>(std::max(first->column, last->column))};
}

// The number must fill the whole word and be zero or more. "12" gives 12, while "12x", "-3", "+3",
// an empty word or a value too large for int (from_chars reports an error) give none.
std::optional<int> parseCount(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

// Each state has three spellings and the match is exact, so "On" gives none and the caller can
// refuse the word.
std::optional<bool> parseSwitch(std::string_view word) {
    if (word == "on" || word == "yes" || word == "1")
        return true;
    if (word == "off" || word == "no" || word == "0")
        return false;
    return std::nullopt;
}

namespace {

// What the command line asked for, filled by parseArguments. Exactly one of script and lines is
// used; parseArguments checks this before returning 0.
struct EditArguments {
    std::optional<std::string> file; // none for --new
    std::optional<std::string> password;
    std::optional<std::string> save;
    // Replies handed in order to the headless host for the questions it is asked. runEdit checks
    // that every one was used and that none ran out.
    std::vector<std::string> answers;
    // Set by --log: each command's host transcript is printed, tagged "host".
    bool log = false;
    std::optional<std::string> script;
    std::vector<std::string> lines; // from -e
};

// Reads the arguments from argv[2] on. The first plain word is FILE unless --new came before it,
// the next is SCRIPT, and a third is an error. Returns 0 or the status from usageError or the
// password checks.
int parseArguments(int argc, char** argv, EditArguments& out) {
    bool haveWorkbook = false;
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        // Consumes the next argument as this option's value by moving i past it; false when the
        // option is the last argument.
        const auto value = [&](std::string& into) {
            if (i + 1 >= argc)
                return false;
            into = argv[++i];
            return true;
        };
        // passwordOption sees every argument first. A value means the argument was a password
        // option: zero goes on to the next argument, and anything else is a status returned at
        // once.
        if (const std::optional<int> status = passwordOption(argc, argv, i, out.password)) {
            if (*status != 0)
                return *status;
            continue;
        }
        std::string text;
        // --new counts only while no workbook is named. After a FILE, or a second time, it falls
        // through to the "-" branch and is refused as an unknown option.
        if (argument == "--new" && !haveWorkbook) {
            haveWorkbook = true;
        } else if (argument == "--answer") {
            if (!value(text))
                return usageError("--answer needs a text");
            out.answers.push_back(text);
        } else if (argument == "--log") {
            out.log = true;
        } else if (argument == "--save") {
            if (!value(text))
                return usageError("--save needs a file");
            out.save = text;
        } else if (argument == "-e") {
            if (!value(text))
                return usageError("-e needs a command line");
            out.lines.push_back(text);
        } else if (argument.starts_with("-") && argument != "-") {
            return usageError("unknown option " + argument);
        } else if (!haveWorkbook) {
            out.file = argument;
            haveWorkbook = true;
        } else if (!out.script) {
            out.script = argument;
        } else {
            return usageError("unexpected argument " + argument);
        }
    }
    if (!haveWorkbook)
        return usageError("a FILE or --new is needed");
    // has_value() equal to !empty() is true in exactly two cases, both a script and -e lines or
    // neither; either is refused.
    if (out.script.has_value() == !out.lines.empty())
        return usageError("give either a SCRIPT file or -e LINE commands");
    // checkPassword is told whether a save was asked for; a nonzero status from it ends parsing.
    if (const int status = checkPassword(out.password, out.save.has_value()))
        return status;
    return 0;
}

// The words of a command line: blanks separate them; a word in double quotes may hold blanks,
// a quote inside it doubled. None when a quote is left open.
std::optional<std::vector<std::string>> splitWords(std::string_view line) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (true) {
        // Blanks and tabs between words are skipped. Reaching the end there returns the words so
        // far, so an empty or all-blank line gives an empty list.
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        if (at >= line.size())
            return words;
        std::string word;
        bool quoted = false;
        for (; at < line.size(); ++at) {
            const char c = line[at];
            // Inside quotes, two quotes in a row give one quote character: "a""b" yields the word
            // a"b.
            if (c == '"' && quoted && at + 1 < line.size() && line[at + 1] == '"') {
                word += '"';
                ++at;
            } else if (c == '"') {
                // A lone quote only switches quoting and is dropped, so quotes may open mid-word:
                // ab"c d"e is the single word abc de.
                quoted = !quoted;
            } else if (!quoted && (c == ' ' || c == '\t')) {
                break;
            } else {
                word += c;
            }
        }
        if (quoted)
            return std::nullopt;
        // A word written as "" still adds an empty string, so a script can type an empty text.
        words.push_back(std::move(word));
    }
}

// ---- commands ----------------------------------------------------------------------------------

Outcome selectSheet(Editor& editor, Words words) {
    // The word is first looked up as a sheet name. Only when no sheet has that name is it read as
    // a one-based number, so a sheet named "2" wins over the second sheet.
    if (words.size() != 1)
        return editor.refuse("sheet takes one sheet number or name");
    model::Workbook& book = editor.book();
    int index = book.findSheet(utf16FromUtf8(words[0]));
    if (index < 0) {
        const std::optional<int> number = parseCount(words[0]);
        if (!number || *number < 1 || *number > book.sheetCount())
            return editor.refuse("no sheet " + words[0]);
        // A number from 1 to sheetCount becomes the zero-based index; 0 or a number past the last
        // sheet was refused above.
        index = *number - 1;
    }
    book.activateSheet(index);
    return Outcome::Done;
}

// Renames the active sheet, as a task's RenameSheet does: not an undo step. A name another
// sheet has, or an empty one, leaves its error.
Outcome renameSheet(Editor& editor, Words words) {
    if (words.size() != 1)
        return editor.refuse("rename takes the sheet's new name (in quotes when it holds blanks)");
    // The command ends Done either way; runLines then prints whatever error the workbook's
    // renameSheet left pending.
    editor.book().renameSheet(editor.sheet().index(), utf16FromUtf8(words[0]));
    return Outcome::Done;
}

Outcome selectRange(Editor& editor, Words words) {
    if (words.empty() || words.size() > 2)
        return editor.refuse("select takes a RANGE and an optional ACTIVE cell");
    const std::optional<model::RangeRef> range = parseRange(words[0]);
    if (!range)
        return editor.refuse("no range " + words[0]);
    formula::CellPosition active{range->firstColumn, range->firstRow};
    if (words.size() == 2) {
        const auto cell = parseCell(words[1]);
        if (!cell || !range->contains(cell->column, cell->row))
            return editor.refuse("the active cell " + words[1] + " is not inside " + words[0]);
        active = *cell;
    }
    // The active sheet's view is changed in place; print selection reads these same fields back.
    model::SheetView& view = editor.sheet().view();
    view.selection = *range;
    view.activeColumn = static_cast<std::int16_t>(active.column);
    view.activeRow = static_cast<std::uint16_t>(active.row);
    return Outcome::Done;
}

Outcome typeText(Editor& editor, Words words) {
    if (words.size() != 2)
        return editor.refuse("type takes a cell and a text (in quotes when it holds blanks)");
    const auto cell = parseCell(words[0]);
    if (!cell)
        return editor.refuse("no cell " + words[0]);
    // The text goes unchanged to editing::typeIntoCell at the active sheet's index. Whether it
    // becomes a number, a formula or text is that function's decision.
    editing::typeIntoCell(editor.book(), editor.sheet().index(), cell->column, cell->row,
                          utf16FromUtf8(words[1]));
    return Outcome::Done;
}

// undo [N] and redo [N]: N steps, one by default; asking for more than there are is an error.
Outcome stepHistory(Editor& editor, Words words, bool undo) {
    if (words.size() > 1)
        return editor.refuse("undo and redo take an optional count");
    // With no word the count is one. "0" is a valid count and takes no steps.
    const std::optional<int> count = words.empty() ? 1 : parseCount(words[0]);
    if (!count)
        return editor.refuse("no count " + words[0]);
    editing::History& history = editing::history();
    // Steps are taken one at a time and the loop stops at the first that cannot be taken. So "undo
    // 5" with three steps undoes all three and then fails, and the steps already taken stay taken.
    for (int i = 0; i < *count; ++i) {
        const bool possible = undo ? history.canUndo() : history.canRedo();
        if (!possible)
            return editor.fail(undo ? "nothing to undo" : "nothing to redo");
        undo ? history.undo(editor.book()) : history.redo(editor.book());
    }
    return Outcome::Done;
}

Outcome undoSteps(Editor& editor, Words words) {
    return stepHistory(editor, words, true);
}

Outcome redoSteps(Editor& editor, Words words) {
    return stepHistory(editor, words, false);
}

// Indices below history.top() are printed as undo lines, newest first, then those from top() up to
// stepCount as redo lines. Example: with 3 steps and top() 2, it prints undo 1, undo 0, then redo
// 2.
void printHistory() {
    const editing::History& history = editing::history();
    for (int i = history.top() - 1; i >= 0; --i)
        std::cout << "history\tundo\t" << model::escapedText(utf8FromUtf16(history.stepName(i)))
                  << '\n';
    for (int i = history.top(); i < history.stepCount(); ++i)
        std::cout << "history\tredo\t" << model::escapedText(utf8FromUtf16(history.stepName(i)))
                  << '\n';
}

void printSelection(Editor& editor) {
    const model::Sheet& sheet = editor.sheet();
    const model::SheetView& view = sheet.view();
    std::cout << "selection\t" << model::escapedText(utf8FromUtf16(sheet.name())) << '!'
              << rangeName(view.selection) << '\t' << cellName(view.activeColumn, view.activeRow)
              << '\n';
}

// Prints the one-based numbers of the hidden rows and of the hidden columns as comma lists such as
// "3,5". Rows are checked only up to lastRowIndex, and columns across all kColumnCount.
void printHidden(Editor& editor) {
    const model::Sheet& sheet = editor.sheet();
    const auto list = [](int count, auto hidden) {
        std::string numbers;
        for (int i = 0; i < count; ++i) {
            if (hidden(i))
                numbers += (numbers.empty() ? "" : ",") + std::to_string(i + 1);
        }
        return numbers;
    };
    std::cout << "hidden\trows\t"
              << list(sheet.lastRowIndex() + 1, [&](int row) { return sheet.isRowHidden(row); })
              << '\n';
    std::cout << "hidden\tcols\t"
              << list(model::kColumnCount, [&](int column) { return sheet.isColumnHidden(column); })
              << '\n';
}

// ---- validation ------------------------------------------------------------------------------

// The words of the validate command, each table in the order of the values it names.
constexpr std::string_view kValidationTypes[] = {"any",  "whole", "decimal", "list",
                                                 "date", "time",  "length",  "custom"};
constexpr std::string_view kValidationOperators[] = {"between", "notbetween", "eq", "ne",
                                                     "gt",      "lt",         "ge", "le"};
constexpr std::string_view kValidationStyles[] = {"stop", "warning", "info"};

// Reads one KEY=VALUE word (or applyall) into the dialog's fields; false for a bad word.
bool readValidationWord(const std::string& word, editing::ValidationFields& fields,
                        bool& applyAll) {
    // "applyall" is the only word without '='. It sets the flag that validate passes on to
    // applyValidation.
    if (word == "applyall") {
        applyAll = true;
        return true;
    }
    // The word is split at the first '=', so a value may hold more: "f1==A1>0" gives key f1 and
    // value "=A1>0".
    const std::size_t equals = word.find('=');
    if (equals == std::string::npos)
        return false;
    const std::string key = word.substr(0, equals);
    const std::string value = word.substr(equals + 1);
    const std::u16string text = utf16FromUtf8(value);
    // Looks the value up in a word table and stores its index, cast to the field's own type, so
    // each table's order must follow its enum. An unknown word leaves the field as it was and
    // returns false.
    const auto choose = [&](const auto& table, auto& into) {
        const std::optional<int> index = wordIndex(table, value);
        if (index)
            into = static_cast<std::remove_reference_t<decltype(into)>>(*index);
        return index.has_value();
    };
    // An unreadable switch word keeps the field's old setting and returns false.
    const auto flag = [&](bool& into) {
        const std::optional<bool> on = parseSwitch(value);
        into = on.value_or(into);
        return on.has_value();
    };
    if (key == "op")
        return choose(kValidationOperators, fields.op);
    if (key == "style")
        return choose(kValidationStyles, fields.style);
    // "f1" and "list" fill the same first field. The texts are stored as given; ruleFromFields
    // decides what they mean for the chosen type.
    if (key == "f1" || key == "list")
        fields.field1 = text;
    else if (key == "f2")
        fields.field2 = text;
    else if (key == "title")
        fields.errorTitle = text;
    else if (key == "message")
        fields.errorMessage = text;
    else if (key == "alert")
        return flag(fields.showError);
    else if (key == "blank")
        return flag(fields.ignoreBlank);
    else if (key == "dropdown")
        return flag(fields.dropDown);
    else
        return false;
    // Reached only by the text keys, which always succeed here.
    return true;
}

// The first word must be the type. The other words then fill the dialog's fields, and those fields
// are turned into a rule built on the book's starting rule.
Outcome validate(Editor& editor, Words words) {
    if (words.empty())
        return editor.refuse("validate takes a type: any, whole, decimal, list, date, time, "
                             "length or custom");
    editing::ValidationFields fields;
    if (!wordIndex(kValidationTypes, words[0]))
        return editor.refuse("no validation type " + words[0]);
    // The type word was checked just above, so the optional from this second lookup holds a value.
    fields.type = static_cast<model::ValidationType>(*wordIndex(kValidationTypes, words[0]));
    bool applyAll = false;
    for (const std::string& word : words.subspan(1)) {
        if (!readValidationWord(word, fields, applyAll))
            return editor.refuse("validate cannot read " + word);
    }
    model::Workbook& book = editor.book();
    // When ruleFromFields gives no rule, nothing is applied but the command still ends Done.
    // runLines then reports any error left pending.
    const std::optional<model::ValidationRule> rule =
        editing::ruleFromFields(book, editing::startingRule(book), fields);
    if (rule)
        editing::applyValidation(book, *rule, applyAll);
    return Outcome::Done;
}

std::string printedCode(Editor& editor, std::int32_t code) {
    const model::SheetView& view = editor.sheet().view();
    // Formulas are printed as seen from the active cell of the active sheet, so relative
    // references come out relative to that cell.
    const model::FormulaOrigin origin{view.activeRow, view.activeColumn, editor.sheet().index()};
    const auto text = formula::printFormula(model::formulaPool().code(code), origin, editor.book());
    // "?" stands for a formula that printFormula could not turn into text.
    return text ? utf8FromUtf16(*text) : "?";
}

// One line per entry in list order: its range and type, then what the rule holds.
void printValidation(Editor& editor) {
    for (const model::ValidationEntry& entry : editor.sheet().validations().entries()) {
        const model::ValidationRule& rule = *entry.rule;
        // Every line has the range, the type word and an op, even when the type does not use an
        // operator.
        std::string line = "validation\t" + rangeName(entry.range) + "\t" +
                           wordOf(kValidationTypes, static_cast<int>(rule.type()));
        // Each pair goes after a tab as KEY=VALUE, with the value escaped as in the rest of the
        // output.
        const auto add = [&](std::string_view key, const std::string& value) {
            line += "\t" + std::string(key) + "=" + model::escapedText(value);
        };
        add("op", wordOf(kValidationOperators, static_cast<int>(rule.op())));
        // A formula is printed only when the rule holds a pool handle for it.
        if (rule.formula1 != model::kNoHandle)
            add("f1", printedCode(editor, rule.formula1));
        if (rule.formula2 != model::kNoHandle)
            add("f2", printedCode(editor, rule.formula2));
        if (rule.list) {
            std::string items;
            for (const std::u16string& item : *rule.list)
                items += (items.empty() ? "" : ",") + utf8FromUtf16(item);
            add("list", items);
        }
        add("style", wordOf(kValidationStyles, static_cast<int>(rule.style())));
        add("alert", rule.has(model::kValidationShowError) ? "on" : "off");
        add("blank", rule.has(model::kValidationIgnoreBlank) ? "on" : "off");
        // The rule stores a no-drop-down flag, so the word is inverted: with the flag set, the
        // line says dropdown=off.
        add("dropdown", rule.has(model::kValidationNoDropDown) ? "off" : "on");
        if (rule.errorTitle)
            add("title", utf8FromUtf16(*rule.errorTitle));
        if (rule.errorMessage)
            add("message", utf8FromUtf16(*rule.errorMessage));
        std::cout << line << '\n';
    }
}

// ---- the clipboard, inserting, deleting and clearing --------------------------------------

Outcome copyCells(Editor& editor, Words words) {
    if (!words.empty())
        return editor.refuse("copy takes no words");
    editing::copy(editor.book(), editor.host());
    return Outcome::Done;
}

Outcome cutCells(Editor& editor, Words words) {
    if (!words.empty())
        return editor.refuse("cut takes no words");
    editing::cut(editor.book(), editor.host());
    return Outcome::Done;
}

// paste alone is Paste (contents only); with words it is Paste Special with those switches on.
Outcome pasteCells(Editor& editor, Words words) {
    if (words.empty()) {
        editing::paste(editor.book(), editor.host());
        return Outcome::Done;
    }
    // Every switch starts off, so only the named parts are pasted: "paste formats" pastes formats
    // alone. Naming a switch twice changes nothing.
    model::PasteOptions options{false, false, false, false, false};
    for (const std::string& word : words) {
        if (word == "contents")
            options.contents = true;
        else if (word == "formats")
            options.formats = true;
        else if (word == "validation")
            options.validation = true;
        else if (word == "skip")
            options.skipEmpty = true;
        else if (word == "results")
            options.onlyResults = true;
        else
            return editor.refuse("paste cannot take " + word);
    }
    editing::pasteSpecial(editor.book(), options, editor.host());
    return Outcome::Done;
}

// \t, \n, \r and \\ stand for a tab, a line feed, a carriage return and a backslash, as
// in the tool's output; any other character stands for itself.
std::string unescaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A backslash as the last character is kept as it is.
        if (c != '\\' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const char next = text[++i];
        // "a\tb" becomes a, a tab, b; an unknown pair such as "\q" gives just "q".
        out += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return out;
}

// Another program puts a text on the clipboard.
Outcome clipText(Editor& editor, Words words) {
    if (words.size() != 1)
        return editor.refuse("cliptext takes one text (in quotes when it holds blanks)");
    // The text goes to the host as foreign clipboard content, not into the workbook.
    editor.host().putForeignText(utf16FromUtf8(unescaped(words[0])));
    return Outcome::Done;
}

// insert and delete: rows or columns; right and left shift cells sideways (whole columns),
// down and up shift them vertically (whole rows), as the dialog's two choices do.
Outcome changeStructure(Editor& editor, Words words, bool inserting) {
    const std::string_view command = inserting ? "insert" : "delete";
    if (words.size() != 1)
        return editor.refuse(std::string(command) + " takes rows, cols, " +
                             (inserting ? "right or down" : "left or up"));
    const std::string& how = words[0];
    // The sideways word depends on the direction: "right" only for insert and "left" only for
    // delete, so "insert left" and "delete down" are refused.
    const bool columns = how == "cols" || how == (inserting ? "right" : "left");
    const bool rows = how == "rows" || how == (inserting ? "down" : "up");
    if (!columns && !rows)
        return editor.refuse(std::string(command) + " cannot take " + how);
    // The boolean picks whole columns over whole rows for both commands.
    if (inserting)
        editing::insertCellsCommand(editor.book(), columns);
    else
        editing::deleteCellsCommand(editor.book(), columns);
    return Outcome::Done;
}

Outcome insertCells(Editor& editor, Words words) {
    return changeStructure(editor, words, true);
}

Outcome deleteCells(Editor& editor, Words words) {
    return changeStructure(editor, words, false);
}

Outcome clearCells(Editor& editor, Words words) {
    // The cast below turns an index in this list into editing::ClearPart, so the order has to
    // follow that enum.
    constexpr std::string_view kParts[] = {"all", "contents", "formats", "validation"};
    // No word, or more than one, gives no part and the command is refused.
    const std::optional<int> part = words.size() == 1 ? wordIndex(kParts, words[0]) : std::nullopt;
    if (!part)
        return editor.refuse("clear takes all, contents, formats or validation");
    editing::clear(editor.book(), static_cast<editing::ClearPart>(*part));
    return Outcome::Done;
}

// Each choice writes its lines to standard output at once, in between the lines of the other
// commands.
Outcome print(Editor& editor, Words words) {
    if (words.size() != 1)
        return editor.refuse("print takes one of history, selection, hidden, filter, validation, "
                             "outline, format");
    const std::string& what = words[0];
    if (what == "history")
        printHistory();
    else if (what == "selection")
        printSelection(editor);
    else if (what == "hidden")
        printHidden(editor);
    else if (what == "validation")
        printValidation(editor);
    else if (what == "filter")
        printFilter(editor);
    else if (what == "outline")
        printOutline(editor);
    else if (what == "format")
        printFormat(editor);
    else
        return editor.refuse("print cannot show " + what);
    return Outcome::Done;
}

// Pairs a script word with the function that runs it. runLines passes that function only the words
// after the command name.
struct EditCommand {
    std::string_view name;
    Outcome (*run)(Editor& editor, Words words);
};

// editCommand scans this table in order, and the first entry whose name matches is used.
constexpr EditCommand kEditCommands[] = {
    {"sheet", selectSheet},
    {"rename", renameSheet},
    {"select", selectRange},
    {"type", typeText},
    {"undo", undoSteps},
    {"redo", redoSteps},
    {"print", print},

    {"copy", copyCells},
    {"cut", cutCells},
    {"paste", pasteCells},
    {"cliptext", clipText},
    {"insert", insertCells},
    {"delete", deleteCells},
    {"clear", clearCells},
    {"validate", validate},
    {"format", formatSelection},
    {"width", setWidth},

    {"sort", sortCells},
    {"fill", fillCells},
    {"series", fillSeries},
    {"autofill", autoFillCells},

    {"filter", runFilter},

    {"find", findText},
    {"findnext", findNextText},
    {"replace", replaceText},
    {"goto", goToReference},

    {"group", groupLines},
    {"ungroup", ungroupLines},
    {"outline", autoOrClearOutline},
    {"levels", outlineLevels},
    {"detail", outlineDetail},

    {"freeze", freezeTitles},
    {"cmd", runMenuCommand},
    {"enabled", printEnabled},
};

// Matching is exact and case-sensitive; an unknown word gives nullptr.
const EditCommand* editCommand(std::string_view name) {
    for (const EditCommand& command : kEditCommands) {
        if (command.name == name)
            return &command;
    }
    return nullptr;
}

// The transcript is printed only under --log, but the transcript and calls are cleared after every
// command either way, so each command's lines show only that command's host calls.
void printHostCalls(platform::HeadlessHost& host, bool log) {
    if (log) {
        for (const std::string& line : host.transcript)
            std::cout << "host\t" << line << '\n';
    }
    host.transcript.clear();
    host.calls.clear();
}

// The line holds a tab, the numeric error code, a tab, then the escaped text of that error.
void printError(model::ErrorCode code) {
    std::cout << "error\t" << static_cast<int>(code) << '\t'
              << model::escapedText(model::errorText(code)) << '\n';
}

// Runs the lines in order; the exit status: 1 when a command left an error, 2 for a line
// that is no valid command (the script stops there).
int runLines(Editor& editor, const std::vector<std::string>& lines, bool log) {
    int status = 0;
    // Line numbers count from 1 and include skipped lines, so messages point at the script's own
    // lines.
    for (std::size_t number = 1; number <= lines.size(); ++number) {
        const std::string& line = lines[number - 1];
        const std::optional<std::vector<std::string>> words = splitWords(line);
        const std::string where = "line " + std::to_string(number) + ": ";
        // An open quote stops the whole script with a usage status.
        if (!words)
            return usageError(where + "a quote is not closed");
        // Blank lines and lines whose first word starts with '#' are skipped. Quotes are already
        // stripped, so a quoted first word "#x" is skipped too.
        if (words->empty() || words->front().starts_with('#'))
            continue;
        const EditCommand* command = editCommand(words->front());
        if (!command)
            return usageError(where + "unknown command " + words->front());
        // Clearing first keeps an error left over from earlier from being reported against this
        // command.
        model::clearError();
        const Outcome outcome = command->run(editor, Words(*words).subspan(1));
        // The host lines come before the command's error line and also before a usage stop.
        printHostCalls(editor.host(), log);
        // A refused command stops the script, and no later line runs.
        if (outcome == Outcome::Usage)
            return usageError(where + editor.reason);
        // A failed command prints code 0 with its reason and the script goes on. Otherwise an
        // error the model left pending is printed. After either, the status stays 1 for the rest
        // of the run.
        if (outcome == Outcome::Failed) {
            std::cout << "error\t0\t" << model::escapedText(editor.reason) << '\n';
            status = 1;
        } else if (model::errorPending()) {
            printError(model::currentError());
            status = 1;
        }
        model::clearError();
    }
    return status;
}

// Without a script file the -e lines are used as given. When the file cannot be read, status is
// set from failure and none is returned.
std::optional<std::vector<std::string>> scriptLines(const EditArguments& arguments, int& status) {
    if (!arguments.script)
        return arguments.lines;
    std::string bytes;
    std::string problem;
    if (!readInputFile(*arguments.script, bytes, problem)) {
        status = failure(problem);
        return std::nullopt;
    }
    return splitLines(bytes);
}

} // namespace

int runEdit(int argc, char** argv) {
    EditArguments arguments;
    if (const int status = parseArguments(argc, argv, arguments))
        return status;
    int status = 0;
    const std::optional<std::vector<std::string>> lines = scriptLines(arguments, status);
    if (!lines)
        return status;
    // CommandWorkbook is given an empty file for --new; its problem text explains why it could not
    // open.
    CommandWorkbook workbook(arguments.file, arguments.password);
    if (!workbook.ok())
        return failure(workbook.problem());
    platform::HeadlessHost host;
    for (const std::string& answer : arguments.answers)
        host.answers.push_back(utf16FromUtf8(answer));
    // The host is a local, so it is installed only around runLines and removed before it goes out
    // of scope.
    platform::setHost(&host);
    Editor editor(workbook.workbook(), host);
    status = runLines(editor, *lines, arguments.log);
    platform::setHost(nullptr);
    // Unless the script was stopped, a question asked with no reply left, or a reply never used,
    // raises the status to at least kAnswersMismatchStatus.
    if (status != 2 && (host.answersRanOut || !host.answers.empty()))
        status = std::max(status, kAnswersMismatchStatus);
    // The workbook is saved only when the script was not stopped. A save error only raises the
    // status, and the higher value is kept.
    if (arguments.save && status != 2) {
        const std::optional<model::FileType> type = outputType(*arguments.save, std::nullopt);
        if (const int saved =
                saveWorkbookFile(workbook.workbook(), *arguments.save, *type, arguments.password))
            status = std::max(status, saved);
    }
    // finishOutput makes the final exit status from the status gathered here.
    return finishOutput(status);
}

} // namespace vexa::cli
