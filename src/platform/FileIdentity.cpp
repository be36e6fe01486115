/*
 * Reads which file a path names now: device and inode come from statx, with birth time where
 * reported, or from plain stat where statx is refused. The file system's handle and whether the
 * file lies on an overlay are then added. StandingOf reads the path again and compares the result
 * with the saved identity through sameFile.
 */
#include "FileIdentity.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

FileIdentity IdentityOf(const QString& path, int* error)
{
    // An empty path gives the null identity with ENOENT, since isNull tests only the path.
    if (path.isEmpty()) {
        if (error)
            *error = ENOENT;
        return {};
    }
    const QByteArray name = QFile::encodeName(path);
    FileIdentity id;
    id.path = path;
    struct statx st {};
    if (::statx(AT_FDCWD, name.constData(), 0, STATX_INO | STATX_BTIME, &st) == 0) {
        id.device = quint64(makedev(st.stx_dev_major, st.stx_dev_minor));
        id.inode = quint64(st.stx_ino);
        if (st.stx_mask & STATX_BTIME)
            id.birthNs = qint64(st.stx_btime.tv_sec) * 1000000000 + st.stx_btime.tv_nsec;
    } else if (errno == ENOSYS || errno == EPERM) {
        // A system (or a container's filter) without statx still tells the
        // file by device and inode.
        struct stat plain {};
        if (::stat(name.constData(), &plain) != 0) {
            if (error)
                *error = errno;
            return {};
        }
        id.device = quint64(plain.st_dev);
        id.inode = quint64(plain.st_ino);
    } else {
        if (error)
            *error = errno;
        return {};
    }
    struct {
        struct file_handle head;
        unsigned char bytes[MAX_HANDLE_SZ];
    } h {};
    // The buffer's size goes in first; the call then sets the handle's real length. On failure the
    // handle stays empty, so sameFile skips it.
    h.head.handle_bytes = MAX_HANDLE_SZ;
    int mount = 0;
    if (::name_to_handle_at(AT_FDCWD, name.constData(), &h.head, &mount, AT_SYMLINK_FOLLOW) == 0)
        id.handle = QByteArray::number(h.head.handle_type) + ':' +
                    QByteArray(reinterpret_cast<const char*>(h.head.f_handle), int(h.head.handle_bytes));
    // Overlay's own magic number: its inode numbers stay across a copy-up.
    constexpr long OverlayMagic = 0x794c7630;
    struct statfs fs {};
    // A failing statfs counts as no overlay.
    id.overlay = ::statfs(name.constData(), &fs) == 0 && long(fs.f_type) == OverlayMagic;
    return id;
}

FileStanding StandingOf(const FileIdentity& id, int* error)
{
    const FileIdentity now = IdentityOf(id.path, error);
    // Gone keeps the errno that IdentityOf left in *error.
    if (now.isNull())
        return FileStanding::Gone;
    return now.sameFile(id) ? FileStanding::Same : FileStanding::Replaced;
}
