// `vexa eval`: cells typed in as a user would, formulas evaluated as if entered in one cell.

#include "cli.h"
#include "workbook_files.h"

#include "engine/eval_session.h"

#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace vexa::cli {
namespace {

struct EvalArguments {
    bool raw = false;
    std::optional<std::string> save;
    std::optional<std::string> password;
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
// As in other Unix tools, "--" ends the options, so that a formula such as "--5" can follow.
int parseEvalArguments(int argc, char** argv, EvalArguments& out) {
    bool optionsEnded = false;
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        if (optionsEnded) {
            out.formulas.push_back(argument);
            continue;
        }
        auto value = [&](std::string& target) {
            if (i + 1 >= argc)
                return false;
            target = argv[++i];
            return true;
        };
        std::string text;
        if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--raw") {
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
        } else if (argument == "--save") {
            if (!value(text))
                return usageError("--save needs a file");
            out.save = text;
        } else if (argument == "--password") {
            if (!value(text))
                return usageError("--password needs a password");
            out.password = text;
        } else if (argument.size() > 2 && argument.rfind("--", 0) == 0) {
            return usageError("unknown option " + argument);
        } else {
            out.formulas.push_back(argument);
        }
    }
    if (out.formulas.empty() && !out.save)
        return usageError("eval needs a formula");
    if (out.password && !out.save)
        return usageError("--password goes with --save");
    return 0;
}

} // namespace

int runEval(int argc, char** argv) {
    EvalArguments arguments;
    if (const int status = parseEvalArguments(argc, argv, arguments))
        return status;
    const auto at = formula::parseCellName(model::utf16FromUtf8(arguments.at));
    if (!at)
        return usageError("--at needs a cell such as B7, not " + arguments.at);
    engine::EvalSession session;
    std::vector<std::pair<std::u16string, std::u16string>> cells;
    cells.reserve(arguments.cells.size());
    for (const auto& [cell, text] : arguments.cells)
        cells.emplace_back(model::utf16FromUtf8(cell), model::utf16FromUtf8(text));
    if (std::string error; !session.setCells(cells, error))
        return failure(error);
    int status = 0;
    for (const std::string& formula : arguments.formulas) {
        const engine::EvalOutput output = session.evaluate(model::utf16FromUtf8(formula), *at);
        if (!output.compiled) {
            std::cout << "parse-error\t" << output.parseError << '\n';
            status = 1;
        } else if (arguments.raw) {
            std::cout << output.raw << '\n';
        } else {
            std::cout << model::utf8FromUtf16(output.displayText) << '\n';
        }
    }
    for (const std::string& message : session.warnings())
        warning(message);
    if (arguments.save) {
        const auto type = outputType(*arguments.save, std::nullopt);
        if (const int saved = saveWorkbookFile(session.workbook(), *arguments.save, *type, arguments.password))
            return saved;
    }
    return status;
}


} // namespace vexa::cli
