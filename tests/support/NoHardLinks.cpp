// Loaded before the C library (LD_PRELOAD), this makes every file system
// look like the network mounts that have neither a rename that refuses to
// replace (EINVAL) nor hard links (EPERM). With NOHARDLINKS_KEEP_LINKS=1 in
// the environment only the rename goes, as on the mounts that have hard
// links but not that rename. A link of an open unnamed file (how Qt makes
// its temporary files) still works, as such a mount refuses those files
// before. No header declaring the calls is included: theirs declare them
// differently.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace {

bool KeepsLinks()
{
    static const bool keep = [] {
        const char* v = std::getenv("NOHARDLINKS_KEEP_LINKS");
        return v && std::strcmp(v, "1") == 0;
    }();
    return keep;
}

}  // namespace

extern "C" {

int renameat(int, const char*, int, const char*);

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags)
{
    if (flags != 0) {
        errno = EINVAL;
        return -1;
    }
    return renameat(fromDir, from, toDir, to);
}

int link(const char* from, const char* to)
{
    if (KeepsLinks()) {
        using Link = int (*)(const char*, const char*);
        static const auto real = reinterpret_cast<Link>(dlsym(RTLD_NEXT, "link"));
        return real(from, to);
    }
    errno = EPERM;
    return -1;
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags)
{
    constexpr int EmptyPath = 0x1000;  // AT_EMPTY_PATH
    if (KeepsLinks() || (flags & EmptyPath) || std::strncmp(from, "/proc/self/fd/", 14) == 0) {
        using Linkat = int (*)(int, const char*, int, const char*, int);
        static const auto real = reinterpret_cast<Linkat>(dlsym(RTLD_NEXT, "linkat"));
        return real(fromDir, from, toDir, to, flags);
    }
    errno = EPERM;
    return -1;
}
}
