#include "Notes.h"

#include "PrintSettings.h"
#include "core/State.h"
#include "files/MeasurementFile.h"
#include "platform/Dialogs.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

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
}

bool ShowsEmcResultFile()
{
    if (G.modeState.mode == 0 || G.display.displayFromFile != 1 || G.ui.emcRunning != 0)
        return false;
    const QString path = MeasurementFilePath();
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    MeasurementFileReader reader;
    if (!reader.open(path))
        return false;
    return reader.settings().value(QStringLiteral("vernr")).toInt() == MeasurementFormat::VersionEmc;
}

bool WriteNotesToShownResult()
{
    // A result file is written while its run goes on and cannot be saved
    // afterwards: without this the notes for it would end with the program.
    if (!ShowsEmcResultFile())
        return true;
    const QString path = MeasurementFilePath();
    auto fail = [&](const QString& reason) {
        dialogs().message(QStringLiteral("Notes"),
                          QStringLiteral("The notes could not be written into the measurement file:") +
                              QChar(13) + QChar(13) + path + QChar(13) + QChar(13) + reason);
        return false;
    };
    // Renaming over the file would pass by its write protection (and its
    // owner's cleared write bit, which even an administrator's access ignores).
    const QFileInfo info(path);
    if (!info.isWritable() || !(info.permissions() & QFileDevice::WriteOwner))
        return fail(QStringLiteral("the file is write-protected"));
    const FileWriteResult r = RewriteMeasurementFile(path, [](const QString& copy, QString* reason) {
        MeasurementFileWriter w;
        if (!w.open(copy, reason))
            return false;
        QSqlQuery q(w.database());
        q.prepare(QStringLiteral("update Settings set note = ?"));
        q.addBindValue(G.print.note.value());
        if (!q.exec()) {
            *reason = q.lastError().databaseText();
            return false;
        }
        return true;
    });
    return r ? true : fail(r.reason);
}
