#include "game/levels/BeltStrap.h"

#include <cmath>

#include "engine/core/App.h"
#include "engine/core/SceneObject.h"

void BeltStrap::Describe(eng::Fields<BeltStrap>& f) {
    f("anchor", &BeltStrap::anchor)("tip", &BeltStrap::tip)("strandParent", &BeltStrap::strandParent)(
        "segments", &BeltStrap::segments)("mesh", &BeltStrap::mesh)("width", &BeltStrap::width)(
        "thickness", &BeltStrap::thickness)("lanes", &BeltStrap::lanes)("colors", &BeltStrap::colors)(
        "lit", &BeltStrap::lit)("twist", &BeltStrap::twist)("bow", &BeltStrap::bow);
}

void BeltStrap::Awake() {}

eng::MeshPrimitive BeltStrap::Primitive() const {
    if (mesh == "RoundedBox") return eng::MeshPrimitive::RoundedBox;
    if (mesh == "Cylinder") return eng::MeshPrimitive::Cylinder;
    if (mesh == "Capsule") return eng::MeshPrimitive::Capsule;
    if (mesh == "Sphere") return eng::MeshPrimitive::Sphere;
    return eng::MeshPrimitive::Box;
}

void BeltStrap::Build() {
    built_ = true;
    eng::Transform* parent = strandParent ? &strandParent->transform() : nullptr;
    if (!parent) {
        parent = transform().parent() ? transform().parent()->parent() : nullptr;
        if (!parent) parent = transform().parent();
    }
    int n = std::max(1, std::min(segments, 64));
    int l = std::max(1, std::min(lanes, 4));
    if (colors.empty()) colors.push_back(eng::Color::White());
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < l; ++k) {
            eng::SceneObject& piece = app().CreateObject(name() + "_seg", parent);
            auto& mr = piece.AddComponent<eng::MeshRenderer>();
            mr.mesh = Primitive();
            mr.segments = 8;
            mr.size = {1, 1, 1};
            mr.radius = 0.5f;
            mr.height = 1;
            mr.material.color = colors[static_cast<size_t>(i + k) % colors.size()];
            mr.material.lit = lit;
            mr.material.castShadows = false;
            pieces_.emplace_back(&piece);
        }
    }
}

void BeltStrap::OnEnable() {
    if (!built_) Build();
    for (auto& p : pieces_)
        if (p) p->SetActive(true);
    Layout();
}

void BeltStrap::OnDisable() {
    for (auto& p : pieces_)
        if (p) p->SetActive(false);
}

void BeltStrap::OnDestroy() {
    for (auto& p : pieces_)
        if (p && !p->IsDestroyRequested()) app().Destroy(p.get());
}

eng::Vec3 BeltStrap::PointAt(float u) const {
    eng::Vec3 a = anchor ? anchor->transform().position() : transform().position();
    eng::Vec3 b = tip ? tip->transform().position() : a;
    eng::Vec3 c = (a + b) * 0.5f + bow;
    float v = 1 - u;
    return a * (v * v) + c * (2 * v * u) + b * (u * u);
}

void BeltStrap::LateUpdate() {
    Layout();
}

void BeltStrap::Layout() {
    if (pieces_.empty()) return;
    int l = std::max(1, std::min(lanes, 4));
    int n = static_cast<int>(pieces_.size()) / l;
    eng::Vec3 s = transform().localScale;
    float w = width * std::fabs(s.x), th = thickness * std::fabs(s.y);
    bool round = Primitive() != eng::MeshPrimitive::Box && Primitive() != eng::MeshPrimitive::RoundedBox;
    for (int i = 0; i < n; ++i) {
        eng::Vec3 p0 = PointAt(static_cast<float>(i) / n), p1 = PointAt(static_cast<float>(i + 1) / n);
        eng::Vec3 d = p1 - p0;
        float len = d.Length();
        if (len < 1e-5f) d = {0, 0, 1}, len = 1e-5f;
        eng::Quat q = eng::Quat::LookRotation(d * (1 / len), eng::Vec3::Up()) *
                      eng::Quat::Euler(0, 0, twist * static_cast<float>(i));
        if (round) q = q * eng::Quat::Euler(90, 0, 0);  // cylinders and capsules run along y
        eng::Vec3 right = q * eng::Vec3::Right();
        for (int k = 0; k < l; ++k) {
            eng::SceneObject* piece = pieces_[static_cast<size_t>(i * l + k)].get();
            if (!piece) continue;
            float laneOffset = (static_cast<float>(k) + 0.5f) / l - 0.5f;
            eng::Transform& t = piece->transform();
            t.SetPosition((p0 + p1) * 0.5f + right * (laneOffset * w));
            t.SetRotation(q);
            float overlap = len * 1.08f;
            t.localScale = round ? eng::Vec3{w, overlap, w} : eng::Vec3{w / l, th, overlap};
        }
    }
}
