// The country lookup of TavoCore: where the device is, from the caller's network address.

#include <chrono>
#include <string>

#include "engine/core/App.h"
#include "engine/net/Http.h"
#include "engine/platform/Files.h"
#include "engine/platform/Platform.h"
#include "sdk/core/TavoCore.h"

namespace TavoSdk {
namespace {

constexpr double kDefaultTotalSeconds = 10;

bool IsHttpUrl(const std::string& url) {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

}  // namespace

eng::Routine TavoCore::LoadLocation() {
    eng::Http* http = app().GetSystem<eng::Http>();
    if (!http || !http->IsReachable()) co_return;

    std::string host;
    double limit = kDefaultTotalSeconds;
    if (auto* platform = app().GetService<eng::Platform>()) {
        host = platform->settings.GetString("hosts.reverseGeocode");
        limit = platform->settings.GetSeconds("network.totalTimeoutSeconds", kDefaultTotalSeconds,
                                              eng::kNetworkTimeoutRange);
    }
    while (!host.empty() && host.back() == '/') host.pop_back();
    if (!IsHttpUrl(host)) {
        app().log.Warning("[Location] No http(s) host is set for the reverse-geocoding service.");
        co_return;
    }

    // The wall clock, not the frame clock: the transfer runs in real seconds whatever the frame
    // time (headless runs step frames faster than real time).
    using SteadyClock = std::chrono::steady_clock;
    const auto deadline = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                                   std::chrono::duration<double>(limit));
    eng::HttpHandle request = http->Get(host + LOCATION_PATH);
    // The awaiter is a named local: GCC 12 destroys temporaries of a co_await expression twice,
    // which would drop a reference of a captured handle.
    const eng::HttpRequest* pending = request.get();
    auto wait = eng::Until([pending, deadline] { return pending->done() || SteadyClock::now() >= deadline; });
    co_await wait;

    if (!request->done()) {
        http->Cancel(request);
        app().log.Warning("[Location] Error getting position details.");
        co_return;
    }
    const eng::HttpResponse& reply = request->response();
    if (!reply.ok()) {
        app().log.Warning("[Location] Error getting position details.");
        co_return;
    }
    LocationDetails details;
    if (!eng::FromJson(reply.body, details)) {
        app().log.Warning("[Location] Error trying to parse content to Country details.");
        co_return;
    }
    locationDetails = std::move(details);
    const LocationDetails& d = *locationDetails;
    if (!d.countryCode.empty() && !IsCountryCode(d.countryCode))
        app().log.Warning("[Location] The reply's country code is not a two-letter code; using ZZ.");
    app().log.Message("[Location] " + eng::LogSafe(d.countryName, 128) + " : " +
                      eng::LogSafe(d.countryCode, 16));
}

}  // namespace TavoSdk
