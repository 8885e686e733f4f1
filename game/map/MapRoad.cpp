/*
 * Turns a spline curve into a flat, upward-facing mesh when the component awakes. The curve is cut
 * into equal steps of its 0 to 1 parameter, and each step becomes a separate quad or, on a dashed
 * road, may be left out as part of a gap. Awake finds the path and the renderer and hands the
 * finished mesh over.
 */
#include "game/map/MapRoad.h"

#include <algorithm>

#include "engine/core/App.h"
#include "engine/core/SceneObject.h"

namespace {

void AddQuad(eng::Mesh& m, eng::Vec3 a0, eng::Vec3 a1, eng::Vec3 b0, eng::Vec3 b1, float v0, float v1) {
    // a = left edge, b = right edge, 0 = behind, 1 = ahead; faces up.
    const auto base = static_cast<uint32_t>(m.positions.size());
    for (eng::Vec3 p : {a0, b0, a1, b1}) {
        m.positions.push_back(p);
        m.normals.push_back(eng::Vec3::Up());
    }
    m.uvs.insert(m.uvs.end(), {{0, v0}, {1, v0}, {0, v1}, {1, v1}});
    // Wound a0, a1, b0 and b0, a1, b1, so both triangles face up like the normals; swapping two
    // corners would turn one over.
    m.indices.insert(m.indices.end(), {base, base + 2, base + 1, base + 1, base + 2, base + 3});
}

}  // namespace

eng::Mesh MapRoad::BuildRibbon(const eng::CatmullRomCurve& curve, float width, float lift, float dashLength,
                               float gapLength, int samples) {
    eng::Mesh m;
    const double length = curve.Length();
    if (length <= 0 || width <= 0) return m;
    samples = std::clamp(samples, 2, 4000);
    const float half = width * 0.5f;
    auto edge = [&](double f, float side) {
        eng::DVec3 p = curve.PointAt(f), t = curve.TangentAt(f);
        eng::Vec3 across = eng::Cross(eng::Vec3::Up(), t.ToVec3()).Normalized();
        return p.ToVec3() + across * (side * half) + eng::Vec3{0, lift, 0};
    };
    const double period = dashLength > 0 ? dashLength + std::max(gapLength, 0.0f) : 0;
    for (int i = 0; i < samples; ++i) {
        double f0 = static_cast<double>(i) / samples, f1 = static_cast<double>(i + 1) / samples;
        if (period > 0) {
            // A sample is drawn when its middle falls on a dash.
            double along = std::fmod((f0 + f1) * 0.5 * length, period);
            // With dashLength 1 and gapLength 0.5 the period is 1.5: a middle at 1.7 lies 0.2 into
            // a dash and is drawn, one at 2.7 gives 1.2 and is skipped. Dash ends therefore land
            // on sample borders.
            if (along > dashLength) continue;
        }
        AddQuad(m, edge(f0, -1), edge(f1, -1), edge(f0, 1), edge(f1, 1), static_cast<float>(f0 * length),
                static_cast<float>(f1 * length));
    }
    return m;
}

void MapRoad::Awake() {
    if (!path) path = eng::Ref<eng::SplinePath>(GetComponent<eng::SplinePath>());
    eng::MeshRenderer* renderer = GetComponent<eng::MeshRenderer>();
    if (!path || !renderer) {
        app().log.Warning("MapRoad on " + object().Path() + ": needs a SplinePath and a MeshRenderer");
        return;
    }
    renderer->SetCustomMesh(BuildRibbon(path->curve(), width, lift, dashLength, gapLength, samples));
}
