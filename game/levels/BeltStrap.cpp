#include "game/levels/BeltStrap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <optional>

#include "engine/core/App.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"

namespace {

using eng::Vec2;
using eng::Vec3;

constexpr float kPi = std::numbers::pi_v<float>;
constexpr int kTexels = 8;             // texels per band and per lane: soft, not blurred, band edges
constexpr int kTubeSides = 12;         // steps round a tube
constexpr int kArcSteps = 6;           // steps round each rounded edge of a RoundedBox strap
constexpr int kLinkSteps = 8;          // cross-sections per link or bead
constexpr int kMaxLinks = 64;          // links and beads grow longer rather than more numerous
constexpr int kArcTable = 48;          // curve steps for the arc-length table
constexpr float kHemShade = 0.78f;     // the stitched edges of a flat strap are a little darker
constexpr float kSpiralStep = 0.25f;   // a tube's stripes turn `twist` degrees per this many diameters
constexpr int kDrapePasses = 4;        // push-out passes when laying the strap over a body
constexpr float kDrapeGap = 0.004f;    // air between a laid strap and the body under it
constexpr float kDrapeMargin = 0.03f;  // how near a body's bounding sphere must come to count
constexpr int kCoarseSteps = 8;        // curve steps for finding the bodies near it

// One corner of a cross-section, counter-clockwise in (side, normal): position, outward normal
constexpr float kStill = 5e-4f;       // moves smaller than this (half a millimetre) keep the mesh
constexpr float kViewTurn = 0.9998f;  // cosine of the viewer's turn (about a degree) that rebuilds
// and the texture's across coordinate (0..1 over the width, or round a tube).
struct Corner {
    Vec2 p, n;
    float u;
    bool joinNext;  // false at a hard edge: the next corner starts a new face
};

std::vector<Corner> Flat(float hw, float ht) {
    auto across = [hw](float x) { return (x + hw) / (2 * hw); };
    return {{{hw, ht}, {0, 1}, across(hw), true},     {{-hw, ht}, {0, 1}, across(-hw), false},
            {{-hw, ht}, {-1, 0}, across(-hw), true},  {{-hw, -ht}, {-1, 0}, across(-hw), false},
            {{-hw, -ht}, {0, -1}, across(-hw), true}, {{hw, -ht}, {0, -1}, across(hw), false},
            {{hw, -ht}, {1, 0}, across(hw), true},    {{hw, ht}, {1, 0}, across(hw), false}};
}

// A flat strap whose long edges are half round (a stadium), closed and smooth all the way.
std::vector<Corner> Rounded(float hw, float ht) {
    float r = std::min(hw, ht), hs = hw - r;
    std::vector<Corner> out;
    for (int side = 0; side < 2; ++side) {
        float cx = side == 0 ? hs : -hs;
        for (int k = 0; k <= kArcSteps; ++k) {
            float a = kPi * (static_cast<float>(k) / kArcSteps + static_cast<float>(side) - 0.5f);
            Vec2 n{std::cos(a), std::sin(a)};
            Vec2 p{cx + n.x * r, n.y * r};
            out.push_back({p, n, (p.x + hw) / (2 * hw), true});
        }
    }
    return out;
}

std::vector<Corner> Round(float r) {
    std::vector<Corner> out;
    for (int k = 0; k <= kTubeSides; ++k) {
        float a = 2 * kPi * static_cast<float>(k) / kTubeSides;
        Vec2 n{std::cos(a), std::sin(a)};
        out.push_back({n * r, n, static_cast<float>(k) / kTubeSides, k < kTubeSides});
    }
    return out;
}

Vec3 Perp(Vec3 v, Vec3 axis) {
    return v - axis * eng::Dot(v, axis);
}

// Where a cross-section goes: distance from the anchor, bands counted from the tip, roll of the
// section (links), its size factor and how fast that changes per unit of length.
struct Station {
    float s, v, roll, scale, dscale;
};

}  // namespace

// Moves `p` onto the surface of `o` grown by `clear` when it lies inside; true when it moved, and
// then `surface` is the outward normal there. The push goes across the strap (square to
// `along`), so neighbouring points all leave by the same side and the strap goes round the body
// rather than through it; a point deep inside leaves on the `away` side.
bool BeltStrap::PushOut(Vec3& p, const Obstacle& o, float clear, Vec3 away, Vec3 along, Vec3& surface) {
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

namespace {

eng::Color Shade(eng::Color c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}

uint8_t Byte(float f) {
    return static_cast<uint8_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255));
}

}  // namespace

void BeltStrap::Describe(eng::Fields<BeltStrap>& f) {
    f("anchor", &BeltStrap::anchor)("tip", &BeltStrap::tip)("segments", &BeltStrap::segments)(
        "mesh", &BeltStrap::mesh)("width", &BeltStrap::width)("thickness", &BeltStrap::thickness)(
        "lanes", &BeltStrap::lanes)("colors", &BeltStrap::colors)("lit", &BeltStrap::lit)(
        "twist", &BeltStrap::twist)("bow", &BeltStrap::bow)("bandLength", &BeltStrap::bandLength)(
        "drapeLayer", &BeltStrap::drapeLayer);
}

BeltStrap::Shape BeltStrap::ShapeKind() const {
    if (mesh == "RoundedBox") return Shape::Rounded;
    if (mesh == "Cylinder" || mesh == "Capsule") return Shape::Tube;
    if (mesh == "Sphere") return Shape::Beads;
    return Shape::Flat;
}

bool BeltStrap::Links() const {
    Shape k = ShapeKind();
    return (k == Shape::Flat || k == Shape::Rounded) && std::fabs(twist) > 1e-3f;
}

bool BeltStrap::Spiral() const {
    Shape k = ShapeKind();
    return (k == Shape::Tube || k == Shape::Beads) && std::fabs(twist) > 1e-3f;
}

void BeltStrap::OnEnable() {
    if (!renderer_) {
        eng::MeshRenderer* mr = GetComponent<eng::MeshRenderer>();
        if (!mr) mr = &object().AddComponent<eng::MeshRenderer>();
        renderer_ = mr;
    }
    renderer_->SetEnabled(true);
    EnsureTexture();
    Rebuild();
}

void BeltStrap::OnDisable() {
    if (renderer_) renderer_->SetEnabled(false);
}

void BeltStrap::OnDestroy() {
    if (renderer_ && !object().IsDestroyRequested()) app().Destroy(renderer_.get());
}

eng::Vec3 BeltStrap::PointAt(float u) const {
    eng::Vec3 a = anchor ? anchor->transform().position() : transform().position();
    eng::Vec3 b = tip ? tip->transform().position() : a;
    return PointAt(a, b, u);
}

eng::Vec3 BeltStrap::PointAt(eng::Vec3 a, eng::Vec3 b, float u) const {
    eng::Vec3 c = (a + b) * 0.5f + bow;
    float v = 1 - u;
    return a * (v * v) + c * (2 * v * u) + b * (u * u);
}

void BeltStrap::LateUpdate() {
    EnsureTexture();
    if (InputsChanged()) Build();
}

std::optional<eng::Vec3> BeltStrap::Viewer() const {
    if (eng::Camera* cam = eng::Camera::main(app())) return cam->transform().position();
    return std::nullopt;
}

void BeltStrap::Gather(bool fresh) {
    // Everything the mesh depends on, in the object's own space: a belt carried along by its car,
    // with the passenger it holds, keeps the same mesh. Each transform is walked once.
    const eng::Mat4 toLocal = transform().localToWorldMatrix().Inverse();
    auto pose = [](const eng::Ref<eng::SceneObject>& e, End& out) {
        out = {};
        if (!e) return;
        out.on = true;
        out.toWorld = e->transform().localToWorldMatrix();
        out.housing = HousingOf(*e, out.toWorld);
    };
    pose(anchor, from_);
    pose(tip, into_);
    const Vec3 origin = from_.on ? from_.toWorld.MultiplyPoint3x4({}) : transform().position();
    ends_[0] = origin;
    ends_[1] = into_.on ? into_.toWorld.MultiplyPoint3x4({}) : origin;
    up_ = from_.on ? from_.toWorld.MultiplyVector(Vec3::Up()).Normalized() : Vec3::Up();
    viewer_ = Viewer();
    const Vec3 a = ends_[0], b = ends_[1];
    const std::optional<Vec3>& viewer = viewer_;
    const Vec3 scale = transform().localScale;
    inputs_.clear();
    auto point = [&](Vec3 p) {
        Vec3 l = toLocal.MultiplyPoint3x4(p);
        inputs_.insert(inputs_.end(), {l.x, l.y, l.z});
    };
    auto direction = [&](Vec3 d) {
        Vec3 l = toLocal.MultiplyVector(d);
        inputs_.insert(inputs_.end(), {l.x, l.y, l.z});
    };
    point(a);
    point(b);
    direction(bow);
    for (const End* end : {&from_, &into_})
        if (end->on) {
            for (Vec3 axis : {Vec3::Right(), Vec3::Up(), Vec3::Forward()})
                direction(end->toWorld.MultiplyVector(axis));
            const Housing& h = end->housing;
            inputs_.insert(inputs_.end(), {h.on ? 1.0f : 0.0f, h.centre.x, h.centre.y, h.centre.z, h.half.x,
                                           h.half.y, h.half.z});
        }
    // The viewer only turns the face at the anchor; a camera that shakes or follows the car by a
    // fraction of a degree leaves the strap as it was.
    viewDir_ = viewer ? toLocal.MultiplyVector(*viewer - a).Normalized() : Vec3{};
    inputs_.insert(inputs_.end(),
                   {viewer ? 1.0f : 0.0f, scale.x, scale.y, scale.z, width, thickness, twist, bandLength,
                    static_cast<float>(segments), static_cast<float>(static_cast<int>(ShapeKind()))});

    // Bodies the strap may touch: the shapes on the drape layer whose bounding sphere comes near
    // the curve. Bodies moving about nearby but clear of it leave the strap as it is.
    obstacles_.clear();
    const Vec3 mid = (a + b) * 0.5f + bow * 0.5f;
    const float reach = (b - a).Length() * 0.5f + bow.Length() + width * std::max(std::fabs(scale.x), 1.0f);
    const float margin =
        kDrapeMargin + 0.5f * width * std::max({std::fabs(scale.x), std::fabs(scale.y), 1.0f});
    Vec3 line[kCoarseSteps + 1];
    for (int k = 0; k <= kCoarseSteps; ++k) line[k] = PointAt(a, b, static_cast<float>(k) / kCoarseSteps);
    auto nearCurve = [&](const Obstacle& o) {
        float r = o.bound + margin;
        for (int k = 0; k < kCoarseSteps; ++k) {
            Vec3 ab = line[k + 1] - line[k];
            float l2 = eng::Dot(ab, ab);
            float t = l2 > 0 ? std::clamp(eng::Dot(o.centre - line[k], ab) / l2, 0.0f, 1.0f) : 0;
            if ((line[k] + ab * t - o.centre).SqrLength() < r * r) return true;
        }
        return false;
    };
    for (const Obstacle& o : DrapeShapes(fresh)) {
        if ((o.centre - mid).Length() > reach + o.bound || !nearCurve(o)) continue;
        if (o.kind == Obstacle::Box) {
            point(o.centre);
            direction(o.toWorld.MultiplyVector(Vec3::Right()));
            direction(o.toWorld.MultiplyVector(Vec3::Up()));
            inputs_.insert(inputs_.end(), {o.half.x, o.half.y, o.half.z});
        } else {
            point(o.a);
            point(o.b);
            inputs_.push_back(o.radius);
        }
        obstacles_.push_back(o);
    }
}

namespace {
// The solid shapes on a drape layer, gathered once a frame for every strap.
struct DrapeCache {
    int64_t frame = -1;
    std::string layer;
    std::vector<BeltStrap::Obstacle> shapes;
};
}  // namespace

const std::vector<BeltStrap::Obstacle>& BeltStrap::DrapeShapes(bool fresh) const {
    DrapeCache& cache = app().Service<DrapeCache>();
    if (!fresh && cache.frame == app().time.frameCount && cache.layer == drapeLayer) return cache.shapes;
    cache.frame = app().time.frameCount;
    cache.layer = drapeLayer;
    cache.shapes.clear();
    int layer = drapeLayer.empty() ? -1 : app().NameToLayer(drapeLayer);
    if (layer < 0) return cache.shapes;
    for (eng::Collider* col : app().FindObjectsOfType<eng::Collider>()) {
        if (col->isTrigger || col->object().layer != layer || !col->enabled()) continue;
        const eng::Transform& t = col->transform();
        Obstacle o;
        o.toWorld = t.localToWorldMatrix();
        const eng::Mat4& m = o.toWorld;
        Vec3 as{Vec3{m.m[0][0], m.m[0][1], m.m[0][2]}.Length(),
                Vec3{m.m[1][0], m.m[1][1], m.m[1][2]}.Length(),
                Vec3{m.m[2][0], m.m[2][1], m.m[2][2]}.Length()};
        Vec3 d = col->dims();
        switch (col->shape()) {
            case eng::Collider::Shape::Sphere:
                o.kind = Obstacle::Round;
                o.a = o.b = m.MultiplyPoint3x4(col->center);
                o.radius = d.x * std::max({as.x, as.y, as.z});
                o.bound = o.radius;
                break;
            case eng::Collider::Shape::Capsule: {
                int axis = std::clamp(static_cast<int>(d.z), 0, 2);
                Vec3 dir = axis == 0 ? Vec3::Right() : axis == 1 ? Vec3::Up() : Vec3::Forward();
                float across = axis == 0   ? std::max(as.y, as.z)
                               : axis == 1 ? std::max(as.x, as.z)
                                           : std::max(as.x, as.y);
                float along = axis == 0 ? as.x : axis == 1 ? as.y : as.z;
                o.kind = Obstacle::Round;
                o.radius = d.x * across;
                float half = std::max(0.0f, d.y * 0.5f * along - o.radius) / std::max(along, 1e-6f);
                o.a = m.MultiplyPoint3x4(col->center - dir * half);
                o.b = m.MultiplyPoint3x4(col->center + dir * half);
                o.bound = (o.b - o.a).Length() * 0.5f + o.radius;
                break;
            }
            case eng::Collider::Shape::Box:
                o.kind = Obstacle::Box;
                o.toBody = m.Inverse();
                o.a = col->center;
                o.half = d * 0.5f;
                o.scale = as;
                o.bound = (Vec3{d.x * as.x, d.y * as.y, d.z * as.z} * 0.5f).Length();
                break;
        }
        o.centre = o.kind == Obstacle::Box ? m.MultiplyPoint3x4(o.a) : (o.a + o.b) * 0.5f;
        cache.shapes.push_back(o);
    }
    return cache.shapes;
}

BeltStrap::Housing BeltStrap::HousingOf(const eng::SceneObject& o, const eng::Mat4& toWorld) {
    Housing h;
    const eng::MeshRenderer* mr = o.GetComponent<eng::MeshRenderer>();
    if (!mr || !mr->isActiveAndEnabled() || mr->mesh == eng::MeshPrimitive::Custom) return h;
    Vec3 lo, hi;
    mr->LocalBounds(lo, hi);
    h.on = true;
    h.toLocal = toWorld.Inverse();
    h.centre = (lo + hi) * 0.5f;
    h.half = (hi - lo) * 0.5f;
    return h;
}

bool BeltStrap::Housing::Contains(eng::Vec3 p) const {
    Vec3 l = toLocal.MultiplyPoint3x4(p) - centre;
    // A hair inside the faces, so the cut end sits just within the housing.
    return std::fabs(l.x) < half.x * 0.97f && std::fabs(l.y) < half.y * 0.97f &&
           std::fabs(l.z) < half.z * 0.97f;
}

bool BeltStrap::InputsChanged() {
    Gather(false);
    if (inputs_.size() != builtFrom_.size()) return true;
    for (size_t i = 0; i < inputs_.size(); ++i)
        if (std::fabs(inputs_[i] - builtFrom_[i]) > kStill) return true;
    return viewer_ && eng::Dot(viewDir_, builtViewDir_) < kViewTurn;
}

void BeltStrap::EnsureTexture() {
    if (!renderer_) return;
    eng::Material& m = renderer_->material;
    m.color = eng::Color::White();
    m.lit = lit;
    m.castShadows = lit;
    m.receiveShadows = lit;
    const int nLanes = std::clamp(lanes, 1, 8);
    const bool spiral = Spiral(), strands = spiral && mesh == "Capsule";
    const bool hem = !Links() && (ShapeKind() == Shape::Flat || ShapeKind() == Shape::Rounded);
    if (textureLook_ && textureLook_->colors == colors && textureLook_->lanes == nLanes &&
        textureLook_->spiral == spiral && textureLook_->hem == hem && textureLook_->strands == strands)
        return;
    textureLook_ = Look{colors, nLanes, spiral, hem, strands};
    const Look& look = *textureLook_;
    std::vector<eng::Color> cols = colors.empty() ? std::vector<eng::Color>{eng::Color::White()} : colors;
    int n = static_cast<int>(cols.size());
    // Bands run along the texture's height and lanes across its width; a spiral lays the colours
    // side by side round the tube instead and turns them as it goes. Rope strands are rounded by
    // shading each one darker towards its sides; a strap's stitched edges are a little darker.
    int w = look.spiral ? n * kTexels : look.lanes * kTexels, h = look.spiral ? 1 : n * kTexels;
    std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int band = y / kTexels, lane = x / kTexels;
            eng::Color c =
                look.spiral ? cols[static_cast<size_t>(lane)] : cols[static_cast<size_t>((band + lane) % n)];
            if (look.hem && (x == 0 || x == w - 1)) c = Shade(c, kHemShade);
            if (look.strands)
                c = Shade(c,
                          0.7f + 0.3f * std::sin(kPi * (static_cast<float>(x % kTexels) + 0.5f) / kTexels));
            uint8_t* p = &px[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
            p[0] = Byte(c.r), p[1] = Byte(c.g), p[2] = Byte(c.b), p[3] = Byte(c.a);
        }
    auto tex = eng::Texture::FromPixels(w, h, std::move(px));
    tex->filterLinear = true;
    tex->repeat = true;
    m.texture = eng::Asset<eng::Texture>("", tex);
}

void BeltStrap::Rebuild() {
    Gather(true);
    Build();
}

void BeltStrap::Build() {
    if (!renderer_) return;
    builtFrom_ = inputs_;
    builtViewDir_ = viewDir_;
    rings_.clear();
    eng::Mesh& out = scratch_;
    out.positions.clear();
    out.normals.clear();
    out.uvs.clear();
    out.indices.clear();
    // A variant squashed flat has no space of its own to carry the strap into: draw nothing.
    const Vec3 ls = transform().lossyScale();
    if (!(std::min({std::fabs(ls.x), std::fabs(ls.y), std::fabs(ls.z)}) > 1e-6f)) {
        renderer_->SetCustomMesh(out);
        return;
    }

    const Vec3 a = ends_[0], b = ends_[1];
    const Vec3 c = (a + b) * 0.5f + bow;
    const std::optional<Vec3>& viewer = viewer_;
    auto at = [&](float u) {
        float v = 1 - u;
        return a * (v * v) + c * (2 * v * u) + b * (u * u);
    };
    auto slope = [&](float u) { return (c - a) * (2 * (1 - u)) + (b - c) * (2 * u); };

    // Arc length along the curve, so cross-sections and bands are spaced evenly however it bends.
    float cum[kArcTable + 1];
    cum[0] = 0;
    for (int k = 1; k <= kArcTable; ++k)
        cum[k] = cum[k - 1] +
                 (at(static_cast<float>(k) / kArcTable) - at(static_cast<float>(k - 1) / kArcTable)).Length();
    if (cum[kArcTable] < 1e-4f) {
        renderer_->SetCustomMesh(out);
        return;
    }
    // The strap comes out of the anchor's housing and goes into the tip's (the reel box, the
    // tongue): it is drawn only between the two, so neither end pokes through them.
    auto arcAt = [&](float u) {
        float x = std::clamp(u, 0.0f, 1.0f) * kArcTable;
        int k = std::min(static_cast<int>(x), kArcTable - 1);
        return cum[k] + (cum[k + 1] - cum[k]) * (x - static_cast<float>(k));
    };
    float u0 = 0, u1 = 1;
    {
        const Housing &from = from_.housing, &into = into_.housing;
        auto leave = [&](const Housing& h, float inside, float outside) {
            for (int i = 0; i < 12; ++i) {
                float m = 0.5f * (inside + outside);
                (h.Contains(at(m)) ? inside : outside) = m;
            }
            return inside;
        };
        if (from.on && from.Contains(at(0)))
            for (int k = 1; k <= kArcTable; ++k) {
                float u = static_cast<float>(k) / kArcTable;
                if (!from.Contains(at(u))) {
                    u0 = leave(from, u - 1.0f / kArcTable, u);
                    break;
                }
            }
        if (into.on && into.Contains(at(1)))
            for (int k = kArcTable - 1; k >= 0; --k) {
                float u = static_cast<float>(k) / kArcTable;
                if (!into.Contains(at(u))) {
                    u1 = leave(into, u + 1.0f / kArcTable, u);
                    break;
                }
            }
        if (u1 < u0 + 0.05f) {  // the housings overlap: draw it all
            u0 = 0;
            u1 = 1;
        }
    }
    const float s0 = arcAt(u0), length = arcAt(u1) - s0;

    const Vec3 scale = transform().localScale;
    const float w = std::max(1e-4f, width * std::fabs(scale.x));
    const float th = std::max(1e-4f, thickness * std::fabs(scale.y));
    const float band = std::max(bandLength, 1e-3f);
    const Shape shape = ShapeKind();
    const bool links = Links(), beads = shape == Shape::Beads, spiral = Spiral();
    const bool flatFace = shape == Shape::Flat || shape == Shape::Rounded;

    std::vector<Station> stations;
    if (links || beads) {
        // Whole links from the tip back, each an oval narrowing to a waist where it meets the next;
        // the one reaching into the reel is cut off there.
        float len = std::max({band, links ? 1.5f * w : w, length / kMaxLinks});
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
                                    links ? twist * static_cast<float>(k) : 0, low + (1 - low) * bulge,
                                    -(1 - low) * slope / len});
                if (last) break;
            }
            if (last) break;
        }
        std::reverse(stations.begin(), stations.end());
    } else {
        int steps = std::clamp(segments, 4, 96);
        for (int i = 0; i <= steps; ++i) {
            float d = length * static_cast<float>(i) / steps;
            stations.push_back({s0 + d, (length - d) / band, 0, 1, 0});
        }
    }

    // Curve points and tangents at those distances.
    rings_.resize(stations.size());
    int seg = 0;
    for (size_t i = 0; i < stations.size(); ++i) {
        float s = std::clamp(stations[i].s, 0.0f, cum[kArcTable]);
        while (seg < kArcTable - 1 && cum[seg + 1] < s) ++seg;
        float span = cum[seg + 1] - cum[seg];
        float u = (static_cast<float>(seg) + (span > 0 ? (s - cum[seg]) / span : 0)) / kArcTable;
        Vec3 d = slope(u);
        // The slope vanishes only where a folded curve turns back; the chord there still points on.
        if (d.SqrLength() < 1e-12f) d = at(std::min(1.0f, u + 1e-3f)) - at(std::max(0.0f, u - 1e-3f));
        if (d.SqrLength() < 1e-12f) d = i > 0 ? rings_[i - 1].tangent : Vec3{0, 0, 1};
        rings_[i].centre = at(u);
        rings_[i].tangent = d.Normalized();
    }

    // Lay the strap over the bodies it crosses: push the inner points out of every shape and ease
    // the bends between pushes, so it wraps round a body instead of kinking. The ends stay put.
    std::vector<Vec3> bodyNormal(rings_.size());  // where laid on a body: its outward normal
    if (!obstacles_.empty() && rings_.size() > 2) {
        const float clear = 0.5f * (shape == Shape::Flat || shape == Shape::Rounded ? th : w) + kDrapeGap;
        const Vec3 away = bow.SqrLength() > 1e-12f ? bow.Normalized() : Vec3::Up();
        std::vector<Vec3> pts(rings_.size()), eased;
        std::vector<bool> touched(rings_.size(), false);
        for (size_t i = 0; i < rings_.size(); ++i) pts[i] = rings_[i].centre;
        auto along = [&](size_t i) {
            Vec3 d = pts[i + 1] - pts[i - 1];
            return d.SqrLength() > 1e-12f ? d.Normalized() : rings_[i].tangent;
        };
        bool moved = false;
        for (int pass = 0; pass < kDrapePasses; ++pass) {
            bool any = false;
            for (size_t i = 1; i + 1 < pts.size(); ++i) {
                const Vec3 t = along(i);
                for (const Obstacle& o : obstacles_)
                    if (PushOut(pts[i], o, clear, away, t, bodyNormal[i])) touched[i] = any = true;
            }
            moved = moved || any;
            if (!any || pass + 1 == kDrapePasses) break;
            eased = pts;
            for (size_t i = 1; i + 1 < pts.size(); ++i)
                if (touched[i - 1] || touched[i] || touched[i + 1])
                    pts[i] = eased[i] * 0.5f + (eased[i - 1] + eased[i + 1]) * 0.25f;
        }
        if (moved) {
            // The body's normal where each laid point ended up (the push that moved it may have
            // started from deep inside, pointing anywhere).
            for (size_t i = 1; i + 1 < pts.size(); ++i) {
                bodyNormal[i] = {};
                float deepest = 0;
                const Vec3 t = along(i);
                for (const Obstacle& o : obstacles_) {
                    Vec3 probe = pts[i], n;
                    if (!PushOut(probe, o, clear + kDrapeGap, away, t, n)) continue;
                    float depth = (probe - pts[i]).Length();
                    if (bodyNormal[i].SqrLength() == 0 || depth > deepest) bodyNormal[i] = n, deepest = depth;
                }
            }
            // New tangents from the laid polyline (skipping the doubled sections between links),
            // and the bands measured along it again.
            const size_t n = pts.size();
            for (size_t i = 0; i < n; ++i) {
                size_t lo = i, hi = i;
                while (lo > 0 && (pts[lo] - pts[i]).SqrLength() < 1e-12f) --lo;
                while (hi + 1 < n && (pts[hi] - pts[i]).SqrLength() < 1e-12f) ++hi;
                Vec3 d = pts[hi] - pts[lo];
                rings_[i].centre = pts[i];
                if (d.SqrLength() > 1e-12f) rings_[i].tangent = d.Normalized();
            }
            if (!(links || beads)) {
                std::vector<float> along(n, 0);
                for (size_t i = 1; i < n; ++i) along[i] = along[i - 1] + (pts[i] - pts[i - 1]).Length();
                for (size_t i = 0; i < n; ++i) stations[i].v = (along[n - 1] - along[i]) / band;
            }
        }
    }

    // The face starts turned towards the viewer, so a strap across a body reads as a strap and not
    // as an edge; without a camera, towards the bow, away from the body it lies on. The anchor's up
    // settles the case of a strap that leaves the anchor straight at the viewer.
    {
        Vec3 t0 = rings_[0].tangent;
        Vec3 up = up_;
        Vec3 face = viewer ? (*viewer - a).Normalized() : bow;
        Vec3 n0 = Perp(face, t0) + Perp(up, t0) * (0.05f * face.Length() + 1e-4f);
        if (n0.SqrLength() < 1e-12f) n0 = Perp(Vec3::Forward(), t0);
        if (n0.SqrLength() < 1e-12f) n0 = Perp(Vec3::Right(), t0);
        rings_[0].side = eng::Cross(n0, t0).Normalized();
        rings_[0].normal = eng::Cross(t0, rings_[0].side);
    }
    // Rotation-minimising frames by double reflection: each side axis is the last one carried
    // along without any turn about the tangent.
    for (size_t i = 0; i + 1 < rings_.size(); ++i) {
        const Ring& r = rings_[i];
        Ring& nx = rings_[i + 1];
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

    // Where a flat strap lies on a body its face turns flat onto it, easing in from the anchor and
    // holding that turn on to the tip. It looks the same turned half round, so each turn is the
    // one nearest the last and the strap never winds up.
    if (flatFace) {
        const size_t n = rings_.size();
        std::vector<float> turn(n, 0);
        std::vector<bool> key(n, false);
        float last = 0;
        for (size_t i = 0; i < n; ++i) {
            Vec3 d = Perp(bodyNormal[i], rings_[i].tangent);
            if (d.SqrLength() < 0.01f) continue;
            d = d.Normalized();
            float phi = std::atan2(-eng::Dot(d, rings_[i].side), eng::Dot(d, rings_[i].normal));
            phi -= kPi * std::round((phi - last) / kPi);
            turn[i] = last = phi;
            key[i] = true;
        }
        size_t prev = 0;  // the anchor: no turn
        bool any = false;
        for (size_t i = 1; i < n; ++i) {
            if (!key[i]) continue;
            for (size_t k = prev + 1; k < i; ++k)
                turn[k] = turn[prev] + (turn[i] - turn[prev]) * static_cast<float>(k - prev) /
                                           static_cast<float>(i - prev);
            prev = i;
            any = true;
        }
        for (size_t k = prev + 1; any && k < n; ++k) turn[k] = turn[prev];
        for (int pass = 0; any && pass < 2; ++pass)
            for (size_t i = 1; i + 1 < n; ++i) turn[i] = 0.5f * turn[i] + 0.25f * (turn[i - 1] + turn[i + 1]);
        for (size_t i = 0; any && i < n; ++i) {
            float c = std::cos(turn[i]), sn = std::sin(turn[i]);
            Vec3 side = rings_[i].side * c + rings_[i].normal * sn;
            rings_[i].normal = rings_[i].normal * c - rings_[i].side * sn;
            rings_[i].side = side;
        }
    }

    std::vector<Corner> profile = shape == Shape::Flat      ? Flat(w / 2, th / 2)
                                  : shape == Shape::Rounded ? Rounded(w / 2, th / 2)
                                                            : Round(w / 2);
    const size_t corners = profile.size();
    const int nColors = std::max<int>(1, static_cast<int>(colors.size()));
    const int nLanes = std::clamp(lanes, 1, 8);
    // Flat straps keep the across coordinate half a texel inside the edges so the repeat never
    // bleeds one edge's colour onto the other.
    const float inset = 0.5f / static_cast<float>(nLanes * kTexels);

    const eng::Mat4 toWorld = transform().localToWorldMatrix();
    const eng::Mat4 toLocal = toWorld.Inverse(), normalToLocal = toWorld.Transposed();
    auto emit = [&](Vec3 p, Vec3 n, Vec2 uv) {
        out.positions.push_back(toLocal.MultiplyPoint3x4(p));
        out.normals.push_back(normalToLocal.MultiplyVector(n).Normalized());
        out.uvs.push_back(uv);
    };
    auto texAt = [&](const Corner& k, float v) -> Vec2 {
        float u = flatFace ? inset + k.u * (1 - 2 * inset) : k.u;
        if (spiral) return {u + twist * v * band / (kSpiralStep * w) / 360, 0.5f};
        return {u, v / static_cast<float>(nColors)};
    };
    std::vector<Vec3> sideAt(rings_.size()), normalAt(rings_.size());
    for (size_t i = 0; i < rings_.size(); ++i) {
        float r = stations[i].roll * eng::kDeg2Rad, cr = std::cos(r), sr = std::sin(r);
        sideAt[i] = rings_[i].side * cr + rings_[i].normal * sr;
        normalAt[i] = rings_[i].normal * cr - rings_[i].side * sr;
        const Station& st = stations[i];
        for (const Corner& k : profile) {
            Vec3 q = sideAt[i] * k.p.x + normalAt[i] * k.p.y;
            Vec3 n = sideAt[i] * k.n.x + normalAt[i] * k.n.y;
            // A section that swells or narrows tilts its surface along the strap.
            n = n - rings_[i].tangent * (st.dscale * (k.p.x * k.n.x + k.p.y * k.n.y));
            emit(rings_[i].centre + q * st.scale, n, texAt(k, st.v));
        }
    }
    // Links are pieces of their own: no skin across the turn from one to the next, a cap on each.
    auto joined = [&](size_t i) { return stations[i].roll == stations[i + 1].roll; };
    for (size_t i = 0; i + 1 < rings_.size(); ++i) {
        if (!joined(i)) continue;
        auto base = static_cast<uint32_t>(i * corners), next = static_cast<uint32_t>((i + 1) * corners);
        for (size_t j = 0; j < corners; ++j) {
            if (!profile[j].joinNext) continue;
            auto j0 = static_cast<uint32_t>(j), j1 = static_cast<uint32_t>((j + 1) % corners);
            for (uint32_t idx : {base + j0, base + j1, next + j0, base + j1, next + j1, next + j0})
                out.indices.push_back(idx);
        }
    }
    // Caps where a piece starts or ends, so a cut end never shows the inside.
    auto cap = [&](size_t i, bool start) {
        Vec3 n = rings_[i].tangent * (start ? -1.0f : 1.0f);
        auto centre = static_cast<uint32_t>(out.positions.size());
        emit(rings_[i].centre, n, texAt(Corner{{}, {}, 0.5f, true}, stations[i].v));
        for (const Corner& k : profile)
            emit(rings_[i].centre + (sideAt[i] * k.p.x + normalAt[i] * k.p.y) * stations[i].scale, n,
                 texAt(k, stations[i].v));
        for (size_t j = 0; j < corners; ++j) {
            uint32_t p0 = centre + 1 + static_cast<uint32_t>(j),
                     p1 = centre + 1 + static_cast<uint32_t>((j + 1) % corners);
            if (start) std::swap(p0, p1);
            for (uint32_t idx : {centre, p0, p1}) out.indices.push_back(idx);
        }
    };
    cap(0, true);
    for (size_t i = 0; i + 1 < rings_.size(); ++i)
        if (!joined(i)) {
            cap(i, false);
            cap(i + 1, true);
        }
    cap(rings_.size() - 1, false);
    renderer_->SetCustomMesh(out);
}
