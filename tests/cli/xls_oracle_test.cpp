// Excel files we write, checked by readers that are not ours: every corpus file our reader
// takes is converted to both Excel versions, and xlrd and olefile must find a single stream of
// the right name, the version written, well-formed records and the same values that
// `vexa cells --raw` shows for the source.

#include "support/process.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using vexa::test::Outcome;
using vexa::test::runShell;

const fs::path kCorpus = fs::path(VEXA_SHARED_DIR) / "corpus" / "xls";

std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

std::vector<fs::path> corpusFiles() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(kCorpus)) {
        if (entry.path().extension() == ".xls")
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(XlsOracle, EveryReadableCorpusFileConvertsToFilesOtherReadersAgreeWith) {
    if (!fs::exists(kCorpus))
        GTEST_SKIP() << "no shared corpus at " << kCorpus;
    if (runShell("/usr/bin/python3 -c 'import xlrd, olefile' 2>/dev/null").status != 0)
        GTEST_SKIP() << "python3-xlrd or python3-olefile is not installed";
    const vexa::test::ScratchFolder folder;
    const std::string vexa = std::string(VEXA_BINARY) + " ";
    int converted = 0;
    for (const fs::path& file : corpusFiles()) {
        const std::string name =
            file.parent_path().filename().string() + "_" + file.stem().string();
        const fs::path raw = folder.path() / (name + ".raw");
        if (runShell(vexa + "cells --raw " + quoted(file) + " >" + quoted(raw) + " 2>/dev/null")
                .status != 0) {
            fs::remove(raw);
            continue;
        }
        for (const char* version : {"xls97", "xls95"}) {
            const fs::path out = folder.path() / (name + "." + version + ".xls");
            const Outcome run = runShell(vexa + "convert " + quoted(file) + " " + quoted(out) +
                                         " --to " + version + " 2>&1 >/dev/null");
            EXPECT_EQ(run.status, 0) << file << " " << version << ": " << run.output;
            ++converted;
        }
    }
    const Outcome check =
        runShell("/usr/bin/python3 " + std::string(XLS_ORACLE) + " " + quoted(folder.path()));
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_EQ(check.output.substr(check.output.rfind("checked")),
              "checked " + std::to_string(converted) + " files\n");
    EXPECT_GT(converted, 200);
}

} // namespace
