// FTPUpload, FTPDownload and HTTPDownload in `vexa run` against real servers that each test
// starts on 127.0.0.1 (net_servers.py): the titles, the files, the errors, and servers that
// misbehave. The tests skip themselves when Python or pyftpdlib is missing.

#include "support/process.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using vexa::test::Outcome;

constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kPassword = "s3cret-word";

// std::system returns 0 only when the import succeeds. Python's error text is discarded.
bool pythonCanImport(const std::string& module) {
    return std::system(
               (std::string(kPython) + " -c 'import " + module + "' 2>/dev/null").c_str()) == 0;
}

// One server of net_servers.py, ended with its owner; port 0 when it did not start.
class TestServer {
public:
    // exec makes the popen'd shell become the server process. Its first output, the port and then
    // the pid, is read here. When popen or that read fails, the port stays or becomes 0, and
    // start() reports that.
    explicit TestServer(const std::string& arguments) {
        const std::string command =
            std::string("exec ") + kPython + " " + NET_SERVERS + " " + arguments + " 2>/dev/null";
        pipe_ = popen(command.c_str(), "r");
        if (pipe_ && std::fscanf(pipe_, "%d %d", &port_, &pid_) != 2)
            port_ = pid_ = 0;
    }
    // Copying is deleted so that exactly one object kills the server and closes its pipe.
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;
    // SIGTERM comes before pclose because pclose waits for the process to end, which a server left
    // running would never do.
    ~TestServer() {
        if (pid_ > 0)
            ::kill(pid_, SIGTERM);
        if (pipe_)
            pclose(pipe_);
    }
    int port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    FILE* pipe_ = nullptr;
    int port_ = 0;
    int pid_ = 0;
};

// A port on 127.0.0.1 where nothing listens: one the system gave out and took back.
int closedPort() {
    // Binding the zeroed address asks the system for a free loopback port. getsockname reads which
    // one was given, and closing the socket frees it, so a connection to it is refused.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    // sin_port is in network byte order; ntohs turns it into the host number that goes into an
    // address string.
    return ntohs(address.sin_port);
}

class NetworkRun : public ::testing::Test {
protected:
    // The HTTP tests need only Python's http.server. The served and work folders are created for
    // every test of the fixture.
    void SetUp() override {
        if (!pythonCanImport("http.server"))
            GTEST_SKIP() << kPython << " is missing";
        std::filesystem::create_directories(served);
        std::filesystem::create_directories(work);
    }

    // Starts a server and keeps it to the end of the test.
    const TestServer& start(const std::string& arguments) {
        // Servers are held by unique_ptr so the returned reference stays valid when the vector
        // grows. They are ended only when the fixture is destroyed.
        servers_.push_back(std::make_unique<TestServer>(arguments));
        EXPECT_NE(servers_.back()->port(), 0) << "server " << arguments << " did not start";
        return *servers_.back();
    }
    const TestServer& startFtp() { return start("ftp '" + served.string() + "' joe " + kPassword); }

    // Runs the code as the task Job of a new workbook in the work folder, with short network
    // time-outs; standard error goes with the output.
    Outcome run(const std::string& code, const std::string& options = "") {
        // The task runs from the work folder, so the relative local names in the code resolve
        // there. netTimeout is read on every call, so a test can change it before a run.
        const std::string taskFile = scratch.pathOf("job.task");
        vexa::test::putFile(taskFile, code + "\n");
        return vexa::test::runShell("cd '" + work.string() + "' && VEXA_NET_TIMEOUT=" + netTimeout +
                                    " XDG_CONFIG_HOME='" + scratch.pathOf("config") + "' " +
                                    VEXA_BINARY + " run --new --task Job='" + taskFile + "' " +
                                    options + " Job 2>&1");
    }

    std::string servedFile(const std::string& name) const {
        return vexa::test::fileText((served / name).string());
    }
    std::string workFile(const std::string& name) const {
        return vexa::test::fileText((work / name).string());
    }
    void putServed(const std::string& name, const std::string& bytes) const {
        vexa::test::putFile((served / name).string(), bytes);
    }
    void putWork(const std::string& name, const std::string& bytes) const {
        vexa::test::putFile((work / name).string(), bytes);
    }

    vexa::test::ScratchFolder scratch;
    // Seconds the transfers wait for a connection or a silent server: long enough for a
    // loaded machine, short enough for the tests of servers that never answer.
    std::string netTimeout = "3";
    // These are initialised after scratch, because members are built in declaration order and both
    // paths need its folder.
    const std::filesystem::path served = scratch.path() / "served";
    const std::filesystem::path work = scratch.path() / "work";

private:
    // servers_ is declared last, so it is destroyed first: the servers stop before the scratch
    // folder goes away.
    std::vector<std::unique_ptr<TestServer>> servers_;
};

class FtpRun : public NetworkRun {
protected:
    // IsSkipped() stops the pyftpdlib check from running after the base fixture has already
    // skipped.
    void SetUp() override {
        NetworkRun::SetUp();
        if (!IsSkipped() && !pythonCanImport("pyftpdlib"))
            GTEST_SKIP() << "pyftpdlib is missing";
    }
};

// The bytes depend only on their position, so a stored file can be compared with a fresh someBytes
// of the same count.
std::string someBytes(std::size_t count) {
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>((i * 7919) % 251);
    return bytes;
}

TEST_F(NetworkRun, HttpDownloadShowsItsProgressAndStoresTheServedFile) {
    putServed("f10000.bin", someBytes(10000));
    const TestServer& server = start("http '" + served.string() + "'");
    const Outcome outcome =
        run("MsgBox(HTTPDownload(\"got.bin\", \"" + server.address() + "\", \"/f10000.bin\"))");
    // Progress is shown in whole kilobytes: 10000 bytes ends at 9 KB, since 10000 / 1024 rounds
    // down to 9.
    EXPECT_EQ(outcome.output, "title\tConnecting " + server.address() +
                                  "\n"
                                  "title\tOpening /f10000.bin\n"
                                  "title\tHTTP: 0 KB (got.bin)\n"
                                  "title\tHTTP: 8 KB (got.bin)\n"
                                  "title\tHTTP: 9 KB (got.bin)\n"
                                  "title\tTovi\n"
                                  "msg\ttrue\n");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(workFile("got.bin"), someBytes(10000));
}

// An error page is no copy of the file: the old copy stays.
TEST_F(NetworkRun, AnHttpErrorStatusKeepsTheLocalFile) {
    const TestServer& server = start("http '" + served.string() + "'");
    putWork("keep.bin", "old");
    const Outcome outcome =
        run("MsgBox(HTTPDownload(\"keep.bin\", \"" + server.address() + "\", \"/missing.bin\"))");
    EXPECT_NE(outcome.output.find("msg\tfalse\nerror\t11\tFile open error\n"), std::string::npos)
        << outcome.output;
    EXPECT_EQ(workFile("keep.bin"), "old");
    // Exactly one entry is left in the work folder: the old copy, with no partial or temporary
    // file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(work), {}), 1);
}

TEST_F(FtpRun, UploadsAndDownloadsOneFileAndAListFromCells) {
    putServed("a.bin", someBytes(20000));
    putServed("b.txt", "bee");
    putWork("up.txt", "going up");
    const TestServer& server = startFtp();
    const std::string login = "\"" + server.address() + "\", ";
    const std::string credentials = ", \"joe\", \"" + std::string(kPassword) + "\"";
    // The list download reads names from C1:C9. Only C1 and C3 are set, and just their two files
    // land under list/.
    const Outcome outcome =
        run("Set(A1, FTPUpload(\"up.txt\", " + login + "\"up.txt\"" + credentials + "))\n" +
                "Set(A2, FTPDownload(\"one.bin\", " + login + "\"a.bin\"" + credentials + "))\n" +
                "Set(C1, \"a.bin\") Set(C3, \"b.txt\")\n" + "Set(A3, FTPDownload(\"list/\", " +
                login + "C1:C9" + credentials + "))",
            "--save '" + scratch.pathOf("out.tvf") + "'");
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    // The password must not show anywhere in the output, including standard error.
    EXPECT_EQ(outcome.output.find(kPassword), std::string::npos);
    EXPECT_NE(outcome.output.find("title\tOpening b.txt\ntitle\tFTP: 0 KB (list/b.txt)\n"),
              std::string::npos)
        << outcome.output;
    EXPECT_EQ(servedFile("up.txt"), "going up");
    EXPECT_EQ(workFile("one.bin"), someBytes(20000));
    EXPECT_EQ(workFile("list/a.bin"), someBytes(20000));
    EXPECT_EQ(workFile("list/b.txt"), "bee");
    const Outcome cells = vexa::test::runShell(std::string(VEXA_BINARY) + " cells '" +
                                               scratch.pathOf("out.tvf") + "' --raw");
    EXPECT_EQ(cells.output, "# sheet Sheet1\nA1\tbool\tTRUE\nC1\ttext\ta.bin\nA2\tbool\tTRUE\n"
                            "A3\tbool\tTRUE\nC3\ttext\tb.txt\n");
}

// Each failure answers FALSE, reports the error when the task ends, and leaves the local and
// remote files as they were; the password shows nowhere.
TEST_F(FtpRun, FailuresReportTheirErrorAndChangeNoFile) {
    putServed("remote.txt", "remote");
    putWork("local.txt", "local");
    const TestServer& server = startFtp();
    const std::string good = "\"" + server.address() + "\"";
    const std::string refused = "\"127.0.0.1:" + std::to_string(closedPort()) + "\"";
    const std::string password = ", \"joe\", \"" + std::string(kPassword) + "\")";
    const struct {
        std::string call;
        const char* error;
    } cases[] = {
        {"FTPDownload(\"local.txt\", " + good + ", \"nothere.txt\"" + password,
         "error\t11\tFile open error\n"},
        {"FTPDownload(\"local.txt\", " + good + ", \"remote.txt\", \"joe\", \"wrong\")",
         "error\t57\tFTP Connection Failed.\n"},
        {"FTPDownload(\"local.txt\", " + refused + ", \"remote.txt\"" + password,
         "error\t57\tFTP Connection Failed.\n"},
        {"FTPUpload(\"local.txt\", " + refused + ", \"remote.txt\"" + password,
         "error\t57\tFTP Connection Failed.\n"},
        {"FTPUpload(\"missing.txt\", " + good + ", \"remote.txt\"" + password,
         "error\t11\tFile open error\n"},
        {"HTTPDownload(\"local.txt\", " + refused + ", \"/remote.txt\"" + password,
         "error\t58\tHTTP Connection Failed.\n"},
    };
    // Every case must exit with status 1 and leave both the local and the remote file unchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        const Outcome outcome = run("MsgBox(" + c.call + ")");
        EXPECT_TRUE(outcome.output.ends_with(std::string("msg\tfalse\n") + c.error))
            << outcome.output;
        EXPECT_EQ(outcome.output.find(kPassword), std::string::npos);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(workFile("local.txt"), "local");
        EXPECT_EQ(servedFile("remote.txt"), "remote");
    }
}

// Names from cells that would leave the target folder, or the login folder on the server, end
// the walk; nothing is written outside the folder.
TEST_F(FtpRun, HostileNamesFromCellsAreRefused) {
    putServed("ok.txt", "fine");
    const TestServer& server = startFtp();
    // A1 is fetched into in/ before A2's "../outside.txt" ends the walk. The run answers FALSE
    // with Invalid name, and nothing is written outside the work folder.
    const Outcome outcome =
        run("Set(A1, \"ok.txt\") Set(A2, \"../outside.txt\") Set(A3, \"ok.txt\")\n"
            "MsgBox(FTPDownload(\"in/\", \"" +
            server.address() + "\", A1:A3, \"joe\", \"" + kPassword + "\"))");
    EXPECT_TRUE(outcome.output.ends_with("msg\tfalse\nerror\t49\tInvalid name\n"))
        << outcome.output;
    EXPECT_EQ(workFile("in/ok.txt"), "fine");
    EXPECT_FALSE(std::filesystem::exists(work / "outside.txt"));
    // A single remote name is refused the same way when it is absolute, or when Char(9) puts a
    // control character into it.
    for (const char* name : {"/etc/passwd", "a\" & Char(9) & \"b"}) {
        const Outcome single = run("MsgBox(FTPDownload(\"x\", \"" + server.address() + "\", \"" +
                                   name + "\", \"joe\", \"" + kPassword + "\"))");
        EXPECT_TRUE(single.output.ends_with("msg\tfalse\nerror\t49\tInvalid name\n"))
            << single.output;
    }
    EXPECT_FALSE(std::filesystem::exists(work / "x"));
}

TEST_F(FtpRun, AServerThatNeverAnswersFailsWithinTheTimeOut) {
    const TestServer& server = start("silent");
    // The lower time-out applies to both runs below, so the silent server fails each transfer
    // within about a second.
    netTimeout = "1";
    putWork("keep.txt", "old");
    const Outcome ftp = run("MsgBox(FTPDownload(\"keep.txt\", \"" + server.address() +
                            "\", \"f.txt\", \"joe\", \"pw\"))");
    EXPECT_TRUE(ftp.output.ends_with("msg\tfalse\nerror\t57\tFTP Connection Failed.\n"))
        << ftp.output;
    const Outcome http =
        run("MsgBox(HTTPDownload(\"keep.txt\", \"" + server.address() + "\", \"/f.txt\"))");
    EXPECT_TRUE(http.output.ends_with("msg\tfalse\nerror\t58\tHTTP Connection Failed.\n"))
        << http.output;
    EXPECT_EQ(workFile("keep.txt"), "old");
}

// An endless body goes on as long as the task may: its time-out stops the transfer and the
// partial file is dropped.
TEST_F(NetworkRun, AnEndlessBodyIsStoppedByTheTasksTimeOut) {
    const TestServer& server = start("endless");
    // The task's own --timeout 1 stops the transfer, so the run ends with status 4. The work
    // folder is left empty, which shows the partial big.bin was dropped.
    const Outcome outcome = run(
        "MsgBox(HTTPDownload(\"big.bin\", \"" + server.address() + "\", \"/f\"))", "--timeout 1");
    EXPECT_TRUE(outcome.output.ends_with("title\tTovi\nstopped\tJob\ttimeout\n")) << outcome.output;
    EXPECT_EQ(outcome.status, 4);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(work), {}), 0);
}

TEST_F(NetworkRun, RedirectsGoToHttpOnlyAndCarryNoLoginToAnotherHost) {
    const TestServer& echo = start("echo");
    const TestServer& toFile = start("redirect file:///etc/passwd");
    const TestServer& toEcho = start("redirect http://" + echo.address() + "/headers");
    // A redirect to a file URL is refused and writes nothing. The echo server returns the
    // request's headers as the body, which shows what each request carried.
    const Outcome refused = run("MsgBox(HTTPDownload(\"passwd\", \"" + toFile.address() +
                                "\", \"/f\", \"joe\", \"" + kPassword + "\"))");
    EXPECT_TRUE(refused.output.ends_with("msg\tfalse\nerror\t11\tFile open error\n"))
        << refused.output;
    EXPECT_FALSE(std::filesystem::exists(work / "passwd"));
    const Outcome direct = run("MsgBox(HTTPDownload(\"direct.txt\", \"" + echo.address() +
                               "\", \"/f\", \"joe\", \"" + kPassword + "\"))");
    EXPECT_NE(workFile("direct.txt").find("Authorization: Basic"), std::string::npos)
        << "the login goes to the server it was given for";
    // The redirect to the echo server at another address is followed. Its headers show the
    // User-Agent but no Authorization, so the login stays with the address it was given for.
    const Outcome followed = run("MsgBox(HTTPDownload(\"headers.txt\", \"" + toEcho.address() +
                                 "\", \"/f\", \"joe\", \"" + kPassword + "\"))");
    EXPECT_TRUE(followed.output.ends_with("msg\ttrue\n")) << followed.output;
    EXPECT_EQ(refused.output.find(kPassword), std::string::npos);
    EXPECT_EQ(followed.output.find(kPassword), std::string::npos);
    const std::string headers = workFile("headers.txt");
    EXPECT_NE(headers.find("User-Agent: Vexa"), std::string::npos) << headers;
    EXPECT_EQ(headers.find("Authorization"), std::string::npos) << headers;
}

} // namespace
