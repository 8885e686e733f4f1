#pragma once
// EventTracker: the services layer's own tracker. Posts every logged event, and every ad revenue
// notification, as one compact JSON body to the studio's collection endpoints. The first request
// ("AppStart") decides once per run whether the tracker is online; offline, events are dropped.
// A session id changes whenever the app goes to the background and comes back.
//
// The state is per App (statics reach it through sdk/core/SdkState.h); the component runs the request
// routines and receives the focus and pause hooks, so it must live for the whole run.
// Hosts are settings ("hosts.eventCollection", "hosts.revenueCollection"); the paths are fixed.

#include <string>

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "sdk/tracking/TrackerDtos.h"

namespace TavoSdk {

class EventTracker : public eng::Component {
public:
    static constexpr const char* EVENT_PATH = "/prod";
    static constexpr const char* REVENUE_PATH = "/prod/RDSPostRevenue";
    static constexpr const char* COLLECTION_FILE = "EventCollection.txt";
    static constexpr const char* EMPTY_BUNDLE = R"({"GameEventList":[],"TimeOfSend":""})";
    /// Setting: the longest "AppStart" waits for the boot's country lookup (seconds of real time,
    /// 5 when absent), and never more than half the request's time limit.
    static constexpr const char* COUNTRY_WAIT_SETTING = "tracker.countryWaitSeconds";

    static void Describe(eng::Fields<EventTracker>&) {}

    /// Start the tracker: new session id, rewrite "EventCollection.txt", then either send
    /// "AppStart" to decide online/offline (once the boot's country lookup has answered, or
    /// COUNTRY_WAIT_SETTING has passed), or (no network) go offline at once. Creates a surviving
    /// "EventTracker" object when none exists.
    static void Initialize();
    /// True once the online/offline decision has been taken.
    static bool ConfigApplied();
    /// Post an event; dropped before the decision, when offline, or for an empty key.
    static void LogEvent(const std::string& key, const std::string& value);
    /// Post an event whose value is the current session id.
    void LogEvent(const std::string& key);
    /// Post an ad revenue event; dropped like LogEvent, or when any of the texts is empty.
    static void LogRevenueEvent(const std::string& networkName, const std::string& placement,
                                const std::string& revenue);

    /// The current session id ("" while in the background, or before any was made).
    static std::string SessionId();
    static bool OfflineMode();

    void Awake() override;
    void OnApplicationFocus(bool hasFocus) override;
    void OnApplicationPause(bool pauseStatus) override;

private:
    eng::Routine Init();
    /// `timeoutSeconds` > 0: the request's own time limit (within the client's).
    eng::Routine SendRequest(std::string url, std::string bytes, double timeoutSeconds);
    /// Post `bytes` to `url` from the live tracker component, when there is one.
    static void Post(const std::string& url, std::string bytes, double timeoutSeconds = 0);
    static void SetUserParams();
    static void FilesSetup();
    static void SendEvent(const std::string& name, const std::string& value, double timeoutSeconds = 0);
    static void SendRevenue(const std::string& networkName, const std::string& placement,
                            const std::string& revenue);
    static void PauseEvent();
    static void ConsoleLog(const std::string& message);
};

/// "yyyy-MM-dd hh:mm:ss" of UTC seconds since the epoch, the hour on the 12-hour clock (01-12)
/// without an AM/PM marker: 13:05:09 and 01:05:09 both give "01:05:09".
std::string FormatEventTime(double utcSeconds);

/// A new random GUID in lower-case 8-4-4-4-12 form (version 4).
std::string NewGuidText();

}  // namespace TavoSdk
