#pragma once
// Opening and saving workbook files for the commands, by the type of the file.

#include "model/model.h"
#include "platform/platform.h"

#include <memory>
#include <optional>
#include <string>

namespace vexa::cli {

// The workbook of a file, current while this object lives and locked against other programs.
// A password, when given, is the answer to the file's password prompt.
class OpenedWorkbook {
public:
    OpenedWorkbook(const std::string& path, const std::optional<std::string>& password);
    OpenedWorkbook(const OpenedWorkbook&) = delete;
    OpenedWorkbook& operator=(const OpenedWorkbook&) = delete;
    ~OpenedWorkbook();

    // False when the file could not be read; the problem then names the path and the reason.
    bool ok() const { return ok_; }
    const std::string& problem() const { return problem_; }
    model::Workbook& workbook() const { return *model::currentWorkbook(); }
    // Recalculates every formula; a text a formula cut is reported as a warning.
    void recalculate() const;

private:
    void reportWarnings() const;

    platform::HeadlessHost host_;
    bool ok_ = false;
    std::string problem_;
};

// The workbook of FILE, or for none a new one with Sheet1 and the default tasks, as the
// commands that change a workbook start from.
class CommandWorkbook {
public:
    CommandWorkbook(const std::optional<std::string>& file,
                    const std::optional<std::string>& password);
    CommandWorkbook(const CommandWorkbook&) = delete;
    CommandWorkbook& operator=(const CommandWorkbook&) = delete;
    ~CommandWorkbook();

    bool ok() const { return !opened_ || opened_->ok(); }
    const std::string& problem() const { return opened_->problem(); }
    model::Workbook& workbook() const { return *model::currentWorkbook(); }

private:
    std::unique_ptr<OpenedWorkbook> opened_;
};

// The sheet an option names, by name or by number from 1; none when no sheet is so named.
std::optional<int> sheetNamed(const model::Workbook& book, const std::string& name);

const char* fileTypeName(model::FileType type);
// The type --to names, or the one the path's extension gives; none for an unknown --to.
std::optional<model::FileType> outputType(const std::string& path,
                                          const std::optional<std::string>& to);
// Saves in the given type (with the password for a native file); the exit status.
int saveWorkbookFile(model::Workbook& book, const std::string& path, model::FileType type,
                     const std::optional<std::string>& password);

} // namespace vexa::cli
