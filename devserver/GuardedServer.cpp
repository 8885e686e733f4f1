#include "devserver/GuardedServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>

namespace devsrv {

namespace {

using Clock = std::chrono::steady_clock;

// Polls wake at least this often, so a stopping server ends its connections quickly.
constexpr int kSliceMs = 100;
// An answer up to this size goes out in one write; a larger body is sent as it comes.
constexpr size_t kWriteBuffer = 64 * 1024;

Clock::time_point After(double seconds) {
    return Clock::now() + std::chrono::microseconds(static_cast<long long>(seconds * 1e6));
}

int MsUntil(Clock::time_point t) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(ms, 0, kSliceMs));
}

void Address(int fd, bool peer, std::string& ip, int& port) {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    int rc = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&a), &len)
                  : ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ip.clear();
    port = -1;
    if (rc != 0) return;
    char buf[INET6_ADDRSTRLEN] = {};
    if (a.ss_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&a);
        ::inet_ntop(AF_INET, &v4->sin_addr, buf, sizeof buf);
        port = ntohs(v4->sin_port);
    } else if (a.ss_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&a);
        ::inet_ntop(AF_INET6, &v6->sin6_addr, buf, sizeof buf);
        port = ntohs(v6->sin6_port);
    }
    ip = buf;
}

enum class Fault { None, Slow, HeadTooLarge, Closed };

// One connection: buffered reads under the request's deadline and head limits, buffered writes.
class GuardedStream final : public httplib::Stream {
public:
    GuardedStream(int fd, const ConnectionLimits& limits, const std::atomic<socket_t>& listener)
        : fd_(fd), limits_(limits), listener_(listener) {}

    /// Wait up to the idle time for the next request's first byte.
    bool WaitForRequest() {
        if (inPos_ < inLen_) return true;
        if (!Flush()) return false;
        auto until = After(limits_.idleSeconds);
        for (;;) {
            if (Stopping()) return false;
            pollfd p{fd_, POLLIN, 0};
            int n = ::poll(&p, 1, MsUntil(until));
            if (n > 0) return true;
            if (n < 0 && errno != EINTR) return false;
            if (Clock::now() >= until) return false;
        }
    }

    /// A new request starts: its deadline runs from now and its head is counted afresh.
    void BeginRequest() {
        deadline_ = After(limits_.requestSeconds);
        inHead_ = true;
        headBytes_ = 0;
        headLines_ = 0;
        tail_ = 0;
    }

    Fault fault() const { return fault_; }

    bool Flush() {
        size_t sent = 0;
        bool ok = SendAll(out_.data(), out_.size(), sent);
        out_.clear();
        return ok;
    }

    /// After a fault: the status line and a closed connection, however much the client still sends.
    void SendFault(int status, const char* text) {
        std::string reply =
            "HTTP/1.1 " + std::to_string(status) + " " + text +
            "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(strlen(text) + 1) +
            "\r\nConnection: close\r\n\r\n" + text + "\n";
        out_.clear();
        size_t sent = 0;
        SendAll(reply.data(), reply.size(), sent);
    }

    bool is_readable() const override { return inPos_ < inLen_ || WaitReadable(); }

    // Writes are buffered and sent under their own deadline.
    bool is_writable() const override { return fault_ == Fault::None; }

    ssize_t read(char* ptr, size_t size) override {
        if (fault_ != Fault::None) return -1;
        if (inPos_ == inLen_ && !Fill()) return -1;
        size_t n = std::min(size, inLen_ - inPos_);
        if (inHead_) n = CountHead(n);
        if (fault_ != Fault::None) return -1;
        std::copy(in_ + inPos_, in_ + inPos_ + n, ptr);
        inPos_ += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        // After a fault the library still writes its own error reply: ours goes out instead.
        if (fault_ != Fault::None) return static_cast<ssize_t>(size);
        if (out_.size() + size <= kWriteBuffer) {
            out_.append(ptr, size);
            return static_cast<ssize_t>(size);
        }
        if (!Flush()) return -1;
        size_t sent = 0;
        if (!SendAll(ptr, size, sent)) return -1;
        return static_cast<ssize_t>(size);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { Address(fd_, true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { Address(fd_, false, ip, port); }
    socket_t socket() const override { return fd_; }

private:
    bool Stopping() const { return listener_.load() == INVALID_SOCKET; }

    bool WaitReadable() const {
        for (;;) {
            if (Stopping()) return false;
            pollfd p{fd_, POLLIN, 0};
            int n = ::poll(&p, 1, MsUntil(deadline_));
            if (n > 0) return true;
            if (n < 0 && errno != EINTR) return false;
            if (Clock::now() >= deadline_) return false;
        }
    }

    bool Fill() {
        // An answer the client waits for before it sends more (100-continue) must not sit here.
        if (!out_.empty() && !Flush()) return false;
        for (;;) {
            ssize_t n = ::recv(fd_, in_, sizeof in_, MSG_DONTWAIT);
            if (n > 0) {
                inPos_ = 0;
                inLen_ = static_cast<size_t>(n);
                return true;
            }
            if (n == 0) {
                fault_ = Fault::Closed;
                return false;
            }
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                fault_ = Fault::Closed;
                return false;
            }
            if (!WaitReadable()) {
                fault_ = Stopping() || Clock::now() < deadline_ ? Fault::Closed : Fault::Slow;
                return false;
            }
        }
    }

    // The library reads the head a byte at a time: count it until the blank line that ends it.
    size_t CountHead(size_t n) {
        for (size_t i = 0; i < n; ++i) {
            char c = in_[inPos_ + i];
            tail_ = (tail_ << 8) | static_cast<unsigned char>(c);
            if (++headBytes_ > limits_.maxHeadBytes) {
                fault_ = Fault::HeadTooLarge;
                return i;
            }
            if (c != '\n') continue;
            if ((tail_ & 0xffffffffu) == 0x0d0a0d0au) {
                inHead_ = false;
                return i + 1;
            }
            if (++headLines_ > limits_.maxHeaderLines + 1) {
                fault_ = Fault::HeadTooLarge;
                return i;
            }
        }
        return n;
    }

    bool SendAll(const char* data, size_t size, size_t& sent) {
        auto until = After(limits_.writeSeconds);
        while (sent < size) {
            ssize_t n = ::send(fd_, data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                sent += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
            if (Stopping() || Clock::now() >= until) return false;
            pollfd p{fd_, POLLOUT, 0};
            ::poll(&p, 1, MsUntil(until));
        }
        return true;
    }

    int fd_;
    const ConnectionLimits& limits_;
    const std::atomic<socket_t>& listener_;
    char in_[16 * 1024];
    size_t inPos_ = 0, inLen_ = 0;
    std::string out_;
    Clock::time_point deadline_ = Clock::now();
    bool inHead_ = false;
    size_t headBytes_ = 0, headLines_ = 0;
    uint32_t tail_ = 0;
    Fault fault_ = Fault::None;
};

// After a refusal, close without a reset that would destroy the answer just sent: stop writing,
// read (and drop) a little of what the client is still sending, then close.
void LingeringClose(int fd) {
    ::shutdown(fd, SHUT_WR);
    char sink[4096];
    size_t dropped = 0;
    auto until = After(0.5);
    while (dropped < 256 * 1024 && Clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, MsUntil(until)) <= 0) break;
        ssize_t n = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
        if (n <= 0) break;
        dropped += static_cast<size_t>(n);
    }
    ::close(fd);
}

}  // namespace

bool GuardedServer::SetBacklog(int backlog) {
    socket_t fd = svr_sock_.load();
    return fd != INVALID_SOCKET && ::listen(fd, backlog) == 0;
}

bool GuardedServer::process_and_close_socket(socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    GuardedStream stream(sock, limits_, svr_sock_);
    bool ok = true, refused = false;
    while (stream.WaitForRequest()) {
        stream.BeginRequest();
        bool closed = false;
        ok = process_request(stream, false, closed, nullptr);
        if (stream.fault() == Fault::Slow) {
            ++slow_;
            stream.SendFault(408, "Request Timeout");
            refused = true;
            break;
        }
        if (stream.fault() == Fault::HeadTooLarge) {
            ++oversized_;
            stream.SendFault(431, "Request Header Fields Too Large");
            refused = true;
            break;
        }
        if (!stream.Flush() || !ok || closed || stream.fault() != Fault::None) break;
    }
    if (refused) {
        LingeringClose(sock);
    } else {
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
    }
    return ok;
}

}  // namespace devsrv
