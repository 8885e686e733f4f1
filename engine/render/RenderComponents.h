#pragma once
// Registration of every component type engine/render provides.

namespace eng {

class ComponentRegistry;

/// Camera, Light, MeshRenderer, SpriteRenderer, ParticleSystem, CameraNoise (types already
/// registered under the same name are left alone).
void RegisterRenderComponents(ComponentRegistry& registry);

}  // namespace eng
