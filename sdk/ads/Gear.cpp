/*
 * Builds the wheel as one closed ring of triangles. Populate works out an angle and a radius for
 * four profile points per tooth, pairs each with a point on the hole's circle, and joins
 * neighbouring pairs into quads.
 */
#include "sdk/ads/Gear.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Transform.h"

namespace TavoSdk {

void Gear::Populate(eng::UiDrawList& out, const eng::UiPaint& paint) {
    const eng::Rect& r = paint.rect;
    float radius = std::min(r.width, r.height) * 0.5f;
    if (radius <= 0) return;
    const int n = std::clamp(teeth, 3, 64);
    const float outer = radius, inner = radius * (1 - std::clamp(toothDepth, 0.0f, 0.8f));
    const float holeR = radius * std::clamp(hole, 0.0f, 0.7f);
    const eng::Vec2 c = r.Center();
    const float turn = transform().eulerAngles().z * 3.14159265f / 180.0f;
    // Profile: per tooth, root-to-tip flank, flat tip, tip-to-root flank, flat root.
    const int per = 4;
    std::vector<float> radii, angles;
    for (int i = 0; i < n; ++i) {
        float a0 = 2 * 3.14159265f * static_cast<float>(i) / static_cast<float>(n);
        float step = 2 * 3.14159265f / static_cast<float>(n);
        // Positions within one tooth's step. With 8 teeth the step is 45 degrees, so the tip runs
        // from 5.4 to 18.9 degrees and the root from 24.3 to the next tooth.
        const float fr[per] = {0.0f, 0.12f, 0.42f, 0.54f};
        const float rr[per] = {inner, outer, outer, inner};
        for (int k = 0; k < per; ++k) {
            angles.push_back(turn + a0 + fr[k] * step);
            radii.push_back(rr[k]);
        }
    }
    // A ring of quads between the hole and the profile.
    std::vector<eng::UiVertex> verts;
    std::vector<uint32_t> idx;
    const size_t m = angles.size();
    for (size_t i = 0; i < m; ++i) {
        float ca = std::cos(angles[i]), sa = std::sin(angles[i]);
        verts.push_back({{c.x + ca * radii[i], c.y + sa * radii[i]}, {0.5f, 0.5f}, paint.color});
        verts.push_back({{c.x + ca * holeR, c.y + sa * holeR}, {0.5f, 0.5f}, paint.color});
    }
    for (size_t i = 0; i < m; ++i) {
        // Vertices alternate profile and hole, so pair i starts at 2i; the modulo joins the last
        // pair to the first.
        uint32_t a = static_cast<uint32_t>(2 * i), b = static_cast<uint32_t>(2 * ((i + 1) % m));
        idx.insert(idx.end(), {a, a + 1, b, b, a + 1, b + 1});
    }
    out.AddMesh(nullptr, verts, idx);
}

}  // namespace TavoSdk
