#include "app/Registration.h"

#include "engine/anim/Animator.h"
#include "engine/core/Registry.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderComponents.h"
#include "engine/spline/Spline.h"
#include "engine/ui/Ui.h"
#include "game/GameRegistration.h"
#include "sdk/ads/Registration.h"
#include "sdk/core/Registration.h"

namespace app {

void RegisterAllComponents(eng::ComponentRegistry& r) {
    eng::RegisterRenderComponents(r);
    eng::RegisterUiComponents(r);
    eng::RegisterAnimComponents(r);
    eng::RegisterSplineComponents(r);
    eng::RegisterPhysicsComponents(r);
    RegisterSdkComponents(r);
    RegisterAdsComponents(r);
    RegisterGameComponents(r);
}

}  // namespace app
