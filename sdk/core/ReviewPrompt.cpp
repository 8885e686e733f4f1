// The store review prompt of TavoCore: asks the platform's in-app review service for a rating.

#include "engine/core/App.h"
#include "sdk/core/TavoCore.h"
#include "services/ReviewService.h"

namespace TavoSdk {

void TavoCore::AttachReviewService() {
    review_ = app().GetService<svc::ReviewService>();
}

void TavoCore::RequestStoreReview() {
    StartRoutine(ShowReviewAndroid());
}

eng::Routine TavoCore::ShowReviewAndroid() {
    if (!review_) co_return;
    svc::ReviewFlow flow = co_await review_->RequestReviewFlow();
    if (!flow.ok()) co_return;
    co_await review_->LaunchReviewFlow(flow.info);
}

}  // namespace TavoSdk
