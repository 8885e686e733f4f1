#pragma once
// ReviewService: the platform's in-app review. Both operations complete on the main thread and
// can be awaited from a routine:
//   svc::ReviewFlow flow = co_await review.RequestReviewFlow();
//   if (flow.ok()) co_await review.LaunchReviewFlow(flow.info);

#include <string>
#include <string_view>

#include "services/AsyncResult.h"

namespace svc {

enum class ReviewError { None, Unavailable, InvalidRequest, QuotaExceeded, Internal };
std::string_view ToString(ReviewError e);

/// The token that allows one launch of the review flow.
struct ReviewInfo {
    std::string token;
};

struct ReviewFlow {
    ReviewError error = ReviewError::Internal;  ///< Internal when read before completion
    ReviewInfo info;
    bool ok() const { return error == ReviewError::None; }
};

class ReviewService {
public:
    virtual ~ReviewService() = default;
    /// Ask for a review flow: an error, or a review-info token.
    virtual Async<ReviewFlow> RequestReviewFlow() = 0;
    /// Launch the flow of `info`; completes when the service is done (whether it showed a dialog
    /// is the service's business). The result is ReviewError::None or the error.
    virtual Async<ReviewError> LaunchReviewFlow(const ReviewInfo& info) = 0;
};

}  // namespace svc
