#pragma once
// Analytics: the static facade of the services layer for remote settings and events.
//
// Remote settings: InitializeServices starts the remote-config provider (dependency test on the
// provider's worker thread, then defaults from "Tavo/RemoteData" and one fetch). Typed reads go
// to the service once the first fetch succeeded (isRemoteDataReady), else to the default list,
// which is reloaded on every read; each read has its caller's fallback.
//
// Events: every public event operation is a no-op without a live TavoCore. Events fan out to the
// mobile analytics service (only once servicesReady), the game-analytics SDK, the attribution
// SDK and the event tracker. Level completions count toward the review prompt in the preference
// store.
//
// The outside services are found in the running App by interface type, as the app sets them up:
//   app.SetService<svc::RemoteConfigProvider>(...), svc::MobileAnalytics, svc::GameAnalytics,
//   svc::Attribution, svc::SocialSdk, svc::ReviewService. A missing service is skipped.
// State lives in the App; everything runs on the main thread except where noted.

#include <string>

#include "sdk/analytics/TavoAttributionEnums.h"

#include <memory>

namespace svc {
enum class TaskResult;
class RemoteConfigProvider;
class MobileAnalytics;
}  // namespace svc

namespace TavoSdk {

struct RemoteData;

class Analytics {
public:
    static constexpr const char* REMOTE_PATH = "Tavo/RemoteData";
    static constexpr const char* LEVELS_TOTAL = "Tavo_TotalLevelsCompleted";
    static constexpr const char* LEVELS_LOOP = "Tavo_LoopLevelsCompleted";

    // ---- remote settings ----
    /// The provider passed its dependency test, got the defaults and started the first fetch.
    static bool servicesReady();
    /// The first fetch succeeded; reads go to the service from now on.
    static bool isRemoteDataReady();
    /// Start the provider; returns at once. Called once, when the ad-mediation SDK is ready.
    static void InitializeServices();

    static std::string GetRemoteStringValue(const std::string& key, const std::string& notFound_return);
    /// Service: true unless the text is "0". Default list: true only for "1".
    static bool GetRemoteBoolValue(const std::string& key, bool notFound_return);
    /// Service: its 64-bit integer view narrowed to 32 bits. Default list: en-US int text.
    static int GetRemoteIntValue(const std::string& key, int notFound_return);
    /// Service: its double view narrowed to float. Default list: en-US float text. Either way a
    /// value beyond the float range gives `notFound_return` and a warning.
    static float GetRemoteFloatValue(const std::string& key, float notFound_return);

    // ---- events ----
    /// One named event to the mobile analytics service (dropped with a log line before
    /// servicesReady).
    static void LogAnalyticsEvent(const std::string& _message);
    /// One named event to the mobile analytics service, the event tracker and game analytics.
    static void LogEvent(const std::string& _message);
    static void LogLevelStartWithIndex(int _level);
    static void LogLevelFailedEventWithIndex(int _level);
    /// Also an attribution event and a step of the review counter.
    static void LogLevelCompletedWithIndex(int _level);
    /// One attribution event with the token of `key` from ConfigData (empty when it has no row).
    static void LogAttributionEvent(const std::string& key);
    static void LogAttributionEvent(TavoAttributionEnums key);
    /// Start (or re-activate) the social-platform SDK; called once by the boot after consent.
    static void SocialInit();

    /// "level_" + the number with at least two digits ("D2": 7 -> "07", 123 -> "123").
    static std::string LevelName(int level);

private:
    static void InitOrdered(svc::RemoteConfigProvider& provider, svc::MobileAnalytics* mobile,
                            const std::shared_ptr<RemoteData>& remote);
    static void FetchRemoteDataAsync(svc::RemoteConfigProvider& provider);
    static void FetchComplete(svc::TaskResult result);
    static void LogLevelStarted();
    static void LogLevelFailed();
    static void LogLevelCompleted();
    static void CallReviewPopUp();
    static void InitCallBack();
    static void OnHideGame(bool isGameShown);
};

}  // namespace TavoSdk
