/*
 * Serves a game's event, revenue, house-ad, location and remote-config requests over HTTP and
 * shows what arrived on a dashboard. Start loads the campaigns, sets the limits, registers the
 * routes, binds the port and then starts the listening thread; the handlers use campaigns_ without
 * a null test, so the load must come first. Handlers run on pool threads and share the ad mode,
 * the slow delay, the request counter and the stop flag as atomics. New records go through
 * writer_, while the statistics are read from store_.
 */
#include "devserver/DevServer.h"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "devserver/BodyCheck.h"
#include "devserver/Dashboard.h"
#include "devserver/Stats.h"

namespace devsrv {

namespace {

// Seconds since the epoch with a fraction, from the wall clock, because the value is stored and
// later shown as a time of day.
double NowUtc() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// An unopenable file gives nullopt and an empty one an empty string; both callers refuse the
// latter too, since it does not parse as JSON. Binary mode keeps the bytes unchanged.
std::optional<std::string> ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes form encoding, where a plus sign means a space. A percent sign without two hex digits
// after it is kept as it stands, so "100%" survives and "%41+b" becomes "A b".
std::string UrlDecode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && Hex(s[i + 1]) >= 0 && Hex(s[i + 2]) >= 0) {
            out += static_cast<char>(Hex(s[i + 1]) * 16 + Hex(s[i + 2]));
            // Together with the loop's own step this passes over all three characters of the
            // escape.
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// An absent parameter reads as empty. The cut bounds what one request can put into a stored row.
std::string Param(const httplib::Request& req, const char* name, size_t maxLen = 200) {
    return req.has_param(name) ? req.get_param_value(name).substr(0, maxLen) : std::string();
}

}  // namespace

// The match is exact, so "Ad" is refused. The names must agree with ToString, which reports the
// mode back to the client.
std::optional<AdMode> ParseAdMode(const std::string& text) {
    static const std::pair<const char*, AdMode> kModes[] = {
        {"ad", AdMode::Ad},       {"null", AdMode::Null}, {"empty", AdMode::Empty},
        {"error", AdMode::Error}, {"slow", AdMode::Slow}, {"malformed", AdMode::Malformed}};
    for (const auto& [name, mode] : kModes)
        if (text == name) return mode;
    return std::nullopt;
}

const char* ToString(AdMode m) {
    switch (m) {
        case AdMode::Ad:
            return "ad";
        case AdMode::Null:
            return "null";
        case AdMode::Empty:
            return "empty";
        case AdMode::Error:
            return "error";
        case AdMode::Slow:
            return "slow";
        case AdMode::Malformed:
            // Malformed leaves the switch so that the function ends in a return. With no default
            // label, compilers can warn when a new mode has no case.
            break;
    }
    return "malformed";
}

// A code outside the table is returned unchanged, so it serves as its own name.
std::string CountryName(const std::string& code) {
    static const std::map<std::string, std::string> kNames = {
        {"FR", "France"},  {"DE", "Germany"},    {"GB", "United Kingdom"}, {"US", "United States of America"},
        {"TR", "Türkiye"}, {"JP", "Japan"},      {"ES", "Spain"},          {"IT", "Italy"},
        {"BR", "Brazil"},  {"KR", "South Korea"}};
    auto it = kNames.find(code);
    return it == kNames.end() ? code : it->second;
}

// Only the country's name and code follow the argument; the other values are fixed, whatever the
// country.
std::string LocationJson(const std::string& code) {
    nlohmann::ordered_json j;
    j["latitude"] = 48.8566;
    j["longitude"] = 2.3522;
    j["lookupSource"] = "ipGeolocation";
    j["plusCode"] = "8FW4V900+";
    j["localityLanguageRequested"] = "en";
    j["continent"] = "Europe";
    j["continentCode"] = "EU";
    j["countryName"] = CountryName(code);
    j["countryCode"] = code;
    j["principalSubdivision"] = "";
    j["principalSubdivisionCode"] = "";
    j["city"] = "Loopback";
    j["locality"] = "Loopback";
    j["postcode"] = "";
    // array() forces JSON lists even for one element or none, where bare braces could come out as
    // another type.
    j["localityInfo"] = {{"administrative", nlohmann::ordered_json::array({{{"order", 1},
                                                                            {"adminLevel", 2},
                                                                            {"name", CountryName(code)},
                                                                            {"description", "country"},
                                                                            {"isoName", CountryName(code)},
                                                                            {"isoCode", code},
                                                                            {"wikidataId", ""},
                                                                            {"geonameId", 0}}})},
                         {"informative", nlohmann::ordered_json::array()}};
    return j.dump();
}

// "a=1&b&a=2" gives a = "2" and b = "": the last duplicate wins and a missing equals sign means an
// empty value. Pairs are split before they are decoded, so an encoded ampersand or equals sign
// stays inside its value.
std::map<std::string, std::string> ParseForm(const std::string& body) {
    std::map<std::string, std::string> out;
    size_t start = 0;
    // The last pair sets start to one past the body's size, which ends the loop. An empty body
    // runs it once, with an empty pair that is skipped.
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos) end = body.size();
        std::string pair = body.substr(start, end - start);
        size_t eq = pair.find('=');
        if (!pair.empty())
            out[UrlDecode(pair.substr(0, eq))] =
                eq == std::string::npos ? "" : UrlDecode(pair.substr(eq + 1));
        start = end + 1;
    }
    return out;
}

// Members are initialised in the order the class declares them, not in the order listed here.
// store_ must therefore be declared before writer_, which is built from *store_, and config_
// before adMode_ and slowSeconds_.
DevServer::DevServer(ServerConfig config, std::unique_ptr<Store> store)
    : config_(std::move(config)),
      store_(std::move(store)),
      writer_(std::make_unique<BatchWriter>(*store_)),
      server_(std::make_unique<httplib::Server>()),
      adMode_(config_.adMode),
      slowSeconds_(config_.slowSeconds) {}

// Destroying a std::thread that is still joinable ends the program, and the handlers use this
// object's members, so the thread has to be joined first.
DevServer::~DevServer() {
    Stop();
}

// May be called while requests are being served; a GetAd request that has already read its mode
// keeps it.
void DevServer::SetAdMode(AdMode mode, double slowSeconds) {
    adMode_.store(mode);
    slowSeconds_.store(slowSeconds);
}

// Sleeps in pieces of 20 ms so that Stop is not held up by a long delay on a pool thread. The
// steady clock keeps the length right when the system time is changed.
void DevServer::Nap(double seconds) const {
    auto until =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    while (!stopping_.load() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

bool DevServer::Start(std::string& error) {
    auto text = ReadText(config_.campaignsPath);
    std::vector<std::string> warnings;
    // A file that cannot be opened and a text that is not a catalogue both end in the same error.
    // A catalogue with no usable campaigns is accepted, and GetAd then answers null.
    auto campaigns = text ? ParseCampaigns(*text, warnings) : std::nullopt;
    if (!campaigns) {
        error = "the campaign catalogue " + config_.campaignsPath + " is missing or not a catalogue";
        return false;
    }
    for (const std::string& w : warnings) std::fprintf(stderr, "devserver: campaigns: %s\n", w.c_str());
    campaigns_ = std::make_unique<CampaignRotation>(std::move(*campaigns));
    // A nap holds its pool thread for the whole delay, so with a single thread one slow answer
    // would block all other requests.
    int threads = config_.threads < 4 ? 4 : config_.threads;
    server_->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    // The library's default asks for SO_REUSEPORT, which lets a second server bind a port that one
    // is already serving (the kernel then splits the requests between the two): a restart may
    // reuse the address, but a busy port must be refused.
    server_->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // A high limit lets a busy client stay on one connection instead of reconnecting after the
    // library's much smaller default.
    server_->set_keep_alive_max_count(1000000);
    // Headers and body go out as separate writes: without this each answer waits on a delayed ACK.
    server_->set_tcp_nodelay(true);
    // Our own 64 KiB limit on the collection endpoints refuses and counts an oversized body;
    // the server's limit, above it, only guards the other routes.
    server_->set_payload_max_length(2 * kMaxBodyBytes);
    // Runs before the body is read, so a declared oversize is refused from the header alone. The
    // prefix test covers both collection routes.
    server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (req.method != "POST" || req.path.rfind("/prod", 0) != 0)
            return httplib::Server::HandlerResponse::Unhandled;
        std::string length = req.get_header_value("Content-Length");
        // Exactly 64 KiB still passes. A missing length, as with a chunked body, or one that is
        // not a number goes on to the route, where the bytes are counted as they arrive.
        if (length.empty() || std::strtoull(length.c_str(), nullptr, 10) <= kMaxBodyBytes)
            return httplib::Server::HandlerResponse::Unhandled;
        // Records the declared length, since no body has been read at this point.
        Reject(req.path, "body over 64 KiB", std::strtoull(length.c_str(), nullptr, 10));
        res.status = 413;
        res.set_content("body over 64 KiB\n", "text/plain");
        return httplib::Server::HandlerResponse::Handled;
    });
    // The handlers must be in place before the listening thread starts, as the library reads its
    // route tables without a lock.
    Routes();
    // With port 0 the system picks a free port and port_ keeps the real number. A failed bind
    // leaves a value below 1 on either path, so one test below covers both.
    if (config_.port == 0) {
        port_ = server_->bind_to_any_port(config_.host);
    } else if (server_->bind_to_port(config_.host, config_.port)) {
        port_ = config_.port;
    } else {
        port_ = -1;
    }
    if (port_ <= 0) {
        error = "cannot listen on " + config_.host + ":" + std::to_string(config_.port) + " (in use?)";
        return false;
    }
    // The port is already bound on the calling thread, which is how Start can report a busy one;
    // only the accept loop moves to the new thread.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // Waits for the listener to come up, for 500 * 2 ms or about a second at the most, so that a
    // caller can normally connect as soon as Start returns.
    for (int i = 0; i < 500 && !server_->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return true;
}

// The flag goes up first so that napping handlers finish early and do not delay the join. A second
// call, such as the destructor's after an explicit one, finds nothing left to join.
void DevServer::Stop() {
    stopping_.store(true);
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
}

// Stores the path and reason as texts and the size as the number. The result of Write is not used:
// the client is getting an error answer in any case.
void DevServer::Reject(const std::string& path, const std::string& reason, size_t bytes) {
    Record r{Table::Rejected, NowUtc(), {path, reason}, static_cast<double>(bytes)};
    writer_->Write(std::move(r));
}

void DevServer::Routes() {
    // The library matches a pattern against the whole path, so this route does not catch the
    // revenue path below.
    CollectionRoute("/prod", Table::Events);
    CollectionRoute("/prod/RDSPostRevenue", Table::Revenue);
    AdRoutes();
    ServiceRoutes();
    DashboardRoutes();
}

void DevServer::CollectionRoute(const std::string& path, Table table) {
    // The handler refers to this list long after the function has returned, so EventMembers and
    // RevenueMembers must hand out lists that outlive the server.
    const std::vector<std::string>& members = table == Table::Events ? EventMembers() : RevenueMembers();
    // The body is read through a content reader, so an oversized one is refused (and counted)
    // without being buffered, rather than cut off by the server's own limit before we see it.
    server_->Post(path, [this, path, table, &members](const httplib::Request& req, httplib::Response& res,
                                                      const httplib::ContentReader& reader) {
        std::string body;
        bool tooLarge = false;
        // Returning false ends the read, so body never grows past the limit. With 65000 bytes
        // held, a piece of 1000 would make 66000, above 65536: it is dropped and the refusal is
        // recorded with the 65000.
        reader([&](const char* data, size_t len) {
            if (body.size() + len > kMaxBodyBytes) {
                tooLarge = true;
                return false;
            }
            body.append(data, len);
            return true;
        });
        // Each refusal is both recorded and answered. It reads body.size(), so it must not be
        // called once the body has been moved into the record.
        auto refuse = [&](int status, const std::string& reason) {
            Reject(path, reason, body.size());
            res.status = status;
            res.set_content(reason + "\n", "text/plain");
        };
        // The size test comes first so that a body cut short is never parsed.
        if (tooLarge) return refuse(413, "body over 64 KiB");
        if (!IsJsonContentType(req.get_header_value("Content-Type")))
            return refuse(400, "content type is not application/json");
        BodyCheck check = CheckBody(body, members);
        if (!check.ok) return refuse(400, check.reason);
        Record r{table, NowUtc(), {}, std::nullopt};
        // One extra place for the raw body, which goes in ahead of the member values.
        r.text.reserve(members.size() + 1);
        r.text.push_back(std::move(body));
        for (std::string& v : check.values) r.text.push_back(std::move(v));
        if (table == Table::Revenue) {
            const std::string& amount = r.text[6];  // raw, then the members: Revenue is the sixth
            char* end = nullptr;
            // The end pointer shows whether the whole text was a number: "0.012" sets r.number,
            // while "0.012 USD" or an empty text leaves it unset. The row is stored either way,
            // with the text as received.
            double v = std::strtod(amount.c_str(), &end);
            if (!amount.empty() && end && *end == '\0') r.number = v;
        }
        // A valid body that could not be taken gets a 503, so the client can tell it apart from a
        // refused one.
        if (!writer_->Write(std::move(r))) {
            res.status = 503;
            res.set_content("not stored\n", "text/plain");
            return;
        }
        // The status is the answer (the tracker reads nothing else); with no body the library sends
        // the whole reply in one write instead of two, a tenth of the server's time under load.
        res.status = 200;
    });
}

void DevServer::AdRoutes() {
    server_->Post("/api/LocalAds/GetAd", [this](const httplib::Request& req, httplib::Response& res) {
        ++adRequests_;
        auto form = ParseForm(req.body);
        // Read once, so that a mode change during the nap cannot alter an answer already under
        // way.
        AdMode mode = adMode_.load();
        if (mode == AdMode::Slow) Nap(slowSeconds_.load());
        // The turn is taken before the mode is looked at, so answers without an ad move the
        // rotation on as well.
        const Campaign* c = campaigns_->Next();
        // Null sends valid JSON, Empty sends no text at all, Error an HTTP failure, and Malformed
        // JSON that stops inside a string, which no parser accepts. Slow gives the same answer as
        // Ad, after the nap above.
        switch (mode) {
            case AdMode::Null:
                return res.set_content("null", "application/json");
            case AdMode::Empty:
                return res.set_content("", "application/json");
            case AdMode::Error:
                res.status = 500;
                return res.set_content("error: no campaign is running for this bundle", "text/plain");
            case AdMode::Malformed:
                return res.set_content("{\"gameName\": \"Harbor Ho", "application/json");
            case AdMode::Ad:
            case AdMode::Slow:
                break;
        }
        if (!c) return res.set_content("null", "application/json");
        // Links are built on the address the client itself used, so they also work for one that
        // reaches this server under another host name.
        std::string host = req.get_header_value("Host");
        std::string base = host.empty() ? BaseUrl() : "http://" + host;
        res.set_content(AdDataJson(*c, base, form.count("Language") ? form["Language"] : "English"),
                        "application/json");
    });
    // Builds the handler for both tracker routes. The captured pointer stays valid because each
    // caller passes a string literal.
    auto hit = [this](const char* kind) {
        return [this, kind](const httplib::Request& req, httplib::Response& res) {
            std::string campaign = Param(req, "campaign", 64);
            // Stored before the campaign is looked up, so a hit with an unknown slug is recorded
            // too.
            Record r{
                Table::AdHits,
                NowUtc(),
                {kind, campaign, Param(req, "bundle"), Param(req, "placement", 32), Param(req, "creative")},
                std::nullopt};
            writer_->Write(std::move(r));
            if (std::string(kind) == "impression") return res.set_content("ok", "text/plain");
            // An unknown campaign still gets a page, with a general name and no icon. The icon
            // path uses the slug from the catalogue, which has passed IsSlug, rather than the text
            // from the request.
            const Campaign* c = campaigns_->Find(campaign);
            std::string name = c ? c->NameIn("English") : "this game";
            std::string tagline = c ? c->TaglineIn("English") : "";
            std::string icon = c ? "/media/" + c->slug + ".png" : "";
            res.set_content(
                "<!doctype html><meta charset=utf-8><meta name=viewport content='width=device-width'>"
                "<title>" +
                    HtmlEscape(name) +
                    "</title><body style='font-family:sans-serif;"
                    "text-align:center;background:#f4f6fb;padding:2em'>" +
                    (icon.empty()
                         ? ""
                         : "<img src='" + icon + "' width=128 height=128 style='border-radius:24px'>") +
                    "<h1>" + HtmlEscape(name) + "</h1><p>" + HtmlEscape(tagline) +
                    "</p><p><button style='font-size:1.4em;padding:.5em 2em;border-radius:1em;"
                    "background:#2fb344;color:#fff;border:0'>Install</button></p>"
                    "<p style='color:#889'>Dev server store page: nothing is installed.</p>",
                "text/html");
        };
    };
    server_->Get("/ads/impression", hit("impression"));
    server_->Get("/ads/click", hit("click"));
    // An empty setting skips the mount silently; a missing folder is reported, and the server
    // starts without media.
    if (!config_.mediaDir.empty() && !server_->set_mount_point("/media", config_.mediaDir))
        std::fprintf(stderr, "devserver: media folder %s is missing; /media/ answers 404\n",
                     config_.mediaDir.c_str());
    server_->Get("/control/ad-mode", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string("{\"mode\":\"") + ToString(adMode_.load()) + "\"}", "application/json");
    });
    server_->Post("/control/ad-mode", [this](const httplib::Request& req, httplib::Response& res) {
        auto form = ParseForm(req.body);
        // A parameter wins over the form body, which is parsed here so that a body sent without a
        // form content type works as well.
        std::string text = req.has_param("mode") ? req.get_param_value("mode") : form["mode"];
        auto mode = ParseAdMode(text);
        if (!mode) {
            res.status = 400;
            return res.set_content("mode must be ad, null, empty, error, slow or malformed\n", "text/plain");
        }
        double seconds = slowSeconds_.load();
        std::string s = req.has_param("seconds") ? req.get_param_value("seconds") : form["seconds"];
        // With no value given the current delay stays. Text that is not a number reads as 0,
        // meaning no delay.
        if (!s.empty()) seconds = std::strtod(s.c_str(), nullptr);
        // Written as a negated range so that NaN, which fails both comparisons, also falls back to
        // the configured delay, as -1 and 500 do.
        if (!(seconds >= 0 && seconds <= 120)) seconds = config_.slowSeconds;
        SetAdMode(*mode, seconds);
        res.set_content(std::string("{\"mode\":\"") + ToString(*mode) + "\"}", "application/json");
    });
}

void DevServer::ServiceRoutes() {
    // The request is ignored: the answer depends on the configured country alone.
    server_->Get("/data/reverse-geocode-client", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(LocationJson(config_.country), "application/json");
    });
    server_->Get("/remote-config", [this](const httplib::Request&, httplib::Response& res) {
        // The nap comes before the read, so an edit made during the delay is still picked up.
        if (config_.remoteConfigDelaySeconds > 0) Nap(config_.remoteConfigDelaySeconds);
        // Read per request, so a tester's edit applies at the game's next start.
        auto text = ReadText(config_.remoteConfigPath);
        // Parsed only as a check. The answer is the file's own text, so its member order and
        // spacing reach the client unchanged.
        auto j = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
        if (!text || j.is_discarded() || !j.is_object()) {
            std::fprintf(stderr,
                         "devserver: %s is missing or not a JSON object; the game keeps its defaults\n",
                         config_.remoteConfigPath.c_str());
            res.status = 500;
            return res.set_content("the remote-config document is missing or broken\n", "text/plain");
        }
        res.set_content(*text, "application/json");
    });
}

void DevServer::DashboardRoutes() {
    server_->Get("/api/stats", [this](const httplib::Request&, httplib::Response& res) {
        Stats s = ReadStats(*store_);
        std::string json = StatsJson(s);
        // Reopens the object by putting a comma over its closing brace: {"events":3} goes on as
        // {"events":3,"adRequests":7 and so forth. StatsJson must therefore return an object with
        // at least one member and nothing after the brace.
        json.back() = ',';
        json += "\"adRequests\":" + std::to_string(adRequests_.load()) +
                ",\"rowsWritten\":" + std::to_string(writer_->rows()) +
                ",\"batches\":" + std::to_string(writer_->batches()) + "}";
        res.set_content(json, "application/json");
    });
    server_->Get("/", [this](const httplib::Request&, httplib::Response& res) {
        // The values follow the field order of DashboardInfo: store, ad mode, country, request
        // count.
        DashboardInfo info{store_->Describe(), ToString(adMode_.load()), config_.country, adRequests_.load()};
        res.set_content(RenderDashboard(ReadStats(*store_), info), "text/html; charset=utf-8");
    });
    // Empties the store only; the ad mode, the ad-request counter and the campaign rotation carry
    // on as they were.
    server_->Post("/control/reset", [this](const httplib::Request&, httplib::Response& res) {
        bool ok = store_->Clear();
        res.status = ok ? 200 : 500;
        res.set_content(ok ? "{\"ok\":true}" : "{\"ok\":false}", "application/json");
    });
}

}  // namespace devsrv
