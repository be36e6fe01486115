// A writer of another program stopped inside its commit, as its own process:
// stopped_writer FILE PAGES STATEMENT... opens FILE with SQLite, runs the
// statements in one transaction and commits. The commit writes the database
// file page by page, in the order of the pages, once its journal is on the
// disk; before the database's page PAGES+1 the writer prints "stopped" and
// waits to be killed. A commit that writes no more than PAGES pages ends:
// "committed", exit 0. Exit 1 when the file cannot be written, 2 on wrong
// arguments.
#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

using Pwrite = ssize_t (*)(int, const void*, size_t, off_t);
using Write = ssize_t (*)(int, const void*, size_t);

dev_t fileDevice = 0;
ino_t fileInode = 0;
long pagesLeft = 0;
Pwrite realPwrite = nullptr;
Pwrite realPwrite64 = nullptr;
Write realWrite = nullptr;

// A write into the database file itself (not its journal) waits here once
// the pages allowed are written.
void BeforeWrite(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_dev != fileDevice || st.st_ino != fileInode)
        return;
    if (pagesLeft-- > 0)
        return;
    std::printf("stopped\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}

ssize_t StoppingPwrite(int fd, const void* buffer, size_t count, off_t offset)
{
    BeforeWrite(fd);
    return realPwrite(fd, buffer, count, offset);
}

ssize_t StoppingPwrite64(int fd, const void* buffer, size_t count, off_t offset)
{
    BeforeWrite(fd);
    return realPwrite64(fd, buffer, count, offset);
}

ssize_t StoppingWrite(int fd, const void* buffer, size_t count)
{
    BeforeWrite(fd);
    return realWrite(fd, buffer, count);
}

// Each write call SQLite's unix layer may use goes through the ones above.
void Intercept(sqlite3_vfs* vfs, const char* name, sqlite3_syscall_ptr stopping, sqlite3_syscall_ptr* real)
{
    *real = vfs->xGetSystemCall(vfs, name);
    if (*real)
        vfs->xSetSystemCall(vfs, name, stopping);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    struct stat st {};
    if (::stat(argv[1], &st) != 0)
        return 1;
    fileDevice = st.st_dev;
    fileInode = st.st_ino;
    pagesLeft = std::strtol(argv[2], nullptr, 10);
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (!vfs || vfs->iVersion < 3)
        return 1;
    sqlite3_syscall_ptr real = nullptr;
    Intercept(vfs, "pwrite", reinterpret_cast<sqlite3_syscall_ptr>(StoppingPwrite), &real);
    realPwrite = reinterpret_cast<Pwrite>(real);
    Intercept(vfs, "pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(StoppingPwrite64), &real);
    realPwrite64 = reinterpret_cast<Pwrite>(real);
    Intercept(vfs, "write", reinterpret_cast<sqlite3_syscall_ptr>(StoppingWrite), &real);
    realWrite = reinterpret_cast<Write>(real);

    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        return 1;
    }
    std::string sql = "begin immediate;";
    for (int i = 3; i < argc; ++i)
        sql += std::string(argv[i]) + ";";
    sql += "commit;";
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", error ? error : "failed");
        return 1;
    }
    sqlite3_close(db);
    std::printf("committed\n");
    return 0;
}
