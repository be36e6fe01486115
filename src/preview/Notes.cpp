#include "Notes.h"
#include "platform/SystemError.h"

#include "PrintSettings.h"
#include "core/State.h"
#include "files/MeasurementFile.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString NotesBoxText()
{
    // The padding stays out of the box: a click into the empty-looking part
    // would put the caret behind 800 blanks, out of sight and past the limit.
    QString text = WithoutTrailingBlanks(G.print.note.value());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

QString BoxTextToNotes(const QString& boxText)
{
    QString text = boxText;
    // A lone CR read from a file stays as it is; a line of the box ends in LF.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QChar(10), QStringLiteral("\r\n"));
    return text;
}

void StoreNotes(const QString& text, const FileIdentity& shownFor)
{
    G.print.note = text;
    if (!shownFor.isNull())
        G.print.noteFile = shownFor;
}

FileIdentity ShownResultTarget()
{
    if (G.modeState.mode == 0 || (G.display.displayFromFile != 1 && G.ui.emcRunning == 0))
        return {};
    const FileIdentity& shown = G.paths.measFileIdentity;
    return shown.path == MeasurementFilePath() ? shown : FileIdentity{};
}

namespace {

// Why the folder of path cannot take the files the database writes beside
// it; empty when it can.
QString FolderRefusal(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK, AT_EACCESS) == 0)
        return QString();
    const int error = errno;
    return QStringLiteral("its folder cannot be written, and the database keeps its journal there while it writes: ") +
           SystemErrorText(error);
}

// A refusal of the database in the program's words, with its reason: the
// engine's own ("attempt to write a readonly database") names neither the
// lock's holder nor the folder it needs for its journal.
QString Refusal(const QSqlDatabase& db, const QString& path, const QString& fallback)
{
    constexpr int Perm = 3, ReadOnly = 8, CantOpen = 14;  // SQLITE_PERM, _READONLY, _CANTOPEN
    const DatabaseFailure f = LastDatabaseFailure(db);
    if (DatabaseInUse(f))
        return QStringLiteral("it is in use by another program: ") + f.message;
    const int primary = f.code & 0xff;
    if (primary == Perm || primary == ReadOnly || primary == CantOpen) {
        if (const QString folder = FolderRefusal(path); !folder.isEmpty())
            return folder;
    }
    const QString system = DatabaseSystemReason(db);
    if (!system.isEmpty())
        return system;
    return f.message.isEmpty() ? fallback : f.message;
}

// One UPDATE in a transaction; empty when done, else the reason.
QString UpdateNote(const QSqlDatabase& db, const FileIdentity& target)
{
    QSqlQuery q(db);
    // The write lock is taken at the start: a transaction that read first
    // could not wait for another writer's commit and would fail at once.
    if (!q.exec(QStringLiteral("begin immediate")))
        return Refusal(db, target.path, q.lastError().databaseText());
    // Under the lock again: a file put at its path (or copied over it)
    // between the first check and the opening must not be the one written.
    QString reason = ResultLostReason(target, &db);
    if (reason.isEmpty()) {
        q.prepare(QStringLiteral("update Settings set note = ?"));
        q.addBindValue(G.print.note.value());
        if (!q.exec())
            reason = Refusal(db, target.path, q.lastError().databaseText());
        else if (q.numRowsAffected() < 1)
            reason = QStringLiteral("the file holds no settings row");
        else if (q.exec(QStringLiteral("commit")))
            return QString();
        else
            reason = Refusal(db, target.path, q.lastError().databaseText());
    }
    q.exec(QStringLiteral("rollback"));
    return reason;
}

}  // namespace

bool WriteNotesInto(const FileIdentity& target)
{
    if (target.isNull())
        return true;
    if (G.ui.emcRunning != 0 && target == G.paths.measFileIdentity)
        return true;
    auto fail = [&](const QString& reason) {
        dialogs().message(QStringLiteral("Notes"),
                          QStringLiteral("The notes could not be written into the measurement file:") +
                              QChar(13) + QChar(13) + target.path + QChar(13) + QChar(13) + reason);
        return false;
    };
    if (const QString gone = ResultLostReason(target); !gone.isEmpty())
        return fail(gone);
    const QByteArray name = QFile::encodeName(target.path);
    // With the rights the writing has; the owner's cleared write bit marks a
    // result as final, also for an administrator whose access would pass by it.
    struct stat st {};
    if (::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) != 0) {
        const int error = errno;
        return fail(error == EACCES || error == EPERM ? QStringLiteral("the file is write-protected")
                                                      : QStringLiteral("the file cannot be written: ") +
                                                            SystemErrorText(error));
    }
    if (::stat(name.constData(), &st) == 0 && !(st.st_mode & S_IWUSR))
        return fail(QStringLiteral("the file is write-protected"));

    const QString conn = NewConnectionName(QStringLiteral("notes"));
    QString reason;
    bool inUse = false;
    // The user waits at "&OK": another program's lock is waited for briefly.
    if (!OpenDatabaseFile(target.path, conn, DbMode::ReadWrite, &reason, &inUse, WindowBusyTimeoutMs)) {
        if (inUse)
            return fail(QStringLiteral("it is in use by another program: ") + reason);
        // A file in write-ahead-log mode is refused already here when its log
        // and index cannot be made beside it.
        const QString folder = FolderRefusal(target.path);
        return fail(folder.isEmpty() ? reason : folder);
    }
    reason = UpdateNote(QSqlDatabase::database(conn, false), target);
    CloseDatabase(conn);
    return reason.isEmpty() || fail(reason);
}
