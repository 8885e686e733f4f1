/*
 * Turns the stored rows into dashboard figures and then into JSON. ReadStats runs a series of
 * grouped queries through the Store interface, converts their text cells to numbers and merges
 * rows that belong together, using ParseLevelEvent to pick level events out of the event names.
 * StatsJson writes the result without touching the store. The queries do not share a transaction,
 * so a batch committed between two of them can make their figures differ slightly.
 */
#include "devserver/Stats.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>

namespace devsrv {

namespace {

// Cells arrive as text from either store. Null and text that does not start with a number both
// give 0.
long Long(const std::optional<std::string>& v) {
    return v ? std::strtol(v->c_str(), nullptr, 10) : 0;
}

double Double(const std::optional<std::string>& v) {
    return v ? std::strtod(v->c_str(), nullptr) : 0;
}

std::string Text(const std::optional<std::string>& v) {
    return v.value_or("");
}

}  // namespace

bool ParseLevelEvent(const std::string& name, int& level, std::string& step) {
    // level_NN_started | level_NN_completed | level_NN_failed, NN one or more digits.
    const std::string prefix = "level_";
    if (name.rfind(prefix, 0) != 0) return false;
    size_t i = prefix.size(), digits = i;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9') ++i;
    // Needs one to six digits followed by an underscore. The upper limit keeps the number at
    // 999999 or less, which fits an int.
    if (i == digits || i - digits > 6 || i >= name.size() || name[i] != '_') return false;
    std::string rest = name.substr(i + 1);
    if (rest != "started" && rest != "completed" && rest != "failed") return false;
    // Outputs are written only once the whole name has matched, so they keep their values on
    // false. For "level_05_completed" the digits are "05", giving level 5 and step "completed".
    level = std::atoi(name.substr(digits, i - digits).c_str());
    step = rest;
    return true;
}

Stats ReadStats(Store& store, int latest) {
    Stats s;
    auto q = [&](const std::string& sql, const std::vector<std::string>& params = {}) {
        auto rows = store.Query(sql, params);
        // A failed query yields no rows, so its figures stay zero or empty while the other queries
        // still run. `readOk` records that the result is incomplete.
        if (!rows) s.readOk = false;
        return rows.value_or(Rows{});
    };
    for (const Row& r : q("SELECT (SELECT COUNT(*) FROM events), (SELECT COUNT(*) FROM revenue), "
                          "(SELECT COUNT(*) FROM rejected)")) {
        s.events = Long(r[0]);
        s.revenueEvents = Long(r[1]);
        s.rejected = Long(r[2]);
    }
    // Keyed by number, so levels come out in numeric order and different spellings merge:
    // "level_5_started" and "level_05_started" add to the same row.
    std::map<int, LevelFunnelRow> funnel;
    for (const Row& r : q("SELECT game_event_name, COUNT(*) FROM events GROUP BY game_event_name")) {
        std::string name = Text(r[0]);
        long n = Long(r[1]);
        s.byName.emplace_back(name, n);
        if (name == "inter_impression") s.interstitials += n;
        if (name == "rw_impression") s.rewarded += n;
        // Both stay in `byName` as well; the funnel is an additional view of the same counts.
        int level = 0;
        std::string step;
        if (!ParseLevelEvent(name, level, step)) continue;
        LevelFunnelRow& row = funnel[level];
        row.level = level;
        (step == "started" ? row.started : step == "completed" ? row.completed : row.failed) += n;
    }
    // Equal counts are ordered by name, so the list does not depend on the order the database
    // returns groups in. Counts a=7, b=9, c=7 give b, a, c.
    std::sort(s.byName.begin(), s.byName.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    for (auto& [level, row] : funnel) s.funnel.push_back(row);
    for (const Row& r : q("SELECT network_name, placement, COUNT(*), SUM(amount) FROM revenue "
                          "GROUP BY network_name, placement ORDER BY network_name, placement"))
        s.revenue.push_back({Text(r[0]), Text(r[1]), Long(r[2]), Double(r[3])});
    // The query returns one row per campaign and kind, and the map joins them into one row per
    // campaign. Every kind other than "click" is counted as an impression.
    std::map<std::string, HouseAdRow> ads;
    for (const Row& r : q("SELECT campaign, kind, COUNT(*) FROM ad_hits GROUP BY campaign, kind")) {
        HouseAdRow& row = ads[Text(r[0])];
        row.campaign = Text(r[0]);
        (Text(r[1]) == "click" ? row.clicks : row.impressions) += Long(r[2]);
    }
    for (auto& [name, row] : ads) s.houseAds.push_back(row);
    for (const Row& r : q("SELECT location, COUNT(*) FROM events GROUP BY location ORDER BY location"))
        s.locations.emplace_back(Text(r[0]), Long(r[1]));
    // Ids grow as rows are inserted, so descending id means newest first. A negative `latest` is
    // raised to 0, because SQLite reads a negative LIMIT as no limit while PostgreSQL rejects it.
    for (const Row& r :
         q("SELECT received_at, game_event_name, game_event_value, event_time, location FROM events "
           "ORDER BY id DESC LIMIT " +
           std::to_string(std::max(0, latest))))
        s.latest.push_back({Double(r[0]), Text(r[1]), Text(r[2]), Text(r[3]), Text(r[4])});
    for (const Row& r : q("SELECT received_at, path, reason FROM rejected ORDER BY id DESC LIMIT 5"))
        s.latestRejected.push_back({Double(r[0]), Text(r[1]), Text(r[2])});
    return s;
}

// ordered_json keeps keys in insertion order, so "eventsByName" stays most frequent first instead
// of being sorted by name.
std::string StatsJson(const Stats& s) {
    using json = nlohmann::ordered_json;
    json j;
    j["events"] = s.events;
    j["revenueEvents"] = s.revenueEvents;
    j["rejected"] = s.rejected;
    j["interstitialImpressions"] = s.interstitials;
    j["rewardedImpressions"] = s.rewarded;
    // Creating each container first makes an empty list appear as {} or []; without this,
    // "eventsByName" would be missing when there are no events.
    j["eventsByName"] = json::object();
    for (const auto& [name, n] : s.byName) j["eventsByName"][name] = n;
    j["levels"] = json::array();
    for (const LevelFunnelRow& r : s.funnel)
        j["levels"].push_back(
            {{"level", r.level}, {"started", r.started}, {"completed", r.completed}, {"failed", r.failed}});
    j["revenue"] = json::array();
    for (const RevenueRow& r : s.revenue)
        j["revenue"].push_back(
            {{"network", r.network}, {"placement", r.placement}, {"count", r.count}, {"amount", r.amount}});
    j["houseAds"] = json::array();
    for (const HouseAdRow& r : s.houseAds)
        j["houseAds"].push_back(
            {{"campaign", r.campaign}, {"impressions", r.impressions}, {"clicks", r.clicks}});
    j["locations"] = json::object();
    for (const auto& [code, n] : s.locations) j["locations"][code] = n;
    j["latest"] = json::array();
    for (const LatestEvent& e : s.latest)
        j["latest"].push_back({{"receivedAt", e.receivedUtc},
                               {"name", e.name},
                               {"value", e.value},
                               {"eventTime", e.eventTime},
                               {"location", e.location}});
    j["latestRejected"] = json::array();
    for (const RejectedBody& r : s.latestRejected)
        j["latestRejected"].push_back(
            {{"receivedAt", r.receivedUtc}, {"path", r.path}, {"reason", r.reason}});
    j["ok"] = s.readOk;
    // Writes compact JSON. Invalid UTF-8 in a stored text is replaced with U+FFFD, where the
    // default handler would throw.
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace devsrv
