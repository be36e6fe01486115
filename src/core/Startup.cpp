#include "Startup.h"

#include "DefinitionsDb.h"
#include "SettingsFile.h"
#include "State.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/SerialPort.h"
#include "platform/TemporaryFiles.h"

#include <QFile>
#include <QFileInfo>

bool CheckDatabaseRuntime()
{
    if (SqliteDriverAvailable())
        return true;
    // Nothing can be extracted here: name the package and end, never start
    // another program.
    dialogs().message(QStringLiteral("First start"),
                      QStringLiteral("The database driver is missing.") + QChar(13) + QChar(13) +
                          QStringLiteral("Please install the package \"libqt6sql6-sqlite\" and start again."));
    return false;
}

void ProvideDefaultDatabase()
{
    NoteUnusableTemplate(QString());
    // A folder of that name counts as present, as for any entry of that name.
    if (FileExists(ProgramFile(DefaultDbName)))
        return;
    // A failed copy is reported by the database step that follows.
    if (!QFile::copy(ProgramFile(TemplateDbName), ProgramFile(DefaultDbName)))
        return;
    QFile::setPermissions(ProgramFile(DefaultDbName),
                          QFile::permissions(ProgramFile(DefaultDbName)) | QFile::WriteOwner);
    // A copy of a broken template holds nothing of the user's: it goes, so
    // the next start copies again, and the database step names the template.
    if (!IsUsableDefinitionsDatabase(ProgramFile(DefaultDbName))) {
        QFile::remove(ProgramFile(DefaultDbName));
        NoteUnusableTemplate(ProgramFile(TemplateDbName));
    }
}

void InitSharedState()
{
    ZeroSharedState();
    ApplyDefaults();
}

void RemoveLeftoverTemporaryFiles()
{
    const QString program = QFileInfo(ProgramFolder()).absoluteFilePath();
    tempfiles::RemoveLeftovers(program);
    const QString storage = QFileInfo(G.autostore.autostoreBaseName.trimmed() + QStringLiteral(".mes")).absolutePath();
    if (storage != program)
        tempfiles::RemoveLeftovers(storage);
}

void OpenSerialPortAtStartup()
{
    CommPort& port = Comm1();
    port.commPort = G.link.comPort;
    port.setSettings(QStringLiteral("4800,N,8,1"));
    // A port that cannot be opened is not reported here; connecting reopens it.
    if (port.open())
        port.clearInput();
}

void RunShutdown()
{
    SaveDefaultSettings();
    for (auto& curve : G.db.slotCurve)
        curve.clear();
    CloseMainDb();
    CloseDatabase(G.db.viewDb);
    G.db.viewDb.clear();
    CloseDatabase(G.db.measDb);
    G.db.measDb.clear();
    if (Comm1().isOpen())
        Comm1().close();
}

void EraseTraces()
{
    auto& t = G.traces;
    t.pointCount = SweepPoints;
    t.sampleTrace.fill(0);
    t.averageTrace.fill(0);
    t.maxholdTrace.fill(0);
    t.memoryTrace.fill(0);
    t.readFailed = false;
    G.scale.grafikmin = 1000;
    G.scale.grafikmax = -1000;
    G.peak.peakFreq = 0;
    G.peak.peakLevel = -1000;
    G.display.displayFromFile = 0;
    G.ui.redrawRequest = 1;
}
