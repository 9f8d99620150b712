// Dialogs and devices: what each function gives for each answer, and the host calls it makes.

#include "task_function_fixture.h"

#include "support/fixed_clock.h"

namespace vexa::task_functions {
namespace {

class Dialogs : public TaskFunctionTest {};

// Each case gives the answers queued for the host and the single host call expected. "@cancel" is
// the answer that cancels a dialog. The transcript line is the dialog kind, then its arguments,
// then the answer given. The texts a ListBox2 item or an answer yields are read as values: picking
// "12" gives a number and "true" a Boolean. A 120-unit answer comes back as its first 100 units. A
// cancelled PopupMenu gives 0 rather than empty. PlaySound turns backslashes into slashes, and
// ShowPicture's 1.5 appears as 1500.
TEST_F(Dialogs, GiveWhatTheAnswersMean) {
    const struct {
        const char* formula;
        std::vector<std::u16string> answers;
        std::string result;
        const char* transcript;
    } cases[] = {
        {"=MsgBox(\"it's \" & 2)", {}, "empty\t", "msg\tit's 2"},
        {"=YesNoBox(\"Go?\")", {u"yes"}, "bool\tTRUE", "yesno\tGo?\tyes"},
        {"=YesNoBox(\"Go?\")", {u"no"}, "bool\tFALSE", "yesno\tGo?\tno"},
        {"=InputBox(\"Name\", \"Ann\")", {u"Bob"}, "text\tBob", "input\tName\tAnn\tBob"},
        {"=InputBox(\"Name\")", {u"@cancel"}, "empty\t", "input\tName\t\t@cancel"},
        {"=InputBox(\"Name\", Rept(\"x\", 100))", {u"ok"}, "text\tok", "input\tName\t\tok"},
        {"=InputBox(\"Name\")",
         {std::u16string(120, u'y')},
         "text\t" + std::string(100, 'y'),
         nullptr},
        {"=ListBox2(\"Pick\", \"one\", \"12\", \"true\")",
         {u"2"},
         "number\t12",
         "list2\tPick\t2\tone\t12\ttrue"},
        {"=ListBox2(\"Pick\", \"one\", \"12\", \"true\")", {u"3"}, "bool\tTRUE", nullptr},
        {"=ListBox2(\"Pick\", \"one\", \"12\")", {u"1"}, "text\tone", nullptr},
        {"=ListBox2(\"Pick\", \"one\", \"12\")", {u"@cancel"}, "empty\t", nullptr},
        {"=PopupMenu(\"a\", \"b\")", {u"2"}, "number\t2", "popup\t2\ta\tb"},
        {"=PopupMenu(\"a\", \"b\")", {u"@cancel"}, "number\t0", "popup\t@cancel\ta\tb"},
        {"=FileBox(\"Open\")",
         {u"/tmp/x.csv"},
         "text\t/tmp/x.csv",
         "file\tOpen\tAll Files|*.*\t\t/tmp/x.csv"},
        {"=FileBox(\"Open\", \"Text|*.txt\", \"/tmp\")",
         {u"@cancel"},
         "empty\t",
         "file\tOpen\tText|*.txt\t/tmp\t@cancel"},
        {"=FullScreen(TRUE)", {}, "bool\tFALSE", "fullscreen\ton"},
        {"=Beep()", {}, "empty\t", "beep\t0"},
        {"=Beep(48)", {}, "empty\t", "beep\t48"},
        {"=PlaySound()", {}, "empty\t", "sound-stop"},
        {"=PlaySound(\"\\snd\\ding.wav\")", {}, "empty\t", "sound\t/snd/ding.wav"},
        {"=ShowPicture(\"/nonexistent/p.bmp\", 1.5)",
         {},
         "empty\t",
         "picture\t/nonexistent/p.bmp\t1500\tunreadable"},
        {"=MakeCall(\"555\")", {}, "empty\t", nullptr},
    };
    // Every case starts from an empty transcript and only its own answers, so one case's calls or
    // leftover answers cannot leak into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        host.transcript.clear();
        host.answers.assign(c.answers.begin(), c.answers.end());
        EXPECT_EQ(run(c.formula), c.result);
        if (c.transcript) {
            // ASSERT rather than EXPECT, because indexing the transcript below needs exactly one
            // call to be there.
            ASSERT_EQ(host.transcript.size(), 1u);
            EXPECT_EQ(host.transcript[0], c.transcript);
        }
        // Each queued answer must have been taken, and no dialog may have asked for more than were
        // queued.
        EXPECT_TRUE(host.answers.empty());
        EXPECT_FALSE(host.answersRanOut);
    }
}

// Every cell of the range is an item, an empty one as an empty item.
TEST_F(Dialogs, ListBoxOffersEveryCellOfTheRange) {
    // A2 is left empty, so the offered items are "red", an empty item and "12".
    type("A1", "red");
    type("A3", "12");
    type("B1", "x");
    // Without a third argument, or with FALSE, the result is the picked position: "3" gives 3.
    // With TRUE it is the item's value: "3" gives the number 12. The fourth argument is the
    // initially marked item as the transcript shows it: 2 stays 2, 9 becomes 3 and -4 becomes 1. A
    // cancel with FALSE gives #N/A.
    const struct {
        const char* formula;
        std::u16string answer;
        const char* result;
        const char* transcript;
    } cases[] = {
        {"=ListBox(\"Colour\", A1:A3)", u"3", "number\t3", "list\tColour\t1\t3\tred\t\t12"},
        {"=ListBox(\"Colour\", A1:A3, TRUE, 2)", u"3", "number\t12",
         "list\tColour\t2\t3\tred\t\t12"},
        {"=ListBox(\"Colour\", A1:A3, TRUE, 9)", u"1", "text\tred",
         "list\tColour\t3\t1\tred\t\t12"},
        {"=ListBox(\"Colour\", A1:B1, FALSE, -4)", u"@cancel", "error\t!!NA",
         "list\tColour\t1\t@cancel\tred\tx"},
        {"=ListBox(\"Colour\", A1:B1, TRUE)", u"2", "text\tx", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        host.transcript.clear();
        // Each case queues exactly one answer.
        host.answers = {c.answer};
        EXPECT_EQ(run(c.formula), c.result);
        if (c.transcript) {
            ASSERT_EQ(host.transcript.size(), 1u);
            EXPECT_EQ(host.transcript[0], c.transcript);
        }
    }
}

// No answers are queued here, so both dialogs run out. ListBox2 then acts as cancelled and
// YesNoBox as answered "no", and the running out is recorded.
TEST_F(Dialogs, AnswersRunningOutCancelAndAreNoted) {
    EXPECT_EQ(run("=ListBox2(\"Pick\", \"a\", \"b\")"), "empty\t");
    EXPECT_EQ(run("=YesNoBox(\"Go?\")"), "bool\tFALSE");
    EXPECT_TRUE(host.answersRanOut);
    EXPECT_EQ(host.transcript.back(), "yesno\tGo?\tno");
}

// Parameters become an argument vector: blanks separate, double quotes group.
TEST_F(Dialogs, RunAppSplitsItsParametersAndStartsOnlyWhenAllowed) {
    // In the first case the formula text `a  ""b c"" d""""` holds the parameters a  "b c" d"". The
    // blanks split it, the quoted group stays "b c", and the empty quoted pair after d adds
    // nothing. Shell characters such as ";" arrive as plain separate arguments. A start that is
    // not allowed gives FALSE and is noted as not-started.
    const struct {
        const char* formula;
        bool allowed;
        const char* result;
        const char* transcript;
    } cases[] = {
        {"=RunApp(\"true\", \"a  \"\"b c\"\" d\"\"\"\"\")", false, "bool\tFALSE",
         "run\ttrue\ta\tb c\td\tnot-started"},
        {"=RunApp(\"true\", \"; rm -rf x\")", false, "bool\tFALSE",
         "run\ttrue\t;\trm\t-rf\tx\tnot-started"},
        {"=RunApp(\"true\")", true, "bool\tTRUE", "run\ttrue\tstarted"},
        {"=RunApp(\"/nonexistent/app\", \"x\")", true, "bool\tFALSE",
         "run\t/nonexistent/app\tx\tfailed"},
        {"=IBrowser(\"http://example.com/a b\")", false, "bool\tFALSE",
         "browse\thttp://example.com/a b\tnot-started"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        host.transcript.clear();
        // Whether the host lets a program start is set per case. Only the allowed cases can report
        // started or failed.
        host.allowRun = c.allowed;
        EXPECT_EQ(run(c.formula), c.result);
        ASSERT_EQ(host.transcript.size(), 1u);
        EXPECT_EQ(host.transcript[0], c.transcript);
    }
}

// A page that begins with "--" is refused before any host call, even though starting is allowed.
TEST_F(Dialogs, IBrowserRefusesAPageThatWouldReadAsAnOption) {
    host.allowRun = true;
    EXPECT_EQ(run("=IBrowser(\"--help\")"), "bool\tFALSE");
    EXPECT_TRUE(host.transcript.empty());
}

TEST_F(Dialogs, TickCountIsThePlatformsInSeconds) {
    // The fixed clock's tick count is 1234, which the function reports divided by 1000: 1.234. The
    // date it carries does not matter here.
    const test::ScopedClock clock(platform::LocalTime{});
    EXPECT_EQ(run("=TickCount()"), "number\t1.234");
}

// Each call answers the state before it. The call without an argument only reads the state, so the
// TRUE set by the first call is still there for the third.
TEST_F(Dialogs, FullScreenGivesTheOldState) {
    EXPECT_EQ(run("=FullScreen(TRUE)"), "bool\tFALSE");
    EXPECT_EQ(run("=FullScreen()"), "bool\tTRUE");
    EXPECT_EQ(run("=FullScreen(FALSE)"), "bool\tTRUE");
    EXPECT_FALSE(host.fullScreen());
}

} // namespace
} // namespace vexa::task_functions
