#pragma once
// Belt: dresses one seat belt in the player's chosen skins, a rope variant (the strap) and a reel
// picture. Applied whenever the belt is enabled, so a freshly loaded level shows the current
// choice; the store and the offers call ChangeRope/ChangeReels to re-skin a running level.
#include <vector>

#include "engine/core/Assets.h"
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"

class Belt final : public eng::Component {
public:
    /// One rope variant per rope skin index; exactly one is shown.
    std::vector<eng::Ref<eng::SceneObject>> ropes;
    /// Picture for reel skin i is reels[i - 1]; reel skin 0 shows no reel.
    std::vector<eng::Asset<eng::Sprite>> reels;
    eng::Ref<eng::SpriteRenderer> reel;

    static void Describe(eng::Fields<Belt>& f) {
        f("ropes", &Belt::ropes)("reels", &Belt::reels)("reel", &Belt::reel);
    }

    void OnEnable() override { ChangeCurrents(); }
    /// Apply the rope and reel stored in the player data.
    void ChangeCurrents();
    /// Show rope variant `index`; 0 and 5 up are the flat straps drawn at (1.71, 1.71, 0.42).
    /// An index with no variant shows rope 0 (warned once a run).
    void ChangeRope(int index);
    /// Show the picture of reel skin `index`, or hide the reel for 0 and for an index with no
    /// picture (warned once a run).
    void ChangeReels(int index);
};
