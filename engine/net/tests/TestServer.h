#pragma once
// In-process HTTP peers for network tests: a cpp-httplib server on 127.0.0.1 (free port), a port
// that refuses connections, a socket that accepts connections but never answers, and a reply that
// trickles in slowly (a phone on a weak link).

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace testpeer {

/// Runs `server` on 127.0.0.1 at a free port from construction to destruction.
template <class ServerT = httplib::Server>
class BasicServer {
public:
    template <class... Args>
    explicit BasicServer(Args&&... args) : server_(std::forward<Args>(args)...) {
        // Enough workers that concurrent keep-alive connections never queue behind each other.
        server_.new_task_queue = [] { return new httplib::ThreadPool(32); };  // the server owns it
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        for (int i = 0; i < 500 && !server_.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ~BasicServer() {
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    BasicServer(const BasicServer&) = delete;
    BasicServer& operator=(const BasicServer&) = delete;

    ServerT& operator*() { return server_; }
    ServerT* operator->() { return &server_; }
    int port() const { return port_; }
    std::string Url(const std::string& path, const char* scheme = "http") const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    ServerT server_;
    int port_ = -1;
    std::thread thread_;
};

using Server = BasicServer<httplib::Server>;

/// A TCP socket bound to 127.0.0.1 (port chosen by the system); closed on destruction.
class Socket {
public:
    explicit Socket(bool listenOn) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return;
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        if (listenOn) ::listen(fd_, 16);
    }
    ~Socket() { Close(); }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = -1;
};

/// A port where nothing listens: connecting is refused.
inline int RefusedPort() {
    Socket s(false);  // bound, not listening: the kernel refuses connections while it is held
    return s.port();  // closed on return; the port stays free for the test's short life
}

/// A socket that completes the TCP handshake (kernel backlog) but never reads or answers.
class SilentPeer {
public:
    SilentPeer() : socket_(true) {}
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(socket_.port()) + path;
    }

private:
    Socket socket_;
};

/// Sets `flag` when destroyed: declared after the server, it releases the server's stalled
/// handlers before the server waits for them.
class StopOnExit {
public:
    explicit StopOnExit(std::atomic<bool>& flag) : flag_(flag) {}
    ~StopOnExit() { flag_ = true; }
    StopOnExit(const StopOnExit&) = delete;
    StopOnExit& operator=(const StopOnExit&) = delete;

private:
    std::atomic<bool>& flag_;
};

/// How a trickled reply arrives.
struct TricklePace {
    size_t chunkBytes = 512;
    double intervalSeconds = 0.1;  ///< pause after each chunk
    /// Once this many bytes are out, nothing more is sent (a stalled link); 0: never stalls.
    size_t stallAfterBytes = 0;
};

/// Serve `body` (with its Content-Length) `pace.chunkBytes` at a time. A stalled reply holds its
/// handler thread until `stop` is set or 30 s have passed (the server cannot see that the client
/// gave up): raise `stop` before the server goes, see StopOnExit.
inline void Trickle(httplib::Response& res, std::string body, TricklePace pace,
                    const std::atomic<bool>* stop = nullptr, const char* type = "application/octet-stream") {
    const size_t total = body.size();
    res.set_content_provider(
        total, type,
        [body = std::move(body), pace, stop](size_t offset, size_t length, httplib::DataSink& sink) {
            auto stopped = [stop] { return stop && stop->load(); };
            if (pace.stallAfterBytes > 0 && offset >= pace.stallAfterBytes) {
                for (int i = 0; i < 1500 && !stopped(); ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                return false;
            }
            size_t n = std::min(length, pace.chunkBytes);
            if (pace.stallAfterBytes > 0) n = std::min(n, pace.stallAfterBytes - offset);
            if (!sink.write(body.data() + offset, n)) return false;
            std::this_thread::sleep_for(std::chrono::duration<double>(pace.intervalSeconds));
            return !stopped();
        });
}

}  // namespace testpeer
