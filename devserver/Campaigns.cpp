/*
 * Turns the text of a campaign catalogue into Campaign records, and one record into the JSON
 * answer to an ad request. A wrong outer shape fails the whole parse, while a bad entry costs just
 * that entry and leaves a warning. Each slug that gets through has passed IsSlug, and AdDataJson
 * counts on that when it joins the slug into links and query strings without encoding it.
 */
#include "devserver/Campaigns.h"

#include <nlohmann/json.hpp>

namespace devsrv {

namespace {

using json = nlohmann::json;

// Entries whose value is not a string are dropped, and anything but an object gives an empty map,
// which In answers with its fallback.
std::map<std::string, std::string> Names(const json& j) {
    std::map<std::string, std::string> out;
    if (!j.is_object()) return out;
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it->is_string()) out[it.key()] = it->get<std::string>();
    return out;
}

std::string In(const std::map<std::string, std::string>& names, const std::string& language,
               const std::string& fallback) {
    if (auto it = names.find(language); it != names.end()) return it->second;
    if (auto it = names.find("English"); it != names.end()) return it->second;
    // The map is sorted by key, so with just German and French present a request for Spanish gets
    // the French name.
    return names.empty() ? fallback : names.begin()->second;
}

bool IsSlug(const std::string& s) {
    if (s.empty() || s.size() > 64) return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

std::string Str(const json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::string Campaign::NameIn(const std::string& language) const {
    return In(gameName, language, slug);
}

std::string Campaign::TaglineIn(const std::string& language) const {
    return In(tagline, language, "");
}

std::optional<std::vector<Campaign>> ParseCampaigns(const std::string& text,
                                                    std::vector<std::string>& warnings) {
    json j = json::parse(text, nullptr, false);
    // The tests must run in this order: looking up a key is valid only once j is known to be an
    // object.
    if (j.is_discarded() || !j.is_object() || !j.contains("campaigns") || !j["campaigns"].is_array())
        return std::nullopt;
    std::vector<Campaign> out;
    for (const json& e : j["campaigns"]) {
        if (!e.is_object()) {
            warnings.push_back("a campaign that is not an object was skipped");
            continue;
        }
        Campaign c;
        c.slug = Str(e, "slug");
        // Str gives an empty string for a missing or non-string slug, so those entries are refused
        // here too.
        if (!IsSlug(c.slug)) {
            warnings.push_back("campaign \"" + c.slug.substr(0, 40) +
                               "\" has no usable slug ([a-z0-9_]); skipped");
            continue;
        }
        c.campaignName = Str(e, "campaignName");
        c.videoName = Str(e, "videoName");
        c.endCardName = Str(e, "endCardName");
        if (e.contains("gameName")) c.gameName = Names(e["gameName"]);
        if (e.contains("tagline")) c.tagline = Names(e["tagline"]);
        out.push_back(std::move(c));
    }
    return out;
}

std::string AdDataJson(const Campaign& c, const std::string& baseUrl, const std::string& language) {
    // The trackers are templates the game fills: {0} bundle id, {1} placement, {2} video+card.
    const std::string query = "?bundle={0}&placement={1}&creative={2}&campaign=" + c.slug;
    // ordered_json writes members in the order they are added; plain json would sort them by name.
    nlohmann::ordered_json j;
    j["gameName"] = c.NameIn(language);
    j["campaignName"] = c.campaignName;
    j["icon"] = baseUrl + "/media/" + c.slug + ".png";
    j["videoName"] = c.videoName;
    j["videoLink"] = baseUrl + "/media/" + c.slug + ".mp4";
    j["endCardName"] = c.endCardName;
    j["endCardLink"] = baseUrl + "/media/" + c.slug + ".gif";
    j["clickTrackerURL"] = baseUrl + "/ads/click" + query;
    j["impressionTrackerURL"] = baseUrl + "/ads/impression" + query;
    return j.dump();
}

// The first of two equal slugs wins. The pointer leads into campaigns_, so it must not outlive the
// rotation.
const Campaign* CampaignRotation::Find(const std::string& slug) const {
    for (const Campaign& c : campaigns_)
        if (c.slug == slug) return &c;
    return nullptr;
}

}  // namespace devsrv
