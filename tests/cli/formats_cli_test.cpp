// Delimited text and XML files through the `vexa` tool: what it writes, other readers (Python's
// csv and XML modules) read back unchanged, and what it reads past the grid it reports.

#include "support/process.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using vexa::test::Outcome;

constexpr const char* kPython = "/usr/bin/python3";

Outcome vexa(const std::string& arguments, const char* redirections = "2>&1") {
    return vexa::test::runShell(std::string(VEXA_BINARY) + " " + arguments + " " + redirections);
}

class FormatFiles : public testing::Test {
protected:
    std::string file(const char* name) const { return "'" + folder.pathOf(name) + "'"; }

    // Runs a Python program on a file of the folder; the program prints what it read.
    Outcome python(const char* program, const char* name) const {
        return vexa::test::runShell(std::string(kPython) + " -c '" + program + "' " + file(name) +
                                    " 2>&1");
    }

    void requirePython() const {
        if (!std::filesystem::exists(kPython))
            GTEST_SKIP() << kPython << " is not installed";
    }

    vexa::test::ScratchFolder folder;
};

// The four texts, one with a line break in it (a newline inside single quotes of the shell).
constexpr const char* kAwkwardTexts = "--set 'A1=say \"hi\", ok' --set 'B1=5\" pipe' "
                                      "--set 'C1=Привет €' --set 'D1=a\nb'";

TEST_F(FormatFiles, CsvTextsReadBackInPythonAndInVexa) {
    requirePython();
    ASSERT_EQ(vexa(std::string("eval ") + kAwkwardTexts + " --save " + file("o.csv")).status, 0);
    const std::string bytes = vexa::test::fileText(folder.pathOf("o.csv"));
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    const Outcome read = python("import csv, json, sys\n"
                                "rows = list(csv.reader(open(sys.argv[1], encoding=\"utf-16\", "
                                "newline=\"\")))\n"
                                "print(json.dumps(rows, ensure_ascii=False))",
                                "o.csv");
    EXPECT_EQ(read.output, "[[\"say \\\"hi\\\", ok\", \"5\\\" pipe\", \"Привет €\", "
                           "\"a\\nb\"]]\n");
    EXPECT_EQ(vexa("cells " + file("o.csv") + " --raw").output,
              "# sheet Sheet1\nA1\ttext\tsay \"hi\", ok\nB1\ttext\t5\" pipe\n"
              "C1\ttext\tПривет €\nD1\ttext\ta\\nb\n");
}

TEST_F(FormatFiles, ConvertedCsvKeepsItsTexts) {
    ASSERT_EQ(vexa(std::string("eval ") + kAwkwardTexts + " --save " + file("in.csv")).status, 0);
    ASSERT_EQ(vexa("convert " + file("in.csv") + " " + file("out.txt")).status, 0);
    EXPECT_EQ(vexa("cells " + file("out.txt") + " --raw").output,
              vexa("cells " + file("in.csv") + " --raw").output);
}

// info names the type of the file read, also for a file that is imported.
TEST_F(FormatFiles, InfoNamesTheTypeOfAnImportedFile) {
    for (const char* name : {"t.csv", "t.txt", "t.dbf", "t.pxl"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(vexa("eval --set A1=x --save " + file(name)).status, 0);
        const std::string info = vexa("info " + file(name)).output;
        const std::string extension = std::string(name).substr(2);
        EXPECT_EQ(info.substr(0, info.find('\n')), "type\t" + extension);
    }
}

TEST_F(FormatFiles, AnXmlFileIsNotReadAndSaysWhy) {
    ASSERT_EQ(vexa("eval --set A1=x --save " + file("t.xml")).status, 0);
    const Outcome run = vexa("cells " + file("t.xml"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("XML files are written as an export, not read"), std::string::npos)
        << run.output;
}

TEST_F(FormatFiles, XmlIsWellFormedWithItsTextsIntact) {
    requirePython();
    ASSERT_EQ(vexa("eval --set 'A1=Unit Price' --set 'B1=Note' --set 'A2=3&4' "
                   "--set 'B2=<x>' --save " +
                   file("o.xml"))
                  .status,
              0);
    const Outcome read = python("import json, sys, xml.etree.ElementTree as tree\n"
                                "root = tree.parse(sys.argv[1]).getroot()\n"
                                "print(json.dumps([root.tag] + [[row.tag] + [[c.tag, c.text] "
                                "for c in row] for row in root]))",
                                "o.xml");
    EXPECT_EQ(read.output,
              "[\"QQ\", [\"Sheet1\", [\"Unit_Price\", \"3&4\"], [\"Note\", \"<x>\"]]]\n");
}

// The warnings go to standard error, the cells that fit to standard output.
TEST_F(FormatFiles, WhatTheGridCannotHoldIsReported) {
    std::string lines;
    for (int row = 0; row < 65536 + 3; ++row)
        lines += "1\r\n";
    lines += std::string(258, ',') + "last";
    vexa::test::putFile(folder.pathOf("big.csv"), lines);
    const Outcome warned = vexa("cells " + file("big.csv"), "2>&1 >/dev/null");
    EXPECT_EQ(warned.status, 0);
    EXPECT_EQ(warned.output, "vexa: warning: 4 row(s) beyond the last row left out\n");
    vexa::test::putFile(folder.pathOf("wide.csv"), std::string(258, ',') + "last");
    EXPECT_EQ(vexa("cells " + file("wide.csv"), "2>&1 >/dev/null").output,
              "vexa: warning: 3 field(s) beyond the last column left out\n");
}

// A file read from disk meets the block edge as a memory block does: here the edge cuts "€"
// after its second byte.
TEST_F(FormatFiles, ACharacterAcrossTheBlockEdgeOfAFileReads) {
    std::string text;
    for (int line = 0; line < 204; ++line)
        text += "abcdefghi\n";
    text += "xxxxxx€,b";
    ASSERT_EQ(text.find("€"), 2046u);
    vexa::test::putFile(folder.pathOf("edge.csv"), text);
    const std::string cells = vexa("cells " + file("edge.csv") + " --raw").output;
    const std::string last = "A205\ttext\txxxxxx€\nB205\ttext\tb\n";
    ASSERT_GE(cells.size(), last.size());
    EXPECT_EQ(cells.substr(cells.size() - last.size()), last);
}

} // namespace
