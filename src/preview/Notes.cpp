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
#include <cstring>
#include <sys/stat.h>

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

void StoreNotes(const QString& text)
{
    G.print.note = text;
    G.print.noteFile.clear();
}

NotesTarget ShownResultTarget()
{
    NotesTarget t;
    if (G.modeState.mode == 0 || (G.display.displayFromFile != 1 && G.ui.emcRunning == 0))
        return t;
    const QString path = MeasurementFilePath();
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return t;
    t.path = path;
    t.device = quint64(st.st_dev);
    t.inode = quint64(st.st_ino);
    return t;
}

bool WriteNotesInto(const NotesTarget& target)
{
    if (target.path.isEmpty())
        return true;
    if (G.ui.emcRunning != 0 && target.path == MeasurementFilePath())
        return true;
    auto fail = [&](const QString& reason) {
        dialogs().message(QStringLiteral("Notes"),
                          QStringLiteral("The notes could not be written into the measurement file:") +
                              QChar(13) + QChar(13) + target.path + QChar(13) + QChar(13) + reason);
        return false;
    };
    struct stat st {};
    if (::stat(QFile::encodeName(target.path).constData(), &st) != 0)
        return fail(SystemErrorText(errno));
    if (quint64(st.st_dev) != target.device || quint64(st.st_ino) != target.inode)
        return fail(QStringLiteral("another file has taken its place since its notes were shown"));
    // The owner's cleared write bit marks a result as final, also for an
    // administrator whose access would pass by it.
    const QFileInfo info(target.path);
    if (!info.isWritable() || !(info.permissions() & QFileDevice::WriteOwner))
        return fail(QStringLiteral("the file is write-protected"));

    MeasurementFileWriter w;
    QString reason;
    if (!w.open(target.path, &reason))
        return fail(reason);
    QSqlDatabase db = w.database();
    QSqlQuery q(db);
    auto failure = [&] {
        const QString system = DatabaseSystemReason(db);
        return system.isEmpty() ? q.lastError().databaseText() : system;
    };
    // The write lock is taken at the start: a transaction that read first
    // could not wait for another writer's commit and would fail at once.
    if (!q.exec(QStringLiteral("begin immediate")))
        return fail(failure());
    q.prepare(QStringLiteral("update Settings set note = ?"));
    q.addBindValue(G.print.note.value());
    if (!q.exec())
        reason = failure();
    else if (q.numRowsAffected() < 1)
        reason = QStringLiteral("the file holds no settings row");
    else if (q.exec(QStringLiteral("commit")))
        return true;
    else
        reason = failure();
    q.exec(QStringLiteral("rollback"));
    return fail(reason);
}
