#include "TemporaryFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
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

bool Running(qint64 pid)
{
    if (pid <= 0 || pid > INT_MAX)
        return false;
    // EPERM: it runs, under another user.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

QString NameFor(const QString& targetName, qint64 pid, const QString& unique)
{
    return QLatin1Char('.') + Stem(targetName) + QStringLiteral(".~") + QString::number(pid) + QLatin1Char('.') +
           Marker() + QLatin1Char('.') + unique + QStringLiteral(".tmp");
}

QString CreateFor(const QString& folder, const QString& targetName, QString* reason, Rights rights, int* error)
{
    const mode_t mode = rights == Rights::OwnerOnly ? 0600 : 0666;
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString unique;
        for (int i = 0; i < 6; ++i)
            unique += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof(letters) - 1))]);
        const QString path = QDir(folder).filePath(NameFor(targetName, ::getpid(), unique));
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST) {
            const int failed = errno;
            *reason = QString::fromLocal8Bit(std::strerror(failed));
            if (error)
                *error = failed;
            return QString();
        }
    }
    *reason = QString::fromLocal8Bit(std::strerror(EEXIST));
    if (error)
        *error = EEXIST;
    return QString();
}

bool IsLeftover(const QString& fileName)
{
    const QRegularExpressionMatch m = Pattern().match(fileName);
    if (!m.hasMatch())
        return false;
    if (m.captured(2) != Marker().left(8))
        return false;  // another computer's writer cannot be seen from here
    if (m.captured(3) != Marker().mid(8))
        return true;  // written before this computer was last started
    return !Running(m.captured(1).toLongLong());
}

int RemoveLeftovers(const QString& folder)
{
    const QDir dir(folder);
    int removed = 0;
    const QStringList names =
        dir.entryList({QStringLiteral(".*.tmp*")}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString& name : names)
        if (IsLeftover(name) && QFile::remove(dir.filePath(name)))
            ++removed;
    return removed;
}

}  // namespace tempfiles
