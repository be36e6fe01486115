#include "TemporaryFiles.h"
#include "SystemError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tempfiles {

namespace {

QString Tag(const QByteArray& id)
{
    return QString::fromLatin1(QCryptographicHash::hash(id, QCryptographicHash::Sha1).toHex().left(8));
}

// This computer (8 hex digits) and this start of it (8 more). The machine's
// id outlives a change of its host name; a container without one has its
// own host name.
const QString& Marker()
{
    static const QString m = [] {
        QByteArray machine = QSysInfo::machineUniqueId();
        if (machine.isEmpty())
            machine = QSysInfo::machineHostName().toUtf8();
        return Tag(machine) + Tag(QSysInfo::bootUniqueId());
    }();
    return m;
}

// "." target ".~" pid "." marker "." unique ".tmp", and SQLite's journals beside.
const QRegularExpression& Pattern()
{
    static const QRegularExpression re(QStringLiteral(
        "^\\..+\\.~([0-9]{1,10})\\.([0-9a-f]{8})([0-9a-f]{8})\\.[A-Za-z0-9]{6}\\.tmp(-journal|-wal|-shm)?$"));
    return re;
}

// The target's name, cut so that the temporary name with a journal's
// suffix still fits into a file name of 255 bytes.
QString Stem(const QString& fileName)
{
    constexpr int maxBytes = 255 - int(sizeof(".~4294967295..0123456789abcdef.ABCDEF.tmp-journal") - 1);
    QString s = fileName;
    while (QFile::encodeName(s).size() > maxBytes)
        s.chop(s.size() >= 2 && s.at(s.size() - 1).isLowSurrogate() ? 2 : 1);
    return s;
}

// The byte a writer locks: far from the bytes the database engine locks
// (at 1 GiB), so the claim and the engine's own locks never meet.
constexpr off_t ClaimByte = 0x7ffffff0;

// An open-file-description lock on the claim byte: held per open file, so a
// writer and a remover in one process see each other as well.
int LockClaim(int fd, short type)
{
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = ClaimByte;
    l.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &l) == 0 ? 0 : errno;
}

bool SameFile(int fd, const QByteArray& path)
{
    struct stat held {}, named {};
    return ::fstat(fd, &held) == 0 && ::lstat(path.constData(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

// Removes the file at path (and its journals) when no writer holds it: the
// remover holds the claim byte itself while it removes, so a writer that
// claims the same file meanwhile finds it gone and takes another name.
bool RemoveUnheld(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;  // not ours to ask (another user's file): it stays
    struct stat st {};
    bool removed = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && LockClaim(fd, F_RDLCK) == 0 && SameFile(fd, name)) {
        removed = ::unlink(name.constData()) == 0;
        if (removed)
            for (const char* suffix : {"-journal", "-wal", "-shm"})
                QFile::remove(path + QLatin1String(suffix));
    }
    ::close(fd);
    return removed;
}

}  // namespace

QString NameFor(const QString& targetName, qint64 pid, const QString& unique)
{
    return QLatin1Char('.') + Stem(targetName) + QStringLiteral(".~") + QString::number(pid) + QLatin1Char('.') +
           Marker() + QLatin1Char('.') + unique + QStringLiteral(".tmp");
}

Claim::Claim(Claim&& other) noexcept : path_(std::move(other.path_)), fd_(other.fd_)
{
    other.path_.clear();
    other.fd_ = -1;
}

Claim& Claim::operator=(Claim&& other) noexcept
{
    if (this != &other) {
        release();
        path_ = std::move(other.path_);
        fd_ = other.fd_;
        other.path_.clear();
        other.fd_ = -1;
    }
    return *this;
}

Claim::~Claim()
{
    release();
}

void Claim::release()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    path_.clear();
}

Claim Create(const QString& folder, const QString& targetName, QString* reason, Rights rights, int* error)
{
    const mode_t mode = rights == Rights::OwnerOnly ? 0600 : 0666;
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    int failed = EEXIST;
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString unique;
        for (int i = 0; i < 6; ++i)
            unique += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof(letters) - 1))]);
        const QString path = QDir(folder).filePath(NameFor(targetName, ::getpid(), unique));
        const QByteArray name = QFile::encodeName(path);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            failed = errno;
            if (failed == EEXIST)
                continue;
            break;
        }
        const int locked = LockClaim(fd, F_WRLCK);
        // Held by a remover that found it unheld an instant ago, or removed
        // already: that name is gone, take another.
        if (locked == EAGAIN || locked == EACCES || (locked == 0 && !SameFile(fd, name))) {
            ::close(fd);
            continue;
        }
        // A file system without locks: the file is written unheld, and
        // since no one can ask for its lock there, no one removes it.
        return Claim(path, fd);
    }
    *reason = SystemErrorText(failed);
    if (error)
        *error = failed;
    return Claim();
}

int RemoveLeftovers(const QString& folder)
{
    const QDir dir(folder);
    int removed = 0;
    const QStringList names =
        dir.entryList({QStringLiteral(".*.tmp*")}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString& name : names) {
        const QRegularExpressionMatch m = Pattern().match(name);
        // Another computer's writer cannot be asked from here.
        if (!m.hasMatch() || m.captured(2) != Marker().left(8))
            continue;
        if (!m.captured(4).isEmpty()) {
            // A journal goes with its file; alone, its writer is gone.
            const QString file = name.left(name.size() - m.captured(4).size());
            if (!QFileInfo::exists(dir.filePath(file)) && QFile::remove(dir.filePath(name)))
                ++removed;
            continue;
        }
        if (RemoveUnheld(dir.filePath(name)))
            ++removed;
    }
    return removed;
}

}  // namespace tempfiles
