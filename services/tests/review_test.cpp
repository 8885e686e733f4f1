/*
 * Checks the review prompt flow against a local service that writes a JSON log and a fake with
 * scripted results, plus the async result type. In the prompt tests a coroutine requests a flow,
 * launches it and appends each outcome to a shared list of steps. Results arrive only as frames
 * are pumped, so a test starts the routine, runs frames, then compares the steps and the recorded
 * calls.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "services/AnalyticsLog.h"
#include "services/FakeServices.h"
#include "services/LocalReviewService.h"
#include "services/tests/ServiceTestKit.h"

namespace {

// The prompt's routine: request, stop on error, launch and wait.
eng::Routine ShowReview(svc::ReviewService& review, std::vector<std::string>& steps) {
    svc::ReviewFlow flow = co_await review.RequestReviewFlow();
    steps.push_back("requested " + std::string(svc::ToString(flow.error)));
    // A failed request ends the routine here, so flow.info is never passed to a launch and the
    // steps hold a single entry.
    if (!flow.ok()) co_return;
    svc::ReviewError launched = co_await review.LaunchReviewFlow(flow.info);
    steps.push_back("launched " + std::string(svc::ToString(launched)));
}

class ReviewTest : public ::testing::Test {
protected:
    // The coroutine keeps references to review and steps across its suspensions, so both must
    // outlive any frame that resumes it.
    void Start(svc::ReviewService& review) { env.app->routines.Start(&owner, ShowReview(review, steps)); }

    // Members are built in declaration order, so dir must stay above log, whose initialiser reads
    // the directory path.
    eng::test::TempDir dir;
    svctest::ServiceApp env;
    std::shared_ptr<svc::AnalyticsLog> log =
        std::make_shared<svc::AnalyticsLog>(svc::AnalyticsLog::PathIn(dir.str()));
    std::vector<std::string> steps;
    int owner = 0;
};

TEST_F(ReviewTest, LocalFlowWithoutDialogLogsAndCompletes) {
    svc::LocalReviewService review(log, env.dispatcher);
    Start(review);
    EXPECT_TRUE(steps.empty());  // nothing completes inside the call
    env.app.Frames(4);
    EXPECT_EQ(steps, (std::vector<std::string>{"requested None", "launched None"}));
    EXPECT_TRUE(env.app->log.Contains("[Review] the rating dialog would show now (no dialog is set)"));
    auto lines = svctest::ReadJsonLines(log->path());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["call"], "RequestReviewFlow");
    EXPECT_EQ(lines[1]["call"], "LaunchReviewFlow");
    EXPECT_EQ(lines[1]["args"]["token"], lines[0]["args"]["token"]);
    EXPECT_EQ(lines[1]["args"]["valid"], true);
}

TEST_F(ReviewTest, LocalFlowWaitsForTheDialogToClose) {
    svc::LocalReviewService review(log, env.dispatcher);
    std::function<void(int)> close;
    // Keeps the close callback instead of calling it, which leaves the launch pending until the
    // test picks a rating.
    review.SetDialog([&](std::function<void(int)> closed) { close = std::move(closed); });
    Start(review);
    env.app.Frames(5);
    // Must be fatal: calling an empty std::function below would throw.
    ASSERT_TRUE(close);
    EXPECT_EQ(steps, (std::vector<std::string>{"requested None"}));
    close(4);
    env.app.Frames(2);
    EXPECT_EQ(steps, (std::vector<std::string>{"requested None", "launched None"}));
    auto lines = svctest::ReadJsonLines(log->path());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2]["call"], "RatingDialogClosed");
    EXPECT_EQ(lines[2]["args"]["stars"], 4);
}

TEST_F(ReviewTest, LocalTokensAreSingleUse) {
    svc::LocalReviewService review(log, env.dispatcher);
    auto flow = review.RequestReviewFlow();
    env.app.Frame();
    ASSERT_TRUE(flow->done() && flow->value().ok());
    auto first = review.LaunchReviewFlow(flow->value().info);
    // No frame runs between the two launches, so the repeat must be refused without one separating
    // it from the first.
    auto again = review.LaunchReviewFlow(flow->value().info);
    auto forged = review.LaunchReviewFlow({"made-up"});
    env.app.Frame();
    EXPECT_EQ(first->value(), svc::ReviewError::None);
    EXPECT_EQ(again->value(), svc::ReviewError::InvalidRequest);
    EXPECT_EQ(forged->value(), svc::ReviewError::InvalidRequest);
}

TEST_F(ReviewTest, FakeReportsScriptedErrorsAndHoldsOnDemand) {
    svc::FakeReviewService review(env.dispatcher);
    review.requestError = svc::ReviewError::Unavailable;
    Start(review);
    env.app.Frames(3);
    EXPECT_EQ(steps, (std::vector<std::string>{"requested Unavailable"}));
    EXPECT_EQ(review.calls.Names(), (std::vector<std::string>{"RequestReviewFlow"}));

    // Only steps is reset. The call record carries over, so the total below is 3: one request from
    // the failed run, then a request and a launch.
    steps.clear();
    review.requestError = svc::ReviewError::None;
    review.holdLaunches = true;
    review.launchError = svc::ReviewError::QuotaExceeded;
    Start(review);
    env.app.Frames(5);
    EXPECT_EQ(steps, (std::vector<std::string>{"requested None"}));
    EXPECT_EQ(review.CompleteLaunches(), 1u);
    env.app.Frames(1);
    EXPECT_EQ(steps, (std::vector<std::string>{"requested None", "launched QuotaExceeded"}));
    auto calls = review.calls.All();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].name, "LaunchReviewFlow");
    // rfind with position 0 can match only at the start, so 0 means the argument begins with this
    // prefix.
    EXPECT_EQ(calls[2].args.at(0).rfind("fake-review-", 0), 0u);
}

TEST(AsyncResultTest, ContinuationsRunOnceInOrderAndLateOnesAtOnce) {
    auto op = svc::MakeAsync<int>();
    std::vector<int> seen;
    op->Then([&](int v) { seen.push_back(v); });
    op->Then([&](int v) { seen.push_back(v * 10); });
    EXPECT_TRUE(seen.empty());
    op->Complete(3);
    op->Complete(4);  // ignored
    op->Then([&](int v) { seen.push_back(v * 100); });
    // The first value sticks: 3, 3 * 10 and 3 * 100. Had the second Complete counted, the late
    // continuation would have added 400.
    EXPECT_EQ(seen, (std::vector<int>{3, 30, 300}));
    EXPECT_EQ(op->value(), 3);
}

}  // namespace
