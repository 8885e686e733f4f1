#pragma once
// BeltStrap: draws one rope variant of a belt as a chain of short segments along a soft curve
// from the anchor (Sabit) to the end, rebuilt every frame so the strap follows a dragged end.
// The variant's own scale (set by Belt::ChangeRope) widens the strap; its segments live under
// `strandParent` so that scale never shears them, and they show exactly while the variant does.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/render/MeshRenderer.h"

class BeltStrap final : public eng::Component {
public:
    eng::Ref<eng::SceneObject> anchor;
    eng::Ref<eng::SceneObject> tip;
    /// Where the segment objects are made; none: the belt object (this variant's grandparent).
    eng::Ref<eng::SceneObject> strandParent;
    int segments = 12;
    /// "Box" (flat strap), "RoundedBox", "Cylinder", "Capsule" or "Sphere" (beads).
    std::string mesh = "Box";
    float width = 0.06f;      ///< across the strap, before the variant's scale
    float thickness = 0.01f;  ///< through the strap
    int lanes = 1;            ///< parallel strips; colours step per lane too (checks)
    std::vector<eng::Color> colors{eng::Color{0.2f, 0.2f, 0.22f, 1}};
    bool lit = true;
    float twist = 0;  ///< degrees of roll per segment (twisted rope, chain links)
    /// Bow of the curve at its middle, world units: a belt lies over the body.
    eng::Vec3 bow{0, 0.12f, 0.18f};

    static void Describe(eng::Fields<BeltStrap>& f);
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    void OnDestroy() override;

    /// Point at fraction u of the curve, world space.
    eng::Vec3 PointAt(float u) const;
    size_t pieceCount() const { return pieces_.size(); }

private:
    void Build();
    eng::MeshPrimitive Primitive() const;
    void Layout();
    std::vector<eng::Ref<eng::SceneObject>> pieces_;
    bool built_ = false;
};
