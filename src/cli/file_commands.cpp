// The commands that read and write workbook files: cells, info, tasks, convert, and the saving
// of `eval --save`.

#include "cli.h"
#include "workbook_files.h"

#include "engine/eval_session.h"
#include "formula/printer.h"
#include "formula/recalc.h"
#include "io/io.h"
#include "platform/settings_store.h"
#include "tasks/global_tasks.h"
#include "tasks/task_list.h"

#include <iostream>
#include <optional>
#include <vector>

namespace vexa::cli {
namespace {

// The options of the cells, info, tasks and convert commands as parseFileArguments reads them:
// paths holds the non-option arguments in the order given, to is read only for convert, and raw,
// formulas, recalc and sheet only when the caller allows sheet options.
struct FileArguments {
    std::vector<std::string> paths;
    std::optional<std::string> password;
    std::optional<std::string> sheet;
    std::optional<std::string> to;
    bool raw = false;
    bool formulas = false;
    bool recalc = false;
};

// Reads the options a file command accepts; answers 0 or the status of a usage error.
int parseFileArguments(int argc, char** argv, std::size_t paths, bool sheetOptions,
                       FileArguments& out) {
    bool optionsEnded = false; // after "--", a file name may start with "-"
    // Counting starts at 2 because argv[1] is the command's own name, as runCommandLine dispatched
    // it.
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        if (optionsEnded) {
            out.paths.push_back(argument);
            continue;
        }
        // Takes the argument after the option as its value and advances i past it, so the loop
        // does not read it again; answers false, leaving target as it was, when the option is the
        // last argument.
        auto value = [&](std::optional<std::string>& target) {
            if (i + 1 >= argc)
                return false;
            target = argv[++i];
            return true;
        };
        // The "--" itself is not kept as a path; it only makes every later argument one.
        if (argument == "--") {
            optionsEnded = true;
        } else if (const auto status = passwordOption(argc, argv, i, out.password)) {
            if (*status != 0)
                return *status;
        } else if (sheetOptions && argument == "--sheet") {
            if (!value(out.sheet))
                return usageError("--sheet needs a name or number");
        } else if (sheetOptions && argument == "--raw") {
            out.raw = true;
        } else if (sheetOptions && argument == "--formulas") {
            out.formulas = true;
        } else if (sheetOptions && argument == "--recalc") {
            out.recalc = true;
        } else if (!sheetOptions && paths == 2 && argument == "--to") {
            if (!value(out.to))
                return usageError("--to needs a type");
        } else if (argument.size() > 2 && argument.rfind("--", 0) == 0) {
            return usageError("unknown option " + argument);
        } else {
            out.paths.push_back(argument);
        }
    }
    // Checked after every argument is read, so options and paths may come in any order; a convert
    // given only "in.tvf" is refused here.
    if (out.paths.size() != paths)
        return usageError(paths == 1 ? "one file is needed"
                                     : "an input and an output file are needed");
    // convert protects the file it writes with the password it read with.
    return checkPassword(out.password, paths == 2);
}

// Rows are counted from 0 in the model, so row 6 prints as 7.
std::string cellName(int column, int row) {
    return model::utf8FromUtf16(formula::columnLetters(column)) + std::to_string(row + 1);
}

// The sheets a cells command lists: all, or the one --sheet names (by name, or number from 1).
std::optional<std::vector<int>> chosenSheets(const model::Workbook& book,
                                             const std::optional<std::string>& sheet) {
    // With no --sheet every index is listed in order; otherwise sheetNamed resolves the name or
    // number, and an empty answer tells runCells that nothing matched.
    std::vector<int> sheets;
    if (!sheet) {
        for (int i = 0; i < book.sheetCount(); ++i)
            sheets.push_back(i);
        return sheets;
    }
    if (const std::optional<int> chosen = sheetNamed(book, *sheet))
        return std::vector<int>{*chosen};
    return std::nullopt;
}

// Writes one REF<TAB>KIND<TAB>VALUE line, with the formula text after another tab when asked for.
void printCell(const model::Workbook& book, const model::Sheet& sheet, int column, int row,
               const FileArguments& arguments) {
    model::CellValue value;
    sheet.valueAt(column, row, value);
    std::string line = cellName(column, row) + '\t';
    if (arguments.raw) {
        line += engine::rawValueText(value);
    } else {
        std::u16string text;
        sheet.textAt(column, row, text);
        // Without --raw only the kind is kept from the raw text, the part before its first tab,
        // and the display text replaces the value: "number<TAB>3.5" shown as 3.50 gives
        // "A1<TAB>number<TAB>3.50"; a raw text with no tab is kept whole.
        const std::string raw = engine::rawValueText(value);
        line +=
            raw.substr(0, raw.find('\t')) + '\t' + model::escapedText(model::utf8FromUtf16(text));
    }
    const model::Formula* formula = sheet.formulaAt(column, row);
    if (arguments.formulas && formula) {
        // The printer is given the formula's own row, column and sheet as its origin.
        const formula::FormulaOrigin origin{formula->row, formula->column, formula->sheet};
        const auto text =
            formula::printFormula(model::formulaPool().code(formula->code), origin, book);
        // Whatever error state printing left is cleared, so the next cell starts without it; a
        // formula that cannot be printed shows as "=!!Err".
        model::clearError();
        line += '\t' + model::escapedText(model::utf8FromUtf16(text.value_or(u"=!!Err")));
    }
    std::cout << line << '\n';
}

// False when the output failed, so that the listing stops there.
bool printSheetCells(const model::Workbook& book, const model::Sheet& sheet,
                     const FileArguments& arguments) {
    // nextRow and nextNonBlank are given the last index visited, -1 to start, and the loops end
    // once they reach the row or column count. Output is checked once per row, so a failed write
    // stops the listing after the rest of that row.
    for (int row = sheet.nextRow(-1); row < model::kRowCount; row = sheet.nextRow(row)) {
        for (int column = sheet.nextNonBlank(row, -1); column < model::kColumnCount;
             column = sheet.nextNonBlank(row, column))
            printCell(book, sheet, column, row, arguments);
        if (outputFailed())
            return false;
    }
    return true;
}

std::string sheetName(const model::Sheet& sheet) {
    return model::escapedText(model::utf8FromUtf16(sheet.name()));
}

// The switch covers the three visibilities; the return after it is reached only for a value
// outside them, which then prints as visible.
const char* visibilityName(model::SheetVisibility visibility) {
    switch (visibility) {
    case model::SheetVisibility::Visible:
        return "visible";
    case model::SheetVisibility::Hidden:
        return "hidden";
    case model::SheetVisibility::Internal:
        return "internal";
    }
    return "visible";
}

void printSheetSummary(const model::Sheet& sheet) {
    int cells = 0;
    int formulas = 0;
    // firstColumn starts at the column count so that any real column is smaller; -1 marks the
    // others as unset.
    int firstRow = -1, lastRow = -1, firstColumn = model::kColumnCount, lastColumn = -1;
    for (int row = sheet.nextRow(-1); row < model::kRowCount; row = sheet.nextRow(row)) {
        for (int column = sheet.nextNonBlank(row, -1); column < model::kColumnCount;
             column = sheet.nextNonBlank(row, column)) {
            ++cells;
            formulas += sheet.formulaAt(column, row) ? 1 : 0;
            // Rows come in ascending order, so the first row met is the top one and the last the
            // bottom, while the columns take a minimum and maximum across all rows: cells at B2
            // and A5 give the range A2:B5.
            firstRow = firstRow < 0 ? row : firstRow;
            lastRow = row;
            firstColumn = std::min(firstColumn, column);
            lastColumn = std::max(lastColumn, column);
        }
    }
    // A sheet with no cells prints "-" as its range.
    const std::string range =
        cells == 0 ? "-" : cellName(firstColumn, firstRow) + ":" + cellName(lastColumn, lastRow);
    std::cout << "sheet\t" << sheetName(sheet) << '\t' << visibilityName(sheet.visibility()) << '\t'
              << range << '\t' << cells << " cells\t" << formulas << " formulas\n";
}

std::string escaped(std::u16string_view text) {
    return model::escapedText(model::utf8FromUtf16(text));
}

// What a task's event is bound to: the menu item's label, or the cells as reference text.
std::u16string eventArgument(const model::Workbook& book, const model::Task& task) {
    // A task with no event gets an empty field in the tasks listing.
    switch (task.event) {
    case model::TaskEvent::None:
        return {};
    case model::TaskEvent::MenuItem:
        return std::u16string(tasks::menuLabel(task));
    case model::TaskEvent::Tap:
    case model::TaskEvent::NewValue:
    case model::TaskEvent::Hold:
        return tasks::taskCellsText(book, task.cells);
    }
    return {};
}

} // namespace

int runCells(int argc, char** argv) {
    FileArguments arguments;
    if (const int status = parseFileArguments(argc, argv, 1, true, arguments))
        return status;
    OpenedWorkbook opened(arguments.paths[0], arguments.password);
    if (!opened.ok())
        return failure(opened.problem());
    // Recalculation happens before the sheets are chosen and listed, so the printed values are the
    // recalculated ones.
    if (arguments.recalc)
        opened.recalculate();
    model::Workbook& book = opened.workbook();
    const auto sheets = chosenSheets(book, arguments.sheet);
    // Sheets are empty only when --sheet named a sheet that does not exist, so the sheet name here
    // is always there.
    if (!sheets)
        return failure("no sheet '" + *arguments.sheet + "' in '" + arguments.paths[0] + "'");
    for (int index : *sheets) {
        // The "# sheet" header only separates sheets when all of them are listed.
        if (!arguments.sheet)
            std::cout << "# sheet " << sheetName(book.sheet(index)) << '\n';
        if (!printSheetCells(book, book.sheet(index), arguments))
            break;
    }
    return 0;
}

int runInfo(int argc, char** argv) {
    FileArguments arguments;
    // No sheet options, so --sheet, --raw and the others are refused as unknown options.
    if (const int status = parseFileArguments(argc, argv, 1, false, arguments))
        return status;
    OpenedWorkbook opened(arguments.paths[0], arguments.password);
    if (!opened.ok())
        return failure(opened.problem());
    model::Workbook& book = opened.workbook();
    // An imported file (delimited text, dBase) leaves an untitled workbook: its type is the
    // file's, not the new workbook's.
    const model::FileType type = book.path().empty()
                                     ? io::fileTypeForPath(model::utf16FromUtf8(arguments.paths[0]))
                                     : book.fileType();
    std::cout << "type\t" << fileTypeName(type) << '\n';
    // Any non-empty protection password prints "yes".
    std::cout << "password\t" << (book.protection().password.empty() ? "no" : "yes") << '\n';
    std::cout << "sheets\t" << book.sheetCount() << '\n';
    for (int i = 0; i < book.sheetCount(); ++i)
        printSheetSummary(book.sheet(i));
    int names = 0;
    for (int i = 0; i < book.nameCount(); ++i)
        names += book.name(i).code != model::kNoHandle ? 1 : 0;
    std::cout << "names\t" << names << '\n';
    return 0;
}

// The file's own tasks, then the global ones of the settings store: the list the workbook
// holds when a user opens it.
int runTasks(int argc, char** argv) {
    FileArguments arguments;
    if (const int status = parseFileArguments(argc, argv, 1, false, arguments))
        return status;
    OpenedWorkbook opened(arguments.paths[0], arguments.password);
    if (!opened.ok())
        return failure(opened.problem());
    model::Workbook& book = opened.workbook();
    // The global tasks are added to the workbook after it is opened, so they follow the file's own
    // tasks in the listing.
    tasks::loadGlobalTasks(book, platform::SettingsStore());
    for (const model::Task& task : book.tasks()) {
        // The fields are name, event, event argument, "global" or "-", and code, each text
        // escaped; a task with no code prints an empty field.
        std::cout << escaped(task.name) << '\t' << tasks::eventName(task.event) << '\t'
                  << escaped(eventArgument(book, task)) << '\t' << (task.global ? "global" : "-")
                  << '\t' << escaped(task.code.value_or(u"")) << '\n';
        if (outputFailed())
            break;
    }
    return 0;
}

int runConvert(int argc, char** argv) {
    FileArguments arguments;
    if (const int status = parseFileArguments(argc, argv, 2, false, arguments))
        return status;
    // The type is resolved before the input is opened, so a --to naming no known type is a usage
    // error and the input is never read.
    const auto type = outputType(arguments.paths[1], arguments.to);
    if (!type)
        return usageError("--to takes native, csv, txt, dbf, pxl, xls95, xls97 or xml");
    OpenedWorkbook opened(arguments.paths[0], arguments.password);
    if (!opened.ok())
        return failure(opened.problem());
    // The password the input was opened with also protects the output.
    return saveWorkbookFile(opened.workbook(), arguments.paths[1], *type, arguments.password);
}

} // namespace vexa::cli
