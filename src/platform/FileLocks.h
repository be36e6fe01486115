#pragma once
// Where SQLite's unix layer locks a database file, and the locks of our own
// that meet those locks: the placing of files and the judging of journals
// hold a database against its writers with them.
#include <QByteArray>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace filelocks {

// The pending byte (taken by a writer on its way to commit and by the
// roll-back of a journal), the reserved byte (held by a writer from its
// first change), then the range readers share: holding all of them for
// writing is what SQLite's exclusive lock is.
constexpr off_t PendingByte = 0x40000000;
constexpr off_t LockedBytes = 2 + 510;

// Open-file-description locks: they meet SQLite's own locks from any process,
// this one included, and closing their descriptor drops no lock of SQLite's.
inline int Lock(int fd, short type, off_t start, off_t length)
{
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = start;
    l.l_len = length;
    return ::fcntl(fd, F_OFD_SETLK, &l) == 0 ? 0 : errno;
}

// True when a process, this one included, has the file at path open: a
// write lease is refused then. Where none can be asked for (a file system
// without leases, another user's file), false.
inline bool HeldOpen(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool open = ::fcntl(fd, F_SETLEASE, F_WRLCK) != 0 && errno == EAGAIN;
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
    ::close(fd);
    return open;
}

}  // namespace filelocks
