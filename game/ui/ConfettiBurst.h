#pragma once
// ConfettiBurst: throws its children (the confetti pieces, images) out of their authored spots
// each time it is enabled: up and away from the middle, then falling under gravity, fluttering
// (their width swings as if they turned in the air) and fading out. Real time, so an ad that
// freezes game time does not freeze the party.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

class ConfettiBurst final : public eng::Component {
public:
    eng::Vec2 speed{1100, 2000};  ///< reference pixels per second at launch, min..max
    float gravity = 1900;         ///< reference pixels per second squared, downward
    eng::Vec2 lifetime{2.2f, 3.2f};
    float fadeFrom = 0.6f;                 ///< fraction of its life a piece stays fully opaque
    std::string piecePrefix = "Confetti";  ///< children named so are the pieces

    static void Describe(eng::Fields<ConfettiBurst>& f) {
        f("speed", &ConfettiBurst::speed)("gravity", &ConfettiBurst::gravity)(
            "lifetime", &ConfettiBurst::lifetime)("fadeFrom", &ConfettiBurst::fadeFrom)(
            "piecePrefix", &ConfettiBurst::piecePrefix);
    }

    void OnEnable() override;
    void Update() override;
    /// Advance every piece by `dt` real seconds (Update does this each frame).
    void Step(float dt);
    /// Seconds since the last burst began.
    float elapsed() const { return elapsed_; }

private:
    struct Piece {
        eng::Ref<eng::RectTransform> rect;
        eng::Ref<eng::Image> image;
        eng::Vec2 home, velocity;
        float life = 2, spin = 6, phase = 0, alpha = 1;
    };
    void Launch();
    std::vector<Piece> pieces_;
    float elapsed_ = 0;
    int bursts_ = 0;
};
