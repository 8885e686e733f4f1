#pragma once
// GuardedServer: cpp-httplib's server with the connection limits a local tool still needs.
//
// The library (0.11) keeps every header line a client sends, restarts its read timeout on every
// byte (a client that sends one byte every 2 s holds a worker for as long as it likes) and
// listens with a backlog of 5. Here each connection is served by our own keep-alive loop over a
// stream that
//   - ends a request whose head or body does not arrive whole within `requestSeconds` (408),
//   - refuses a head over `maxHeadBytes` or with more than `maxHeaderLines` lines (431), having
//     read no more than that, so one client's endless header lines cost no memory,
//   - closes a connection that stays idle for `idleSeconds` between requests,
//   - sends each answer in one write where it fits.
// Requests are still parsed and routed by the library (through its protected process_request).

#include <httplib.h>

#include <atomic>
#include <cstddef>

namespace devsrv {

struct ConnectionLimits {
    size_t maxHeadBytes = 64 * 1024;  ///< request line and headers together
    size_t maxHeaderLines = 100;      ///< header lines after the request line
    double requestSeconds = 5;        ///< from a request's first byte to its last
    double idleSeconds = 5;           ///< keep-alive: how long to wait for the next request
    double writeSeconds = 5;          ///< how long one answer may wait for the client to read
};

class GuardedServer final : public httplib::Server {
public:
    explicit GuardedServer(ConnectionLimits limits) : limits_(limits) {}

    /// Listen again with `backlog` pending connections (Linux takes a new backlog on a listening
    /// socket); call after binding. False when the socket refuses.
    bool SetBacklog(int backlog);

    /// Connections ended for a slow request, and for an oversized head.
    long slowRequests() const { return slow_.load(); }
    long oversizedHeads() const { return oversized_.load(); }

private:
    bool process_and_close_socket(socket_t sock) override;

    ConnectionLimits limits_;
    std::atomic<long> slow_{0}, oversized_{0};
};

}  // namespace devsrv
