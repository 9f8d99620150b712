// Native files on disk: saving and opening under the document lock, the version rules, and
// saves that fail part-way without harming the previous file.

#include "native_fixture.h"
#include "support/scratch_folder.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vexa::native {
namespace {

namespace fs = std::filesystem;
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

// Commands that only read (cells, info) run side by side without a share violation.
TEST_F(FileTest, SeveralReadersOpenTheSameFileAtOnce) {
    setNumber(0, 0, 5);
    ASSERT_TRUE(saveWorkbook(*book, path_, lock_));
    lock_.release();
    platform::DocumentLock readers[3];
    for (platform::DocumentLock& reader : readers) {
        EXPECT_TRUE(openWorkbook(path_, host, reader).ok);
        EXPECT_EQ(model::currentError(), ErrorCode::None);
    }
    book = model::currentWorkbook();
    EXPECT_FALSE(saveWorkbook(*book, path_, lock_)) << "a writer waits for the readers";
    EXPECT_EQ(model::currentError(), ErrorCode::ShareViolation);
}

// A FIFO once blocked the open; the child's alarm ends it if that comes back.
TEST_F(FileTest, OpeningSomethingElseThanAFileIsAnOpenError) {
    const std::string fifo = (folder_.path() / "fifo.tvf").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    for (const std::string& path : {fifo, folder_.path().string()}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::alarm(10);
            platform::DocumentLock lock;
            model::clearError();
            openWorkbook(path, host, lock);
            ::_exit(static_cast<int>(model::currentError()));
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << path << ": stopped by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(ErrorCode::FileOpen)) << path;
    }
}

// ---- Saving over every kind of target -----------------------------------------------------

enum class Target : std::uint8_t {
    Device,             // a character device node (needs root to make)
    Fifo,               // a FIFO: opening it to test for a lock once blocked the save
    Folder,             // a folder of the target's name
    Socket,             // a Unix socket
    SlashEnd,           // a path ending in "/"
    ReadOnly,           // a regular file with mode 0444
    Private,            // a regular file with mode 0600
    Link,               // a symbolic link to a 0640 file in another folder
    LongName,           // a new file with a 250-byte name
    SizeLimit,          // a file size limit the workbook passes
    SizeLimitNewFolder, // the same into folders the save must create
};

struct SaveCase {
    const char* name;
    Target target;
    ErrorCode expected; // None when the save succeeds
};

const SaveCase kSaveCases[] = {
    {"Device", Target::Device, ErrorCode::NotAFile},
    {"Fifo", Target::Fifo, ErrorCode::NotAFile},
    {"Folder", Target::Folder, ErrorCode::NotAFile},
    {"Socket", Target::Socket, ErrorCode::NotAFile},
    {"SlashEnd", Target::SlashEnd, ErrorCode::NotAFile},
    {"ReadOnly", Target::ReadOnly, ErrorCode::ReadOnlyFile},
    {"Private", Target::Private, ErrorCode::None},
    {"Link", Target::Link, ErrorCode::None},
    {"LongName", Target::LongName, ErrorCode::None},
    {"SizeLimit", Target::SizeLimit, ErrorCode::FileWrite},
    {"SizeLimitNewFolder", Target::SizeLimitNewFolder, ErrorCode::FileWrite},
};

void PrintTo(const SaveCase& c, std::ostream* out) {
    *out << c.name;
}

// What is at a target before and after a save.
struct Snapshot {
    fs::file_type kind;            // of the saved path itself, links not followed
    Bytes bytes;                   // of the file that holds the data
    mode_t mode = 0;               // of that file
    std::set<std::string> entries; // everything under the test folder
};

class SaveTargetTest : public FileTest, public ::testing::WithParamInterface<SaveCase> {
protected:
    // Makes the target; savePath_ is what the save is given, dataPath_ the file that holds
    // the data (the link's target for a link).
    void prepare(Target target) {
        savePath_ = dataPath_ = path_;
        const Bytes previous = {'p', 'r', 'e', 'v'};
        switch (target) {
        case Target::Device:
            ASSERT_EQ(::mknod(path_.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
            break;
        case Target::Fifo:
            ASSERT_EQ(::mkfifo(path_.c_str(), 0666), 0);
            break;
        case Target::Folder:
            fs::create_directory(path_);
            break;
        case Target::Socket:
            makeSocket(path_);
            break;
        case Target::SlashEnd:
            savePath_ = path_ + "/";
            break;
        case Target::ReadOnly:
        case Target::Private:
        case Target::SizeLimit:
            test::putFile(path_, previous);
            ::chmod(path_.c_str(), target == Target::ReadOnly ? 0444 : 0600);
            break;
        case Target::Link:
            fs::create_directory(folder_.path() / "real");
            dataPath_ = (folder_.path() / "real" / "book.tvf").string();
            test::putFile(dataPath_, previous);
            ::chmod(dataPath_.c_str(), 0640);
            fs::create_symlink("real/book.tvf", path_);
            break;
        case Target::LongName:
            savePath_ = dataPath_ = (folder_.path() / (std::string(246, 'n') + ".tvf")).string();
            break;
        case Target::SizeLimitNewFolder:
            savePath_ = dataPath_ = (folder_.path() / "new" / "deeper" / "book.tvf").string();
            break;
        }
    }
    static void makeSocket(const std::string& path) {
        const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        ASSERT_EQ(::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(descriptor);
    }
    Snapshot snapshot() const {
        Snapshot shot;
        shot.kind = fs::symlink_status(savePath_).type();
        struct stat info {};
        if (::stat(dataPath_.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            shot.bytes = test::fileBytes(dataPath_);
            shot.mode = info.st_mode & 07777;
        }
        for (const auto& entry : fs::recursive_directory_iterator(folder_.path()))
            shot.entries.insert(fs::relative(entry.path(), folder_.path()).string());
        return shot;
    }
    // Saves in a child, where a save that blocks is ended by the alarm and a size limit can
    // meet SIGXFSZ at its default action. Answers the wait status; the exit code is the
    // pending error.
    int saveInChild(bool limitSize) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::alarm(10);
            if (limitSize) {
                std::signal(SIGXFSZ, SIG_DFL);
                rlimit limit{};
                ::getrlimit(RLIMIT_FSIZE, &limit);
                limit.rlim_cur = 20000;
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            platform::DocumentLock lock;
            model::clearError();
            saveWorkbook(*book, savePath_, lock);
            ::_exit(static_cast<int>(model::currentError()));
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return status;
    }

    std::string savePath_;
    std::string dataPath_;
};

TEST_P(SaveTargetTest, ReplacesOnlyARegularWritableFileAndLeavesNoStrayFile) {
    const SaveCase& c = GetParam();
    if (c.target == Target::Device && ::geteuid() != 0)
        GTEST_SKIP() << "making a device node needs root";
    fillRows(2000);
    prepare(c.target);
    const Snapshot before = snapshot();
    const int status =
        saveInChild(c.target == Target::SizeLimit || c.target == Target::SizeLimitNewFolder);
    ASSERT_TRUE(WIFEXITED(status)) << "the save was stopped by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(c.expected));
    const Snapshot after = snapshot();

    const bool saved = c.expected == ErrorCode::None;
    const bool created = saved && before.kind == fs::file_type::not_found;
    EXPECT_EQ(after.kind, created ? fs::file_type::regular : before.kind);
    if (saved) {
        ASSERT_GE(after.bytes.size(), 2u);
        EXPECT_EQ(after.bytes[0], 1) << "a workbook, beginning with its header record";
    } else {
        EXPECT_EQ(after.bytes, before.bytes);
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(after.mode, created ? 0666 & ~mask : before.mode) << std::oct << after.mode;
    std::set<std::string> expected = before.entries;
    if (created)
        expected.insert(fs::relative(dataPath_, folder_.path()).string());
    EXPECT_EQ(after.entries, expected) << "no temporary file or folder is left";
}

INSTANTIATE_TEST_SUITE_P(Targets, SaveTargetTest, ::testing::ValuesIn(kSaveCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vexa::native
