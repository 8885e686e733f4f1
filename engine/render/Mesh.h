#pragma once
// Mesh: CPU-side triangle geometry (positions, normals, uvs, 32-bit indices) and the procedural
// primitives the game builds its scenes from. Every generator centres the shape on the origin
// (y up), gives unit normals pointing out of the shape, and winds triangles so that
// Cross(b - a, c - a) points along the outward normal.

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace eng {

struct Mesh {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<uint32_t> indices;

    size_t vertexCount() const { return positions.size(); }
    size_t triangleCount() const { return indices.size() / 3; }
    /// Axis-aligned bounds of the positions (both zero for an empty mesh).
    void Bounds(Vec3& min, Vec3& max) const;
};

/// Box of `size` (full extents).
Mesh MakeBox(Vec3 size);
/// Box of `size` whose edges and corners are rounded with `radius` (clamped to half the smallest
/// extent), `segments` steps per quarter circle.
Mesh MakeRoundedBox(Vec3 size, float radius, int segments = 4);
/// UV sphere.
Mesh MakeSphere(float radius, int segments = 24, int rings = 16);
/// Capsule along y: total `height` (at least 2 * radius) including the caps.
Mesh MakeCapsule(float radius, float height, int segments = 24, int capRings = 8);
/// Closed cylinder along y.
Mesh MakeCylinder(float radius, float height, int segments = 24);
/// Plane in x/z facing +y, `size` full extents.
Mesh MakePlane(Vec2 size, int subdivisions = 1);
/// Flat ring (annulus) in x/z facing +y.
Mesh MakeRing(float innerRadius, float outerRadius, int segments = 32);
/// Quad in x/y facing -z (towards a camera that looks along +z).
Mesh MakeQuad(Vec2 size);

}  // namespace eng
