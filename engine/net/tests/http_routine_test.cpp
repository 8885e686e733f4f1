// Requests awaited from routines, with the frame order the App uses: BeginFrame delivers, then the
// routine phase resumes whoever waited.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/net/Http.h"
#include "engine/net/tests/TestServer.h"
#include "engine/routine/RoutineScheduler.h"

namespace {

// Members are destroyed in reverse order: the scheduler goes first, while the client its routines
// may be waiting on and the server still exist.
class HttpRoutineTest : public ::testing::Test {
protected:
    HttpRoutineTest() {
        server->Get("/a", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("first", "text/plain");
        });
        server->Post("/b", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("got " + req.body, "text/plain");
        });
    }

    // Frames until the routine ends (or a generous bound), like the App's loop.
    int RunFrames() {
        int frames = 0;
        while (routines.Count() > 0 && frames < 3000) {
            time.Advance(1.0 / 60);
            http.BeginFrame();
            routines.Tick();
            routines.TickEndOfFrame();
            ++frames;
            // Each frame advances game time by 1/60 s, but the transfer runs in real time and
            // needs this pause. 3000 frames of 2 ms allow at least 6 s before the loop gives up.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return frames;
    }

    testpeer::Server server;
    eng::Http http;
    eng::Time time;
    eng::RoutineScheduler routines{time};
    int owner = 0;
};

// `base` is taken by value because the string passed in is a temporary that dies once Start
// returns, while the routine reads it after later resumes. `http` and `out` are references and
// must outlive the routine.
eng::Routine TwoRequests(eng::Http& http, std::string base, std::vector<std::string>& out) {
    eng::HttpResponse first = co_await http.Get(base + "/a");
    out.push_back(first.body);
    eng::HttpHeaders headers;  // built outside the co_await: GCC 12 cannot hold a braced list across it
    headers.emplace_back("Content-Type", "text/plain");
    eng::HttpResponse second = co_await http.PostRaw(base + "/b", first.body, headers);
    out.push_back(second.body);
    eng::HttpResponse missing = co_await http.Get(base + "/missing");
    // An HTTP error does not throw or end the routine; it comes back as an ordinary response, here
    // "404" plus the text "HTTP 404".
    out.push_back(std::to_string(missing.status) + " " + missing.error);
}

TEST_F(HttpRoutineTest, RoutineAwaitsResponsesInSequence) {
    std::vector<std::string> out;
    routines.Start(&owner, TwoRequests(http, server.Url(""), out));
    EXPECT_TRUE(out.empty());  // the first request cannot have been delivered yet
    RunFrames();
    EXPECT_EQ(routines.Count(), 0u);
    EXPECT_EQ(out, (std::vector<std::string>{"first", "got first", "404 HTTP 404"}));
}

// The routine keeps its own copy of the handle; `out` and `resumed` refer to the test's locals.
eng::Routine AwaitOne(eng::HttpHandle request, eng::HttpResponse& out, bool& resumed) {
    out = co_await request;
    resumed = true;
}

TEST_F(HttpRoutineTest, AwaitingAFinishedRequestDoesNotSuspend) {
    http.SetReachability(eng::Reachability::Offline);
    auto request = http.Get(server.Url("/a"));
    // Delivers the offline failure now, so the handle is done before any routine awaits it.
    http.Poll();
    ASSERT_TRUE(request->done());
    eng::HttpResponse r;
    bool resumed = false;
    // No frame runs after this: Start itself executes the routine up to its first suspension, and
    // a finished handle causes none, so the body has ended on return.
    routines.Start(&owner, AwaitOne(request, r, resumed));
    EXPECT_TRUE(resumed);
    EXPECT_EQ(r.error, "offline");
}

TEST_F(HttpRoutineTest, CancelledRequestResumesTheRoutineWithItsError) {
    testpeer::SilentPeer peer;
    auto request = http.Get(peer.Url("/never"));
    eng::HttpResponse r;
    bool resumed = false;
    routines.Start(&owner, AwaitOne(request, r, resumed));
    EXPECT_FALSE(resumed);
    // The peer never replies, so the routine can only get "cancelled" from this call.
    http.Cancel(request);
    RunFrames();
    EXPECT_TRUE(resumed);
    EXPECT_EQ(r.error, "cancelled");
}

}  // namespace
