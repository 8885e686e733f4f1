#pragma once
// Video: the house ad's video element. Plays the ad's video through the engine's VideoPlayer into
// a render target of the 1080x1920 shape (at the video's own resolution, never more) shown by the
// raw image on the player's object, behind a background that covers the game; the mute button
// toggles the sound track. Any error of the video player (preparing or playing) rejects the ad.

#include <string>

#include "engine/media/VideoPlayer.h"
#include "sdk/houseads/Element.h"

namespace TavoSdk::Ads {

class AdCore;

class Video : public Element {
public:
    eng::Ref<eng::VideoPlayer> videoPlayer;  ///< configured
    eng::Asset<eng::Sprite> sound_on, sound_off;
    eng::Ref<eng::CanvasGroup> background;  ///< configured
    eng::Ref<eng::Button> muteButton;
    eng::Ref<eng::Image> muteIcon;
    bool rewarded = false;
    eng::Ref<AdCore> adCore;

    static constexpr int kRenderWidth = 1080, kRenderHeight = 1920;

    static void Describe(eng::Fields<Video>& f) {
        f("videoPlayer", &Video::videoPlayer)("sound_on", &Video::sound_on)("sound_off", &Video::sound_off)(
            "background", &Video::background);
    }

    void SetUp(bool rewarded, const std::string& videoLink, AdCore* adCore);
    void Show(float delay) override;
    void Hide() override;
    void MuteClickEvent();
    float GetVideoLength() const;
    bool IsVideoReady() const;
    void StopVideo();
    /// The video player's error: log, report, reject the ad (the player's own text is not logged).
    void RejectAd(const std::string& message);
};

}  // namespace TavoSdk::Ads
