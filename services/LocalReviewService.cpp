/*
 * Links the two review steps through a set of issued tokens: a request adds one and a launch takes
 * it out again. Both return their operation at once and leave its completion to posted work or to
 * the dialog's callback.
 */
#include "services/LocalReviewService.h"

#include "engine/core/Log.h"

namespace svc {

LocalReviewService::LocalReviewService(std::shared_ptr<AnalyticsLog> log, Dispatcher& dispatcher)
    : log_(std::move(log)), dispatcher_(dispatcher) {}

Async<ReviewFlow> LocalReviewService::RequestReviewFlow() {
    auto op = MakeAsync<ReviewFlow>();
    // The counter only goes up, giving local-review-1, then local-review-2, so tokens do not
    // repeat within one service.
    std::string token = "local-review-" + std::to_string(next_++);
    issued_.insert(token);
    if (log_) log_->Append("review", "RequestReviewFlow", {{"token", token}});
    // The operation holds itself in the posted work only; a service gone meanwhile leaves it as is.
    dispatcher_.Post([op, token] { op->Complete({ReviewError::None, {token}}); });
    return op;
}

Async<ReviewError> LocalReviewService::LaunchReviewFlow(const ReviewInfo& info) {
    auto op = MakeAsync<ReviewError>();
    // erase returns 1 on the first launch with a token and 0 on the second, which makes the second
    // invalid.
    bool valid = issued_.erase(info.token) > 0;
    if (log_) log_->Append("review", "LaunchReviewFlow", {{"token", info.token}, {"valid", valid}});
    if (!valid) {
        dispatcher_.Post([op] { op->Complete(ReviewError::InvalidRequest); });
        return op;
    }
    if (!dialog_) {
        eng::LogMessage("[Review] the rating dialog would show now (no dialog is set)");
        dispatcher_.Post([op] { op->Complete(ReviewError::None); });
        return op;
    }
    std::weak_ptr<AnalyticsLog> log = log_;
    // The callback captures the operation and a weak log but not this, so a dialog may close after
    // the service is gone. The stars go only to the log; a dismissal also completes with None.
    dialog_([op, log](int stars) {
        if (auto l = log.lock()) l->Append("review", "RatingDialogClosed", {{"stars", stars}});
        op->Complete(ReviewError::None);
    });
    return op;
}

}  // namespace svc
