#include "LeftJournal.h"
#include "Database.h"
#include "Dialogs.h"
#include "FileLocks.h"
#include "FilePlacing.h"
#include "SystemError.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <thread>

namespace leftjournal {

namespace {

const unsigned char JournalMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
const char DatabaseMagic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};

quint32 Get32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | quint32(u[3]);
}

bool ReadAt(int fd, qint64 offset, char* buffer, qint64 length)
{
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, buffer + done, size_t(length - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// What SQLite's roll-back of the journal would do to the file: the pages
// it writes, read as SQLite reads them (a record whose check sum fails, or
// a journal cut short, ends the roll-back), and the size it cuts the file to.
struct Playback {
    bool header = false;  // a first header SQLite takes; without it nothing is played
    quint32 pageSize = 0;
    quint32 originalPages = 0;
    bool pagesChange = false;  // a page played differs from the file's
    QByteArray firstPage;      // the journal's page 1, when it is played
};

Playback ReadPlayback(int journal, qint64 journalSize, int file, quint32 filePageSize)
{
    Playback p;
    char h[28];
    if (!ReadAt(journal, 0, h, sizeof h) || std::memcmp(h, JournalMagic, 8) != 0)
        return p;
    quint32 records = Get32(h + 8);
    quint32 nonce = Get32(h + 12);
    const quint32 originalPages = Get32(h + 16);
    const quint32 sector = Get32(h + 20);
    quint32 pageSize = Get32(h + 24);
    if (pageSize == 0)
        pageSize = filePageSize;  // journals of the oldest versions do not record it
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0 || sector < 32 || sector > 65536 ||
        (sector & (sector - 1)) != 0 || qint64(sector) > journalSize)
        return p;
    p.header = true;
    p.pageSize = pageSize;
    p.originalPages = originalPages;
    // The page that holds the lock bytes is never written: a record naming it
    // ends the roll-back.
    const quint32 lockPage = quint32(filelocks::PendingByte / pageSize) + 1;
    const qint64 recordSize = qint64(pageSize) + 8;
    QByteArray record(int(recordSize), '\0');
    QByteArray now(int(pageSize), '\0');
    qint64 offset = sector;
    if (records == 0xffffffff)  // a writer that did not sync: its records run to the end
        records = quint32((journalSize - sector) / recordSize);
    for (;;) {
        for (quint32 i = 0; i < records; ++i) {
            if (!ReadAt(journal, offset, record.data(), recordSize))
                return p;
            offset += recordSize;
            const quint32 page = Get32(record.constData());
            if (page == 0 || page == lockPage)
                return p;
            if (page > originalPages)
                continue;
            quint32 sum = nonce;
            for (int k = int(pageSize) - 200; k > 0; k -= 200)
                sum += quint32(static_cast<unsigned char>(record[4 + k]));
            if (sum != Get32(record.constData() + 4 + pageSize))
                return p;
            const QByteArray original = QByteArray::fromRawData(record.constData() + 4, int(pageSize));
            if (!ReadAt(file, qint64(page - 1) * pageSize, now.data(), pageSize) || now != original)
                p.pagesChange = true;
            if (page == 1)
                p.firstPage = QByteArray(original.constData(), original.size());
        }
        // A writer whose cache overflowed wrote further headers, each at a
        // sector's start; one begun and not yet synced has no magic.
        offset = ((offset - 1) / sector + 1) * sector;
        char next[28];
        if (offset + sector > journalSize || !ReadAt(journal, offset, next, sizeof next))
            return p;
        if (std::memcmp(next, JournalMagic, 8) != 0)
            return p;
        records = Get32(next + 8);
        nonce = Get32(next + 12);
        offset += sector;
    }
}

// The file's page 1 as the journal's writer wrote it at its commit: the
// change counter one higher and written again where it says for which
// counter the library's version stands; the fixed part of the header as it
// was. In a file this program made the user version is its mark and never
// changes; another program may raise its own in any commit.
bool WrittenByItsCommit(const QByteArray& now, const QByteArray& before)
{
    const char* n = now.constData();
    const char* b = before.constData();
    const bool marked = Get32(b + 68) == ProgramFileId;
    return std::memcmp(n, b, 24) == 0 && std::memcmp(n + 44, b + 44, 16) == 0 &&
           (!marked || std::memcmp(n + 60, b + 60, 4) == 0) && std::memcmp(n + 64, b + 64, 28) == 0 &&
           Get32(n + 24) == Get32(b + 24) + 1 && Get32(n + 92) == Get32(n + 24);
}

// True when the journal is the file's own or changes nothing in it.
bool PlaysIntoItsOwn(int file, const struct stat& fileStat, int journal, const struct stat& journalStat)
{
    char header[100] = {};
    const bool database = ReadAt(file, 0, header, sizeof header) && std::memcmp(header, DatabaseMagic, 16) == 0;
    quint32 filePageSize = 0;
    if (database) {
        filePageSize = (quint32(static_cast<unsigned char>(header[16])) << 8) | static_cast<unsigned char>(header[17]);
        if (filePageSize == 1)
            filePageSize = 65536;
    }
    const Playback p = ReadPlayback(journal, journalStat.st_size, file, filePageSize);
    if (!p.header)
        return true;  // nothing is played
    const qint64 size = fileStat.st_size;
    const qint64 cutTo = qint64(p.originalPages) * p.pageSize;
    const bool sizeChanges = size > cutTo || size + p.pageSize <= cutTo;
    if (!p.pagesChange && !sizeChanges)
        return true;
    // A file's own writer never shrinks it below its size at the start (no
    // vacuum runs here), nor changes its page size.
    if (!database || filePageSize != p.pageSize || size < cutTo)
        return false;
    if (!p.firstPage.isEmpty()) {
        // What the file is: its first page, with the mark of its own that
        // every file this program makes carries there, and the count of its
        // commits. The journal's writer either had not written it yet or
        // wrote it in its commit; however long the syncs in between took.
        QByteArray first(int(p.pageSize), '\0');
        return ReadAt(file, 0, first.data(), p.pageSize) &&
               (first == p.firstPage || WrittenByItsCommit(first, p.firstPage));
    }
    // Only a writer whose cache overflowed (or that did not sync) leaves a
    // journal without the first page: it had not got as far as changing it.
    // The file's header then still gives the size the journal started from,
    // where that size is valid (written with the change counter it stands for).
    return Get32(header + 92) != Get32(header + 24) || Get32(header + 28) == p.originalPages;
}

std::mutex& QueueLock()
{
    static std::mutex m;
    return m;
}

std::vector<SetAside>& Queue()
{
    static std::vector<SetAside> q;
    return q;
}

// Renames the journal beside the file under a free name that says it is
// not the file's; 0 with *aside, or the system's error.
int RenameAside(const QString& journal, QString* aside)
{
    int error = EEXIST;
    for (int n = 1; n <= 100 && error == EEXIST; ++n) {
        *aside = journal + QLatin1String(SetAsideSuffix) + (n == 1 ? QString() : QStringLiteral("-%1").arg(n));
        error = fileplace::PlaceAsNew(journal, *aside);
    }
    return error;
}

}  // namespace

Judgement Judge(const QString& path, int busyTimeoutMs)
{
    const QByteArray name = QFile::encodeName(path);
    const QByteArray journalName = name + "-journal";
    struct stat journalStat {};
    if (::lstat(journalName.constData(), &journalStat) != 0)
        return {};
    if (!S_ISREG(journalStat.st_mode)) {
        // SQLite takes whatever bears the name for a journal to play, follows
        // no link to it, and waits without end to read a named pipe: the
        // file is not opened while that stays there.
        struct stat reached {};
        if (::stat(journalName.constData(), &reached) != 0 || (S_ISREG(reached.st_mode) && reached.st_size == 0))
            return {};  // a link to nothing (or to nothing to play): SQLite finds no journal
        const QString what = S_ISLNK(journalStat.st_mode)  ? QStringLiteral("a link")
                             : S_ISDIR(journalStat.st_mode) ? QStringLiteral("a folder")
                             : S_ISFIFO(journalStat.st_mode) ? QStringLiteral("a named pipe")
                                                            : QStringLiteral("a device or socket");
        Judgement j;
        j.verdict = Verdict::Stays;
        j.reason = QStringLiteral("\"%1\" beside it is %2, not a file, and the database keeps its journal under "
                                  "that name: it can be opened once that is moved away.")
                       .arg(QFileInfo(QFile::decodeName(journalName)).fileName(), what);
        return j;
    }
    if (journalStat.st_size == 0)
        return {};
    // A live writer, of this process or another, holds its journal open.
    if (filelocks::HeldOpen(journalName))
        return {};
    const int file = ::open(name.constData(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0)
        return {};  // nothing is played into a file that cannot be written here
    struct stat fileStat {};
    if (::fstat(file, &fileStat) != 0 || !S_ISREG(fileStat.st_mode)) {
        ::close(file);
        return {};
    }
    // Held as SQLite holds a file it rolls back: no connection begins
    // reading or writing it meanwhile.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const int error = filelocks::Lock(file, F_WRLCK, filelocks::PendingByte, filelocks::LockedBytes);
        if (error == 0 || (error != EAGAIN && error != EACCES))
            break;  // held, or a file system without locks: nobody can be asked
        if (waited.elapsed() >= busyTimeoutMs) {
            ::close(file);
            return {};  // a live connection: no journal of it is left
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Judgement j;
    const int journal = ::open(journalName.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    char first = 0;
    // Gone meanwhile (rolled back by the one who held it), or all zero at
    // its start (a journal SQLite keeps and has ended): nothing to play.
    if (journal >= 0 && ::fstat(journal, &journalStat) == 0 && S_ISREG(journalStat.st_mode) &&
        ReadAt(journal, 0, &first, 1) && first != 0 && ::fstat(file, &fileStat) == 0) {
        if (PlaysIntoItsOwn(file, fileStat, journal, journalStat)) {
            j.verdict = Verdict::Plays;
        } else {
            const QString journalPath = QFile::decodeName(journalName);
            QString aside;
            if (const int error = RenameAside(journalPath, &aside)) {
                j.verdict = Verdict::Stays;
                j.reason = QStringLiteral("\"%1\" beside it was left by a program that ended while writing to this "
                                          "name, but the file has been replaced or changed since, and the journal "
                                          "cannot be set aside here: %2")
                               .arg(QFileInfo(journalPath).fileName(), SystemErrorText(error));
            } else {
                j.verdict = Verdict::SetAside;
                j.aside = aside;
                std::lock_guard<std::mutex> hold(QueueLock());
                Queue().push_back({path, aside});
            }
        }
    }
    if (journal >= 0)
        ::close(journal);
    ::close(file);
    return j;
}

std::vector<SetAside> TakeSetAside()
{
    std::lock_guard<std::mutex> hold(QueueLock());
    std::vector<SetAside> taken;
    taken.swap(Queue());
    return taken;
}

QString SetAsideText(const SetAside& s)
{
    const QChar CR(13);
    return QStringLiteral("A program ended while writing to this name, but the file has been replaced or changed "
                          "since, so its unfinished changes were not played into it and now lie beside it as \"%1\". "
                          "Put beside the file they were written for, under that file's name followed by "
                          "\"-journal\", they are played into it when it is next opened.")
               .arg(QFileInfo(s.aside).fileName()) +
           CR + CR + QDir::toNativeSeparators(s.file);
}

void TellSetAside(const QString& title)
{
    for (const SetAside& s : TakeSetAside())
        dialogs().message(title, SetAsideText(s));
}

}  // namespace leftjournal
