// vexa: the command-line tool over the engine. Its output is read by other tools, so the
// formats below stay stable.

#include "cli.h"

#include "engine/engine.h"
#include "model/model.h"

#include <clocale>
#include <iostream>
#include <string>

namespace {

constexpr const char* kVersion = "vexa 0.1.0";

constexpr const char* kUsage = R"(Usage:
  vexa eval [--raw] [--set REF=TEXT]... [--sets FILE] [--at REF] [--save OUT [--password P]] FORMULA...
  vexa cells FILE [--sheet NAME|N] [--raw] [--formulas] [--password P]
  vexa info FILE [--password P]
  vexa convert IN OUT [--to native] [--password P]
  vexa --help | --version

Commands:
  eval     Types each --set TEXT into its cell of a new workbook, as a user would, then
           evaluates each FORMULA (the leading "=" is optional) as if entered in the cell
           --at (Z1 when not given) and prints one line per formula: the cell's display
           text, or with --raw its kind and value separated by a tab (kinds: empty, number,
           date, text, bool, error). A formula that does not compile prints
           "parse-error", a tab and the message, and the command exits with status 1.
           With --save the workbook of the --set cells is saved to OUT afterwards (a
           native file, protected by P when --password is given).
  cells    Lists the non-empty cells of a workbook file, one "REF<TAB>KIND<TAB>VALUE" line
           each (the display text as VALUE unless --raw; the formula added after another
           tab with --formulas), every sheet after a "# sheet NAME" line unless --sheet
           names one by name or number (from 1).
  info     Describes a workbook file: its type and, for each sheet, its name, state,
           used range and counts of cells and formulas.
  convert  Reads IN and writes OUT in the type that --to or OUT's extension gives.
           Native files (.tvf, .vx and any unrecognised extension) are read and written;
           the other formats come later.

Options:
  --set REF=TEXT   type TEXT into cell REF of the first sheet (repeatable)
  --sets FILE      the same for each "REF<TAB>TEXT" line of FILE
  --at REF         the cell the formulas are evaluated in
  --raw            print KIND<TAB>VALUE instead of the display text
  --password P     the password of the file read or written
  --help           show this help
  --version        show the version

Exit status: 0 success, 1 a formula or cell failed, 2 a usage error.
)";

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    if (argc < 2)
        return vexa::cli::usageError("a command is needed");
    const std::string command = argv[1];
    if (command == "--help" || command == "-h") {
        std::cout << kUsage;
        return 0;
    }
    if (command == "--version") {
        std::cout << kVersion << '\n';
        return 0;
    }
    vexa::engine::start(vexa::display::systemLocaleSettings());
    if (command == "eval")
        return vexa::cli::runEval(argc, argv);
    if (command == "cells")
        return vexa::cli::runCells(argc, argv);
    if (command == "info")
        return vexa::cli::runInfo(argc, argv);
    if (command == "convert")
        return vexa::cli::runConvert(argc, argv);
    return vexa::cli::usageError("unknown command " + command);
}
