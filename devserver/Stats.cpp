/*
 * Builds one snapshot of the figures from a Store and renders that snapshot as JSON. ReadStats
 * runs its queries one after another, folds their rows into sums and lists, and puts each list in
 * its final order before cutting it. Nothing holds the store still between queries, so figures
 * from different queries may differ by a batch written meanwhile. StatsJson works from the
 * finished Stats alone and shortens texts only there, so the struct keeps them whole.
 */
#include "devserver/Stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>

namespace devsrv {

namespace {

// NULL and text without a leading number both read as 0; parsing stops at the first character that
// doesn't fit, so "12.0" gives 12.
long Long(const std::optional<std::string>& v) {
    return v ? std::strtol(v->c_str(), nullptr, 10) : 0;
}

// NULL reads as 0, which covers a SUM over a group whose amounts are all NULL. strtod also accepts
// "inf" and "nan", so a result need not be finite.
double Double(const std::optional<std::string>& v) {
    return v ? std::strtod(v->c_str(), nullptr) : 0;
}

std::string Text(const std::optional<std::string>& v) {
    return v.value_or("");
}

// The rows must already be in their final order, since the tail is what goes. The total is taken
// before the resize, and a negative limit empties the list.
template <typename T>
void CutTo(CutList<T>& list, int n) {
    list.total = static_cast<long>(list.rows.size());
    if (list.rows.size() > static_cast<size_t>(std::max(0, n)))
        list.rows.resize(static_cast<size_t>(std::max(0, n)));
}

}  // namespace

std::string Utf8Cut(std::string_view s, size_t maxBytes) {
    if (s.size() <= maxBytes) return std::string(s);
    // s[cut] is the first byte to be dropped, and it exists because s is longer than maxBytes.
    // With "aé" (61 C3 A9) and maxBytes 2, s[2] is a continuation byte, so cut moves to 1 and the
    // result is "a…".
    size_t cut = maxBytes;
    // Back off to the first byte of a character: continuation bytes are 10xxxxxx.
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
    // The ellipsis is three bytes on top of the cut, so the result can reach maxBytes + 3.
    return std::string(s.substr(0, cut)) + "\xE2\x80\xA6";
}

bool ParseLevelEvent(const std::string& name, int& level, std::string& step) {
    // level_NN_started | level_NN_completed | level_NN_failed, NN one or more digits.
    const std::string prefix = "level_";
    if (name.rfind(prefix, 0) != 0) return false;
    size_t i = prefix.size(), digits = i;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9') ++i;
    // Six digits at most keep the number well inside an int for atoi. For "level_05_completed"
    // digits is 6 and i stops at 8, on the underscore, so the step starts at 9.
    if (i == digits || i - digits > 6 || i >= name.size() || name[i] != '_') return false;
    std::string rest = name.substr(i + 1);
    if (rest != "started" && rest != "completed" && rest != "failed") return false;
    // Both outputs are written only once the whole name has matched; on false they keep the
    // caller's values.
    level = std::atoi(name.substr(digits, i - digits).c_str());
    step = rest;
    return true;
}

Stats ReadStats(Store& store, const StatsLimits& limits) {
    Stats s;
    // A failed query yields no rows, so its figures stay at their defaults and the remaining
    // queries still run. readOk is never set back to true.
    auto q = [&](const std::string& sql, const std::vector<std::string>& params = {}) {
        auto rows = store.Query(sql, params);
        if (!rows) s.readOk = false;
        return rows.value_or(Rows{});
    };
    for (const Row& r : q("SELECT (SELECT COUNT(*) FROM events), (SELECT COUNT(*) FROM revenue), "
                          "(SELECT COUNT(*) FROM rejected)")) {
        s.events = Long(r[0]);
        s.revenueEvents = Long(r[1]);
        s.rejected = Long(r[2]);
    }
    // Keyed by number, so the rows come out lowest level first and "level_5_started" and
    // "level_05_started" add up in one row.
    std::map<int, LevelFunnelRow> funnel;
    for (const Row& r : q("SELECT game_event_name, COUNT(*) FROM events GROUP BY game_event_name")) {
        std::string name = Text(r[0]);
        long n = Long(r[1]);
        s.byName.rows.emplace_back(name, n);
        if (name == "inter_impression") s.interstitials += n;
        if (name == "rw_impression") s.rewarded += n;
        int level = 0;
        std::string step;
        if (!ParseLevelEvent(name, level, step)) continue;
        LevelFunnelRow& row = funnel[level];
        row.level = level;
        (step == "started" ? row.started : step == "completed" ? row.completed : row.failed) += n;
    }
    // GROUP BY promises no order. Breaking ties by name keeps the same names above the cut from
    // one read to the next.
    std::sort(s.byName.rows.begin(), s.byName.rows.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    // Cut only now: the ad totals and the funnel above were gathered from every name, including
    // those dropped here.
    CutTo(s.byName, limits.names);
    for (auto& [level, row] : funnel) s.funnel.rows.push_back(row);
    CutTo(s.funnel, limits.levels);
    for (const Row& r : q("SELECT network_name, placement, COUNT(*), SUM(amount) FROM revenue "
                          "GROUP BY network_name, placement ORDER BY network_name, placement"))
        s.revenue.rows.push_back({Text(r[0]), Text(r[1]), Long(r[2]), Double(r[3])});
    CutTo(s.revenue, limits.groups);
    // Each campaign can come back as one row per kind; the map merges them and sorts by campaign.
    // Any kind other than "click" counts as an impression.
    std::map<std::string, HouseAdRow> ads;
    for (const Row& r : q("SELECT campaign, kind, COUNT(*) FROM ad_hits GROUP BY campaign, kind")) {
        HouseAdRow& row = ads[Text(r[0])];
        row.campaign = Text(r[0]);
        (Text(r[1]) == "click" ? row.clicks : row.impressions) += Long(r[2]);
    }
    for (auto& [name, row] : ads) s.houseAds.rows.push_back(row);
    CutTo(s.houseAds, limits.groups);
    for (const Row& r :
         q("SELECT location, COUNT(*) FROM events GROUP BY location ORDER BY COUNT(*) DESC, location"))
        s.locations.rows.emplace_back(Text(r[0]), Long(r[1]));
    CutTo(s.locations, limits.groups);
    // The limit is an int, so it can be joined into the SQL text. It is clamped because a negative
    // LIMIT means no limit in SQLite and is an error in PostgreSQL.
    for (const Row& r :
         q("SELECT id, received_at, game_event_name, game_event_value, event_time, location FROM events "
           "ORDER BY id DESC LIMIT " +
           std::to_string(std::max(0, limits.latest))))
        s.latest.push_back({Long(r[0]), Double(r[1]), Text(r[2]), Text(r[3]), Text(r[4]), Text(r[5])});
    for (const Row& r : q("SELECT received_at, path, reason FROM rejected ORDER BY id DESC LIMIT " +
                          std::to_string(std::max(0, limits.rejected))))
        s.latestRejected.push_back({Double(r[0]), Text(r[1]), Text(r[2])});

    // Events per minute, every minute from the start (or the last `minutes` of them) to now.
    if (limits.nowUtc >= limits.sinceUtc && limits.minutes > 0) {
        // Whole minutes since the epoch. With sinceUtc 90 and nowUtc 200, first is 1 and last is
        // 3, giving three slots from second 60; with minutes = 2, first becomes 2.
        double first = std::floor(limits.sinceUtc / 60), last = std::floor(limits.nowUtc / 60);
        first = std::max(first, last - (limits.minutes - 1));
        s.firstMinuteUtc = first * 60;
        s.perMinute.assign(static_cast<size_t>(last - first) + 1, 0);
        char since[64];
        // The later of the two bounds: events stored before sinceUtc stay out even when they share
        // its first minute.
        std::snprintf(since, sizeof since, "%.3f", std::max(limits.sinceUtc, first * 60));
        for (const Row& r : q("SELECT FLOOR(received_at / 60), COUNT(*) FROM events WHERE received_at >= ? "
                              "GROUP BY FLOOR(received_at / 60)",
                              {since})) {
            double minute = Double(r[0]);
            if (minute < first || minute > last) continue;  // a clock that went back
            // The range check above also keeps this index inside the vector. Minutes without
            // events return no row and keep their 0.
            s.perMinute[static_cast<size_t>(minute - first)] += Long(r[1]);
        }
    }
    return s;
}

std::string StatsJson(const Stats& s, size_t maxText) {
    using json = nlohmann::ordered_json;
    auto t = [maxText](const std::string& v) { return Utf8Cut(v, maxText); };
    json j;
    j["events"] = s.events;
    j["revenueEvents"] = s.revenueEvents;
    j["rejected"] = s.rejected;
    j["interstitialImpressions"] = s.interstitials;
    j["rewardedImpressions"] = s.rewarded;
    // Set to an array first, so an empty list is written as [] and not null; the other lists do
    // the same.
    j["eventsByName"] = json::array();
    for (const auto& [name, n] : s.byName.rows)
        j["eventsByName"].push_back({{"name", t(name)}, {"count", n}});
    j["eventNames"] = s.byName.total;
    j["levels"] = json::array();
    for (const LevelFunnelRow& r : s.funnel.rows)
        j["levels"].push_back(
            {{"level", r.level}, {"started", r.started}, {"completed", r.completed}, {"failed", r.failed}});
    j["levelCount"] = s.funnel.total;
    // JSON has no infinity or NaN, so an amount that is not finite is written as 0.
    j["revenue"] = json::array();
    for (const RevenueRow& r : s.revenue.rows)
        j["revenue"].push_back({{"network", t(r.network)},
                                {"placement", t(r.placement)},
                                {"count", r.count},
                                {"amount", std::isfinite(r.amount) ? r.amount : 0}});
    j["revenueGroups"] = s.revenue.total;
    j["houseAds"] = json::array();
    for (const HouseAdRow& r : s.houseAds.rows)
        j["houseAds"].push_back(
            {{"campaign", t(r.campaign)}, {"impressions", r.impressions}, {"clicks", r.clicks}});
    j["campaigns"] = s.houseAds.total;
    j["locations"] = json::array();
    for (const auto& [code, n] : s.locations.rows)
        j["locations"].push_back({{"code", t(code)}, {"count", n}});
    j["locationCount"] = s.locations.total;
    j["latest"] = json::array();
    for (const LatestEvent& e : s.latest)
        j["latest"].push_back({{"id", e.id},
                               {"receivedAt", e.receivedUtc},
                               {"name", t(e.name)},
                               {"value", t(e.value)},
                               {"eventTime", t(e.eventTime)},
                               {"location", t(e.location)}});
    j["latestRejected"] = json::array();
    for (const RejectedBody& r : s.latestRejected)
        j["latestRejected"].push_back(
            {{"receivedAt", r.receivedUtc}, {"path", t(r.path)}, {"reason", t(r.reason)}});
    j["perMinute"] = {{"firstMinute", s.firstMinuteUtc}, {"counts", s.perMinute}};
    j["ok"] = s.readOk;
    // Compact output on one line. Invalid UTF-8 in a stored text becomes the replacement
    // character; the default handler would throw and lose the whole reply.
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace devsrv
