#include "app/Registration.h"

#include "engine/core/Registry.h"
#include "engine/render/RenderComponents.h"

namespace app {

void RegisterAllComponents(eng::ComponentRegistry& r) {
    eng::RegisterRenderComponents(r);
}

}  // namespace app
