#pragma once
// Stats: what the dashboard and /api/stats show, read from any Store with the same queries.

#include <string>
#include <utility>
#include <vector>

#include "devserver/Store.h"

namespace devsrv {

struct LevelFunnelRow {
    int level = 0;
    long started = 0, completed = 0, failed = 0;
};

struct RevenueRow {
    std::string network, placement;
    long count = 0;
    double amount = 0;
};

struct HouseAdRow {
    std::string campaign;
    long impressions = 0, clicks = 0;
};

struct LatestEvent {
    double receivedUtc = 0;
    std::string name, value, eventTime, location;
};

struct RejectedBody {
    double receivedUtc = 0;
    std::string path, reason;
};

struct Stats {
    long events = 0, revenueEvents = 0, rejected = 0;
    std::vector<std::pair<std::string, long>> byName;  ///< most frequent first
    std::vector<LevelFunnelRow> funnel;                ///< by level number
    long interstitials = 0, rewarded = 0;
    std::vector<RevenueRow> revenue;
    std::vector<HouseAdRow> houseAds;
    std::vector<LatestEvent> latest;  ///< newest first
    std::vector<std::pair<std::string, long>> locations;
    std::vector<RejectedBody> latestRejected;  ///< newest first, at most 5
    bool readOk = true;                        ///< false when a query failed (the page says so)
};

/// Read every figure; `latest` is how many of the newest events to list.
Stats ReadStats(Store& store, int latest = 25);
/// The level number and step of a level event name ("level_05_completed" -> 5, "completed").
bool ParseLevelEvent(const std::string& name, int& level, std::string& step);
/// The stats as one JSON object (the /api/stats reply).
std::string StatsJson(const Stats& s);

}  // namespace devsrv
