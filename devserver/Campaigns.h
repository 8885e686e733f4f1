#pragma once
// Campaigns: the house-ad catalogue (devserver/campaigns.json) and the AdData records made from it.
// Each campaign names its media by slug: <slug>.mp4, <slug>.gif and <slug>.png under /media/,
// generated at build time. Game names are given per language (the engine's language names, as
// the game posts them); a language without an entry gets the English name.

#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace devsrv {

struct Campaign {
    std::string slug;
    std::string campaignName;
    std::string videoName;
    std::string endCardName;
    std::map<std::string, std::string> gameName;  ///< language -> name
    std::map<std::string, std::string> tagline;

    /// The name in `language`, else English, else the first one given, else the slug.
    std::string NameIn(const std::string& language) const;
    std::string TaglineIn(const std::string& language) const;
};

/// Parse a catalogue; campaigns without a slug (or with one that is not [a-z0-9_]) are skipped with
/// a warning in `warnings`. nullopt when the text is not a catalogue at all.
std::optional<std::vector<Campaign>> ParseCampaigns(const std::string& text,
                                                    std::vector<std::string>& warnings);

/// The AdData record (compact JSON, members in the protocol's order) for `c`, with links under
/// `baseUrl` ("http://127.0.0.1:8765") and the game's name in `language`.
std::string AdDataJson(const Campaign& c, const std::string& baseUrl, const std::string& language);

/// Picks campaigns in turn, one per request, from any thread.
class CampaignRotation {
public:
    explicit CampaignRotation(std::vector<Campaign> campaigns) : campaigns_(std::move(campaigns)) {}
    /// The next campaign, or nullptr when the catalogue is empty.
    const Campaign* Next() {
        if (campaigns_.empty()) return nullptr;
        return &campaigns_[next_.fetch_add(1) % campaigns_.size()];
    }
    const Campaign* Find(const std::string& slug) const;
    const std::vector<Campaign>& all() const { return campaigns_; }

private:
    std::vector<Campaign> campaigns_;
    std::atomic<size_t> next_{0};
};

}  // namespace devsrv
