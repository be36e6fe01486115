#include "FileIdentity.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

FileIdentity IdentityOf(const QString& path, int* error)
{
    struct statx st {};
    if (path.isEmpty() || ::statx(AT_FDCWD, QFile::encodeName(path).constData(), 0, STATX_INO | STATX_BTIME, &st) != 0) {
        if (error)
            *error = path.isEmpty() ? ENOENT : errno;
        return {};
    }
    FileIdentity id;
    id.path = path;
    id.device = quint64(makedev(st.stx_dev_major, st.stx_dev_minor));
    id.inode = quint64(st.stx_ino);
    if (st.stx_mask & STATX_BTIME)
        id.birthNs = qint64(st.stx_btime.tv_sec) * 1000000000 + st.stx_btime.tv_nsec;
    struct {
        struct file_handle head;
        unsigned char bytes[MAX_HANDLE_SZ];
    } h {};
    h.head.handle_bytes = MAX_HANDLE_SZ;
    int mount = 0;
    if (::name_to_handle_at(AT_FDCWD, QFile::encodeName(path).constData(), &h.head, &mount, AT_SYMLINK_FOLLOW) == 0)
        id.handle = QByteArray::number(h.head.handle_type) + ':' +
                    QByteArray(reinterpret_cast<const char*>(h.head.f_handle), int(h.head.handle_bytes));
    return id;
}

FileStanding StandingOf(const FileIdentity& id, int* error)
{
    const FileIdentity now = IdentityOf(id.path, error);
    if (now.isNull())
        return FileStanding::Gone;
    return now == id ? FileStanding::Same : FileStanding::Replaced;
}
