// The dev server's connection limits, met by clients that misbehave on purpose over raw sockets.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "devserver/DevServer.h"
#include "devserver/tests/StoreFixture.h"

namespace {

constexpr int kWorkers = 8;

/// An open connection to the server, closed at destruction.
class Socket {
public:
    explicit Socket(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    bool ok() const { return fd_ >= 0; }
    /// Send all of `data`; false once the server has closed the connection.
    bool Send(const std::string& data) const {
        size_t sent = 0;
        while (sent < data.size()) {
            ssize_t n = ::send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }
    /// What the server answers within `seconds`, up to its closing the connection.
    std::string Reply(double seconds) const {
        std::string out;
        auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
        char buf[4096];
        while (std::chrono::steady_clock::now() < until) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) break;
            out.append(buf, static_cast<size_t>(n));
        }
        return out;
    }

private:
    int fd_;
};

long ResidentKiB() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

/// The backlog of the TCP socket listening on loopback `port`, as the kernel reports it (for a
/// listening socket, sock_diag's write queue field is its backlog); -1 when not found.
long ListenBacklog(int port) {
    int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0) return -1;
    struct {
        nlmsghdr nlh;
        inet_diag_req_v2 req;
    } msg{};
    msg.nlh.nlmsg_len = sizeof msg;
    msg.nlh.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    msg.nlh.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    msg.req.sdiag_family = AF_INET;
    msg.req.sdiag_protocol = IPPROTO_TCP;
    msg.req.idiag_states = 1u << TCP_LISTEN;
    long backlog = -1;
    if (::send(fd, &msg, sizeof msg, 0) == static_cast<ssize_t>(sizeof msg)) {
        alignas(nlmsghdr) char buf[32768];
        for (bool done = false; !done;) {
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            for (auto* h = reinterpret_cast<nlmsghdr*>(buf); NLMSG_OK(h, static_cast<unsigned>(n));
                 h = NLMSG_NEXT(h, n)) {
                if (h->nlmsg_type == NLMSG_DONE || h->nlmsg_type == NLMSG_ERROR) {
                    done = true;
                    break;
                }
                auto* d = static_cast<inet_diag_msg*>(NLMSG_DATA(h));
                if (ntohs(d->id.idiag_sport) == port) backlog = d->idiag_wqueue;
            }
        }
    }
    ::close(fd);
    return backlog;
}

class LimitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        devsrv::ServerConfig c;
        c.port = 0;
        c.campaignsPath = STRAPGO_DEVSERVER_DIR "/campaigns.json";
        c.remoteConfigPath = dir.Path("remote.json");
        c.threads = kWorkers;
        c.limits.requestSeconds = 1;
        std::string error;
        auto store = devsrv::OpenStore(dir.Path("events.sqlite"), error);
        ASSERT_TRUE(store) << error;
        server = std::make_unique<devsrv::DevServer>(c, std::move(store));
        ASSERT_TRUE(server->Start(error)) << error;
        head = "GET /api/stats HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server->port()) + "\r\n";
    }
    devtest::TempDir dir;
    std::unique_ptr<devsrv::DevServer> server;
    std::string head;
};

TEST_F(LimitsTest, SlowSendersAreCutOffAndEveryoneElseIsStillServed) {
    // More slow senders than workers, each a byte every 300 ms: without a deadline for the whole
    // request they would hold every worker for as long as they kept sending.
    std::vector<std::unique_ptr<Socket>> slow;
    for (int i = 0; i < kWorkers + 4; ++i) {
        slow.push_back(std::make_unique<Socket>(server->port()));
        ASSERT_TRUE(slow.back()->ok());
    }
    std::atomic<bool> done{false};
    std::thread sender([&] {
        for (size_t i = 0; i < head.size() && !done; ++i) {
            for (auto& s : slow) s->Send(head.substr(i, 1));
            for (int k = 0; k < 6 && !done; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    httplib::Client client("127.0.0.1", server->port());
    client.set_read_timeout(10, 0);
    client.set_connection_timeout(10, 0);
    auto r = client.Get("/api/stats");
    done = true;
    sender.join();
    ASSERT_TRUE(r) << "a normal request waited behind the slow senders";
    EXPECT_EQ(r->status, 200);
    for (auto& s : slow) EXPECT_EQ(s->Reply(3).rfind("HTTP/1.1 408", 0), 0u);
    EXPECT_EQ(server->slowRequestsCut(), kWorkers + 4);
}

TEST_F(LimitsTest, TheListenBacklogFitsTheWorkers) {
    if (std::getenv("STRAPGO_EMULATED")) GTEST_SKIP() << "qemu-user does not carry sock_diag's netlink";
    // The library listens with 5: a burst of connections would wait out SYN retries.
    EXPECT_EQ(ListenBacklog(server->port()), kWorkers);
}

TEST_F(LimitsTest, HeadsOverTheLimitsAreRefusedWith431) {
    struct Case {
        const char* what;
        std::string headers;
        const char* status;
    } cases[] = {
        // With Host and Connection: 100 header lines in all, then 101.
        {"100 header lines",
         [] {
             std::string h;
             for (int i = 0; i < 98; ++i) h += "X-Line-" + std::to_string(i) + ": a\r\n";
             return h;
         }(),
         "HTTP/1.1 200"},
        {"101 header lines",
         [] {
             std::string h;
             for (int i = 0; i < 99; ++i) h += "X-Line-" + std::to_string(i) + ": a\r\n";
             return h;
         }(),
         "HTTP/1.1 431"},
        {"bare line feeds", std::string(200, '\n'), "HTTP/1.1 431"},
        {"one line of 70 KiB", "X-Big: " + std::string(70 * 1024, 'a') + "\r\n", "HTTP/1.1 431"},
    };
    for (const Case& c : cases) {
        Socket s(server->port());
        ASSERT_TRUE(s.ok());
        s.Send(head + c.headers + "Connection: close\r\n\r\n");
        EXPECT_EQ(s.Reply(3).rfind(c.status, 0), 0u) << c.what;
    }
}

TEST_F(LimitsTest, EndlessHeaderLinesCostNoMemory) {
    // 300 MiB of header lines from one client: the server stops reading after its head limit, so
    // the sender soon finds the connection closed and the server's memory does not grow with it.
    long before = ResidentKiB();
    Socket s(server->port());
    ASSERT_TRUE(s.ok());
    ASSERT_TRUE(s.Send(head));
    const std::string line = "X-Filler: " + std::string(1014, 'a') + "\r\n";  // 1 KiB
    std::string chunk;
    for (int i = 0; i < 256; ++i) chunk += line;  // 256 KiB
    size_t sent = 0;
    while (sent < 300u * 1024 * 1024 && s.Send(chunk)) sent += chunk.size();
    long after = ResidentKiB();
    EXPECT_LT(sent, 64u * 1024 * 1024) << "the server went on reading header lines";
    EXPECT_LT(after - before, 32 * 1024) << "resident memory grew by " << (after - before) << " KiB";
    EXPECT_GE(server->oversizedHeadsCut(), 1);
}

}  // namespace
