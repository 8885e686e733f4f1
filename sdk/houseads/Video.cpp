/*
 * Points the player at a video link, shows or hides it together with its background, and turns a
 * player error into a rejection of the owning ad. SetUp has to come first: it stores the owner and
 * the rewarded flag that RejectAd reads, hooks the error handler, then starts preparing.
 * IsVideoReady reports when that has finished; Show starts playback and Hide stops it.
 */
#include "sdk/houseads/Video.h"

#include "engine/core/SceneObject.h"
#include "sdk/analytics/Analytics.h"
#include "sdk/houseads/AdCore.h"
#include "sdk/houseads/Core.h"
#include "sdk/tracking/EventTracker.h"

namespace TavoSdk::Ads {

void Video::SetUp(bool isRewarded, const std::string& videoLink, AdCore* owner) {
    rewarded = isRewarded;
    adCore = owner;
    // The flag and the owner are already stored here, because RejectAd uses them to pick the event
    // name and to reach the ad.
    if (!videoPlayer) {
        RejectAd("no video player");
        return;
    }
    // The 1080x1920 shape; the pixels follow the video's own resolution, up to that size.
    videoPlayer->renderWidth = kRenderWidth;
    videoPlayer->renderHeight = kRenderHeight;
    if (auto* raw = videoPlayer->GetComponent<eng::RawImage>()) raw->SetTexture(videoPlayer->targetTexture());
    videoPlayer->url = videoLink;
    // The callbacks hold a Ref and test it before use, so a late error or click after this element
    // is gone does nothing.
    eng::Ref<Video> self(this);
    videoPlayer->OnError([self](const std::string& message) {
        if (self) self->RejectAd(message);
    });
    videoPlayer->Prepare();
    muteButton = GetComponentInChildren<eng::Button>(true);
    if (muteButton) {
        muteButton->onClick.AddListener([self] {
            if (self) self->MuteClickEvent();
        });
        auto& kids = muteButton->transform().children();
        if (!kids.empty()) muteIcon = kids.front()->object().GetComponent<eng::Image>();
    }
}

void Video::MuteClickEvent() {
    if (!videoPlayer) return;
    // Holds the state before the click: if the track was muted, the icon becomes sound_on and the
    // mute is lifted.
    bool muted = videoPlayer->GetDirectAudioMute(0);
    if (muteIcon) muteIcon->sprite = muted ? sound_on : sound_off;
    videoPlayer->SetDirectAudioMute(0, !muted);
}

void Video::Show(float delay) {
    Element::Show(delay);
    if (background) {
        background->alpha = 1;
        background->interactable = true;
        background->blocksRaycasts = true;
    }
    if (videoPlayer) videoPlayer->Play();
}

void Video::Hide() {
    Element::Hide();
    if (background) {
        background->alpha = 0;
        background->interactable = false;
        background->blocksRaycasts = false;
    }
    if (videoPlayer && videoPlayer->isPlaying()) videoPlayer->Stop();
}

float Video::GetVideoLength() const {
    return videoPlayer ? static_cast<float>(videoPlayer->length()) : 0.0f;
}

bool Video::IsVideoReady() const {
    return videoPlayer && videoPlayer->isPrepared();
}

void Video::StopVideo() {
    if (videoPlayer) videoPlayer->Stop();
}

void Video::RejectAd(const std::string&) {
    TavoAds::Core::ConsoleLog("Error loading video.");
    std::string name = rewarded ? "tavoads_rw_videoFailed" : "tavoads_inter_videoFailed";
    Analytics::LogAnalyticsEvent(name);
    EventTracker::LogEvent(name, "");
    if (adCore) adCore->RejectAd();
}

}  // namespace TavoSdk::Ads
