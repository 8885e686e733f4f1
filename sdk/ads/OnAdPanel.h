#pragma once
// OnAdPanel: the full-screen overlay with two gears turning in opposite directions. It covers the
// game while a rewarded network ad is being settled and for the whole run of a house ad. Lives on
// TavoCore's object; reached through TavoCore::instance()->GetAdPanel().

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Transform.h"
#include "engine/routine/Routine.h"

namespace eng {
class SceneObject;
}

namespace TavoSdk {

class OnAdPanel : public eng::Component {
public:
    eng::Ref<eng::SceneObject> onAdPanel;  ///< the overlay
    eng::Ref<eng::Transform> center_gear;  ///< turns at -60 degrees per second of game time
    eng::Ref<eng::Transform> top_gear;     ///< turns at +60 degrees per second of game time

    static void Describe(eng::Fields<OnAdPanel>& f) {
        f("onAdPanel", &OnAdPanel::onAdPanel)("center_gear", &OnAdPanel::center_gear)("top_gear",
                                                                                      &OnAdPanel::top_gear);
    }

    void Start() override;
    /// Activate the overlay and start the gears (a second show restarts the one animation).
    void ShowPanel();
    /// Stop the gears and deactivate the overlay; harmless when it is not shown.
    void HidePanel();

private:
    eng::Routine RotateGears();
    eng::RoutineHandle gears_;
};

}  // namespace TavoSdk
