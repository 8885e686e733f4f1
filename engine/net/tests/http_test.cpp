/*
 * Exercises the HTTP client against real sockets on loopback: a cpp-httplib server, a port that
 * refuses, and a peer that never answers. Test code makes requests from the main thread, the
 * server's handlers record what reached them on their own threads, and WaitAll or Poll then
 * delivers the results back on the main thread. The records are shared between those threads and
 * guarded by a mutex, which must be free while a request is in flight because the handlers need
 * it. Timing tests accept a window around each limit, so the options and the server's pacing have
 * to be changed together.
 */
#include "engine/net/Http.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/tests/TestServer.h"

namespace {

using eng::Http;
using eng::HttpOptions;
using eng::HttpResponse;

// Limits short enough that a hung request fails by itself, at 5 s, well before the 15 s that
// Finish waits. They do not shorten GetBytes, which keeps its default media limit of 120 s.
HttpOptions FastOptions() {
    HttpOptions o;
    o.connectTimeoutSeconds = 2;
    o.timeoutSeconds = 5;
    return o;
}

std::string AllByteValues(size_t n) {
    std::string s(n, '\0');
    // 7 shares no factor with 256, so each run of 256 bytes holds every value once: 0, 7, 14 and
    // so on, wrapping from 252 to 3. A few hundred bytes therefore include NUL, CR, LF and the
    // high bytes.
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 % 256);
    return s;
}

std::string Gzip(const std::string& data) {
    z_stream z{};
    // Window bits 31 is 15 (a 32 KB window) plus 16, which makes zlib write a gzip header and
    // trailer instead of its own.
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, data.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    // One call is enough because the buffer was sized from deflateBound; a smaller one would need
    // a loop until Z_STREAM_END.
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Gives each test a fresh server, client and set of records. The handlers capture this fixture, so
// the members they touch must outlive the server's threads.
class HttpTest : public ::testing::Test {
protected:
    HttpTest() {
        // The server closes a connection after this many requests. It must stay above the number
        // SequentialRequestsReuseOneConnection sends, or a second connection would appear there.
        server->set_keep_alive_max_count(100);
        server->Get("/hello", [this](const httplib::Request& req, httplib::Response& res) {
            Hit(req);
            res.set_content("hello world", "text/plain");
        });
        server->Get(R"(/status/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            Hit(req);
            res.status = std::stoi(req.matches[1]);
            res.set_content("status body", "text/plain");
        });
        server->Get(R"(/echo/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            Hit(req);
            res.set_content("reply " + std::string(req.matches[1]), "text/plain");
        });
        server->Get(R"(/bytes/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            Hit(req);
            res.set_content(AllByteValues(std::stoul(req.matches[1])), "application/octet-stream");
        });
        server->Get(R"(/chunked/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            Hit(req);
            size_t total = std::stoul(req.matches[1]);
            res.set_chunked_content_provider("application/octet-stream",
                                             [total](size_t offset, httplib::DataSink& sink) {
                                                 // With no Content-Length, done() is what marks the
                                                 // end of the body. For a total of 9000 the parts are
                                                 // 17 of 512 bytes and one of 296, then the call at
                                                 // offset 9000 ends it.
                                                 if (offset >= total) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 std::string part(std::min<size_t>(512, total - offset), 'x');
                                                 return sink.write(part.data(), part.size());
                                             });
        });
        server->Get("/gzip-bomb", [this](const httplib::Request& req, httplib::Response& res) {
            Hit(req);
            res.set_header("Content-Encoding", "gzip");
            res.set_content(Gzip(std::string(size_t{4} << 20, '\0')), "application/octet-stream");
        });
        server->Get("/redirect", [this](const httplib::Request& req, httplib::Response& res) {
            Hit(req);
            // set_redirect answers 302 unless told otherwise, so the GET routes here redirect with
            // 302.
            res.set_redirect("/hello");
        });
        server->Get("/loop", [this](const httplib::Request& req, httplib::Response& res) {
            Hit(req);
            res.set_redirect("/loop");
        });
        server->Post("/loop", [this](const httplib::Request& req, httplib::Response& res) {
            Hit(req);
            // 307 asks the client to repeat the POST with its body, so each leg comes back to this
            // handler.
            res.set_redirect("/loop", 307);
        });
        server->Get("/to-file", [this](const httplib::Request& req, httplib::Response& res) {
            Hit(req);
            res.set_redirect("file:///etc/passwd");
        });
        // POST /redirect/<status>?to=<url>: a redirect reply of that status to that URL.
        server->Post(R"(/redirect/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            Hit(req);
            // The server has already percent-decoded the "to" parameter, so it goes into Location
            // as the plain URL.
            res.set_redirect(req.get_param_value("to"), std::stoi(req.matches[1]));
        });
        server->Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
            Hit(req);
            // Taken only after Hit has returned: Hit locks the same non-recursive mutex, so
            // calling it under this lock would deadlock.
            std::lock_guard lock(mutex);
            lastRequest = req;
            res.set_content(req.body, "application/octet-stream");
        });
    }

    // Runs on the server's threads. The remote port identifies the client's socket, so the size of
    // the set tells how many different connections were used.
    void Hit(const httplib::Request& req) {
        std::lock_guard lock(mutex);
        ++hits;
        remotePorts.insert(req.remote_port);
    }
    // Locks the mutex itself; a test that already holds it must read `hits` directly.
    int Hits() {
        std::lock_guard lock(mutex);
        return hits;
    }

    // Waits for every open request of `client`, not just this one, and its callbacks have run by
    // the time it returns. The checks are non-fatal, so after a timeout the caller gets the
    // default response (status 0, not ok). Never call it with the mutex held: the handlers would
    // block on it and the request could not finish.
    HttpResponse Finish(Http& client, const eng::HttpHandle& request) {
        EXPECT_TRUE(client.WaitAll(15));
        EXPECT_TRUE(request->done());
        return request->response();
    }

    // Declared before the server so that they outlive its handler threads.
    std::mutex mutex;
    int hits = 0;
    std::set<int> remotePorts;
    httplib::Request lastRequest;
    testpeer::Server server;
    // Last member, so destroyed first: its pooled keep-alive connections close before the server
    // waits for its handler threads.
    Http http{FastOptions()};
};

TEST_F(HttpTest, GetDeliversBodyStatusAndTypeOnPollOnly) {
    int calls = 0;
    HttpResponse seen;
    auto request = http.Get(server.Url("/hello"), [&](const HttpResponse& r) {
        ++calls;
        seen = r;
    });
    EXPECT_FALSE(request->done());
    EXPECT_EQ(calls, 0);
    // The transfer finishes on the worker; nothing reaches the handle until the main thread polls.
    for (int i = 0; i < 200 && Hits() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The hit is counted before the reply is sent, so this pause gives the worker time to receive
    // the whole reply. Without it the checks below could pass merely because the transfer was
    // still running.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(request->done());
    EXPECT_EQ(calls, 0);

    HttpResponse r = Finish(http, request);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(r.transportOk);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "hello world");
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.contentType, "text/plain");
    EXPECT_EQ(seen.body, "hello world");
    EXPECT_EQ(http.PendingCount(), 0u);
}

// An error status is still a complete reply: transportOk is true and the body is kept, while ok()
// is false and the error text names the status.
TEST_F(HttpTest, ErrorStatusesArriveWithStatusBodyAndText) {
    for (int status : {400, 404, 500, 503}) {
        SCOPED_TRACE(status);
        HttpResponse r = Finish(http, http.Get(server.Url("/status/" + std::to_string(status))));
        EXPECT_TRUE(r.transportOk);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.status, status);
        EXPECT_EQ(r.body, "status body");
        EXPECT_EQ(r.error, "HTTP " + std::to_string(status));
    }
    // 204 lies in the 2xx range, so a reply without content still counts as ok and carries no
    // error text.
    HttpResponse noContent = Finish(http, http.Get(server.Url("/status/204")));
    EXPECT_TRUE(noContent.ok());
    EXPECT_EQ(noContent.error, "");
}

TEST_F(HttpTest, FormPostSendsFieldsInOrderAndEscaped) {
    // Covers a space, both separators, a UTF-8 key, a repeated key and an empty value. The space
    // must become %20 and not "+", "ü" becomes its two bytes %C3%BC, and the second "alpha" must
    // be kept rather than merged.
    eng::FormFields fields = {
        {"zeta", "1 2"}, {"alpha", "x&y=z"}, {"\xC3\xBC", "%+/?"}, {"alpha", "dup"}, {"empty", ""}};
    HttpResponse r = Finish(http, http.PostForm(server.Url("/echo"), fields));
    ASSERT_TRUE(r.ok()) << r.error;
    // Locked only after Finish, since the /echo handler needs the mutex to store the request.
    std::lock_guard lock(mutex);
    EXPECT_EQ(lastRequest.method, "POST");
    EXPECT_EQ(lastRequest.get_header_value("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(lastRequest.body, "zeta=1%202&alpha=x%26y%3Dz&%C3%BC=%25%2B%2F%3F&alpha=dup&empty=");
    // The server decodes the same values back.
    EXPECT_EQ(lastRequest.get_param_value("zeta"), "1 2");
    // The index picks among repeated keys in the order they arrived, so this also proves that the
    // two "alpha" fields kept their order.
    EXPECT_EQ(lastRequest.get_param_value("alpha", 0), "x&y=z");
    EXPECT_EQ(lastRequest.get_param_value("alpha", 1), "dup");
    EXPECT_EQ(lastRequest.get_param_value("\xC3\xBC"), "%+/?");
}

TEST_F(HttpTest, RawPostSendsExactBytesAndHeaders) {
    std::string body = AllByteValues(3000);  // NULs and high bytes included, above curl's Expect threshold
    eng::HttpHeaders headers = {{"Content-Type", "application/json"}, {"X-Token", "abc 123"}};
    HttpResponse r = Finish(http, http.PostRaw(server.Url("/echo"), body, headers));
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.body, body);
    std::lock_guard lock(mutex);
    EXPECT_EQ(lastRequest.body, body);
    EXPECT_EQ(lastRequest.get_header_value("Content-Type"), "application/json");
    EXPECT_EQ(lastRequest.get_header_value("X-Token"), "abc 123");
    // With an Expect header curl holds the body back until the server answers 100 or a wait runs
    // out, which would delay such posts.
    EXPECT_FALSE(lastRequest.has_header("Expect"));
}

// curl on its own labels a POST body as a urlencoded form, so the octet-stream default has to be
// set by the client.
TEST_F(HttpTest, RawPostWithoutContentTypeSendsOctetStream) {
    HttpResponse r = Finish(http, http.PostRaw(server.Url("/echo"), "{}", {}));
    ASSERT_TRUE(r.ok()) << r.error;
    std::lock_guard lock(mutex);
    EXPECT_EQ(lastRequest.get_header_value("Content-Type"), "application/octet-stream");
}

TEST_F(HttpTest, RejectedRequestsFailWithoutTouchingTheNetwork) {
    struct Case {
        const char* name;
        // Deferred so that each request is made inside the loop, one at a time. Made up front, all
        // five would be delivered by the first Poll and its count of 1 would be wrong.
        std::function<eng::HttpHandle()> make;
        std::string error;
    };
    const std::string scheme = "unsupported URL (only http and https are allowed)";
    std::vector<Case> cases = {
        {"file", [&] { return http.Get("file:///etc/passwd"); }, scheme},
        {"ftp", [&] { return http.GetBytes("ftp://127.0.0.1/x"); }, scheme},
        {"empty", [&] { return http.Get(""); }, scheme},
        {"header injection",
         [&] {
             // Sent as is, the CR LF would end the X-A line and turn the rest into a second
             // header, X-Evil.
             return http.PostRaw(server.Url("/echo"), "x", {{"X-A", "a\r\nX-Evil: 1"}});
         },
         "invalid header"},
        {"bad header name",
         [&] {
             // A space is not allowed in a header name.
             return http.PostRaw(server.Url("/echo"), "x", {{"X A", "b"}});
         },
         "invalid header"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto request = c.make();
        // Even a request refused at once is delivered through Poll, so its callback would never
        // run inside the call that made it.
        EXPECT_EQ(http.Poll(), 1u);  // already finished: no transfer was made
        ASSERT_TRUE(request->done());
        EXPECT_FALSE(request->response().transportOk);
        EXPECT_EQ(request->response().error, c.error);
    }
    // The two header cases name a live route, so a request that slipped through would be counted
    // here.
    EXPECT_EQ(Hits(), 0);
}

TEST_F(HttpTest, ConnectionRefusedIsATransportErrorWithText) {
    int port = testpeer::RefusedPort();
    HttpResponse r = Finish(http, http.Get("http://127.0.0.1:" + std::to_string(port) + "/x"));
    EXPECT_FALSE(r.transportOk);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.status, 0);
    // Leaves out the first letter so that both "Connect" and "connect" match; the exact wording
    // comes from curl.
    EXPECT_NE(r.error.find("onnect"), std::string::npos) << r.error;
}

TEST(HttpTimeoutTest, SilentServerEndsWithinTheTotalTimeLimit) {
    testpeer::SilentPeer peer;
    HttpOptions o;
    o.connectTimeoutSeconds = 1;
    // The kernel completes the handshake for the silent peer, so the connect limit is met and it
    // is this total limit that must end the request.
    o.timeoutSeconds = 0.5;
    Http http(o);
    auto start = std::chrono::steady_clock::now();
    auto request = http.Get(peer.Url("/never"));
    ASSERT_TRUE(http.WaitAll(10));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(request->response().transportOk);
    EXPECT_NE(request->response().error.find("timed out"), std::string::npos) << request->response().error;
    EXPECT_LT(seconds, 5.0);  // bounded by the limit, not by the peer
}

// A request may take less than the client's total limit (the tracker's first event, after its
// wait for the country), never more.
TEST(HttpTimeoutTest, ARawPostsOwnLimitShortensTheTotalOneOnly) {
    testpeer::SilentPeer peer;
    HttpOptions o;
    o.connectTimeoutSeconds = 1;
    o.timeoutSeconds = 1.5;
    Http http(o);
    // An own limit of 0.3 s must end the request well before the total 1.5 s, hence a maximum of
    // 1.2. Zero means no limit of its own, and 60 is cut down to the total, so both must last
    // about 1.5 s; their minimum of 1.4 shows they were not ended early.
    struct Case {
        double own;
        double minSeconds, maxSeconds;
    } cases[] = {{0.3, 0.25, 1.2}, {0, 1.4, 3.5}, {60, 1.4, 3.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.own);
        auto start = std::chrono::steady_clock::now();
        auto request = http.PostRaw(peer.Url("/prod"), "{}", {}, {}, c.own);
        ASSERT_TRUE(http.WaitAll(10));
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_NE(request->response().error.find("timed out"), std::string::npos)
            << request->response().error;
        EXPECT_GE(seconds, c.minSeconds);
        EXPECT_LE(seconds, c.maxSeconds);
    }
}

// A video over a weak link takes longer than any API call may, yet it arrives while its bytes keep
// coming; one whose bytes stop coming is given up on, and no download runs past the media cap.
TEST(HttpMediaLimitsTest, SlowMediaArrivesStalledAndEndlessOnesAreCutOff) {
    // `stop` and `body` are declared before the server because its handlers refer to them until
    // its threads have ended.
    std::atomic<bool> stop{false};
    const std::string body = AllByteValues(6000);
    testpeer::Server server;
    testpeer::StopOnExit release(stop);
    server->Get("/steady", [&](const httplib::Request&, httplib::Response& res) {
        testpeer::Trickle(res, body, {500, 0.2}, &stop);  // 2.5 KB/s, 2.4 s in all
    });
    server->Get("/stalls", [&](const httplib::Request&, httplib::Response& res) {
        testpeer::Trickle(res, body, {500, 0.05, 1000}, &stop);  // 1000 bytes, then nothing
    });
    server->Get("/endless", [&](const httplib::Request&, httplib::Response& res) {
        testpeer::Trickle(res, AllByteValues(1 << 20), {1000, 0.1}, &stop);  // 10 KB/s for 100 s
    });
    HttpOptions o;
    o.connectTimeoutSeconds = 1;
    o.timeoutSeconds = 0.5;  // every other request
    // Lies between the 2.4 s that /steady needs and the 100 s or so of /endless. Both send faster
    // than 1024 bytes per second, so the stall check spares them and this limit alone separates
    // them.
    o.mediaTimeoutSeconds = 4;
    o.mediaMinBytesPerSecond = 1024;
    // /stalls has sent its 1000 bytes after about 0.1 s. Its average then drops below the minimum
    // and must stay there for this long, so it ends well before the 4 s media limit.
    o.mediaStallSeconds = 1;
    Http http(o);
    struct Case {
        std::string path;
        bool media;
        bool ok;
        double minSeconds, maxSeconds;
        std::string error;  // a part of the error text
    };
    const Case cases[] = {
        {"/steady", true, true, 2.0, 3.9, ""},
        {"/steady", false, false, 0.4, 1.5, "timed out"},  // not a media download: the total limit
        {"/stalls", true, false, 0.9, 3.5, "too slow"},
        {"/endless", true, false, 3.9, 6.0, "timed out"},
    };
    using SteadyClock = std::chrono::steady_clock;
    // One start time serves all four requests, which run side by side; the test lasts about as
    // long as the slowest instead of the sum.
    const auto start = SteadyClock::now();
    // Starts at -1 so that a callback that never ran fails the minimum time check.
    std::vector<double> took(std::size(cases), -1);
    std::vector<eng::HttpHandle> requests;
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The time is taken in the callback because WaitAll returns only after the slowest
        // request. `i` is captured by value, as the loop variable changes before delivery.
        auto done = [&took, &start, i](const HttpResponse&) {
            took[i] = std::chrono::duration<double>(SteadyClock::now() - start).count();
        };
        const Case& c = cases[i];
        requests.push_back(c.media ? http.GetBytes(server.Url(c.path), done)
                                   : http.Get(server.Url(c.path), done));
    }
    ASSERT_TRUE(http.WaitAll(15));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.path + (c.media ? " media" : " plain"));
        const HttpResponse& r = requests[i]->response();
        EXPECT_EQ(r.ok(), c.ok) << r.error;
        if (c.ok) {
            EXPECT_EQ(r.body, body);
        }
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        EXPECT_GE(took[i], c.minSeconds);
        EXPECT_LE(took[i], c.maxSeconds);
    }
}

TEST_F(HttpTest, OfflineFailsEveryRequestAtOnce) {
    http.SetReachability(eng::Reachability::Offline);
    EXPECT_FALSE(http.IsReachable());
    std::vector<eng::HttpHandle> requests = {
        http.Get(server.Url("/hello")), http.PostForm(server.Url("/echo"), {{"a", "b"}}),
        http.PostRaw(server.Url("/echo"), "x", {}), http.GetBytes(server.Url("/bytes/10"))};
    int callbacks = 0;
    requests.push_back(http.Get(server.Url("/hello"), [&](const HttpResponse& r) {
        ++callbacks;
        EXPECT_EQ(r.error, "offline");
    }));
    // One Poll delivers all five, with no waiting: nothing was handed to the network.
    EXPECT_EQ(http.Poll(), requests.size());
    for (auto& request : requests) {
        ASSERT_TRUE(request->done());
        EXPECT_FALSE(request->response().transportOk);
        EXPECT_EQ(request->response().error, "offline");
    }
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(Hits(), 0);

    // The same client must recover: going offline fails the requests made meanwhile, but leaves
    // later ones usable.
    http.SetReachability(eng::Reachability::Online);
    EXPECT_TRUE(http.IsReachable());
    EXPECT_TRUE(Finish(http, http.Get(server.Url("/hello"))).ok());
}

TEST(HttpReachabilityTest, ParsesSettingsText) {
    EXPECT_EQ(eng::ParseReachability("auto"), eng::Reachability::Auto);
    EXPECT_EQ(eng::ParseReachability("online"), eng::Reachability::Online);
    EXPECT_EQ(eng::ParseReachability("offline"), eng::Reachability::Offline);
    // Matching is exact, so a capital letter gives nullopt rather than a guess.
    EXPECT_EQ(eng::ParseReachability("Offline"), std::nullopt);
    EXPECT_EQ(eng::ParseReachability(""), std::nullopt);
    HttpOptions o;
    o.reachability = eng::Reachability::Offline;
    // The setting in the options must apply from construction, without a call to SetReachability.
    Http http(o);
    EXPECT_FALSE(http.IsReachable());
}

// The cap is inclusive: 1024 bytes pass under a cap of 1024. For /chunked/9000 the first 16 parts
// of 512 bytes fill the media cap of 8192 exactly, and the next one breaks it.
TEST_F(HttpTest, ReplyBodiesAreCapped) {
    HttpOptions o = FastOptions();
    o.maxBodyBytes = 1024;
    o.maxMediaBytes = 8192;
    Http capped(o);
    const std::string over = "response body exceeds 1024 bytes";
    struct Case {
        std::string path;
        bool media;
        bool ok;
        std::string error;
    };
    std::vector<Case> cases = {
        {"/bytes/1024", false, true, ""},       // exactly the cap
        {"/bytes/4096", false, false, over},    // announced by Content-Length
        {"/chunked/4096", false, false, over},  // no length: cut while receiving
        {"/gzip-bomb", false, false, over},     // small on the wire, huge decoded
        {"/bytes/4096", true, true, ""},        // media downloads have their own cap
        {"/chunked/9000", true, false, "response body exceeds 8192 bytes"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.path + (c.media ? " media" : ""));
        auto request = c.media ? capped.GetBytes(server.Url(c.path)) : capped.Get(server.Url(c.path));
        HttpResponse r = Finish(capped, request);
        EXPECT_EQ(r.ok(), c.ok);
        EXPECT_EQ(r.error, c.error);
        // A reply over the cap is a failed transfer, not a shortened one: no partial body may
        // reach the caller, who could take it for the whole.
        if (!c.ok) {
            EXPECT_FALSE(r.transportOk);
            EXPECT_TRUE(r.body.empty());
        }
    }
}

TEST_F(HttpTest, MediaDownloadKeepsEveryByte) {
    // curl hands over a body in pieces of at most 16 KB, so 70000 bytes take at least five and
    // must be joined in order without loss.
    HttpResponse r = Finish(http, http.GetBytes(server.Url("/bytes/70000")));
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.body, AllByteValues(70000));
    EXPECT_EQ(r.contentType, "application/octet-stream");
}

TEST_F(HttpTest, SequentialRequestsReuseOneConnection) {
    constexpr int kRequests = 8;
    // Finish waits for each reply before the next request starts, so the connection is idle and
    // can be reused.
    for (int i = 0; i < kRequests; ++i) {
        HttpResponse r = Finish(http, http.Get(server.Url("/echo/" + std::to_string(i))));
        ASSERT_TRUE(r.ok()) << r.error;
    }
    std::lock_guard lock(mutex);
    // Reads the counter directly because Hits() would lock the mutex this thread already holds.
    EXPECT_EQ(hits, kRequests);
    EXPECT_EQ(remotePorts.size(), 1u);  // every request came over the same client socket
    // The client's own count must agree with the ports the server saw.
    EXPECT_EQ(http.ConnectionsOpened(), 1u);
}

TEST_F(HttpTest, ConcurrentRequestsEachGetTheirOwnReply) {
    // Stays below the 32 threads of the test server, so no request has to queue for a handler.
    constexpr int kRequests = 24;
    // Sized up front because each callback writes to its own index. They run on this thread inside
    // WaitAll, so no lock is needed.
    std::vector<std::string> bodies(kRequests);
    std::vector<eng::HttpHandle> requests;
    for (int i = 0; i < kRequests; ++i)
        requests.push_back(http.Get(server.Url("/echo/" + std::to_string(i)),
                                    [&bodies, i](const HttpResponse& r) { bodies[i] = r.body; }));
    ASSERT_TRUE(http.WaitAll(15));
    for (int i = 0; i < kRequests; ++i) {
        EXPECT_EQ(bodies[i], "reply " + std::to_string(i)) << requests[i]->response().error;
        EXPECT_EQ(requests[i]->response().body, "reply " + std::to_string(i));
    }
}

TEST_F(HttpTest, RedirectsAreFollowedWithinLimitsAndSchemes) {
    HttpResponse followed = Finish(http, http.Get(server.Url("/redirect")));
    EXPECT_TRUE(followed.ok()) << followed.error;
    EXPECT_EQ(followed.body, "hello world");

    HttpResponse loop = Finish(http, http.Get(server.Url("/loop")));
    EXPECT_FALSE(loop.transportOk);
    EXPECT_NE(loop.error.find("redirect"), std::string::npos) << loop.error;
    // The sum is 1 for /redirect, 1 for /hello, then the first /loop request and its maxRedirects
    // repeats: 8 with the default of 5.
    EXPECT_LE(Hits(), 1 + 1 + http.options().maxRedirects + 1);

    // The scheme rule must hold for redirect targets too, not only for the URL the caller gave.
    HttpResponse toFile = Finish(http, http.Get(server.Url("/to-file")));
    EXPECT_FALSE(toFile.transportOk);
    EXPECT_FALSE(toFile.error.empty());
}

// Another host, as far as URLs go: loopback on its own port. Counts whatever reaches it.
struct OtherHost {
    // Atomic because handlers on several server threads raise it while the test reads it; declared
    // first so that it outlives them.
    std::atomic<int> hits{0};
    testpeer::Server server;
    OtherHost() {
        auto count = [this](const httplib::Request&, httplib::Response& res) {
            ++hits;
            res.set_content("other", "text/plain");
        };
        // Catches every path, so a request that wrongly gets here is counted wherever it was
        // aimed.
        server->Get("/.*", count);
        server->Post("/.*", count);
    }
};

TEST_F(HttpTest, PostsFollowOnlyBodyKeepingRedirectsToTheirOwnOrigin) {
    OtherHost other;
    // Reaches the same server and port under another name. Hosts are compared as written, so a
    // POST must not follow a redirect to it.
    const std::string alias = "http://localhost:" + std::to_string(server.port()) + "/echo";
    struct Case {
        int status;
        std::string to;  // where the redirect points
        bool form;       // PostForm instead of PostRaw
        bool followed;   // the body arrived at /echo
        std::string error;
    };
    const std::string refused = ": redirect of a POST not followed";
    const std::vector<Case> cases = {
        {307, "/echo", false, true, ""},
        {308, server.Url("/echo"), false, true, ""},
        {307, "/echo", true, true, ""},
        {307, other.server.Url("/prod"), false, false, "HTTP 307" + refused + " (another host)"},
        {308, other.server.Url("/prod"), true, false, "HTTP 308" + refused + " (another host)"},
        {307, alias, false, false, "HTTP 307" + refused + " (another host)"},
        {302, other.server.Url("/prod"), false, false,
         "HTTP 302" + refused + " (only 307 and 308 keep the body)"},
        {301, "/echo", false, false, "HTTP 301" + refused + " (only 307 and 308 keep the body)"},
        {303, other.server.Url("/prod"), true, false,
         "HTTP 303" + refused + " (only 307 and 308 keep the body)"},
    };
    const std::string body = "{\"TrackerUserIDFA\":\"device-id\"}";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " to " + c.to + (c.form ? " form" : " raw"));
        {
            // Cleared for each case, since a request left from an earlier followed case would look
            // like a body that arrived. The block frees the lock before the new request needs it.
            std::lock_guard lock(mutex);
            lastRequest = {};
        }
        // FormEncode is borrowed to escape a single value: "/echo" becomes "x=%2Fecho", and
        // substr(2) drops the "x=".
        std::string url = server.Url("/redirect/" + std::to_string(c.status)) +
                          "?to=" + eng::FormEncode({{"x", c.to}}).substr(2);
        auto request = c.form ? http.PostForm(url, {{"IDFA", "device-id"}})
                              : http.PostRaw(url, body, {{"Content-Type", "application/json"}});
        HttpResponse r = Finish(http, request);
        EXPECT_EQ(r.ok(), c.followed);
        EXPECT_EQ(r.error, c.error);
        // A redirect that is not followed is delivered as the reply itself, with its own 3xx
        // status.
        if (!c.followed) {
            EXPECT_EQ(r.status, c.status);
        }
        std::lock_guard lock(mutex);
        // Only the /echo handler stores a request, so its path shows whether the body got there.
        EXPECT_EQ(lastRequest.path == "/echo", c.followed);
        if (c.followed) {
            EXPECT_EQ(lastRequest.method, "POST");
            EXPECT_EQ(lastRequest.body, c.form ? "IDFA=device-id" : body);
            EXPECT_EQ(r.body, lastRequest.body);
        }
    }
    // Checked after all cases: no refused redirect may even have contacted the other server.
    EXPECT_EQ(other.hits, 0);

    // A redirect loop on the same origin ends after maxRedirects more legs.
    int before = Hits();
    HttpResponse loop = Finish(http, http.PostRaw(server.Url("/loop"), body, {}));
    EXPECT_FALSE(loop.ok());
    EXPECT_EQ(loop.error, "HTTP 307" + refused + " (too many redirects)");
    // The first request plus maxRedirects repeats, 6 with the default of 5; the last 307 is then
    // delivered instead of followed.
    EXPECT_EQ(Hits() - before, 1 + http.options().maxRedirects);
}

// The counterpart of the POST rule: a GET carries no body that could reach the wrong host, so it
// may change host and port.
TEST_F(HttpTest, GetsStillFollowRedirectsToAnotherHost) {
    OtherHost other;
    server->Get("/moved", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(other.server.Url("/media"));
    });
    Http client(FastOptions());  // gone before `other`, so its pooled connection does not hold it
    HttpResponse r = Finish(client, client.Get(server.Url("/moved")));
    EXPECT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.body, "other");
    EXPECT_EQ(other.hits, 1);
}

// Limits far beyond any real wait once overflowed curl's milliseconds into a 1 ms limit.
TEST(HttpTimeoutTest, HugeLimitsStayHuge) {
    testpeer::Server slow;
    slow->Get("/slow", [](const httplib::Request&, httplib::Response& res) {
        // Long enough to outlast a limit of a few milliseconds, so a limit that had collapsed
        // would fail the request.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        res.set_content("late", "text/plain");
    });
    // In milliseconds 1e16 s is 1e19, more than a signed 64-bit integer holds (about 9.2e18), and
    // 1e308 times 1000 overflows even a double to infinity.
    for (double limit : {1e16, 1e308}) {
        SCOPED_TRACE(limit);
        HttpOptions o;
        o.connectTimeoutSeconds = limit;
        o.timeoutSeconds = limit;
        Http http(o);
        auto request = http.Get(slow.Url("/slow"));
        ASSERT_TRUE(http.WaitAll(10));
        EXPECT_TRUE(request->response().ok()) << request->response().error;
    }
}

TEST(HttpCancelTest, CancelledRequestEndsAtOnceWithoutItsCallback) {
    testpeer::SilentPeer peer;
    Http http(FastOptions());
    bool called = false;
    auto request = http.Get(peer.Url("/never"), [&](const HttpResponse&) { called = true; });
    // Takes effect inside the call: the handle is done and no longer pending without a Poll, so
    // WaitAll succeeds below even with no time to wait.
    http.Cancel(request);
    EXPECT_TRUE(request->done());
    EXPECT_EQ(request->response().error, "cancelled");
    EXPECT_EQ(http.PendingCount(), 0u);
    EXPECT_TRUE(http.WaitAll(0));
    http.Cancel(request);  // twice is harmless
    EXPECT_FALSE(called);
}

TEST(HttpCancelTest, DestroyingHttpEndsOpenRequestsQuickly) {
    testpeer::SilentPeer peer;
    // Declared outside the block so that the handle outlives the client and can be read after its
    // destruction.
    eng::HttpHandle request;
    bool called = false;
    auto start = std::chrono::steady_clock::now();
    {
        Http http(FastOptions());  // 5 s total limit
        request = http.Get(peer.Url("/never"), [&](const HttpResponse&) { called = true; });
        // Gives the worker time to start the transfer, so that the destructor meets one in flight.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Below the 5 s total limit, which shows that the destructor cuts the transfer off instead of
    // waiting for it to time out.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 3.0);
    EXPECT_TRUE(request->done());
    EXPECT_EQ(request->response().error, "cancelled");
    EXPECT_FALSE(called);
}

TEST_F(HttpTest, CallbacksMayMakeRequestsAndWaitAllCoversThem) {
    std::string second;
    http.Get(server.Url("/echo/1"), [&](const HttpResponse&) {
        // Made while results are being delivered, so delivery must cope with new pending requests.
        // The returned handle is dropped; the client's own pending table keeps the request alive.
        http.Get(server.Url("/echo/2"), [&](const HttpResponse& r) { second = r.body; });
    });
    ASSERT_TRUE(http.WaitAll(15));
    EXPECT_EQ(second, "reply 2");
}

TEST_F(HttpTest, RequestsFromAWorkerThreadAreDeliveredOnThePollingThread) {
    std::thread::id callbackThread;
    std::thread worker([&] {
        http.Get(server.Url("/hello"),
                 [&](const HttpResponse&) { callbackThread = std::this_thread::get_id(); });
    });
    // Joined first so that the request is surely open: WaitAll would otherwise return at once if
    // it ran before the worker made it.
    worker.join();
    ASSERT_TRUE(http.WaitAll(15));
    EXPECT_EQ(callbackThread, std::this_thread::get_id());
}

TEST(FormEncodeTest, EscapesEverythingButUnreservedBytes) {
    EXPECT_EQ(eng::FormEncode({}), "");
    EXPECT_EQ(eng::FormEncode({{"a", "b"}}), "a=b");
    EXPECT_EQ(eng::FormEncode({{"k", "AZaz09-._~"}}), "k=AZaz09-._~");
    // The length is given because the literal starts with a NUL, which would otherwise end it. The
    // byte 0xFF must be escaped as unsigned, in upper-case hex with two digits.
    EXPECT_EQ(eng::FormEncode({{"k", std::string("\0\n\xff", 3)}}), "k=%00%0A%FF");
    // Keys are escaped like values. "+" must become %2B, as form decoders read a bare one as a
    // space, and the key "=" must not be mistaken for the separator.
    EXPECT_EQ(eng::FormEncode({{"a b", "c+d"}, {"=", "&"}}), "a%20b=c%2Bd&%3D=%26");
}

}  // namespace
