#pragma once
// VideoPlayer: plays one video from a URL into a render target texture, with its sound going to
// an AudioSink. The URL is downloaded once into a cache file in the persistent folder, named by a
// hash of the URL (never a path built from it); a worker thread opens and decodes it, keeping a
// few frames ahead; the main thread only picks the frame that is due, so a frame never waits on
// the decoder. Playback runs on real time (unscaled), so a frozen game clock does not stop it.
//
// The cache holds only files that play: a download is written under a temporary name and takes
// the cache name once the stream has opened it and decoded its first picture; a cached file that
// no longer does so is deleted, so the next Prepare fetches it again. Players that ask for the
// same URL while it downloads share that one download.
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

class VideoPlayer : public Component {
public:
    std::string url;         ///< http(s) source
    int renderWidth = 1080;  ///< the shape frames take, and the most pixels they are decoded at
    int renderHeight = 1920;
    size_t maxDownloadBytes = size_t{64} << 20;

    static void Describe(Fields<VideoPlayer>& f) {
        f("url", &VideoPlayer::url)("renderWidth", &VideoPlayer::renderWidth)("renderHeight",
                                                                              &VideoPlayer::renderHeight);
    }

    VideoPlayer();
    ~VideoPlayer() override;

    /// The texture frames are drawn into: one transparent pixel until the first frame, then each
    /// frame's pixels, in the renderWidth x renderHeight shape at the video's own resolution (a
    /// 360x640 clip holds 360x640 pixels; the GPU stretches them over the screen). Kept for the
    /// player's life, so a raw image can show it before anything plays.
    std::shared_ptr<Texture> targetTexture();

    /// Download (or take from the cache) and open the video in the background; prepared once its
    /// first picture has decoded.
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
    /// Open `path` on the worker; with `bytes`, write them there first (under a temporary name).
    void StartWorker(std::string path, std::shared_ptr<const std::string> bytes);
    void LeaveDownload();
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
    std::string downloadUrl_;  // the shared download this player waits for, if any
    std::unique_ptr<Worker> worker_;
    std::shared_ptr<AudioSink> ownSink_;
    std::vector<std::function<void()>> prepared_, ended_;
    std::vector<std::function<void(const std::string&)>> errors_;
};

/// VideoPlayer.
class ComponentRegistry;
void RegisterMediaComponents(ComponentRegistry& registry);

}  // namespace eng
