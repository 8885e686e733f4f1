#pragma once
// MapRoad: the drawn road of a map part: a flat ribbon laid along a SplinePath (the path on the
// same object unless one is given), solid or dashed, built once into the object's MeshRenderer.

#include "engine/core/Fields.h"
#include "engine/render/MeshRenderer.h"
#include "engine/spline/Spline.h"

class MapRoad : public eng::Component {
public:
    eng::Ref<eng::SplinePath> path;
    float width = 2;
    float lift = 0.02f;    ///< height above the path, so stacked ribbons do not fight
    float dashLength = 0;  ///< 0: one solid ribbon
    float gapLength = 0.6f;
    int samples = 120;

    static void Describe(eng::Fields<MapRoad>& f) {
        f("path", &MapRoad::path)("width", &MapRoad::width)("lift", &MapRoad::lift)(
            "dashLength", &MapRoad::dashLength)("gapLength", &MapRoad::gapLength)("samples",
                                                                                  &MapRoad::samples);
    }

    void Awake() override;
    /// The ribbon for `curve` in the curve's own space.
    static eng::Mesh BuildRibbon(const eng::CatmullRomCurve& curve, float width, float lift, float dashLength,
                                 float gapLength, int samples);
};
