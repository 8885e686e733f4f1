#pragma once
// RemoteManager: the game's remote tuning fields, read once when the game scene starts, and the
// remote level order applied to the game's level list.

#include <optional>
#include <string>
#include <string_view>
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

    static void Describe(eng::Fields<RemoteManager>& f) {
        f("useRemote", &RemoteManager::useRemote)                                           //
            ("remote_overworld_sensivity", &RemoteManager::remote_overworld_sensivity)      //
            ("remote_endpanel_duration", &RemoteManager::remote_endpanel_duration)          //
            ("remote_afterclaim_duration", &RemoteManager::remote_afterclaim_duration)      //
            ("remote_instantoffer_interval", &RemoteManager::remote_instantoffer_interval)  //
            ("remote_watchandget_interval", &RemoteManager::remote_watchandget_interval)    //
            ("remote_skiplevel_on_off", &RemoteManager::remote_skiplevel_on_off)            //
            ("remote_overworld_on_off", &RemoteManager::remote_overworld_on_off)            //
            ("remote_direct_inter_on_off", &RemoteManager::remote_direct_inter_on_off)      //
            ("remote_level_order", &RemoteManager::remote_level_order)                      //
            ("isReady", &RemoteManager::isReady);
    }

    /// Read the remote keys (when useRemote), apply the level order, then report ready. Runs to
    /// the end at once; called by the game scene's start-up.
    void Init();
    /// Replace the game's level list by remote_level_order; the authored list stays when the
    /// order is empty, "error", or names no valid position.
    void SetLevelList();
};

}  // namespace TavoSdk
