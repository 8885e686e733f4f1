#pragma once
// VideoPlayer: plays one video from a URL into a render target texture, with its sound going to
// an AudioSink. The URL is downloaded once into a cache file in the persistent folder, named by a
// hash of the URL (never a path built from it); a worker thread opens and decodes it, keeping a
// few frames ahead; the main thread only picks the frame that is due, so a frame never waits on
// the decoder. Playback runs on real time (unscaled), so a frozen game clock does not stop it.
//
// Notifications (prepared, end, error) are delivered on the main thread in Update. Per-track
// mute: track 0 is the one sound track. Without a VideoStreamSource service the FFmpeg stream is
// used; without an AudioSink service a NullAudioSink.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/media/AudioSink.h"
#include "engine/media/VideoStream.h"

namespace eng {

class Texture;
class HttpRequest;

class VideoPlayer : public Component {
public:
    std::string url;         ///< http(s) source
    int renderWidth = 1080;  ///< size of the render target frames are scaled into
    int renderHeight = 1920;
    size_t maxDownloadBytes = size_t{64} << 20;

    static void Describe(Fields<VideoPlayer>& f) {
        f("url", &VideoPlayer::url)("renderWidth", &VideoPlayer::renderWidth)("renderHeight",
                                                                              &VideoPlayer::renderHeight);
    }

    VideoPlayer();
    ~VideoPlayer() override;

    /// The texture frames are drawn into (made on first use at renderWidth x renderHeight). It keeps
    /// that shape; its resolution follows the video's, up to that size (the GPU does the rest).
    std::shared_ptr<Texture> targetTexture();
    void SetTargetTexture(std::shared_ptr<Texture> texture);

    /// Download (or take from the cache) and open the video in the background.
    void Prepare();
    bool isPrepared() const { return state_ >= State::Prepared && state_ != State::Failed; }
    bool isPlaying() const { return state_ == State::Playing; }
    /// Seconds; 0 until prepared.
    double length() const { return info_.length; }
    /// Seconds of the video played so far.
    double time() const { return clock_; }
    /// Start (or restart after Stop) playback; before it is prepared it plays once prepared.
    void Play();
    /// Stop playback and go back to the start.
    void Stop();
    void SetDirectAudioMute(int track, bool mute);
    bool GetDirectAudioMute(int track) const { return track == 0 && muted_; }

    /// Run once the video is prepared / has played to its end / on any error (main thread).
    void OnPrepared(std::function<void()> fn) { prepared_.push_back(std::move(fn)); }
    void OnEnd(std::function<void()> fn) { ended_.push_back(std::move(fn)); }
    void OnError(std::function<void(const std::string&)> fn) { errors_.push_back(std::move(fn)); }

    /// Frames shown so far (tests and benches).
    int framesShown() const { return framesShown_; }
    /// The cache file for `url` under `folder`: "<folder>/<16 hex digits>.video".
    static std::string CachePath(const std::string& folder, const std::string& url);

    void Update() override;
    void OnDestroy() override;

private:
    enum class State { Idle, Downloading, Opening, Prepared, Playing, Ended, Failed };
    struct Worker;
    void StartWorker(std::string path, std::string bytes);
    void Fail(const std::string& message);
    void PumpFrames();
    AudioSink& Sink();

    State state_ = State::Idle;
    bool playWhenPrepared_ = false;
    bool muted_ = false;
    bool audioBegun_ = false;
    double clock_ = 0, lastPts_ = 0, lastGap_ = 0;
    int framesShown_ = 0;
    VideoInfo info_;
    std::shared_ptr<Texture> target_;
    std::shared_ptr<HttpRequest> download_;
    std::unique_ptr<Worker> worker_;
    std::shared_ptr<AudioSink> ownSink_;
    std::vector<std::function<void()>> prepared_, ended_;
    std::vector<std::function<void(const std::string&)>> errors_;
};

/// VideoPlayer.
class ComponentRegistry;
void RegisterMediaComponents(ComponentRegistry& registry);

}  // namespace eng
