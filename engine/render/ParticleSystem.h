#pragma once
// ParticleSystem: CPU particles simulated in world space every Update (game time), drawn as
// camera-facing quads through the world-quad pass. Emission comes from a burst at the start of
// each cycle plus a steady rate; every random draw uses app().random, so runs with one seed repeat.

#include <vector>

#include "engine/core/Assets.h"
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/render/DrawHooks.h"
#include "engine/render/Texture.h"

namespace eng {

enum class ParticleShape { Sphere, Cone, Box };

struct Particle {
    Vec3 position, velocity;
    float age = 0, lifetime = 1;
    float startSize = 1;
};

class ParticleSystem : public Component, public WorldQuadSource {
public:
    float duration = 1;  ///< seconds per cycle
    bool loop = false;
    bool playOnAwake = true;
    int burstCount = 0;      ///< particles at the start of every cycle
    float rateOverTime = 0;  ///< particles per second while playing
    int maxParticles = 500;
    float startLifetime = 1;
    Vec2 startSpeed{1, 3};       ///< min, max (world units per second)
    Vec2 startSize{0.2f, 0.2f};  ///< min, max
    Vec2 sizeOverLife{1, 0};     ///< size factor at birth and at death
    Color startColor = Color::White();
    Color endColor{1, 1, 1, 0};
    float gravityModifier = 0;  ///< times 9.81 downwards
    ParticleShape shape = ParticleShape::Sphere;
    float shapeRadius = 0.1f;  ///< Sphere and Cone base
    float coneAngle = 25;      ///< degrees from the object's +y axis
    Vec3 boxSize{1, 1, 1};
    Asset<Texture> texture;  ///< empty = soft round dot

    static void Describe(Fields<ParticleSystem>& f);

    /// Start a new cycle (the burst fires at once).
    void Play();
    /// Stop emitting; live particles finish their lives. With `clear` they vanish at once.
    void Stop(bool clear = false);
    /// Emit `n` particles now, whether playing or not (capped at maxParticles).
    void Emit(int n);
    void Clear() { particles_.clear(); }
    bool isPlaying() const { return playing_; }
    /// Playing, or particles still alive.
    bool IsAlive() const { return playing_ || !particles_.empty(); }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }
    /// Advance the simulation by `dt` seconds (Update calls it with the frame's game time).
    void Simulate(float dt);

    /// Colour and size of a particle now.
    Color ColorOf(const Particle& p) const;
    float SizeOf(const Particle& p) const;

    void Awake() override;
    void Update() override;
    void BuildWorldQuads(const Camera& camera, WorldDrawList& out) override;

private:
    void EmitOne();
    std::vector<Particle> particles_;
    bool playing_ = false;
    float cycleTime_ = 0;
    float rateCarry_ = 0;
    std::shared_ptr<Texture> dot_;
};

}  // namespace eng
