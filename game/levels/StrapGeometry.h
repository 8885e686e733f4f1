#pragma once
// StrapGeometry: the mesh of one strap from plain values, in stages a test can run one by one
// without a scene. BeltStrap gathers the values from the scene (ends, housings, bodies, viewer)
// and hands the finished mesh to its renderer.
//
//   Stations  where cross-sections go along the curve (even steps, or links and beads)
//   Rings     the curve's point and tangent at each station
//   Drape     the rings pushed out of the bodies the strap crosses
//   Frames    a rotation-minimising side and normal for each ring, turned flat onto bodies
//   Skin      one vertex ring per section and the triangles between them
//   Caps      a closed end on every cut end of every piece
//
// All positions are world space until Skin and Caps carry them into the strap object's space.
#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Mesh.h"

namespace strap {

enum class Shape { Flat, Rounded, Tube, Beads };

/// "RoundedBox", "Cylinder" or "Capsule", "Sphere"; anything else is a flat strap.
Shape ShapeOf(std::string_view mesh);
/// A flat strap with a twist is a chain of links.
bool Links(Shape shape, float twist);
/// A round tube (or beads) with a twist winds its colours round itself.
bool Spiral(Shape shape, float twist);

/// One cross-section, world space: centre, unit tangent (towards the tip), side (across the
/// width) and normal (out of a flat strap's face).
struct Ring {
    eng::Vec3 centre, tangent, side, normal;
};

/// Where a cross-section goes: distance from the anchor, bands counted from the tip, roll of the
/// section in degrees (links), its size factor and how fast that changes per unit of length.
struct Station {
    float s, v, roll, scale, dscale;
};

/// A shape a strap bends round, world space: a capsule or sphere (segment a-b, radius) or a box
/// (its transform, centre a and half size in its own space, and its scale); with a bounding
/// sphere (centre, bound).
struct Obstacle {
    enum Kind { Round, Box } kind = Round;
    eng::Vec3 a, b, half, scale, centre;
    float radius = 0, bound = 0;
    eng::Mat4 toWorld, toBody;
};

/// The box of an end's own mesh (reel housing, tongue): the strap is drawn outside it.
struct Housing {
    bool on = false;
    eng::Mat4 toLocal;  ///< world to the box's space
    eng::Vec3 centre, half;
    /// Inside, a hair within the faces so a cut end sits just within the housing.
    bool Contains(eng::Vec3 p) const;
};

/// The strap's soft curve from `a` to `b`: one bowed piece (the quadratic through the bowed middle),
/// or a piece between each two neighbours of the points it is routed through, meeting with one
/// tangent so it bends round each point without a kink. u runs 0..1, an equal share per piece.
struct Curve {
    static constexpr int kMaxVia = 4;
    eng::Vec3 a, b;
    int pieces = 1;
    /// Cubic pieces: piece k runs from p[3k] by the handles p[3k + 1], p[3k + 2] to p[3k + 3].
    std::array<eng::Vec3, 3 * (kMaxVia + 1) + 1> p{};

    static Curve Between(eng::Vec3 a, eng::Vec3 b, eng::Vec3 bow);
    /// Through `via` in order; with none, Between. Points past kMaxVia are left out.
    static Curve Through(eng::Vec3 a, std::span<const eng::Vec3> via, eng::Vec3 b, eng::Vec3 bow);
    eng::Vec3 At(float u) const;
    eng::Vec3 Slope(float u) const;
    /// The control points: the curve lies inside their hull.
    std::span<const eng::Vec3> controls() const { return {p.data(), static_cast<size_t>(3 * pieces + 1)}; }
};

/// Texels per colour band and per lane in the pattern texture BeltStrap draws; the mesh keeps a
/// flat strap's across coordinate half a texel inside its edges.
inline constexpr int kTexels = 8;

/// Steps of u in the arc-length table.
inline constexpr int kArcTable = 48;

/// Arc length along the curve at even steps of u, so sections and bands are spaced evenly
/// however it bends.
struct ArcTable {
    float cum[kArcTable + 1];
    float total() const { return cum[kArcTable]; }
    /// Length from the anchor to fraction u (clamped to 0..1).
    float At(float u) const;
};
ArcTable MeasureArc(const Curve& curve);

/// The part of the curve outside both housings, as fractions u0 < u1; all of it (0, 1) when the
/// housings overlap.
struct Span {
    float u0 = 0, u1 = 1;
};
Span OutsideHousings(const Curve& curve, const Housing& from, const Housing& into);

/// How the strap looks, in world units (the variant's scale already applied).
struct Style {
    Shape shape = Shape::Flat;
    float width = 0.06f;      ///< across the strap, a tube's diameter
    float thickness = 0.01f;  ///< through a flat strap
    float band = 0.05f;       ///< length of one colour band
    float twist = 0;          ///< degrees, see BeltStrap
    int segments = 12;        ///< curve steps of a plain strap (clamped to 4..96)
    int colors = 1;           ///< colours in the pattern
    int lanes = 1;            ///< colour lanes across the width (clamped to 1..8)
    bool links() const { return Links(shape, twist); }
    bool spiral() const { return Spiral(shape, twist); }
    bool beads() const { return shape == Shape::Beads; }
    bool flatFace() const { return shape == Shape::Flat || shape == Shape::Rounded; }
};

/// Sections over `length` of curve from distance `s0`: even steps, or whole links (beads) from
/// the tip back, the one reaching into the reel cut off there. Ordered anchor to tip.
std::vector<Station> Stations(const Style& style, float s0, float length);

/// The curve's point and unit tangent at each station (side and normal left for Frames).
std::vector<Ring> Rings(const Curve& curve, const ArcTable& arc, const std::vector<Station>& stations);

/// Lays the strap over `obstacles`: pushes the inner rings out of every shape, eases the bends
/// between pushes and renews the tangents (and a plain strap's bands) along the laid line. The
/// ends stay put. Returns the body's outward normal under each ring (zero where none is).
std::vector<eng::Vec3> Drape(std::vector<Ring>& rings, std::vector<Station>& stations,
                             const std::vector<Obstacle>& obstacles, const Style& style, eng::Vec3 bow);

/// Moves `p` onto the surface of `o` grown by `clear` when it lies inside; true when it moved, and
/// then `surface` is the outward normal there. The push goes across the strap (square to
/// `along`); a point deep inside leaves on the `away` side.
bool PushOut(eng::Vec3& p, const Obstacle& o, float clear, eng::Vec3 away, eng::Vec3 along,
             eng::Vec3& surface);

/// Sides and normals: the first face turned towards `face` (settled by `up` when the strap leaves
/// straight at it), then carried along without roll.
void Frames(std::vector<Ring>& rings, eng::Vec3 face, eng::Vec3 up);

/// Turns a flat strap's face flat onto the bodies under it (`bodyNormal` from Drape), easing in
/// from the anchor and holding the turn on to the tip, never winding up.
void LieFlat(std::vector<Ring>& rings, const std::vector<eng::Vec3>& bodyNormal);

/// One corner of a cross-section, counter-clockwise in (side, normal): position, outward normal
/// and the texture's across coordinate (0..1 over the width, or round a tube).
struct Corner {
    eng::Vec2 p, n;
    float u;
    bool joinNext;  ///< false at a hard edge: the next corner starts a new face
};
/// The cross-section of the style: a box, a stadium or a circle.
std::vector<Corner> Profile(const Style& style);

/// The sections as Skin and Caps lay them: the profile and each ring's side and normal turned by
/// its station's roll.
struct Sections {
    std::vector<Corner> profile;
    std::vector<eng::Vec3> side, normal;
};
Sections Roll(const std::vector<Ring>& rings, const std::vector<Station>& stations, const Style& style);

/// From world space into the strap object's space, for points and for normals.
struct Placement {
    eng::Mat4 toLocal, normalToLocal;
};

/// One vertex ring per section and the triangles between the sections of one piece (links are
/// pieces of their own), appended to `out`.
void Skin(const Sections& sections, const std::vector<Ring>& rings, const std::vector<Station>& stations,
          const Style& style, const Placement& place, eng::Mesh& out);

/// A cap where each piece starts or ends, so a cut end never shows the inside, appended to `out`.
void Caps(const Sections& sections, const std::vector<Ring>& rings, const std::vector<Station>& stations,
          const Style& style, const Placement& place, eng::Mesh& out);

/// Everything one strap is built from, world space.
struct Input {
    eng::Vec3 a, b, bow;
    std::vector<eng::Vec3> via;       ///< points the strap is routed through, anchor to tip
    eng::Vec3 up = eng::Vec3::Up();   ///< the anchor's up
    std::optional<eng::Vec3> viewer;  ///< the camera's position, if there is one
    Housing from, into;
    const std::vector<Obstacle>* obstacles = nullptr;  ///< may be null: nothing to lie over
    Style style;
    Placement place;
};

/// All the stages: `rings` and `out` are cleared and filled; both stay empty for a curve too
/// short to draw.
void Build(const Input& in, std::vector<Ring>& rings, eng::Mesh& out);

}  // namespace strap
