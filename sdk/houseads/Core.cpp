/*
 * Fetches a house ad's record, icon and animated GIF over HTTP and turns each into ready-made
 * objects for the caller. Each loader first tests for a usable HTTP system, then suspends on the
 * request, then hands the reply on: ad and icon replies go to plain helper functions that catch
 * exceptions, while the GIF is decoded inside its own routine. Reply classification, tracker
 * filling, name encoding and frame timing do no I/O, so they give the same result for the same
 * input. No state is shared between loaders; a retry delay travels through the callback and comes
 * back as the next call's argument.
 */
#include "sdk/houseads/Core.h"

#include <exception>

#include "engine/core/App.h"
#include "engine/core/Json.h"
#include "engine/media/GifDecoder.h"
#include "engine/media/Picture.h"
#include "engine/net/Http.h"
#include "engine/platform/Platform.h"
#include "engine/render/Texture.h"

namespace TavoAds {

namespace {

// Null when no App is running or it has no Http system. The loaders dereference the result
// directly, which holds only because they test Reachable() first with no suspension in between.
eng::Http* HttpOf() {
    eng::App* app = eng::App::TryCurrent();
    return app ? app->GetSystem<eng::Http>() : nullptr;
}

bool Reachable() {
    eng::Http* http = HttpOf();
    return http && http->IsReachable();
}

// A path ending in "GetAd" gives "GetAd"; text without a slash comes back whole, and a trailing
// slash gives an empty string.
std::string LastSegment(const std::string& url) {
    size_t slash = url.rfind('/');
    return slash == std::string::npos ? url : url.substr(slash + 1);
}

// Adds no prefix, and drops the text when no App is running.
void RawLog(const std::string& text) {
    if (eng::App* app = eng::App::TryCurrent()) app->log.Message(text);
}

// GIF rows come top first; textures keep the bottom row first.
std::shared_ptr<eng::Texture> FrameTexture(const eng::GifFrame& frame, int w, int h) {
    std::vector<uint8_t> px(frame.rgba.size());
    size_t row = static_cast<size_t>(w) * 4;
    // With h = 3, output row 0 takes source row 2, row 1 stays and row 2 takes source row 0. The
    // copy relies on the frame holding w * h * 4 bytes.
    for (int y = 0; y < h; ++y)
        std::copy_n(frame.rgba.data() + static_cast<size_t>(h - 1 - y) * row, row,
                    px.data() + static_cast<size_t>(y) * row);
    auto t = std::make_shared<eng::Texture>(w, h, std::move(px));
    t->filterLinear = true;
    return t;
}

// Steps 5 to 9 of an ad request, outside the routine: a callback's exception ends in the fail
// path (and coroutine frames stay free of exception handling, which some compilers mishandle).
void HandleAdReply(const eng::HttpResponse& response, const std::function<void(AdData)>& successCallback,
                   const std::function<void(float)>& failCallback, float next) {
    bool failed = false;
    try {
        AdData ad;
        // The body alone picks the branch and the response status is not consulted, so an empty
        // body ends as NoAd however the transfer went.
        switch (Core::ClassifyReply(response.body, ad)) {
            case Core::Reply::Ad:
                if (successCallback) successCallback(std::move(ad));
                break;
            case Core::Reply::Error:
                // The transport's error text: empty when the transfer itself went well.
                RawLog("[TavoAds] " + LastSegment(Core::GET_AD_URL()) + ": Error: " + response.error);
                if (failCallback) failCallback(next);
                break;
            case Core::Reply::NoAd:
                Core::ConsoleLog("No ads available.");
                if (failCallback) failCallback(next);
                break;
            // Shares the fail path below with thrown exceptions, so both log the same line and
            // pass on the same next delay.
            case Core::Reply::Unparseable:
                failed = true;
                break;
        }
    } catch (...) {
        failed = true;
    }
    if (!failed) return;
    Core::ConsoleLog("Error trying to parse ad's json.");
    // This second guard keeps an exception from the fail callback out of the coroutine that called
    // this function.
    try {
        if (failCallback) failCallback(next);
    } catch (...) {
        Core::ConsoleLog("Error trying to parse ad's json.");
    }
}

// A failed transfer and an undecodable picture both end in the fail callback but log different
// lines. An exception from the success callback is treated like a picture that could not be
// decoded.
void HandleIconReply(const eng::HttpResponse& response,
                     const std::function<void(std::shared_ptr<eng::Sprite>)>& successCallback,
                     const std::function<void()>& failCallback) {
    bool parseFailed = false;
    try {
        if (response.ok()) {
            std::string why;
            auto texture = eng::DecodePicture(
                std::span(reinterpret_cast<const uint8_t*>(response.body.data()), response.body.size()), why);
            if (!texture) {
                parseFailed = true;
            } else {
                auto sprite = std::make_shared<eng::Sprite>();
                sprite->texture = texture;
                // The sprite covers the whole texture, in pixels, with its pivot at the centre; at
                // 100 pixels per unit a 256-pixel icon is 2.56 units wide.
                sprite->rect = {0, 0, static_cast<float>(texture->width()),
                                static_cast<float>(texture->height())};
                sprite->pivot = {0.5f, 0.5f};
                sprite->pixelsPerUnit = 100;
                if (successCallback) successCallback(std::move(sprite));
            }
        } else {
            Core::ConsoleLog("Failed to load ad's icon.");
            if (failCallback) failCallback();
        }
    } catch (...) {
        parseFailed = true;
    }
    if (!parseFailed) return;
    Core::ConsoleLog("Error trying to parse icon.");
    try {
        if (failCallback) failCallback();
    } catch (...) {
        Core::ConsoleLog("Error trying to parse icon.");
    }
}

}  // namespace

// clang 14 cannot emit -fsanitize=function's prologue data for the split parts of a coroutine
// that is a static function ("Cannot represent a difference across sections"); the loaders are
// static routines, so that one check is off for them.
#if defined(__clang__)
#define STRAPGO_STATIC_ROUTINE __attribute__((no_sanitize("function")))
#else
#define STRAPGO_STATIC_ROUTINE
#endif

// Trailing slashes are stripped because the path begins with one: "host//" and "host" give the
// same address. Without a Platform or a configured host only the bare path is returned.
std::string Core::GET_AD_URL() {
    std::string host;
    if (eng::Platform* p = eng::Platform::TryCurrent()) host = p->settings.GetString("hosts.houseAds");
    while (!host.empty() && host.back() == '/') host.pop_back();
    return host + GET_AD_PATH;
}

void Core::ConsoleLog(const std::string& message) {
    RawLog("[TavoAds] " + message);
}

// The order of the tests matters. The search for "error" is case-sensitive and comes before
// parsing, so a valid record whose game name is "Terror" still counts as Error. `out` is written
// only once the text has parsed as an object.
Core::Reply Core::ClassifyReply(const std::string& text, AdData& out) {
    if (text.find("error") != std::string::npos) return Reply::Error;
    if (text.empty() || text == "null") return Reply::NoAd;
    auto json = eng::ParseJson(text);
    if (!json || !json->is_object()) return Reply::Unparseable;
    // Clears whatever the caller passed in, since members missing from the reply are skipped below
    // and would otherwise keep old values. An empty object "{}" therefore returns Ad with every
    // field empty.
    out = AdData{};
    // Members the record knows, by name; others are ignored, and a value that is not text
    // leaves its field empty.
    eng::Fields<AdData> fields;
    AdData::Describe(fields);
    for (const auto& info : fields.list) {
        auto it = json->find(info.name);
        if (it == json->end() || !it->is_string()) continue;
        eng::LoadContext ctx;
        info.read(&out, *it, ctx);
    }
    return Reply::Ad;
}

// Works in one pass from left to right, so substituted text is never scanned again for
// placeholders.
std::optional<std::string> Core::FillTracker(const std::string& templ, const std::string& bundleId,
                                             bool rewarded, const AdData& ad) {
    // The names come from the server and the build: a space, "&" or "#" in one would break the
    // link or change what it asks. The "+" joining the two creative names is the template's own.
    const std::string values[3] = {PercentEncodeName(bundleId),
                                   PercentEncodeName(rewarded ? "rewarded" : "interstitial"),
                                   PercentEncodeName(ad.videoName) + "+" + PercentEncodeName(ad.endCardName)};
    std::string out;
    for (size_t i = 0; i < templ.size(); ++i) {
        char c = templ[i];
        if (c == '{') {
            // Tested before the placeholder, so "{{0}}" comes out as the literal "{0}" and not as
            // the bundle id.
            if (i + 1 < templ.size() && templ[i + 1] == '{') {
                out += '{';
                ++i;
                continue;
            }
            // The range test keeps the index within the three values. Adding 2 here plus the
            // loop's own step moves past the closing brace; "{3}" and an unfinished "{0" fall
            // through to nullopt.
            if (i + 2 < templ.size() && templ[i + 1] >= '0' && templ[i + 1] <= '2' && templ[i + 2] == '}') {
                out += values[templ[i + 1] - '0'];
                i += 2;
                continue;
            }
            return std::nullopt;
        }
        if (c == '}') {
            if (i + 1 < templ.size() && templ[i + 1] == '}') {
                out += '}';
                ++i;
                continue;
            }
            return std::nullopt;
        }
        out += c;
    }
    // A result that is empty or all spaces gives an empty string, which callers can tell apart
    // from the nullopt of a malformed template.
    size_t b = out.find_first_not_of(' ');
    if (b == std::string::npos) return std::string();
    size_t e = out.find_last_not_of(' ');
    return out.substr(b, e - b + 1);
}

// "Go & Win" becomes "Go%20%26%20Win". The cast to unsigned char matters: where char is signed, a
// byte above 0x7F would be negative and index outside kHex. Multi-byte UTF-8 characters are
// encoded byte by byte.
std::string Core::PercentEncodeName(std::string_view name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(name.size());
    for (char ch : name) {
        auto c = static_cast<unsigned char>(ch);
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// A delay of 5 gives 0.05 s and 2 gives 0.02 s; negative values also get 0.1 s.
float Core::FrameDisplayTime(int delay) {
    if (delay <= 1) return 0.1f;
    return static_cast<float>(delay) * 10.0f / 1000.0f;
}

STRAPGO_STATIC_ROUTINE eng::Routine Core::LoadAd(float delay, std::function<void(AdData)> successCallback,
                                                 std::function<void(float)> failCallback) {
    // Each failure branch passes this on, so a caller that feeds it back waits 0, 3, 6, 9 s and so
    // on; nothing here caps it.
    const float next = delay + 3.0f;
    if (delay > 0)
        co_await eng::RealSeconds(delay);
    else
        co_await eng::NextFrame();
    // Tested after the wait, so it reflects the connection at the moment of sending and not when
    // the retry was scheduled.
    if (!Reachable()) {
        ConsoleLog("No internet connection to load ad.");
        if (failCallback) failCallback(next);
        co_return;
    }
    // Without a Platform the request still goes out, with an empty bundle id and the language
    // "Unknown".
    eng::Platform* platform = eng::Platform::TryCurrent();
    std::string bundleId = platform ? platform->device.BundleId() : "";
    std::string language = platform ? std::string(platform->device.SystemLanguageName()) : "Unknown";
    eng::HttpAwaiter wait(
        HttpOf()->PostFormPlain(GET_AD_URL(), {{"BundleId", bundleId}, {"Language", language}}));
    eng::HttpResponse response = co_await wait;
    HandleAdReply(response, successCallback, failCallback, next);
}

// The link and callbacks are taken by value so that they live in the coroutine's frame; references
// could dangle once the routine has suspended.
STRAPGO_STATIC_ROUTINE eng::Routine Core::LoadIconAsync(
    std::string iconLink, std::function<void(std::shared_ptr<eng::Sprite>)> successCallback,
    std::function<void()> failCallback) {
    if (!Reachable()) {
        ConsoleLog("No internet connection to load icon.");
        if (failCallback) failCallback();
        co_return;
    }
    eng::HttpAwaiter wait(HttpOf()->GetBytes(iconLink, {}, kMaxIconBytes));
    eng::HttpResponse response = co_await wait;
    HandleIconReply(response, successCallback, failCallback);
}

STRAPGO_STATIC_ROUTINE eng::Routine Core::LoadGif(std::string gifLink, GifLoaded successCallback,
                                                  std::function<void()> failCallback) {
    if (!Reachable()) {
        ConsoleLog("No internet connection to load gif.");
        if (failCallback) failCallback();
        co_return;
    }
    // The two lists grow together: frameDelays[i] is the display time of frames[i].
    std::vector<std::shared_ptr<eng::Texture>> frames;
    std::vector<float> frameDelays;
    eng::HttpAwaiter wait(HttpOf()->GetBytes(gifLink, {}, kMaxGifBytes));
    eng::HttpResponse response = co_await wait;
    // Logs the file name in place of the usual "[TavoAds] " prefix.
    if (!response.ok()) {
        RawLog(LastSegment(gifLink) + ": Error: " + response.error);
        if (failCallback) failCallback();
        co_return;
    }
    // The decoder reads these bytes; they live in this routine's frame until it ends.
    const std::string bytes = std::move(response.body);
    std::string error;
    auto decoder =
        eng::GifDecoder::Open(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), error);
    bool failed = !decoder;
    eng::GifFrame frame;  // one canvas for every token: each is copied into its texture at once
    // Each pass handles one token and then waits a frame, which spreads the decoding of a long GIF
    // over many game frames. Reaching the end or failing leaves the loop without that wait.
    while (!failed) {
        eng::GifToken token = decoder->NextToken();
        if (token == eng::GifToken::End) break;
        if (token == eng::GifToken::Image) {
            // One bad image fails the whole GIF: frames decoded so far are released with the
            // routine and are not delivered.
            if (!decoder->ReadFrame(frame)) {
                failed = true;
                break;
            }
            frames.push_back(FrameTexture(frame, decoder->width(), decoder->height()));
            frameDelays.push_back(FrameDisplayTime(frame.delay));
        } else if (token == eng::GifToken::Comment) {
            std::string text;
            if (!decoder->ReadComment(text)) {
                failed = true;
                break;
            }
            RawLog(text);
        } else if (token == eng::GifToken::Other) {
            // Such blocks add nothing to the result; only a failure to skip one ends the load.
            if (!decoder->Skip()) failed = true;
        } else {
            // A token of any other kind counts as a decoding failure.
            failed = true;
        }
        if (!failed) co_await eng::NextFrame();
    }
    if (failed) {
        ConsoleLog("Error trying to parse gif.");
        if (failCallback) failCallback();
        co_return;
    }
    // Both lists are moved out, so the callback receives the textures without copying the vectors.
    // If the end token comes before any image, both lists are empty.
    if (successCallback) successCallback(std::move(frames), std::move(frameDelays));
}

}  // namespace TavoAds
