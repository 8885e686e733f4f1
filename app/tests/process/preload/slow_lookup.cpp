// Preloaded into the game by the quit tests: a name lookup of any host under "slow-lookup.test"
// never answers in time (as on a network whose DNS server has gone quiet); it first creates the
// file STRAPGO_SLOW_LOOKUP_SEEN names, so the test knows a lookup is under way. Every other name
// goes to the C library's own getaddrinfo.

#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** res) {
    if (node && std::strstr(node, "slow-lookup.test")) {
        if (const char* seen = std::getenv("STRAPGO_SLOW_LOOKUP_SEEN")) {
            const int fd = ::open(seen, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            if (fd >= 0) ::close(fd);
        }
        ::sleep(60);
        return EAI_AGAIN;
    }
    using Lookup = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    static const auto real = reinterpret_cast<Lookup>(::dlsym(RTLD_NEXT, "getaddrinfo"));
    return real ? real(node, service, hints, res) : EAI_FAIL;
}
