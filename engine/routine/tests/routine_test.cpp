// Routines: wait timing, frame phases, nesting, stopping and owner lifetime.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/App.h"
#include "engine/testkit/TestKit.h"

namespace {

using ::testing::ElementsAre;

// Has no behaviour of its own; the tests need a component to own their routines.
class Host : public eng::Component {};

// app and host refer into t, so t has to stay declared before them.
class RoutineTest : public ::testing::Test {
protected:
    eng::test::TestApp t;
    eng::App& app = t.app();
    Host& host = app.CreateObject("Host").AddComponent<Host>();
    std::vector<std::string> trace;
    int64_t Frame() const { return app.time.frameCount; }
};

TEST_F(RoutineTest, GameWaitsFreezeAtTimeScaleZeroAndRealWaitsRun) {
    double gameDone = -1, realDone = -1;
    // The routine gets its data as parameters, not captures. Parameters are kept in the coroutine
    // frame, while captures would live in the lambda object, a temporary that is gone before the
    // first resume. The objects behind the references must still outlive the routine.
    host.StartRoutine([](eng::App& a, double& out) -> eng::Routine {
        co_await eng::Seconds(0.5);
        out = a.time.unscaledTime;
    }(app, gameDone));
    host.StartRoutine([](eng::App& a, double& out) -> eng::Routine {
        co_await eng::RealSeconds(0.5);
        out = a.time.unscaledTime;
    }(app, realDone));
    app.time.timeScale = 0;
    t.RunSeconds(1.0);
    EXPECT_EQ(gameDone, -1);
    // A wait ends on the first frame at or past its deadline, so it may be up to one step of 1/60
    // s late.
    EXPECT_NEAR(realDone, 0.5, 1.0 / 60 + 1e-6);
    app.time.timeScale = 1;
    t.RunSeconds(0.6);
    // Game time stood still for the first 1.0 s of real time, so its 0.5 s end at 1.5 on the
    // unscaled clock.
    EXPECT_NEAR(gameDone, 1.5, 1.0 / 60 + 1e-6);
}

// Most of these waits are not a whole number of frames. Without carry-over, 0.04 s at 60 fps would
// take 3 frames, or 0.05 s, and 25 of them would end at 1.25 s instead of 1.0 s. The test allows
// less than one frame of lateness for the whole chain, not for each wait.
TEST(Routines, ChainedSecondsDoNotDrift) {
    struct Case {
        const char* name;
        bool real;
        double dt;
        int steps;
        double each;
    };
    const Case cases[] = {
        {"game 10 x 0.1 at 60 fps", false, 1.0 / 60, 10, 0.1},
        {"real 10 x 0.1 at 60 fps", true, 1.0 / 60, 10, 0.1},
        {"game 30 x 0.07 at 30 fps", false, 1.0 / 30, 30, 0.07},
        {"game 25 x 0.04 at 60 fps", false, 1.0 / 60, 25, 0.04},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh app for each case, so the clock starts at zero and runs with that case's step.
        eng::test::TestApp local;
        local.dt = c.dt;
        Host& h = local->CreateObject("H").AddComponent<Host>();
        double endedAt = -1;
        h.StartRoutine([](eng::App& a, Case c, double& out) -> eng::Routine {
            for (int i = 0; i < c.steps; ++i)
                co_await (c.real ? eng::RealSeconds(c.each) : eng::Seconds(c.each));
            // Game time is recorded for the real-time case too; timeScale is left alone here, so
            // both clocks advance together.
            out = a.time.time;
        }(local.app(), c, endedAt));
        const double total = c.steps * c.each;
        // One spare second, so that a drifting chain still ends and fails on its time instead of
        // on never finishing.
        local.RunSeconds(total + 1);
        ASSERT_GE(endedAt, 0);
        EXPECT_GE(endedAt, total - 1e-6);
        EXPECT_LT(endedAt, total + c.dt);
    }
}

// A routine alternating game and real waits must chain each clock from its own deadline.
TEST_F(RoutineTest, AlternatingClocksDoNotShareCarryOver) {
    std::vector<double> marks;
    host.StartRoutine([](eng::App& a, std::vector<double>& out) -> eng::Routine {
        for (int i = 0; i < 3; ++i) {
            co_await eng::Seconds(0.5);
            out.push_back(a.time.time);
            co_await eng::RealSeconds(0.25);
            out.push_back(a.time.time);
        }
    }(app, marks));
    t.RunSeconds(3);
    ASSERT_EQ(marks.size(), 6u);
    // Each wait starts where the other clock's wait ended: 0.5 + 0.25 = 0.75, then 0.75 + 0.5 =
    // 1.25. If the second game wait chained from the old game deadline of 0.5, it would end at
    // 1.0.
    const double expected[] = {0.5, 0.75, 1.25, 1.5, 2.0, 2.25};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_GE(marks[i], expected[i] - 1e-6) << i;
        EXPECT_LT(marks[i], expected[i] + 1.0 / 60 + 1e-6) << i;
    }
}

TEST_F(RoutineTest, NextFrameAndEndOfFrameResumeInTheirPhases) {
    // Writes into the same trace as the routine, so the order of entries shows on which side of
    // rendering each step ran.
    struct Renderer : eng::System {
        std::vector<std::string>* out;
        explicit Renderer(std::vector<std::string>* o) : out(o) {}
        void Render() override { out->push_back("render"); }
    };
    app.AddSystem(std::make_unique<Renderer>(&trace));
    // Moves the count to frame 1; the "render" it leaves behind is cleared so the trace starts
    // with the routine.
    t.Frame();
    trace.clear();
    host.StartRoutine([](eng::App& a, std::vector<std::string>& out) -> eng::Routine {
        out.push_back("start@" + std::to_string(a.time.frameCount));
        co_await eng::NextFrame();
        out.push_back("next@" + std::to_string(a.time.frameCount));
        co_await eng::EndOfFrame();
        out.push_back("end@" + std::to_string(a.time.frameCount));
        co_await eng::EndOfFrame();
        out.push_back("end@" + std::to_string(a.time.frameCount));
        co_await eng::NextFrame();
        out.push_back("next@" + std::to_string(a.time.frameCount));
    }(app, trace));
    t.Frames(4);
    // Four frames run, 2 to 5. The second EndOfFrame() is awaited during frame 2's end pass and
    // therefore waits for frame 3. "next@4" comes before that frame's render, and frame 5 adds
    // just its own.
    EXPECT_THAT(trace, ElementsAre("start@1", "next@2", "render", "end@2", "render", "end@3", "next@4",
                                   "render", "render"));
}

TEST_F(RoutineTest, UntilIsTestedAtOnceThenOncePerFrame) {
    int calls = 0;
    bool open = false;
    int resumedAt = -1;
    host.StartRoutine([](eng::App& a, int& calls, bool& open, int& at) -> eng::Routine {
        co_await eng::Until([&] {
            ++calls;
            return open;
        });
        at = static_cast<int>(a.time.frameCount);
    }(app, calls, open, resumedAt));
    EXPECT_EQ(calls, 1);
    t.Frames(3);
    // One test when the wait began plus one in each of three frames.
    EXPECT_EQ(calls, 4);
    open = true;
    t.Frame();
    EXPECT_EQ(calls, 5);
    EXPECT_EQ(resumedAt, 4);
    t.Frames(2);
    // The predicate is dropped once it has returned true and is not called again.
    EXPECT_EQ(calls, 5);

    // Already true: no suspension at all.
    bool passed = false;
    host.StartRoutine([](bool& passed) -> eng::Routine {
        co_await eng::Until([] { return true; });
        passed = true;
    }(passed));
    EXPECT_TRUE(passed);
}

// Mixes two kinds of wait, so that a nested routine has to suspend more than once before its
// caller continues.
eng::Routine Inner(std::vector<std::string>& out, eng::App& a) {
    out.push_back("inner@" + std::to_string(a.time.frameCount));
    co_await eng::NextFrame();
    co_await eng::Seconds(0.1);
    out.push_back("inner-done@" + std::to_string(a.time.frameCount));
}

// The caller goes on in the same frame in which the nested routine ends, and the second Inner
// starts there too: "inner-done", "outer" and "inner" all carry frame 7. The second run then waits
// until frame 8 and 0.1 s more, which is frame 14. The deadline met in frame 7 is no longer
// current in frame 8, so it does not shorten that wait.
TEST_F(RoutineTest, NestedRoutinesRunToTheirEndBeforeTheCallerContinues) {
    eng::RoutineHandle h = host.StartRoutine([](std::vector<std::string>& out, eng::App& a) -> eng::Routine {
        co_await Inner(out, a);
        out.push_back("outer@" + std::to_string(a.time.frameCount));
        co_await Inner(out, a);
        out.push_back("outer-done@" + std::to_string(a.time.frameCount));
    }(trace, app));
    EXPECT_TRUE(app.routines.IsRunning(h));
    t.RunSeconds(1);
    // 0.1 s from frame 1 (t = 1/60) ends at frame 7 (t = 7/60).
    EXPECT_THAT(trace, ElementsAre("inner@0", "inner-done@7", "outer@7", "inner@7", "inner-done@14",
                                   "outer-done@14"));
    EXPECT_FALSE(app.routines.IsRunning(h));
    EXPECT_EQ(app.routines.Count(), 0u);
}

TEST_F(RoutineTest, StopRoutineStopsOnlyThatRoutine) {
    int a = 0, b = 0;
    // Counts before its first wait, so StartRoutine itself already adds 1.
    auto counter = [](int& n) -> eng::Routine {
        for (;;) {
            ++n;
            co_await eng::NextFrame();
        }
    };
    eng::RoutineHandle ha = host.StartRoutine(counter(a));
    host.StartRoutine(counter(b));
    t.Frames(2);
    host.StopRoutine(ha);
    t.Frames(3);
    // a is 1 from the start plus 2 frames. b keeps running for 3 more and reaches 6.
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 6);
    host.StopRoutine(ha);  // again: no effect
    // An empty handle has id 0, which no started routine uses.
    host.StopRoutine({});
    host.StopAllRoutines();
    t.Frame();
    EXPECT_EQ(b, 6);
    EXPECT_EQ(app.routines.Count(), 0u);
}

TEST_F(RoutineTest, RoutineStoppingItselfNeverResumes) {
    int ticks = 0;
    host.StartRoutine([](Host& h, int& ticks) -> eng::Routine {
        for (;;) {
            // The stop only marks the routine. It still runs on to the co_await below, suspends
            // there and is not resumed. The count reaches 3 in the second frame, since the start
            // already counted 1.
            if (++ticks == 3) h.StopAllRoutines();
            co_await eng::NextFrame();
        }
    }(host, ticks));
    t.Frames(6);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(app.routines.Count(), 0u);

    // Stopping itself from inside a nested routine also ends the caller.
    bool callerContinued = false;
    host.StartRoutine([](Host& h, bool& cont) -> eng::Routine {
        // The nested routine runs to its end after the stop, but its final suspend sees the stop
        // mark on the shared entry and does not hand control back to the caller.
        co_await [](Host& hh) -> eng::Routine {
            co_await eng::NextFrame();
            hh.StopAllRoutines();
        }(h);
        cont = true;
        co_await eng::NextFrame();
    }(host, callerContinued));
    t.Frames(3);
    EXPECT_FALSE(callerContinued);
    EXPECT_EQ(app.routines.Count(), 0u);
}

TEST_F(RoutineTest, DeactivationStopsRoutinesAndInactiveObjectsRefuseThem) {
    int ticks = 0;
    host.StartRoutine([](int& n) -> eng::Routine {
        for (;;) {
            ++n;
            co_await eng::NextFrame();
        }
    }(ticks));
    t.Frames(2);
    host.object().SetActive(false);
    t.Frames(2);
    host.object().SetActive(true);
    t.Frames(2);
    // 1 at the start and 2 from the active frames; neither the inactive frames nor those after
    // reactivation add to it.
    EXPECT_EQ(ticks, 3) << "not resumed after reactivation";

    host.object().SetActive(false);
    // Calling the lambda creates a coroutine that is suspended before its first statement. When
    // the start is refused, the frame is freed without running the body, so ticks stays at 3.
    eng::RoutineHandle h = host.StartRoutine([](int& n) -> eng::Routine {
        ++n;
        co_return;
    }(ticks));
    EXPECT_FALSE(h);
    EXPECT_EQ(ticks, 3);
    EXPECT_TRUE(app.log.Contains("Routine \"Host\" couldn't be started because the object is inactive"));
}

// Holds a heap value whose lifetime ASan checks: the frame must be destroyed with its owner, once.
class Ticker : public eng::Component {
public:
    // Must be set before Start() runs, because Loop() writes through it at once.
    int* ticks = nullptr;
    void Start() override {
        StartRoutine(Loop());
        StartRoutine(Wait());
    }
    eng::Routine Loop() {
        auto payload = std::make_unique<int>(0);
        for (;;) {
            ++*payload;
            ++*ticks;
            co_await eng::NextFrame();
        }
    }
    eng::Routine Wait() {
        co_await eng::Seconds(0.1);
        ++*ticks;  // touches the component: must never run after destruction
        // The predicate reads the component each time it is polled, so polling after destruction
        // would be as wrong as resuming.
        co_await eng::Until([this] { return name() == "never"; });
    }
};

TEST_F(RoutineTest, RoutinesNeverResumeAfterTheOwnerIsDestroyed) {
    int ticks = 0;
    Ticker& a = app.CreateObject("A").AddComponent<Ticker>();
    a.ticks = &ticks;
    eng::SceneObject& b = app.CreateObject("B");
    Ticker& bt = b.AddComponent<Ticker>();
    bt.ticks = &ticks;
    // Two frames are about 0.03 s, so the 0.1 s in Wait() is still pending when the owners are
    // destroyed and would come due in the second that follows.
    t.Frames(2);
    app.Destroy(&a.object());  // the whole object
    app.Destroy(&bt);          // only the component
    t.Frame();
    // Taken one frame after the Destroy calls, so that ticks counted before the removal took
    // effect do not matter.
    const int afterDestroy = ticks;
    t.RunSeconds(1);
    EXPECT_EQ(ticks, afterDestroy);
    EXPECT_EQ(app.routines.Count(), 0u);
}

// The child runs to its first wait inside the parent's StartRoutine call, which is why "child@1"
// precedes "parent@1". Its NextFrame() began in frame 1 and the running pass does not visit
// entries added after it began, so it resumes in frame 2.
TEST_F(RoutineTest, RoutinesStartedDuringTheRoutinePhaseWaitForTheirFirstWait) {
    host.StartRoutine([](Host& h, std::vector<std::string>& out, eng::App& a) -> eng::Routine {
        co_await eng::NextFrame();
        h.StartRoutine([](std::vector<std::string>& o, eng::App& app) -> eng::Routine {
            o.push_back("child@" + std::to_string(app.time.frameCount));
            co_await eng::NextFrame();
            o.push_back("child-next@" + std::to_string(app.time.frameCount));
        }(out, a));
        out.push_back("parent@" + std::to_string(a.time.frameCount));
    }(host, trace, app));
    t.Frames(3);
    EXPECT_THAT(trace, ElementsAre("child@1", "parent@1", "child-next@2"));
}

}  // namespace
