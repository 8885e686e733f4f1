/*
 * Fetches a video by URL into a cache file, decodes it on a worker thread and shows it on a
 * texture in step with a real-time clock. Prepare picks the cache file, a download already running
 * or a new one, then starts a Worker that proves the file by decoding its first picture. From then
 * on the two threads meet only in the Worker's mutex-guarded flags and queues: the worker fills
 * them, and Update on the main thread drains them through PumpFrames. Play, Stop and rewinding are
 * requests left as flags for the worker. Failures from the worker travel the same way and reach
 * listeners from Update.
 */
#include "engine/media/VideoPlayer.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "engine/core/App.h"
#include "engine/core/Registry.h"
#include "engine/net/Http.h"
#include "engine/platform/Platform.h"
#include "engine/render/Texture.h"

namespace eng {

namespace {
constexpr size_t kFramesAhead = 3;        // decoded pictures kept ready (each one render target)
constexpr double kAudioAheadSeconds = 1;  // decoded sound kept ready
constexpr double kAudioLead = 0.25;       // sound handed to the sink this far ahead of the picture

// Each byte is mixed in by XOR before the multiply. The result names the cache files, so changing
// this function makes every video already cached unreachable under its URL.
uint64_t Fnv1a(const std::string& text) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// A picture that shows no sooner than this much sound is not a video the ads can play.
constexpr double kMaxSoundBeforePicture = 5;

// Whole file or nothing under `tmp`; a crash mid-write leaves only that, never a short video under
// the cache name.
bool WriteWhole(const std::string& tmp, const std::string& bytes) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(tmp).parent_path(), ec);
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

// Downloads by URL, per App: an interstitial and a rewarded ad of one campaign ask for the same
// video at nearly the same moment, and one download serves both. Once the bytes are in, they stay
// reachable while some player still writes and checks them (the cache name is not there yet), so
// a player that asks then takes them too.
struct VideoDownloads {
    // `arrived` splits an entry's life in two: before it, `request` and `waiting` are in use;
    // after it, only `bytes`.
    struct Entry {
        HttpHandle request;                     // while the download runs
        std::vector<Ref<VideoPlayer>> waiting;  // while the download runs
        bool arrived = false;
        std::weak_ptr<const std::string> bytes;  // once arrived: held by the players' workers
    };
    std::unordered_map<std::string, Entry> byUrl;
};

}  // namespace

struct VideoPlayer::Worker {
    // Guards every flag, the info and both queues below. Slow stream calls are made without
    // holding it, so the main thread is not held up by decoding.
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false, playing = false, rewind = false;
    bool opened = false, failed = false, ended = false;
    std::string error;
    VideoInfo info;
    std::deque<DecodedFrame> frames;
    std::deque<DecodedAudio> audio;
    // Seconds of sound now in `audio`. It must change with each push, pop and clear of that queue,
    // or the worker stops decoding too early or too late.
    double audioSeconds = 0;
    std::thread thread;

    // The thread uses these members through a raw pointer, so it has to be joined before they are
    // destroyed. `stop` is only looked at between stream calls, so the join lasts until the
    // current one returns.
    ~Worker() {
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        wake.notify_all();
        if (thread.joinable()) thread.join();
    }

    // Called on the worker thread, and also by Prepare on a Worker that has no thread. Update
    // finds the flag in both cases.
    void SetFailed(std::string what) {
        std::lock_guard lock(mutex);
        failed = true;
        error = std::move(what);
    }

    // Next() until the first picture, queueing it and the sound before it. False (with `err`) for
    // a file that ends, fails or only plays sound before showing anything.
    bool DecodeFirstPicture(VideoStream& stream, const VideoInfo& got, std::string& err) {
        DecodedFrame frame;
        DecodedAudio sound;
        for (;;) {
            // Decoding happens before the lock is taken; only the handover to the queues is under
            // it.
            StreamStep step = stream.Next(frame, sound, err);
            std::lock_guard lock(mutex);
            switch (step) {
                case StreamStep::Frame:
                    frames.push_back(std::move(frame));
                    return true;
                case StreamStep::Audio:
                    // Samples are interleaved, so 2048 of them in stereo at 44100 Hz are 2048 / 2
                    // / 44100, about 0.023 s. The check avoids dividing by zero. It reads `got`
                    // because `info` is not filled in yet.
                    if (got.sampleRate > 0 && got.channels > 0)
                        audioSeconds +=
                            static_cast<double>(sound.samples.size()) / got.channels / got.sampleRate;
                    audio.push_back(std::move(sound));
                    sound = {};
                    // Without this limit a long sound-only file would be decoded to its end with
                    // all its sound queued in memory, since the normal one-second limit does not
                    // apply here.
                    if (audioSeconds > kMaxSoundBeforePicture) {
                        err = "no picture in the video's first seconds";
                        return false;
                    }
                    break;
                case StreamStep::End:
                    err = "the video holds no picture";
                    return false;
                case StreamStep::Error:
                    if (err.empty()) err = "decoding failed";
                    return false;
            }
        }
    }

    // Open the file and decode up to its first picture: only a file that gets this far takes
    // (or keeps) the cache name. A download is opened under its temporary name, then renamed;
    // the open stream reads on from the renamed file.
    void Run(std::string path, std::shared_ptr<const std::string> bytes,
             std::function<std::unique_ptr<VideoStream>()> make, int tw, int th) {
        const bool downloaded = bytes != nullptr;
        std::string file = path;
        std::error_code ec;
        if (downloaded) {
            // The worker's address keeps the names of live workers apart, so two players that
            // write the same video at once do not write into one file.
            file = path + ".part" + std::to_string(reinterpret_cast<uintptr_t>(this));
            if (!WriteWhole(file, *bytes)) {
                std::filesystem::remove(file, ec);
                return SetFailed("cannot write the video cache file");
            }
        }
        std::string err;
        // An empty `make` means FFmpeg. A `make` that returns null leaves `err` empty and ends as
        // "cannot open" below.
        std::unique_ptr<VideoStream> stream = make ? make() : MakeFfmpegStream();
        VideoInfo got;
        bool plays = stream && stream->Open(file, tw, th, got, err);
        if (plays) plays = DecodeFirstPicture(*stream, got, err);
        if (!plays) {
            // The stream is destroyed first to close the file, since some platforms refuse to
            // delete an open one.
            stream.reset();
            // `file` is the temporary file for a download and the cache file itself otherwise, so
            // a cached video that stopped playing is fetched again by the next player to prepare
            // it.
            std::filesystem::remove(file, ec);
            if (err.empty()) err = "cannot open";
            return SetFailed(downloaded ? "the downloaded video does not play: " + err
                                        : "the cached video does not play (removed): " + err);
        }
        if (downloaded) {
            std::filesystem::rename(file, path, ec);
            // Unnamed, the open file still plays this time; the next load downloads it again.
            if (ec) std::filesystem::remove(file, ec);
        }
        bytes.reset();  // held until now for a player that asks while the cache name is missing
        {
            std::lock_guard lock(mutex);
            // Set under one lock with `opened`, so Update never sees the flag without the matching
            // info.
            info = got;
            opened = true;
        }
        DecodedFrame frame;
        DecodedAudio sound;
        for (;;) {
            {
                std::unique_lock lock(mutex);
                // Until Play sets `playing`, only the first picture and the sound before it stay
                // queued. Afterwards both queues must have room: 3 pictures, or 1 s of sound, are
                // each enough to pause decoding until PumpFrames takes some.
                wake.wait(lock, [&] {
                    return stop || rewind ||
                           (playing && !ended && frames.size() < kFramesAhead &&
                            audioSeconds < kAudioAheadSeconds);
                });
                if (stop) return;
                if (rewind) {
                    // A rewind asked for during a Next call is still set when that unit has been
                    // queued, so the stale unit, or a stale `ended`, is cleared here.
                    rewind = false;
                    frames.clear();
                    audio.clear();
                    audioSeconds = 0;
                    ended = false;
                    // Seeking may touch the file, so it runs unlocked. The flags can change
                    // meanwhile, hence the `continue` back to the wait.
                    lock.unlock();
                    if (!stream->Rewind(err)) return SetFailed(err);
                    continue;
                }
            }
            StreamStep step = stream->Next(frame, sound, err);
            std::lock_guard lock(mutex);
            switch (step) {
                case StreamStep::Frame:
                    frames.push_back(std::move(frame));
                    frame = {};
                    break;
                case StreamStep::Audio:
                    if (got.sampleRate > 0 && got.channels > 0)
                        audioSeconds +=
                            static_cast<double>(sound.samples.size()) / got.channels / got.sampleRate;
                    audio.push_back(std::move(sound));
                    sound = {};
                    break;
                case StreamStep::End:
                    // The thread does not exit at the end of the file; it waits here for a rewind
                    // or for `stop`.
                    ended = true;
                    break;
                case StreamStep::Error:
                    failed = true;
                    error = err;
                    return;
            }
        }
    }
};

// Defined here because destroying the unique_ptr needs the complete Worker type, which the header
// only declares.
VideoPlayer::VideoPlayer() = default;
VideoPlayer::~VideoPlayer() = default;

std::string VideoPlayer::CachePath(const std::string& folder, const std::string& url) {
    char name[32];
    // Zero-padded to 16 digits, so a hash of 0x1a2b gives "0000000000001a2b.video". That is 22
    // characters and the terminator, within the 32 of `name`.
    std::snprintf(name, sizeof name, "%016llx.video", static_cast<unsigned long long>(Fnv1a(url)));
    return (std::filesystem::path(folder) / name).string();
}

std::shared_ptr<Texture> VideoPlayer::targetTexture() {
    // One transparent pixel until the first frame brings its own size: nothing is held at the
    // screen's size for a video that may be far smaller.
    if (!target_) target_ = std::make_shared<Texture>(1, 1, std::vector<uint8_t>(4, 0));
    return target_;
}

AudioSink& VideoPlayer::Sink() {
    if (auto* s = app().GetService<AudioSink>()) return *s;
    if (!ownSink_) ownSink_ = std::make_shared<NullAudioSink>();
    return *ownSink_;
}

// Nothing sets the state back to Idle, so a player prepares once; after a failure, later calls do
// nothing.
void VideoPlayer::Prepare() {
    if (state_ != State::Idle) return;
    state_ = State::Downloading;
    Http* http = app().GetSystem<Http>();
    if (url.empty() || !http) {
        // Reported from Update like every other failure, never inside the caller's own call.
        worker_ = std::make_unique<Worker>();
        worker_->SetFailed(url.empty() ? "no video source" : "no network");
        return;
    }
    std::string folder;
    if (Platform* p = Platform::TryCurrent())
        folder = p->paths.PersistentPath("video_cache");
    else
        folder = (std::filesystem::temp_directory_path() / "strapgo-video-cache").string();
    std::string path = CachePath(folder, url);
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) {
        StartWorker(path, nullptr);
        return;
    }
    auto& downloads = app().Service<VideoDownloads>();
    // Drops entries whose bytes no worker holds any more, for all URLs, so the map does not grow
    // with every video played.
    std::erase_if(downloads.byUrl,
                  [](const auto& kv) { return kv.second.arrived && kv.second.bytes.expired(); });
    if (auto it = downloads.byUrl.find(url); it != downloads.byUrl.end()) {
        if (!it->second.arrived) {
            downloadUrl_ = url;
            it->second.waiting.emplace_back(this);
            return;
        }
        // Holding the bytes keeps them alive for this player's own worker, which writes and checks
        // its own temporary file.
        if (auto bytes = it->second.bytes.lock()) {
            StartWorker(path, std::move(bytes));
            return;
        }
        downloads.byUrl.erase(it);  // checked and gone meanwhile: the cache file, if any, is in place
        // The entry survived the sweep above, so the last worker let go of the bytes just now. A
        // worker renames its file before releasing them, so a good video is found here; if it was
        // bad, a new download starts.
        if (std::filesystem::is_regular_file(path, ec)) {
            StartWorker(path, nullptr);
            return;
        }
    }
    downloadUrl_ = url;
    VideoDownloads::Entry& entry = downloads.byUrl[url];
    entry.waiting.emplace_back(this);
    App* owner = &app();
    // The callback captures the App and the URL rather than this player, which may be destroyed
    // while others still wait. The size limit is that of the player that started the download,
    // also for those that join it.
    entry.request = http->GetBytes(
        url,
        [owner, key = url, path](const HttpResponse& r) {
            auto* all = owner->GetService<VideoDownloads>();
            auto it = all ? all->byUrl.find(key) : decltype(all->byUrl)::iterator{};
            if (!all || it == all->byUrl.end() || it->second.arrived) return;
            // Taken out of the map first: the entry may be erased below, and Fail runs listeners
            // that may start or leave downloads.
            std::vector<Ref<VideoPlayer>> waiting = std::move(it->second.waiting);
            std::shared_ptr<const std::string> bytes;
            if (r.ok() && !r.body.empty()) bytes = std::make_shared<const std::string>(r.body);
            if (bytes) {
                it->second.arrived = true;
                // Only a weak reference, so the map does not keep a whole video in memory once the
                // workers are done with it.
                it->second.bytes = bytes;
                it->second.request.reset();
            } else {
                all->byUrl.erase(it);
            }
            for (const Ref<VideoPlayer>& ref : waiting) {
                VideoPlayer* me = ref.get();
                // Skips players that are gone or no longer waiting.
                if (!me || me->state_ != State::Downloading) continue;
                me->downloadUrl_.clear();
                if (bytes)
                    me->StartWorker(path, bytes);
                else
                    me->Fail("video download failed: " +
                             (r.error.empty() ? std::string("empty reply") : r.error));
            }
        },
        maxDownloadBytes);
}

// Leaves the shared download, cancelling it only when no other live player waits. `downloadUrl_`
// is empty unless this player is waiting, so calling it at any other time does nothing.
void VideoPlayer::LeaveDownload() {
    if (downloadUrl_.empty()) return;
    std::string key = std::move(downloadUrl_);
    downloadUrl_.clear();
    auto* all = app().GetService<VideoDownloads>();
    auto it = all ? all->byUrl.find(key) : decltype(all->byUrl)::iterator{};
    if (!all || it == all->byUrl.end() || it->second.arrived) return;
    std::erase_if(it->second.waiting, [this](const Ref<VideoPlayer>& r) { return !r || r.get() == this; });
    if (!it->second.waiting.empty()) return;  // another player still wants it
    if (Http* http = app().GetSystem<Http>()) http->Cancel(it->second.request);
    all->byUrl.erase(it);
}

void VideoPlayer::StartWorker(std::string path, std::shared_ptr<const std::string> bytes) {
    state_ = State::Opening;
    std::function<std::unique_ptr<VideoStream>()> make;
    // The factory is copied on the main thread, so the worker never has to look up App services.
    if (auto* source = app().GetService<VideoStreamSource>()) make = source->make;
    // A size of 0 becomes 1 and 5000 becomes 4096; the default 1080 x 1920 passes unchanged.
    int w = std::clamp(renderWidth, 1, 4096), h = std::clamp(renderHeight, 1, 4096);
    worker_ = std::make_unique<Worker>();
    // The raw pointer stays valid for the thread because ~Worker joins it before the object goes
    // away.
    Worker* w8 = worker_.get();
    w8->thread = std::thread([w8, path = std::move(path), bytes = std::move(bytes), make, w, h]() mutable {
        w8->Run(std::move(path), std::move(bytes), std::move(make), w, h);
    });
}

void VideoPlayer::Play() {
    switch (state_) {
        case State::Idle:
            playWhenPrepared_ = true;
            Prepare();
            return;
        case State::Downloading:
        case State::Opening:
            playWhenPrepared_ = true;
            return;
        case State::Failed:
        case State::Playing:
            return;
        case State::Ended:
            // Rewinds and returns to Prepared, from where playback starts as it does the first
            // time.
            Stop();
            [[fallthrough]];
        case State::Prepared:
            break;
    }
    {
        std::lock_guard lock(worker_->mutex);
        worker_->playing = true;
    }
    worker_->wake.notify_all();
    state_ = State::Playing;
    clock_ = lastPts_ = lastGap_ = 0;
    // The sink is begun anew for each playback, so the stored mute has to be applied again.
    if (info_.hasAudio) {
        Sink().Begin(info_.sampleRate, info_.channels);
        Sink().SetMuted(muted_);
        audioBegun_ = true;
    }
}

void VideoPlayer::Stop() {
    // Cleared before the state check, so Stop also takes back a Play made while the video was
    // still downloading or opening.
    playWhenPrepared_ = false;
    if (state_ != State::Playing && state_ != State::Ended) return;
    {
        std::lock_guard lock(worker_->mutex);
        worker_->playing = false;
        worker_->rewind = true;
    }
    worker_->wake.notify_all();
    state_ = State::Prepared;
    clock_ = lastPts_ = lastGap_ = 0;
    if (audioBegun_) Sink().End();
    audioBegun_ = false;
}

void VideoPlayer::SetDirectAudioMute(int track, bool mute) {
    if (track != 0) return;
    // Remembered even when no sound is running; Play passes it on once the sink has begun.
    muted_ = mute;
    if (audioBegun_) Sink().SetMuted(mute);
}

void VideoPlayer::Fail(const std::string& message) {
    if (state_ == State::Failed) return;
    state_ = State::Failed;
    playWhenPrepared_ = false;
    if (audioBegun_) Sink().End();
    audioBegun_ = false;
    // The list is copied because a listener may register another one, which could reallocate the
    // vector during the loop.
    auto listeners = errors_;
    for (auto& fn : listeners)
        if (fn) fn(message);
}

void VideoPlayer::Update() {
    if (!worker_ || state_ == State::Failed) return;
    bool failed = false, opened = false;
    std::string error;
    {
        // Only copies are made under the lock. Listeners run after it is released, as one that
        // calls Play or Stop locks the same mutex, which is not recursive.
        std::lock_guard lock(worker_->mutex);
        failed = worker_->failed;
        error = worker_->error;
        opened = worker_->opened;
        if (opened && state_ == State::Opening) info_ = worker_->info;
    }
    if (failed) {
        Fail(error);
        return;
    }
    if (opened && state_ == State::Opening) {
        state_ = State::Prepared;
        auto listeners = prepared_;
        for (auto& fn : listeners)
            if (fn) fn();
        // The state is checked again because a listener may already have called Play.
        if (playWhenPrepared_ && state_ == State::Prepared) {
            playWhenPrepared_ = false;
            Play();
        }
    }
    if (state_ == State::Playing) {
        clock_ += app().time.unscaledDeltaTime;
        PumpFrames();
    }
}

void VideoPlayer::PumpFrames() {
    DecodedFrame due;
    bool have = false, ended = false;
    std::vector<DecodedAudio> sound;
    {
        std::lock_guard lock(worker_->mutex);
        auto& q = worker_->frames;
        // Keeps the newest picture that is due and drops older ones. With the clock at 0.10 and
        // pictures at 0.04, 0.08 and 0.12, the one at 0.08 is shown, 0.04 is skipped and 0.12
        // stays queued.
        while (!q.empty() && q.front().pts <= clock_) {
            due = std::move(q.front());
            q.pop_front();
            have = true;
        }
        auto& a = worker_->audio;
        while (!a.empty() && a.front().pts <= clock_ + kAudioLead) {
            // Must be the same formula the worker adds with, so that the total returns to zero
            // when the queue is empty.
            if (info_.sampleRate > 0 && info_.channels > 0)
                worker_->audioSeconds -=
                    static_cast<double>(a.front().samples.size()) / info_.channels / info_.sampleRate;
            sound.push_back(std::move(a.front()));
            a.pop_front();
        }
        // The worker reaches the end of the file while pictures are still queued; the end only
        // counts once they have all been taken.
        ended = worker_->ended && q.empty();
    }
    worker_->wake.notify_all();
    if (have) {
        // Never negative, so timestamps that step backwards cannot make the video end before its
        // last picture's time.
        lastGap_ = std::max(0.0, due.pts - lastPts_);
        lastPts_ = due.pts;
        auto t = targetTexture();
        // A buffer that does not match its size is not shown: 360 x 640 needs 921600 bytes. Its
        // time still counts for the end of playback.
        if (due.width > 0 && due.height > 0 &&
            due.rgba.size() == static_cast<size_t>(due.width) * due.height * 4) {
            t->SetPixels(due.width, due.height, std::move(due.rgba));
            ++framesShown_;
        }
    }
    // Pushed after the lock is released. The sink takes a count per channel, so 2048 interleaved
    // stereo samples go in as 1024.
    if (audioBegun_)
        for (auto& chunk : sound)
            if (info_.channels > 0) Sink().Push(chunk.samples.data(), chunk.samples.size() / info_.channels);
    // The last picture stays up for as long as the one before it did.
    if (ended && clock_ >= lastPts_ + lastGap_) {
        // With the last two pictures at 9.92 and 9.96, this is reached at 10.00. State and sink
        // are settled before the listeners run, since one of them may call Play or Stop.
        state_ = State::Ended;
        if (audioBegun_) Sink().End();
        audioBegun_ = false;
        auto listeners = ended_;
        for (auto& fn : listeners)
            if (fn) fn();
    }
}

void VideoPlayer::OnDestroy() {
    // Leaving the download comes first so that no waiting entry remains for this player. Resetting
    // the worker then joins its thread, which can block for the rest of one stream call.
    LeaveDownload();
    worker_.reset();
}

void RegisterMediaComponents(ComponentRegistry& registry) {
    registry.Add<VideoPlayer>("VideoPlayer");
}

}  // namespace eng
