#pragma once
// BeltStrap: draws one rope variant of a belt as one continuous mesh, a flat strap or a round
// tube, along a soft curve from the anchor (Sabit) to the end (tip). It is drawn only outside the
// boxes of the ends' own meshes (the reel housing, the tongue), and laid over the bodies on
// `drapeLayer` it would otherwise pass through. The mesh is rebuilt whenever the ends or those
// bodies move relative to the variant, so the strap follows a dragged end frame by frame; while
// only the bodies or the camera move (riders and view shaken by a crash), every other frame.
//
// The mesh sits on the variant's own object (a MeshRenderer added on first enable), so it shows
// exactly while the variant does and goes away with it. It is made in world units and carried
// into the object's space, so the variant's scale (set by Belt::ChangeRope) widens the strap
// through `width` * scale.x and `thickness` * scale.y and never shears it.
//
// Cross-sections follow a rotation-minimising frame: the face of a flat strap starts turned
// towards the main camera (towards `bow` without one) and is carried along the curve without
// roll, so it never flips, however steep the curve.
//
// Patterns come from a small texture: `colors` cycle along the strap in bands of `bandLength`,
// counted from the tip, so pulling the strap out brings new bands out of the reel; `lanes` split
// the width, each lane one colour further on (two lanes, two colours: checks). A round tube with
// `twist` winds its colours into stripes round it that turn `twist` degrees for every quarter of
// its diameter along it (a candy cane; a "Capsule" tube shades them into rope strands). A flat
// strap with `twist` becomes links, each turned `twist` degrees from the one before (a chain).
//
// The geometry itself is strap::Build (StrapGeometry.h); this component gathers its inputs from
// the scene, skips the rebuild while they hold still, and draws the pattern's texture.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "game/levels/StrapGeometry.h"

class BeltStrap final : public eng::Component {
public:
    eng::Ref<eng::SceneObject> anchor;
    eng::Ref<eng::SceneObject> tip;
    /// Points the strap is routed through on its way from the anchor to the tip (a fastened belt
    /// over the rider's shoulder and chest); empty: the bowed curve. Missing ones are skipped.
    std::vector<eng::Ref<eng::SceneObject>> via;
    /// Smoothness: steps along the curve (clamped to 4..96); links and beads add their own.
    int segments = 12;
    /// "Box" or "RoundedBox": flat strap; "Cylinder" or "Capsule": round tube; "Sphere": beads.
    std::string mesh = "Box";
    float width = 0.06f;      ///< across the strap (a tube's diameter), before the variant's scale
    float thickness = 0.01f;  ///< through a flat strap, before the variant's scale
    int lanes = 1;            ///< colour lanes across the width (1..8)
    std::vector<eng::Color> colors{eng::Color{0.2f, 0.2f, 0.22f, 1}};
    bool lit = true;
    float twist = 0;  ///< degrees: stripes winding round a tube, or a chain's links (see above)
    /// Bow of the curve at its middle, world units: a belt lies over the body.
    eng::Vec3 bow{0, 0.12f, 0.18f};
    float bandLength = 0.05f;  ///< length of one colour band along the strap, world units
    /// The strap lies over the solid shapes on this layer (passengers, cargo) instead of through
    /// them; empty: it never bends round anything.
    std::string drapeLayer = "Ignore Raycast";

    static void Describe(eng::Fields<BeltStrap>& f);
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    void OnDestroy() override;

    /// Point at fraction u of the curve, world space, through the via points as they are now.
    eng::Vec3 PointAt(float u) const;
    /// The same for ends at `a` and `b`.
    eng::Vec3 PointAt(eng::Vec3 a, eng::Vec3 b, float u) const;

    /// One cross-section of the last mesh built, world space (see strap::Ring).
    using Ring = strap::Ring;
    const std::vector<Ring>& rings() const { return rings_; }
    /// The renderer drawing the strap (none before the first enable).
    eng::MeshRenderer* strapRenderer() const { return renderer_.get(); }
    /// Rebuild now from the current ends (LateUpdate does this when they moved).
    void Rebuild();

    /// A shape a strap bends round (see strap::Obstacle). Gathered once a frame for all straps.
    using Obstacle = strap::Obstacle;

private:
    using Shape = strap::Shape;
    // The box of an end's own mesh (reel housing, tongue): the strap is drawn outside it.
    static strap::Housing HousingOf(const eng::SceneObject& o, const eng::Mat4& toWorld);
    // An end as the last Gather found it.
    struct End {
        bool on = false;
        eng::Mat4 toWorld;
        strap::Housing housing;
    };
    void Gather(bool fresh);
    // What moved since the mesh was last taken: nothing, only what is around it (the bodies it
    // lies over, the camera), or the strap itself (its ends, its variant, its look).
    enum class Change { None, Around, Ends };
    Change Compare();
    // The last Gather as what the next mesh is built from (and compared against).
    void Take();
    void Build();  // from what was last taken
    const std::vector<Obstacle>& DrapeShapes(bool fresh) const;
    Shape ShapeKind() const;
    bool Links() const;
    bool Spiral() const;
    void EnsureTexture();
    std::optional<eng::Vec3> Viewer() const;

    eng::Ref<eng::MeshRenderer> renderer_;
    std::vector<Ring> rings_;
    std::vector<Obstacle> obstacles_;
    std::vector<eng::Vec3> ViaPoints() const;

    End from_, into_;
    eng::Vec3 ends_[2], up_;
    std::vector<eng::Vec3> viaPoints_;  // world space, as the last Gather found them
    std::optional<eng::Vec3> viewer_;
    eng::Vec3 viewDir_, builtViewDir_;  // towards the viewer from the anchor, object space
    eng::Mesh scratch_;
    // What the last mesh was built from, in the object's space; an unchanged set skips the rebuild.
    std::vector<float> builtFrom_;
    std::vector<float> inputs_;
    size_t obstaclesAt_ = 0, builtObstaclesAt_ = 0;  // where the bodies begin in the inputs
    // Everything the next mesh is built from, as taken; a change waiting for its frame.
    struct Snapshot {
        strap::Input in;
        std::vector<Obstacle> obstacles;
        bool drawable = false;
    };
    Snapshot snapshot_;
    bool pending_ = false;
    uint8_t phase_ = 0;  // which frames a strap with only its surroundings moving is drawn on
    // The pattern the texture was drawn for.
    struct Look {
        std::vector<eng::Color> colors;
        int lanes;
        bool spiral, hem, strands;
    };
    std::optional<Look> textureLook_;
};
