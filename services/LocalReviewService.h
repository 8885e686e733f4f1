#pragma once
// LocalReviewService: the in-app review stand-in. A request yields a one-use token at the next
// frame; launching it shows the rating dialog given by SetDialog (the UI builds one), or without
// a dialog writes a log line, and completes when the dialog closes. Each call appends a line
// (service "review") to the AnalyticsLog.

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "services/AnalyticsLog.h"
#include "services/Dispatcher.h"
#include "services/ReviewService.h"

namespace svc {

class LocalReviewService final : public ReviewService {
public:
    /// Shows a rating dialog and calls `closed` with the stars given (0: dismissed) when it closes.
    using RatingDialog = std::function<void(std::function<void(int stars)> closed)>;

    LocalReviewService(std::shared_ptr<AnalyticsLog> log, Dispatcher& dispatcher);

    void SetDialog(RatingDialog dialog) { dialog_ = std::move(dialog); }

    Async<ReviewFlow> RequestReviewFlow() override;
    /// InvalidRequest for a token this service did not hand out or that was used already.
    Async<ReviewError> LaunchReviewFlow(const ReviewInfo& info) override;

private:
    std::shared_ptr<AnalyticsLog> log_;
    Dispatcher& dispatcher_;
    RatingDialog dialog_;
    std::set<std::string> issued_;
    int next_ = 1;
};

}  // namespace svc
