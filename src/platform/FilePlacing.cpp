#include "FilePlacing.h"
#include "Database.h"
#include "FileLocks.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fileplace {

using namespace filelocks;

int PlaceAsNew(const QString& from, const QString& to)
{
    const QByteArray temp = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    // File systems without that rename: a hard link fails on a taken name as well.
    if (::link(temp.constData(), target.constData()) == 0) {
        ::unlink(temp.constData());
        return 0;
    }
    if (errno == EEXIST)
        return EEXIST;
    // Several network mounts answer EPERM for links.
    if (errno != EPERM && errno != ENOTSUP && errno != EMLINK && errno != ENOSYS)
        return errno;
    // Nor links: an empty file claims the name, and only it is replaced.
    const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    ::close(fd);
    if (std::rename(temp.constData(), target.constData()) == 0)
        return 0;
    const int error = errno;
    ::unlink(target.constData());
    return error;
}

QString EndOfLinks(const QString& path, int* error)
{
    QFileInfo info(path);
    for (int hops = 0; info.isSymLink(); ++hops) {
        if (hops == 40) {  // the system's own limit
            if (error)
                *error = ELOOP;
            return QString();
        }
        info = QFileInfo(info.symLinkTarget());
    }
    return info.absoluteFilePath();
}

namespace {

// Every connection of a database in write-ahead-log mode holds a read lock
// on this byte of the "-shm" file for as long as it is open.
constexpr off_t ShmOpenByte = 128;
const char* const Companions[] = {"-journal", "-wal", "-shm"};

bool Exists(const QByteArray& path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0;
}

// A live connection of the database at target in write-ahead-log mode.
bool OpenInLogMode(const QByteArray& target)
{
    const int fd = ::open((target + "-shm").constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock l {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    l.l_start = ShmOpenByte;
    l.l_len = 1;
    const bool open = ::fcntl(fd, F_OFD_GETLK, &l) == 0 && l.l_type != F_UNLCK;
    ::close(fd);
    return open;
}

// Holds the database at target as a reader that waits to write would: no
// connection begins writing it or rolls a journal back into it meanwhile.
// *held: the descriptor that keeps it (-1 when there is nothing to hold or
// the file system has no locks). EBUSY while a live connection writes it or
// holds it open in write-ahead-log mode.
int HoldAgainstWriters(const QByteArray& target, int* held)
{
    *held = -1;
    const int fd = ::open(target.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return 0;
        // Its lock cannot be asked: replaced only where it has left nothing beside it.
        const int error = errno;
        for (const char* c : Companions)
            if (Exists(target + c))
                return error;
        return 0;
    }
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const int error = Lock(fd, F_RDLCK, PendingByte, 2);
        if (error == 0)
            break;
        if (error != EAGAIN && error != EACCES) {
            ::close(fd);  // a file system without locks: nobody can be asked
            return 0;
        }
        if (waited.elapsed() >= WindowBusyTimeoutMs) {
            ::close(fd);
            return EBUSY;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (OpenInLogMode(target)) {
        ::close(fd);
        return EBUSY;
    }
    *held = fd;
    return 0;
}

}  // namespace

int PlaceDatabase(const QString& from, const QString& to, Placing how)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    // The new file is held as a writer holds it while it commits, from before
    // it takes the name until the companions of the earlier file are gone:
    // whoever opens the name meanwhile waits, and plays nothing into it.
    const int fresh = ::open(source.constData(), O_RDWR | O_CLOEXEC);
    if (fresh < 0)
        return errno;
    Lock(fresh, F_WRLCK, PendingByte, LockedBytes);  // without locks it goes unheld
    int held = -1;
    int error = 0;
    if (Exists(target)) {
        if (how == Placing::AsNew) {
            error = EEXIST;
        } else {
            // The earlier file is brought to its last committed state first,
            // so that its companions are gone before the new file takes the
            // name: neither a failed placing nor a crash in between leaves
            // the new file beside them or the earlier one half-written.
            for (const char* c : Companions)
                if (Exists(target + c)) {
                    SettleDatabase(to, WindowBusyTimeoutMs);
                    break;
                }
            error = HoldAgainstWriters(target, &held);
        }
    } else if (errno != ENOENT) {
        error = errno;
    } else {
        // The file that wrote them was deleted or moved away. A writer still
        // in its transaction there keeps its journal open, and SQLite would
        // tell its commit as failed if the journal went: the name waits.
        // Otherwise they belong to no file any more.
        for (const char* c : Companions)
            if (HeldOpen(target + c))
                error = EBUSY;
        if (error == 0)
            for (const char* c : Companions)
                ::unlink((target + c).constData());
    }
    if (error == 0) {
        if (how == Placing::AsNew)
            error = PlaceAsNew(from, to);
        else if (std::rename(source.constData(), target.constData()) != 0)
            error = errno;
    }
    // What the earlier file could not settle (it cannot be written, or is no
    // database) goes once the new file has the name: should the placing
    // fail, the earlier file keeps what rolls it back.
    if (error == 0)
        for (const char* c : Companions)
            ::unlink((target + c).constData());
    if (held >= 0)
        ::close(held);
    ::close(fresh);
    if (error == 0 && AfterPlacing())
        AfterPlacing()(to);
    return error;
}

std::function<void(const QString& to)>& AfterPlacing()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

}  // namespace fileplace
