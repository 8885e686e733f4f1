#pragma once
// Stats: what the dashboard and /api/stats show, read from any Store with the same queries.
// Every list that may grow without bound (anything the game, or any client, can name) is cut to
// its first rows and carries the count before the cut, so the page can say "top N of M".

#include <string>
#include <string_view>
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
    long id = 0;  ///< grows with every stored event: the page marks the new ones
    double receivedUtc = 0;
    std::string name, value, eventTime, location;
};

struct RejectedBody {
    double receivedUtc = 0;
    std::string path, reason;
};

/// Rows of a list after its cut, and how many there were before it.
template <typename T>
struct CutList {
    std::vector<T> rows;
    long total = 0;
};

struct StatsLimits {
    int latest = 25;        ///< newest events listed
    int names = 40;         ///< event names, most frequent first
    int levels = 200;       ///< levels of the funnel, lowest first
    int groups = 50;        ///< revenue groups, campaigns, countries
    int rejected = 5;       ///< newest refused bodies
    double sinceUtc = 0;    ///< events per minute are counted from here (the server's start)
    double nowUtc = 0;      ///< and up to here
    int minutes = 24 * 60;  ///< at most this many minutes, the latest
};

struct Stats {
    long events = 0, revenueEvents = 0, rejected = 0;
    CutList<std::pair<std::string, long>> byName;  ///< most frequent first
    CutList<LevelFunnelRow> funnel;                ///< by level number
    long interstitials = 0, rewarded = 0;
    CutList<RevenueRow> revenue;      ///< by network, then placement
    CutList<HouseAdRow> houseAds;     ///< by campaign
    std::vector<LatestEvent> latest;  ///< newest first; of `events`
    CutList<std::pair<std::string, long>> locations;
    std::vector<RejectedBody> latestRejected;  ///< newest first; of `rejected`
    double firstMinuteUtc = 0;                 ///< start of perMinute[0]
    std::vector<long> perMinute;               ///< events received in each minute since the start
    bool readOk = true;                        ///< false when a query failed (the page says so)
};

/// Read every figure.
Stats ReadStats(Store& store, const StatsLimits& limits = {});
/// The level number and step of a level event name ("level_05_completed" -> 5, "completed").
bool ParseLevelEvent(const std::string& name, int& level, std::string& step);
/// The stats as one JSON object (the /api/stats reply). Texts are cut to `maxText` bytes on a
/// character boundary, with "…" where something was cut.
std::string StatsJson(const Stats& s, size_t maxText = 160);
/// At most `maxBytes` of `s` without splitting a UTF-8 character, "…" appended when cut.
std::string Utf8Cut(std::string_view s, size_t maxBytes);

}  // namespace devsrv
