/*
 * Loads the end card's GIF ahead of time, then plays it in a loop beside a pulsing install button
 * that throws off particles. SetUp stores the ad's data and starts the download, which ends either
 * in stored frames and the ready flag or in a rejection passed to the owning AdCore. Show makes
 * the card visible and starts the two animation loops, which watch the canvas group's alpha and
 * end once the card is hidden. Init must therefore have found that group first.
 */
#include "sdk/houseads/EndCard.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "sdk/analytics/Analytics.h"
#include "sdk/houseads/AdCore.h"
#include "sdk/houseads/Core.h"
#include "sdk/tracking/EventTracker.h"

namespace TavoSdk::Ads {

namespace {
eng::Transform* ChildAt(eng::Transform* t, size_t i) {
    return t && i < t->children().size() ? t->children()[i] : nullptr;
}
void SetUniformScale(const eng::Ref<eng::Transform>& t, float s) {
    if (t) t->localScale = {s, s, s};
}
}  // namespace

void EndCard::SetUp(bool isRewarded, const std::string& name, const std::string& link,
                    std::shared_ptr<eng::Sprite> icon, AdCore* owner) {
    // The link, the ad kind and the owner are stored before PrepareEndCard, because the load can
    // fail before its first wait and CardRejected reads them.
    gifLink = link;
    rewarded = isRewarded;
    adCore = owner;
    if (gameName) gameName->text = name;
    if (iconImage && icon) iconImage->SetSprite(std::move(icon));
    button = GetComponentInChildren<eng::Button>(true);
    // The button's children are found by position: 0 holds the emitters, 1 is the shadow, 2 the
    // background. Reordering them in the template would animate the wrong objects; a missing one
    // is just skipped.
    eng::Transform* b = button ? &button->transform() : nullptr;
    fxHolder = ChildAt(b, 0);
    buttonShadow = ChildAt(b, 1);
    buttonBackground = ChildAt(b, 2);
    PrepareEndCard();
}

void EndCard::PrepareEndCard() {
    // The download may outlast this card, so the callbacks hold a Ref and test it before use.
    eng::Ref<EndCard> self(this);
    StartRoutine(TavoAds::Core::LoadGif(
        gifLink,
        [self](std::vector<std::shared_ptr<eng::Texture>> f, std::vector<float> d) {
            if (self) self->GifLoaded(std::move(f), std::move(d));
        },
        [self] {
            if (self) self->CardRejected();
        }));
}

void EndCard::GifLoaded(std::vector<std::shared_ptr<eng::Texture>> f, std::vector<float> d) {
    frames = std::move(f);
    frameDelays = std::move(d);
    endCardReady = true;
}

void EndCard::CardRejected() {
    std::string name = rewarded ? "tavoads_rw_cardFailed" : "tavoads_inter_cardFailed";
    // Both reports go out before RejectAd, which ends with the player being destroyed.
    Analytics::LogAnalyticsEvent(name);
    EventTracker::LogEvent(name, "");
    if (adCore) adCore->RejectAd();
}

void EndCard::Show(float delay) {
    // Visibility comes first because both loops run on alpha: with delay 0 it is already 1 when
    // they start.
    Element::Show(delay);
    StartRoutine(RunGif());
    StartRoutine(InstallScaleAnimation());
}

eng::Routine EndCard::RunGif() {
    while (Alpha() == 1) {
        for (size_t i = 0; i < frames.size() && i < frameDelays.size(); ++i) {
            if (card) card->SetTexture(frames[i]);
            co_await eng::RealSeconds(frameDelays[i]);
            if (Alpha() != 1) break;
            co_await eng::NextFrame();
        }
        // Keeps the loop from spinning without a pause when there are no frames to show.
        co_await eng::NextFrame();
    }
}

eng::Routine EndCard::InstallScaleAnimation() {
    // Alpha is tested once per round, so a card hidden midway finishes its round. At normal game
    // speed a round takes about 2.5 s: 0.77 growing, 0.13 held, 0.1 shrinking and 1.5 at rest.
    while (Alpha() != 0) {
        float p = 0;
        while (p < 1) {  // grow: background to 1.15, shadow to 1.5
            p += app().time.deltaTime * 1.3f;
            float k = std::min(p, 1.0f);
            SetUniformScale(buttonBackground, 1 + 0.15f * k);
            SetUniformScale(buttonShadow, 1 + 0.5f * k);
            co_await eng::NextFrame();
        }
        co_await eng::RealSeconds(0.13);
        p = 0;
        while (p < 1) {  // snap back
            p += app().time.deltaTime * 10;
            float k = std::min(p, 1.0f);
            // Starts from the sizes the growth ended with, so there is no jump: at k = 0.5 the
            // background is at 1.075 and the shadow at 1.25.
            SetUniformScale(buttonBackground, 1.15f - 0.15f * k);
            SetUniformScale(buttonShadow, 1.5f - 0.5f * k);
            co_await eng::NextFrame();
        }
        if (fxHolder)
            for (eng::Transform* emitter : fxHolder->children())
                StartRoutine(ParticleMovement(emitter, 1.2f));
        co_await eng::RealSeconds(1.5);
    }
}

eng::Routine EndCard::ParticleMovement(eng::Ref<eng::Transform> parent, float lifeTime) {
    if (!parent || !particleSample) co_return;
    eng::SceneObject* particle = app().Instantiate(*particleSample.get(), parent.get());
    if (!particle) co_return;
    eng::Ref<eng::SceneObject> alive(particle);
    float scale = app().random.Range(0.4f, 1.0f);
    particle->transform().localScale = {scale, scale, scale};
    eng::Ref<eng::Image> image = particle->GetComponent<eng::Image>();
    float speed = app().random.Range(50.0f, 100.0f);
    // UI layout ignores rotation, so the emitter's orientation is applied here, in its plane.
    eng::Vec3 up = parent->up();
    float t = 0;
    // The particle can be destroyed from elsewhere between frames, so alive is tested before each
    // step and again before Destroy. At speed 50 it travels about 60 units in 1.2 s.
    while (t < lifeTime && alive) {
        float step = app().time.deltaTime;
        t += step;
        particle->transform().localPosition = particle->transform().localPosition + up * (speed * step);
        // Fades evenly with age: at t = 0.3 of 1.2 s alpha is 0.75, and the max stops the last
        // step from going below zero.
        if (image) image->color.a = std::max(0.0f, (lifeTime - t) / lifeTime);
        co_await eng::NextFrame();
    }
    if (alive) app().Destroy(alive.get());
}

}  // namespace TavoSdk::Ads
