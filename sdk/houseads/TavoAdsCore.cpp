#include "sdk/houseads/TavoAdsCore.h"

#include <string>

#include "sdk/analytics/Analytics.h"
#include "sdk/tracking/EventTracker.h"

namespace TavoSdk {
namespace {
void LogUnavailable(const std::string& name) {
    Analytics::LogAnalyticsEvent(name);
    EventTracker::LogEvent(name, "");
}
}  // namespace

bool TavoAdsCore::ShowInterstitial() {
    LogUnavailable("tavoads_inter_unavailable");
    return false;
}

bool TavoAdsCore::ShowInterstitial(Callback, Callback closeCallback) {
    bool shown = ShowInterstitial();
    if (!shown && closeCallback) closeCallback();
    return shown;
}

bool TavoAdsCore::ShowRewarded() {
    LogUnavailable("tavoads_rw_unavailable");
    return false;
}

bool TavoAdsCore::ShowRewarded(Callback, Callback) {
    return ShowRewarded();
}

}  // namespace TavoSdk
