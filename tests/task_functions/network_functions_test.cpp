// FTPUpload, FTPDownload and HTTPDownload against a scripted client: the titles they show, the
// names they refuse or encode, the servers they read, and the code each failure records.

#include "task_function_fixture.h"

#include "platform/net_client.h"
#include "tasks/task_runner.h"

#include "support/scratch_folder.h"

#include <chrono>
#include <map>
#include <thread>

namespace vexa::task_functions {
namespace {

using platform::NetServer;
using platform::NetStatus;

// A server whose files and answers the test writes: a download sends the file's bytes in
// pieces of an odd size (so that block counting cannot lean on them) and then ends as told.
class FakeNetClient final : public platform::NetClient {
public:
    // One scripted remote file: its bytes, how its transfer ends, and whether it opens at all.
    struct File {
        std::string bytes;
        NetStatus end = NetStatus::Done;
        bool opens = true; // false: ends with `end` before the file is opened
    };
    // What one transfer asked for, kept so tests can check what reached the server and in what
    // order.
    struct Request {
        std::string host;
        int port = 0;
        std::string user;
        std::string path;
        bool upload = false;
    };

    // Each connection gets its own session, which records every request into this client.
    std::unique_ptr<platform::NetSession> open(const NetServer& server) override {
        return std::make_unique<Session>(*this, server);
    }

    // A path never set here is found as an empty file that opens and ends Done, because request()
    // reads it with operator[].
    std::map<std::string, File> files; // by encoded path
    std::vector<Request> requests;
    std::map<std::string, std::string> uploaded;
    // When set, a download opens and then sends nothing, waiting on the handler's keepGoing.
    bool waitForStop = false; // a silent server: waits until the caller stops the transfer

private:
    class Session final : public platform::NetSession {
    public:
        Session(FakeNetClient& client, const NetServer& server)
            : client_(client), server_(server) {}
        // A file that does not open returns its end status without calling opening(), so the
        // caller never sees it begin.
        NetStatus download(std::string_view path, platform::TransferHandler& handler) override {
            const File& file = request(path, false);
            if (!file.opens)
                return file.end;
            handler.opening();
            if (client_.waitForStop)
                return waitForStop(handler);
            // Pieces of 3000 bytes: 20000 bytes arrive as six of 3000 and one of 2000, never in
            // step with 8 KB blocks.
            constexpr std::size_t kPiece = 3000;
            for (std::size_t at = 0; at < file.bytes.size(); at += kPiece) {
                const std::size_t count = std::min(kPiece, file.bytes.size() - at);
                // The handler refusing a piece ends the download as a local failure, whatever end
                // was scripted.
                if (!handler.received(file.bytes.data() + at, count))
                    return NetStatus::LocalFailed;
            }
            return file.end;
        }
        // Reads the caller's blocks until a count of 0, which ends with the scripted status. An
        // empty optional from nextBlock ends as a local failure.
        NetStatus upload(std::string_view path, platform::TransferHandler& handler) override {
            const File& file = request(path, true);
            if (!file.opens)
                return file.end;
            handler.opening();
            std::string& stored = client_.uploaded[std::string(path)];
            // 1000 bytes per block: 2500 bytes come in as 1000, 1000 and 500, then 0.
            char block[1000];
            while (const std::optional<std::size_t> count =
                       handler.nextBlock(block, sizeof block)) {
                if (*count == 0)
                    return file.end;
                stored.append(block, *count);
            }
            return NetStatus::LocalFailed;
        }

    private:
        // Every download or upload is recorded before its outcome is known, including ones that
        // fail to open. std::map keeps the returned reference valid while more entries are added.
        const File& request(std::string_view path, bool upload) {
            client_.requests.push_back(
                {server_.host, server_.port, server_.user, std::string(path), upload});
            return client_.files[std::string(path)];
        }
        // Polls keepGoing every millisecond up to 10000 times, about ten seconds, then gives up as
        // a broken transfer.
        static NetStatus waitForStop(platform::TransferHandler& handler) {
            for (int tries = 0; tries < 10000; ++tries) {
                if (!handler.keepGoing())
                    return NetStatus::Stopped;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return NetStatus::Broken;
        }

        // The session refers back to its client, so it must not outlive the fixture's client.
        FakeNetClient& client_;
        NetServer server_;
    };
};

class NetworkFunctions : public TaskFunctionTest {
protected:
    // The fake client is installed after the base setup. Every network function in these tests
    // then talks to it.
    void SetUp() override {
        TaskFunctionTest::SetUp();
        book->setPath(u16(folder.pathOf("book.tvf")));
        platform::setNetClient(&client);
    }
    // The global client pointer is cleared before the fixture, and the client it points to, is
    // destroyed.
    void TearDown() override {
        platform::setNetClient(nullptr);
        TaskFunctionTest::TearDown();
    }
    // The result, then the pending code ("0" for none), which is cleared.
    std::string runAndCode(std::string_view formula) {
        const std::string result = run(formula);
        // The pending error code as a number, 0 when none is pending.
        const int code = static_cast<int>(model::currentError());
        // Cleared so that each call reports only the code it caused.
        model::clearError();
        return result + " " + std::to_string(code);
    }

    test::ScratchFolder folder;
    // Declared after the folder, so it is destroyed first and the folder is removed last.
    FakeNetClient client;
};

TEST_F(NetworkFunctions, HttpDownloadShowsItsProgressInKilobytesPerBlockAndStoresTheFile) {
    // 20000 bytes show 0 KB on opening and 8 and 16 KB as each 8192-byte block fills. At the end
    // they show 19 KB, since 20000 / 1024 is 19.5. The title goes back to "Tovi" after the
    // transfer.
    const std::string body(20000, 'x');
    // Only the bytes are given: the file opens and ends Done.
    client.files["f.bin"] = {body};
    EXPECT_EQ(runAndCode("=HTTPDownload(\"got.bin\", \"127.0.0.1:8080\", \"/f.bin\")"),
              "bool\tTRUE 0");
    EXPECT_EQ(host.transcript,
              (std::vector<std::string>{
                  "title\tConnecting 127.0.0.1:8080", "title\tOpening /f.bin",
                  "title\tHTTP: 0 KB (got.bin)", "title\tHTTP: 8 KB (got.bin)",
                  "title\tHTTP: 16 KB (got.bin)", "title\tHTTP: 19 KB (got.bin)", "title\tTovi"}));
    EXPECT_EQ(test::fileText(folder.pathOf("got.bin")), body);
    ASSERT_EQ(client.requests.size(), 1u);
    EXPECT_EQ(client.requests[0].host, "127.0.0.1");
    EXPECT_EQ(client.requests[0].port, 8080);
}

// The last block's count is not shown twice when the file ends on a block boundary.
TEST_F(NetworkFunctions, AFileOfWholeBlocksShowsEachCountOnce) {
    // 16384 bytes are exactly two 8 KB blocks, so 16 KB is shown once rather than again at the
    // end.
    client.files["a.bin"] = {std::string(16384, 'y')};
    EXPECT_EQ(runAndCode("=FTPDownload(\"a.bin\", \"h\", \"a.bin\", \"u\", \"p\")"),
              "bool\tTRUE 0");
    EXPECT_EQ(host.transcript,
              (std::vector<std::string>{"title\tConnecting h", "title\tOpening a.bin",
                                        "title\tFTP: 0 KB (a.bin)", "title\tFTP: 8 KB (a.bin)",
                                        "title\tFTP: 16 KB (a.bin)", "title\tTovi"}));
}

// The recorded code depends on the function as well as on the status. HTTP and FTP connect
// failures record different codes, and a refused or broken upload records codes apart from those
// of a download.
TEST_F(NetworkFunctions, EachFailureRecordsItsCodeAndLeavesTheLocalFileAsItWas) {
    const struct {
        NetStatus end;
        bool opens;
        const char* formula;
        const char* result;
    } cases[] = {
        {NetStatus::ConnectFailed, false, "=HTTPDownload(\"keep.txt\", \"h\", \"f\")",
         "bool\tFALSE 58"},
        {NetStatus::RemoteRefused, true, "=HTTPDownload(\"keep.txt\", \"h\", \"f\")",
         "bool\tFALSE 11"},
        {NetStatus::Broken, true, "=HTTPDownload(\"keep.txt\", \"h\", \"f\")", "bool\tFALSE 13"},
        {NetStatus::ConnectFailed, false, "=FTPDownload(\"keep.txt\", \"h\", \"f\", \"u\", \"p\")",
         "bool\tFALSE 57"},
        {NetStatus::RemoteRefused, true, "=FTPDownload(\"keep.txt\", \"h\", \"f\", \"u\", \"p\")",
         "bool\tFALSE 11"},
        {NetStatus::ConnectFailed, false, "=FTPUpload(\"keep.txt\", \"h\", \"f\", \"u\", \"p\")",
         "bool\tFALSE 57"},
        {NetStatus::RemoteRefused, true, "=FTPUpload(\"keep.txt\", \"h\", \"f\", \"u\", \"p\")",
         "bool\tFALSE 10"},
        {NetStatus::Broken, true, "=FTPUpload(\"keep.txt\", \"h\", \"f\", \"u\", \"p\")",
         "bool\tFALSE 14"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        // The local file is restored before every case, so each one checks that a failed transfer
        // did not touch it.
        test::putFile(folder.pathOf("keep.txt"), "old");
        client.files["f"] = {"new bytes", c.end, c.opens};
        EXPECT_EQ(runAndCode(c.formula), c.result);
        EXPECT_EQ(test::fileText(folder.pathOf("keep.txt")), "old");
        // Only keep.txt may be in the folder.
        EXPECT_EQ(folder.fileCount(), 1u) << "no temporary file is left behind";
    }
}

TEST_F(NetworkFunctions, HostileNamesAreRefusedBeforeAnythingIsSent) {
    // Parent references, rooted names with either separator, "..", an empty name and a control
    // character made with Char(1) are all refused.
    const char* names[] = {"../x", "a/../b", "a\\..\\b", "/etc/passwd",
                           "\\x",  "..",     "",         "a\" & Char(1) & \"b"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string remote = std::string("\"") + name + "\"";
        EXPECT_EQ(runAndCode("=FTPDownload(\"l\", \"h\", " + remote + ", \"u\", \"p\")"),
                  "bool\tFALSE 49");
        // The refusal comes before the upload opens its local file, since the missing local file
        // would otherwise give a different code.
        EXPECT_EQ(runAndCode("=FTPUpload(\"book.tvf\", \"h\", " + remote + ", \"u\", \"p\")"),
                  "bool\tFALSE 49");
    }
    // HTTP paths are checked the same way: a climb above the root, or a line feed, is refused.
    EXPECT_EQ(runAndCode("=HTTPDownload(\"l\", \"h\", \"/a/../../b\")"), "bool\tFALSE 49");
    EXPECT_EQ(runAndCode("=HTTPDownload(\"l\", \"h\", \"/a\" & Char(10))"), "bool\tFALSE 49");
    EXPECT_TRUE(client.requests.empty());
    // Nothing was sent and no local file was made for any refused name.
    EXPECT_EQ(folder.fileCount(), 0u);
}

// The download stops at the first block the local side cannot take.
TEST_F(NetworkFunctions, ATargetThatIsNoFileStopsTheDownload) {
    // The local target "sub" is a folder, so storing the first 3000-byte piece fails and the
    // download ends with a local-failure code.
    std::filesystem::create_directory(folder.path() / "sub");
    client.files["f"] = {std::string(10000, 'z')};
    EXPECT_EQ(runAndCode("=HTTPDownload(\"sub\", \"h\", \"f\")"), "bool\tFALSE 59");
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "sub"));
    // The folder is still the only entry, so no partial file was left beside it.
    EXPECT_EQ(folder.fileCount(), 1u);
}

TEST_F(NetworkFunctions, AnErrorAmongTheArgumentsIsTheResultAndNothingIsSent) {
    // An error among the arguments becomes the result with no code recorded, and no title is
    // shown.
    EXPECT_EQ(runAndCode("=FTPUpload(\"book.tvf\", \"h\", 1/0, \"u\", \"p\")"), "error\t!!Div0 0");
    EXPECT_EQ(runAndCode("=FTPDownload(\"l\", \"h\", \"f\", \"u\", NA())"), "error\t!!NA 0");
    EXPECT_EQ(runAndCode("=HTTPDownload(Sqrt(-1), \"h\", \"f\")"), "error\t!!Num 0");
    EXPECT_TRUE(client.requests.empty());
    EXPECT_TRUE(host.transcript.empty());
}

// Names from cells are joined to the local prefix: one that would leave its folder ends the
// walk there, after the files before it.
TEST_F(NetworkFunctions, ListedNamesAreDownloadedColumnByColumnUntilARefusedOne) {
    // C1:D9 is walked column by column and its empty cells are skipped: C1 and C3 are fetched, D1
    // is refused, and D2 is never asked for.
    type("C1", "a.txt");
    type("C3", "b.txt");
    type("D1", "../escape.txt");
    type("D2", "c.txt");
    client.files["a.txt"] = {"A"};
    client.files["b.txt"] = {"B"};
    EXPECT_EQ(runAndCode("=FTPDownload(\"got/\", \"h\", C1:D9, \"u\", \"p\")"), "bool\tFALSE 49");
    ASSERT_EQ(client.requests.size(), 2u);
    EXPECT_EQ(client.requests[0].path, "a.txt");
    EXPECT_EQ(client.requests[1].path, "b.txt");
    // The prefix "got/" is joined to each listed name, so the files land in a "got" subfolder.
    EXPECT_EQ(test::fileText(folder.pathOf("got/a.txt")), "A");
    EXPECT_EQ(test::fileText(folder.pathOf("got/b.txt")), "B");
    EXPECT_FALSE(std::filesystem::exists(folder.path().parent_path() / "escape.txt"));
}

TEST_F(NetworkFunctions, ListedDownloadsStopAtTheFirstFailure) {
    type("A1", "a.txt");
    type("A2", "gone.txt");
    type("A3", "b.txt");
    // a.txt is not scripted, so it downloads as empty and succeeds. gone.txt is refused, and b.txt
    // is never requested.
    client.files["gone.txt"] = {"", NetStatus::RemoteRefused};
    EXPECT_EQ(runAndCode("=FTPDownload(\"\", \"h\", A1:A3, \"u\", \"p\")"), "bool\tFALSE 11");
    EXPECT_EQ(client.requests.size(), 2u);
}

TEST_F(NetworkFunctions, PathSegmentsArePercentEncoded) {
    // Backslashes become slashes, and a blank and "%" become %20 and %25. Char(233) is encoded as
    // its UTF-8 bytes. In HTTP paths the leading slash is dropped, "?", "=" and "&" stay, "#"
    // becomes %23, and ";" and ":" in segments are encoded.
    const struct {
        const char* formula;
        const char* path;
    } cases[] = {
        {"=FTPDownload(\"l\", \"h\", \"dir\\a b%.txt\", \"u\", \"p\")", "dir/a%20b%25.txt"},
        {"=FTPDownload(\"l\", \"h\", \"\" & Char(233) & \".txt\", \"u\", \"p\")", "%C3%A9.txt"},
        {"=HTTPDownload(\"l\", \"h\", \"/q/x y?a=1&b=c d#\")", "q/x%20y?a=1&b=c%20d%23"},
        {"=HTTPDownload(\"l\", \"h\", \"/a;b/c:d\")", "a%3Bb/c%3Ad"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        client.requests.clear();
        run(c.formula);
        // Whatever code the run left pending is cleared, so it cannot carry into the next case.
        model::clearError();
        ASSERT_EQ(client.requests.size(), 1u);
        EXPECT_EQ(client.requests[0].path, c.path);
    }
}

TEST_F(NetworkFunctions, ServersCarryAPortAndTheirOwnSchemeOnly) {
    // Without a port, plain and "http" servers use 80 and "https" 443; the scheme may be in any
    // case. An IPv6 host is written in brackets. Other schemes, credentials, a path, ports 0,
    // 65536 or empty, an empty server, a blank, or text after the bracket all fail to connect and
    // send nothing.
    const struct {
        const char* server;
        const char* host; // null: no server, the connection fails
        int port;
    } cases[] = {
        {"example.org", "example.org", 80},
        {"127.0.0.1:8080", "127.0.0.1", 8080},
        {"HTTP://h:81", "h", 81},
        {"https://h", "h", 443},
        {"[::1]:82", "::1", 82},
        {"[::1]", "::1", 80},
        {"ftp://h", nullptr, 0},
        {"file://h", nullptr, 0},
        {"user:pw@h", nullptr, 0},
        {"h/path", nullptr, 0},
        {"h:0", nullptr, 0},
        {"h:65536", nullptr, 0},
        {"h:", nullptr, 0},
        {"", nullptr, 0},
        {"h h", nullptr, 0},
        {"[::1]x", nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        client.requests.clear();
        const std::string result =
            runAndCode(std::string("=HTTPDownload(\"l\", \"") + c.server + "\", \"f\")");
        if (!c.host) {
            EXPECT_EQ(result, "bool\tFALSE 58");
            EXPECT_TRUE(client.requests.empty());
            continue;
        }
        ASSERT_EQ(client.requests.size(), 1u);
        EXPECT_EQ(client.requests[0].host, c.host);
        EXPECT_EQ(client.requests[0].port, c.port);
    }
    // An FTP function refuses an "http" scheme, and an "ftp" scheme without a port gives 21.
    EXPECT_EQ(runAndCode("=FTPUpload(\"book.tvf\", \"http://h\", \"f\", \"u\", \"p\")"),
              "bool\tFALSE 57");
    client.requests.clear();
    run("=FTPDownload(\"l\", \"ftp://h\", \"f\", \"u\", \"p\")");
    ASSERT_EQ(client.requests.size(), 1u);
    EXPECT_EQ(client.requests[0].port, 21);
}

// A missing local file never reaches the server, so the remote file keeps its contents.
TEST_F(NetworkFunctions, UploadOpensTheLocalFileFirst) {
    // The local file is missing, so the upload fails before any request is made.
    EXPECT_EQ(runAndCode("=FTPUpload(\"missing.txt\", \"h\", \"f\", \"u\", \"p\")"),
              "bool\tFALSE 11");
    EXPECT_TRUE(client.requests.empty());
    // 2500 bytes reach the fake in three blocks and are stored under the remote name "f", with the
    // user name passed on.
    test::putFile(folder.pathOf("up.txt"), std::string(2500, 'u'));
    EXPECT_EQ(runAndCode("=FTPUpload(\"up.txt\", \"h\", \"f\", \"joe\", \"p\")"), "bool\tTRUE 0");
    EXPECT_EQ(client.uploaded["f"], std::string(2500, 'u'));
    EXPECT_EQ(client.requests.back().user, "joe");
    EXPECT_TRUE(host.transcript.empty()) << "uploads show no progress";
}

// A server that never sends a byte is left when the user breaks the task; the stop is the
// run's report, the transfer records no code of its own.
TEST_F(NetworkFunctions, TheTaskBreakStopsATransferThatWaits) {
    client.waitForStop = true;
    test::putFile(folder.pathOf("keep.txt"), "old");
    // The break flag is raised before the run starts, while the fake server is waiting for the
    // transfer to be stopped.
    const volatile std::sig_atomic_t interrupt = 1;
    host.interruptFlag = &interrupt;
    tasks::TaskSession session(*book, host);
    // The run fails because it was interrupted, not because of a recorded transfer error, and the
    // local file keeps its contents.
    EXPECT_FALSE(session.runCode(u"job", u"HTTPDownload(\"keep.txt\", \"h\", \"f\")"));
    EXPECT_EQ(session.stopReason(), tasks::StopReason::Interrupted);
    EXPECT_EQ(model::currentError(), model::ErrorCode::None);
    EXPECT_EQ(test::fileText(folder.pathOf("keep.txt")), "old");
    // The host's pointer is cleared before the local flag it points to goes out of scope.
    host.interruptFlag = nullptr;
}

} // namespace
} // namespace vexa::task_functions
