// Network transfers from tasks: FTPUpload, FTPDownload (one file, or the files named in cells)
// and HTTPDownload, through the installed platform::NetClient.
//
// A download shows its progress in the window title ("Connecting SERVER", "Opening FILE",
// then "FTP: n KB (LOCAL)" or "HTTP: n KB (LOCAL)" at the end of every 8192-byte block) and
// puts the old title back at the end; a text equal to the one shown is not shown again. The
// downloaded bytes go to a temporary file beside the target, renamed over it only when the
// transfer is complete, so a failed transfer leaves the old copy as it was. Failures answer
// FALSE and record the first error of the call; a task goes on after them.
//
// Remote names are checked before anything is sent: a ".." segment, control characters or
// (except for an HTTP path) a leading separator are refused, as are names from cells that
// would reach outside the target folder. Each path segment is percent-encoded.

#include "paths.h"
#include "task_support.h"

#include "platform/net_client.h"
#include "platform/platform.h"
#include "tasks/task_runner.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace vexa::task_functions {
namespace {

using model::ErrorCode;
using platform::NetProtocol;
using platform::NetServer;
using platform::NetStatus;

// Progress is counted in blocks of this many bytes, the transfer buffer of the handheld.
constexpr std::size_t kProgressBlock = 8192;
constexpr int kFtpPort = 21;
constexpr int kHttpPort = 80;
constexpr int kHttpsPort = 443;

// ---- names --------------------------------------------------------------------------------
bool isControl(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Calls visit with each segment of the name, between separators of either kind.
template <class Visit> void forEachSegment(std::u16string_view name, Visit&& visit) {
    std::size_t start = 0;
    while (start <= name.size()) {
        const auto separator = std::find_if(name.begin() + start, name.end(), isPathSeparator);
        const std::size_t end = static_cast<std::size_t>(separator - name.begin());
        visit(name.substr(start, end - start));
        start = end + 1;
    }
}

// A name a transfer may use: no control character, no ".." segment, and no leading separator
// unless allowed (an HTTP path starts at the server's root anyway).
bool isSafeName(std::u16string_view name, bool leadingSeparatorAllowed) {
    if (name.empty() || std::any_of(name.begin(), name.end(), isControl))
        return false;
    if (!leadingSeparatorAllowed && isPathSeparator(name.front()))
        return false;
    bool climbs = false;
    forEachSegment(name, [&](std::u16string_view segment) { climbs |= segment == u".."; });
    return !climbs;
}

bool isUnreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// The UTF-8 bytes of the text, each byte that is neither unreserved nor in kept written as
// %XX.
std::string percentEncoded(std::u16string_view text, std::string_view kept) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : model::utf8FromUtf16(text)) {
        if (isUnreserved(c) || kept.find(c) != std::string_view::npos) {
            encoded += c;
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        encoded += '%';
        encoded += kHex[byte >> 4];
        encoded += kHex[byte & 0x0F];
    }
    return encoded;
}

// The path a session asks for: segments split at either separator and encoded one by one,
// without the leading separator; a query after "?" keeps its "=" and "&".
std::string remotePath(std::u16string_view name, bool withQuery) {
    const std::size_t queryStart = withQuery ? name.find(u'?') : std::u16string_view::npos;
    std::u16string_view path = name.substr(0, queryStart);
    while (!path.empty() && isPathSeparator(path.front()))
        path.remove_prefix(1);
    std::string encoded;
    forEachSegment(path, [&](std::u16string_view segment) {
        encoded += percentEncoded(segment, "");
        encoded += '/';
    });
    encoded.pop_back(); // the separator after the last segment
    if (queryStart != std::u16string_view::npos)
        encoded += '?' + percentEncoded(name.substr(queryStart + 1), "=&");
    return encoded;
}

// ---- the server ---------------------------------------------------------------------------
bool isHostCharacter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
           c == u'.' || c == u'-' || c == u'_';
}

bool isAddressCharacter(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F') ||
           c == u':' || c == u'.';
}

// "PORT" as a number from 1 to 65535.
std::optional<int> portNumber(std::u16string_view text) {
    if (text.empty() || text.size() > 5)
        return std::nullopt;
    int port = 0;
    for (const char16_t c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        port = port * 10 + (c - u'0');
    }
    return port >= 1 && port <= 65535 ? std::optional(port) : std::nullopt;
}

// Takes a leading "SCHEME://" off the text: the protocol it names, when it is one the
// transfer speaks; the default protocol when there is none.
std::optional<NetProtocol> takeScheme(std::u16string_view& text, bool http) {
    const std::size_t end = text.find(u"://");
    if (end == std::u16string_view::npos)
        return http ? NetProtocol::Http : NetProtocol::Ftp;
    std::u16string scheme(text.substr(0, end));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](char16_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; });
    text.remove_prefix(end + 3);
    if (!http && scheme == u"ftp")
        return NetProtocol::Ftp;
    if (http && scheme == u"http")
        return NetProtocol::Http;
    if (http && scheme == u"https")
        return NetProtocol::Https;
    return std::nullopt;
}

// The server argument: a host name or address with an optional ":PORT", an IPv6 address in
// brackets, and for the transfer's own protocols an optional "ftp://", "http://" or "https://".
// Anything else (a login, a path, another scheme) is no server.
std::optional<NetServer> serverOf(std::u16string_view text, bool http) {
    NetServer server;
    const std::optional<NetProtocol> protocol = takeScheme(text, http);
    if (!protocol)
        return std::nullopt;
    server.protocol = *protocol;
    std::u16string_view host = text;
    std::optional<std::u16string_view> port; // after a ":"
    if (text.starts_with(u'[')) {
        const std::size_t close = text.find(u']');
        if (close == std::u16string_view::npos)
            return std::nullopt;
        host = text.substr(1, close - 1);
        const std::u16string_view rest = text.substr(close + 1);
        if (!rest.empty() && !rest.starts_with(u':'))
            return std::nullopt;
        if (!rest.empty())
            port = rest.substr(1);
        if (host.empty() || !std::all_of(host.begin(), host.end(), isAddressCharacter))
            return std::nullopt;
    } else {
        const std::size_t colon = text.find(u':');
        host = text.substr(0, colon);
        if (colon != std::u16string_view::npos)
            port = text.substr(colon + 1);
        if (host.empty() || !std::all_of(host.begin(), host.end(), isHostCharacter))
            return std::nullopt;
    }
    const int defaultPort = server.protocol == NetProtocol::Ftp    ? kFtpPort
                            : server.protocol == NetProtocol::Http ? kHttpPort
                                                                   : kHttpsPort;
    const std::optional<int> number = port ? portNumber(*port) : defaultPort;
    if (!number)
        return std::nullopt;
    server.host = model::utf8FromUtf16(host);
    server.port = *number;
    return server;
}

// ---- progress -----------------------------------------------------------------------------
// The window title while a download runs; the title the window had comes back at the end.
class ProgressTitle {
public:
    ProgressTitle() : saved_(platform::host().windowTitle()), shown_(saved_) {}
    ~ProgressTitle() { show(saved_); }
    ProgressTitle(const ProgressTitle&) = delete;
    ProgressTitle& operator=(const ProgressTitle&) = delete;

    // Repaints only for a text other than the one shown.
    void show(const std::u16string& text) {
        if (text == shown_)
            return;
        shown_ = text;
        platform::host().setWindowTitle(shown_);
    }

private:
    std::u16string saved_;
    std::u16string shown_;
};

// Whether the running task (if any) may go on: its time-out and the user's break stop it.
bool taskGoesOn() {
    tasks::TaskSession* session = tasks::runningSession();
    return !session || !session->breakRequested();
}

// ---- the two ends of a transfer ------------------------------------------------------------
// Writes a download into a temporary file beside the target, created when the server has
// sent the first bytes (or the end of an empty file), and counts the kilobytes in the title.
class DownloadToFile final : public platform::TransferHandler {
public:
    DownloadToFile(ProgressTitle& title, std::u16string_view remoteName, std::u16string_view kind,
                   std::u16string_view localName, std::string target)
        : title_(title), remoteName_(remoteName), kind_(kind), localName_(localName),
          target_(std::move(target)) {}

    void opening() override { title_.show(u"Opening " + remoteName_); }
    bool received(const char* bytes, std::size_t count) override {
        if (!begin() || !file_.file().write(bytes, count))
            return false;
        count_ += count;
        while (count_ - shownUpTo_ >= kProgressBlock) {
            shownUpTo_ += kProgressBlock;
            showKilobytes(shownUpTo_);
        }
        return true;
    }
    std::optional<std::size_t> nextBlock(char*, std::size_t) override { return std::nullopt; }
    bool keepGoing() override { return taskGoesOn(); }

    // After a complete transfer: the last partial block's count, and the file in its place.
    bool finish() {
        if (!begin())
            return false;
        showKilobytes(count_);
        return file_.commit();
    }

private:
    bool begin() {
        if (!begun_) {
            begun_ = true;
            if (file_.create(target_))
                showKilobytes(0);
        }
        return file_.file().isOpen();
    }
    void showKilobytes(std::size_t bytes) {
        title_.show(kind_ + u": " + model::utf16FromUtf8(std::to_string(bytes / 1024)) + u" KB (" +
                    localName_ + u")");
    }

    ProgressTitle& title_;
    std::u16string remoteName_;
    std::u16string kind_;
    std::u16string localName_;
    std::string target_;
    platform::ReplacementFile file_;
    bool begun_ = false;
    std::size_t count_ = 0;
    std::size_t shownUpTo_ = 0;
};

// Reads an upload from a local file opened before the transfer starts.
class UploadFromFile final : public platform::TransferHandler {
public:
    explicit UploadFromFile(platform::File& file) : file_(file) {}

    void opening() override {}
    bool received(const char*, std::size_t) override { return false; }
    std::optional<std::size_t> nextBlock(char* buffer, std::size_t capacity) override {
        while (true) {
            const ssize_t count = ::read(file_.descriptor(), buffer, capacity);
            if (count >= 0)
                return static_cast<std::size_t>(count);
            if (errno != EINTR) {
                model::setSystemError(ErrorCode::FileRead, errno);
                return std::nullopt;
            }
        }
    }
    bool keepGoing() override { return taskGoesOn(); }

private:
    platform::File& file_;
};

// Gives a transfer's result. A transfer stopped by the task's time-out or the user's break
// ends the task at once rather than at its next break check.
void pushResult(Evaluator& e, bool succeeded) {
    e.pushBoolean(succeeded);
    const tasks::TaskSession* session = tasks::runningSession();
    if (session && session->stopReason() != tasks::StopReason::None)
        e.endTask();
}

// ---- outcomes -----------------------------------------------------------------------------
// The code each failure records, by transfer. A stopped transfer records none: the run's
// stop reports it.
struct FailureCodes {
    ErrorCode connect;
    ErrorCode refused;
    ErrorCode local;
    ErrorCode broken;
};
constexpr FailureCodes kFtpDownloadCodes{ErrorCode::FtpConnectionFailed, ErrorCode::FileOpen,
                                         ErrorCode::FileCreation, ErrorCode::FileRead};
constexpr FailureCodes kFtpUploadCodes{ErrorCode::FtpConnectionFailed, ErrorCode::FileCreation,
                                       ErrorCode::FileRead, ErrorCode::FileWrite};
constexpr FailureCodes kHttpDownloadCodes{ErrorCode::HttpConnectionFailed, ErrorCode::FileOpen,
                                          ErrorCode::FileCreation, ErrorCode::FileRead};

// Records the failure's code; true when the transfer succeeded.
bool succeeded(NetStatus status, const FailureCodes& codes) {
    switch (status) {
    case NetStatus::Done:
        return true;
    case NetStatus::ConnectFailed:
        model::setError(codes.connect);
        break;
    case NetStatus::RemoteRefused:
        model::setError(codes.refused);
        break;
    case NetStatus::LocalFailed:
        model::setError(codes.local);
        break;
    case NetStatus::Broken:
        model::setError(codes.broken);
        break;
    case NetStatus::Stopped:
        break;
    }
    return false;
}

// One download into the target path; the local name is the one the title shows.
bool downloadOne(platform::NetSession& session, ProgressTitle& title, std::u16string_view remote,
                 bool http, std::u16string_view localName, std::string target) {
    DownloadToFile sink(title, remote, http ? u"HTTP" : u"FTP", localName, std::move(target));
    const NetStatus status = session.download(remotePath(remote, http), sink);
    const FailureCodes& codes = http ? kHttpDownloadCodes : kFtpDownloadCodes;
    if (!succeeded(status, codes))
        return false;
    if (sink.finish())
        return true;
    model::setError(codes.local);
    return false;
}

// A refused name: the transfer does not start.
bool refuseName() {
    model::setError(ErrorCode::InvalidName);
    return false;
}

// ---- the arguments --------------------------------------------------------------------------
// The login of a transfer, from the optional fourth and fifth arguments (empty when not
// written); taken first, as arguments come last first.
NetServer takeLogin(Evaluator& e) {
    NetServer login;
    if (e.argumentCount() >= 5)
        login.password = model::utf8FromUtf16(e.takeTextCopy());
    if (e.argumentCount() >= 4)
        login.user = model::utf8FromUtf16(e.takeTextCopy());
    return login;
}

// The server, with the login taken before.
std::optional<NetServer> withLogin(std::u16string_view text, bool http, NetServer login) {
    std::optional<NetServer> server = serverOf(text, http);
    if (server) {
        server->user = std::move(login.user);
        server->password = std::move(login.password);
    }
    return server;
}

// A download's session with the server, after "Connecting SERVER" in the title; null, with
// the connection failure recorded, when the server argument names no server.
std::unique_ptr<platform::NetSession> connecting(ProgressTitle& title, std::u16string_view text,
                                                 bool http, NetServer login) {
    title.show(u"Connecting " + std::u16string(text));
    const std::optional<NetServer> server = withLogin(text, http, std::move(login));
    if (!server) {
        model::setError(http ? ErrorCode::HttpConnectionFailed : ErrorCode::FtpConnectionFailed);
        return nullptr;
    }
    return platform::netClient().open(*server);
}

// ---- FTPUpload -----------------------------------------------------------------------------
// The local file is opened first, so that a missing one never empties the remote file; the
// result waits for the server's reply that the file is stored.
bool ftpUpload(const model::Workbook& book, std::u16string_view local,
               const std::optional<NetServer>& server, std::u16string_view remote) {
    if (!isSafeName(remote, false))
        return refuseName();
    if (!server) {
        model::setError(ErrorCode::FtpConnectionFailed);
        return false;
    }
    platform::File file = platform::openForReading(resolvedPath(book, local));
    if (!file.isOpen())
        return false;
    UploadFromFile source(file);
    const std::unique_ptr<platform::NetSession> session = platform::netClient().open(*server);
    return succeeded(session->upload(remotePath(remote, false), source), kFtpUploadCodes);
}

void ftpUploadFunction(Evaluator& e) {
    NetServer login = takeLogin(e);
    const std::u16string remote = e.takeTextCopy();
    const std::u16string server = e.takeTextCopy();
    const std::u16string local = e.takeTextCopy();
    if (!e.takePendingError())
        return;
    const WaitCursor busy;
    pushResult(e,
               ftpUpload(e.workbook(), local, withLogin(server, false, std::move(login)), remote));
}

// ---- FTPDownload ---------------------------------------------------------------------------
// The files named in a rectangle of cells, column by column and down each column to the
// sheet's last non-blank row, each to the local prefix followed by its name; the first
// failure ends the walk. The result is that of the last download (TRUE when there was none).
bool downloadNamedFiles(const model::Workbook& book, platform::NetSession& session,
                        ProgressTitle& title, const Reference& cells,
                        std::u16string_view localPrefix) {
    const model::Sheet& sheet = book.sheet(cells.firstSheet);
    const model::RangeRef& r = cells.range;
    const int lastRow = std::min<int>(r.lastRow, sheet.lastRow(model::kAnyColumn));
    std::u16string name;
    for (int column = r.firstColumn; column <= r.lastColumn; ++column) {
        for (int row = r.firstRow; row <= lastRow; ++row) {
            sheet.textAt(column, row, name);
            if (name.empty())
                continue;
            if (!isSafeName(name, false))
                return refuseName();
            const std::u16string local = std::u16string(localPrefix) + name;
            if (!downloadOne(session, title, name, false, local, resolvedPath(book, local)))
                return false;
        }
    }
    return true;
}

void ftpDownloadFunction(Evaluator& e) {
    NetServer login = takeLogin(e);
    const bool named = formula::isReference(e.topKind(false));
    Reference cells{};
    std::u16string remote;
    if (named)
        cells = takeSheetReference(e);
    else
        remote = e.takeTextCopy();
    const std::u16string server = e.takeTextCopy();
    const std::u16string local = e.takeTextCopy();
    if (!e.takePendingError())
        return;
    if (!named && !isSafeName(remote, false)) {
        pushResult(e, refuseName());
        return;
    }
    const WaitCursor busy;
    ProgressTitle title;
    const std::unique_ptr<platform::NetSession> session =
        connecting(title, server, false, std::move(login));
    const model::Workbook& book = e.workbook();
    if (!session)
        pushResult(e, false);
    else if (named)
        pushResult(e, downloadNamedFiles(book, *session, title, cells, local));
    else
        pushResult(e,
                   downloadOne(*session, title, remote, false, local, resolvedPath(book, local)));
}

// ---- HTTPDownload --------------------------------------------------------------------------
// Only a 2xx answer is stored: an error page is no copy of the file.
void httpDownloadFunction(Evaluator& e) {
    NetServer login = takeLogin(e);
    const std::u16string path = e.takeTextCopy();
    const std::u16string server = e.takeTextCopy();
    const std::u16string local = e.takeTextCopy();
    if (!e.takePendingError())
        return;
    if (!isSafeName(path, true)) {
        pushResult(e, refuseName());
        return;
    }
    const WaitCursor busy;
    ProgressTitle title;
    const std::unique_ptr<platform::NetSession> session =
        connecting(title, server, true, std::move(login));
    pushResult(e, session && downloadOne(*session, title, path, true, local,
                                         resolvedPath(e.workbook(), local)));
}

} // namespace

void installNetworkFunctions() {
    install(FunctionId::FTPUpload, ftpUploadFunction);
    install(FunctionId::FTPDownload, ftpDownloadFunction);
    install(FunctionId::HTTPDownload, httpDownloadFunction);
}

} // namespace vexa::task_functions
