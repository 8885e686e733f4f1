/*
 * Fills one component registry by calling each module's own register function; InstallEngine runs
 * it before it adds the first system.
 */
#include "app/Registration.h"

#include "engine/anim/Animator.h"
#include "engine/core/Registry.h"
#include "engine/media/VideoPlayer.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderComponents.h"
#include "engine/spline/Spline.h"
#include "engine/ui/Ui.h"
#include "game/GameRegistration.h"
#include "sdk/ads/Registration.h"
#include "sdk/core/Registration.h"
#include "sdk/houseads/Registration.h"

namespace app {

// A module's types reach the registry through its call here, so a new module needs its include
// above and its call below.
void RegisterAllComponents(eng::ComponentRegistry& r) {
    eng::RegisterRenderComponents(r);
    eng::RegisterUiComponents(r);
    eng::RegisterAnimComponents(r);
    eng::RegisterSplineComponents(r);
    eng::RegisterPhysicsComponents(r);
    RegisterSdkComponents(r);
    RegisterAdsComponents(r);
    eng::RegisterMediaComponents(r);
    RegisterHouseAdsComponents(r);
    RegisterGameComponents(r);
}

}  // namespace app
