// Native files on disk: saving and opening under the document lock, the version rules, and
// saves that fail part-way without harming the previous file.

#include "native_fixture.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

namespace vexa::native {
namespace {

namespace fs = std::filesystem;
using model::ErrorCode;

class FileTest : public NativeTest {
protected:
    void SetUp() override {
        NativeTest::SetUp();
        folder_ = fs::temp_directory_path() / ("vexa_native_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        path_ = (folder_ / "book.tvf").string();
    }
    void TearDown() override {
        lock_.release();
        fs::remove_all(folder_);
        NativeTest::TearDown();
    }

    static Bytes fileBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    static void putFile(const std::string& path, const Bytes& bytes) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    }
    std::size_t filesInFolder() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder_), {}));
    }
    // Many rows of text, so that the file passes any small limit.
    void fillRows(int rows) {
        for (int row = 0; row < rows; ++row) {
            setNumber(0, row, row);
            setText(1, row, "a text long enough to take some room in the file");
        }
    }

    fs::path folder_;
    std::string path_;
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
    putFile(path_, {1, 2, 3});
    platform::DocumentLock other;
    ASSERT_TRUE(other.acquire(path_));
    EXPECT_FALSE(saveWorkbook(*book, path_, lock_));
    EXPECT_EQ(model::currentError(), ErrorCode::ShareViolation);
    EXPECT_EQ(fileBytes(path_), (Bytes{1, 2, 3}));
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

// Sheet names read from a file that equal one before them but for case: the later sheet gets
// a free name, with a warning.
TEST_F(FileTest, SheetNamesEqualButForCaseStillOpen) {
    ASSERT_TRUE(book->renameSheet(0, u"Data"));
    ASSERT_EQ(book->addSheet(u"Xata"), 1);
    ASSERT_EQ(book->addSheet(u"Sheet1"), 2);
    Bytes bytes = writeWhole();
    const Bytes from = {'X', 0, 'a', 0, 't', 0, 'a', 0};
    const auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    ASSERT_NE(at, bytes.end());
    std::copy_n(Bytes{'D', 0, 'A', 0, 'T', 0, 'A', 0}.begin(), from.size(), at);
    host.calls.clear();

    EXPECT_TRUE(readWhole(bytes).ok);
    EXPECT_EQ(model::currentError(), ErrorCode::None);
    ASSERT_EQ(book->sheetCount(), 3);
    EXPECT_EQ(u8(book->sheet(0).name()), "Data");
    EXPECT_EQ(u8(book->sheet(1).name()), "Sheet1");
    EXPECT_EQ(u8(book->sheet(2).name()), "Sheet2") << "the free name taken may clash in turn";
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_NE(u8(host.calls[0].text).find("\"DATA\""), std::string::npos) << u8(host.calls[0].text);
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
    const Bytes previous = fileBytes(path_);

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
    EXPECT_EQ(fileBytes(path_), previous);
    EXPECT_EQ(filesInFolder(), 1u) << "only the temporary file was removed";
    EXPECT_TRUE(lock_.held()) << "the previous file is locked again";
}

TEST_F(FileTest, OpeningAMissingFileIsAnOpenError) {
    EXPECT_FALSE(openWorkbook((folder_ / "missing.tvf").string(), host, lock_).ok);
    EXPECT_EQ(model::currentError(), ErrorCode::FileOpen);
}

} // namespace
} // namespace vexa::native
