// vexa: the command-line tool over the engine. Its output is read by other tools, so the
// formats below stay stable.

#include "functions/eval_session.h"
#include "functions/functions.h"

#include <clocale>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace vexa;

constexpr const char* kVersion = "vexa 0.1.0";

constexpr const char* kUsage = R"(Usage:
  vexa eval [--raw] [--set REF=TEXT]... [--sets FILE] [--at REF] FORMULA...
  vexa --help | --version

Commands:
  eval     Types each --set TEXT into its cell of a new workbook, as a user would, then
           evaluates each FORMULA (the leading "=" is optional) as if entered in the cell
           --at (Z1 when not given) and prints one line per formula: the cell's display
           text, or with --raw its kind and value separated by a tab (kinds: empty, number,
           date, text, bool, error). A formula that does not compile prints
           "parse-error", a tab and the message, and the command exits with status 1.

Options:
  --set REF=TEXT   type TEXT into cell REF of the first sheet (repeatable)
  --sets FILE      the same for each "REF<TAB>TEXT" line of FILE
  --at REF         the cell the formulas are evaluated in
  --raw            print KIND<TAB>VALUE instead of the display text
  --help           show this help
  --version        show the version

Exit status: 0 success, 1 a formula or cell failed, 2 a usage error.
)";

int usageError(const std::string& message) {
    std::cerr << "vexa: " << message << "\nTry 'vexa --help'.\n";
    return 2;
}

struct EvalArguments {
    bool raw = false;
    std::vector<std::pair<std::string, std::string>> cells;
    std::string at = "Z1";
    std::vector<std::string> formulas;
};

bool splitAssignment(const std::string& text, char separator,
                     std::vector<std::pair<std::string, std::string>>& cells) {
    const std::size_t split = text.find(separator);
    if (split == std::string::npos || split == 0)
        return false;
    cells.emplace_back(text.substr(0, split), text.substr(split + 1));
    return true;
}

// Reads "REF<TAB>TEXT" lines; empty lines are skipped.
bool readSetsFile(const std::string& path, std::vector<std::pair<std::string, std::string>>& cells,
                  std::string& error) {
    std::ifstream file(path);
    if (!file) {
        error = "cannot read " + path;
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        if (!splitAssignment(line, '\t', cells)) {
            error = path + ":" + std::to_string(number) + ": expected REF<TAB>TEXT";
            return false;
        }
    }
    return true;
}

// Answers 0 when the arguments were read, else the exit status of the usage error.
int parseEvalArguments(int argc, char** argv, EvalArguments& out) {
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        auto value = [&](std::string& target) {
            if (i + 1 >= argc)
                return false;
            target = argv[++i];
            return true;
        };
        std::string text;
        if (argument == "--raw") {
            out.raw = true;
        } else if (argument == "--set") {
            if (!value(text) || !splitAssignment(text, '=', out.cells))
                return usageError("--set needs REF=TEXT");
        } else if (argument == "--sets") {
            std::string error;
            if (!value(text))
                return usageError("--sets needs a file");
            if (!readSetsFile(text, out.cells, error))
                return usageError(error);
        } else if (argument == "--at") {
            if (!value(out.at))
                return usageError("--at needs a cell");
        } else if (argument.size() > 2 && argument.rfind("--", 0) == 0) {
            return usageError("unknown option " + argument);
        } else {
            out.formulas.push_back(argument);
        }
    }
    if (out.formulas.empty())
        return usageError("eval needs a formula");
    return 0;
}

int runEval(int argc, char** argv) {
    EvalArguments arguments;
    if (const int status = parseEvalArguments(argc, argv, arguments))
        return status;
    const auto at = formula::parseCellName(model::utf16FromUtf8(arguments.at));
    if (!at)
        return usageError("--at needs a cell such as B7, not " + arguments.at);
    functions::EvalSession session;
    for (const auto& [cell, text] : arguments.cells) {
        std::string error;
        if (!session.set(model::utf16FromUtf8(cell), model::utf16FromUtf8(text), error)) {
            std::cerr << "vexa: " << error << '\n';
            return 1;
        }
    }
    int status = 0;
    for (const std::string& formula : arguments.formulas) {
        const functions::EvalOutput output = session.evaluate(model::utf16FromUtf8(formula), *at);
        if (!output.compiled) {
            std::cout << "parse-error\t" << output.parseError << '\n';
            status = 1;
        } else if (arguments.raw) {
            std::cout << output.raw << '\n';
        } else {
            std::cout << model::utf8FromUtf16(output.displayText) << '\n';
        }
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    if (argc < 2)
        return usageError("a command is needed");
    const std::string command = argv[1];
    if (command == "--help" || command == "-h") {
        std::cout << kUsage;
        return 0;
    }
    if (command == "--version") {
        std::cout << kVersion << '\n';
        return 0;
    }
    functions::startEngine(display::systemLocaleSettings());
    if (command == "eval")
        return runEval(argc, argv);
    return usageError("unknown command " + command);
}
