#pragma once
// MeshRenderer: draws a procedural primitive, or geometry the game supplies (Custom), with a
// material. A primitive is rebuilt on the CPU only when its shape parameters change and the
// renderer shares GPU copies between renderers of the same shape (MeshKey()). A custom mesh has a
// key of its own and a version that SetCustomMesh bumps; the renderer refreshes its GPU copy in
// place when the version moved and frees it once the mesh is no longer drawn.

#include <optional>
#include <string>
#include <vector>

#include "engine/core/Assets.h"
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"

namespace eng {

enum class MeshPrimitive { Box, RoundedBox, Sphere, Capsule, Cylinder, Plane, Ring, Quad, Custom };

struct Material {
    Color color = Color::White();
    Asset<Texture> texture;  ///< multiplied with the colour; empty = colour only
    bool lit = true;         ///< false: colour/texture as is, no light or shadow
    bool castShadows = true;
    bool receiveShadows = true;
    static void Describe(Fields<Material>& f);
};

class MeshRenderer : public Component {
public:
    MeshPrimitive mesh = MeshPrimitive::Box;
    Vec3 size = Vec3::One();    ///< Box/RoundedBox extents; Plane/Quad use x and y (Plane: x by z=y)
    float radius = 0.5f;        ///< Sphere, Capsule, Cylinder, Ring outer radius; RoundedBox corners
    float innerRadius = 0.25f;  ///< Ring
    float height = 2.0f;        ///< Capsule (total), Cylinder
    int segments = 24;
    Material material;
    std::vector<Material> materials;  ///< alternatives for SetMaterial(index)

    static void Describe(Fields<MeshRenderer>& f);

    /// Swap the material (takes effect on the next frame drawn).
    void SetMaterial(const Material& m) { material = m; }
    /// Use materials[index]; false (logged) when out of range.
    bool SetMaterial(int index);

    /// Draw `m` (object space) from the next frame on: switches to MeshPrimitive::Custom and bumps
    /// customVersion(). The copy keeps its storage, so a mesh rebuilt every frame allocates nothing.
    void SetCustomMesh(const Mesh& m);
    void SetCustomMesh(Mesh&& m);
    /// Takes `m` as the custom mesh and hands the previous one back in it, buffers and all: a mesh
    /// rebuilt every frame reuses the same two sets of buffers instead of copying or allocating.
    void SwapCustomMesh(Mesh& m);
    /// Counts SetCustomMesh calls; the renderer re-uploads when it differs from what it holds.
    uint64_t customVersion() const { return customVersion_; }

    /// The current shape, rebuilt when a parameter changed (Custom: the last SetCustomMesh).
    const Mesh& GetMesh() const;
    /// Identifies the shape: equal keys mean identical meshes. Every custom mesh has its own key.
    const std::string& MeshKey() const;
    /// World-space bounds of the mesh under this object's transform.
    void WorldBounds(Vec3& min, Vec3& max) const;
    /// Bounds of the mesh in this object's own space (kept with the mesh, no vertex scan).
    void LocalBounds(Vec3& min, Vec3& max) const;

private:
    // The parameters the cached mesh was built from. The renderer asks for the key and bounds of
    // every mesh several times a frame, so they are kept with the mesh and only remade (key text,
    // vertex scan) when a parameter changes.
    struct Shape {
        MeshPrimitive mesh;
        Vec3 size;
        float radius, innerRadius, height;
        int segments;
        bool operator==(const Shape&) const = default;
    };
    void Refresh() const;
    mutable Mesh cache_;
    mutable std::string cacheKey_;
    mutable std::optional<Shape> cacheShape_;
    mutable Vec3 boundsMin_, boundsMax_;
    void CustomChanged();
    Mesh custom_;
    mutable std::string customKey_;  // "custom#<n>", n unique within the App; made on first use
    uint64_t customVersion_ = 0;
    Vec3 customMin_, customMax_;
};

}  // namespace eng
