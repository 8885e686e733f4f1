// strapgo-devserver: the studio's hosts on 127.0.0.1 for the game to talk to. See DevServer.h.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "devserver/DevServer.h"

#ifndef STRAPGO_DEVSERVER_DIR
// Used when the build does not define the path. It is relative, so the files are then looked up
// from the working directory. It must stay a string literal, because main joins it to
// "/campaigns.json" by literal concatenation.
#define STRAPGO_DEVSERVER_DIR "devserver"
#endif
#ifndef STRAPGO_DEVSERVER_MEDIA
#define STRAPGO_DEVSERVER_MEDIA "devserver-media"
#endif

namespace {

// volatile sig_atomic_t is the type the language lets a handler write while the main loop polls
// it.
volatile std::sig_atomic_t gStop = 0;  // set by the signal handler only

// Sets the flag and nothing else: printing and stopping the server are not async-signal-safe, so
// main does both once its loop sees the flag.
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
    "  --remote-config FILE  remote-config document, re-read per request (default "
    "devserver/remote-config.json)\n"
    "  --remote-delay S      wait S seconds before answering /remote-config\n"
    "  --ad-mode MODE        GetAd answers: ad (default), null, empty, error, slow, malformed\n"
    "  --slow-seconds S      how long the slow mode waits (default 8)\n"
    "  --threads N           request workers (default 96; each open connection holds one)\n"
    "  --print-port          print the port on stdout once listening\n";

// Overwrites only what the command line names, so the caller fills in the defaults first. It stops
// at the first bad option with `error` set, leaving earlier options applied; when an option is
// repeated, the last one wins.
bool ParseArgs(int argc, char** argv, devsrv::ServerConfig& c, std::string& store, bool& printPort,
               std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Advances the loop's own `i` past the value, so the next round starts at the following
        // option. The value is taken as it stands, even when it begins with dashes.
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
            // strtod leaves `end` at the first character it could not use, so "80x" is refused.
            // The range test is negated as a whole because every comparison with NaN is false:
            // "nan" fails it and is refused too.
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
            // The range was checked on the double, so the cast cannot overflow; it drops a
            // fraction, 8765.9 becoming 8765.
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
    // Help is looked for before anything is parsed or opened, so it wins over a bad option
    // elsewhere on the line and creates no store file. It goes to stdout with status 0, while
    // usage errors go to stderr with status 2.
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
    devsrv::ServerConfig config;
    config.campaignsPath = STRAPGO_DEVSERVER_DIR "/campaigns.json";
    config.mediaDir = STRAPGO_DEVSERVER_MEDIA;
    config.remoteConfigPath = STRAPGO_DEVSERVER_DIR "/remote-config.json";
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
    // Must be read before the next statement: the move hands the store to the server and leaves
    // this pointer null.
    std::string described = store->Describe();
    devsrv::DevServer server(config, std::move(store));
    if (!server.Start(error)) {
        std::fprintf(stderr, "strapgo-devserver: %s\n", error.c_str());
        return 2;
    }
    // Installed only once the server has started; until then Ctrl-C has its default effect and
    // ends the process at once.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // Asked of the server rather than the config, since with --port 0 the number is known only
    // after Start. It is the only thing written to stdout on this path, so a script can read it as
    // the first line.
    if (printPort) std::printf("%d\n", server.port());
    std::fprintf(stderr, "strapgo-devserver: listening on %s (store %s); dashboard at %s/\n",
                 server.BaseUrl().c_str(), described.c_str(), server.BaseUrl().c_str());
    // A piped stdout is block buffered, and the loop below runs until a signal: without the flush
    // a script waiting for the port would get nothing.
    std::fflush(stdout);
    while (!gStop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Reached at most about a tenth of a second after the signal, the length of one sleep.
    std::fprintf(stderr, "strapgo-devserver: stopping\n");
    server.Stop();
    return 0;
}
