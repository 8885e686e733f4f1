#pragma once
// VideoStream: one opened video file, decoded step by step on the video player's worker thread.
// The FFmpeg stream is the real one; tests give the player a scripted stream (through
// VideoStreamSource) so that ad timelines run without decoding anything.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {

struct VideoInfo {
    double length = 0;  ///< seconds
    int width = 0, height = 0;
    bool hasAudio = false;
    int sampleRate = 0, channels = 0;  ///< of the PCM the stream delivers
};

struct DecodedFrame {
    double pts = 0;             ///< seconds from the start
    int width = 0, height = 0;  ///< the target's shape, at most its size
    std::vector<uint8_t> rgba;  ///< width x height, bottom row first, picture fitted, black bars
};

struct DecodedAudio {
    double pts = 0;
    std::vector<int16_t> samples;  ///< interleaved
};

enum class StreamStep { Frame, Audio, End, Error };

class VideoStream {
public:
    virtual ~VideoStream() = default;
    /// Open `path`; frames come in the shape of `targetWidth` x `targetHeight`, no larger.
    virtual bool Open(const std::string& path, int targetWidth, int targetHeight, VideoInfo& info,
                      std::string& error) = 0;
    /// The next decoded unit: fills `frame` (Frame) or `audio` (Audio); End at the end of the file.
    virtual StreamStep Next(DecodedFrame& frame, DecodedAudio& audio, std::string& error) = 0;
    /// Back to the start.
    virtual bool Rewind(std::string& error) = 0;
};

/// Limits on what a video file may ask for.
struct VideoLimits {
    int maxSide = 4096;       ///< coded width and height, each
    double maxSeconds = 600;  ///< a longer (or unknown) length is refused
};

/// The FFmpeg stream (libavformat, libavcodec, libswscale, libswresample), one decoding thread.
std::unique_ptr<VideoStream> MakeFfmpegStream(VideoLimits limits = {});

/// App service: how video players make their streams (absent: FFmpeg).
struct VideoStreamSource {
    std::function<std::unique_ptr<VideoStream>()> make;
};

}  // namespace eng
