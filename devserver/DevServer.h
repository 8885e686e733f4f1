#pragma once
// DevServer: stands in for every studio host the game's settings name, on 127.0.0.1.
//
//   POST /api/LocalAds/GetAd          house-ad record (form BundleId, Language), campaigns in turn
//   GET  /media/<slug>.mp4|.gif|.png  the campaigns' media (generated at build time)
//   GET  /ads/impression, /ads/click  the trackers the records point at (recorded; a click answers
//                                     with the advertised game's store page)
//   POST /prod, /prod/RDSPostRevenue  the tracker's events and revenue (checked, stored)
//   GET  /data/reverse-geocode-client the country lookup (country from the config)
//   GET  /remote-config               the remote-config document, read from its file per request
//   GET  /, /dashboard.js|.css        the dashboard, a page that draws itself from:
//   GET  /api/stats, /api/controls    the figures, and the controls' state, as JSON
//   POST /control/...                 reset, ad-mode, fill-rate, remote-config, remote-config/restore
//   GET  /control/ad-mode             how GetAd answers (see AdMode)
//
// It is a local tool, and any web page open in the developer's browser can send it requests: the
// dashboard's routes answer only a Host naming this server (a page on another name that resolves
// here, DNS rebinding, gets 403), and every route that changes state also needs the per-run token
// that only the server's own page carries (in the X-Devserver-Token header). The game's routes
// stay open: the game speaks its protocol and nothing else.
//
// Request handlers run on the server's thread pool; rows are stored through a BatchWriter.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "devserver/BatchWriter.h"
#include "devserver/Campaigns.h"
#include "devserver/Controls.h"
#include "devserver/GuardedServer.h"
#include "devserver/Store.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace devsrv {

/// How GetAd answers, so the game's failure paths can be shown.
enum class AdMode { Ad, Null, Empty, Error, Slow, Malformed };
std::optional<AdMode> ParseAdMode(const std::string& text);
const char* ToString(AdMode m);

struct ServerConfig {
    std::string host = "127.0.0.1";
    int port = 8765;  ///< 0: any free port
    std::string country = "FR";
    std::string campaignsPath;     ///< the catalogue
    std::string mediaDir;          ///< the generated media
    std::string remoteConfigPath;  ///< the shipped remote-config document
    /// Where the dashboard's changes outlast the server (see Controls); empty: the shipped
    /// document is edited in place and the fill rate lasts as long as the server.
    std::string stateDir;
    /// Base of the links in the house-ad records, as the game reaches this server (an emulator's
    /// host alias, say); empty: BaseUrl(). Never taken from a request.
    std::string publicUrl;
    std::string currency = "USD";  ///< what the ad networks' revenue figures are in
    AdMode adMode = AdMode::Ad;
    double slowSeconds = 8;  ///< AdMode::Slow waits this long, then answers an ad
    /// Seconds /remote-config waits before it answers (shows a slow network to the game).
    double remoteConfigDelaySeconds = 0;
    int threads = 96;  ///< request workers; each keep-alive connection holds one
    ConnectionLimits limits;
};

/// The header that carries the dashboard's per-run token on state-changing requests.
inline constexpr const char* kTokenHeader = "X-Devserver-Token";

class DevServer {
public:
    DevServer(ServerConfig config, std::unique_ptr<Store> store);
    /// Stops the server (waiting for open requests) and writes what is queued.
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    /// Load the catalogue, bind and start serving on a thread of its own. False, `error` set, when
    /// the catalogue is unusable or the port cannot be bound.
    bool Start(std::string& error);
    /// Stop serving: slow replies end early, open requests are answered, then the thread ends. Safe twice.
    void Stop();
    int port() const { return port_; }
    std::string BaseUrl() const { return "http://" + config_.host + ":" + std::to_string(port_); }
    /// The per-run token the dashboard's page carries (random, made at construction).
    const std::string& token() const { return token_; }

    Store& store() { return *store_; }
    void SetAdMode(AdMode mode, double slowSeconds);
    AdMode adMode() const { return adMode_.load(); }
    long adRequests() const { return adRequests_.load(); }
    /// Connections ended for a request that did not arrive in time, and for an oversized head.
    long slowRequestsCut() const { return server_->slowRequests(); }
    long oversizedHeadsCut() const { return server_->oversizedHeads(); }

private:
    void Routes();
    void CollectionRoute(const std::string& path, Table table);
    void AdRoutes();
    void ServiceRoutes();
    void DashboardRoutes();
    void ControlRoutes();
    /// False, the 403 answer set, unless the request names this server in Host (and, with
    /// `needToken`, carries the token).
    bool Allowed(const httplib::Request& req, httplib::Response& res, bool needToken) const;
    std::string ControlsJson();
    void Reject(const std::string& path, const std::string& reason, size_t bytes);
    /// Sleep `seconds` in small steps, ending early when the server stops.
    void Nap(double seconds) const;

    ServerConfig config_;
    std::unique_ptr<Store> store_;
    std::unique_ptr<BatchWriter> writer_;
    std::unique_ptr<CampaignRotation> campaigns_;
    std::unique_ptr<GuardedServer> server_;
    Controls controls_;
    std::string token_;
    double startUtc_ = 0;
    std::thread thread_;
    int port_ = 0;
    std::atomic<AdMode> adMode_;
    std::atomic<double> slowSeconds_;
    std::atomic<long> adRequests_{0};
    std::atomic<bool> stopping_{false};
};

/// The country name for a two-letter code the dev server knows ("FR" -> "France"), else the code.
std::string CountryName(const std::string& code);
/// The reverse-geocoding reply for `code`.
std::string LocationJson(const std::string& code);
/// application/x-www-form-urlencoded `body` as name -> value (the last of a repeated name wins).
std::map<std::string, std::string> ParseForm(const std::string& body);

}  // namespace devsrv
