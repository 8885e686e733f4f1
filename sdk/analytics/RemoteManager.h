#pragma once
// RemoteManager: the game's remote tuning fields, read once when the game scene starts, and the
// remote level order applied to the game's level list.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/Manager.h"

namespace TavoSdk {

/// The level list RemoteManager may reorder, as the game manager offers it. RemoteManager finds
/// the first live component that implements this interface.
class LevelListTarget {
public:
    virtual ~LevelListTarget() = default;
    /// Number of templates in the authored list.
    virtual int AuthoredLevelCount() const = 0;
    /// Replace the level list with the authored templates at `positions` (0-based, valid, in
    /// order, repeats allowed).
    virtual void ReplaceLevelList(const std::vector<int>& positions) = 0;
};

/// The positions of a "level_order" text ("4,0,1,2,3,5": pieces split at ",", blanks around a
/// piece allowed), keeping those within [0, count). nullopt when the text is empty or "error".
/// `skipped` (optional) receives the pieces that were not valid positions.
std::optional<std::vector<int>> ParseLevelOrder(std::string_view text, int count,
                                                std::vector<std::string>* skipped = nullptr);

class RemoteManager : public eng::Manager<RemoteManager> {
public:
    bool useRemote = true;
    float remote_overworld_sensivity = 0;
    float remote_endpanel_duration = 0;
    float remote_afterclaim_duration = 0;
    int remote_instantoffer_interval = 0;
    int remote_watchandget_interval = 0;
    bool remote_skiplevel_on_off = false;
    bool remote_overworld_on_off = false;
    bool remote_direct_inter_on_off = false;
    std::string remote_level_order;
    bool isReady = false;

    /// useRemote, the field of every remote key (kRemoteKeys, in its order), isReady.
    static void Describe(eng::Fields<RemoteManager>& f);

    /// Read the remote keys (when useRemote), apply the level order, then report ready. Runs to
    /// the end at once; called by the game scene's start-up.
    void Init();
    /// Replace the game's level list by remote_level_order; the authored list stays when the
    /// order is empty, "error", or names no valid position.
    void SetLevelList();
};

/// The value a remote key falls back to when neither the service nor the default list has it; its
/// alternative is the type the key is read as.
using RemoteValue = std::variant<bool, int, float, std::string_view>;
/// The RemoteManager field a key lands in (none for a key read where it is used).
using RemoteField = std::variant<std::monostate, bool RemoteManager::*, int RemoteManager::*,
                                 float RemoteManager::*, std::string RemoteManager::*>;

/// One remote setting. The key is what the remote-config service and the default list
/// (resources/Tavo/RemoteData.json) call it, spelled exactly; the field name is what the game
/// scene authors it as.
struct RemoteKey {
    std::string_view key;
    RemoteValue fallback;
    std::string_view fieldName = {};
    RemoteField field = {};
};

/// Every remote key, in the order RemoteManager::Init reads them. Reading, the described fields
/// and the check of the shipped data files all walk this one table.
inline constexpr RemoteKey kRemoteKeys[] = {
    {"overworld_on_off", false, "remote_overworld_on_off", &RemoteManager::remote_overworld_on_off},
    {"skiplevel_on_off", false, "remote_skiplevel_on_off", &RemoteManager::remote_skiplevel_on_off},
    {"level_order", std::string_view("error"), "remote_level_order", &RemoteManager::remote_level_order},
    {"watchandget_interval", 0, "remote_watchandget_interval", &RemoteManager::remote_watchandget_interval},
    {"instantoffer_interval", 0, "remote_instantoffer_interval",
     &RemoteManager::remote_instantoffer_interval},
    {"overworld_sensivity", 0.0f, "remote_overworld_sensivity", &RemoteManager::remote_overworld_sensivity},
    {"direct_inter_on_off", false, "remote_direct_inter_on_off", &RemoteManager::remote_direct_inter_on_off},
    {"endpanel_duration", 0.0f, "remote_endpanel_duration", &RemoteManager::remote_endpanel_duration},
    {"aferclaim_duration", 0.0f, "remote_afterclaim_duration", &RemoteManager::remote_afterclaim_duration},
    // Seconds between full-screen ads, read at every interstitial request.
    {"ads_interval", 25},
};

/// The table's entry for `key`; naming a key the table lacks does not compile where it is used
/// in a constant expression.
constexpr const RemoteKey& RemoteKeyNamed(std::string_view key) {
    for (const RemoteKey& k : kRemoteKeys)
        if (k.key == key) return k;
    throw "not a remote key";
}

/// The fallback of `key` as type V (the type the table reads it as).
template <class V>
constexpr V RemoteFallback(std::string_view key) {
    return std::get<V>(RemoteKeyNamed(key).fallback);
}

}  // namespace TavoSdk
