// Tweens: eases, loops, ids, delayed calls, target lifetime and carried-over time.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/App.h"
#include "engine/testkit/TestKit.h"

namespace {

// Curve is left out of the table because its shape comes from an AnimationCurve's keys rather than
// a fixed formula.
TEST(Ease, EveryEaseMapsZeroToZeroAndOneToOne) {
    struct Case {
        eng::Ease ease;
        const char* name;
    };
    const Case cases[] = {
        {eng::Ease::Linear, "Linear"},         {eng::Ease::InQuad, "InQuad"},
        {eng::Ease::OutQuad, "OutQuad"},       {eng::Ease::InOutQuad, "InOutQuad"},
        {eng::Ease::InCubic, "InCubic"},       {eng::Ease::OutCubic, "OutCubic"},
        {eng::Ease::InOutCubic, "InOutCubic"}, {eng::Ease::InQuint, "InQuint"},
        {eng::Ease::OutQuint, "OutQuint"},     {eng::Ease::InBack, "InBack"},
        {eng::Ease::OutBack, "OutBack"},       {eng::Ease::OutElastic, "OutElastic"},
        {eng::Ease::OutBounce, "OutBounce"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(eng::Evaluate(c.ease, 0), 0.0f);
        EXPECT_EQ(eng::Evaluate(c.ease, 1), 1.0f);
        // The formulas themselves meet the end points (no jump hidden by the clamp).
        EXPECT_NEAR(eng::Evaluate(c.ease, 1e-4f), 0.0f, 2e-3f);
        EXPECT_NEAR(eng::Evaluate(c.ease, 1 - 1e-4f), 1.0f, 2e-3f);
        // Input outside 0 to 1 is clamped, so InBack at -3 gives 0 and OutElastic at 7 gives 1.
        EXPECT_EQ(eng::Evaluate(c.ease, -3), 0.0f);
        EXPECT_EQ(eng::Evaluate(c.ease, 7), 1.0f);
    }
    EXPECT_FLOAT_EQ(eng::Evaluate(eng::Ease::InOutQuad, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(eng::Evaluate(eng::Ease::InOutCubic, 0.5f), 0.5f);
    // OutQuad at half time is 1 - (1 - 0.5)^2 = 0.75, while the two InOut eases above cross
    // exactly at 0.5.
    EXPECT_FLOAT_EQ(eng::Evaluate(eng::Ease::OutQuad, 0.5f), 0.75f);
}

TEST(Ease, CurveEvaluatesItsKeys) {
    // The line runs from 2 at time 0 to 4 at time 1, so time 0.5 gives 3. Past the last key the
    // curve holds that key's value, and a curve without keys gives 0.
    eng::AnimationCurve c = eng::AnimationCurve::Linear(0, 2, 1, 4);
    EXPECT_FLOAT_EQ(c.Evaluate(0), 2);
    EXPECT_FLOAT_EQ(c.Evaluate(0.5f), 3);
    EXPECT_FLOAT_EQ(c.Evaluate(1), 4);
    EXPECT_FLOAT_EQ(c.Evaluate(9), 4);
    EXPECT_FLOAT_EQ(eng::AnimationCurve{}.Evaluate(0.5f), 0);
}

class TweenTest : public ::testing::Test {
protected:
    // Must stay the first member: app, tr and tw are references initialised through it in
    // declaration order.
    eng::test::TestApp t;
    eng::App& app = t.app();
    eng::Transform& tr = app.CreateObject("Box").transform();
    eng::Tweens& tw = app.tweens;
};

TEST_F(TweenTest, MoveEasesAndLandsExactlyOnTheTarget) {
    tr.localPosition = {1, 0, 0};
    bool done = false;
    tw.Move(tr, {3, 0, 4}, 1.0f).OnComplete([&] { done = true; });
    t.RunSeconds(0.5);
    EXPECT_NEAR(tr.localPosition.x, 1 + 2 * 0.75f, 1e-3f) << "OutQuad by default";
    // The total run is now 1.05 s, just past the 1 s duration. The final step must write the
    // target itself, hence the exact comparison, and the finished tween must leave the list.
    t.RunSeconds(0.55);
    EXPECT_TRUE(done);
    EXPECT_EQ(tr.localPosition, (eng::Vec3{3, 0, 4}));
    EXPECT_EQ(tw.Count(), 0u);
}

TEST_F(TweenTest, LoopTypes) {
    struct Case {
        const char* name;
        eng::LoopType type;
        int loops;
        double at;
        float expected;
    };
    // Linear 0 -> 1 over 1 s.
    const Case cases[] = {
        {"restart mid 2nd", eng::LoopType::Restart, 3, 1.5, 0.5f},
        {"restart end", eng::LoopType::Restart, 3, 3.5, 1.0f},
        {"yoyo going back", eng::LoopType::Yoyo, 2, 1.25, 0.75f},
        {"yoyo ends at start", eng::LoopType::Yoyo, 2, 2.5, 0.0f},
        {"yoyo odd ends at end", eng::LoopType::Yoyo, 3, 3.5, 1.0f},
        {"incremental mid 3rd", eng::LoopType::Incremental, 3, 2.5, 2.5f},
        {"incremental end", eng::LoopType::Incremental, 3, 3.5, 3.0f},
        {"incremental forever", eng::LoopType::Incremental, -1, 5.5, 5.5f},
    };
    // At 1.25 s a yoyo is 0.25 into its way back, so x is 1 - 0.25 = 0.75. At 2.5 s an incremental
    // tween has two finished loops plus half of the third, so x is 2.5.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The start value is captured when the tween first plays, so x has to be reset or a case
        // would start from where the previous one stopped.
        tr.localPosition = {};
        eng::TweenHandle h = tw.LocalMoveX(tr, 1, 1.0f).SetEase(eng::Ease::Linear).SetLoops(c.loops, c.type);
        t.RunSeconds(c.at);
        EXPECT_NEAR(tr.localPosition.x, c.expected, 0.02f);
        // Needed for the endless case, which would otherwise keep writing x; for tweens that
        // already finished it does nothing.
        h.Kill();
        t.Frame();
    }
}

TEST_F(TweenTest, IdsPauseRestartAndKill) {
    tr.localPosition = {};
    int completed = 0;
    tw.LocalMoveX(tr, 10, 1.0f).SetEase(eng::Ease::Linear).SetDelay(0.5f).SetId("slide").OnComplete([&] {
        ++completed;
    });
    // The 0.5 s delay leaves half of the 1 s move, so x is about 5.
    t.RunSeconds(1.0);
    EXPECT_NEAR(tr.localPosition.x, 5, 0.2f);
    EXPECT_TRUE(tw.IsTweening("slide"));

    EXPECT_EQ(tw.Pause("slide"), 1);
    // A paused tween does not count as tweening, yet it still exists: Play below finds it by id
    // and returns 1.
    EXPECT_FALSE(tw.IsTweening("slide"));
    const float paused = tr.localPosition.x;
    t.RunSeconds(1.0);
    EXPECT_EQ(tr.localPosition.x, paused);
    EXPECT_EQ(tw.Play("slide"), 1);

    // Restart goes back to the start and waits out the delay again.
    EXPECT_EQ(tw.Restart("slide"), 1);
    // No frame has run since Restart, so the start value must be written back at once.
    EXPECT_EQ(tr.localPosition.x, 0);
    t.RunSeconds(0.45);
    EXPECT_EQ(tr.localPosition.x, 0);
    t.RunSeconds(0.55);
    EXPECT_NEAR(tr.localPosition.x, 5, 0.2f);

    // A plain kill leaves x where it is and skips the completion action, which is why completed
    // stays 0.
    EXPECT_EQ(tw.Kill("slide"), 1);
    const float killed = tr.localPosition.x;
    t.RunSeconds(2);
    EXPECT_EQ(tr.localPosition.x, killed);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(tw.Restart("slide"), 0);
    EXPECT_EQ(tw.Kill("nothing"), 0);

    // Kill with completion jumps to the end and runs the completion.
    tw.LocalMoveX(tr, -4, 1.0f).SetId("slide").OnComplete([&] { ++completed; });
    // One frame lets the new tween begin before it is killed.
    t.Frame();
    EXPECT_EQ(tw.Kill("slide", true), 1);
    EXPECT_EQ(tr.localPosition.x, -4);
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, RealTimeDelayedCallsRunWhileTimeIsFrozen) {
    std::vector<std::string> calls;
    tw.DelayedCall(
        0.5f, [&] { calls.push_back("real"); }, true);
    tw.DelayedCall(
        0.5f, [&] { calls.push_back("game"); }, false);
    float realMove = 0;
    tw.Float(0, 1, 0.5f, [&](float v) { realMove = v; }).SetUpdate(true);
    app.time.timeScale = 0;
    t.RunSeconds(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"real"}));
    EXPECT_EQ(realMove, 1.0f);
    app.time.timeScale = 1;
    // The game-time call gained nothing during the frozen second, so it still needs its full 0.5
    // s.
    t.RunSeconds(0.55);
    EXPECT_EQ(calls, (std::vector<std::string>{"real", "game"}));
}

TEST_F(TweenTest, TweenOfADestroyedTargetDiesSilently) {
    eng::SceneObject& box = app.CreateObject("Doomed");
    // Fade casts its target both to Fadeable and to Object, so the type derives from Component as
    // well.
    struct Fader : eng::Component, eng::Fadeable {
        float alpha = 1;
        float GetAlpha() const override { return alpha; }
        void SetAlpha(float a) override { alpha = a; }
    };
    Fader& fader = box.AddComponent<Fader>();
    bool completed = false, updated = false;
    tw.Move(box.transform(), {5, 5, 5}, 1.0f).OnComplete([&] { completed = true; });
    tw.Fade(fader, 0, 1.0f).OnComplete([&] { completed = true; });
    // Float has no target of its own; SetLink gives it the box as guard.
    tw.Float(0, 1, 1.0f, [](float) {}).SetLink(box).OnComplete([&] { completed = true; });
    tw.PunchScale(box.transform(), {1, 1, 1}, 1.0f).OnUpdate([&] { updated = true; });
    t.RunSeconds(0.3);
    EXPECT_TRUE(updated);
    EXPECT_EQ(tw.Count(), 4u);
    app.Destroy(&box);
    t.Frame();
    // Cleared after the frame that drops the tweens, so only a later update could set it again.
    updated = false;
    EXPECT_EQ(tw.Count(), 0u);
    t.RunSeconds(1);
    EXPECT_FALSE(completed);
    EXPECT_FALSE(updated);
    EXPECT_TRUE(app.log.Lines().empty());
}

TEST_F(TweenTest, ChainsStartedFromCompletionEndOnTime) {
    struct Case {
        const char* name;
        float step;
        int count;
        double dt;
    };
    const Case cases[] = {
        {"10 x 0.11 at 60 fps", 0.11f, 10, 1.0 / 60},
        {"20 x 0.05 at 30 fps", 0.05f, 20, 1.0 / 30},
        {"7 x 0.013 at 60 fps", 0.013f, 7, 1.0 / 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.dt = c.dt;
        const double t0 = app.time.time;
        double endedAt = -1;
        int left = c.count;
        // Counts completions: for 10, the first tween is started below and nine more from here. It
        // captures loop locals by reference, so the chain has to end within this iteration; the
        // extra second run below leaves room for that.
        std::function<void()> next = [&] {
            if (--left == 0) {
                endedAt = app.time.time;
                return;
            }
            tw.Float(0, 1, c.step, [](float) {}).OnComplete(next);
        };
        tw.Float(0, 1, c.step, [](float) {}).OnComplete(next);
        t.RunSeconds(c.step * c.count + 1);
        const double total = c.step * c.count;
        ASSERT_GE(endedAt, 0);
        EXPECT_GE(endedAt - t0, total - 1e-4);
        // Without carried time each 0.11 s step would take 7 frames at 60 fps, and ten would end
        // at about 1.167 s instead of within one frame of 1.1 s.
        EXPECT_LT(endedAt - t0, total + c.dt + 1e-4);
    }
}

TEST_F(TweenTest, LoopsCarryLeftoverTime) {
    int loops = 0;
    double endedAt = -1;
    tw.Float(0, 1, 0.11f, [](float) {}).SetLoops(10).OnUpdate([&] { ++loops; }).OnComplete([&] {
        endedAt = app.time.time;
    });
    t.RunSeconds(2);
    EXPECT_GE(endedAt, 1.1 - 1e-4);
    // Rounding each loop up to whole frames would end near 1.167 s, beyond this limit of about
    // 1.117 s.
    EXPECT_LT(endedAt, 1.1 + 1.0 / 60);
}

TEST_F(TweenTest, PunchScaleEndsExactlyAtTheStartScale) {
    const eng::Vec3 start{1, 2, 3};
    tr.localScale = start;
    bool moved = false;
    tw.PunchScale(tr, {0.5f, 0.5f, 0.5f}, 0.37f, 7, 0.6f).OnUpdate([&] {
        moved = moved || !(tr.localScale == start);
    });
    t.RunSeconds(1);
    EXPECT_TRUE(moved);
    EXPECT_EQ(tr.localScale, start);

    // Also when completed early.
    eng::TweenHandle h = tw.PunchPosition(tr, {0, 1, 0}, 1.0f);
    t.RunSeconds(0.2);
    h.Complete();
    // Completing a punch lands on the start position, not on start plus punch.
    EXPECT_EQ(tr.localPosition, (eng::Vec3{}));
    EXPECT_FALSE(h.IsActive());
}

TEST_F(TweenTest, RelativeMoveAndHandlesAfterDeath) {
    tr.localPosition = {1, 1, 1};
    eng::TweenHandle h = tw.LocalMove(tr, {2, 0, 0}, 0.5f).SetRelative();
    t.RunSeconds(1);
    // The end value is an offset here: (1, 1, 1) + (2, 0, 0) = (3, 1, 1).
    EXPECT_EQ(tr.localPosition, (eng::Vec3{3, 1, 1}));
    EXPECT_FALSE(h.IsActive());
    // Every call on a dead handle is a no-op.
    h.SetEase(eng::Ease::InBack).SetDelay(1).SetLoops(3).Pause();
    h.Restart();
    h.Kill(true);
    EXPECT_EQ(h.Elapsed(), 0);
    EXPECT_EQ(tw.Count(), 0u);
}

TEST_F(TweenTest, KillAllFromACompletionIsSafe) {
    int runs = 0;
    for (int i = 0; i < 5; ++i)
        tw.Float(0, 1, 0.1f, [&](float) { ++runs; }).OnComplete([&] {
            // All five tweens end in the same frame, so the first completion kills its siblings
            // and adds a tween while Update is still running.
            tw.KillAll();
            tw.Float(0, 1, 0.1f, [](float) {});
        });
    t.RunSeconds(0.5);
    EXPECT_GT(runs, 0);
    EXPECT_LE(tw.Count(), 1u);
}

}  // namespace
