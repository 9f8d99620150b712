#pragma once
// File transfers over FTP and HTTP, as the task functions need them: a session with one
// server that downloads or uploads whole files in blocks, asking its caller between blocks
// (and while it waits) whether to go on. The front ends install a real client; without one
// every transfer fails to connect, and tests install a fake.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vexa::platform {

enum class NetProtocol : std::uint8_t { Ftp, Http, Https };

// The server of a session and the login. The password travels only here: it is never part
// of an address, a title or a message.
struct NetServer {
    NetProtocol protocol = NetProtocol::Ftp;
    std::string host; // a name or an address; an IPv6 address without brackets
    int port = 0;
    std::string user; // empty: anonymous FTP, or no HTTP authentication
    std::string password;
};

// How a transfer ended.
enum class NetStatus : std::uint8_t {
    Done,
    ConnectFailed, // no connection, no answer from the server, or the login was refused
    RemoteRefused, // the server would not open the remote file (missing, not allowed, an HTTP
                   // status other than 2xx, a redirect that may not be followed)
    LocalFailed,   // the caller's side of the data failed (its handler said so)
    Broken,        // the connection broke or fell silent after the file was opened
    Stopped,       // the caller's keepGoing answered false
};

// What a transfer asks of its caller while it runs.
class TransferHandler {
public:
    virtual ~TransferHandler() = default;
    // The connection stands and the remote file is about to be opened.
    virtual void opening() = 0;
    // A download's next bytes, in order; false ends the transfer as LocalFailed.
    virtual bool received(const char* bytes, std::size_t count) = 0;
    // An upload's next bytes: how many were put into the buffer, 0 at the end of the file;
    // none ends the transfer as LocalFailed.
    virtual std::optional<std::size_t> nextBlock(char* buffer, std::size_t capacity) = 0;
    // Asked often while the transfer runs or waits; false stops it.
    virtual bool keepGoing() = 0;
};

// Transfers with one server and login; nothing goes over the network between them.
// A path names the remote file with its segments percent-encoded and without a leading "/":
// FTP paths start in the login folder, HTTP paths at the root (a query may follow "?").
class NetSession {
public:
    virtual ~NetSession() = default;
    virtual NetStatus download(std::string_view path, TransferHandler& handler) = 0;
    virtual NetStatus upload(std::string_view path, TransferHandler& handler) = 0;
};

class NetClient {
public:
    virtual ~NetClient() = default;
    // A session with the server; it connects for its transfers, not before.
    virtual std::unique_ptr<NetSession> open(const NetServer& server) = 0;
};

// The client in use: one whose transfers never connect, unless a front end installed its own,
// which it keeps alive; null brings the unconnected one back.
NetClient& netClient();
void setNetClient(NetClient* replacement);

} // namespace vexa::platform
