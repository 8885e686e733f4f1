#pragma once
// MeshRenderer: draws a procedural primitive with a material. The mesh is rebuilt on the CPU only
// when its shape parameters change; the renderer shares GPU copies between renderers of the same
// shape (MeshKey()).

#include <optional>
#include <string>
#include <vector>

#include "engine/core/Assets.h"
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"

namespace eng {

enum class MeshPrimitive { Box, RoundedBox, Sphere, Capsule, Cylinder, Plane, Ring, Quad };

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

    /// The current shape, rebuilt when a parameter changed.
    const Mesh& GetMesh() const;
    /// Identifies the shape: equal keys mean identical meshes.
    const std::string& MeshKey() const;
    /// World-space bounds of the mesh under this object's transform.
    void WorldBounds(Vec3& min, Vec3& max) const;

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
};

}  // namespace eng
