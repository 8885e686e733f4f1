// strapgo-devserver: the studio's hosts on 127.0.0.1 for the game to talk to. See DevServer.h.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "devserver/DevServer.h"

#ifndef STRAPGO_DEVSERVER_DIR
#define STRAPGO_DEVSERVER_DIR "devserver"
#endif
#ifndef STRAPGO_DEVSERVER_MEDIA
#define STRAPGO_DEVSERVER_MEDIA "devserver-media"
#endif

namespace {

volatile std::sig_atomic_t gStop = 0;  // set by the signal handler only

void OnSignal(int) {
    gStop = 1;
}

const char* kUsage =
    "usage: strapgo-devserver [options]\n"
    "  --port N              port on 127.0.0.1 (default 8765, the one the shipped settings name; 0: any)\n"
    "  --store SPEC          SQLite file (default devserver.sqlite) or postgresql://user@host:port/db\n"
    "  --country CC          country of the reverse-geocoding reply (default FR)\n"
    "  --campaigns FILE      house-ad catalogue (default devserver/campaigns.json)\n"
    "  --media DIR           generated campaign media (default: the build's devserver/media)\n"
    "  --remote-config FILE  the shipped remote-config document (default devserver/remote-config.json)\n"
    "  --state DIR           where the dashboard's changes last: the server's copy of the remote\n"
    "                        document (served, re-read per request), the fill rate, the control\n"
    "                        token (default devserver-state)\n"
    "  --public-url URL      base of the house-ad links, as the game reaches this server\n"
    "                        (default http://127.0.0.1:PORT)\n"
    "  --currency CODE       currency of the revenue figures on the dashboard (default USD)\n"
    "  --request-seconds S   a request must arrive whole within S seconds (default 5)\n"
    "  --remote-delay S      wait S seconds before answering /remote-config\n"
    "  --ad-mode MODE        GetAd answers: ad (default), null, empty, error, slow, malformed\n"
    "  --slow-seconds S      how long the slow mode waits (default 8)\n"
    "  --threads N           request workers (default 96; each open connection holds one)\n"
    "  --print-port          print the port on stdout once listening\n";

bool ParseArgs(int argc, char** argv, devsrv::ServerConfig& c, std::string& store, bool& printPort,
               std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        auto number = [&](double& out, double lo, double hi) {
            std::string v;
            if (!value(v)) return false;
            char* end = nullptr;
            out = std::strtod(v.c_str(), &end);
            if (v.empty() || *end || !(out >= lo && out <= hi)) {
                char range[64];
                std::snprintf(range, sizeof range, " must be a number from %g to %g", lo, hi);
                error = a + range;
                return false;
            }
            return true;
        };
        double n = 0;
        std::string v;
        if (a == "--port") {
            if (!number(n, 0, 65535)) return false;
            c.port = static_cast<int>(n);
        } else if (a == "--store") {
            if (!value(store)) return false;
        } else if (a == "--country") {
            if (!value(v)) return false;
            if (v.size() != 2) {
                error = "--country takes a two-letter code";
                return false;
            }
            c.country = v;
        } else if (a == "--campaigns") {
            if (!value(c.campaignsPath)) return false;
        } else if (a == "--media") {
            if (!value(c.mediaDir)) return false;
        } else if (a == "--remote-config") {
            if (!value(c.remoteConfigPath)) return false;
        } else if (a == "--state") {
            if (!value(c.stateDir)) return false;
        } else if (a == "--public-url") {
            if (!value(v)) return false;
            // It goes into every ad record: a plain http(s) base, nothing a link could be bent with.
            bool scheme = v.rfind("http://", 0) == 0 || v.rfind("https://", 0) == 0;
            if (!scheme || v.size() > 200 || v.find_first_of(" \"'<>\\?#{}") != std::string::npos) {
                error = "--public-url takes an http:// or https:// base such as http://10.0.2.2:8765";
                return false;
            }
            while (!v.empty() && v.back() == '/') v.pop_back();
            c.publicUrl = v;
        } else if (a == "--currency") {
            if (!value(v)) return false;
            if (v.size() != 3 || v.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos) {
                error = "--currency takes a three-letter code such as USD";
                return false;
            }
            c.currency = v;
        } else if (a == "--request-seconds") {
            if (!number(c.limits.requestSeconds, 0.1, 300)) return false;
        } else if (a == "--remote-delay") {
            if (!number(c.remoteConfigDelaySeconds, 0, 60)) return false;
        } else if (a == "--ad-mode") {
            if (!value(v)) return false;
            auto m = devsrv::ParseAdMode(v);
            if (!m) {
                error = "--ad-mode must be ad, null, empty, error, slow or malformed";
                return false;
            }
            c.adMode = *m;
        } else if (a == "--slow-seconds") {
            if (!number(c.slowSeconds, 0, 120)) return false;
        } else if (a == "--threads") {
            if (!number(n, 4, 1024)) return false;
            c.threads = static_cast<int>(n);
        } else if (a == "--print-port") {
            printPort = true;
        } else {
            error = "unknown option " + a;
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
    devsrv::ServerConfig config;
    config.campaignsPath = STRAPGO_DEVSERVER_DIR "/campaigns.json";
    config.mediaDir = STRAPGO_DEVSERVER_MEDIA;
    config.remoteConfigPath = STRAPGO_DEVSERVER_DIR "/remote-config.json";
    config.stateDir = "devserver-state";
    std::string storeSpec = "devserver.sqlite", error;
    bool printPort = false;
    if (!ParseArgs(argc, argv, config, storeSpec, printPort, error)) {
        std::fprintf(stderr, "strapgo-devserver: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    auto store = devsrv::OpenStore(storeSpec, error);
    if (!store) {
        std::fprintf(stderr, "strapgo-devserver: %s\n", error.c_str());
        return 2;
    }
    std::string described = store->Describe();
    devsrv::DevServer server(config, std::move(store));
    if (!server.Start(error)) {
        std::fprintf(stderr, "strapgo-devserver: %s\n", error.c_str());
        return 2;
    }
    // Scripts on this machine make control requests with the token; only this user may read it.
    std::string tokenPath = (std::filesystem::path(config.stateDir) / "token").string();
    int fd = ::open(tokenPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::string line = server.token() + "\n";
    bool written = fd >= 0 && ::fchmod(fd, 0600) == 0 &&
                   ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    if (fd >= 0) ::close(fd);
    if (!written) std::fprintf(stderr, "strapgo-devserver: cannot write %s\n", tokenPath.c_str());
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    if (printPort) std::printf("%d\n", server.port());
    std::fprintf(stderr,
                 "strapgo-devserver: listening on %s (store %s); dashboard at %s/ (control token in %s)\n",
                 server.BaseUrl().c_str(), described.c_str(), server.BaseUrl().c_str(), tokenPath.c_str());
    std::fflush(stdout);
    while (!gStop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::fprintf(stderr, "strapgo-devserver: stopping\n");
    server.Stop();
    return 0;
}
