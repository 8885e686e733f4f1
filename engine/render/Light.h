#pragma once
// Light: the scene's one directional light (the first active one is used) plus the ambient light.
// The light shines along its transform's forward axis.

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"

namespace eng {

enum class LightType { Directional };

class Light : public Component {
public:
    LightType type = LightType::Directional;
    Color color{1.0f, 0.95f, 0.85f, 1};
    float intensity = 1.0f;
    bool shadows = true;
    float shadowStrength = 0.6f;  ///< 0 = no darkening in shadow, 1 = only ambient remains
    Color ambientColor{0.45f, 0.5f, 0.6f, 1};

    static void Describe(Fields<Light>& f);
    /// Direction the light travels, world space, unit length.
    Vec3 direction() const;
    /// The first active and enabled light of `app`, or nullptr.
    static Light* main(App& app);
};

}  // namespace eng
