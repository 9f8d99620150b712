// Native files on disk: saving and opening under the document lock, the version rules, and
// saves that fail part-way without harming the previous file.

#include "native_fixture.h"
#include "support/scratch_folder.h"

#include <csignal>
#include <sys/resource.h>

namespace vexa::native {
namespace {

using model::ErrorCode;

class FileTest : public NativeTest {
protected:
    void TearDown() override {
        lock_.release();
        NativeTest::TearDown();
    }

    // Many rows of text, so that the file passes any small limit.
    void fillRows(int rows) {
        for (int row = 0; row < rows; ++row) {
            setNumber(0, row, row);
            setText(1, row, "a text long enough to take some room in the file");
        }
    }

    test::ScratchFolder folder_;
    std::string path_ = folder_.pathOf("book.tvf");
    platform::DocumentLock lock_;
};

TEST_F(FileTest, SaveAndOpenKeepTheDocumentLock) {
    setNumber(0, 0, 5);
    ASSERT_TRUE(saveWorkbook(*book, path_, lock_));
    EXPECT_TRUE(lock_.held());
    EXPECT_EQ(book->path(), u16(path_));

    platform::DocumentLock secondProgram;
    EXPECT_FALSE(openWorkbook(path_, host, secondProgram).ok);
    EXPECT_EQ(model::currentError(), ErrorCode::ShareViolation);
    EXPECT_EQ(model::errorText(model::currentError()),
              "A share violation has occurred (document is opened by another application).");
    EXPECT_EQ(model::currentWorkbook()->sheetCount(), 1) << "a fresh empty workbook";
    model::clearError();

    const ReadResult result = openWorkbook(path_, host, lock_);
    ASSERT_TRUE(result.ok);
    book = model::currentWorkbook();
    EXPECT_EQ(sheet().readCell(0, 0).value, model::CellValue::number(5));
    EXPECT_TRUE(lock_.held());
    ASSERT_TRUE(saveWorkbook(*book, path_, lock_)) << "saving over the file this program holds";
}

TEST_F(FileTest, SavingOverAFileAnotherProgramHoldsIsAShareViolation) {
    test::putFile(path_, {1, 2, 3});
    platform::DocumentLock other;
    ASSERT_TRUE(other.acquire(path_));
    EXPECT_FALSE(saveWorkbook(*book, path_, lock_));
    EXPECT_EQ(model::currentError(), ErrorCode::ShareViolation);
    EXPECT_EQ(test::fileBytes(path_), (Bytes{1, 2, 3}));
}

TEST_F(FileTest, VersionRules) {
    struct Case {
        std::uint16_t lossless, openable;
        bool opens;
        bool warned;
    };
    const Case cases[] = {{3, 3, true, false}, {4, 3, true, true}, {4, 4, false, false}};
    const Bytes plain = writeWhole();
    for (const Case& c : cases) {
        Bytes bytes = plain;
        bytes[6] = static_cast<std::uint8_t>(c.lossless);
        bytes[8] = static_cast<std::uint8_t>(c.openable);
        host.calls.clear();
        model::clearError();
        EXPECT_EQ(readWhole(bytes).ok, c.opens);
        EXPECT_EQ(model::currentError(), c.opens ? ErrorCode::None : ErrorCode::NewerVersion);
        EXPECT_EQ(!host.calls.empty(), c.warned);
        if (c.warned) {
            EXPECT_EQ(u8(host.calls[0].text),
                      "The file was created in the newer version of Vexa. Some data may be lost.");
        }
    }
}

TEST_F(FileTest, AWrongPasswordShowsNoFile) {
    setNumber(0, 0, 5);
    setPassword(*book, u"secret", u"secret");
    ASSERT_TRUE(saveWorkbook(*book, path_, lock_));
    lock_.release();
    host.passwordAnswers = {u"guess"};
    EXPECT_FALSE(openWorkbook(path_, host, lock_).ok);
    EXPECT_EQ(model::currentError(), ErrorCode::PasswordIncorrect);
    EXPECT_FALSE(model::currentWorkbook()->sheet(0).isUsed(0, 0));
    EXPECT_FALSE(lock_.held());
}

// A stream whose file takes only so many bytes.
class FullStream final : public io::ByteStream {
public:
    explicit FullStream(std::size_t room) : room_(room) {}

protected:
    bool put(const std::uint8_t*, std::size_t count) override {
        if (count > room_) {
            model::setError(ErrorCode::DiskFull);
            return false;
        }
        room_ -= count;
        return true;
    }
    std::size_t get(std::uint8_t*, std::size_t) override { return 0; }
    bool moveTo(std::uint32_t) override { return true; }

private:
    std::size_t room_;
};

TEST_F(FileTest, AWriteThatFailsAfterNBytesReportsTheFailure) {
    fillRows(50);
    const std::size_t size = writeWhole().size();
    for (std::size_t room = 0; room < size; room += 97) {
        model::clearError();
        FullStream stream(room);
        EXPECT_FALSE(writeWorkbook(*book, stream)) << room;
        EXPECT_EQ(model::currentError(), ErrorCode::DiskFull);
    }
}

TEST_F(FileTest, AFailedSaveLeavesThePreviousFileWhole) {
    setNumber(0, 0, 1);
    ASSERT_TRUE(saveWorkbook(*book, path_, lock_));
    const Bytes previous = test::fileBytes(path_);

    fillRows(2000);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    limited.rlim_cur = 20000;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool saved_ok = saveWorkbook(*book, path_, lock_);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved_ok);
    EXPECT_EQ(model::currentError(), ErrorCode::FileWrite);
    EXPECT_EQ(test::fileBytes(path_), previous);
    EXPECT_EQ(folder_.fileCount(), 1u) << "only the temporary file was removed";
    EXPECT_TRUE(lock_.held()) << "the previous file is locked again";
}

TEST_F(FileTest, OpeningAMissingFileIsAnOpenError) {
    EXPECT_FALSE(openWorkbook(folder_.pathOf("missing.tvf"), host, lock_).ok);
    EXPECT_EQ(model::currentError(), ErrorCode::FileOpen);
}

} // namespace
} // namespace vexa::native
