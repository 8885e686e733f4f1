/*
 * Builds the primitive shapes as indexed triangles, each call returning a new mesh. Generators
 * append vertices through AddVertex, index them as quads or fans, and finish with FixWinding,
 * which reads the normals and so must run last. Spheres and capsules are both swept by Revolve,
 * while the two box makers share one face table. Where a normal or uv has to change abruptly, at
 * hard edges and texture seams, vertices are repeated at the same position.
 */
#include "engine/render/Mesh.h"

#include <cmath>

namespace eng {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Generators build vertices with correct normals; winding is then made consistent in one pass
// (Cross(b - a, c - a) along the normals) so no generator has to get every face order right.
void FixWinding(Mesh& m) {
    // Testing t + 2 against the size skips a trailing partial triangle and avoids unsigned
    // underflow on an empty list.
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        uint32_t a = m.indices[t], b = m.indices[t + 1], c = m.indices[t + 2];
        Vec3 n = Cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
        // Only the sign of the dot product matters, so the sum is not divided by three. A
        // zero-area triangle gives 0 and is left as is.
        Vec3 avg = m.normals[a] + m.normals[b] + m.normals[c];
        if (Dot(n, avg) < 0) std::swap(m.indices[t + 1], m.indices[t + 2]);
    }
}

// Keeps positions, normals and uvs the same length, so one index is valid in all three.
uint32_t AddVertex(Mesh& m, Vec3 p, Vec3 n, Vec2 uv) {
    m.positions.push_back(p);
    m.normals.push_back(n.Normalized());
    m.uvs.push_back(uv);
    return static_cast<uint32_t>(m.positions.size() - 1);
}

// Splits the quad along the a-c diagonal, so the corners must be passed in order around its edge.
void AddQuadIdx(Mesh& m, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    for (uint32_t i : {a, b, c, a, c, d}) m.indices.push_back(i);
}

// A grid of (cols+1) x (rows+1) vertices already added starting at `base`, row-major.
void AddGrid(Mesh& m, uint32_t base, int cols, int rows) {
    const uint32_t stride = static_cast<uint32_t>(cols + 1);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // With cols = 2 the stride is 3, so row 1, column 0 starts at base + 3 and uses
            // offsets 3, 4, 7 and 6.
            uint32_t i = base + static_cast<uint32_t>(r) * stride + static_cast<uint32_t>(c);
            AddQuadIdx(m, i, i + 1, i + stride + 1, i + stride);
        }
}

// The six faces of an axis-aligned box: normal, and the two in-face axes.
struct Face {
    Vec3 n, u, v;
};
constexpr Face kFaces[6] = {
    {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
    {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
};

// Gives the half extent along a unit axis of either sign: {0, 0, -1} with half {1, 2, 3} yields 3.
float Along(Vec3 axis, Vec3 half) {
    return std::fabs(axis.x) * half.x + std::fabs(axis.y) * half.y + std::fabs(axis.z) * half.z;
}

// Latitude rows (angle from the top pole, centre height) swept around y: spheres and capsules.
Mesh Revolve(float radius, int segments, const std::vector<std::pair<float, float>>& rows,
             float totalHeight) {
    Mesh m;
    const int cols = segments;
    for (size_t r = 0; r < rows.size(); ++r) {
        auto [theta, cy] = rows[r];
        // The last column repeats the first column's positions with u = 1; sharing them would
        // squeeze the whole texture backwards into the final segment.
        for (int c = 0; c <= cols; ++c) {
            float phi = 2 * kPi * static_cast<float>(c) / static_cast<float>(cols);
            Vec3 n{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
            Vec3 p = n * radius + Vec3{0, cy, 0};
            // v runs from 0 at the bottom to 1 at the top; a zero height gets 0.5 rather than a
            // division by zero.
            float v = totalHeight > 0 ? p.y / totalHeight + 0.5f : 0.5f;
            AddVertex(m, p, n, {static_cast<float>(c) / static_cast<float>(cols), v});
        }
    }
    const uint32_t stride = static_cast<uint32_t>(cols + 1);
    for (size_t r = 0; r + 1 < rows.size(); ++r)
        for (int c = 0; c < cols; ++c) {
            uint32_t i = static_cast<uint32_t>(r) * stride + static_cast<uint32_t>(c);
            uint32_t a = i, b = i + 1, cc = i + stride + 1, d = i + stride;
            // Pole rows collapse to a point: one triangle there, never a degenerate one.
            if (r == 0) {
                for (uint32_t k : {a, cc, d}) m.indices.push_back(k);
            } else if (r + 2 == rows.size()) {
                for (uint32_t k : {a, b, d}) m.indices.push_back(k);
            } else {
                AddQuadIdx(m, a, b, cc, d);
            }
        }
    FixWinding(m);
    return m;
}

}  // namespace

void Mesh::Bounds(Vec3& mn, Vec3& mx) const {
    // The scan below starts from positions[0], which an empty mesh does not have.
    if (positions.empty()) {
        mn = mx = {};
        return;
    }
    mn = mx = positions[0];
    for (const Vec3& p : positions) {
        mn = {std::min(mn.x, p.x), std::min(mn.y, p.y), std::min(mn.z, p.z)};
        mx = {std::max(mx.x, p.x), std::max(mx.y, p.y), std::max(mx.z, p.z)};
    }
}

Mesh MakeBox(Vec3 size) {
    Mesh m;
    Vec3 h = size * 0.5f;
    for (const Face& f : kFaces) {
        Vec3 c = f.n * Along(f.n, h);
        Vec3 u = f.u * Along(f.u, h), v = f.v * Along(f.v, h);
        // Each face gets four vertices of its own, 24 in total, so normals stay flat and edges
        // look sharp.
        uint32_t a = AddVertex(m, c - u - v, f.n, {0, 0});
        AddVertex(m, c + u - v, f.n, {1, 0});
        AddVertex(m, c + u + v, f.n, {1, 1});
        AddVertex(m, c - u + v, f.n, {0, 1});
        AddQuadIdx(m, a, a + 1, a + 2, a + 3);
    }
    FixWinding(m);
    return m;
}

Mesh MakeRoundedBox(Vec3 size, float radius, int segments) {
    Vec3 h = size * 0.5f;
    // At the upper limit the smallest axis has no flat part left between its rounded borders.
    float r = std::clamp(radius, 0.0f, std::min({h.x, h.y, h.z}));
    if (r <= 1e-5f) return MakeBox(size);
    segments = std::max(1, segments);
    // Samples along one face axis: uniform angles over the rounded border (each face covers half
    // of every edge arc), flat in between.
    auto samples = [&](float half) {
        std::vector<float> s;
        float inner = half - r;
        // The tangent spacing turns into equal angles once points are pushed onto the arc. With
        // half = 1, r = 0.5 and two segments this side gives -1, about -0.707 and -0.5.
        for (int k = 0; k <= segments; ++k)
            s.push_back(-inner - r * std::tan(kPi / 4 * (1 - static_cast<float>(k) / segments)));
        // Without a flat part both halves meet at the same middle sample, so the second half skips
        // it to avoid a strip of zero width.
        for (int k = inner > 1e-5f ? segments : segments - 1; k >= 0; --k)
            s.push_back(inner + r * std::tan(kPi / 4 * (1 - static_cast<float>(k) / segments)));
        return s;
    };
    Vec3 inner = h - Vec3{r, r, r};
    Mesh m;
    for (const Face& f : kFaces) {
        float hu = Along(f.u, h), hv = Along(f.v, h);
        auto su = samples(hu), sv = samples(hv);
        uint32_t base = static_cast<uint32_t>(m.positions.size());
        for (float v : sv)
            for (float u : su) {
                Vec3 p = f.n * Along(f.n, h) + f.u * u + f.v * v;
                // The core is the nearest point of the box shrunk by r. Pushing out from it by r
                // leaves flat areas flat and rounds edges and corners, and adjoining faces reach
                // the same positions and normals along their common border.
                Vec3 core{std::clamp(p.x, -inner.x, inner.x), std::clamp(p.y, -inner.y, inner.y),
                          std::clamp(p.z, -inner.z, inner.z)};
                Vec3 n = (p - core).Normalized();
                AddVertex(m, core + n * r, n, {u / (2 * hu) + 0.5f, v / (2 * hv) + 0.5f});
            }
        AddGrid(m, base, static_cast<int>(su.size()) - 1, static_cast<int>(sv.size()) - 1);
    }
    FixWinding(m);
    return m;
}

Mesh MakeSphere(float radius, int segments, int rings) {
    segments = std::max(3, segments);
    // Two rings give three rows, the fewest that let Revolve treat the top and bottom pole bands
    // separately.
    rings = std::max(2, rings);
    std::vector<std::pair<float, float>> rows;
    for (int i = 0; i <= rings; ++i) rows.push_back({kPi * static_cast<float>(i) / rings, 0.0f});
    return Revolve(radius, segments, rows, 2 * radius);
}

Mesh MakeCapsule(float radius, float height, int segments, int capRings) {
    segments = std::max(3, segments);
    capRings = std::max(1, capRings);
    // Half the straight part: height 2 and radius 0.5 give 0.5. A height below the diameter gives
    // 0, and the shape becomes a sphere.
    float half = std::max(0.0f, height * 0.5f - radius);
    std::vector<std::pair<float, float>> rows;
    // The upper cap ends at the equator at +half and the lower one starts there at -half; the band
    // between those two rows is the straight wall.
    for (int i = 0; i <= capRings; ++i) rows.push_back({kPi / 2 * static_cast<float>(i) / capRings, half});
    // With no straight part the equator row is shared, not doubled.
    for (int i = half > 0 ? 0 : 1; i <= capRings; ++i)
        rows.push_back({kPi / 2 + kPi / 2 * static_cast<float>(i) / capRings, -half});
    // Uses the clamped half rather than height, so v still spans 0 to 1 when height was too small.
    return Revolve(radius, segments, rows, 2 * (half + radius));
}

Mesh MakeCylinder(float radius, float height, int segments) {
    segments = std::max(3, segments);
    Mesh m;
    float hy = height * 0.5f;
    uint32_t base = 0;
    for (int row = 0; row < 2; ++row)
        for (int c = 0; c <= segments; ++c) {
            float phi = 2 * kPi * static_cast<float>(c) / segments;
            Vec3 n{std::cos(phi), 0, std::sin(phi)};
            AddVertex(m, n * radius + Vec3{0, row ? hy : -hy, 0}, n,
                      {static_cast<float>(c) / segments, static_cast<float>(row)});
        }
    AddGrid(m, base, segments, 1);
    for (float side : {1.0f, -1.0f}) {
        Vec3 n{0, side, 0};
        // Caps add their own rim vertices because the wall's point sideways. Both fans are indexed
        // in the same order, and FixWinding turns the one that faces the wrong way.
        uint32_t centre = AddVertex(m, {0, side * hy, 0}, n, {0.5f, 0.5f});
        for (int c = 0; c <= segments; ++c) {
            float phi = 2 * kPi * static_cast<float>(c) / segments;
            AddVertex(m, {std::cos(phi) * radius, side * hy, std::sin(phi) * radius}, n,
                      {0.5f + 0.5f * std::cos(phi), 0.5f + 0.5f * std::sin(phi)});
        }
        // The rim holds segments + 1 vertices, so the last triangle's centre + 2 + c is still
        // inside it.
        for (int c = 0; c < segments; ++c)
            for (uint32_t k :
                 {centre, centre + 1 + static_cast<uint32_t>(c), centre + 2 + static_cast<uint32_t>(c)})
                m.indices.push_back(k);
    }
    FixWinding(m);
    return m;
}

Mesh MakePlane(Vec2 size, int subdivisions) {
    subdivisions = std::max(1, subdivisions);
    Mesh m;
    for (int r = 0; r <= subdivisions; ++r)
        for (int c = 0; c <= subdivisions; ++c) {
            float u = static_cast<float>(c) / subdivisions, v = static_cast<float>(r) / subdivisions;
            // The second component of size runs along z.
            AddVertex(m, {(u - 0.5f) * size.x, 0, (v - 0.5f) * size.y}, {0, 1, 0}, {u, v});
        }
    AddGrid(m, 0, subdivisions, subdivisions);
    FixWinding(m);
    return m;
}

Mesh MakeRing(float innerRadius, float outerRadius, int segments) {
    segments = std::max(3, segments);
    Mesh m;
    for (int c = 0; c <= segments; ++c) {
        float phi = 2 * kPi * static_cast<float>(c) / segments;
        Vec3 d{std::cos(phi), 0, std::sin(phi)};
        // Scales the inner rim's uvs so the texture lies flat across the ring: radii 0.25 and 0.5
        // give 0.5, putting the inner u at 0.75 where the outer is 1.
        float ratio = outerRadius > 0 ? innerRadius / outerRadius : 0;
        AddVertex(m, d * innerRadius, {0, 1, 0}, {0.5f + 0.5f * d.x * ratio, 0.5f + 0.5f * d.z * ratio});
        AddVertex(m, d * outerRadius, {0, 1, 0}, {0.5f + 0.5f * d.x, 0.5f + 0.5f * d.z});
    }
    for (int c = 0; c < segments; ++c) {
        // Inner vertices have even indices and outer ones odd, so segment 1 joins 2, 3, 5 and 4.
        uint32_t i = static_cast<uint32_t>(c) * 2;
        AddQuadIdx(m, i, i + 1, i + 3, i + 2);
    }
    FixWinding(m);
    return m;
}

Mesh MakeQuad(Vec2 size) {
    Mesh m;
    Vec2 h = size * 0.5f;
    Vec3 n{0, 0, -1};
    AddVertex(m, {-h.x, -h.y, 0}, n, {0, 0});
    AddVertex(m, {h.x, -h.y, 0}, n, {1, 0});
    AddVertex(m, {h.x, h.y, 0}, n, {1, 1});
    AddVertex(m, {-h.x, h.y, 0}, n, {0, 1});
    // This order winds towards +z, against the normal, so for a positive size FixWinding turns it
    // into 0, 2, 1 and 0, 3, 2.
    AddQuadIdx(m, 0, 1, 2, 3);
    FixWinding(m);
    return m;
}

}  // namespace eng
