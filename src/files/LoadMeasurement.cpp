#include "LoadMeasurement.h"

#include "FieldValue.h"
#include "MeasurementFile.h"
#include "core/DefinitionsDb.h"
#include "core/Hooks.h"
#include "core/Startup.h"
#include "core/State.h"
#include "link/Commands.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/LeftJournal.h"
#include "platform/SystemError.h"
#include "platform/TemporaryFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

using namespace fieldvalue;

namespace {

const QChar CR(13);
const QString Title = QStringLiteral("Select Measurement");

enum Version : unsigned { V100 = 1, V101 = 2, V102 = 4, All = V100 | V101 | V102 };

struct LoadField {
    const char* name;
    unsigned versions;
    std::function<bool(const QVariant&)> take;
};

// The fields of the Settings row after Mode, in the order they are read,
// with the versions that carry each.
const std::vector<LoadField>& LoadFields()
{
    static const std::vector<LoadField> f = {
        {"dat", All, [](const QVariant& v) { return Take(v, G.traces.dat); }},
        {"centerfreq", All, [](const QVariant& v) { return Take(v, G.analyzer.centerfreq); }},
        {"reflevel", All, [](const QVariant& v) { return Take(v, G.analyzer.reflevel); }},
        {"attenuator", All, [](const QVariant& v) { return Take(v, G.analyzer.attenuator); }},
        {"bandwith", All, [](const QVariant& v) { return Take(v, G.analyzer.bandwith); }},
        {"videofilter", All, [](const QVariant& v) { return Take(v, G.analyzer.videofilter); }},
        {"span", All, [](const QVariant& v) { return Take(v, G.analyzer.span); }},
        {"unit", All, [](const QVariant& v) { return Take(v, G.analyzer.unitName); }},
        {"correctionon", All, [](const QVariant& v) { return Take(v, G.workplace.correctionon); }},
        {"configname", All, [](const QVariant& v) { return Take(v, G.workplace.configname); }},
        {"readmode", All, [](const QVariant& v) { return Take(v, G.analyzer.readmode); }},
        {"viewsample", All, [](const QVariant& v) { return Take(v, G.view.viewsample); }},
        {"viewaverage", All, [](const QVariant& v) { return Take(v, G.view.viewaverage); }},
        {"viewmaxhold", All, [](const QVariant& v) { return Take(v, G.view.viewmaxhold); }},
        {"viewb", All, [](const QVariant& v) { return Take(v, G.view.viewb); }},
        {"viewab", V100, [](const QVariant& v) { return Take(v, G.view.viewab); }},
        {"viewqpeak", All, [](const QVariant& v) { return Take(v, G.view.viewqpeak); }},
        {"viewlimitmax", All, [](const QVariant& v) { return Take(v, G.view.viewlimitmax); }},
        {"viewlimitave", All, [](const QVariant& v) { return Take(v, G.view.viewlimitave); }},
        {"averagename", All, [](const QVariant& v) { return Take(v, G.limits.averagename); }},
        {"maxholdname", All, [](const QVariant& v) { return Take(v, G.limits.maxholdname); }},
        {"tgon", All, [](const QVariant& v) { return Take(v, G.analyzer.tgon); }},
        {"tglevel", All, [](const QVariant& v) { return Take(v, G.analyzer.tglevel); }},
        {"lmaxdist", All, [](const QVariant& v) { return Take(v, G.limits.lmaxdist); }},
        {"lavedist", All, [](const QVariant& v) { return Take(v, G.limits.lavedist); }},
        {"configdist", All, [](const QVariant& v) { return Take(v, G.workplace.configdist); }},
        {"lmaxlog", All, [](const QVariant& v) { return TakeFlag(v, G.limits.lmaxlog); }},
        {"lavelog", All, [](const QVariant& v) { return TakeFlag(v, G.limits.lavelog); }},
        {"grafikmin", All, [](const QVariant& v) { return Take(v, G.scale.grafikmin); }},
        {"grafikmax", All, [](const QVariant& v) { return Take(v, G.scale.grafikmax); }},
        {"headline", All, [](const QVariant& v) { return Take(v, G.print.headline); }},
        {"note", All,
         [](const QVariant& v) {
             if (!v.isValid() || v.isNull())
                 return false;
             G.print.note = v.toString().trimmed();
             return true;
         }},
        {"ambient", V101 | V102, [](const QVariant& v) { return Take(v, G.emcTest.ambient); }},
        {"viewambi", V102, [](const QVariant& v) { return Take(v, G.ambient.viewambi); }},
        {"viewambih", V102, [](const QVariant& v) { return Take(v, G.ambient.viewambih); }},
        {"viewambiv", V102, [](const QVariant& v) { return Take(v, G.ambient.viewambiv); }},
        {"calcambi", V102, [](const QVariant& v) { return Take(v, G.ambient.calcambi); }},
        {"ambidist", V102, [](const QVariant& v) { return Take(v, G.ambient.ambidist); }},
    };
    return f;
}

unsigned VersionOf(const QVariant& v)
{
    const auto n = StoredNumber(v);
    if (!n)
        return 0;
    if (*n == 100)
        return V100;
    if (*n == 101)
        return V101;
    if (*n == 102)
        return V102;
    return 0;
}

// Only the three modes there are; anything else would leave the user
// interface of one mode with the state of another.
bool TakeMode(const QVariant& v)
{
    uint8_t m = 0;
    if (!Take(v, m) || m > 2)
        return false;
    G.modeState.mode = m;
    return true;
}

QString TrimmedRight(QString s)
{
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    return s;
}

// The system's reason why the file cannot be opened for reading; empty when it can.
QString ReadFailure(const QString& path)
{
    // Without waiting for a writer, should a named pipe bear the name.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return SystemErrorText(errno);
    ::close(fd);
    return QString();
}

struct Examined {
    QString problem;
    QVariantMap settings;
    unsigned version = 0;
    std::optional<MeasurementFileReader::FrequencyRange> range;
    QByteArray content;  // what tells this result from another, read with the rest
    bool emptyRun = false;  // the three tables, and nothing in any of them
};

// How many rows the table holds; nothing when it cannot be read.
std::optional<int> RowCount(const QSqlDatabase& db, const QString& table)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!HasTable(db, table) || !q.exec(QStringLiteral("select count(*) from \"%1\"").arg(table)) || !q.next())
        return std::nullopt;
    return q.value(0).toInt();
}

// A run writes its file's header before any result, in one transaction with
// the limit lines: a file of the three tables that holds no row at all is a
// run's that ended before it stored anything.
bool NothingStored(const QSqlDatabase& db)
{
    for (const char* table : {"Settings", "Measurement", "Limitlines"})
        if (RowCount(db, QLatin1String(table)) != std::optional<int>(0))
            return false;
    return true;
}

Examined Examine(const QString& path)
{
    Examined e;
    const QString notAFile = QStringLiteral("This is not a measurement file:") + CR + CR + path;
    MeasurementFileReader r;
    QString reason;
    bool inUse = false;
    if (!path.isEmpty() && !r.open(path, &reason, &inUse) && inUse) {
        // A good file another program holds locked must not be taken for a wrong one.
        e.problem = QStringLiteral("This measurement file is in use by another program:") + CR + CR + path + CR +
                    CR + reason;
        return e;
    }
    // Nor a database, or a file, that cannot be read here: it is told with its reason.
    if (!path.isEmpty() && !r.isOpen()) {
        const QString why = IsDatabaseFile(path) ? reason : ReadFailure(path);
        if (!why.isEmpty()) {
            e.problem = QStringLiteral("This measurement file cannot be read:") + CR + CR + path + CR + CR + why;
            return e;
        }
    }
    // Everything below is read from one state of the file.
    r.beginSnapshot();
    if (path.isEmpty() || !r.isOpen() || !HasTable(r.database(), QStringLiteral("Settings")) ||
        !HasTable(r.database(), QStringLiteral("Measurement"))) {
        e.problem = notAFile;
        return e;
    }
    e.settings = r.settings();
    if (e.settings.isEmpty()) {
        if (NothingStored(r.database()))
            e.emptyRun = true;
        else
            e.problem = notAFile;
        return e;
    }
    const QVariant vernr = Field(e.settings, "Vernr");
    e.version = VersionOf(vernr);
    if (e.version == 0) {
        e.problem = QStringLiteral("Unknown version of the measurement file ( ") +
                    (vernr.isNull() ? QStringLiteral("empty") : vernr.toString()) + QStringLiteral(" )") + CR +
                    CR + path;
        return e;
    }
    e.range = r.frequencyRange();
    if (!e.range)
        e.problem = notAFile;
    e.content = ResultContentKey(r.database());
    return e;
}

}  // namespace

bool LookUpUnit(const QString& name, QString* unitName, float* unitOffset, QString* unreadable)
{
    QSqlDatabase db = MainDb();
    if (!db.isOpen())
        return false;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select unitname, unitoffset from unit"))) {
        if (unreadable)
            *unreadable = DefinitionsReadFailure(db);
        return false;
    }
    while (q.next()) {
        const QString stored = q.value(0).toString();
        if (stored.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        float offset = 0;
        Take(q.value(1), offset);
        *unitName = stored;
        *unitOffset = offset;
        return true;
    }
    return false;
}

QString MeasurementFileProblem(const QString& path)
{
    return Examine(TrimmedRight(path)).problem;
}

void TellJournalsSetAside()
{
    leftjournal::TellSetAside(Title);
}

bool LoadMeasurementFileAt(const QString& rawPath)
{
    const QString path = TrimmedRight(rawPath);
    // Where the program finds a results folder, it takes away what a save
    // killed there left (never a file another running save still writes).
    if (!path.isEmpty())
        tempfiles::RemoveLeftovers(QFileInfo(path).absolutePath());
    // Taken before the file is read: a file put at its name meanwhile is
    // then told from the one read, never written as if it were that one.
    FileIdentity identity = IdentityOf(path);
    const Examined e = Examine(path);
    TellJournalsSetAside();
    if (!e.problem.isEmpty()) {
        dialogs().message(Title, e.problem);
        return false;
    }
    G.paths.measFilePath = path;
    const auto& h = Hooks();
    if (e.emptyRun) {
        // Nothing to take from it: the mode in use is set up again, which
        // clears the traces, and the file is shown with no point. The notes
        // stay with the result they belong to; an open notes window turns
        // to the file shown, as at every load, so that nothing confirmed
        // there goes into the result shown before.
        if (G.modeState.mode != 0 ? bool(h.switchToEmcMode) : bool(h.switchToNormalMode))
            (G.modeState.mode != 0 ? h.switchToEmcMode : h.switchToNormalMode)();
        else
            EraseTraces();
        G.display.displayFromFile = 1;
        G.paths.measFileIdentity = identity;
        NewShownResult();
        G.traces.pointCount = 0;
        if (h.notesReplaced)
            h.notesReplaced();
        G.ui.redrawRequest = 1;
        dialogs().message(Title, QStringLiteral("The run that made this file was interrupted before it stored "
                                                "anything: the file holds no results.") +
                                     CR + CR + path);
        return true;
    }

    // The mode first: the switch sets up that mode's user interface and
    // clears the traces; every value the file holds then replaces what the
    // switch set.
    TakeMode(Field(e.settings, "Mode"));
    if (G.modeState.mode != 0 ? bool(h.switchToEmcMode) : bool(h.switchToNormalMode))
        (G.modeState.mode != 0 ? h.switchToEmcMode : h.switchToNormalMode)();
    else
        EraseTraces();

    for (const LoadField& f : LoadFields())
        if (f.versions & e.version)
            f.take(Field(e.settings, f.name));

    G.display.displayFromFile = 1;
    // Known by what it holds as well: a file copied over it in place keeps
    // every number the file system gives.
    identity.content = e.content;
    G.paths.measFileIdentity = identity;
    NewShownResult();
    G.print.noteFile = identity;

    // The unit's offset comes from the definitions database, for every mode,
    // so the levels are not shown with the offset of the unit used before.
    const bool emc = G.modeState.mode != 0;
    // Definitions that cannot be read now (another program holds the
    // database) are not missing from it: told once, after the unit.
    QString testUnreadable;
    if (emc) {
        G.emcTest.testName = G.workplace.configname.value();
        // A result whose test is not in this database (deleted since, or
        // measured at another workplace): the tab and "Start" fall back to
        // the first test, which the user must not take for the result's own.
        const QString fileTest = G.workplace.configname.trimmed();
        const QString held = EmcTestNameFor(fileTest, &testUnreadable);
        // The test tab shows, edits and runs the test the file names.
        if (h.selectEmcTest)
            h.selectEmcTest();
        // Under the title of the program's other messages on EMC tests: the file itself loaded well.
        if (testUnreadable.isEmpty() && held.trimmed().compare(fileTest, Qt::CaseInsensitive) != 0)
            dialogs().message(QStringLiteral("EMC - Test"), QStringLiteral("The test of this result ( ") + fileTest +
                                         QStringLiteral(" ) is not in this database.") + CR +
                                         (held.isEmpty() ? QStringLiteral("No EMC test is defined.")
                                                         : QStringLiteral("The EMC test tab now holds the test ( ") +
                                                               held.trimmed() +
                                                               QStringLiteral(" ).")));
    }
    QString unit = G.analyzer.unitName.trimmed();
    const QString fileUnit = unit;
    float offset = 0;
    QString unitUnreadable;
    if (LookUpUnit(unit, &unit, &offset, &unitUnreadable)) {
        G.analyzer.unitName = unit;
        G.analyzer.unitoffset = offset;
    } else {
        G.analyzer.unitName = QStringLiteral("dBmW");
        G.analyzer.unitoffset = 0;
    }
    if (!testUnreadable.isEmpty() || !unitUnreadable.isEmpty()) {
        const QString what = testUnreadable.isEmpty()   ? QStringLiteral("The unit of this result")
                             : unitUnreadable.isEmpty() ? QStringLiteral("The test of this result")
                                                        : QStringLiteral("The test and the unit of this result");
        QString text = what + QStringLiteral(" cannot be looked up: ") +
                       (testUnreadable.isEmpty() ? unitUnreadable : testUnreadable) + QStringLiteral(".") + CR + CR +
                       G.paths.mainDbPath.trimmed();
        if (!unitUnreadable.isEmpty() && fileUnit.compare(QStringLiteral("dBmW"), Qt::CaseInsensitive) != 0)
            text += QString(CR) + CR + QStringLiteral("Its levels are shown in dBmW, not in ") + fileUnit +
                    QStringLiteral(".");
        dialogs().message(Title, text);
    }

    // The switch may have set the mode of the selected test; the file's holds.
    TakeMode(Field(e.settings, "Mode"));

    G.traces.pointCount = e.range->count;
    if (e.range->count > 0) {
        G.scale.startfreq = e.range->lowest;
        G.scale.stopfreq = e.range->highest;
    }
    // Normal mode showed its panels before the file's values were read.
    if (!emc)
        RefreshSettingsPanels();
    if (h.notesReplaced)
        h.notesReplaced();
    G.ui.redrawRequest = 1;
    return true;
}
