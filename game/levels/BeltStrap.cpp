#include "game/levels/BeltStrap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>

#include "engine/core/App.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"

namespace {

using eng::Vec3;

using strap::kTexels;                  // per band and per lane: soft, not blurred, band edges
constexpr float kHemShade = 0.78f;     // the stitched edges of a flat strap are a little darker
constexpr float kDrapeMargin = 0.03f;  // how near a body's bounding sphere must come to count
constexpr int kCoarseSteps = 8;        // curve steps for finding the bodies near it
constexpr float kStill = 5e-4f;        // moves smaller than this (half a millimetre) keep the mesh
constexpr float kViewTurn = 0.9998f;   // cosine of the viewer's turn (about a degree) that rebuilds

eng::Color Shade(eng::Color c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}

uint8_t Byte(float f) {
    // Clamping first makes colours outside 0..1 saturate instead of wrapping; 0.5 gives 127.5,
    // which rounds to 128.
    return static_cast<uint8_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255));
}

}  // namespace

void BeltStrap::Describe(eng::Fields<BeltStrap>& f) {
    f("anchor", &BeltStrap::anchor)("tip", &BeltStrap::tip)("via", &BeltStrap::via)(
        "segments", &BeltStrap::segments)("mesh", &BeltStrap::mesh)("width", &BeltStrap::width)(
        "thickness", &BeltStrap::thickness)("lanes", &BeltStrap::lanes)("colors", &BeltStrap::colors)(
        "lit", &BeltStrap::lit)("twist", &BeltStrap::twist)("bow", &BeltStrap::bow)(
        "bandLength", &BeltStrap::bandLength)("drapeLayer", &BeltStrap::drapeLayer);
}

strap::Shape BeltStrap::ShapeKind() const {
    return strap::ShapeOf(mesh);
}

bool BeltStrap::Links() const {
    return strap::Links(ShapeKind(), twist);
}

bool BeltStrap::Spiral() const {
    return strap::Spiral(ShapeKind(), twist);
}

void BeltStrap::OnEnable() {
    phase_ = static_cast<uint8_t>(std::hash<std::string>{}(object().Path()) & 1);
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
    // The renderer is a component of its own and would go on drawing the last mesh if just the
    // strap were disabled.
    if (renderer_) renderer_->SetEnabled(false);
}

void BeltStrap::OnDestroy() {
    // When the whole object is being destroyed its renderer goes with it; the renderer needs
    // removing here when the strap component alone is taken off.
    if (renderer_ && !object().IsDestroyRequested()) app().Destroy(renderer_.get());
}

eng::Vec3 BeltStrap::PointAt(float u) const {
    eng::Vec3 a = anchor ? anchor->transform().position() : transform().position();
    // Without a tip both ends fall on the same point, the same fallback Gather uses.
    eng::Vec3 b = tip ? tip->transform().position() : a;
    return PointAt(a, b, u);
}

eng::Vec3 BeltStrap::PointAt(eng::Vec3 a, eng::Vec3 b, float u) const {
    const std::vector<Vec3> points = ViaPoints();
    return strap::Curve::Through(a, points, b, bow).At(u);
}

std::vector<eng::Vec3> BeltStrap::ViaPoints() const {
    std::vector<Vec3> out;
    for (const auto& v : via)
        if (v) out.push_back(v->transform().position());
    return out;
}

void BeltStrap::LateUpdate() {
    EnsureTexture();
    if (!renderer_) return;
    const Change change = Compare();
    if (change != Change::None) Take();
    if (!pending_) return;
    // While only the bodies under it or the camera move (a crash shaking the riders and the
    // view), the strap is drawn every other frame, straps on two phases so that half of them are
    // drawn each frame. A change of its own ends is drawn at once; the last change waits a frame
    // at most, and is drawn as it was taken, so a strap that comes to rest shows the very mesh it
    // would have shown at once.
    if (change == Change::Around && (app().time.frameCount + phase_) % 2) return;
    Build();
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
    viaPoints_ = ViaPoints();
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
    inputs_.push_back(static_cast<float>(viaPoints_.size()));
    for (Vec3 p : viaPoints_) point(p);
    for (const End* end : {&from_, &into_})
        if (end->on) {
            for (Vec3 axis : {Vec3::Right(), Vec3::Up(), Vec3::Forward()})
                direction(end->toWorld.MultiplyVector(axis));
            const strap::Housing& h = end->housing;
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
    obstaclesAt_ = inputs_.size();
    obstacles_.clear();
    const strap::Curve curve = strap::Curve::Through(a, viaPoints_, b, bow);
    const float margin =
        kDrapeMargin + 0.5f * width * std::max({std::fabs(scale.x), std::fabs(scale.y), 1.0f});
    Vec3 mid = (a + b) * 0.5f + bow * 0.5f;
    float reach = (b - a).Length() * 0.5f + bow.Length() + width * std::max(std::fabs(scale.x), 1.0f);
    if (curve.pieces > 1) {
        // A routed curve lies inside the hull of its control points.
        mid = {};
        for (Vec3 p : curve.controls()) mid = mid + p;
        mid = mid * (1.0f / static_cast<float>(curve.controls().size()));
        reach = 0;
        for (Vec3 p : curve.controls()) reach = std::max(reach, (p - mid).Length());
        reach += margin;
    }
    const int steps = kCoarseSteps * curve.pieces;
    std::array<Vec3, kCoarseSteps*(strap::Curve::kMaxVia + 1) + 1> line;
    for (int k = 0; k <= steps; ++k) line[static_cast<size_t>(k)] = curve.At(static_cast<float>(k) / steps);
    auto nearCurve = [&](const Obstacle& o) {
        float r = o.bound + margin;
        for (size_t k = 0; k < static_cast<size_t>(steps); ++k) {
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
    // No frame has this number, so the first request gathers. One layer is held at a time: straps
    // naming different layers in the same frame replace each other's list.
    int64_t frame = -1;
    std::string layer;
    std::vector<BeltStrap::Obstacle> shapes;
};
}  // namespace

// The returned reference points into the shared cache and its contents last until the next refill,
// so callers copy what they want to keep.
const std::vector<BeltStrap::Obstacle>& BeltStrap::DrapeShapes(bool fresh) const {
    DrapeCache& cache = app().Service<DrapeCache>();
    if (!fresh && cache.frame == app().time.frameCount && cache.layer == drapeLayer) return cache.shapes;
    cache.frame = app().time.frameCount;
    cache.layer = drapeLayer;
    cache.shapes.clear();
    int layer = drapeLayer.empty() ? -1 : app().NameToLayer(drapeLayer);
    // A negative layer leaves an empty list, which is still cached for this frame, and the strap
    // then bends round nothing.
    if (layer < 0) return cache.shapes;
    for (eng::Collider* col : app().FindObjectsOfType<eng::Collider>()) {
        if (col->isTrigger || col->object().layer != layer || !col->enabled()) continue;
        const eng::Transform& t = col->transform();
        Obstacle o;
        o.toWorld = t.localToWorldMatrix();
        const eng::Mat4& m = o.toWorld;
        // World lengths of the object's three axes, that is its scale with parents included; the
        // dimensions of the collider are in local units and are multiplied by these.
        Vec3 as{Vec3{m.m[0][0], m.m[0][1], m.m[0][2]}.Length(),
                Vec3{m.m[1][0], m.m[1][1], m.m[1][2]}.Length(),
                Vec3{m.m[2][0], m.m[2][1], m.m[2][2]}.Length()};
        Vec3 d = col->dims();
        switch (col->shape()) {
            case eng::Collider::Shape::Sphere:
                o.kind = Obstacle::Round;
                o.a = o.b = m.MultiplyPoint3x4(col->center);
                // Under uneven scale the largest axis sets the radius, so the shape stays round.
                o.radius = d.x * std::max({as.x, as.y, as.z});
                o.bound = o.radius;
                break;
            case eng::Collider::Shape::Capsule: {
                // For a capsule, dims holds the radius in x, the full height with its caps in y,
                // and the index of its long axis in z.
                int axis = std::clamp(static_cast<int>(d.z), 0, 2);
                Vec3 dir = axis == 0 ? Vec3::Right() : axis == 1 ? Vec3::Up() : Vec3::Forward();
                float across = axis == 0   ? std::max(as.y, as.z)
                               : axis == 1 ? std::max(as.x, as.z)
                                           : std::max(as.x, as.y);
                float along = axis == 0 ? as.x : axis == 1 ? as.y : as.z;
                o.kind = Obstacle::Round;
                o.radius = d.x * across;
                // Half the distance between the cap centres, in local units because m scales it
                // again below. Radius 0.25 and height 2, with scale 2 along and 1 across, give 2 -
                // 0.25 = 1.75 in the world and 0.875 locally. A height below the diameter gives 0,
                // which leaves a sphere.
                float half = std::max(0.0f, d.y * 0.5f * along - o.radius) / std::max(along, 1e-6f);
                o.a = m.MultiplyPoint3x4(col->center - dir * half);
                o.b = m.MultiplyPoint3x4(col->center + dir * half);
                o.bound = (o.b - o.a).Length() * 0.5f + o.radius;
                break;
            }
            case eng::Collider::Shape::Box:
                o.kind = Obstacle::Box;
                o.toBody = m.Inverse();
                // A box keeps this point in its own space, while a and b of the round shapes are
                // in world space; o.centre is in world space for both.
                o.a = col->center;
                o.half = d * 0.5f;
                o.scale = as;
                // Half the diagonal of the scaled box, which reaches its corners whichever way it
                // is turned.
                o.bound = (Vec3{d.x * as.x, d.y * as.y, d.z * as.z} * 0.5f).Length();
                break;
        }
        o.centre = o.kind == Obstacle::Box ? m.MultiplyPoint3x4(o.a) : (o.a + o.b) * 0.5f;
        cache.shapes.push_back(o);
    }
    return cache.shapes;
}

strap::Housing BeltStrap::HousingOf(const eng::SceneObject& o, const eng::Mat4& toWorld) {
    strap::Housing h;
    const eng::MeshRenderer* mr = o.GetComponent<eng::MeshRenderer>();
    // Custom meshes are passed over, so the box is measured for primitive shapes that are actually
    // being drawn.
    if (!mr || !mr->isActiveAndEnabled() || mr->mesh == eng::MeshPrimitive::Custom) return h;
    Vec3 lo, hi;
    mr->LocalBounds(lo, hi);
    h.on = true;
    h.toLocal = toWorld.Inverse();
    h.centre = (lo + hi) * 0.5f;
    h.half = (hi - lo) * 0.5f;
    return h;
}

BeltStrap::Change BeltStrap::Compare() {
    Gather(false);
    if (obstaclesAt_ != builtObstaclesAt_ || builtFrom_.size() < obstaclesAt_) return Change::Ends;
    auto moved = [&](size_t i) { return std::fabs(inputs_[i] - builtFrom_[i]) > kStill; };
    for (size_t i = 0; i < obstaclesAt_; ++i)
        if (moved(i)) return Change::Ends;
    // Bodies coming near or going: what is around it changed.
    if (inputs_.size() != builtFrom_.size()) return Change::Around;
    for (size_t i = obstaclesAt_; i < inputs_.size(); ++i)
        if (moved(i)) return Change::Around;
    return viewer_ && eng::Dot(viewDir_, builtViewDir_) < kViewTurn ? Change::Around : Change::None;
}

void BeltStrap::Take() {
    builtFrom_ = inputs_;
    builtViewDir_ = viewDir_;
    builtObstaclesAt_ = obstaclesAt_;
    pending_ = true;
    Snapshot& s = snapshot_;
    // A variant squashed flat has no space of its own to carry the strap into: draw nothing.
    const Vec3 ls = transform().lossyScale();
    s.drawable = std::min({std::fabs(ls.x), std::fabs(ls.y), std::fabs(ls.z)}) > 1e-6f;
    if (!s.drawable) return;
    strap::Input& in = s.in;
    in.a = ends_[0];
    in.b = ends_[1];
    in.bow = bow;
    in.via = viaPoints_;
    in.up = up_;
    in.viewer = viewer_;
    in.from = from_.housing;
    in.into = into_.housing;
    s.obstacles = obstacles_;
    in.obstacles = &s.obstacles;
    const Vec3 scale = transform().localScale;
    in.style.shape = ShapeKind();
    in.style.width = width * std::fabs(scale.x);
    in.style.thickness = thickness * std::fabs(scale.y);
    in.style.band = bandLength;
    in.style.twist = twist;
    in.style.segments = segments;
    in.style.colors = static_cast<int>(colors.size());
    in.style.lanes = lanes;
    const eng::Mat4 toWorld = transform().localToWorldMatrix();
    in.place = {toWorld.Inverse(), toWorld.Transposed()};
}

void BeltStrap::EnsureTexture() {
    if (!renderer_) return;
    eng::Material& m = renderer_->material;
    // White leaves the texture's colours untinted. These settings are written before the early
    // return, so a change of lit takes effect without redrawing the texture.
    m.color = eng::Color::White();
    m.lit = lit;
    m.castShadows = lit;
    m.receiveShadows = lit;
    const int nLanes = std::clamp(lanes, 1, 8);
    const bool spiral = Spiral(), strands = spiral && mesh == "Capsule";
    const bool hem = !Links() && (ShapeKind() == Shape::Flat || ShapeKind() == Shape::Rounded);
    // Compares with the clamped lane count, so 9 lanes and 8 lanes count as the same pattern.
    if (textureLook_ && textureLook_->colors == colors && textureLook_->lanes == nLanes &&
        textureLook_->spiral == spiral && textureLook_->hem == hem && textureLook_->strands == strands)
        return;
    textureLook_ = Look{colors, nLanes, spiral, hem, strands};
    const Look& look = *textureLook_;
    // An empty list becomes plain white, which also keeps n at 1 or more for the remainder taken
    // below.
    std::vector<eng::Color> cols = colors.empty() ? std::vector<eng::Color>{eng::Color::White()} : colors;
    int n = static_cast<int>(cols.size());
    // Bands run along the texture's height and lanes across its width; a spiral lays the colours
    // side by side round the tube instead and turns them as it goes. Rope strands are rounded by
    // shading each one darker towards its sides; a strap's stitched edges are a little darker.
    int w = look.spiral ? n * kTexels : look.lanes * kTexels, h = look.spiral ? 1 : n * kTexels;
    std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // With two colours and two lanes, band 0 shows colours 0 and 1, and band 1 shows 1 and
            // 0. A spiral is one texel high, so its band is 0 and the lane alone picks the colour.
            int band = y / kTexels, lane = x / kTexels;
            eng::Color c =
                look.spiral ? cols[static_cast<size_t>(lane)] : cols[static_cast<size_t>((band + lane) % n)];
            if (look.hem && (x == 0 || x == w - 1)) c = Shade(c, kHemShade);
            // The sine peaks in the middle of each strand, giving nearly full brightness there and
            // a little over 0.7 at its sides.
            if (look.strands)
                c = Shade(c, 0.7f + 0.3f * std::sin(std::numbers::pi_v<float> *
                                                    (static_cast<float>(x % kTexels) + 0.5f) / kTexels));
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
    if (!renderer_) return;
    Take();
    Build();
}

void BeltStrap::Build() {
    pending_ = false;
    rings_.clear();
    eng::Mesh& out = scratch_;
    out.positions.clear();
    out.normals.clear();
    out.uvs.clear();
    out.indices.clear();
    if (snapshot_.drawable) strap::Build(snapshot_.in, rings_, out);
    renderer_->SwapCustomMesh(out);
}
