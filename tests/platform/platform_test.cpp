// The headless host and the file layer: the document lock and replacement files.

#include "platform/platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace vexa::platform {
namespace {

namespace fs = std::filesystem;
using model::ErrorCode;

class FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        model::clearError();
        folder_ = fs::temp_directory_path() / ("vexa_platform_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override {
        fs::remove_all(folder_);
        model::clearError();
    }

    std::string pathOf(const std::string& name) const { return (folder_ / name).string(); }
    static void put(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::size_t filesInFolder() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder_), {}));
    }

    fs::path folder_;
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
    put(path, "x");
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
    put(path, "old");
    {
        ReplacementFile abandoned;
        ASSERT_TRUE(abandoned.create(path));
        abandoned.file().write("new", 3);
    }
    EXPECT_EQ(contents(path), "old");
    EXPECT_EQ(filesInFolder(), 1u) << "the temporary file is removed";

    ReplacementFile committed;
    ASSERT_TRUE(committed.create(path));
    committed.file().write("new", 3);
    ASSERT_TRUE(committed.commit());
    EXPECT_EQ(contents(path), "new");
    EXPECT_EQ(filesInFolder(), 1u);
}

TEST_F(FileTest, AReplacementCreatesAMissingFolder) {
    const std::string path = pathOf("sub/deeper/book.tvf");
    ReplacementFile replacement;
    ASSERT_TRUE(replacement.create(path));
    ASSERT_TRUE(replacement.commit());
    EXPECT_TRUE(fs::exists(path));
}

TEST_F(FileTest, AReplacementThatCannotBeCreatedIsACreationError) {
    put(pathOf("plain"), "");
    ReplacementFile replacement;
    EXPECT_FALSE(replacement.create(pathOf("plain/book.tvf")));
    EXPECT_EQ(model::currentError(), ErrorCode::FileCreation);
}

} // namespace
} // namespace vexa::platform
