// The headless host and the file layer: the document lock and replacement files.

#include "platform/platform.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vexa::platform {
namespace {

namespace fs = std::filesystem;
using model::ErrorCode;

class FileTest : public ::testing::Test {
protected:
    void SetUp() override { model::clearError(); }
    void TearDown() override { model::clearError(); }

    std::string pathOf(std::string_view name) const { return folder_.pathOf(name); }

    test::ScratchFolder folder_;
};

TEST(HeadlessHostTest, AnswersFromTheScriptAndRecordsEveryCall) {
    HeadlessHost host;
    host.passwordAnswers = {u"first"};
    host.showMessage(MessageKind::Warning, u"careful");
    EXPECT_EQ(host.askPassword(u"title", u"prompt"), std::optional<std::u16string>(u"first"));
    EXPECT_EQ(host.askPassword(u"title", u"prompt"), std::nullopt);
    ASSERT_EQ(host.calls.size(), 3u);
    EXPECT_EQ(host.calls[0].operation, "message");
    EXPECT_EQ(host.calls[0].text, u"careful");
    EXPECT_EQ(host.calls[2].operation, "password");
}

TEST_F(FileTest, ASecondHolderOfTheDocumentLockGetsAShareViolation) {
    const std::string path = pathOf("book.tvf");
    test::putFile(path, "x");
    DocumentLock mine;
    ASSERT_TRUE(mine.acquire(path));
    EXPECT_TRUE(lockedByAnother(path));

    DocumentLock other;
    EXPECT_FALSE(other.acquire(path));
    EXPECT_EQ(model::currentError(), ErrorCode::ShareViolation);
    model::clearError();

    mine.release();
    EXPECT_FALSE(lockedByAnother(path));
    EXPECT_TRUE(other.acquire(path));
}

TEST_F(FileTest, LockingAMissingFileIsAnOpenError) {
    DocumentLock lock;
    EXPECT_FALSE(lock.acquire(pathOf("missing.tvf")));
    EXPECT_EQ(model::currentError(), ErrorCode::FileOpen);
    EXPECT_FALSE(lockedByAnother(pathOf("missing.tvf")));
}

TEST_F(FileTest, AReplacementTakesTheTargetsPlaceOnlyWhenCommitted) {
    const std::string path = pathOf("book.tvf");
    test::putFile(path, "old");
    {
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
    EXPECT_EQ(folder_.fileCount(), 1u);
}

TEST_F(FileTest, AReplacementCreatesAMissingFolder) {
    const std::string path = pathOf("sub/deeper/book.tvf");
    ReplacementFile replacement;
    ASSERT_TRUE(replacement.create(path));
    ASSERT_TRUE(replacement.commit());
    EXPECT_TRUE(fs::exists(path));
}

TEST_F(FileTest, AReplacementThatCannotBeCreatedIsACreationError) {
    test::putFile(pathOf("plain"), "");
    ReplacementFile replacement;
    EXPECT_FALSE(replacement.create(pathOf("plain/book.tvf")));
    EXPECT_EQ(model::currentError(), ErrorCode::FileCreation);
}

} // namespace
} // namespace vexa::platform
