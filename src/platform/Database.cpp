#include "Database.h"
#include "SystemError.h"
#include "FilePlacing.h"
#include "LeftJournal.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QRandomGenerator>
#include <QUrl>
#include <QSqlDriver>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

bool SqliteDriverAvailable()
{
    return QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"));
}

QString NewConnectionName(const QString& prefix)
{
    static std::atomic<int> counter{0};
    return prefix + QLatin1Char('-') + QString::number(++counter);
}

namespace {

// The first bytes of a database file: its magic text, and at 18 and 19 the
// write and read versions, 2 for a database in write-ahead-log mode.
QByteArray FileHeader(const QString& path)
{
    // Opened without waiting: a named pipe at the name has no writer to wait for.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return QByteArray();
    QByteArray header(20, '\0');
    const ssize_t n = ::read(fd, header.data(), header.size());
    ::close(fd);
    header.resize(n > 0 ? int(n) : 0);
    return header;
}

bool IsWalDatabase(const QString& path)
{
    const QByteArray h = FileHeader(path);
    return h.size() == 20 && h.startsWith(QByteArray("SQLite format 3\0", 16)) && h[18] == 2 && h[19] == 2;
}

// Opens the connection on the file with the URI query given and proves it
// is a database by touching its schema; false with the failure otherwise.
bool OpenAndProbe(QSqlDatabase& db, const QFileInfo& info, const QString& query, int busyTimeoutMs,
                  DatabaseFailure* failure, QString* error)
{
    QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
    url.setQuery(query);
    db.setDatabaseName(url.toString(QUrl::FullyEncoded));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    if (!db.open()) {
        *error = db.lastError().text();
        return false;
    }
    // SQLite opens anything lazily; touching the schema proves it is a database.
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("select count(*) from sqlite_master")))
        return true;
    *failure = LastDatabaseFailure(db);
    *error = q.lastError().text();
    q.finish();
    db.close();
    return false;
}

// A writer that ended within a transaction (killed, or the machine went down)
// leaves its rollback journal beside the file, and a reader may not undo it.
// A read-write connection does, under the database's write lock: the file is
// then its last committed state again. False with the user's words where it
// cannot be done here.
bool RollBackLeftJournal(const QFileInfo& info, int busyTimeoutMs, QString* why)
{
    const QString journal = info.fileName() + QStringLiteral("-journal");
    const QString head = QStringLiteral("A program ended while it was writing this file, and its unfinished "
                                        "changes wait in \"%1\" beside it. ")
                             .arg(journal);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const QByteArray file = QFile::encodeName(info.absoluteFilePath());
    if (::access(folder.constData(), W_OK) != 0 || ::access(file.constData(), W_OK) != 0) {
        *why = head + QStringLiteral("They can only be undone where the file and its folder can be written (%1): "
                                     "copy both files into such a folder and load the file from there.")
                          .arg(SystemErrorText(errno));
        return false;
    }
    const QString connection = NewConnectionName(QStringLiteral("rollback"));
    bool done = false;
    QString reason;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        DatabaseFailure failure;
        if (OpenAndProbe(db, info, QStringLiteral("mode=rw"), busyTimeoutMs, &failure, &reason)) {
            QSqlQuery q(db);
            done = q.exec(QStringLiteral("begin immediate")) && q.exec(QStringLiteral("commit"));
            if (!done)
                reason = q.lastError().text();
            q.finish();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    if (!done)
        *why = head + QStringLiteral("They could not be undone: ") + reason;
    return done;
}

}  // namespace

bool IsDatabaseFile(const QString& path)
{
    return FileHeader(path).startsWith(QByteArray("SQLite format 3\0", 16));
}

bool OpenDatabaseFile(const QString& path, const QString& connection, DbMode mode,
                      QString* error, bool* inUse, int busyTimeoutMs)
{
    if (inUse)
        *inUse = false;
    CloseDatabase(connection);
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || !info.isFile()) {
        if (error)
            *error = QStringLiteral("File not found");
        return false;
    }
    // The first connection plays a journal left beside the file into it:
    // only the file's own, never one another file's writer left at its name.
    // SQLite names the journal after the file at the end of the links.
    QStringList names{fileplace::EndOfLinks(info.absoluteFilePath())};
    if (names.first() != info.absoluteFilePath())
        names << info.absoluteFilePath();
    for (const QString& name : names) {
        if (name.isEmpty())
            continue;
        const leftjournal::Judgement j = leftjournal::Judge(name, busyTimeoutMs);
        if (j.verdict == leftjournal::Verdict::Stays) {
            if (error)
                *error = j.reason;
            return false;
        }
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        // A file: URI with mode=rw/ro makes SQLite refuse to create the file.
        const QString query = mode == DbMode::ReadOnly ? QStringLiteral("mode=ro") : QStringLiteral("mode=rw");
        DatabaseFailure failure;
        QString reason;
        bool ok = OpenAndProbe(db, info, query, busyTimeoutMs, &failure, &reason);
        constexpr int ReadOnlyCode = 8, CantOpen = 14;  // SQLITE_READONLY, SQLITE_CANTOPEN
        constexpr int ReadOnlyRollback = ReadOnlyCode | (3 << 8);  // SQLITE_READONLY_ROLLBACK
        if (!ok && mode == DbMode::ReadOnly && failure.code == ReadOnlyRollback) {
            QString why;
            if (RollBackLeftJournal(info, busyTimeoutMs, &why)) {
                failure = DatabaseFailure{};
                ok = OpenAndProbe(db, info, query, busyTimeoutMs, &failure, &reason);
            } else {
                reason = why;
                failure = DatabaseFailure{};
            }
        }
        const int primary = failure.code & 0xff;
        if (!ok && mode == DbMode::ReadOnly && (primary == ReadOnlyCode || primary == CantOpen) &&
            IsWalDatabase(info.absoluteFilePath())) {
            // Its shared-memory index cannot be made beside it. With no changes
            // waiting in its log the file alone is the whole database, and
            // SQLite reads it as such when told it does not change.
            const QFileInfo wal(info.absoluteFilePath() + QStringLiteral("-wal"));
            if (!wal.exists() || wal.size() == 0) {
                ok = OpenAndProbe(db, info, QStringLiteral("mode=ro&immutable=1"), busyTimeoutMs, &failure, &reason);
            } else {
                const QByteArray folder = QFile::encodeName(info.absolutePath());
                const QString why = ::access(folder.constData(), W_OK) != 0 ? SystemErrorText(errno) : failure.message;
                reason = QStringLiteral("Its latest changes wait in \"%1\", which can only be read where its folder "
                                        "can be written (%2).")
                             .arg(wal.fileName(), why);
                failure = DatabaseFailure{};
            }
        }
        if (!ok) {
            const bool locked = DatabaseInUse(failure);
            if (inUse)
                *inUse = locked;
            if (error)
                *error = locked && !failure.message.isEmpty() ? failure.message : reason;
        }
        if (ok)
            return true;
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return false;
}

bool SettleDatabase(const QString& path, int busyTimeoutMs)
{
    // The first read of a connection that may write undoes a journal whose
    // writer is gone, and its close writes the log into the file. SQLite
    // plays a journal into whatever file bears the name: a file that is no
    // database is left as it is.
    if (!IsDatabaseFile(path))
        return false;
    const QString connection = NewConnectionName(QStringLiteral("settle"));
    const bool settled = OpenDatabaseFile(path, connection, DbMode::ReadWrite, nullptr, nullptr, busyTimeoutMs);
    CloseDatabase(connection);
    return settled;
}

quint32 NewFileMark()
{
    quint32 mark = 0;
    while (mark == 0)
        mark = QRandomGenerator::system()->generate();
    return mark;
}

bool SetFileMark(const QSqlDatabase& db, quint32 mark, QString* error)
{
    // SQLite keeps the field as a signed number.
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("pragma application_id = %1").arg(qint32(ProgramFileId))) &&
        q.exec(QStringLiteral("pragma user_version = %1").arg(qint32(mark))))
        return true;
    if (error)
        *error = q.lastError().databaseText();
    return false;
}

quint32 FileMarkOf(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("pragma user_version")) && q.next() ? quint32(q.value(0).toLongLong()) : 0;
}

void CloseDatabase(const QString& connection)
{
    if (connection.isEmpty() || !QSqlDatabase::contains(connection))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

bool HasTable(const QSqlDatabase& db, const QString& table)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select 1 from sqlite_master where type='table' and lower(name)=lower(?)"));
    q.addBindValue(table);
    return q.exec() && q.next();
}

namespace {

// SQLite calls that Qt does not pass on, asked of the library that the driver
// has loaded, and only of that one: a driver with its own copy leaves the
// engine's words as Qt gives them.
struct SqliteCalls {
    int (*extendedErrcode)(void*) = nullptr;
    int (*systemErrno)(void*) = nullptr;
    const char* (*errmsg)(void*) = nullptr;
};

const SqliteCalls& Sqlite()
{
    static const SqliteCalls calls = [] {
        SqliteCalls c;
        void* lib = dlopen("libsqlite3.so.0", RTLD_LAZY | RTLD_NOLOAD);
        if (!lib)
            return c;
        c.extendedErrcode = reinterpret_cast<int (*)(void*)>(dlsym(lib, "sqlite3_extended_errcode"));
        c.systemErrno = reinterpret_cast<int (*)(void*)>(dlsym(lib, "sqlite3_system_errno"));
        c.errmsg = reinterpret_cast<const char* (*)(void*)>(dlsym(lib, "sqlite3_errmsg"));
        return c;
    }();
    return calls;
}

}  // namespace

DatabaseFailure LastDatabaseFailure(const QSqlDatabase& db)
{
    DatabaseFailure f;
    const QSqlError e = db.lastError();
    f.code = e.nativeErrorCode().toInt();
    f.message = e.databaseText();
    if (!db.isValid() || !db.driver())
        return f;
    const QVariant h = db.driver()->handle();
    void* handle = h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0 ? *static_cast<void* const*>(h.constData())
                                                                         : nullptr;
    if (!handle)
        return f;
    const SqliteCalls& c = Sqlite();
    if (c.extendedErrcode)
        f.code = c.extendedErrcode(handle);
    if (c.systemErrno)
        f.systemErrno = c.systemErrno(handle);
    if (c.errmsg && f.message.isEmpty())
        f.message = QString::fromUtf8(c.errmsg(handle));
    return f;
}

QString DatabaseSystemReason(const QSqlDatabase& db)
{
    const int error = LastDatabaseFailure(db).systemErrno;
    if (error == ENOSPC)
        return QStringLiteral("disk full");
    return error != 0 ? SystemErrorText(error) : QString();
}

bool DatabaseInUse(const DatabaseFailure& failure)
{
    constexpr int Busy = 5, Locked = 6;  // SQLITE_BUSY, SQLITE_LOCKED
    return (failure.code & 0xff) == Busy || (failure.code & 0xff) == Locked;
}
