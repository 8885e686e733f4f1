/*
 * Shows and hides the player's elements through their canvas groups, slides two buttons into
 * place, and routes clicks to a stored callback. Init finds the canvas group and must run before
 * Show, or visibility changes have no effect; the install button also needs SetUp first, which
 * records its resting place. Slides advance by game time while the waits use real time, so a
 * change of game speed alters only the slide.
 */
#include "sdk/houseads/Element.h"

#include <algorithm>
#include <cmath>

#include "engine/core/App.h"
#include "engine/core/SceneObject.h"

namespace TavoSdk::Ads {

namespace {
constexpr float kSlide = 500;     // reference pixels
constexpr float kSlideSpeed = 5;  // progress per second of game time: 0.2 s
constexpr float kStoreWait = 5;   // real seconds before the install button comes in
}  // namespace

void Element::Init() {
    canvasGroup = GetComponent<eng::CanvasGroup>();
}

// Alpha and the two input flags change together, so an invisible element does not catch touches
// meant for what lies beneath it.
void Element::SetVisible(bool visible) {
    if (!canvasGroup) return;
    canvasGroup->alpha = visible ? 1.0f : 0.0f;
    canvasGroup->interactable = visible;
    canvasGroup->blocksRaycasts = visible;
}

void Element::Show(float delay) {
    if (delay == 0) {
        SetVisible(true);
        return;
    }
    StartRoutine(ShowWithDelay(delay));
}

void Element::Hide() {
    SetVisible(false);
}

float Element::Alpha() const {
    return canvasGroup ? canvasGroup->alpha : 0.0f;
}

eng::Routine Element::ShowWithDelay(float delay) {
    co_await eng::RealSeconds(delay);
    SetVisible(true);
}

void ClickRelay::Bind(eng::Button* button, eng::Component& owner, std::function<void()> action) {
    callback_ = std::move(action);
    // A second Bind replaces the action but adds no second listener, so one click runs one action.
    // With a null button the action is stored and a later Bind can still attach.
    if (!button || listening_) return;
    listening_ = true;
    eng::Ref<eng::Component> alive(&owner);
    button->onClick.AddListener([this, alive] {
        // The relay is a member of the button element passed as owner, so alive must be tested
        // before callback_ is read through the captured this.
        if (alive && callback_) callback_();
    });
}

void CloseButton::Init() {
    Element::Init();
    button = GetComponentInChildren<eng::Button>(true);
}

void SkipButton::Init() {
    Element::Init();
    // The resting place is recorded before any slide moves the pivot, so each Show ends at the
    // same spot.
    if (pivot) initPos = pivot->localPosition;
    button = GetComponentInChildren<eng::Button>(true);
}

void SkipButton::Show(float delay) {
    StartRoutine(ButtonAnimation(delay));
}

eng::Routine SkipButton::ButtonAnimation(float delay) {
    if (!pivot) co_return;
    pivot->localPosition = {initPos.x - kSlide, initPos.y, 0};
    Element::Show(delay);
    eng::Vec3 start = pivot->localPosition, end = initPos;
    float p = 0;
    while (p < 1) {
        // At 0.05 s per frame p grows by 0.25, so the pivot stands 375, 250, 125 and then 0 pixels
        // from its goal. The clamp below prevents an overshoot on a long frame.
        p += app().time.deltaTime * kSlideSpeed;
        float k = std::min(p, 1.0f);
        if (pivot) pivot->localPosition = start + (end - start) * k;
        if (p < 1) co_await eng::NextFrame();
    }
}

void StoreButton::SetUp(std::shared_ptr<eng::Sprite> icon) {
    if (pivot) initPos = {pivot->localPosition.x, pivot->localPosition.y};
    button = GetComponentInChildren<eng::Button>(true);
    if (iconImage && icon) iconImage->SetSprite(std::move(icon));
}

void StoreButton::Show(float) {
    StartRoutine(ShowAnimation());
}

eng::Routine StoreButton::ShowAnimation() {
    if (!pivot) co_return;
    pivot->localPosition = {initPos.x + kSlide, initPos.y, 0};
    // The pivot has already been moved aside, so when the wait ends the button becomes visible at
    // the start of its slide and does not flash at its resting place.
    co_await eng::RealSeconds(kStoreWait);
    Element::Show(0);
    eng::Vec3 start = pivot->localPosition, end{initPos.x, initPos.y, 0};
    float p = 0;
    while (p < 1) {
        p += app().time.deltaTime * kSlideSpeed;
        float k = std::min(p, 1.0f);
        if (pivot) pivot->localPosition = start + (end - start) * k;
        if (p < 1) co_await eng::NextFrame();
    }
}

std::string Timer::Label(float seconds) {
    if (!std::isfinite(seconds)) return "0";
    double up = std::ceil(static_cast<double>(seconds));
    // Keeps a huge value such as 1e20 within the range of the integer cast below.
    if (up > 1e9) up = 1e9;
    long long whole = static_cast<long long>(up);
    return std::to_string(whole < 0 ? whole : (whole == 0 ? 0 : whole));
}

void Timer::TimeUpdate(float seconds) {
    if (time) time->text = Label(seconds);
}

}  // namespace TavoSdk::Ads
