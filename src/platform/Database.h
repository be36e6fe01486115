#pragma once
// Opening database files without ever creating one: SQLite would otherwise
// turn a mistyped or missing path into a new empty file.
#include <QSqlDatabase>
#include <QString>

enum class DbMode { ReadWrite, ReadOnly };

// How long a statement waits for another program's lock before it fails.
constexpr int DefaultBusyTimeoutMs = 2000;
// What the window's thread waits for another program's lock at most, where
// the user is waiting (reading, a redraw, storing a definition, the notes).
constexpr int WindowBusyTimeoutMs = 250;

// Opens the existing file at path under the connection name. On failure the
// connection is removed and error says why; *inUse tells a file that is a
// database but that another program holds locked (error is then the
// database's own words, "database is locked"). A reader of a database in
// write-ahead-log mode in a folder it cannot write reads it as it stands
// when its log holds no changes, and is otherwise told why it cannot.
bool OpenDatabaseFile(const QString& path, const QString& connection, DbMode mode,
                      QString* error = nullptr, bool* inUse = nullptr,
                      int busyTimeoutMs = DefaultBusyTimeoutMs);
// True when the file at path begins as an SQLite database does.
bool IsDatabaseFile(const QString& path);
// Brings the database at path to its last committed state where a writer
// that ended inside its transaction left its journal beside it (undone), or
// changes in its log not yet in the file (written in), as SQLite's next
// open would; a live writer's are left to it. False where it cannot be done
// here: not a database, another program holds it, or the file or its folder
// cannot be written.
bool SettleDatabase(const QString& path, int busyTimeoutMs);
// Every database file the program makes carries a number of its own in its
// header, in the user version that SQLite leaves to the application and no
// reader of these files uses: two files of one kind then differ in their
// first page, which every writer's journal holds, and a file is known by
// the file it is. A copy made with cp carries the source's mark; a file made
// by another program (or an earlier version of this one) has none, 0.
// Such a file also carries ProgramFileId as its application id, so that a
// user version another program keeps (and may raise in a commit) is never
// taken for a mark.
constexpr quint32 ProgramFileId = 0x524B3732;  // "RK72"
quint32 NewFileMark();
// Sets the mark of the database open on db, in a transaction of its own or
// in the one under way; false, with the database's words in *error, when it
// could not be written.
bool SetFileMark(const QSqlDatabase& db, quint32 mark, QString* error = nullptr);
// The mark of the file open on db (the file the connection opened, whatever
// bears its name now); 0 for none or when it cannot be read.
quint32 FileMarkOf(const QSqlDatabase& db);
// Closes and removes the connection; a name that is not open is passed over.
void CloseDatabase(const QString& connection);
// True when the SQLite driver can be loaded.
bool SqliteDriverAvailable();
// True when the database has a table of that name (compared without case).
bool HasTable(const QSqlDatabase& db, const QString& table);
// A fresh connection name with the given prefix.
QString NewConnectionName(const QString& prefix);
// What SQLite knows of the last failure on the connection: its extended
// result code, the system's errno of the failed I/O call (0 when none) and its
// own words. Qt passes only part of this on.
struct DatabaseFailure {
    int code = 0;
    int systemErrno = 0;
    QString message;
};
DatabaseFailure LastDatabaseFailure(const QSqlDatabase& db);
// The operating system's reason for the last failed write of the database
// ("disk full", "File too large", ...); empty when there is none to tell.
QString DatabaseSystemReason(const QSqlDatabase& db);
// True when the failure is another connection's lock (busy or locked).
bool DatabaseInUse(const DatabaseFailure& failure);
