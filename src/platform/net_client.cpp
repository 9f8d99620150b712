/*
 * Supplies the network client in use: an installed one, or a built-in client whose sessions report
 * ConnectFailed for every transfer without calling the handler.
 */
#include "net_client.h"

namespace vexa::platform {
namespace {

class UnconnectedSession final : public NetSession {
public:
    NetStatus download(std::string_view, TransferHandler&) override {
        return NetStatus::ConnectFailed;
    }
    NetStatus upload(std::string_view, TransferHandler&) override {
        return NetStatus::ConnectFailed;
    }
};

class UnconnectedClient final : public NetClient {
public:
    std::unique_ptr<NetSession> open(const NetServer&) override {
        return std::make_unique<UnconnectedSession>();
    }
};

NetClient* installedClient = nullptr;

} // namespace

NetClient& netClient() {
    // Built on first use; it stays available after a replacement is uninstalled with null.
    static UnconnectedClient unconnected;
    return installedClient ? *installedClient : unconnected;
}

void setNetClient(NetClient* replacement) {
    installedClient = replacement;
}

} // namespace vexa::platform
