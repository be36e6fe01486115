#include "Database.h"
#include "SystemError.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QSqlDriver>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>

bool SqliteDriverAvailable()
{
    return QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"));
}

QString NewConnectionName(const QString& prefix)
{
    static std::atomic<int> counter{0};
    return prefix + QLatin1Char('-') + QString::number(++counter);
}

bool OpenDatabaseFile(const QString& path, const QString& connection, DbMode mode,
                      QString* error, bool* inUse)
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
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        // A file: URI with mode=rw/ro makes SQLite refuse to create the file.
        QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
        url.setQuery(mode == DbMode::ReadOnly ? QStringLiteral("mode=ro")
                                              : QStringLiteral("mode=rw"));
        db.setDatabaseName(url.toString(QUrl::FullyEncoded));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=2000"));
        bool ok = db.open();
        if (ok) {
            // SQLite opens anything lazily; touching the schema proves it is a database.
            QSqlQuery q(db);
            ok = q.exec(QStringLiteral("select count(*) from sqlite_master"));
            if (!ok) {
                const DatabaseFailure failure = LastDatabaseFailure(db);
                const bool locked = DatabaseInUse(failure);
                if (inUse)
                    *inUse = locked;
                if (error)
                    *error = locked && !failure.message.isEmpty() ? failure.message : q.lastError().text();
            }
        } else if (error) {
            *error = db.lastError().text();
        }
        if (ok)
            return true;
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return false;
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
