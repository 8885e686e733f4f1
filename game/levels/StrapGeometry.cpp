#include "game/levels/StrapGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <utility>

namespace strap {

namespace {

using eng::Vec2;
using eng::Vec3;

constexpr int kTubeSides = 12;        // steps round a tube
constexpr int kArcSteps = 6;          // steps round each rounded edge of a RoundedBox strap
constexpr int kLinkSteps = 8;         // cross-sections per link or bead
constexpr int kMaxLinks = 64;         // links and beads grow longer rather than more numerous
constexpr float kSpiralStep = 0.25f;  // a tube's stripes turn `twist` degrees per this many diameters
constexpr int kDrapePasses = 4;       // push-out passes when laying the strap over a body
constexpr float kDrapeGap = 0.004f;   // air between a laid strap and the body under it

Vec3 Perp(Vec3 v, Vec3 axis) {
    return v - axis * eng::Dot(v, axis);
}

std::vector<Corner> FlatProfile(float hw, float ht) {
    auto across = [hw](float x) { return (x + hw) / (2 * hw); };
    return {{{hw, ht}, {0, 1}, across(hw), true},     {{-hw, ht}, {0, 1}, across(-hw), false},
            {{-hw, ht}, {-1, 0}, across(-hw), true},  {{-hw, -ht}, {-1, 0}, across(-hw), false},
            {{-hw, -ht}, {0, -1}, across(-hw), true}, {{hw, -ht}, {0, -1}, across(hw), false},
            {{hw, -ht}, {1, 0}, across(hw), true},    {{hw, ht}, {1, 0}, across(hw), false}};
}

// A flat strap whose long edges are half round (a stadium), closed and smooth all the way.
std::vector<Corner> RoundedProfile(float hw, float ht) {
    float r = std::min(hw, ht), hs = hw - r;
    std::vector<Corner> out;
    for (int side = 0; side < 2; ++side) {
        float cx = side == 0 ? hs : -hs;
        for (int k = 0; k <= kArcSteps; ++k) {
            float a = std::numbers::pi_v<float> *
                      (static_cast<float>(k) / kArcSteps + static_cast<float>(side) - 0.5f);
            Vec2 n{std::cos(a), std::sin(a)};
            Vec2 p{cx + n.x * r, n.y * r};
            out.push_back({p, n, (p.x + hw) / (2 * hw), true});
        }
    }
    return out;
}

std::vector<Corner> RoundProfile(float r) {
    std::vector<Corner> out;
    for (int k = 0; k <= kTubeSides; ++k) {
        float a = 2 * std::numbers::pi_v<float> * static_cast<float>(k) / kTubeSides;
        Vec2 n{std::cos(a), std::sin(a)};
        out.push_back({n * r, n, static_cast<float>(k) / kTubeSides, k < kTubeSides});
    }
    return out;
}

// Writes vertices in the object's space with their texture coordinates.
struct Emitter {
    const Style& style;
    const Placement& place;
    eng::Mesh& out;
    float inset;  // flat straps keep the across coordinate half a texel inside the edges so the
                  // repeat never bleeds one edge's colour onto the other
    int colors;

    Emitter(const Style& s, const Placement& p, eng::Mesh& m)
        : style(s),
          place(p),
          out(m),
          inset(0.5f / static_cast<float>(std::clamp(s.lanes, 1, 8) * kTexels)),
          colors(std::max(1, s.colors)) {}
    Vec2 TexAt(const Corner& k, float v) const {
        float u = style.flatFace() ? inset + k.u * (1 - 2 * inset) : k.u;
        if (style.spiral())
            return {u + style.twist * v * style.band / (kSpiralStep * style.width) / 360, 0.5f};
        return {u, v / static_cast<float>(colors)};
    }
    void Emit(Vec3 p, Vec3 n, Vec2 uv) const {
        out.positions.push_back(place.toLocal.MultiplyPoint3x4(p));
        out.normals.push_back(place.normalToLocal.MultiplyVector(n).Normalized());
        out.uvs.push_back(uv);
    }
};

bool Joined(const std::vector<Station>& stations, size_t i) {
    return stations[i].roll == stations[i + 1].roll;
}

}  // namespace

Shape ShapeOf(std::string_view mesh) {
    if (mesh == "RoundedBox") return Shape::Rounded;
    if (mesh == "Cylinder" || mesh == "Capsule") return Shape::Tube;
    if (mesh == "Sphere") return Shape::Beads;
    return Shape::Flat;
}

bool Links(Shape shape, float twist) {
    return (shape == Shape::Flat || shape == Shape::Rounded) && std::fabs(twist) > 1e-3f;
}

bool Spiral(Shape shape, float twist) {
    return (shape == Shape::Tube || shape == Shape::Beads) && std::fabs(twist) > 1e-3f;
}

bool Housing::Contains(Vec3 p) const {
    Vec3 l = toLocal.MultiplyPoint3x4(p) - centre;
    return std::fabs(l.x) < half.x * 0.97f && std::fabs(l.y) < half.y * 0.97f &&
           std::fabs(l.z) < half.z * 0.97f;
}

Curve Curve::Between(Vec3 a, Vec3 b, Vec3 bow) {
    // The quadratic through the bowed middle, written as a cubic (the same curve).
    const Vec3 c = (a + b) * 0.5f + bow;
    Curve out;
    out.a = a;
    out.b = b;
    out.p[0] = a;
    out.p[1] = a + (c - a) * (2.0f / 3);
    out.p[2] = b + (c - b) * (2.0f / 3);
    out.p[3] = b;
    return out;
}

Curve Curve::Through(Vec3 a, std::span<const Vec3> via, Vec3 b, Vec3 bow) {
    if (via.empty()) return Between(a, b, bow);
    const size_t n = std::min(via.size(), static_cast<size_t>(kMaxVia));
    std::array<Vec3, kMaxVia + 2> pts;
    pts[0] = a;
    for (size_t i = 0; i < n; ++i) pts[i + 1] = via[i];
    pts[n + 1] = b;
    Curve out;
    out.a = a;
    out.b = b;
    out.pieces = static_cast<int>(n + 1);
    // Each inner point's tangent runs from its neighbour before to the one after; each handle is a
    // third of its own piece's chord, so short and long pieces both stay soft.
    for (size_t k = 0; k <= n + 1; ++k) out.p[3 * k] = pts[k];
    for (size_t k = 1; k <= n; ++k) {
        Vec3 t = pts[k + 1] - pts[k - 1];
        t = t.SqrLength() > 1e-12f ? t.Normalized() : Vec3{};
        out.p[3 * k - 1] = pts[k] - t * ((pts[k] - pts[k - 1]).Length() / 3);
        out.p[3 * k + 1] = pts[k] + t * ((pts[k + 1] - pts[k]).Length() / 3);
    }
    // The ends leave toward their neighbour's handle.
    out.p[1] = a + (out.p[2] - a) * 0.5f;
    const size_t last = 3 * (n + 1);
    out.p[last - 1] = b + (out.p[last - 2] - b) * 0.5f;
    return out;
}

Vec3 Curve::At(float u) const {
    const float x = std::clamp(u, 0.0f, 1.0f) * static_cast<float>(pieces);
    const int k = std::min(static_cast<int>(x), pieces - 1);
    const float t = x - static_cast<float>(k), v = 1 - t;
    const Vec3* q = &p[static_cast<size_t>(3 * k)];
    return q[0] * (v * v * v) + q[1] * (3 * v * v * t) + q[2] * (3 * v * t * t) + q[3] * (t * t * t);
}

Vec3 Curve::Slope(float u) const {
    const float x = std::clamp(u, 0.0f, 1.0f) * static_cast<float>(pieces);
    const int k = std::min(static_cast<int>(x), pieces - 1);
    const float t = x - static_cast<float>(k), v = 1 - t;
    const Vec3* q = &p[static_cast<size_t>(3 * k)];
    return ((q[1] - q[0]) * (v * v) + (q[2] - q[1]) * (2 * v * t) + (q[3] - q[2]) * (t * t)) *
           (3 * static_cast<float>(pieces));
}

ArcTable MeasureArc(const Curve& curve) {
    ArcTable t;
    t.cum[0] = 0;
    Vec3 last = curve.At(0);  // each step's end is the next one's start
    for (int k = 1; k <= kArcTable; ++k) {
        const Vec3 next = curve.At(static_cast<float>(k) / kArcTable);
        t.cum[k] = t.cum[k - 1] + (next - last).Length();
        last = next;
    }
    return t;
}

float ArcTable::At(float u) const {
    float x = std::clamp(u, 0.0f, 1.0f) * kArcTable;
    int k = std::min(static_cast<int>(x), kArcTable - 1);
    return cum[k] + (cum[k + 1] - cum[k]) * (x - static_cast<float>(k));
}

Span OutsideHousings(const Curve& curve, const Housing& from, const Housing& into) {
    // The strap comes out of the anchor's housing and goes into the tip's: the first and last
    // table steps outside them, then halving to the face.
    auto leave = [&](const Housing& h, float inside, float outside) {
        for (int i = 0; i < 12; ++i) {
            float m = 0.5f * (inside + outside);
            (h.Contains(curve.At(m)) ? inside : outside) = m;
        }
        return inside;
    };
    Span span;
    if (from.on && from.Contains(curve.At(0)))
        for (int k = 1; k <= kArcTable; ++k) {
            float u = static_cast<float>(k) / kArcTable;
            if (!from.Contains(curve.At(u))) {
                span.u0 = leave(from, u - 1.0f / kArcTable, u);
                break;
            }
        }
    if (into.on && into.Contains(curve.At(1)))
        for (int k = kArcTable - 1; k >= 0; --k) {
            float u = static_cast<float>(k) / kArcTable;
            if (!into.Contains(curve.At(u))) {
                span.u1 = leave(into, u + 1.0f / kArcTable, u);
                break;
            }
        }
    if (span.u1 < span.u0 + 0.05f) span = {};  // the housings overlap: draw it all
    return span;
}

std::vector<Station> Stations(const Style& style, float s0, float length) {
    std::vector<Station> stations;
    if (!style.links() && !style.beads()) {
        int steps = std::clamp(style.segments, 4, 96);
        for (int i = 0; i <= steps; ++i) {
            float d = length * static_cast<float>(i) / steps;
            stations.push_back({s0 + d, (length - d) / style.band, 0, 1, 0});
        }
        return stations;
    }
    // Whole links from the tip back, each an oval narrowing to a waist where it meets the next;
    // the one reaching into the reel is cut off there.
    const bool links = style.links();
    const float w = style.width;
    float len = std::max({style.band, links ? 1.5f * w : w, length / kMaxLinks});
    float low = links ? 0.35f : 0.3f;
    for (int k = 0;; ++k) {
        bool last = false;
        for (int i = 0; i <= kLinkSteps; ++i) {
            float f = static_cast<float>(i) / kLinkSteps;
            float t = (static_cast<float>(k) + f) * len;
            if (t >= length) {
                t = length;
                f = length / len - static_cast<float>(k);
                last = true;
            }
            float x = 2 * f - 1, bulge = std::sqrt(std::max(0.0f, 1 - x * x));
            float slope = bulge > 0.25f ? -2 * x / bulge : (x < 0 ? 8.0f : -8.0f);  // steep at the waist
            stations.push_back({s0 + length - t, static_cast<float>(k) + f,
                                links ? style.twist * static_cast<float>(k) : 0, low + (1 - low) * bulge,
                                -(1 - low) * slope / len});
            if (last) break;
        }
        if (last) break;
    }
    std::reverse(stations.begin(), stations.end());
    return stations;
}

std::vector<Ring> Rings(const Curve& curve, const ArcTable& arc, const std::vector<Station>& stations) {
    std::vector<Ring> rings(stations.size());
    int seg = 0;
    for (size_t i = 0; i < stations.size(); ++i) {
        float s = std::clamp(stations[i].s, 0.0f, arc.cum[kArcTable]);
        while (seg < kArcTable - 1 && arc.cum[seg + 1] < s) ++seg;
        float span = arc.cum[seg + 1] - arc.cum[seg];
        float u = (static_cast<float>(seg) + (span > 0 ? (s - arc.cum[seg]) / span : 0)) / kArcTable;
        Vec3 d = curve.Slope(u);
        // The slope vanishes only where a folded curve turns back; the chord there still points on.
        if (d.SqrLength() < 1e-12f)
            d = curve.At(std::min(1.0f, u + 1e-3f)) - curve.At(std::max(0.0f, u - 1e-3f));
        if (d.SqrLength() < 1e-12f) d = i > 0 ? rings[i - 1].tangent : Vec3{0, 0, 1};
        rings[i].centre = curve.At(u);
        rings[i].tangent = d.Normalized();
    }
    return rings;
}

// The push goes across the strap, so neighbouring points all leave by the same side and the
// strap goes round the body rather than through it.
bool PushOut(Vec3& p, const Obstacle& o, float clear, Vec3 away, Vec3 along, Vec3& surface) {
    float reach = o.bound + clear;
    if ((p - o.centre).SqrLength() >= reach * reach) return false;
    auto across = [&](Vec3 d, float scale) {
        Vec3 dir = Perp(d, along) + Perp(away, along) * (0.3f * scale);
        if (dir.SqrLength() < 1e-12f) dir = d.SqrLength() > 1e-12f ? d : away;
        return dir.Normalized();
    };
    if (o.kind == Obstacle::Box) {
        Vec3 l = o.toBody.MultiplyPoint3x4(p) - o.a;
        Vec3 h = o.half + Vec3{clear / std::max(o.scale.x, 1e-6f), clear / std::max(o.scale.y, 1e-6f),
                               clear / std::max(o.scale.z, 1e-6f)};
        if (std::fabs(l.x) >= h.x || std::fabs(l.y) >= h.y || std::fabs(l.z) >= h.z) return false;
        // Out through the face that looks most the way the push goes.
        Vec3 dir = across(p - o.centre, o.bound);
        const eng::Mat4 toWorldNormal = o.toBody.Transposed();
        int best = 0;
        float bestDot = -2;
        for (int k = 0; k < 6; ++k) {
            Vec3 e{k / 2 == 0 ? 1.0f : 0, k / 2 == 1 ? 1.0f : 0, k / 2 == 2 ? 1.0f : 0};
            if (k % 2) e = e * -1.0f;
            float d = eng::Dot(toWorldNormal.MultiplyVector(e).Normalized(), dir);
            if (d > bestDot) bestDot = d, best = k;
        }
        int axis = best / 2;
        float sign = best % 2 ? -1.0f : 1.0f;
        (axis == 0 ? l.x : axis == 1 ? l.y : l.z) = sign * (axis == 0 ? h.x : axis == 1 ? h.y : h.z);
        Vec3 face{axis == 0 ? sign : 0, axis == 1 ? sign : 0, axis == 2 ? sign : 0};
        p = o.toWorld.MultiplyPoint3x4(l + o.a);
        surface = toWorldNormal.MultiplyVector(face).Normalized();
        return true;
    }
    Vec3 ab = o.b - o.a;
    float l2 = eng::Dot(ab, ab);
    float t = l2 > 0 ? std::clamp(eng::Dot(p - o.a, ab) / l2, 0.0f, 1.0f) : 0;
    Vec3 q = o.a + ab * t, d = p - q;
    float r = o.radius + clear;
    if (d.SqrLength() >= r * r) return false;
    // Along `dir` to the surface: |d + dir * k| = r.
    Vec3 dir = across(d, r);
    float b = eng::Dot(d, dir), c = d.SqrLength() - r * r;
    float k = -b + std::sqrt(std::max(0.0f, b * b - c));
    p = p + dir * k;
    surface = (p - q).SqrLength() > 1e-12f ? (p - q).Normalized() : dir;
    return true;
}

std::vector<Vec3> Drape(std::vector<Ring>& rings, std::vector<Station>& stations,
                        const std::vector<Obstacle>& obstacles, const Style& style, Vec3 bow) {
    std::vector<Vec3> bodyNormal(rings.size());
    if (obstacles.empty() || rings.size() <= 2) return bodyNormal;
    const float clear = 0.5f * (style.flatFace() ? style.thickness : style.width) + kDrapeGap;
    const Vec3 away = bow.SqrLength() > 1e-12f ? bow.Normalized() : Vec3::Up();
    std::vector<Vec3> pts(rings.size()), eased;
    std::vector<bool> touched(rings.size(), false);
    for (size_t i = 0; i < rings.size(); ++i) pts[i] = rings[i].centre;
    auto along = [&](size_t i) {
        Vec3 d = pts[i + 1] - pts[i - 1];
        return d.SqrLength() > 1e-12f ? d.Normalized() : rings[i].tangent;
    };
    // PushOut's own first test, made here before the call: most points are clear of most bodies.
    // The squared reach of each body for the pushes, and for the probes below that look a gap
    // further.
    const float probeClear = clear + kDrapeGap;
    std::vector<float> reach2(obstacles.size()), probeReach2(obstacles.size());
    for (size_t k = 0; k < obstacles.size(); ++k) {
        const float reach = obstacles[k].bound + clear, probe = obstacles[k].bound + probeClear;
        reach2[k] = reach * reach;
        probeReach2[k] = probe * probe;
    }
    // Push the inner points out of every shape and ease the bends between pushes, so the strap
    // wraps round a body instead of kinking.
    bool moved = false;
    for (int pass = 0; pass < kDrapePasses; ++pass) {
        bool any = false;
        for (size_t i = 1; i + 1 < pts.size(); ++i) {
            std::optional<Vec3> t;  // the direction along the strap, once a body is near
            for (size_t k = 0; k < obstacles.size(); ++k) {
                const Obstacle& o = obstacles[k];
                if ((pts[i] - o.centre).SqrLength() >= reach2[k]) continue;
                if (!t) t = along(i);
                if (PushOut(pts[i], o, clear, away, *t, bodyNormal[i])) touched[i] = any = true;
            }
        }
        moved = moved || any;
        if (!any || pass + 1 == kDrapePasses) break;
        eased = pts;
        for (size_t i = 1; i + 1 < pts.size(); ++i)
            if (touched[i - 1] || touched[i] || touched[i + 1])
                pts[i] = eased[i] * 0.5f + (eased[i - 1] + eased[i + 1]) * 0.25f;
    }
    if (!moved) return bodyNormal;
    // The body's normal where each laid point ended up (the push that moved it may have started
    // from deep inside, pointing anywhere).
    for (size_t i = 1; i + 1 < pts.size(); ++i) {
        bodyNormal[i] = {};
        float deepest = 0;
        std::optional<Vec3> t;
        for (size_t k = 0; k < obstacles.size(); ++k) {
            const Obstacle& o = obstacles[k];
            if ((pts[i] - o.centre).SqrLength() >= probeReach2[k]) continue;
            if (!t) t = along(i);
            Vec3 probe = pts[i], n;
            if (!PushOut(probe, o, probeClear, away, *t, n)) continue;
            float depth = (probe - pts[i]).Length();
            if (bodyNormal[i].SqrLength() == 0 || depth > deepest) bodyNormal[i] = n, deepest = depth;
        }
    }
    // New tangents from the laid polyline (skipping the doubled sections between links), and the
    // bands measured along it again.
    const size_t n = pts.size();
    for (size_t i = 0; i < n; ++i) {
        size_t lo = i, hi = i;
        while (lo > 0 && (pts[lo] - pts[i]).SqrLength() < 1e-12f) --lo;
        while (hi + 1 < n && (pts[hi] - pts[i]).SqrLength() < 1e-12f) ++hi;
        Vec3 d = pts[hi] - pts[lo];
        rings[i].centre = pts[i];
        if (d.SqrLength() > 1e-12f) rings[i].tangent = d.Normalized();
    }
    if (!(style.links() || style.beads())) {
        std::vector<float> run(n, 0);
        for (size_t i = 1; i < n; ++i) run[i] = run[i - 1] + (pts[i] - pts[i - 1]).Length();
        for (size_t i = 0; i < n; ++i) stations[i].v = (run[n - 1] - run[i]) / style.band;
    }
    return bodyNormal;
}

void Frames(std::vector<Ring>& rings, Vec3 face, Vec3 up) {
    if (rings.empty()) return;
    {
        Vec3 t0 = rings[0].tangent;
        Vec3 n0 = Perp(face, t0) + Perp(up, t0) * (0.05f * face.Length() + 1e-4f);
        if (n0.SqrLength() < 1e-12f) n0 = Perp(Vec3::Forward(), t0);
        if (n0.SqrLength() < 1e-12f) n0 = Perp(Vec3::Right(), t0);
        rings[0].side = eng::Cross(n0, t0).Normalized();
        rings[0].normal = eng::Cross(t0, rings[0].side);
    }
    // Rotation-minimising frames by double reflection: each side axis is the last one carried
    // along without any turn about the tangent.
    for (size_t i = 0; i + 1 < rings.size(); ++i) {
        const Ring& r = rings[i];
        Ring& nx = rings[i + 1];
        Vec3 v1 = nx.centre - r.centre;
        float c1 = eng::Dot(v1, v1);
        Vec3 side = r.side, tan = r.tangent;
        if (c1 > 1e-14f) {
            side = side - v1 * (2 / c1 * eng::Dot(v1, side));
            tan = tan - v1 * (2 / c1 * eng::Dot(v1, tan));
        }
        Vec3 v2 = nx.tangent - tan;
        float c2 = eng::Dot(v2, v2);
        if (c2 > 1e-14f) side = side - v2 * (2 / c2 * eng::Dot(v2, side));
        side = Perp(side, nx.tangent);
        nx.side = side.SqrLength() > 1e-12f ? side.Normalized() : r.side;
        nx.normal = eng::Cross(nx.tangent, nx.side);
    }
}

void LieFlat(std::vector<Ring>& rings, const std::vector<Vec3>& bodyNormal) {
    // A flat strap looks the same turned half round, so each turn is the one nearest the last.
    const size_t n = rings.size();
    std::vector<float> turn(n, 0);
    std::vector<bool> key(n, false);
    float last = 0;
    for (size_t i = 0; i < n; ++i) {
        Vec3 d = Perp(bodyNormal[i], rings[i].tangent);
        if (d.SqrLength() < 0.01f) continue;
        d = d.Normalized();
        float phi = std::atan2(-eng::Dot(d, rings[i].side), eng::Dot(d, rings[i].normal));
        phi -= std::numbers::pi_v<float> * std::round((phi - last) / std::numbers::pi_v<float>);
        turn[i] = last = phi;
        key[i] = true;
    }
    size_t prev = 0;  // the anchor: no turn
    bool any = false;
    for (size_t i = 1; i < n; ++i) {
        if (!key[i]) continue;
        for (size_t k = prev + 1; k < i; ++k)
            turn[k] = turn[prev] +
                      (turn[i] - turn[prev]) * static_cast<float>(k - prev) / static_cast<float>(i - prev);
        prev = i;
        any = true;
    }
    if (!any) return;
    for (size_t k = prev + 1; k < n; ++k) turn[k] = turn[prev];
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 1; i + 1 < n; ++i) turn[i] = 0.5f * turn[i] + 0.25f * (turn[i - 1] + turn[i + 1]);
    for (size_t i = 0; i < n; ++i) {
        float c = std::cos(turn[i]), sn = std::sin(turn[i]);
        Vec3 side = rings[i].side * c + rings[i].normal * sn;
        rings[i].normal = rings[i].normal * c - rings[i].side * sn;
        rings[i].side = side;
    }
}

std::vector<Corner> Profile(const Style& style) {
    const float hw = style.width / 2, ht = style.thickness / 2;
    switch (style.shape) {
        case Shape::Flat:
            return FlatProfile(hw, ht);
        case Shape::Rounded:
            return RoundedProfile(hw, ht);
        case Shape::Tube:
        case Shape::Beads:
            break;
    }
    return RoundProfile(hw);
}

Sections Roll(const std::vector<Ring>& rings, const std::vector<Station>& stations, const Style& style) {
    Sections out{Profile(style), std::vector<Vec3>(rings.size()), std::vector<Vec3>(rings.size())};
    for (size_t i = 0; i < rings.size(); ++i) {
        float r = stations[i].roll * eng::kDeg2Rad, cr = std::cos(r), sr = std::sin(r);
        out.side[i] = rings[i].side * cr + rings[i].normal * sr;
        out.normal[i] = rings[i].normal * cr - rings[i].side * sr;
    }
    return out;
}

void Skin(const Sections& sections, const std::vector<Ring>& rings, const std::vector<Station>& stations,
          const Style& style, const Placement& place, eng::Mesh& out) {
    const Emitter emit(style, place, out);
    const auto first = static_cast<uint32_t>(out.positions.size());
    for (size_t i = 0; i < rings.size(); ++i) {
        const Station& st = stations[i];
        for (const Corner& k : sections.profile) {
            Vec3 q = sections.side[i] * k.p.x + sections.normal[i] * k.p.y;
            Vec3 n = sections.side[i] * k.n.x + sections.normal[i] * k.n.y;
            // A section that swells or narrows tilts its surface along the strap.
            n = n - rings[i].tangent * (st.dscale * (k.p.x * k.n.x + k.p.y * k.n.y));
            emit.Emit(rings[i].centre + q * st.scale, n, emit.TexAt(k, st.v));
        }
    }
    // Links are pieces of their own: no skin across the turn from one to the next.
    const size_t corners = sections.profile.size();
    for (size_t i = 0; i + 1 < rings.size(); ++i) {
        if (!Joined(stations, i)) continue;
        auto base = first + static_cast<uint32_t>(i * corners),
             next = first + static_cast<uint32_t>((i + 1) * corners);
        for (size_t j = 0; j < corners; ++j) {
            if (!sections.profile[j].joinNext) continue;
            auto j0 = static_cast<uint32_t>(j), j1 = static_cast<uint32_t>((j + 1) % corners);
            for (uint32_t idx : {base + j0, base + j1, next + j0, base + j1, next + j1, next + j0})
                out.indices.push_back(idx);
        }
    }
}

void Caps(const Sections& sections, const std::vector<Ring>& rings, const std::vector<Station>& stations,
          const Style& style, const Placement& place, eng::Mesh& out) {
    if (rings.empty()) return;
    const Emitter emit(style, place, out);
    const size_t corners = sections.profile.size();
    auto cap = [&](size_t i, bool start) {
        Vec3 n = rings[i].tangent * (start ? -1.0f : 1.0f);
        auto centre = static_cast<uint32_t>(out.positions.size());
        emit.Emit(rings[i].centre, n, emit.TexAt(Corner{{}, {}, 0.5f, true}, stations[i].v));
        for (const Corner& k : sections.profile)
            emit.Emit(
                rings[i].centre + (sections.side[i] * k.p.x + sections.normal[i] * k.p.y) * stations[i].scale,
                n, emit.TexAt(k, stations[i].v));
        for (size_t j = 0; j < corners; ++j) {
            uint32_t p0 = centre + 1 + static_cast<uint32_t>(j),
                     p1 = centre + 1 + static_cast<uint32_t>((j + 1) % corners);
            if (start) std::swap(p0, p1);
            for (uint32_t idx : {centre, p0, p1}) out.indices.push_back(idx);
        }
    };
    cap(0, true);
    for (size_t i = 0; i + 1 < rings.size(); ++i)
        if (!Joined(stations, i)) {
            cap(i, false);
            cap(i + 1, true);
        }
    cap(rings.size() - 1, false);
}

void Build(const Input& in, std::vector<Ring>& rings, eng::Mesh& out) {
    rings.clear();
    out.positions.clear();
    out.normals.clear();
    out.uvs.clear();
    out.indices.clear();
    const Curve curve = Curve::Through(in.a, in.via, in.b, in.bow);
    const ArcTable arc = MeasureArc(curve);
    if (arc.total() < 1e-4f) return;
    const Span span = OutsideHousings(curve, in.from, in.into);
    const float s0 = arc.At(span.u0), length = arc.At(span.u1) - s0;

    Style style = in.style;
    style.width = std::max(1e-4f, style.width);
    style.thickness = std::max(1e-4f, style.thickness);
    style.band = std::max(style.band, 1e-3f);
    // A routed strap keeps the smoothness of each of its pieces.
    style.segments = std::clamp(style.segments, 4, 96) * curve.pieces;

    std::vector<Station> stations = Stations(style, s0, length);
    rings = Rings(curve, arc, stations);
    const std::vector<Vec3> bodyNormal =
        in.obstacles ? Drape(rings, stations, *in.obstacles, style, in.bow) : std::vector<Vec3>(rings.size());
    // The face starts turned towards the viewer, so a strap across a body reads as a strap and not
    // as an edge; without a camera, towards the bow, away from the body it lies on.
    Frames(rings, in.viewer ? (*in.viewer - in.a).Normalized() : in.bow, in.up);
    if (style.flatFace()) LieFlat(rings, bodyNormal);

    const Sections sections = Roll(rings, stations, style);
    Skin(sections, rings, stations, style, in.place, out);
    Caps(sections, rings, stations, style, in.place, out);
}

}  // namespace strap
