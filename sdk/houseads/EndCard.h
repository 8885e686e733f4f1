#pragma once
// EndCard: the card after the video: the advertised game's animated GIF (looping while the card
// is fully visible), its name and icon, and an install button that pulses and throws small
// particles from each point under its effect holder. A GIF that fails rejects the whole ad.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/App.h"
#include "sdk/houseads/Element.h"

namespace TavoSdk::Ads {

class AdCore;

class EndCard : public Element {
public:
    eng::Ref<eng::RawImage> card;              ///< configured: the current GIF frame
    eng::Ref<eng::Text> gameName;              ///< configured
    eng::Ref<eng::Image> iconImage;            ///< configured
    eng::Asset<eng::Template> particleSample;  ///< configured: one particle of the burst
    eng::Ref<eng::Button> button;
    eng::Ref<eng::Transform> buttonShadow, buttonBackground, fxHolder;
    std::vector<std::shared_ptr<eng::Texture>> frames;
    std::vector<float> frameDelays;
    std::string gifLink;
    bool endCardReady = false;
    bool rewarded = false;
    eng::Ref<AdCore> adCore;

    static void Describe(eng::Fields<EndCard>& f) {
        f("card", &EndCard::card)("gameName", &EndCard::gameName)("iconImage", &EndCard::iconImage)(
            "particleSample", &EndCard::particleSample)("endCardReady", &EndCard::endCardReady);
    }

    void SetUp(bool rewarded, const std::string& gameName, const std::string& gifLink,
               std::shared_ptr<eng::Sprite> icon, AdCore* adCore);
    void PrepareEndCard();
    bool IsEndCardReady() const { return endCardReady; }
    void Show(float delay) override;
    void AddClickEvent(std::function<void()> action) { relay_.Bind(button.get(), *this, std::move(action)); }

private:
    void GifLoaded(std::vector<std::shared_ptr<eng::Texture>> frames, std::vector<float> delays);
    void CardRejected();
    eng::Routine RunGif();
    eng::Routine InstallScaleAnimation();
    eng::Routine ParticleMovement(eng::Ref<eng::Transform> parent, float lifeTime);
    ClickRelay relay_;
};

}  // namespace TavoSdk::Ads
