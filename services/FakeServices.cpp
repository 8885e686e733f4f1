/*
 * Test doubles that record each call and then answer from scripted fields. Asynchronous answers
 * are either posted to the Dispatcher, arriving at a later Drain, or held until the test completes
 * them. Script values for reviews are captured when the request is made, whereas the outcome of a
 * social init is read when it finishes.
 */
#include "services/FakeServices.h"

#include <cstdio>

namespace svc {

void FakeMobileAnalytics::LogEvent(std::string_view name) {
    calls.Record("LogEvent", {std::string(name)});
    // Recording comes first, so a call made while collection is off still shows in `calls` but
    // adds no event.
    if (!enabled_.load()) return;
    std::lock_guard lock(mutex_);
    events_.emplace_back(name);
}

void FakeMobileAnalytics::SetCollectionEnabled(bool enabled) {
    calls.Record("SetCollectionEnabled", {enabled ? "true" : "false"});
    enabled_.store(enabled);
}

std::vector<std::string> FakeMobileAnalytics::Events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

void FakeAttribution::Start(const AttributionConfig& c) {
    calls.Record("Start", {c.appToken, std::string(ToString(c.environment)),
                           std::string(ToString(c.logLevel)), c.sendInBackground ? "true" : "false",
                           c.eventBuffering ? "true" : "false", c.launchDeferredDeeplink ? "true" : "false"});
    config = c;
}

void FakeAttribution::TrackEvent(const AttributionEvent& event) {
    std::vector<std::string> args = {event.token};
    if (event.revenue) {
        char buf[64];
        // %g keeps six significant digits, so 0.0012345678 is recorded as "0.00123457"; `events`
        // keeps the exact double.
        std::snprintf(buf, sizeof buf, "%g", *event.revenue);
        args.emplace_back(buf);
        args.push_back(event.currency);
    }
    calls.Record("TrackEvent", std::move(args));
    events.push_back(event);
}

void FakeSocialSdk::Init(std::function<void()> onInitComplete, std::function<void(bool isGameShown)> onHide) {
    calls.Record("Init");
    onInit_ = std::move(onInitComplete);
    onHide_ = std::move(onHide);
    initPending_ = true;
    if (holdInit) return;
    std::weak_ptr<int> alive = alive_;
    dispatcher_.Post([this, alive] {
        if (alive.lock()) Finish();
    });
}

void FakeSocialSdk::CompleteInit() {
    Finish();
}

void FakeSocialSdk::Finish() {
    // The posted closure and CompleteInit can both arrive here, and this flag lets one Init finish
    // only once. Two Inits before a Drain give a single callback, the later one.
    if (!initPending_) return;
    initPending_ = false;
    initialized_ = !failInit;
    // The callback runs even when failInit left `initialized_` false. It is moved out first, so a
    // callback that calls Init again can store a new one.
    if (auto done = std::exchange(onInit_, nullptr)) done();
}

void FakeSocialSdk::FireHide(bool isGameShown) {
    if (onHide_) onHide_(isGameShown);
}

Async<ReviewFlow> FakeReviewService::RequestReviewFlow() {
    calls.Record("RequestReviewFlow");
    auto op = MakeAsync<ReviewFlow>();
    ReviewFlow flow{requestError, {}};
    // A failed request gets no token and does not use up a number.
    if (requestError == ReviewError::None) flow.info.token = "fake-review-" + std::to_string(next_++);
    // Holds the operation by shared pointer and never touches `this`, so it can run after the
    // service is destroyed.
    auto finish = [op, flow] { op->Complete(flow); };
    if (holdRequests)
        heldRequests_.push_back(finish);
    else
        dispatcher_.Post(finish);
    return op;
}

Async<ReviewError> FakeReviewService::LaunchReviewFlow(const ReviewInfo& info) {
    calls.Record("LaunchReviewFlow", {info.token});
    auto op = MakeAsync<ReviewError>();
    auto finish = [op, error = launchError] { op->Complete(error); };
    if (holdLaunches)
        heldLaunches_.push_back(finish);
    else
        dispatcher_.Post(finish);
    return op;
}

size_t FakeReviewService::CompleteRequests() {
    // Emptying the member first means a continuation that makes another request does not grow the
    // vector being looped over; that request waits for the next call.
    auto held = std::exchange(heldRequests_, {});
    for (auto& fn : held) fn();
    return held.size();
}

size_t FakeReviewService::CompleteLaunches() {
    auto held = std::exchange(heldLaunches_, {});
    for (auto& fn : held) fn();
    return held.size();
}

}  // namespace svc
