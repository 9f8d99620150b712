// The window-free rules of the document's life: the command line's path, the save dialog's
// outcome, the title, auto-save, the second start's message and the close check.

#include "engine/documents.h"
#include "engine/engine.h"
#include "engine/lifecycle.h"
#include "formula/cell_entry.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace vexa::engine {
namespace {

using model::FileType;

// The cases cover an empty line, a quoted path with a space, a lone opening quote, and quotes
// inside the path, which stay. The last two bracket the limit. The 299-character line, an opening
// quote and 298 letters, loses its quote. The 300-character line, quoted at both ends, comes back
// unchanged.
TEST(CommandLine, AQuotedLineShorterThanTheLimitLosesItsQuotes) {
    const std::u16string longQuoted = u"\"" + std::u16string(298, u'a') + u"\"";
    struct Case {
        std::u16string line;
        std::u16string path;
    } cases[] = {
        {u"", u""},
        {u"/home/u/a.tvf", u"/home/u/a.tvf"},
        {u"\"/home/u/my form.tvf\"", u"/home/u/my form.tvf"},
        {u"\"/home/u/a.tvf", u"/home/u/a.tvf"},
        {u"/home/\"u\"/a.tvf", u"/home/\"u\"/a.tvf"},
        {longQuoted.substr(0, 299), longQuoted.substr(1, 298)},
        {longQuoted, longQuoted},
    };
    for (const Case& c : cases)
        EXPECT_EQ(documentPathFromCommandLine(c.line), c.path) << c.line.size();
}

// A name with no extension, or ending in a bare dot, takes the chosen entry's extension: 0 gives
// .tvf and Native, 1 gives .xls and Excel97. A known extension beats the entry and keeps its case,
// so .TXT under entry 0 is Text and .csv under entry 1 is Csv. A dot in a folder name, as in
// /d.old, is no extension.
TEST(SaveRules, TheTypedNameAndTheEntryGiveThePathAndType) {
    struct Case {
        std::u16string typed;
        int entry;
        std::u16string path;
        FileType type;
    } cases[] = {
        {u"/d/form", 0, u"/d/form.tvf", FileType::Native},
        {u"/d/form", 1, u"/d/form.xls", FileType::Excel97},
        {u"/d/form.", 0, u"/d/form.tvf", FileType::Native},
        {u"/d/form.", 1, u"/d/form.xls", FileType::Excel97},
        {u"/d/form.csv", 1, u"/d/form.csv", FileType::Csv},
        {u"/d/form.TXT", 0, u"/d/form.TXT", FileType::Text},
        {u"/d/form.dbf", 0, u"/d/form.dbf", FileType::Dbf},
        {u"/d/form.pxl", 0, u"/d/form.pxl", FileType::PocketExcel},
        {u"/d/form.xls", 0, u"/d/form.xls", FileType::Excel97},
        {u"/d/form.xml", 0, u"/d/form.xml", FileType::Xml},
        {u"/d/form.vx", 1, u"/d/form.vx", FileType::Native},
        {u"/d.old/form", 1, u"/d.old/form.xls", FileType::Excel97},
    };
    for (const Case& c : cases) {
        const SaveTarget target = saveTargetFor(c.typed, c.entry);
        EXPECT_EQ(target.path, c.path);
        EXPECT_EQ(target.type, c.type) << int(c.entry);
    }
}

// Only the file name's extension is dropped, so the dot in /d.x stays and an empty path proposes
// nothing. The filter index is 1 for Excel97 and 0 otherwise, Csv included.
TEST(SaveRules, TheDialogProposesThePathWithoutExtensionAndTheTypesEntry) {
    EXPECT_EQ(proposedSaveName(u"/d/form.tvf"), u"/d/form");
    EXPECT_EQ(proposedSaveName(u"/d.x/form"), u"/d.x/form");
    EXPECT_EQ(proposedSaveName(u""), u"");
    EXPECT_EQ(preselectedSaveFilter(FileType::Native), 0);
    EXPECT_EQ(preselectedSaveFilter(FileType::Excel97), 1);
    EXPECT_EQ(preselectedSaveFilter(FileType::Csv), 0);
}

// The empty path means untitled and gives the program name. Otherwise the folder and only the last
// extension go, so a.b.xls shows as a.b and a dotted folder leaves Orders whole.
TEST(WindowTitle, IsToviUntitledElseTheBareFileName) {
    EXPECT_EQ(windowTitleFor(u""), u"Tovi");
    EXPECT_EQ(windowTitleFor(u"/home/u/Orders.tvf"), u"Orders");
    EXPECT_EQ(windowTitleFor(u"/home/u.v/Orders"), u"Orders");
    EXPECT_EQ(windowTitleFor(u"/home/u/a.b.xls"), u"a.b");
}

// Save needs all three flags: modified, titled and not editing. A titled, modified book under edit
// gets RetryLater. An untitled one gets Nothing even under edit, as does any unmodified one.
TEST(AutoSave, WritesOnlyAModifiedTitledWorkbookThatIsNotBeingEdited) {
    struct Case {
        bool modified, titled, editing;
        AutoSaveStep step;
    } cases[] = {
        {false, true, false, AutoSaveStep::Nothing}, {true, false, false, AutoSaveStep::Nothing},
        {true, false, true, AutoSaveStep::Nothing},  {true, true, true, AutoSaveStep::RetryLater},
        {true, true, false, AutoSaveStep::Save},
    };
    for (const Case& c : cases)
        EXPECT_EQ(autoSaveStep(c.modified, c.titled, c.editing), c.step);
}

// Starts from a real OpenPath encoding and overwrites its first eight bytes, the tag and then the
// length, each lowest byte first. The header can then disagree with the path bytes that follow:
// the path argument sets the payload, the length argument only the header.
std::vector<std::uint8_t> rawMessage(std::uint32_t tag, const std::u16string& path,
                                     std::uint32_t length) {
    std::vector<std::uint8_t> bytes = encodeInstanceMessage({InstanceTag::OpenPath, path});
    for (int i = 0; i < 4; ++i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(tag >> (8 * i));
        bytes[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(length >> (8 * i));
    }
    return bytes;
}

// The second path holds a character beyond the basic plane, a surrogate pair in UTF-16, which must
// survive the trip. The decoded size equals the whole buffer, since one message fills every byte
// it was encoded into.
TEST(InstanceMessage, RoundTripsTheTwoMessages) {
    for (const InstanceMessage& sent :
         {InstanceMessage{InstanceTag::BringToFront, u""},
          InstanceMessage{InstanceTag::OpenPath, u"/home/u/Bestellung \u00e4\U0001F600.tvf"}}) {
        const auto bytes = encodeInstanceMessage(sent);
        const DecodedMessage decoded = decodeInstanceMessage(bytes);
        ASSERT_EQ(decoded.status, DecodedMessage::Status::Complete);
        EXPECT_EQ(decoded.message.tag, sent.tag);
        EXPECT_EQ(decoded.message.path, sent.path);
        EXPECT_EQ(decoded.size, bytes.size());
    }
}

// Incomplete means wait for more: no bytes, seven bytes short of the eight-byte header, or all but
// the last byte. Invalid means refuse: rejected tags, or a path that is empty, relative, holds a
// NUL or is one character past kMaxInstancePath. A length of 0xFFFFFFFF is refused rather than
// awaited.
TEST(InstanceMessage, WaitsForTheRestAndRefusesWhatIsNoMessage) {
    using Status = DecodedMessage::Status;
    const auto whole = encodeInstanceMessage({InstanceTag::OpenPath, u"/a.tvf"});
    const std::u16string tooLong = u"/" + std::u16string(kMaxInstancePath, u'a');
    struct Case {
        std::vector<std::uint8_t> bytes;
        Status status;
    } cases[] = {
        {{}, Status::Incomplete},
        {std::vector<std::uint8_t>(whole.begin(), whole.begin() + 7), Status::Incomplete},
        {std::vector<std::uint8_t>(whole.begin(), whole.end() - 1), Status::Incomplete},
        {rawMessage(23458, u"/a.tvf", 6), Status::Invalid},
        {rawMessage(0, u"", 0), Status::Invalid},
        {rawMessage(23456, u"", 0), Status::Invalid},
        {rawMessage(23456, u"a.tvf", 5), Status::Invalid},
        {rawMessage(23456, std::u16string(u"/a\0b", 4), 4), Status::Invalid},
        {rawMessage(23457, u"/a.tvf", 6), Status::Invalid},
        {rawMessage(23456, u"/a", 0xFFFFFFFFu), Status::Invalid},
        {rawMessage(23456, tooLong, static_cast<std::uint32_t>(tooLong.size())), Status::Invalid},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(decodeInstanceMessage(cases[i].bytes).status, cases[i].status) << i;
}

// The engine starts once for the suite, and each test gets a fresh one-sheet workbook with no
// pending error. TearDown releases the document lock before destroying the workbook, so no test
// starts with it held.
class CloseCheckTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { start(display::LocaleSettings{}); }
    void SetUp() override {
        model::clearError();
        book_ = &model::createWorkbook(1);
    }
    void TearDown() override {
        documentLock().release();
        model::destroyCurrentWorkbook();
        model::clearError();
    }
    // Enters 42 in column 1, row 1 of sheet 0 and marks the book modified. A failed ASSERT here
    // leaves only this helper, not the test.
    void change() {
        ASSERT_TRUE(formula::enterCell(*book_, 0, 1, 1, u"42").ok);
        book_->setModified(true);
    }
    // chosen plays the save dialog's answer, with std::nullopt for a cancel; the report hook does
    // nothing.
    bool check(std::optional<SaveTarget> chosen) {
        tasks::TaskSession session(*book_, host_);
        return closeCheck(
            *book_, host_, &session, [&] { return chosen; }, [] {});
    }

    model::Workbook* book_ = nullptr;
    platform::HeadlessHost host_;
    test::ScratchFolder folder_;
};

TEST_F(CloseCheckTest, AnUnmodifiedWorkbookMayGoWithoutASave) {
    EXPECT_TRUE(check(std::nullopt));
    EXPECT_EQ(folder_.fileCount(), 0u);
}

// Without a task session the OnFileClose task does not run, and the host sees no call. With a
// session it runs once and shows bye. The report hook is called on both calls, so reports reaches
// 2.
TEST_F(CloseCheckTest, TheCloseTaskRunsOnlyWhereTheDocumentsTasksMayRun) {
    model::Task& task = book_->tasks().emplace_back();
    task.name = u"OnFileClose";
    task.code = u"MsgBox(\"bye\")";
    int reports = 0;
    const auto report = [&] { ++reports; };
    const auto none = [] { return std::optional<SaveTarget>(); };
    EXPECT_TRUE(closeCheck(*book_, host_, nullptr, none, report));
    EXPECT_TRUE(host_.calls.empty());
    tasks::TaskSession session(*book_, host_);
    EXPECT_TRUE(closeCheck(*book_, host_, &session, none, report));
    ASSERT_EQ(host_.calls.size(), 1u);
    EXPECT_EQ(host_.calls[0].text, u"bye");
    EXPECT_EQ(reports, 2);
}

TEST_F(CloseCheckTest, AModifiedWorkbookIsSavedToTheChosenFile) {
    change();
    const std::u16string path = model::utf16FromUtf8(folder_.pathOf("a.tvf"));
    EXPECT_TRUE(check(SaveTarget{path, FileType::Native}));
    EXPECT_EQ(book_->path(), path);
    EXPECT_FALSE(book_->modified());
}

// A cancel answers false, and so does choosing Csv. Either way the book stays untitled and
// modified, so its changes are not kept.
TEST_F(CloseCheckTest, ACancelledDialogOrAnExportKeepsTheWorkbook) {
    change();
    EXPECT_FALSE(check(std::nullopt));
    EXPECT_FALSE(check(SaveTarget{model::utf16FromUtf8(folder_.pathOf("a.csv")), FileType::Csv}));
    EXPECT_TRUE(book_->modified());
    EXPECT_TRUE(book_->path().empty());
}

// A save that fails must not let the workbook be replaced: its changes exist nowhere else.
TEST_F(CloseCheckTest, AFailedSaveAnswersFalseAndKeepsTheWorkbook) {
    // A plain file where a folder is expected makes the path beneath it impossible to create, so
    // the save fails.
    std::ofstream(folder_.pathOf("plain")) << "x";
    const std::string underAFile = folder_.pathOf("plain") + "/a.tvf";
    change();
    EXPECT_FALSE(check(SaveTarget{model::utf16FromUtf8(underAFile), FileType::Native}));
    EXPECT_TRUE(model::errorPending());
    EXPECT_TRUE(book_->modified());
    EXPECT_TRUE(book_->path().empty());
}

TEST_F(CloseCheckTest, ASaveIntoAReadOnlyFolderAnswersFalse) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser writes into read-only folders";
    const std::u16string path = model::utf16FromUtf8(folder_.pathOf("a.tvf"));
    change();
    // The first save gives the book its path. The second change makes it modified again, and the
    // folder is then made read-only so writing there fails.
    ASSERT_TRUE(check(SaveTarget{path, FileType::Native}));
    change();
    ::chmod(folder_.path().c_str(), 0555);
    EXPECT_FALSE(check(std::nullopt));
    ::chmod(folder_.path().c_str(), 0755);
    EXPECT_TRUE(book_->modified());
    EXPECT_EQ(book_->path(), path);
}

} // namespace
} // namespace vexa::engine
