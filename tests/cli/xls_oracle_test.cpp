// Excel files we write, checked by readers that are not ours: every corpus file our reader
// takes is converted to both Excel versions, and xlrd and olefile must find a single stream of
// the right name, the version written, well-formed records and the same values that
// `vexa cells --raw` shows for the source.

#include "model/model.h"
#include "support/process.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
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

// Checks the cells of the first sheet of an .xls file against a --sets file: each text must
// be there exactly, cut to the text limit given. Prints the count of texts that differ.
constexpr const char* kTextsCheck = R"(
import sys, xlrd
sheet = xlrd.open_workbook(sys.argv[1], formatting_info=True).sheet_by_index(0)
limit, wrong = int(sys.argv[3]), 0
with open(sys.argv[2], encoding="utf-8") as sets:
    for line in sets:
        reference, text = line.rstrip("\n").split("\t")
        cell = sheet.cell(int(reference[1:]) - 1, ord(reference[0]) - ord("A"))
        wrong += cell.value != text[:limit]
print(wrong, "wrong")
)";

// Many texts fill the shared string table across CONTINUE records; a long one with wide
// characters is split between records, and one beyond the text limit is cut with a warning.
TEST(XlsOracle, TwentyThousandTextsComeBackFromXlrd) {
    if (runShell("/usr/bin/python3 -c 'import xlrd' 2>/dev/null").status != 0)
        GTEST_SKIP() << "python3-xlrd is not installed";
    const vexa::test::ScratchFolder folder;
    const fs::path sets = folder.path() / "texts.tsv";
    {
        std::ofstream out(sets, std::ios::binary);
        for (int row = 1; row <= 19998; ++row)
            out << "A" << row << "\ttext number " << row << "\n";
        std::string euros;
        for (int i = 0; i < 1250; ++i)
            euros += "\xE2\x82\xAC abc";
        out << "B1\t" << euros << "\n";
        out << "B2\t" << std::string(40000, 'x') << "\n";
    }
    const fs::path book = folder.path() / "texts.xls";
    const Outcome save = runShell(std::string(VEXA_BINARY) + " eval --sets " + quoted(sets) +
                                  " --save " + quoted(book) + " 2>&1");
    EXPECT_EQ(save.status, 0);
    EXPECT_EQ(save.output, "vexa: warning: Sheet1!B2: text cut to 32,764 characters\n");
    const std::string script = (folder.path() / "check.py").string();
    std::ofstream(script) << kTextsCheck;
    const Outcome check =
        runShell("/usr/bin/python3 " + script + " " + quoted(book) + " " + quoted(sets) + " " +
                 std::to_string(vexa::model::kMaxTextLength));
    EXPECT_EQ(check.output, "0 wrong\n");
}

} // namespace
