#pragma once
// The network client of the front ends: FTP and HTTP(S) through libcurl, behind the
// platform's NetClient. Kept apart from the platform library so that only the programs that
// transfer files link libcurl, and the engine's tests run against a fake client.

#include "platform/net_client.h"

#include <chrono>

namespace vexa::network {

// How long a transfer waits: for the connection and the server's first answers, and for any
// byte while the connection stands, before it gives up.
struct Timeouts {
    std::chrono::seconds connect{30};
    std::chrono::seconds silence{60};
};

// The default time-outs, or both set to VEXA_NET_TIMEOUT seconds when that variable holds a
// positive whole number (the transfer tests use short ones).
Timeouts timeoutsFromEnvironment();

class CurlNetClient final : public platform::NetClient {
public:
    explicit CurlNetClient(Timeouts timeouts);
    std::unique_ptr<platform::NetSession> open(const platform::NetServer& server) override;

private:
    Timeouts timeouts_;
};

} // namespace vexa::network
