#pragma once
// OverworldController: the level map's controller. The map itself is built by the level-map work;
// until then a scene may carry this controller and it is simply ready at once.

#include <string>

#include "engine/core/App.h"
#include "engine/core/Fields.h"
#include "engine/core/SingleInstance.h"

class OverworldController : public eng::Component {
public:
    bool isReady = false;

    static void Describe(eng::Fields<OverworldController>& f) { f("isReady", &OverworldController::isReady); }

    /// The live controller, or nullptr when the scene has none.
    static OverworldController* Instance() { return eng::SingleInstance<OverworldController>::Get(); }
    static OverworldController* instance() { return Instance(); }
    void Awake() override { eng::SingleInstance<OverworldController>::Claim(*this); }
    virtual void Init() { isReady = true; }
    /// Whether Init built a map that can be shown.
    virtual bool IsBuilt() const { return false; }

    /// Why the level map cannot be shown in the running game (no map panel in the panel manager,
    /// no controller, or a controller whose map was not built); empty when it can.
    static std::string WhyMapCannotOpen();
};
