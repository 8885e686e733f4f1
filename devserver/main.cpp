// strapgo-devserver: the studio's hosts on 127.0.0.1 for the game to talk to. See DevServer.h.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "devserver/Args.h"
#include "devserver/DevServer.h"

#ifndef STRAPGO_DEVSERVER_DIR
#define STRAPGO_DEVSERVER_DIR "devserver"
#endif
#ifndef STRAPGO_DEVSERVER_MEDIA
#define STRAPGO_DEVSERVER_MEDIA "devserver-media"
#endif

namespace {

// The handler may interrupt the main loop between any two instructions: volatile makes the loop
// read the flag afresh each turn, and sig_atomic_t makes the store indivisible.
volatile std::sig_atomic_t gStop = 0;  // set by the signal handler only

void OnSignal(int) {
    // Only the flag is set here, because little else is allowed inside a signal handler; the
    // stopping itself runs in main once its loop sees the 1.
    gStop = 1;
}

}  // namespace

int main(int argc, char** argv) {
    const devsrv::ParsedArgs parsed =
        devsrv::ParseArgs(argc, argv, devsrv::DefaultArgs(STRAPGO_DEVSERVER_DIR, STRAPGO_DEVSERVER_MEDIA));
    // A value here is the exit code of a run that ends at the command line, so neither the store
    // nor a port is touched.
    if (auto code = devsrv::ReportParse(parsed)) return *code;
    devsrv::ServerConfig config = parsed.args.config;
    const std::string& storeSpec = parsed.args.store;
    const bool printPort = parsed.args.printPort;
    std::string error;
    auto store = devsrv::OpenStore(storeSpec, error);
    if (!store) {
        std::fprintf(stderr, "strapgo-devserver: %s\n", error.c_str());
        return 2;
    }
    // Taken before the move on the next line, which leaves store null; the listening message still
    // needs the text.
    std::string described = store->Describe();
    devsrv::DevServer server(config, std::move(store));
    if (!server.Start(error)) {
        std::fprintf(stderr, "strapgo-devserver: %s\n", error.c_str());
        return 2;
    }
    // Scripts on this machine make control requests with the token; only this user may read it.
    std::string tokenPath = (std::filesystem::path(config.stateDir) / "token").string();
    // The mode given to open counts only when the file is created, so a file left by an earlier
    // run keeps its old one until fchmod below.
    int fd = ::open(tokenPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::string line = server.token() + "\n";
    // The order matters: the mode is narrowed before the token is written, and a failed step stops
    // the ones after it. A short write counts as failure too. Failure only prints a warning, and
    // the server keeps running.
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
    // Stdout is fully buffered when it is a pipe, and the loop below runs until a signal, so
    // without the flush a script reading the port would wait for it.
    std::fflush(stdout);
    while (!gStop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::fprintf(stderr, "strapgo-devserver: stopping\n");
    server.Stop();
    return 0;
}
