// `vexa chart` and the charts of `vexa run --charts` as other tools see them: the described
// facts, the SVG files (checked by an XML parser) and the transcript line of a chart shown.

#include "support/process.h"
#include "support/scratch_folder.h"
#include "support/xml_check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vexa::test::Outcome;

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Counts matches that may overlap, since each search resumes one character after the last match:
// "aa" occurs twice in "aaa".
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class VexaChart : public ::testing::Test {
protected:
    // Builds the book every test reads: A1:C3 holds months, regions and values for bars, E1:E3
    // values for a pie, G1:I2 x and y pairs and K1:M1 negative values; the final 1 is the
    // expression eval prints.
    void SetUp() override {
        book = scratch.pathOf("book.tvf");
        const Outcome made =
            vexa("eval --set B1=Jan --set C1=Feb --set A2=North --set B2=10 --set C2=20 "
                 "--set A3=South --set B3=30 --set C3=40 --set E1=1 --set E2=1 --set E3=2 "
                 "--set G1=1 --set H1=2 --set I1=3 --set G2=2 --set H2=4 --set I2=6 "
                 "--set K1=-5 --set L1=-10 --set M1=-20 --save '" +
                 book + "' 1");
        ASSERT_EQ(made.status, 0) << made.output;
    }

    // Each run gets a config folder of its own inside the scratch folder, and stderr is merged
    // into the output the tests compare.
    Outcome vexa(const std::string& arguments) {
        return vexa::test::runShell("XDG_CONFIG_HOME='" + scratch.pathOf("config") + "' " +
                                    VEXA_BINARY + " " + arguments + " 2>&1");
    }
    void expectWellFormed(const std::string& path) {
        // An empty optional leaves the XML check out of the test instead of failing it.
        const std::optional<bool> wellFormed = vexa::test::wellFormedXml(path);
        if (wellFormed) {
            EXPECT_TRUE(*wellFormed) << path;
        }
    }

    vexa::test::ScratchFolder scratch;
    std::string book;
};

TEST_F(VexaChart, DescribesTheBarsOfABlock) {
    const Outcome run = vexa("chart '" + book + "' A1:C3 --describe --label 1,1 --label 5,0");
    // Label 1,1 is South in Feb: 40 of that column's 20 + 40 = 60 is 66.67%; label 5,0 names no
    // series, so it reads none. The yscale line gives origin 0, step 10, 0 ticks below, 4 above
    // and 0 decimals.
    EXPECT_EQ(run.output, "type\tBar\n"
                          "options\t\n"
                          "series\t0\tNorth\t#ff0000\n"
                          "series\t1\tSouth\t#00ffff\n"
                          "category\t0\tJan\t10\t30\n"
                          "category\t1\tFeb\t20\t40\n"
                          "yscale\t0\t10\t0\t4\t0\n"
                          "ylabels\t0\t10\t20\t30\t40\n"
                          "label\tSouth: 40.00 (66.67%)\n"
                          "label\tnone\n");
    EXPECT_EQ(run.status, 0);
    // Whole columns are trimmed to the rows in use: the same chart.
    EXPECT_EQ(vexa("chart '" + book + "' A:C --describe --label 1,1 --label 5,0").output,
              run.output);
}

TEST_F(VexaChart, DescribesEachType) {
    const struct {
        const char* arguments;
        std::vector<const char*> lines; // runs of lines expected in the output
    } cases[] = {
        {"K1:M1 Line",
         {"category\t0\t1\t-5\ncategory\t1\t2\t-10\ncategory\t2\t3\t-20\n"
          "yscale\t-5\t5\t3\t0\t0\nylabels\t-20\t-15\t-10\t-5\n"}},
        {"G1:I2 Type:XY --label 0,1",
         {"point\t0\t1\t2\t4\npoint\t0\t2\t3\t6\n"
          "yscale\t2\t1\t0\t4\t0\nylabels\t2\t3\t4\t5\t6\n"
          "xscale\t1\t0.5\t0\t4\t1\nxlabels\t1.0\t1.5\t2.0\t2.5\t3.0\n"
          "label\tSer1: x=2.00 y=4.00\n"}},
        {"E1:E3 pie --label 2,0",
         {"series\t2\tSer3\t#0000ff\n", "category\t0\t1\t1\t1\t2\n",
          "pie\t0\t0\t90\npie\t0\t1\t90\npie\t0\t2\t180\nlabel\tSer3: 2.00 (50.00%)\n"}},
        {"A1:C3 Title:Q1 legend:yes nonsense", {"options\t\"Title:Q1\",\"Legend\"\n"}},
    };
    // Each case only requires its runs of lines to appear somewhere in the output. The pie of 1, 1
    // and 2 out of 4 gives 90, 90 and 180 degrees and Ser3 50%; the options line keeps Title and
    // Legend and drops the unknown word.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Outcome run = vexa("chart '" + book + "' " + c.arguments + " --describe");
        for (const char* lines : c.lines)
            EXPECT_NE(run.output.find(lines), std::string::npos) << run.output;
        EXPECT_EQ(run.status, 0);
    }
}

TEST_F(VexaChart, WritesTheSameSvgEveryTime) {
    const std::string first = scratch.pathOf("first.svg");
    const std::string second = scratch.pathOf("second.svg");
    // Writing the same chart twice must give byte-identical files; the bars of two series over two
    // categories fill two shapes with each series colour.
    for (const std::string& path : {first, second})
        ASSERT_EQ(vexa("chart '" + book + "' A1:C3 --out '" + path + "'").status, 0);
    const std::string svg = fileText(first);
    EXPECT_EQ(svg, fileText(second));
    EXPECT_EQ(occurrences(svg, "<rect"), 5u);
    EXPECT_EQ(occurrences(svg, "fill=\"#ff0000\""), 2u);
    EXPECT_EQ(occurrences(svg, "fill=\"#00ffff\""), 2u);
    expectWellFormed(first);

    // Without --out the SVG goes to the output, where the requested size and the escaped title are
    // looked for.
    const Outcome printed = vexa("chart '" + book + "' A1:C3 Pie 'Title:<&>' --size 200x100");
    EXPECT_NE(printed.output.find("width=\"200\" height=\"100\""), std::string::npos);
    EXPECT_NE(printed.output.find(">&lt;&amp;&gt;</text>"), std::string::npos);
}

TEST_F(VexaChart, RefusesBadArguments) {
    // Usage errors end with status 2; a missing sheet or a missing file ends with 1.
    for (const char* arguments :
         {"A1:C3 --size 0x10", "A1:C3 --size 10", "A1:C3 --label 1", "ZZZ:", "", "A1:C3 --what"}) {
        SCOPED_TRACE(arguments);
        EXPECT_EQ(vexa("chart '" + book + "' " + std::string(arguments)).status, 2);
    }
    EXPECT_EQ(vexa("chart '" + book + "' A1:C3 --sheet Nowhere").status, 1);
    EXPECT_EQ(vexa("chart '" + scratch.pathOf("missing.tvf") + "' A1:C3").status, 1);
    EXPECT_EQ(vexa("chart --help").status, 0);
}

// A task's Chart call shows the chart of the selection; with --charts each one shown is also
// written there.
TEST_F(VexaChart, RunWritesTheChartsTasksShow) {
    const std::string task = scratch.pathOf("show.task");
    // The first Chart call gives pie, two titles and a number; the expected line shows only the
    // last title, the type written as Pie and no number. Chart files are numbered in the order the
    // charts are shown.
    std::ofstream(task) << "Sel(A1:C3)\nChart(\"pie\", \"TITLE:Q1\", \"Title:Say \"\"hi\"\"\", 7)\n"
                           "Chart()\n";
    const std::string folder = scratch.pathOf("charts");
    const Outcome run =
        vexa("run '" + book + "' --task Show='" + task + "' --charts '" + folder + "' Show");
    EXPECT_EQ(run.output, "chart\tSheet1!A1:C3\t\"Title:Say \"\"hi\"\"\",\"Pie\"\t" + folder +
                              "/chart1.svg\n"
                              "chart\tSheet1!A1:C3\t\t" +
                              folder + "/chart2.svg\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(fileText(folder + "/chart1.svg").find(">Say &quot;hi&quot;</text>"),
              std::string::npos);
    expectWellFormed(folder + "/chart1.svg");
    expectWellFormed(folder + "/chart2.svg");

    // Without --charts the lines carry no file path.
    EXPECT_EQ(vexa("run '" + book + "' --task Show='" + task + "' Show").output,
              "chart\tSheet1!A1:C3\t\"Title:Say \"\"hi\"\"\",\"Pie\"\n"
              "chart\tSheet1!A1:C3\t\n");
}

} // namespace
