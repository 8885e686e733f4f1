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
    // Awaiters as named locals: GCC 12 destroys temporaries of a co_await expression twice.
    svc::AsyncAwaiter<svc::ReviewFlow> request(review_->RequestReviewFlow());
    svc::ReviewFlow flow = co_await request;
    if (!flow.ok()) co_return;
    svc::AsyncAwaiter<svc::ReviewError> launch(review_->LaunchReviewFlow(flow.info));
    co_await launch;
}

}  // namespace TavoSdk
