#include "app/Registration.h"

#include "engine/core/Registry.h"
#include "engine/render/Camera.h"

namespace app {

void RegisterAllComponents(eng::ComponentRegistry& r) {
    r.Add<eng::Camera>("Camera");
}

}  // namespace app
