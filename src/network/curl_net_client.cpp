#include "network.h"

#include <curl/curl.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace vexa::network {
namespace {

using platform::NetProtocol;
using platform::NetServer;
using platform::NetStatus;
using platform::TransferHandler;

// Blocks of this size go to and from the handler, so that progress can be counted in them.
constexpr long kBlockSize = 8192;
constexpr long kMaxRedirects = 5;
// A connection that moves less than this many bytes a second for the silence time-out is
// taken as dead.
constexpr long kLowestSpeed = 1;

// What the callbacks of one transfer share, and what they saw.
struct Transfer {
    TransferHandler& handler;
    CURL* handle;
    bool http = false;
    bool opened = false;   // the connection stood (for FTP: the login was accepted)
    bool answered = false; // a response header arrived
    bool refused = false;  // the server answered with a status other than 2xx
    bool localFailed = false;
    bool stopped = false;
};

bool successStatus(CURL* handle) {
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    return status >= 200 && status < 300;
}

// ---- the callbacks ----------------------------------------------------------------------------
// Called once the connection stands and the protocol's greeting and login are done, before the
// request for the file goes out.
int onPrerequest(void* data, char*, char*, int, int) {
    auto& transfer = *static_cast<Transfer*>(data);
    transfer.opened = true;
    transfer.handler.opening();
    return CURL_PREREQFUNC_OK;
}

std::size_t onHeader(char*, std::size_t size, std::size_t count, void* data) {
    static_cast<Transfer*>(data)->answered = true;
    return size * count;
}

// An error page is no part of the file: the body of a status other than 2xx is refused
// before the handler sees any of it.
std::size_t onData(char* bytes, std::size_t size, std::size_t count, void* data) {
    auto& transfer = *static_cast<Transfer*>(data);
    if (transfer.http && !successStatus(transfer.handle)) {
        transfer.refused = true;
        return 0;
    }
    if (!transfer.handler.received(bytes, size * count)) {
        transfer.localFailed = true;
        return 0;
    }
    return size * count;
}

std::size_t onRead(char* buffer, std::size_t size, std::size_t count, void* data) {
    auto& transfer = *static_cast<Transfer*>(data);
    const std::optional<std::size_t> filled = transfer.handler.nextBlock(buffer, size * count);
    if (!filled) {
        transfer.localFailed = true;
        return CURL_READFUNC_ABORT;
    }
    return *filled;
}

int onProgress(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& transfer = *static_cast<Transfer*>(data);
    if (transfer.handler.keepGoing())
        return 0;
    transfer.stopped = true;
    return 1;
}

// ---- how a transfer ended -----------------------------------------------------------------
bool remoteRefusal(CURLcode code) {
    switch (code) {
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_UPLOAD_FAILED:
    case CURLE_REMOTE_DISK_FULL:
    case CURLE_UNSUPPORTED_PROTOCOL: // a redirect to a scheme that is not allowed
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_HTTP_RETURNED_ERROR:
    case CURLE_LOGIN_DENIED:
        return true;
    default:
        return false;
    }
}

// A server that never got as far as answering (no greeting, no login, no response header)
// counts as a failed connection, whatever libcurl's reason.
NetStatus outcome(const Transfer& transfer, CURLcode code) {
    if (transfer.stopped)
        return NetStatus::Stopped;
    if (transfer.localFailed)
        return NetStatus::LocalFailed;
    if (transfer.refused)
        return NetStatus::RemoteRefused;
    if (code == CURLE_OK)
        return transfer.http && !successStatus(transfer.handle) ? NetStatus::RemoteRefused
                                                                : NetStatus::Done;
    if (!transfer.opened || (transfer.http && !transfer.answered))
        return NetStatus::ConnectFailed;
    return remoteRefusal(code) ? NetStatus::RemoteRefused : NetStatus::Broken;
}

// ---- the session --------------------------------------------------------------------------
const char* schemeOf(NetProtocol protocol) {
    switch (protocol) {
    case NetProtocol::Ftp:
        return "ftp";
    case NetProtocol::Http:
        return "http";
    case NetProtocol::Https:
        return "https";
    }
    return "ftp";
}

class CurlSession final : public platform::NetSession {
public:
    CurlSession(const NetServer& server, Timeouts timeouts)
        : server_(server), handle_(curl_easy_init()) {
        if (handle_)
            setFixedOptions(timeouts);
    }
    ~CurlSession() override {
        if (handle_)
            curl_easy_cleanup(handle_);
    }
    CurlSession(const CurlSession&) = delete;
    CurlSession& operator=(const CurlSession&) = delete;

    NetStatus download(std::string_view path, TransferHandler& handler) override {
        return perform(path, handler, false);
    }
    NetStatus upload(std::string_view path, TransferHandler& handler) override {
        return perform(path, handler, true);
    }

private:
    bool http() const { return server_.protocol != NetProtocol::Ftp; }

    // The address carries no login: user and password go to libcurl apart, so that they
    // never show in an address and are not sent to another host a redirect leads to.
    std::string address(std::string_view path) const {
        const bool ipv6 = server_.host.find(':') != std::string::npos;
        std::string text = std::string(schemeOf(server_.protocol)) + "://";
        text += ipv6 ? '[' + server_.host + ']' : server_.host;
        text += ':' + std::to_string(server_.port) + '/';
        text += path;
        return text;
    }

    // Every transfer makes a connection of its own: a reused FTP connection was seen to give
    // its next data connection none of the connect time-out, failing at once.
    void setFixedOptions(Timeouts timeouts) {
        const char* protocols = http() ? "http,https" : "ftp";
        curl_easy_setopt(handle_, CURLOPT_VERBOSE, 0L);
        curl_easy_setopt(handle_, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(handle_, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(handle_, CURLOPT_PROTOCOLS_STR, protocols);
        curl_easy_setopt(handle_, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
        curl_easy_setopt(handle_, CURLOPT_FOLLOWLOCATION, http() ? 1L : 0L);
        curl_easy_setopt(handle_, CURLOPT_MAXREDIRS, kMaxRedirects);
        curl_easy_setopt(handle_, CURLOPT_UNRESTRICTED_AUTH, 0L);
        curl_easy_setopt(handle_, CURLOPT_PROXY, ""); // direct: no proxy from the environment
        curl_easy_setopt(handle_, CURLOPT_USERAGENT, "Vexa");
        curl_easy_setopt(handle_, CURLOPT_BUFFERSIZE, kBlockSize);
        curl_easy_setopt(handle_, CURLOPT_UPLOAD_BUFFERSIZE, kBlockSize);
        curl_easy_setopt(handle_, CURLOPT_CONNECTTIMEOUT,
                         static_cast<long>(timeouts.connect.count()));
        curl_easy_setopt(handle_, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                         static_cast<long>(timeouts.silence.count()));
        curl_easy_setopt(handle_, CURLOPT_LOW_SPEED_LIMIT, kLowestSpeed);
        curl_easy_setopt(handle_, CURLOPT_LOW_SPEED_TIME,
                         static_cast<long>(timeouts.silence.count()));
        if (!server_.user.empty()) {
            curl_easy_setopt(handle_, CURLOPT_USERNAME, server_.user.c_str());
            curl_easy_setopt(handle_, CURLOPT_PASSWORD, server_.password.c_str());
        }
        curl_easy_setopt(handle_, CURLOPT_PREREQFUNCTION, onPrerequest);
        curl_easy_setopt(handle_, CURLOPT_HEADERFUNCTION, onHeader);
        curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, onData);
        curl_easy_setopt(handle_, CURLOPT_READFUNCTION, onRead);
        curl_easy_setopt(handle_, CURLOPT_XFERINFOFUNCTION, onProgress);
        curl_easy_setopt(handle_, CURLOPT_NOPROGRESS, 0L);
    }

    NetStatus perform(std::string_view path, TransferHandler& handler, bool upload) {
        if (!handle_)
            return NetStatus::ConnectFailed;
        Transfer transfer{handler, handle_};
        transfer.http = http();
        const std::string url = address(path);
        curl_easy_setopt(handle_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(handle_, CURLOPT_UPLOAD, upload ? 1L : 0L);
        if (!upload && http())
            curl_easy_setopt(handle_, CURLOPT_HTTPGET, 1L);
        for (const CURLoption option : {CURLOPT_PREREQDATA, CURLOPT_HEADERDATA, CURLOPT_WRITEDATA,
                                        CURLOPT_READDATA, CURLOPT_XFERINFODATA})
            curl_easy_setopt(handle_, option, &transfer);
        return outcome(transfer, curl_easy_perform(handle_));
    }

    NetServer server_;
    CURL* handle_;
};

} // namespace

Timeouts timeoutsFromEnvironment() {
    Timeouts timeouts;
    const char* text = std::getenv("VEXA_NET_TIMEOUT");
    if (!text)
        return timeouts;
    long seconds = 0;
    const char* end = text + std::strlen(text);
    const auto [stop, error] = std::from_chars(text, end, seconds);
    if (error == std::errc() && stop == end && seconds > 0)
        timeouts.connect = timeouts.silence = std::chrono::seconds(seconds);
    return timeouts;
}

CurlNetClient::CurlNetClient(Timeouts timeouts) : timeouts_(timeouts) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::unique_ptr<platform::NetSession> CurlNetClient::open(const NetServer& server) {
    return std::make_unique<CurlSession>(server, timeouts_);
}

} // namespace vexa::network
