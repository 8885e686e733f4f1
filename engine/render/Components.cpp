// Light, MeshRenderer, SpriteRenderer and the registration of the render components.

#include <cstdio>

#include <utility>

#include "engine/core/App.h"
#include "engine/core/Registry.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraNoise.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/SpriteRenderer.h"

ENG_ENUM_NAMES(eng::LightType, {eng::LightType::Directional, "Directional"});
// A new primitive needs an entry here and also a case in MeshRenderer::Refresh, which builds the
// geometry.
ENG_ENUM_NAMES(eng::MeshPrimitive, {eng::MeshPrimitive::Box, "Box"},
               {eng::MeshPrimitive::RoundedBox, "RoundedBox"}, {eng::MeshPrimitive::Sphere, "Sphere"},
               {eng::MeshPrimitive::Capsule, "Capsule"}, {eng::MeshPrimitive::Cylinder, "Cylinder"},
               {eng::MeshPrimitive::Plane, "Plane"}, {eng::MeshPrimitive::Ring, "Ring"},
               {eng::MeshPrimitive::Quad, "Quad"}, {eng::MeshPrimitive::Custom, "Custom"});

namespace eng {

// ---- Light ----

void Light::Describe(Fields<Light>& f) {
    f("lightType", &Light::type)("color", &Light::color)("intensity", &Light::intensity)(
        "shadows", &Light::shadows)("shadowStrength", &Light::shadowStrength)("ambientColor",
                                                                              &Light::ambientColor);
}

Vec3 Light::direction() const {
    Vec3 d = transform().forward().Normalized();
    // A forward vector without length gives no direction, so the light then points straight down
    // and callers still get a usable vector.
    return d.SqrLength() > 0 ? d : Vec3{0, -1, 0};
}

Light* Light::main(App& app) {
    // Disabled lights are passed over, and the result is null when no active light exists, so
    // callers must check it.
    for (Light* l : app.FindObjectsOfType<Light>())
        if (l->isActiveAndEnabled()) return l;
    return nullptr;
}

// ---- MeshRenderer ----

void Material::Describe(Fields<Material>& f) {
    f("color", &Material::color)("texture", &Material::texture)("lit", &Material::lit)(
        "castShadows", &Material::castShadows)("receiveShadows", &Material::receiveShadows);
}

void MeshRenderer::Describe(Fields<MeshRenderer>& f) {
    // The custom geometry is not among the described fields. It comes in at run time through
    // SetCustomMesh or SwapCustomMesh.
    f("mesh", &MeshRenderer::mesh)("size", &MeshRenderer::size)("radius", &MeshRenderer::radius)(
        "innerRadius", &MeshRenderer::innerRadius)("height", &MeshRenderer::height)(
        "segments", &MeshRenderer::segments)("material", &MeshRenderer::material)("materials",
                                                                                  &MeshRenderer::materials);
}

bool MeshRenderer::SetMaterial(int index) {
    // The sign is tested before the cast to size_t below, where a negative index would turn into a
    // huge one. On failure the current material stays as it was.
    if (index < 0 || index >= static_cast<int>(materials.size())) {
        LogWarning("MeshRenderer on \"" + name() + "\": no material " + std::to_string(index));
        return false;
    }
    material = materials[static_cast<size_t>(index)];
    return true;
}

namespace {
// Hands out the numbers behind custom mesh keys; one per App, so keys never repeat within a run.
struct CustomMeshKeys {
    uint64_t next = 0;
};
}  // namespace

void MeshRenderer::SetCustomMesh(const Mesh& m) {
    custom_ = m;
    CustomChanged();
}

void MeshRenderer::SetCustomMesh(Mesh&& m) {
    custom_ = std::move(m);
    CustomChanged();
}

// Exchanges the geometry without copying it: afterwards the caller's mesh holds the previous
// custom one, whose buffers can be filled again for the next update.
void MeshRenderer::SwapCustomMesh(Mesh& m) {
    std::swap(custom_, m);
    CustomChanged();
}

// Every way of setting custom geometry ends here. The key of a custom mesh stays the same when its
// contents change, so the version is what tells the two states apart. Bounds are computed now
// because Refresh does not do so for custom meshes.
void MeshRenderer::CustomChanged() {
    mesh = MeshPrimitive::Custom;
    ++customVersion_;
    custom_.Bounds(customMin_, customMax_);
}

// Brings the cached key, mesh and bounds in line with the public fields, which can be changed
// directly without any notice. The accessors below call it first, so a rebuild happens only when
// someone asks.
void MeshRenderer::Refresh() const {
    if (mesh == MeshPrimitive::Custom) {
        // The key is given once, on first use, and then kept. The counter is raised before it is
        // read, so the first is "custom#1".
        if (customKey_.empty())
            customKey_ = "custom#" + std::to_string(++app().Service<CustomMeshKeys>().next);
        return;
    }
    Shape shape{mesh, size, radius, innerRadius, height, segments};
    // Comparing the raw parameters first spares unchanged renderers the text formatting below.
    if (cacheShape_ == shape) return;
    char buf[160];
    // %g prints six significant digits, so a radius of 1 and one of 1.0000001 give the same key
    // and share one mesh.
    std::snprintf(buf, sizeof buf, "%d|%g,%g,%g|%g|%g|%g|%d", static_cast<int>(mesh), size.x, size.y, size.z,
                  radius, innerRadius, height, segments);
    // Stored even if the key turns out equal, so the next call with these parameters returns at
    // the first comparison.
    cacheShape_ = shape;
    std::string key = buf;
    // Parameters that print alike build the same mesh: keep it.
    if (key == cacheKey_) return;
    // Keeps the tessellation between 3 and 128. The primitives take their second count from it: 24
    // segments give a sphere 16, a capsule 8 and a rounded box 4, and the std::max calls hold
    // those counts above zero when segments is small.
    int seg = std::clamp(segments, 3, 128);
    switch (mesh) {
        case MeshPrimitive::Box:
            cache_ = MakeBox(size);
            break;
        case MeshPrimitive::RoundedBox:
            cache_ = MakeRoundedBox(size, radius, std::max(1, seg / 6));
            break;
        case MeshPrimitive::Sphere:
            cache_ = MakeSphere(radius, seg, std::max(2, seg * 2 / 3));
            break;
        case MeshPrimitive::Capsule:
            cache_ = MakeCapsule(radius, height, seg, std::max(1, seg / 3));
            break;
        case MeshPrimitive::Cylinder:
            cache_ = MakeCylinder(radius, height, seg);
            break;
        case MeshPrimitive::Plane:
            cache_ = MakePlane({size.x, size.y});
            break;
        case MeshPrimitive::Ring:
            cache_ = MakeRing(innerRadius, radius, seg);
            break;
        case MeshPrimitive::Quad:
            cache_ = MakeQuad({size.x, size.y});
            break;
        case MeshPrimitive::Custom:
            break;  // handled above
    }
    cacheKey_ = std::move(key);
    // The bounds must follow the mesh just built, since LocalBounds reads them without looking at
    // the vertices again.
    cache_.Bounds(boundsMin_, boundsMax_);
}

// Primitives with the same printed parameters return the same key on different renderers, while a
// custom key belongs to one renderer.
const std::string& MeshRenderer::MeshKey() const {
    Refresh();
    return mesh == MeshPrimitive::Custom ? customKey_ : cacheKey_;
}

const Mesh& MeshRenderer::GetMesh() const {
    Refresh();
    // Returns a reference to a member, so its contents change when the shape is edited and
    // refreshed, or when new custom geometry is set.
    return mesh == MeshPrimitive::Custom ? custom_ : cache_;
}

void MeshRenderer::LocalBounds(Vec3& mn, Vec3& mx) const {
    Refresh();
    bool custom = mesh == MeshPrimitive::Custom;
    mn = custom ? customMin_ : boundsMin_;
    mx = custom ? customMax_ : boundsMax_;
}

void MeshRenderer::WorldBounds(Vec3& mn, Vec3& mx) const {
    Vec3 lo, hi;
    LocalBounds(lo, hi);
    Mat4 m = transform().localToWorldMatrix();
    // Rotation can make any corner the outermost one, so all eight are transformed. The bits of i
    // choose the sides: i = 5 takes hi.x, lo.y and hi.z. For a rotated object the box encloses the
    // mesh but may be larger than needed.
    for (int i = 0; i < 8; ++i) {
        Vec3 c{i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z};
        Vec3 w = m.MultiplyPoint3x4(c);
        // The first corner seeds both results, so whatever the caller had in mn and mx does not
        // matter.
        if (i == 0) {
            mn = mx = w;
        } else {
            mn = {std::min(mn.x, w.x), std::min(mn.y, w.y), std::min(mn.z, w.z)};
            mx = {std::max(mx.x, w.x), std::max(mx.y, w.y), std::max(mx.z, w.z)};
        }
    }
}

// ---- SpriteRenderer ----

void SpriteRenderer::Describe(Fields<SpriteRenderer>& f) {
    f("sprite", &SpriteRenderer::sprite)("color", &SpriteRenderer::color)("size", &SpriteRenderer::size)(
        "flipX", &SpriteRenderer::flipX)("flipY", &SpriteRenderer::flipY)(
        "billboard", &SpriteRenderer::billboard)("depthTest", &SpriteRenderer::depthTest);
}

Vec2 SpriteRenderer::WorldSize() const {
    // An explicit size counts only if both sides are positive. Otherwise the sprite decides: 200 x
    // 100 pixels at 100 pixels per unit give 2 x 1.
    if (size.x > 0 && size.y > 0) return size;
    if (!sprite) return {1, 1};
    Rect r = sprite->PixelRect();
    // Avoids dividing by zero or flipping the size when the sprite has no positive scale.
    float ppu = sprite->pixelsPerUnit > 0 ? sprite->pixelsPerUnit : 100;
    return {r.width / ppu, r.height / ppu};
}

void SpriteRenderer::BuildWorldQuads(const Camera& camera, WorldDrawList& out) {
    if (!isActiveAndEnabled() || color.a <= 0) return;
    Vec2 sz = WorldSize();
    Vec3 scale = transform().lossyScale();
    Vec3 right, up;
    if (billboard) {
        // A billboard takes its axes from the camera but keeps its own size and scale, so it faces
        // the view whatever its own rotation.
        right = camera.transform().right() * (sz.x * scale.x);
        up = camera.transform().up() * (sz.y * scale.y);
    } else {
        right = transform().right() * (sz.x * scale.x);
        up = transform().up() * (sz.y * scale.y);
    }
    Vec2 pivot = sprite ? sprite->pivot : Vec2{0.5f, 0.5f};
    // Steps back from the position by the pivot's share of each edge: with a width of 2 and
    // pivot.x of 0.5 the left edge lies 1 unit to the left, and the pivot stays on the transform.
    Vec3 origin = transform().position() - right * pivot.x - up * pivot.y;
    Vec3 corners[4] = {origin, origin + right, origin + right + up, origin + up};
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    std::shared_ptr<Texture> tex;
    // Without a usable texture tex stays null and the quad is drawn in plain colour. The size test
    // also guards the divisions below.
    if (sprite && sprite->texture && sprite->texture->width() > 0 && sprite->texture->height() > 0) {
        tex = sprite->texture;
        Rect r = sprite->PixelRect();
        float tw = static_cast<float>(tex->width()), th = static_cast<float>(tex->height());
        // Turns the pixel rectangle into texture fractions: x 64 and width 32 in a texture 128
        // wide give u from 0.5 to 0.75.
        u0 = r.x / tw, v0 = r.y / th, u1 = (r.x + r.width) / tw, v1 = (r.y + r.height) / th;
    }
    // Flipping swaps texture coordinates only, so the corners keep their order and the sprite
    // stays in place around its pivot.
    if (flipX) std::swap(u0, u1);
    if (flipY) std::swap(v0, v1);
    Vec2 uvs[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    out.AddQuad(tex, corners, uvs, color, false, depthTest);
}

// ---- registration ----

namespace {
template <class T>
void AddOnce(ComponentRegistry& r, const char* name) {
    // Skipping names already present lets RegisterRenderComponents run more than once on the same
    // registry.
    if (!r.Find(name)) r.Add<T>(name);
}
}  // namespace

void RegisterRenderComponents(ComponentRegistry& r) {
    AddOnce<Camera>(r, "Camera");
    AddOnce<Light>(r, "Light");
    AddOnce<MeshRenderer>(r, "MeshRenderer");
    AddOnce<SpriteRenderer>(r, "SpriteRenderer");
    AddOnce<ParticleSystem>(r, "ParticleSystem");
    AddOnce<CameraNoise>(r, "CameraNoise");
}

}  // namespace eng
