// dBase tables through the `vexa` command line: a workbook saved as a table and opened again,
// the warning for numbers too wide for their field, and the refusal of other table kinds.

#include "support/process.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vexa::test::Outcome;

// Runs the binary named by VEXA_BINARY through a shell with standard error sent to standard
// output, so each expected output below holds results and warnings together, in the order they
// were printed.
Outcome vexa(const std::string& arguments) {
    return vexa::test::runShell(std::string(VEXA_BINARY) + " " + arguments + " 2>&1");
}

TEST(VexaDbase, ASavedTableOpensWithItsValues) {
    const vexa::test::ScratchFolder folder;
    const std::string table = folder.pathOf("t.dbf");
    // A2 is text, B2 a number, C2 a date, D2 a truth value, A3 a formula and B3 too large for its
    // field; the lone "1" before the warning is the output of the trailing argument 1.
    const Outcome save =
        vexa("eval --set 'A1=Name' --set 'B1=Amount' --set 'C1=When' --set 'D1=Paid' "
             "--set 'A2=Widget' --set B2=1234567890123.45 --set C2=3/5/2007 --set D2=true "
             "--set A3==B2 --set B3=1e25 --save '" +
             table + "' 1");
    EXPECT_EQ(save.status, 0);
    EXPECT_EQ(save.output,
              "1\nvexa: warning: 1 number(s) too wide for their field written as asterisks\n");
    // Reading the table back shows the header texts upper-cased, the date as its serial 39146,
    // A3's value coming back as text and B3 coming back as the asterisks that the warning counted.
    const Outcome cells = vexa("cells --raw '" + table + "'");
    EXPECT_EQ(cells.status, 0);
    EXPECT_EQ(cells.output, "# sheet Sheet1\n"
                            "A1\ttext\tNAME\nB1\ttext\tAMOUNT\nC1\ttext\tWHEN\nD1\ttext\tPAID\n"
                            "A2\ttext\tWidget\nB2\tnumber\t1234567890123.45\nC2\tdate\t39146\n"
                            "D2\tbool\tTRUE\nA3\ttext\t1.23456789012345e12\n"
                            "B3\ttext\t*******************\n");
}

TEST(VexaDbase, AVisualFoxProTableIsRefusedByName) {
    const vexa::test::ScratchFolder folder;
    const std::string table = folder.pathOf("fox.dbf");
    // Builds a 65-byte table header by hand in the dBase layout: the kind byte 0x30 marks a Visual
    // FoxPro table, header length 65, record length 1, one field A of type C and length 1, then
    // the terminator 0x0D.
    std::string bytes(65, '\0');
    bytes[0] = 0x30;
    bytes[8] = 65;
    bytes[10] = 1;
    bytes[32] = 'A';
    bytes[43] = 'C';
    bytes[48] = 1;
    bytes[64] = 0x0D;
    vexa::test::putFile(table, bytes);
    const Outcome cells = vexa("cells '" + table + "'");
    // A refusal must give a non-zero exit status and a message that names the table kind and the
    // kinds to save as.
    EXPECT_NE(cells.status, 0);
    EXPECT_EQ(cells.output, "vexa: cannot open '" + table +
                                "': File open error: Vexa can't open Visual FoxPro tables. Save "
                                "the table as a dBase III or IV table first.\n");
}

} // namespace
