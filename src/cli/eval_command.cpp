// `vexa eval`: cells typed in as a user would, formulas evaluated as if entered in one cell.

#include "cli.h"
#include "workbook_files.h"

#include "engine/eval_session.h"

#include <algorithm>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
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

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Reads "REF<TAB>TEXT" lines, each ended by LF or CR LF; empty lines are skipped, and so is a
// byte-order mark that an editor put first. Answers 0 or the exit status of the failure: 1 when
// the file cannot be read, 2 for a line that is not an assignment.
int readSetsFile(const std::string& path, std::vector<std::pair<std::string, std::string>>& cells) {
    std::string bytes;
    if (std::string problem; !readInputFile(path, bytes, problem))
        return failure(problem);
    std::string_view rest = bytes;
    if (rest.starts_with(kByteOrderMark))
        rest.remove_prefix(kByteOrderMark.size());
    for (int number = 1; !rest.empty(); ++number) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        std::string line(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (line.ends_with('\r'))
            line.pop_back();
        if (line.empty())
            continue;
        auto where = [&] { return path + ":" + std::to_string(number) + ": "; };
        // A NUL would end the text early wherever it is passed on as a C string.
        if (line.find('\0') != std::string::npos)
            return usageError(where() + "a NUL character cannot be typed into a cell");
        if (!splitAssignment(line, '\t', cells))
            return usageError(where() + "expected REF<TAB>TEXT");
    }
    return 0;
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
            if (!value(text))
                return usageError("--sets needs a file");
            if (const int status = readSetsFile(text, out.cells))
                return status;
        } else if (argument == "--at") {
            if (!value(out.at))
                return usageError("--at needs a cell");
        } else if (argument == "--save") {
            if (!value(text))
                return usageError("--save needs a file");
            out.save = text;
        } else if (const auto status = passwordOption(argc, argv, i, out.password)) {
            if (*status != 0)
                return *status;
        } else if (argument.size() > 2 && argument.rfind("--", 0) == 0) {
            return usageError("unknown option " + argument);
        } else {
            out.formulas.push_back(argument);
        }
    }
    if (out.formulas.empty() && !out.save)
        return usageError("eval needs a formula");
    if (out.password && !out.save)
        return usageError("a password goes with --save");
    return checkPassword(out.password, true);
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
            std::cout << "parse-error\t" << model::escapedText(output.parseError) << '\n';
            status = 1;
        } else if (arguments.raw) {
            std::cout << output.raw << '\n';
        } else {
            std::cout << model::escapedText(model::utf8FromUtf16(output.displayText)) << '\n';
        }
        if (outputFailed())
            return status;
    }
    for (const std::string& message : session.warnings())
        warning(message);
    if (arguments.save) {
        const auto type = outputType(*arguments.save, std::nullopt);
        if (const int saved =
                saveWorkbookFile(session.workbook(), *arguments.save, *type, arguments.password))
            return saved;
    }
    return status;
}

} // namespace vexa::cli
