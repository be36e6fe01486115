#include "FilePlacing.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace fileplace {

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

}  // namespace fileplace
