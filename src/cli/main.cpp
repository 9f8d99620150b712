// vexa: the command-line tool over the engine. Its output is read by other tools, so the
// formats below stay stable.

#include "cli.h"

#include "engine/engine.h"
#include "model/model.h"

#include <array>
#include <clocale>
#include <iostream>
#include <string>
#include <string_view>

namespace {

// Printed by `vexa --version`.
constexpr const char* kVersion = "vexa 0.1.0";

// One entry per command: `vexa --help` lists them all, `vexa COMMAND --help` shows one.
struct Command {
    std::string_view name;
    std::string_view synopsis; // the arguments after the command's name
    // Printed whole by a command's own help, and line by line beside its name in the general help;
    // each ends with a newline, which both printers rely on.
    std::string_view description;
    // Lines of option help, each ending with a newline; kHelpOption is always printed after them.
    std::string_view options;
    // Gets the whole argv with the command's name at argv[1], so each command reads its own
    // arguments from index 2 on.
    int (*run)(int argc, char** argv);
};

// The help below names the password limit in words.
static_assert(vexa::model::kMaxPasswordLength == 19);

// The order here is the order of every help listing. findCommand searches it from the front, so
// the first entry with a name is the one that runs.
constexpr std::array kCommands = {
    Command{"eval",
            "[--raw] [--set REF=TEXT]... [--sets FILE] [--at REF] "
            "[--save OUT [--password P|--password-file F]] FORMULA...",
            R"(Types each --set TEXT into its cell of a new workbook, as a user would, then
evaluates each FORMULA (the leading "=" is optional) as if entered in the cell
--at (Z1 when not given) and prints one line per formula: the cell's display
text, or with --raw its kind and value separated by a tab (kinds: empty, number,
date, text, bool, error). A formula that does not compile prints
"parse-error", a tab and the message, and the command exits with status 1.
With --save the workbook of the --set cells is saved to OUT afterwards (a
native file, protected by the password given). A FORMULA that starts
with "-" is a formula unless it names an option; after "--" every argument is one.
In every output a backslash, tab, newline or carriage return of a text is
written as \\, \t, \n or \r.
)",
            R"(  --set REF=TEXT     type TEXT into cell REF of the first sheet (repeatable)
  --sets FILE        the same for each "REF<TAB>TEXT" line of FILE
  --at REF           the cell the formulas are evaluated in
  --raw              print KIND<TAB>VALUE instead of the display text
  --save OUT         save the workbook of the --set cells to OUT
  --password P       the password of the file saved: 1 to 19 characters
  --password-file F  the same, the first line of file F (- for standard input)
  --                 end of the options: every later argument is a formula
)",
            &vexa::cli::runEval},
    Command{
        "cells",
        "FILE [--sheet NAME|N] [--raw] [--formulas] [--recalc] [--password P|--password-file F]",
        R"(Lists the non-empty cells of a workbook file, one "REF<TAB>KIND<TAB>VALUE" line
each (the display text as VALUE unless --raw; the formula added after another
tab with --formulas), every sheet after a "# sheet NAME" line unless --sheet
names one by name or number (from 1). Texts and sheet names are escaped as by
eval. Every type convert reads is read: native, Excel (.xls), Pocket Excel
(.pxl), delimited text (.csv, .txt) and dBase (.dbf). A file shows the results
stored in it, unless its formulas call a volatile function or --recalc is given.
)",
        R"(  --sheet NAME|N     list only that sheet
  --raw              print KIND<TAB>VALUE instead of the display text
  --formulas         add each formula's text after another tab
  --recalc           recalculate every formula after loading
  --password P       the password of the file read (at most 19 characters)
  --password-file F  the same, the first line of file F (- for standard input)
  --                 end of the options: the next argument is the file
)",
        &vexa::cli::runCells},
    Command{"info", "FILE [--password P|--password-file F]",
            R"(Describes a workbook file: its type and, for each sheet, its name, state,
used range and counts of cells and formulas.
)",
            R"(  --password P       the password of the file read (at most 19 characters)
  --password-file F  the same, the first line of file F (- for standard input)
  --                 end of the options: the next argument is the file
)",
            &vexa::cli::runInfo},
    Command{"tasks", "FILE [--password P|--password-file F]",
            R"(Lists the tasks of a workbook file, then the global tasks kept in the
settings store ($XDG_CONFIG_HOME/tovi/settings, else ~/.config/tovi/settings),
as an opened workbook holds them, one line each:
NAME<TAB>EVENT<TAB>ARG<TAB>global|-<TAB>CODE. EVENT is none, menu, tap, value or
hold; ARG is the menu item's label (the menu text, or the name when there is
none) or the event's cells as a reference, with a sheet prefix unless they
apply on every sheet. Texts are escaped as by eval. Reading the file runs none
of its tasks.
)",
            R"(  --password P       the password of the file read (at most 19 characters)
  --password-file F  the same, the first line of file F (- for standard input)
  --                 end of the options: the next argument is the file
)",
            &vexa::cli::runTasks},
    Command{"convert",
            "IN OUT [--to native|csv|txt|dbf|pxl|xls95|xls97|xml] [--password P|--password-file F]",
            R"(Reads IN and writes OUT in the type that --to or OUT's extension gives: native
(.tvf and any unrecognised extension), Excel 97 (.xls; xls95 for Excel 5/95),
Pocket Excel (.pxl), delimited text (.csv with the list separator, .txt with
tabs), dBase (.dbf) or XML (.xml). Delimited text, dBase and XML hold the
active sheet's values (XML: the first sheet); CSV, TXT and dBase files are
read into a new workbook, XML files are not read. What OUT's type does not
keep (formulas in Excel files, tasks) is named in a warning.
)",
            R"(  --to TYPE          the type of OUT, whatever its extension
  --password P       the password of the file read and written (1 to 19 characters)
  --password-file F  the same, the first line of file F (- for standard input)
  --                 end of the options: the next arguments are the files
)",
            &vexa::cli::runConvert},
    Command{"run", "(FILE|--new) [TRIGGER]... [OPTION]...",
            R"(Loads FILE (or a new workbook with Sheet1 and the default tasks), applies the
set-up options, then runs the triggers in command-line order. Running a file's
tasks this way is the user's consent. Prints one line per host call: "msg",
a tab and the text for a message box; after a trigger whose run left an error,
"error", its code and message; for a run that was stopped, "stopped", the
task and max-steps, timeout, nesting or interrupted. Texts are escaped as by
eval. SIGINT stops the running task.
)",
            R"(  TASK, --run NAME   run the task of that name
  --open, --close    the open event, the close event (without saving)
  --menu LABEL       the task menu item with that label
  --tap REF          tap the cell's icon, or the cell when it has none
  --tap-text REF     tap the cell away from its icon
  --hold REF         tap and hold the cell
  --enter REF=TEXT   make REF active, type TEXT into it, run the new-value event
  --task NAME=FILE   add or replace a task whose code is the UTF-8 FILE
  --event NAME=EVENT none, menu:TEXT, tap:REF, value:REF or hold:REF (REF may
                     carry a sheet prefix; without one, every sheet)
  --global NAME      mark the task global
  --save-globals     keep the global tasks in the settings store
  --set REF=TEXT     type TEXT into the cell before the triggers
  --answer TEXT      the next scripted dialog answer (--answers FILE: one a line)
  --charts DIR       write the charts that tasks show there as SVG
  --max-steps N      stop a run after N instructions
  --timeout SEC      stop a run after SEC seconds
  --allow-run        let RunApp and IBrowser start programs
  --clock ISO        pin the clock (YYYY-MM-DDTHH:MM:SS)
  --save OUT         save the workbook to OUT afterwards
  --password P       the password of FILE (and of OUT)
)",
            &vexa::cli::runRun},
    Command{"check", "(FILE|--new) [--task NAME=SRC]... TASK...",
            R"(Compiles each named task and prints "NAME<TAB>ok", or its error as
"NAME<TAB>CODE<TAB>OFFSET<TAB>MESSAGE" (status 1). Nothing runs.
)",
            R"(  --task NAME=FILE   add or replace a task whose code is the UTF-8 FILE
  --password P       the password of FILE
)",
            &vexa::cli::runCheck},
    Command{"edit",
            "(FILE|--new) [--answer TEXT]... [--log] [--save OUT [--password P]] "
            "(SCRIPT | -e LINE...)",
            R"(Runs an editing script against FILE, or a new workbook with --new: one command
per line of SCRIPT (or per -e LINE), each carried out as the menu command would
be and recorded as its own undo step. A command that leaves an error prints
"error<TAB>CODE<TAB>MESSAGE" and the script goes on (status 1); a line that is
no valid command stops the script (status 2). Words holding blanks are written
in double quotes, a quote inside doubled; a line starting with # is a comment.
Commands: sheet N|NAME; rename NAME (the active sheet); select RANGE [ACTIVE];
type REF TEXT; copy; cut;
paste [contents formats validation skip results]; cliptext TEXT;
insert rows|cols|right|down; delete rows|cols|left|up;
clear all|contents|formats|validation;
validate TYPE [op= f1= f2= list= style= alert= blank= dropdown= title= message=
applyall]; sort; fill; series; autofill; filter; find; findnext; replace; goto;
group; ungroup; outline; levels; detail; undo [N]; redo [N];
format [locked|unlocked] [bold|plain] [number=NAME|N] [align=left|center|right]
[fill=COLOUR] [border=all|none|left,right,top,bottom] formats the selection as
Format Cells does (NAME: general, integer, fixed, currency0, currency, percent,
date...; COLOUR as the colour list names it); width COLS CHARS sets the width
of columns B or B:D in characters;
print history|selection|hidden|filter|validation|outline|format.
freeze switches Freeze Titles at the active cell. cmd NUMBER runs a command of
the main window by its number (41000 and up: the workbook's tasks); one that
needs a dialog or a window prints "error<TAB>0<TAB>cmd NUMBER (NAME): needs the
shell". enabled NUMBER prints "enabled<TAB>NUMBER<TAB>yes|no", as form mode
shows the menu. A number that is no command stops the script.
Check the result with "vexa cells OUT --formulas".
)",
            R"(  --answer TEXT      the answer to the next dialog (yes/no, @cancel; repeatable)
  --log              print every dialog as "host<TAB>KIND<TAB>..."
  --save OUT         save the workbook to OUT afterwards, in the type of its extension
  --password P       the password of FILE, and of OUT when it is a native file
  -e LINE            one command line (repeatable) instead of a SCRIPT file
)",
            &vexa::cli::runEdit},
    Command{"chart",
            "FILE RANGE [OPTION]... [--sheet S] [--out X.svg] [--size WxH] [--describe] "
            "[--label S,C]...",
            R"(Draws the chart of RANGE (A1:C3; whole columns as A:C are trimmed to the used
area) of the active sheet, or of --sheet, with the option texts a task's Chart
call takes (Pie, Type:XY, Title:Sales, Legend, Series:Columns, Ygrid:No...),
onto an SVG canvas of fixed text metrics: to --out, else to standard output.
--describe prints what was drawn instead, one fact a line: type, options,
series (number, name, colour), category (number, label, values) or point
(series, number, X, Y) for the XY types, yscale and ylabels (xscale and
xlabels for XY), pie (category, series, degrees) and for each --label what
a tap on that point shows (none when nothing). Numbers print as General
shows them; texts are escaped as by eval.
)",
            R"(  --sheet NAME|N     the sheet of RANGE (by name, or number from 1)
  --out X.svg        write the SVG drawing to this file
  --size WxH         the drawing's size in pixels (480x320 when not given)
  --describe         print the facts of the drawing
  --label S,C        describe a tap on point C of series S (both from 0)
)",
            &vexa::cli::runChart},
};

// Ends both the general help and each command's own help.
constexpr std::string_view kExitStatus =
    "Exit status: 0 success, 1 a failure (a formula or cell, a file, the output,\n"
    "a task's error), 2 a usage error, 3 dialog answers ran out or were left over,\n"
    "4 a task run was stopped.\n";

// Answers null for an unknown name; each caller turns that into a usage error.
const Command* findCommand(std::string_view name) {
    for (const Command& command : kCommands)
        if (command.name == name)
            return &command;
    return nullptr;
}

// Every command takes it; it closes each command's list of options.
constexpr std::string_view kHelpOption = "  -h, --help         show this help\n";

// Prints the synopsis, the description, the options with kHelpOption after them, then the exit
// statuses.
void printCommandHelp(const Command& command) {
    std::cout << "Usage: vexa " << command.name << ' ' << command.synopsis << "\n\n"
              << command.description << "\nOptions:\n"
              << command.options << kHelpOption << '\n'
              << kExitStatus;
}

// The command's name, then its description indented beside it, as the general help lists it.
void printCommandSummary(const Command& command) {
    // Two spaces, then the name padded with blanks to 11 columns; "  convert", the longest name
    // with its indent, fills 9 of them.
    constexpr std::size_t kIndent = 11;
    std::string indent = "  " + std::string(command.name);
    indent.resize(kIndent, ' ');
    std::string_view text = command.description;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::cout << indent << text.substr(0, end) << '\n';
        // Only the first line carries the name; every later line gets blanks of the same width.
        indent.assign(kIndent, ' ');
        // A description's final newline leaves an empty remainder, which ends the loop without
        // printing a blank line; a last line with no newline ends it through npos.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
}

// Prints the synopses of every command, then their summaries, then the options of each in turn,
// and last the exit statuses.
void printHelp() {
    std::cout << "Usage:\n";
    for (const Command& command : kCommands)
        std::cout << "  vexa " << command.name << ' ' << command.synopsis << '\n';
    std::cout << "  vexa COMMAND --help | vexa help COMMAND\n  vexa -h | --help | --version\n\n"
                 "Commands:\n";
    for (const Command& command : kCommands)
        printCommandSummary(command);
    // The help is longer than the output buffer: a write that fails on the way is noted at
    // once, so that the failure is reported with the system's reason.
    for (const Command& command : kCommands) {
        std::cout << "\nOptions of vexa " << command.name << ":\n"
                  << command.options << kHelpOption;
        vexa::cli::outputFailed();
    }
    std::cout << "\nRun 'vexa COMMAND --help' for one command alone.\n\n" << kExitStatus;
}

bool isHelpOption(std::string_view argument) {
    return argument == "--help" || argument == "-h";
}

// `--help` or `-h` anywhere among a command's options, that is before a "--".
bool asksForHelp(int argc, char** argv) {
    // Every argument before "--" is looked at, so a help word given as another option's value, as
    // in `--password -h`, also counts as asking for help.
    for (int i = 2; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--")
            return false;
        if (isHelpOption(argument))
            return true;
    }
    return false;
}

// `vexa help [COMMAND]`.
int runHelp(int argc, char** argv) {
    // `vexa help` alone prints the general help; only argv[2] is looked at, and any later argument
    // is ignored.
    if (argc < 3) {
        printHelp();
        return 0;
    }
    const Command* command = findCommand(argv[2]);
    if (!command)
        return vexa::cli::usageError(std::string("no command named ") + argv[2]);
    printCommandHelp(*command);
    return 0;
}

} // namespace

namespace {

// Answers the exit status of the whole run: 2 for a usage error, as the help lists, or the
// command's own status.
int runCommandLine(int argc, char** argv) {
    if (argc < 2)
        return vexa::cli::usageError("a command is needed");
    const std::string name = argv[1];
    // Help and the version are handled before any command is looked up, so they work without one.
    if (isHelpOption(name)) {
        printHelp();
        return 0;
    }
    if (name == "--version") {
        std::cout << kVersion << '\n';
        return 0;
    }
    if (name == "help")
        return runHelp(argc, argv);
    const Command* command = findCommand(name);
    if (!command)
        return vexa::cli::usageError("unknown command " + name);
    // Asking for a command's help prints it instead of running the command, before the engine is
    // started.
    if (asksForHelp(argc, argv)) {
        printCommandHelp(*command);
        return 0;
    }
    // The engine is started only when a command will run, with the system's locale settings.
    vexa::engine::start(vexa::display::systemLocaleSettings());
    return command->run(argc, argv);
}

} // namespace

int main(int argc, char** argv) {
    // Adopts the locale of the environment for the C library before any command runs.
    std::setlocale(LC_ALL, "");
    // The status of the run passes through finishOutput, which gives the exit status.
    return vexa::cli::finishOutput(runCommandLine(argc, argv));
}
