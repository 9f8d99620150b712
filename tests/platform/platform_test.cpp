// The headless host and the file layer: the document lock and replacement files.

#include "platform/platform.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace vexa::platform {
namespace {

namespace fs = std::filesystem;
using model::ErrorCode;

// Error state is cleared before and after each test, so a code left by one test cannot decide
// another.
class FileTest : public ::testing::Test {
protected:
    void SetUp() override { model::clearError(); }
    void TearDown() override { model::clearError(); }

    std::string pathOf(std::string_view name) const { return folder_.pathOf(name); }

    // The scratch folder whose file count shows whether temporary files were removed.
    test::ScratchFolder folder_;
};

TEST(HeadlessHostTest, AnswersFromTheScriptAndRecordsEveryCall) {
    HeadlessHost host;
    // One password answer is scripted, so the second ask finds none and returns nullopt. The
    // message also counts as a call, which makes three.
    host.passwordAnswers = {u"first"};
    host.showMessage(MessageKind::Warning, u"careful");
    EXPECT_EQ(host.askPassword(u"title", u"prompt"), std::optional<std::u16string>(u"first"));
    EXPECT_EQ(host.askPassword(u"title", u"prompt"), std::nullopt);
    ASSERT_EQ(host.calls.size(), 3u);
    EXPECT_EQ(host.calls[0].operation, "message");
    EXPECT_EQ(host.calls[0].text, u"careful");
    EXPECT_EQ(host.calls[2].operation, "password");
}

// Each dialog with an answer, with "@cancel" and with the answers run out, as transcript lines.
TEST(HeadlessHostTest, WritesOneTranscriptLinePerCallAndTakesAnswersInOrder) {
    HeadlessHost host;
    // Answers are used in call order by every kind of dialog. "@cancel" yields nullopt, and list
    // answers are numbered from 1: "2" gives index 1, "1" gives 0, and "3" is no item of two.
    host.answers = {u"yes",     u"no", u"typed\there", u"@cancel",   u"2",
                    u"@cancel", u"3",  u"1",           u"/tmp/a.txt"};
    const std::vector<std::u16string> items = {u"a", u"b"};
    // The real newline is written as a backslash and n, and the typed tab as a backslash and t, so
    // each call stays one tab-separated line.
    host.showMessage(MessageKind::Information, u"it's\n2");
    EXPECT_TRUE(host.askYesNo(u"sure?"));
    EXPECT_FALSE(host.askYesNo(u"really?"));
    EXPECT_EQ(host.askText(u"Name", u"init"), std::optional<std::u16string>(u"typed\there"));
    EXPECT_EQ(host.askText(u"Name", u""), std::nullopt);
    EXPECT_EQ(host.chooseFromList(u"Pick", items, 0), std::optional<int>(1));
    EXPECT_EQ(host.chooseItem(u"Pick", items), std::nullopt);
    EXPECT_EQ(host.popupMenu(items), std::nullopt) << "3 is no item";
    EXPECT_EQ(host.popupMenu(items), std::optional<int>(0));
    EXPECT_EQ(host.chooseFile(u"Open", u"All Files|*.*", u""),
              std::optional<std::u16string>(u"/tmp/a.txt"));
    EXPECT_FALSE(host.answersRanOut);
    // With the answers used up, the dialog returns nullopt, sets answersRanOut, and is recorded as
    // "@cancel".
    EXPECT_EQ(host.askText(u"More", u""), std::nullopt);
    EXPECT_TRUE(host.answersRanOut);
    // The list lines show items numbered from 1: the initial index 0 appears as 1 and the chosen
    // index 1 as 2.
    const std::vector<std::string> expected = {
        "msg\tit's\\n2",
        "yesno\tsure?\tyes",
        "yesno\treally?\tno",
        "input\tName\tinit\ttyped\\there",
        "input\tName\t\t@cancel",
        "list\tPick\t1\t2\ta\tb",
        "list2\tPick\t@cancel\ta\tb",
        "popup\t@cancel\ta\tb",
        "popup\t1\ta\tb",
        "file\tOpen\tAll Files|*.*\t\t/tmp/a.txt",
        "input\tMore\t\t@cancel",
    };
    EXPECT_EQ(host.transcript, expected);
}

TEST(HeadlessHostTest, DevicesAreRecordedAndProgramsStartOnlyWhenAllowed) {
    HeadlessHost host;
    // The picture cannot be read, so it is recorded as "unreadable" and showPicture returns false.
    EXPECT_FALSE(host.showPicture("/nonexistent/pic.bmp", 1500));
    host.playSound("ding.wav");
    host.stopSound();
    host.beep(16);
    host.setFullScreen(true);
    EXPECT_TRUE(host.fullScreen());
    host.setWindowTitle(u"Connecting x");
    // Until allowRun is set, programs and web pages are recorded as not-started. Arguments are tab
    // separated, and "a b" keeps its space.
    EXPECT_EQ(host.runProgram("true", {"a b", "-c"}), StartResult::NotStarted);
    EXPECT_EQ(host.openWebPage("http://x/"), StartResult::NotStarted);
    host.allowRun = true;
    EXPECT_EQ(host.runProgram("true", {}), StartResult::Started);
    // With running allowed, a program that cannot be started is Failed, not NotStarted.
    EXPECT_EQ(host.runProgram("/nonexistent/program", {"x"}), StartResult::Failed);
    const std::vector<std::string> expected = {
        "picture\t/nonexistent/pic.bmp\t1500\tunreadable",
        "sound\tding.wav",
        "sound-stop",
        "beep\t16",
        "fullscreen\ton",
        "title\tConnecting x",
        "run\ttrue\ta b\t-c\tnot-started",
        "browse\thttp://x/\tnot-started",
        "run\ttrue\tstarted",
        "run\t/nonexistent/program\tx\tfailed",
    };
    EXPECT_EQ(host.transcript, expected);
}

// A started program must not write into the transcript on standard output.
TEST(HeadlessHostTest, AStartedProgramWritesToStandardError) {
    HeadlessHost host;
    host.allowRun = true;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(host.runProgram("echo", {"from the program"}), StartResult::Started);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST(HeadlessHostTest, TheHostInUseIsTheInstalledOne) {
    HeadlessHost mine;
    setHost(&mine);
    host().beep(0);
    // After nullptr, host() returns a host other than mine, so only the first beep reaches mine's
    // transcript.
    setHost(nullptr);
    host().beep(0);
    EXPECT_EQ(mine.transcript.size(), 1u);
    EXPECT_NE(&host(), &mine);
}

TEST_F(FileTest, ASecondHolderOfTheDocumentLockGetsAShareViolation) {
    const std::string path = pathOf("book.tvf");
    test::putFile(path, "x");
    DocumentLock mine;
    ASSERT_TRUE(mine.acquire(path));
    // lockedByAnother reports the lock held by mine, even when checked from the same process.
    EXPECT_TRUE(lockedByAnother(path));

    DocumentLock other;
    EXPECT_FALSE(other.acquire(path));
    // The refusal is reported through the model error state. It is cleared so later checks start
    // clean.
    EXPECT_EQ(model::currentError(), ErrorCode::ShareViolation);
    model::clearError();

    mine.release();
    EXPECT_FALSE(lockedByAnother(path));
    // After release, the same object that was refused can take the lock.
    EXPECT_TRUE(other.acquire(path));
}

// flock locks belong to the open file description, so two locks in one process meet as two
// programs would.
TEST_F(FileTest, ReadersShareTheLockAndAWriterHoldsItAlone) {
    const std::string path = pathOf("book.tvf");
    test::putFile(path, "x");
    DocumentLock readers[3];
    for (DocumentLock& reader : readers)
        ASSERT_TRUE(reader.acquire(path, LockMode::Shared));
    // Three shared holders do not conflict with a shared request, but do with an exclusive one.
    EXPECT_FALSE(lockedByAnother(path, LockMode::Shared));
    EXPECT_TRUE(lockedByAnother(path, LockMode::Exclusive));
    DocumentLock writer;
    EXPECT_FALSE(writer.acquire(path, LockMode::Exclusive));
    EXPECT_EQ(model::currentError(), ErrorCode::ShareViolation);
    model::clearError();

    for (DocumentLock& reader : readers)
        reader.release();
    ASSERT_TRUE(writer.acquire(path, LockMode::Exclusive));
    EXPECT_TRUE(lockedByAnother(path, LockMode::Shared));
    // While the writer holds the lock, even a shared request is refused.
    EXPECT_FALSE(readers[0].acquire(path, LockMode::Shared));
    EXPECT_EQ(model::currentError(), ErrorCode::ShareViolation);
}

TEST_F(FileTest, LockingAMissingFileIsAnOpenError) {
    DocumentLock lock;
    // A missing file fails as FileOpen with ENOENT, and lockedByAnother reports false rather than
    // a conflict.
    EXPECT_FALSE(lock.acquire(pathOf("missing.tvf")));
    EXPECT_EQ(model::currentError(), ErrorCode::FileOpen);
    EXPECT_EQ(model::currentSystemError(), ENOENT);
    EXPECT_FALSE(lockedByAnother(pathOf("missing.tvf")));
}

TEST_F(FileTest, AReplacementTakesTheTargetsPlaceOnlyWhenCommitted) {
    const std::string path = pathOf("book.tvf");
    test::putFile(path, "old");
    {
        // The scope ends without a commit, so destruction leaves the old contents and removes the
        // temporary file.
        ReplacementFile abandoned;
        ASSERT_TRUE(abandoned.create(path));
        abandoned.file().write("new", 3);
    }
    EXPECT_EQ(test::fileText(path), "old");
    EXPECT_EQ(folder_.fileCount(), 1u) << "the temporary file is removed";

    ReplacementFile committed;
    ASSERT_TRUE(committed.create(path));
    committed.file().write("new", 3);
    ASSERT_TRUE(committed.commit());
    EXPECT_EQ(test::fileText(path), "new");
    // After commit, the temporary file has taken the target's place, leaving exactly one file.
    EXPECT_EQ(folder_.fileCount(), 1u);
}

TEST_F(FileTest, AReplacementCreatesAMissingFolder) {
    // Both folder levels are missing, and create must make them.
    const std::string path = pathOf("sub/deeper/book.tvf");
    ReplacementFile replacement;
    ASSERT_TRUE(replacement.create(path));
    ASSERT_TRUE(replacement.commit());
    EXPECT_TRUE(fs::exists(path));
}

TEST_F(FileTest, AnAbandonedReplacementTakesAwayTheFoldersItMade) {
    ReplacementFile replacement;
    ASSERT_TRUE(replacement.create(pathOf("sub/deeper/book.tvf")));
    replacement.abandon();
    // A count of zero shows nothing made by the replacement remains.
    EXPECT_EQ(folder_.fileCount(), 0u);
}

// The child writes part of a replacement and is stopped by the signal; the handler must remove
// the temporary file before the default action ends the process.
TEST_F(FileTest, AStoppingSignalDuringASaveRemovesTheTemporaryFile) {
    const std::string path = pathOf("book.tvf");
    test::putFile(path, "old");
    for (const int signal : {SIGINT, SIGTERM}) {
        // Each signal runs in its own forked child, so the parent survives to inspect the folder.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child starts from the default action, so the signal ends it once whatever create
            // set up has run.
            std::signal(signal, SIG_DFL);
            ReplacementFile replacement;
            if (replacement.create(path) && replacement.file().write("new", 3))
                ::raise(signal);
            ::_exit(1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A normal exit here means the child never raised the signal.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child did not reach the signal";
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(test::fileText(path), "old");
        EXPECT_EQ(folder_.fileCount(), 1u) << "signal " << signal << " left the temporary file";
    }
}

TEST_F(FileTest, AReplacementThatCannotBeCreatedIsACreationError) {
    // A regular file stands where a folder is needed, so create fails with FileCreation and
    // ENOTDIR.
    test::putFile(pathOf("plain"), "");
    ReplacementFile replacement;
    EXPECT_FALSE(replacement.create(pathOf("plain/book.tvf")));
    EXPECT_EQ(model::currentError(), ErrorCode::FileCreation);
    EXPECT_EQ(model::currentSystemError(), ENOTDIR);
}

// The system's reason stays with the open error: the user is told why, not only that.
TEST_F(FileTest, AnOpenErrorKeepsTheSystemsReason) {
    fs::create_directory(pathOf("folder"));
    const struct {
        const char* name;
        int reason;
    } cases[] = {{"missing.tvf", ENOENT}, {"folder", EISDIR}, {"missing/book.tvf", ENOENT}};
    for (const auto& [name, reason] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(openForReading(pathOf(name)).isOpen());
        EXPECT_EQ(model::currentError(), ErrorCode::FileOpen);
        EXPECT_EQ(model::currentSystemError(), reason);
        model::clearError();
        // clearError also resets the kept system code.
        EXPECT_EQ(model::currentSystemError(), 0) << "cleared with its code";
    }
}

} // namespace
} // namespace vexa::platform
