#include "game/ui/ConfettiBurst.h"

#include <cmath>
#include <numbers>

#include "engine/core/App.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"

namespace {}  // namespace

void ConfettiBurst::OnEnable() {
    if (pieces_.empty()) {
        for (eng::Transform* child : transform().children()) {
            auto* rect = dynamic_cast<eng::RectTransform*>(child);
            auto* image = child->object().GetComponent<eng::Image>();
            if (!rect || !image || child->object().name.rfind(piecePrefix, 0) != 0) continue;
            Piece p;
            p.rect = rect;
            p.image = image;
            p.home = rect->anchoredPosition;
            p.alpha = image->color.a;
            pieces_.push_back(p);
        }
    }
    Launch();
}

void ConfettiBurst::Launch() {
    elapsed_ = 0;
    // A generator of its own: the party must not move the game's shared random sequence (the
    // looping phase draws its levels from it).
    eng::Random rnd(0x5EED0000u + static_cast<uint64_t>(bursts_++));
    for (Piece& p : pieces_) {
        // Mostly up, fanning out from each corner across the whole card, like party poppers.
        float side = p.home.x < 0 ? -1.0f : 1.0f;
        float v = rnd.Range(speed.x, speed.y);
        p.velocity = {side * rnd.Range(-0.35f, 0.25f) * v, v};
        p.life = rnd.Range(lifetime.x, lifetime.y);
        p.spin = rnd.Range(5.0f, 11.0f);
        p.phase = rnd.Range(0.0f, 2 * std::numbers::pi_v<float>);
        if (p.rect) p.rect->anchoredPosition = p.home;
    }
    Step(0);
}

void ConfettiBurst::Update() {
    Step(app().time.unscaledDeltaTime);
}

void ConfettiBurst::Step(float dt) {
    elapsed_ += dt;
    const float t = elapsed_;
    for (Piece& p : pieces_) {
        if (!p.rect || !p.image) continue;
        // Air drag caps the fall, so pieces drift down rather than drop like stones.
        float drag = std::exp(-1.2f * t);
        float fall = gravity * (t - (1 - drag) / 1.2f) / 1.2f;
        eng::Vec2 pos{p.home.x + p.velocity.x * (1 - drag) / 1.2f,
                      p.home.y + p.velocity.y * (1 - drag) / 1.2f - fall};
        p.rect->anchoredPosition = pos;
        float flutter = 0.3f + 0.7f * std::fabs(std::cos(p.spin * t + p.phase));
        p.rect->localScale = {flutter, 1, 1};
        float u = p.life > 0 ? t / p.life : 1;
        float fade = u <= fadeFrom ? 1 : std::max(0.0f, 1 - (u - fadeFrom) / (1 - fadeFrom));
        p.image->color.a = p.alpha * fade;
    }
}
