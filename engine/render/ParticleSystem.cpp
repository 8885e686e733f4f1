/*
 * Keeps a vector of live particles and turns it into camera-facing quads. Play resets the cycle
 * clock and fires the burst; after that Simulate moves, ages and removes old particles first, then
 * emits new ones, so a newborn starts at age 0 and is drawn once before it moves. Bursts and rate
 * emission both go through Emit, which holds the maxParticles cap, and EmitOne, which draws the
 * random start values. BuildWorldQuads only reads the particles, computing size and colour from
 * age at draw time.
 */
#include "engine/render/ParticleSystem.h"

#include <cmath>

#include "engine/core/App.h"
#include "engine/render/Camera.h"

ENG_ENUM_NAMES(eng::ParticleShape, {eng::ParticleShape::Sphere, "Sphere"}, {eng::ParticleShape::Cone, "Cone"},
               {eng::ParticleShape::Box, "Box"});

namespace eng {

namespace {
constexpr float kGravity = 9.81f;

// Picking z evenly in [-1, 1] and an angle around the z axis gives directions spread evenly over
// the sphere, with no crowding at the poles. The max keeps rounding from handing sqrt a negative
// number.
Vec3 RandomUnit(Random& r) {
    float z = r.Range(-1.0f, 1.0f);
    float phi = r.Range(0.0f, 2 * std::numbers::pi_v<float>);
    float s = std::sqrt(std::max(0.0f, 1 - z * z));
    return {s * std::cos(phi), s * std::sin(phi), z};
}

// A soft round dot: the look of a particle with no texture.
std::shared_ptr<Texture> MakeDot() {
    constexpr int n = 32;
    std::vector<uint8_t> px(n * n * 4);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Pixel centres map to -1..1: x = 0 gives -0.96875 and x = 31 gives 0.96875, so the
            // dot is symmetric.
            float dx = (static_cast<float>(x) + 0.5f) / n * 2 - 1,
                  dy = (static_cast<float>(y) + 0.5f) / n * 2 - 1;
            float a = Clamp01(1 - std::sqrt(dx * dx + dy * dy));
            // Smoothstep softens both the rim and the middle: 0.5 stays 0.5, while 0.25 drops to
            // about 0.16.
            a = a * a * (3 - 2 * a);
            uint8_t* p = &px[static_cast<size_t>((y * n + x) * 4)];
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<uint8_t>(a * 255 + 0.5f);
        }
    return Texture::FromPixels(n, n, std::move(px));
}
}  // namespace

void ParticleSystem::Describe(Fields<ParticleSystem>& f) {
    f("duration", &ParticleSystem::duration)("loop", &ParticleSystem::loop)(
        "playOnAwake", &ParticleSystem::playOnAwake)("burstCount", &ParticleSystem::burstCount)(
        "rateOverTime", &ParticleSystem::rateOverTime)("maxParticles", &ParticleSystem::maxParticles)(
        "startLifetime", &ParticleSystem::startLifetime)("startSpeed", &ParticleSystem::startSpeed)(
        "startSize", &ParticleSystem::startSize)("sizeOverLife", &ParticleSystem::sizeOverLife)(
        "startColor", &ParticleSystem::startColor)("endColor", &ParticleSystem::endColor)(
        "gravityModifier", &ParticleSystem::gravityModifier)("shape", &ParticleSystem::shape)(
        "shapeRadius", &ParticleSystem::shapeRadius)("coneAngle", &ParticleSystem::coneAngle)(
        "boxSize", &ParticleSystem::boxSize)("texture", &ParticleSystem::texture);
    f.Method("Play", &ParticleSystem::Play);
    f.Method("Clear", &ParticleSystem::Clear);
}

void ParticleSystem::Awake() {
    if (playOnAwake) Play();
}

// Restarts the cycle and drops any fractional particle owed; live particles stay and count towards
// the cap for the new burst.
void ParticleSystem::Play() {
    playing_ = true;
    cycleTime_ = 0;
    rateCarry_ = 0;
    Emit(burstCount);
}

void ParticleSystem::Stop(bool clear) {
    playing_ = false;
    if (clear) particles_.clear();
}

void ParticleSystem::Emit(int n) {
    for (int i = 0; i < n && static_cast<int>(particles_.size()) < maxParticles; ++i) EmitOne();
}

void ParticleSystem::EmitOne() {
    Random& rnd = app().random;
    Vec3 pos, dir;
    switch (shape) {
        case ParticleShape::Sphere:
            dir = RandomUnit(rnd);
            // The cube root fills the ball evenly by volume: a draw of 0.125 lands at half the
            // radius, inside which one eighth of the volume lies.
            pos = dir * (shapeRadius * std::cbrt(rnd.Value()));
            break;
        case ParticleShape::Cone: {
            float a = std::clamp(coneAngle, 0.0f, 90.0f) * kDeg2Rad;
            // Uniform over the spherical cap of half-angle a around +y.
            float cosT = Lerp(1.0f, std::cos(a), rnd.Value());
            float sinT = std::sqrt(std::max(0.0f, 1 - cosT * cosT));
            float phi = rnd.Range(0.0f, 2 * std::numbers::pi_v<float>);
            dir = {sinT * std::cos(phi), cosT, sinT * std::sin(phi)};
            // The square root spreads points evenly over the base disc (0.25 gives half the
            // radius). Reusing phi places each particle on the side it flies towards, so the cone
            // flares outwards.
            float r = shapeRadius * std::sqrt(rnd.Value());
            pos = Vec3{std::cos(phi), 0, std::sin(phi)} * r;
            break;
        }
        case ParticleShape::Box:
            pos = {rnd.Range(-0.5f, 0.5f) * boxSize.x, rnd.Range(-0.5f, 0.5f) * boxSize.y,
                   rnd.Range(-0.5f, 0.5f) * boxSize.z};
            dir = Vec3::Up();
            break;
    }
    Particle p;
    // Position and direction become world space here, once, so moving the object later does not
    // drag live particles along.
    p.position = transform().TransformPoint(pos);
    p.velocity =
        transform().TransformDirection(dir) * rnd.Range(startSpeed.x, std::max(startSpeed.x, startSpeed.y));
    // The floor keeps age / lifetime in ColorOf and SizeOf from dividing by zero.
    p.lifetime = std::max(1e-3f, startLifetime);
    p.startSize = rnd.Range(startSize.x, std::max(startSize.x, startSize.y));
    particles_.push_back(p);
}

void ParticleSystem::Update() {
    Simulate(app().time.deltaTime);
}

void ParticleSystem::Simulate(float dt) {
    if (dt <= 0) return;
    Vec3 g{0, -kGravity * gravityModifier, 0};
    for (Particle& p : particles_) {
        p.age += dt;
        // Velocity changes before position, so the new speed already counts in this step: with
        // gravityModifier 1 and dt 0.1, a resting particle reaches -0.981 and falls 0.0981.
        p.velocity += g * dt;
        p.position += p.velocity * dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
    if (!playing_) return;
    float cycle = std::max(1e-3f, duration);
    float remaining = dt;
    // Walk cycle boundaries inside this step so a looping burst is never skipped.
    while (remaining > 0 && playing_) {
        float step = std::min(remaining, cycle - cycleTime_);
        rateCarry_ += rateOverTime * step;
        // Whole particles are emitted and the fraction is carried over: 10 per second at 0.016 s
        // adds 0.16 a step, so the seventh step reaches 1.12, emits one and keeps 0.12. The small
        // bias stops rounding from delaying a particle.
        int n = static_cast<int>(rateCarry_ + 1e-4f);
        if (n > 0) {
            rateCarry_ -= static_cast<float>(n);
            Emit(n);
        }
        cycleTime_ += step;
        remaining -= step;
        // With a 1 s cycle at 0.9 and dt 0.25, the first pass uses 0.1, wraps and bursts; the
        // second uses the remaining 0.15.
        if (cycleTime_ >= cycle - 1e-6f) {
            if (loop) {
                cycleTime_ = 0;
                Emit(burstCount);
            } else {
                playing_ = false;
            }
        }
    }
}

Color ParticleSystem::ColorOf(const Particle& p) const {
    return Lerp(startColor, endColor, Clamp01(p.age / p.lifetime));
}

float ParticleSystem::SizeOf(const Particle& p) const {
    return p.startSize * Lerp(sizeOverLife.x, sizeOverLife.y, Clamp01(p.age / p.lifetime));
}

void ParticleSystem::BuildWorldQuads(const Camera& camera, WorldDrawList& out) {
    if (!isActiveAndEnabled() || particles_.empty()) return;
    std::shared_ptr<Texture> tex = texture.shared();
    if (!tex) {
        // Built on first need and kept, so later frames reuse one texture instead of uploading a
        // new dot.
        if (!dot_) dot_ = MakeDot();
        tex = dot_;
    }
    Vec3 right = camera.transform().right(), up = camera.transform().up();
    static constexpr Vec2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const Particle& p : particles_) {
        float h = SizeOf(p) * 0.5f;
        if (h <= 0) continue;
        Vec3 r = right * h, u = up * h;
        // Corners run bottom left, bottom right, top right, top left as the camera sees them, and
        // must stay in step with uvs.
        Vec3 corners[4] = {p.position - r - u, p.position + r - u, p.position + r + u, p.position - r + u};
        out.AddQuad(tex, corners, uvs, ColorOf(p));
    }
}

}  // namespace eng
