#pragma once
// SoundLibrary: decoded sounds kept from one mixer to the next. Every App has its own mixer, and
// an App built after another in the same process (a level built afresh by a test or a benchmark)
// would decode every sound file again on its mixer's worker; with a shared library it takes what
// the first one decoded. The mixer uses the App's SoundLibrary service when the App has one (the
// owner of the Apps puts the same library into each), or keeps one of its own.
//
// An entry is keyed by everything its samples are made from: the file's path, length and a hash of
// its bytes, the device's rate and channel count, and the pitch of a resampled copy; a file that
// changed decodes afresh. Stored samples never change. Thread-safe: mixers' workers share it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class SoundLibrary {
public:
    /// 16-bit interleaved samples in the device's format.
    using Pcm = std::vector<int16_t>;
    using Decode = std::function<std::shared_ptr<const Pcm>()>;

    /// The samples stored for `file` (its bytes, as read) at `rate` and `channels` and resampled to
    /// `pitch`, or what `decode` makes of them: kept unless it gives nullptr (a failure is tried
    /// again by the next caller). `decode` runs under the library's lock.
    std::shared_ptr<const Pcm> Get(std::string_view path, std::string_view file, int rate, int channels,
                                   float pitch, const Decode& decode);

    /// How many times a file was decoded (pitch 1), and how many resampled copies were made.
    int decodes() const;
    int copies() const;
    /// Bytes of samples held.
    size_t bytes() const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<const Pcm>, std::less<>> entries_;
    int decodes_ = 0, copies_ = 0;
    size_t bytes_ = 0;
};

}  // namespace eng
