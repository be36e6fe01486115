#include "Startup.h"
#include "platform/SystemError.h"

#include "DefinitionsDb.h"
#include "SettingsFile.h"
#include "State.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/SerialPort.h"
#include "platform/FilePlacing.h"
#include "platform/TemporaryFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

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

bool CheckProgramFolder()
{
    // Only writing tells: a read-only mount, an ACL or a missing folder all
    // look alike to a check of the rights, and root passes every such check.
    const QString folder = ProgramFolder();
    QByteArray probe = QFile::encodeName(folder + QStringLiteral("/.rk720n-write-test-XXXXXX"));
    const int fd = ::mkstemp(probe.data());
    if (fd >= 0) {
        ::close(fd);
        ::unlink(probe.constData());
        return true;
    }
    const int error = errno;
    const QChar CR(13);
    dialogs().message(QStringLiteral("Program folder"),
                      QStringLiteral("The program folder cannot be written:") + CR + CR +
                          QDir::toNativeSeparators(folder) + CR + CR + DiskAwareErrorText(error) + CR + CR +
                          QStringLiteral("The definitions database, the settings and the automatic storage are "
                                         "kept there. Set the environment variable RK720N_HOME to a folder "
                                         "that you can write, with the template database \"") +
                          TemplateDbName + QStringLiteral("\" in it, and start the program again."),
                      MsgButtons::Ok, MsgIcon::Critical);
    return false;
}

namespace {

enum class Copy { Made, MadeElsewhere, Failed };

// The template copied whole under a temporary name beside the default
// database, which then takes the name as a new file: no half copy ever bears
// it, and nothing that an earlier default database left beside the name (its
// journal) goes into the copy. *reason says why it failed.
Copy CopyTemplate(const QString& templ, const QString& target, QString* reason)
{
    const tempfiles::Claim temp =
        tempfiles::Create(QFileInfo(target).absolutePath(), DefaultDbName, reason, tempfiles::Rights::AsNewFile);
    if (temp.isNull())
        return Copy::Failed;
    {
        EnglishSystemWords english;
        QFile source(templ), copy(temp.path());
        if (!source.open(QIODevice::ReadOnly))
            *reason = source.errorString();
        else if (!copy.open(QIODevice::WriteOnly) || copy.write(source.readAll()) != source.size() ||
                 !copy.flush() || ::fsync(copy.handle()) != 0)
            *reason = copy.errorString();
    }
    // The copy is a file of its own: its mark tells it from every other
    // copy of the template, so no journal of another finds a home in it. A
    // copy that takes no mark is no database: the check after the copy
    // names the template.
    if (reason->isEmpty()) {
        const QString connection = NewConnectionName(QStringLiteral("template"));
        if (OpenDatabaseFile(temp.path(), connection, DbMode::ReadWrite))
            SetFileMark(QSqlDatabase::database(connection, false), NewFileMark());
        CloseDatabase(connection);
    }
    Copy result = Copy::Failed;
    if (reason->isEmpty()) {
        const int error = fileplace::PlaceDatabase(temp.path(), target, fileplace::Placing::AsNew);
        if (error == 0)
            result = Copy::Made;
        else if (error == EEXIST && FileExists(target))
            result = Copy::MadeElsewhere;  // by another instance starting at the same moment
        else
            *reason = error == EBUSY ? QStringLiteral("another program is still writing the earlier ") +
                                           DefaultDbName + QStringLiteral(", whose journal lies beside its name")
                                     : SystemErrorText(error);
    }
    QFile::remove(temp.path());  // left only where the name was not taken
    return result;
}

}  // namespace

void ProvideDefaultDatabase()
{
    NoteTemplateProblem(QString());
    const QString target = ProgramFile(DefaultDbName);
    // A folder of that name counts as present, as for any entry of that name.
    if (FileExists(target))
        return;
    const QString templ = ProgramFile(TemplateDbName);
    if (!FileExists(templ)) {
        NoteTemplateProblem(QStringLiteral("The template database is missing: ") + templ);
        return;
    }
    // A failed copy is reported by the database step that follows.
    QString why;
    switch (CopyTemplate(templ, target, &why)) {
    case Copy::MadeElsewhere:
        return;
    case Copy::Failed:
        NoteTemplateProblem(QStringLiteral("The template database ") + templ +
                            QStringLiteral(" could not be copied: ") + why);
        return;
    case Copy::Made:
        break;
    }
    QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner);
    // A copy of a broken template holds nothing of the user's: it goes, so
    // the next start copies again, and the database step names the template.
    if (!IsUsableDefinitionsDatabase(target)) {
        QFile::remove(target);
        NoteTemplateProblem(QStringLiteral("The template database is unusable: ") + templ);
    }
}

void InitSharedState()
{
    ZeroSharedState();
    ApplyDefaults();
}

void RemoveLeftoverTemporaryFiles()
{
    tempfiles::RemoveLeftovers(QFileInfo(ProgramFolder()).absoluteFilePath());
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
    // A run whose window is closed from the events it lets run ends as a Stop
    // ends it: the port closed under it is no lost link.
    if (G.ui.emcRunning != 0)
        G.emcRun.stopRequest = 1;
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
