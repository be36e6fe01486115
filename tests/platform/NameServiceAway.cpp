#include "NameServiceAway.h"

#include <arpa/inet.h>
#include <condition_variable>
#include <dlfcn.h>
#include <mutex>
#include <netdb.h>

namespace {

std::mutex mutex;
std::condition_variable ended;
bool away = false;
int asked = 0;

bool Numeric(const char* name)
{
    unsigned char address[16];
    return name && (::inet_pton(AF_INET, name, address) == 1 || ::inet_pton(AF_INET6, name, address) == 1);
}

}  // namespace

NameServiceAway::NameServiceAway()
{
    const std::lock_guard<std::mutex> lock(mutex);
    away = true;
    asked = 0;
}

NameServiceAway::~NameServiceAway()
{
    {
        const std::lock_guard<std::mutex> lock(mutex);
        away = false;
    }
    ended.notify_all();
}

int NameServiceAway::NamesAsked()
{
    const std::lock_guard<std::mutex> lock(mutex);
    return asked;
}

// Defined in the test binary, this stands in for the C library's lookup for
// the program's code and the libraries it loads; the C library's own does
// the work while the name service is there.
extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** res)
{
    using Lookup = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    static const auto real = reinterpret_cast<Lookup>(::dlsym(RTLD_NEXT, "getaddrinfo"));
    if (node && !Numeric(node) && !(hints && (hints->ai_flags & AI_NUMERICHOST))) {
        std::unique_lock<std::mutex> lock(mutex);
        if (away) {
            ++asked;
            ended.wait(lock, [] { return !away; });
            return EAI_AGAIN;
        }
    }
    return real(node, service, hints, res);
}
