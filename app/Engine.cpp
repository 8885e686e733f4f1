/*
 * Assembles one App's engine from an EngineSetup: component types first, then systems and services
 * in a fixed order. InstallEngine drives it, and later steps read what earlier ones left in the
 * Engine struct: whether a window opened decides the sound driver and whether there is a renderer,
 * and whether there is an HTTP client decides if remote config is offered. The pointers it returns
 * do not own anything, since the systems are handed to the App, and null marks a part that was not
 * made. Settings come from the Platform service when there is one; otherwise the option defaults
 * stand.
 */
#include "app/Engine.h"

#include <chrono>

#include "app/Registration.h"
#include "engine/audio/Audio.h"
#include "engine/core/App.h"
#include "engine/input/EventPump.h"
#include "engine/input/Input.h"
#include "engine/media/AudioSink.h"
#include "engine/net/Http.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Platform.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/render/Window.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Ui.h"
#include "services/AnalyticsLog.h"
#include "services/Dispatcher.h"
#include "services/LocalAnalytics.h"
#include "services/LocalRemoteConfig.h"
#include "services/LocalReviewService.h"
#include "services/mediation/LocalMediation.h"

namespace app {

namespace {

// The video player's sound goes to the mixer's streaming voice.
class MixerAudioSink final : public eng::AudioSink {
public:
    explicit MixerAudioSink(eng::PcmStream& stream) : stream_(stream) {}
    void Begin(int sampleRate, int channels) override {
        // S16 matches the int16_t samples that Push passes on. Begin returns nothing, so a refusal
        // is only logged and the caller's later Push, SetMuted and End calls still reach the
        // stream.
        if (!stream_.Begin(eng::PcmFormat::S16, sampleRate, channels))
            eng::LogWarning("audio: a video's sound at " + std::to_string(sampleRate) + " Hz, " +
                            std::to_string(channels) + " channels cannot be played");
    }
    void Push(const int16_t* samples, size_t frames) override { stream_.Push(samples, frames); }
    void SetMuted(bool muted) override { stream_.SetMuted(muted); }
    void End() override { stream_.End(); }

private:
    // Borrowed from the eng::Audio system in InstallEngine; it must outlive this sink.
    eng::PcmStream& stream_;
};

// The local stand-ins for the outside services: analytics-like ones write analytics.jsonl in the
// persistent folder; remote config fetches from the settings' host and keeps what it activated.
void InstallServices(eng::App& app, eng::Platform& platform, eng::Http* http, svc::Dispatcher& dispatcher) {
    eng::App* a = &app;
    // Reads the App's clock at each call, so log times follow the virtual clock once main switches
    // to it. The lambda keeps a plain pointer, so the App must outlive the log.
    auto utcNow = [a] { return a->clock.UtcSeconds(); };
    // One log shared by the five services below, so their lines land in the same file and it lives
    // as long as the last of them.
    auto log = std::make_shared<svc::AnalyticsLog>(platform.paths.PersistentPath("analytics.jsonl"), utcNow);
    app.SetService<svc::MobileAnalytics>(std::make_shared<svc::LocalMobileAnalytics>(log));
    app.SetService<svc::GameAnalytics>(std::make_shared<svc::LocalGameAnalytics>(log));
    app.SetService<svc::Attribution>(std::make_shared<svc::LocalAttribution>(log));
    app.SetService<svc::SocialSdk>(std::make_shared<svc::LocalSocialSdk>(log, dispatcher));
    app.SetService<svc::ReviewService>(std::make_shared<svc::LocalReviewService>(log, dispatcher));
    // Without the network there is no RemoteConfigProvider at all, so code that asks for one must
    // be ready for null.
    if (http) {
        svc::LocalRemoteConfigOptions ro;
        std::string host = platform.settings.GetString("hosts.remoteConfig", "");
        // With no host configured the url stays empty rather than becoming the bare path
        // "/remote-config".
        ro.url = host.empty() ? std::string() : host + "/remote-config";
        ro.storePath = platform.paths.PersistentPath("remoteConfig.json");
        // Seconds since the system clock's epoch, with fractions. This is real time even when the
        // App's own clock is virtual, unlike utcNow above.
        ro.utcNow = [] {
            return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        };
        app.SetService<svc::RemoteConfigProvider>(
            std::make_shared<svc::LocalRemoteConfig>(*http, dispatcher, ro));
    }
}

// display.gles (--gles), display.width and display.height (window size in screen units) over
// what the caller asked for; sizes out of range keep the caller's with a log line.
void ReadDisplaySettings(eng::App& app, const eng::Settings& s, eng::WindowOptions& wo) {
    wo.gles = s.GetBool("display.gles", wo.gles);
    // The pairs point into wo, so each size is checked and written by itself: from 540x960, a
    // width of 100 and a height of 1280 give 540x1280 and one warning.
    for (auto [key, field] :
         {std::pair{"display.width", &wo.width}, std::pair{"display.height", &wo.height}}) {
        int v = s.GetInt(key, *field);
        if (v >= 120 && v <= 8192)
            *field = v;
        else
            app.log.Warning(std::string("settings: ") + key + " must be 120..8192; keeping " +
                            std::to_string(*field));
    }
}

}  // namespace

Engine InstallEngine(eng::App& app, const EngineSetup& setup) {
    Engine e;
    RegisterAllComponents(app.registry);
    app.Service<eng::Screen>();
    // May be null; each use below then falls back to the setup and the option structs' defaults.
    const eng::Platform* platform = app.GetService<eng::Platform>();
    if (setup.window) {
        eng::WindowOptions wo;
        wo.width = setup.width;
        wo.height = setup.height;
        if (platform) ReadDisplaySettings(app, platform->settings, wo);
        wo.hidden = setup.hiddenWindow;
        wo.targetFps = 0;  // the main loop paces frames
        auto& window = app.AddSystem(std::make_unique<eng::Window>(app, wo));
        // The Window system has already been added, so ok() tells whether it really opened. On
        // failure e.window stays null, which below means the dummy sound driver and no renderer,
        // and main then treats the run as headless.
        if (window.ok()) {
            e.window = &window;
            app.AddSystem(std::make_unique<eng::EventPump>(app));
        } else {
            app.log.Warning("strapgo: no window could be opened; running the headless game");
        }
    }
    e.input = &app.AddSystem(std::make_unique<eng::Input>(app));
    if (setup.audio) {
        // A real device only for a player at a window; headless runs, and windowed tests (setting
        // "audio.driver": "dummy"), are never heard.
        eng::AudioOptions ao;
        const auto* p = app.GetService<eng::Platform>();
        const std::string driver = p ? p->settings.GetString("audio.driver", "auto") : "auto";
        if (driver != "auto" && driver != "dummy")
            app.log.Warning("settings: audio.driver must be auto or dummy; using auto");
        // The window step must come before this. "auto" with a window gives the real device and
        // decoded music; "auto" without one, or "dummy" with one, gives the dummy driver and no
        // music decoding. An unknown word was warned about above and acts as "auto", because only
        // "dummy" is tested.
        ao.dummyDriver = e.window == nullptr || driver == "dummy";
        ao.decodeMusic = !ao.dummyDriver;
        ao.seed = app.options().seed;
        e.audio = &app.AddSystem(std::make_unique<eng::Audio>(app, ao));
        // Unless a test put its own sink in first.
        if (!app.GetService<eng::AudioSink>())
            app.SetService<eng::AudioSink>(std::make_shared<MixerAudioSink>(e.audio->stream()));
    }
    if (setup.network) {
        eng::HttpOptions ho;
        if (auto* p = app.GetService<eng::Platform>()) {
            const auto& s = p->settings;
            // Each read passes the option's current value as the fallback, so HttpOptions holds
            // the defaults and they are not repeated here.
            ho.connectTimeoutSeconds = s.GetSeconds("network.connectTimeoutSeconds", ho.connectTimeoutSeconds,
                                                    eng::kNetworkTimeoutRange);
            ho.timeoutSeconds =
                s.GetSeconds("network.totalTimeoutSeconds", ho.timeoutSeconds, eng::kNetworkTimeoutRange);
            ho.mediaTimeoutSeconds = s.GetSeconds("network.mediaTimeoutSeconds", ho.mediaTimeoutSeconds,
                                                  eng::kNetworkTimeoutRange);
            ho.mediaStallSeconds =
                s.GetSeconds("network.mediaStallSeconds", ho.mediaStallSeconds, eng::SecondsRange{1, 600});
            const int minRate =
                s.GetInt("network.mediaMinBytesPerSecond", static_cast<int>(ho.mediaMinBytesPerSecond));
            // 1 << 24 is the 16777216 of the message. Both ends are allowed, and a rejected value
            // leaves the option untouched.
            if (minRate < 0 || minRate > (1 << 24))
                app.log.Warning("settings: network.mediaMinBytesPerSecond must be 0..16777216; using 1024");
            else
                ho.mediaMinBytesPerSecond = minRate;
            auto r = eng::ParseReachability(s.GetString("network.reachability", "auto"));
            if (!r) app.log.Warning("settings: network.reachability must be auto, online or offline");
            ho.reachability = r.value_or(eng::Reachability::Auto);
        }
        e.http = &app.AddSystem(std::make_unique<eng::Http>(ho));
    }
    auto& dispatcher = app.AddSystem(std::make_unique<svc::Dispatcher>());
    // Needs the dispatcher just added and the final e.http, which is null when the setup has no
    // network.
    if (auto* p = app.GetService<eng::Platform>()) InstallServices(app, *p, e.http, dispatcher);
    // The ad network stand-in, unless a test registered its own (a fake) first.
    if (!app.GetService<svc::MediationSdk>()) svc::LocalMediation::Install(app);
    app.AddSystem(std::make_unique<eng::Physics>(app));
    if (e.window) {
        e.renderer = &app.AddSystem(std::make_unique<eng::Renderer>(app));
        // The hooks copy this pointer because e is a local: a reference to it would dangle after
        // the return. They must not be called once the renderer is gone.
        eng::Renderer* r = e.renderer;
        eng::UiHub::Of(app).SetRendererHooks({[r](eng::UiSource* s) { r->AddUiSource(s); },
                                              [r](eng::UiSource* s) { r->RemoveUiSource(s); },
                                              [r](eng::WorldQuadSource* s) { r->AddWorldQuadSource(s); },
                                              [r](eng::WorldQuadSource* s) { r->RemoveWorldQuadSource(s); }});
    }
    eng::InstallUi(app);
    if (platform) {
        // A simulated display cut-out (phones report theirs); panels lay out below it.
        double inset = platform->settings.GetDouble("display.topInset", 0);
        // Written as a negated range so that NaN, which fails both comparisons, is refused too; 0
        // and 1000 pass.
        if (!(inset >= 0 && inset <= 1000)) {
            app.log.Warning("settings: display.topInset must be 0..1000 pixels; using 0");
            inset = 0;
        }
        // Set without a window as well, so headless layout uses the same inset.
        eng::UiHub::Of(app).SetTopInset(static_cast<float>(inset));
    }
    return e;
}

}  // namespace app
