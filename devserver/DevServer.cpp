/*
 * Runs the HTTP server that the game and the dashboard talk to. Start loads the catalogue, opens
 * the controls, registers the gate and the routes, binds the port and only then lets a thread
 * listen; Stop ends that thread. Handlers run on pool threads, so what they share is atomic,
 * locked inside its own class, or set before listening begins. A collection post is checked step
 * by step and handed to writer_, which returns once its batch has been written; refusals are
 * recorded through the same writer. Dashboard paths pass one gate before any route sees them.
 */
#include "devserver/DevServer.h"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "devserver/BodyCheck.h"
#include "devserver/Dashboard.h"
#include "devserver/Stats.h"

namespace devsrv {

namespace {

double NowUtc() {
    using namespace std::chrono;
    // Seconds since the Unix epoch, with the fraction kept.
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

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

// `plusIsSpace`: form bodies say a space with "+"; a URL's query (RFC 3986) means a plus by it.
std::string UrlDecode(const std::string& s, bool plusIsSpace = true) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+' && plusIsSpace) {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && Hex(s[i + 1]) >= 0 && Hex(s[i + 2]) >= 0) {
            // "%2B" gives 2 * 16 + 11 = 43, a plus. A percent sign without two hex digits after it
            // is copied as it stands, so "100%" survives.
            out += static_cast<char>(Hex(s[i + 1]) * 16 + Hex(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The query of a request's target by RFC 3986: the trackers' creative is "video+card", sent as
// the game filled it in, and the library's own decoding would turn that "+" into a space.
std::map<std::string, std::string> QueryOf(const httplib::Request& req) {
    std::map<std::string, std::string> out;
    size_t q = req.target.find('?');
    if (q == std::string::npos) return out;
    std::string query = req.target.substr(q + 1);
    size_t start = 0;
    while (start < query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        std::string pair = query.substr(start, end - start);
        size_t eq = pair.find('=');
        std::string name = UrlDecode(pair.substr(0, eq), false);
        // The first of several equal names wins here, while ParseForm keeps the last. Empty pairs,
        // as in "a=1&&b=2", are skipped, and a name without "=" gets an empty value.
        if (!pair.empty() && !out.count(name))
            out[name] = eq == std::string::npos ? "" : UrlDecode(pair.substr(eq + 1), false);
        start = end + 1;
    }
    return out;
}

std::string Param(const std::map<std::string, std::string>& query, const char* name, size_t maxLen = 200) {
    auto it = query.find(name);
    // An absent parameter reads as empty text, so callers need no separate test.
    return it == query.end() ? std::string() : Utf8Cut(it->second, maxLen);
}

std::string RandomToken() {
    std::random_device rd;
    std::string out;
    const char* hex = "0123456789abcdef";
    // Eight draws of 32 bits, two hex digits per byte, make a token of 64 characters. The order of
    // the digits within a draw does not matter.
    for (int i = 0; i < 8; ++i) {
        unsigned v = rd();
        for (int k = 0; k < 4; ++k) {
            out += hex[(v >> (k * 8)) & 0xf];
            out += hex[(v >> (k * 8 + 4)) & 0xf];
        }
    }
    return out;
}

bool SameText(const std::string& a, const std::string& b) {
    // Compares every byte whatever the first difference, so the time says nothing of the token.
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    // Differing bits pile up in diff, which stays 0 only if every pair of bytes is equal.
    for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool StartsWith(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

void Refuse(httplib::Response& res, int status, const std::string& why) {
    res.status = status;
    res.set_content(why + "\n", "text/plain");
}

}  // namespace

std::optional<AdMode> ParseAdMode(const std::string& text) {
    // These names are also the word list of --ad-mode in Args.cpp; a new mode has to be added in
    // both places. The match is exact, lower case included.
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
            break;
    }
    // Malformed leaves the switch and returns here, so every path returns a text; an enumerator
    // added without a case would also be named "malformed".
    return "malformed";
}

std::string CountryName(const std::string& code) {
    static const std::map<std::string, std::string> kNames = {
        {"FR", "France"},  {"DE", "Germany"},    {"GB", "United Kingdom"}, {"US", "United States of America"},
        {"TR", "Türkiye"}, {"JP", "Japan"},      {"ES", "Spain"},          {"IT", "Italy"},
        {"BR", "Brazil"},  {"KR", "South Korea"}};
    auto it = kNames.find(code);
    // A code that is not in the table stands for its own name.
    return it == kNames.end() ? code : it->second;
}

std::string LocationJson(const std::string& code) {
    // Only the country's name and code follow the argument; coordinates, continent and city are
    // fixed. With JP the reply says Japan at the same coordinates as with FR.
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
    // array() is spelled out because the JSON library turns a braced list of name and value pairs
    // into an object; here a list holding one such object is wanted.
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

std::map<std::string, std::string> ParseForm(const std::string& body) {
    std::map<std::string, std::string> out;
    size_t start = 0;
    // The last round may start at the very end of the body, where the pair is empty and skipped,
    // so an empty body gives an empty map. A later field replaces an earlier one of the same name.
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

// writer_ keeps a reference to *store_ and still writes queued rows in its destructor, so store_
// must be declared before writer_: built first, destroyed last. The token is new for each server
// object, which is why a page loaded from an earlier run has to be reloaded before its controls
// work.
DevServer::DevServer(ServerConfig config, std::unique_ptr<Store> store)
    : config_(std::move(config)),
      store_(std::move(store)),
      writer_(std::make_unique<BatchWriter>(*store_)),
      server_(std::make_unique<GuardedServer>(config_.limits)),
      controls_(config_.remoteConfigPath, config_.stateDir),
      token_(RandomToken()),
      startUtc_(NowUtc()),
      adMode_(config_.adMode),
      slowSeconds_(config_.slowSeconds) {}

DevServer::~DevServer() {
    Stop();
}

void DevServer::SetAdMode(AdMode mode, double slowSeconds) {
    adMode_.store(mode);
    slowSeconds_.store(slowSeconds);
}

void DevServer::Nap(double seconds) const {
    // Sleeps in slices of 20 ms and looks at stopping_ between them, so a handler waiting out a
    // delay of many seconds does not hold up Stop. The steady clock keeps the wait unaffected by
    // changes of the system time.
    auto until =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    while (!stopping_.load() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

bool DevServer::Start(std::string& error) {
    auto text = ReadText(config_.campaignsPath);
    std::vector<std::string> warnings;
    // An unreadable file and a text that is no catalogue both end as nullopt and share one
    // message; skipped campaigns only cause warnings.
    auto campaigns = text ? ParseCampaigns(*text, warnings) : std::nullopt;
    if (!campaigns) {
        error = "the campaign catalogue " + config_.campaignsPath + " is missing or not a catalogue";
        return false;
    }
    for (const std::string& w : warnings) std::fprintf(stderr, "devserver: campaigns: %s\n", w.c_str());
    // Must be set before the listening thread starts, since the ad handlers use campaigns_ without
    // testing it.
    campaigns_ = std::make_unique<CampaignRotation>(std::move(*campaigns));
    if (!controls_.Open(error)) return false;
    // The same number serves as the listen backlog further down.
    int threads = config_.threads < 4 ? 4 : config_.threads;
    // The library takes ownership of the queue made here, hence the bare new.
    server_->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    // The library's default asks for SO_REUSEPORT, which lets a second server bind a port that one
    // is already serving (the kernel then splits the requests between the two): a restart may
    // reuse the address, but a busy port must be refused.
    server_->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // The library closes a kept-alive connection after this many requests; a high count lets the
    // game and load tests stay on one connection.
    server_->set_keep_alive_max_count(1000000);
    // Headers and body go out as separate writes: without this each answer waits on a delayed ACK.
    server_->set_tcp_nodelay(true);
    // Our own 64 KiB limit on the collection endpoints refuses and counts an oversized body;
    // the server's limit, above it, only guards the other routes.
    server_->set_payload_max_length(2 * kMaxBodyBytes);
    server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        // One gate for every dashboard route, those added later included.
        bool dashboard = req.path == "/" ||
                         (StartsWith(req.path, "/api/") && !StartsWith(req.path, "/api/LocalAds/")) ||
                         StartsWith(req.path, "/control/") || StartsWith(req.path, "/dashboard.");
        // Handled ends the request with the refusal already in res. "/api/stats" passes through
        // this gate and "/api/LocalAds/GetAd" does not. A GET under /control/ needs the right Host
        // but no token; other methods there need both.
        if (dashboard && !Allowed(req, res, StartsWith(req.path, "/control/") && req.method != "GET"))
            return httplib::Server::HandlerResponse::Handled;
        // For the collection endpoints a declared length is judged before any of the body is read.
        if (req.method != "POST" || req.path.rfind("/prod", 0) != 0)
            return httplib::Server::HandlerResponse::Unhandled;
        std::string length = req.get_header_value("Content-Length");
        // Exactly 65536 bytes still passes and 65537 is refused. A request without a
        // Content-Length goes on to the handler, whose reader counts the bytes as they come in.
        if (length.empty() || std::strtoull(length.c_str(), nullptr, 10) <= kMaxBodyBytes)
            return httplib::Server::HandlerResponse::Unhandled;
        // The size recorded is the one the client declared, since nothing has been received yet.
        Reject(req.path, "body over 64 KiB", std::strtoull(length.c_str(), nullptr, 10));
        res.status = 413;
        res.set_content("body over 64 KiB\n", "text/plain");
        return httplib::Server::HandlerResponse::Handled;
    });
    Routes();
    if (config_.port == 0) {
        // With port 0 the system chooses, and port_ keeps the real number, which Allowed later
        // compares with the Host header. A failed bind leaves a value of 0 or less, so the one
        // test below covers both ways of binding.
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
    // The library listens with a backlog of 5: a burst of connections (wrk opens 64 at once) would
    // wait out SYN retries while the workers idle.
    if (!server_->SetBacklog(threads))
        std::fprintf(stderr, "devserver: cannot set the listen backlog to %d\n", threads);
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // Waits up to about one second (500 times 2 ms) for the listening thread to come up, so a
    // caller can connect as soon as Start returns.
    for (int i = 0; i < 500 && !server_->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return true;
}

void DevServer::Stop() {
    // Set first: handlers in Nap see it and finish, and the listening thread can end only once the
    // pool's work is done. A second call, such as the destructor's after an explicit Stop, finds
    // nothing left to join.
    stopping_.store(true);
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
}

void DevServer::Reject(const std::string& path, const std::string& reason, size_t bytes) {
    Record r{Table::Rejected, NowUtc(), {path, reason}, static_cast<double>(bytes)};
    // The result is ignored because the client is refused either way. Write waits for the batch,
    // so the refusal is answered after the attempt to record it.
    writer_->Write(std::move(r));
}

bool DevServer::Allowed(const httplib::Request& req, httplib::Response& res, bool needToken) const {
    // Only this server's own names: a page whose name was pointed at 127.0.0.1 (DNS rebinding)
    // is same-origin to itself, and could otherwise read the token off the page and use it.
    std::string host = Lower(req.get_header_value("Host"));
    std::string port = std::to_string(port_);
    auto names = [&](const std::string& name) {
        // Demands exactly name, colon and port: with port 8765, "localhost:8765" matches, while
        // "localhost" alone or with another port does not. The length test comes first and keeps
        // host[name.size()] in range.
        return host.size() == name.size() + 1 + port.size() && host.compare(0, name.size(), name) == 0 &&
               host[name.size()] == ':' && host.compare(name.size() + 1, std::string::npos, port) == 0;
    };
    // localhost is taken as a second name only when the server is bound to 127.0.0.1.
    bool hostOk = names(Lower(config_.host)) || (config_.host == "127.0.0.1" && names("localhost"));
    if (!hostOk) {
        Refuse(res, 403, "this is " + BaseUrl() + "; open the dashboard there");
        return false;
    }
    // A form or a script on another page cannot set this header, nor read the page that holds it.
    if (needToken && !SameText(req.get_header_value(kTokenHeader), token_)) {
        Refuse(res, 403, "controls need the token of this server's own page (reload the dashboard)");
        return false;
    }
    return true;
}

void DevServer::Routes() {
    CollectionRoute("/prod", Table::Events);
    CollectionRoute("/prod/RDSPostRevenue", Table::Revenue);
    AdRoutes();
    ServiceRoutes();
    DashboardRoutes();
    ControlRoutes();
}

void DevServer::CollectionRoute(const std::string& path, Table table) {
    // The handler registered below captures this reference and runs long after this call has
    // returned, so the lists behind it must live as long as the server.
    const std::vector<std::string>& members = table == Table::Events ? EventMembers() : RevenueMembers();
    // The body is read through a content reader, so an oversized one is refused (and counted)
    // without being buffered, rather than cut off by the server's own limit before we see it.
    server_->Post(path, [this, path, table, &members](const httplib::Request& req, httplib::Response& res,
                                                      const httplib::ContentReader& reader) {
        std::string body;
        bool tooLarge = false;
        bool complete = reader([&](const char* data, size_t len) {
            // Tested before appending, so body never grows past the limit: 65000 bytes held plus a
            // chunk of 1000 would make 66000, over 65536, and the chunk is dropped.
            if (body.size() + len > kMaxBodyBytes) {
                tooLarge = true;
                return false;
            }
            body.append(data, len);
            return true;
        });
        auto refuse = [&](int status, const std::string& reason) {
            Reject(path, reason, body.size());
            res.status = status;
            res.set_content(reason + "\n", "text/plain");
        };
        // Must be tested before `complete`: stopping the reader for size also makes it report an
        // incomplete body, which would give the wrong status and reason.
        if (tooLarge) return refuse(413, "body over 64 KiB");
        if (!complete) return refuse(400, "the body did not arrive whole");
        if (!IsJsonContentType(req.get_header_value("Content-Type")))
            return refuse(400, "content type is not application/json");
        BodyCheck check = CheckBody(body, members);
        if (!check.ok) return refuse(400, check.reason);
        Record r{table, NowUtc(), {}, std::nullopt};
        r.text.reserve(members.size() + 1);
        // The raw body takes index 0 and the members follow in their documented order, so member
        // n, counted from 1, is text[n].
        r.text.push_back(std::move(body));
        for (std::string& v : check.values) r.text.push_back(std::move(v));
        if (table == Table::Revenue) {
            // raw, then the members: Revenue is the sixth. A figure that is not a price (an
            // overflow that sums to inf, a hex or negative amount) would spoil every total after it.
            r.number = ParseRevenue(r.text[6]);
            if (!r.number) return refuse(400, "member Revenue is not a finite non-negative decimal number");
        }
        // Blocks until the batch holding this row is written, so the 200 below is sent only for a
        // stored row; a false result becomes a 503.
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
        // Read once, so a switch made on the dashboard during the wait does not change the answer
        // to this request.
        AdMode mode = adMode_.load();
        // The wait holds one of the pool's threads for its whole length, as each slow request
        // does.
        if (mode == AdMode::Slow) Nap(slowSeconds_.load());
        // The rotation moves on in every mode: with three campaigns, an error answer between two
        // ads uses up the second, and the next ad shows the third.
        const Campaign* c = campaigns_->Next();
        switch (mode) {
            case AdMode::Null:
                return res.set_content("null", "application/json");
            case AdMode::Empty:
                return res.set_content("", "application/json");
            case AdMode::Error:
                res.status = 500;
                return res.set_content("error: no campaign is running for this bundle", "text/plain");
            case AdMode::Malformed:
                // Breaks off inside a string, so no JSON parser can accept it.
                return res.set_content("{\"gameName\": \"Harbor Ho", "application/json");
            case AdMode::Ad:
            case AdMode::Slow:
                break;
        }
        // An empty catalogue gives the same answer as the null mode.
        if (!c) return res.set_content("null", "application/json");
        // Configured, never the request's Host: a link must not point wherever the asker says.
        std::string base = config_.publicUrl.empty() ? BaseUrl() : config_.publicUrl;
        // Testing with count keeps an absent Language apart from one that was sent; only the
        // absent one becomes English.
        res.set_content(AdDataJson(*c, base, form.count("Language") ? form["Language"] : "English"),
                        "application/json");
    });
    // Builds the handler for one kind of hit. `kind` is captured as a pointer, which holds because
    // the callers pass string literals.
    auto hit = [this](const char* kind) {
        return [this, kind](const httplib::Request& req, httplib::Response& res) {
            auto query = QueryOf(req);
            std::string campaign = Param(query, "campaign", 64);
            // The campaign is recorded as sent, cut to length, whether or not the catalogue knows
            // it.
            Record r{Table::AdHits,
                     NowUtc(),
                     {kind, campaign, Param(query, "bundle"), Param(query, "placement", 32),
                      Param(query, "creative")},
                     std::nullopt};
            writer_->Write(std::move(r));
            // Both kinds are recorded before this point; an impression needs no page, so only a
            // click goes on to the store page.
            if (std::string(kind) == "impression") return res.set_content("ok", "text/plain");
            // The page is built from the catalogue's entry and not from the query text. An unknown
            // slug gets the name "this game", no tagline and no icon.
            const Campaign* c = campaigns_->Find(campaign);
            std::string name = c ? c->NameIn("English") : "this game";
            std::string tagline = c ? c->TaglineIn("English") : "";
            // The catalogue parser accepts only slugs of a-z, 0-9 and underscore, so this path
            // goes into the tag without escaping.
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
    // A missing folder is a warning only: ads are still answered, and just their media links fail.
    if (!config_.mediaDir.empty() && !server_->set_mount_point("/media", config_.mediaDir))
        std::fprintf(stderr, "devserver: media folder %s is missing; /media/ answers 404\n",
                     config_.mediaDir.c_str());
    server_->Get("/control/ad-mode", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string("{\"mode\":\"") + ToString(adMode_.load()) + "\"}", "application/json");
    });
}

void DevServer::ServiceRoutes() {
    server_->Get("/data/reverse-geocode-client", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(LocationJson(config_.country), "application/json");
    });
    server_->Get("/remote-config", [this](const httplib::Request&, httplib::Response& res) {
        if (config_.remoteConfigDelaySeconds > 0) Nap(config_.remoteConfigDelaySeconds);
        // Read per request, so an edit (the dashboard's or by hand) applies at the game's next start.
        auto text = controls_.RemoteText();
        // Parsed only to make sure it is an object; the text itself is sent, byte for byte as it
        // is on disk. Parsing with exceptions off turns broken JSON into a discarded value, which
        // the next test catches.
        auto j = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
        if (!text || j.is_discarded() || !j.is_object()) {
            std::fprintf(stderr,
                         "devserver: %s is missing or not a JSON object; the game keeps its defaults\n",
                         controls_.remotePath().c_str());
            res.status = 500;
            return res.set_content("the remote-config document is missing or broken\n", "text/plain");
        }
        res.set_content(*text, "application/json");
    });
}

void DevServer::DashboardRoutes() {
    // The handlers below capture this lambda by copy, since the local is gone by the time they
    // run.
    auto secure = [](httplib::Response& res) {
        // The page works with its own files only; no other page may frame it (and so click it).
        res.set_header(
            "Content-Security-Policy",
            "default-src 'self'; img-src 'self' data:; frame-ancestors 'none'; form-action 'self'");
        res.set_header("X-Frame-Options", "DENY");
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("Referrer-Policy", "no-referrer");
        res.set_header("Cache-Control", "no-store");
    };
    server_->Get("/", [this, secure](const httplib::Request&, httplib::Response& res) {
        secure(res);
        // The page carries this run's token, which is one reason for the no-store header: a cached
        // page would send a token that no longer matches after a restart.
        res.set_content(DashboardPage(token_), "text/html; charset=utf-8");
    });
    for (const char* name : {"dashboard.js", "dashboard.css"})
        server_->Get(std::string("/") + name,
                     [name, secure](const httplib::Request&, httplib::Response& res) {
                         secure(res);
                         std::string_view body = DashboardAsset(name);
                         res.set_content(std::string(body), std::string(name).ends_with(".js")
                                                                ? "text/javascript; charset=utf-8"
                                                                : "text/css; charset=utf-8");
                     });
    server_->Get("/api/stats", [this, secure](const httplib::Request&, httplib::Response& res) {
        StatsLimits limits;
        limits.sinceUtc = startUtc_;
        limits.nowUtc = NowUtc();
        std::string json = StatsJson(ReadStats(*store_, limits));
        // Turns the closing brace into a comma so that more members can follow: {"a":1} becomes
        // {"a":1,"adRequests":0,...}. This relies on StatsJson returning a non-empty object whose
        // last character is that brace.
        json.back() = ',';
        char extra[512];
        // Only numbers are filled in, so the length stays bounded and no escaping is needed.
        std::snprintf(extra, sizeof extra,
                      "\"adRequests\":%ld,\"rowsWritten\":%llu,\"batches\":%llu,\"slowRequests\":%ld,"
                      "\"oversizedHeads\":%ld,\"serverStarted\":%.3f,\"now\":%.3f}",
                      adRequests_.load(), static_cast<unsigned long long>(writer_->rows()),
                      static_cast<unsigned long long>(writer_->batches()), server_->slowRequests(),
                      server_->oversizedHeads(), startUtc_, limits.nowUtc);
        json += extra;
        secure(res);
        res.set_content(json, "application/json");
    });
    server_->Get("/api/controls", [this, secure](const httplib::Request&, httplib::Response& res) {
        secure(res);
        res.set_content(ControlsJson(), "application/json");
    });
}

// The dashboard's whole state in one object. The control routes that change a setting answer with
// it too, so the page sees the outcome of its own request without asking again.
std::string DevServer::ControlsJson() {
    using json = nlohmann::ordered_json;
    json j;
    j["store"] = store_->Describe();
    j["country"] = config_.country;
    j["currency"] = config_.currency;
    j["adMode"] = ToString(adMode_.load());
    j["slowSeconds"] = slowSeconds_.load();
    auto rate = controls_.fillRate();
    // null tells the page that no rate is set and the game's own setting applies.
    j["fillRate"] = rate ? json(*rate) : json(nullptr);
    // What the launcher (scripts/run-with-devserver.sh) adds to the game's command line.
    j["gameArgs"] = json::array();
    if (rate) {
        char arg[64];
        // With a rate of 0.5 the game gets --set and services.mediation.fillRate=0.5 as two
        // separate arguments.
        std::snprintf(arg, sizeof arg, "services.mediation.fillRate=%g", *rate);
        j["gameArgs"].push_back("--set");
        j["gameArgs"].push_back(arg);
    }
    j["remotePath"] = controls_.remotePath();
    j["shippedPath"] = controls_.shippedPath();
    auto text = controls_.RemoteText();
    auto doc = text ? json::parse(*text, nullptr, false) : json();
    // A missing or broken document sets this to false, and the switches are still listed, each
    // with a null value.
    j["remoteOk"] = doc.is_object();
    j["switches"] = json::array();
    for (const RemoteSwitch& s : RemoteSwitches()) {
        json value = doc.is_object() && doc.contains(s.key) ? doc[s.key] : json(nullptr);
        // The page is given texts throughout: a number 45 in a document edited by hand goes out as
        // "45".
        if (!value.is_null() && !value.is_string()) value = value.dump();
        j["switches"].push_back({{"key", s.key},
                                 {"label", s.label},
                                 {"flag", s.flag},
                                 {"low", s.low},
                                 {"high", s.high},
                                 {"value", value}});
    }
    // Bytes that are not valid UTF-8, in a path for instance, are replaced by a substitute
    // character; the default handling would throw.
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

void DevServer::ControlRoutes() {
    // Every route here is POST and so needs the page's token (see the pre-routing gate).
    server_->Post("/control/reset", [this](const httplib::Request&, httplib::Response& res) {
        // Clears the stored rows only. The ad request counter, the ad mode and the saved controls
        // stay as they are.
        bool ok = store_->Clear();
        res.status = ok ? 200 : 500;
        res.set_content(ok ? "{\"ok\":true}" : "{\"ok\":false}", "application/json");
    });
    server_->Post("/control/ad-mode", [this](const httplib::Request& req, httplib::Response& res) {
        auto form = ParseForm(req.body);
        // A form without a mode yields an empty text here, which ParseAdMode refuses like any
        // unknown word.
        auto mode = ParseAdMode(form["mode"]);
        if (!mode) return Refuse(res, 400, "mode must be ad, null, empty, error, slow or malformed");
        // Starts from the present value, so a form that only changes the mode keeps the delay.
        double seconds = slowSeconds_.load();
        if (!form["seconds"].empty()) {
            char* end = nullptr;
            seconds = std::strtod(form["seconds"].c_str(), &end);
            // Text left after the number, as in "8s", is seen through *end, and the negated range
            // also refuses NaN. Nothing is stored until both fields have passed.
            if (*end || !(seconds >= 0 && seconds <= 120))
                return Refuse(res, 400, "seconds must be from 0 to 120");
        }
        SetAdMode(*mode, seconds);
        res.set_content(ControlsJson(), "application/json");
    });
    server_->Post("/control/fill-rate", [this](const httplib::Request& req, httplib::Response& res) {
        // Empty: leave the fill rate to the game's own settings.
        std::string text = ParseForm(req.body)["fillRate"], error;
        std::optional<double> rate;
        if (!text.empty()) {
            char* end = nullptr;
            rate = std::strtod(text.c_str(), &end);
            // The range is checked here to answer 400 for a bad value; what SetFillRate can still
            // report below is a failed save, answered with 500.
            if (*end || !(*rate >= 0 && *rate <= 1)) return Refuse(res, 400, "fillRate must be from 0 to 1");
        }
        if (!controls_.SetFillRate(rate, error)) return Refuse(res, 500, error);
        res.set_content(ControlsJson(), "application/json");
    });
    server_->Post("/control/remote-config", [this](const httplib::Request& req, httplib::Response& res) {
        std::string error;
        // The whole form is handed over, so a single field that is not a known switch refuses the
        // request and changes nothing.
        if (!controls_.SaveSwitches(ParseForm(req.body), error)) return Refuse(res, 400, error);
        res.set_content(ControlsJson(), "application/json");
    });
    server_->Post("/control/remote-config/restore", [this](const httplib::Request&, httplib::Response& res) {
        std::string error;
        // The reply that follows already shows the restored values, because ControlsJson reads the
        // document again.
        if (!controls_.RestoreShipped(error)) return Refuse(res, 500, error);
        res.set_content(ControlsJson(), "application/json");
    });
}

}  // namespace devsrv
