#pragma once
// OverworldController: the level map's controller. The map itself is built by the level-map work;
// until then a scene may carry this controller and it is simply ready at once.

#include "engine/core/App.h"
#include "engine/core/Fields.h"
#include "engine/core/SingleInstance.h"

class OverworldController : public eng::Component {
public:
    bool isReady = false;

    static void Describe(eng::Fields<OverworldController>& f) { f("isReady", &OverworldController::isReady); }

    /// The live controller, or nullptr when the scene has none.
    static OverworldController* instance() { return eng::SingleInstance<OverworldController>::Get(); }
    void Awake() override { eng::SingleInstance<OverworldController>::Claim(*this); }
    virtual void Init() { isReady = true; }
};
