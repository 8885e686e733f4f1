#pragma once
// Core: the house-ad loader. LoadAd asks the house-ad server for one ad (a bare form POST of the
// bundle id and the device language) and classifies the reply; LoadIconAsync and LoadGif fetch an
// ad's icon and end-card GIF. Each is a stepped routine the caller runs on a component of its own;
// each ends by calling exactly one of its two callbacks. Every log line starts "[TavoAds] " except
// where noted. Nothing is kept between runs.
//
// Limits on what a server may send: an icon of at most 4 MiB and 4096 pixels a side; a GIF of at
// most 16 MiB, 2048 pixels a side, 600 frames and 256 MiB of decoded frames.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/routine/Routine.h"
#include "sdk/houseads/AdData.h"

namespace eng {
class Texture;
struct Sprite;
}  // namespace eng

namespace TavoAds {

class Core {
public:
    static constexpr const char* GET_AD_PATH = "/api/LocalAds/GetAd";
    static constexpr size_t kMaxIconBytes = size_t{4} << 20;
    static constexpr size_t kMaxGifBytes = size_t{16} << 20;

    /// Setting "hosts.houseAds" + GET_AD_PATH.
    static std::string GET_AD_URL();

    /// After `delay` s of real time (0: the next frame) request one ad. `successCallback` gets the
    /// record; `failCallback` gets `delay + 3`, the delay for the next attempt.
    static eng::Routine LoadAd(float delay, std::function<void(AdData)> successCallback,
                               std::function<void(float)> failCallback);
    /// "[TavoAds] " + message to the log.
    static void ConsoleLog(const std::string& message);

    /// Download and decode the icon picture (PNG or JPEG).
    static eng::Routine LoadIconAsync(std::string iconLink,
                                      std::function<void(std::shared_ptr<eng::Sprite>)> successCallback,
                                      std::function<void()> failCallback);
    using GifLoaded = std::function<void(std::vector<std::shared_ptr<eng::Texture>>, std::vector<float>)>;
    /// Download and decode the GIF, one token per frame: frame textures and display times.
    static eng::Routine LoadGif(std::string gifLink, GifLoaded successCallback,
                                std::function<void()> failCallback);

    // ---- pure parts, for tests and fuzzing ----
    enum class Reply { Ad, NoAd, Error, Unparseable };
    /// The reply rule: "error" anywhere, then empty or "null", else a JSON object into `out`.
    static Reply ClassifyReply(const std::string& text, AdData& out);
    /// Fill a tracker template ({0} bundle id, {1} "rewarded"/"interstitial", {2} video+end
    /// card; "{{" and "}}" stand for braces) and trim plain spaces at both ends. Each name is
    /// percent-encoded (PercentEncodeName); the "+" between the two creative names stays. nullopt
    /// for a malformed template (another number, an unclosed or stray brace).
    static std::optional<std::string> FillTracker(const std::string& templ, const std::string& bundleId,
                                                  bool rewarded, const AdData& ad);
    /// Every byte but the RFC 3986 unreserved ones (A-Z a-z 0-9 - . _ ~) as %XX (upper-case hex).
    static std::string PercentEncodeName(std::string_view name);
    /// Seconds a GIF frame shows for its delay in hundredths: 0.1 for 0 and 1.
    static float FrameDisplayTime(int delay);
};

}  // namespace TavoAds
