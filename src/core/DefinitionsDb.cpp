#include "DefinitionsDb.h"


#include "BusyFlag.h"
#include "Hooks.h"
#include "SettingsFile.h"
#include "State.h"
#include "StoredNumber.h"
#include "platform/Database.h"
#include "platform/LeftJournal.h"
#include "platform/Dialogs.h"
#include "platform/FileIdentity.h"
#include "platform/ProgramFolder.h"
#include "platform/SystemError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <cerrno>
#include <cmath>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

const QString title = QStringLiteral("Init Database");
const QChar CR(13);

QString FormatVersion(double v)
{
    return QLocale::system().toString(v, 'f', 2);
}

// Twice the whole-number part of the absolute value; a value that gives no
// 16-bit number leaves the constant as it was.
void TakeConstant(const QSqlRecord& rec, const char* field, int16_t& target)
{
    const int i = rec.indexOf(QLatin1String(field));
    if (i < 0)
        return;
    const auto v = StoredNumber(rec.value(i));
    if (!v)
        return;
    const double twice = 2.0 * std::trunc(std::fabs(*v));
    if (twice > std::numeric_limits<int16_t>::max())
        return;
    target = int16_t(twice);
}

// Every table the program reads or writes; a file without them is no
// definitions database, whatever its version table says.
const char* const programTables[] = {"version", "qpeak",     "test",         "config",   "loshead",
                                     "losdef",  "LimitHead", "limitdef",     "unit",     "knownsignals",
                                     "settings", "MeasureCount"};

bool HasProgramTables(const QSqlDatabase& db)
{
    for (const char* table : programTables)
        if (!HasTable(db, QLatin1String(table)))
            return false;
    return true;
}

// Why the last candidate could not be opened when another program holds it
// locked (the database's own words); empty otherwise.
QString candidateInUse;

// Another program's lock on the definitions database is waited for this
// long at most: the windows read and store on their own thread.
constexpr int BusyTimeoutMs = WindowBusyTimeoutMs;
// Once that lock has been met, statements fail at once for a while instead
// of each waiting for it again: one action of the user meets it once.
constexpr int LockRememberedMs = 1000;
QElapsedTimer lockMet;

void SetBusyTimeout(const QSqlDatabase& db, int ms)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("pragma busy_timeout = %1").arg(ms));
}

// Opens path as a candidate; the caller decides whether it becomes mainDb.
QString OpenCandidate(const QString& path)
{
    const QString name = NewConnectionName(QStringLiteral("mainDb"));
    QString reason;
    bool inUse = false;
    candidateInUse.clear();
    if (!OpenDatabaseFile(path, name, DbMode::ReadWrite, &reason, &inUse, BusyTimeoutMs)) {
        if (inUse)
            candidateInUse = reason;
        return QString();
    }
    if (!HasProgramTables(QSqlDatabase::database(name, false))) {
        CloseDatabase(name);
        return QString();
    }
    return name;
}

// What start-up found wrong with the template (missing, unusable, not
// copied), as a line for the message about the default database.
QString templateProblem;

// Which file a path names: a file put in its place (renamed over it,
// written aside and renamed) is another file, whatever its name.
struct DbFileState {
    bool exists = false;
    FileIdentity id;
    // When the file last changed: a file tried before and found unusable is
    // tried again only once it has changed.
    qint64 changedNs = 0;
    bool operator==(const DbFileState& o) const { return exists == o.exists && (!exists || id == o.id); }
    bool operator!=(const DbFileState& o) const { return !(*this == o); }
    bool sameState(const DbFileState& o) const { return *this == o && changedNs == o.changedNs; }
};

DbFileState StateOf(const QString& path)
{
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    const FileIdentity id = IdentityOf(path);
    if (id.isNull())
        return {};
    return {true, id, qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

// The file the definitions database was opened from, the path it was
// opened by, and the number of files opened so far. The path is watched, not
// mainDbPath: a selection takes the new file before it names it there, and
// its message in between must not make the old one look like a replacement.
DbFileState openedFile;
QString openedPath;
int generation = 0;

void Adopt(const QString& connection, const QString& path)
{
    if (G.db.mainDb != connection)
        CloseDatabase(G.db.mainDb);
    G.db.mainDb = connection;
    openedFile = StateOf(path);
    openedPath = path;
    ++generation;
}

}  // namespace

QSqlDatabase MainDb()
{
    CheckDefinitionsFile();
    if (G.db.mainDb.isEmpty() || !QSqlDatabase::contains(G.db.mainDb))
        return QSqlDatabase();
    QSqlDatabase db = QSqlDatabase::database(G.db.mainDb, false);
    if (lockMet.isValid() && lockMet.elapsed() >= LockRememberedMs) {
        lockMet.invalidate();
        SetBusyTimeout(db, BusyTimeoutMs);
    }
    return db;
}

void DefinitionsLockMet()
{
    if (G.db.mainDb.isEmpty() || !QSqlDatabase::contains(G.db.mainDb))
        return;
    SetBusyTimeout(QSqlDatabase::database(G.db.mainDb, false), 0);
    lockMet.start();
}

bool MainDbOpen()
{
    return MainDb().isOpen();
}

void CloseMainDb()
{
    CloseDatabase(G.db.mainDb);
    G.db.mainDb.clear();
    openedFile = {};
    openedPath.clear();
    ++generation;
}

int DefinitionsGeneration()
{
    return generation;
}

VersionVerdict TestDatabaseVersion(const QSqlDatabase& db)
{
    if (!db.isOpen())
        return VersionVerdict::Unusable;
    float version = 0;
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("select * from version order by versionnr")))
            return VersionVerdict::Unusable;
        bool any = false;
        QVariant last;
        while (q.next()) {
            any = true;
            last = q.record().value(QStringLiteral("versionnr"));
        }
        if (!any)
            return VersionVerdict::Unusable;
        version = float(last.toDouble());
    }
    G.db.databaseVersion = version;
    if (version < 1.0f)
        return VersionVerdict::Refused;

    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (q.exec(QStringLiteral("select * from qpeak")) && q.next()) {
        const QSqlRecord rec = q.record();
        TakeConstant(rec, "tauf-30", G.qp.tauf30);
        TakeConstant(rec, "tauf-1000", G.qp.tauf1000);
        TakeConstant(rec, "tent-30", G.qp.tent30);
        TakeConstant(rec, "tent-1000", G.qp.tent1000);
    }
    return version < CurrentDbVersion ? VersionVerdict::Warned : VersionVerdict::Current;
}

namespace {

// A database another program holds locked is no defect: say so, with the
// database's reason.
QString InUseText(const QString& path)
{
    return QStringLiteral("Database in use by another program ") + CR + CR + path + CR + CR + candidateInUse;
}

QString RefusedText()
{
    return QStringLiteral("Wrong Database-Version: ") + FormatVersion(G.db.databaseVersion) + CR + CR +
           QStringLiteral("Aktuel: ") + FormatVersion(1.1);
}

QString WarningText()
{
    return QStringLiteral("Please use the actual Database-Version: ") + FormatVersion(1.1) +
           QStringLiteral(" your Version: ") + FormatVersion(G.db.databaseVersion) + CR + CR +
           QStringLiteral("You can not use all functions");
}

void ShowRefused()
{
    dialogs().message(title, RefusedText());
}

void ShowWarning()
{
    dialogs().message(title, WarningText());
}

// The sentence that says a database that takes no change is used as it is;
// empty when it can be written.
QString NoChangeCanBeStored(const QString& path)
{
    const QString why = DefinitionsWriteObstacle(path);
    if (why.isEmpty())
        return why;
    return QStringLiteral("No change of the tests, configurations, limit lines, components, known bands or setting "
                          "sets can be stored: ") +
           why + QStringLiteral(".");
}

// The version of the database that was accepted last; a refused or unusable
// candidate must not leave its version behind.
float acceptedVersion = 1.0f;

}  // namespace

namespace {

// Opens path and runs the version test. An accepted (or warned) database
// replaces the one in use; a refused or unusable one is closed again and
// leaves the database, its version and path as they were.
VersionVerdict TryDatabase(const QString& path)
{
    const QString candidate = OpenCandidate(path);
    leftjournal::TellSetAside(title);
    const VersionVerdict v =
        candidate.isEmpty() ? VersionVerdict::Unusable
                            : TestDatabaseVersion(QSqlDatabase::database(candidate, false));
    switch (v) {
    case VersionVerdict::Unusable:
        CloseDatabase(candidate);
        G.db.databaseVersion = acceptedVersion;
        break;
    case VersionVerdict::Refused:
        CloseDatabase(candidate);
        ShowRefused();
        G.db.databaseVersion = acceptedVersion;
        break;
    case VersionVerdict::Warned:
        ShowWarning();
        [[fallthrough]];
    case VersionVerdict::Current:
        Adopt(candidate, path);
        acceptedVersion = G.db.databaseVersion;
        // A database that takes no change is used as it is, and said once.
        if (const QString why = NoChangeCanBeStored(path); !why.isEmpty())
            dialogs().message(title, why + CR + CR + path);
        break;
    }
    return v;
}

// ---- the file at the path -------------------------------------------------------

// Connections of files that were replaced, closed once the event that found
// the replacement is over (a caller may still hold one).
QStringList retiredConnections;
// The unusable file at the path the user has been told of.
bool unusableTold = false;
DbFileState unusableFile;
// A file at the path that could not be opened is tried again after a while.
DbFileState lastTried;
QElapsedTimer lastTry;
bool checking = false;

QString ReplacedReason(const QString& path)
{
    return StateOf(path).exists
               ? QStringLiteral("the definitions database was replaced by another file while the program ran")
               : QStringLiteral("the definitions database was removed while the program ran");
}

// Told after the event that found it, so that no window is refreshed in the
// middle of its own handler.
void TellLater(const QString& text, bool reread)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [text, reread] {
            for (const QString& c : std::exchange(retiredConnections, {}))
                CloseDatabase(c);
            dialogs().notify(title, text);
            if (reread)
                CallHook(Hooks().definitionsReplaced);
        },
        Qt::QueuedConnection);
}

}  // namespace

void RereadDefinitionsLater()
{
    static bool due = false;
    QCoreApplication* app = QCoreApplication::instance();
    if (due || !app)
        return;
    due = true;
    QMetaObject::invokeMethod(
        app,
        [] {
            due = false;
            CallHook(Hooks().definitionsReplaced);
        },
        Qt::QueuedConnection);
}

void CheckDefinitionsFile()
{
    // A run keeps the definitions it started with to its end.
    if (checking || G.ui.emcRunning != 0 || G.db.mainDb.isEmpty() || !openedFile.exists ||
        !QSqlDatabase::contains(G.db.mainDb))
        return;
    const QString path = openedPath;
    const DbFileState now = StateOf(path);
    if (now == openedFile)
        return;
    // A definitions database put there that this program cannot use: its version.
    QString refusedVersion;
    if (now.exists && !(now.sameState(lastTried) && lastTry.isValid() && lastTry.elapsed() < 1000)) {
        lastTried = now;
        lastTry.start();
        checking = true;
        const QString candidate = OpenCandidate(path);
        const VersionVerdict v =
            candidate.isEmpty() ? VersionVerdict::Unusable
                                : TestDatabaseVersion(QSqlDatabase::database(candidate, false));
        checking = false;
        if (v == VersionVerdict::Current || v == VersionVerdict::Warned) {
            retiredConnections << G.db.mainDb;
            G.db.mainDb = candidate;
            openedFile = now;
            ++generation;
            acceptedVersion = G.db.databaseVersion;
            unusableTold = false;
            QString text = QStringLiteral("The definitions database was replaced by another file while the program "
                                          "ran:") +
                           CR + CR + path + CR + CR + QStringLiteral("The program now uses the new file.");
            // As at the start: an older version, or one that takes no change, is said so now.
            if (v == VersionVerdict::Warned)
                text += QString(CR) + CR + WarningText();
            if (const QString why = NoChangeCanBeStored(path); !why.isEmpty())
                text += QString(CR) + CR + why;
            TellLater(text, true);
            return;
        }
        if (v == VersionVerdict::Refused)
            refusedVersion = RefusedText();
        CloseDatabase(candidate);
        G.db.databaseVersion = acceptedVersion;
        if (!candidateInUse.isEmpty())
            return;  // another program holds it: tried again later
    }
    if (unusableTold && unusableFile.sameState(now))
        return;
    unusableTold = true;
    unusableFile = now;
    const QString what =
        !now.exists ? QStringLiteral("The definitions database was removed while the program ran:")
        : refusedVersion.isEmpty()
            ? QStringLiteral("The definitions database was replaced by a file that is no definitions database:")
            : QStringLiteral("The definitions database was replaced by a definitions database of a version the "
                             "program cannot use:");
    TellLater(what + CR + CR + path + CR + CR + (refusedVersion.isEmpty() ? QString() : refusedVersion + CR + CR) +
                  QStringLiteral("The program goes on with the definitions it has read, and no change can be "
                                 "stored until a definitions database is at that place again or another is "
                                 "chosen with \"Database selection\"."),
              false);
}

namespace {

// Why the last write of a definition was refused.
QString refusal;

}  // namespace

bool DefinitionsWriteAllowed(int readGeneration)
{
    refusal.clear();
    const QString path = openedPath;
    if (!MainDb().isOpen()) {
        refusal = QStringLiteral("no definitions database is open");
        return false;
    }
    if (StateOf(path) != openedFile || (readGeneration >= 0 && readGeneration != generation)) {
        refusal = ReplacedReason(path);
        return false;
    }
    // SQLite keeps the pages it has read for as long as the file's change
    // counters stay as they were, and the tables' places for as long as its
    // schema cookie does; a file copied over this one in place may carry the
    // same ones, with its tables elsewhere. The write, and the check of the
    // record it writes, read every page and every table's place from the
    // file as it is now.
    QSqlQuery forget(MainDb());
    forget.exec(QStringLiteral("pragma shrink_memory"));
    forget.exec(QStringLiteral("pragma writable_schema = reset"));
    return true;
}

void NoteDefinitionsRefusal(const QSqlDatabase& db)
{
    const DatabaseFailure f = LastDatabaseFailure(db);
    constexpr int ReadOnlyCode = 8, IoError = 10, Full = 13, CantOpen = 14;  // SQLite's primary codes
    const int primary = f.code & 0xff;
    if (DatabaseInUse(f)) {
        refusal = QStringLiteral("the definitions database is in use by another program");
        DefinitionsLockMet();
    } else if (primary == Full || f.systemErrno == ENOSPC || f.systemErrno == EDQUOT) {
        refusal = QStringLiteral("the disk is full");
    } else if (const QString obstacle = primary == ReadOnlyCode || primary == CantOpen || primary == IoError
                                            ? DefinitionsWriteObstacle(G.paths.mainDbPath.trimmed())
                                            : QString();
               !obstacle.isEmpty()) {
        refusal = obstacle;
    } else {
        const QString words = f.message.isEmpty() ? db.lastError().text() : f.message;
        refusal = QStringLiteral("the definitions database refused it (%1)").arg(words);
    }
}

void NoteDefinitionsRefusal(const QString& reason)
{
    refusal = reason;
}

QString DefinitionsRefusal()
{
    return refusal;
}

void TellDefinitionNotStored(const QString& titleText, const QString& subject, const QString& name)
{
    const QString reason = refusal.isEmpty() ? QStringLiteral("the definitions database refused it") : refusal;
    const QString record =
        name.trimmed().isEmpty() ? QString() : QStringLiteral(" ( ") + name.trimmed() + QStringLiteral(" )");
    dialogs().message(titleText, subject + QStringLiteral(" could not be stored") + record + QStringLiteral(": ") +
                                     reason + QStringLiteral(".") + CR + CR + G.paths.mainDbPath.trimmed());
}

QString DefinitionsWriteObstacle(const QString& path)
{
    const QByteArray file = QFile::encodeName(path);
    if (::access(file.constData(), W_OK) != 0)
        return QStringLiteral("the definitions database cannot be written (%1)").arg(SystemErrorText(errno));
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    if (::access(folder.constData(), W_OK) != 0)
        return QStringLiteral("the folder of the definitions database cannot be written (%1)")
            .arg(SystemErrorText(errno));
    return QString();
}

QString DefinitionsReadFailure(const QSqlDatabase& db)
{
    if (!db.isOpen())
        return QString();
    const DatabaseFailure f = LastDatabaseFailure(db);
    if (DatabaseInUse(f)) {
        DefinitionsLockMet();
        return QStringLiteral("the definitions database is in use by another program");
    }
    return f.message.isEmpty() ? QStringLiteral("the definitions database could not be read") : f.message;
}

void OpenDefinitionsDatabase()
{
    const QString path = G.paths.mainDbPath.trimmed();
    switch (TryDatabase(path)) {
    case VersionVerdict::Unusable: {
        QString text = candidateInUse.isEmpty() ? QStringLiteral("Database defekt or not found ") + CR + CR + path
                                                : InUseText(path);
        // The default database could not be made from the template: say why.
        if (!templateProblem.isEmpty() &&
            QFileInfo(path).absoluteFilePath() == QFileInfo(ProgramFile(DefaultDbName)).absoluteFilePath())
            text += QString(CR) + CR + templateProblem;
        dialogs().message(title, text);
        SelectDatabase();
        break;
    }
    case VersionVerdict::Refused:
        SelectDatabase();
        break;
    default:
        break;
    }
}

void SelectDatabase()
{
    FileDialogSpec spec;
    spec.title = QStringLiteral("Select Database");
    spec.filter = QStringLiteral("Datenbank (*.mdb)");
    spec.initialPath = ProgramFolder();
    spec.defaultSuffix = QStringLiteral("mdb");
    spec.mustExist = true;
    const std::optional<QString> chosen = dialogs().openFile(spec);
    if (!chosen) {
        dialogs().message(QStringLiteral("Select Database"),
                          QStringLiteral("Use default Database ( ") +
                              G.paths.mainDbPath.trimmed() + QStringLiteral(" )"));
        ClearBusy();
        return;
    }
    const QString path = *chosen;
    // The path is kept in the settings file's fixed field: one that does not
    // fit would be cut there and name no database at the next start.
    if (!SettingsTextFits(path, MainDbPathBytes)) {
        dialogs().message(QStringLiteral("Select Database"),
                          QStringLiteral("The path of this database is too long to be kept in the settings "
                                         "(at most %1 bytes):")
                                  .arg(MainDbPathBytes) +
                              CR + CR + path + CR + CR +
                              QStringLiteral("Please choose a database with a shorter path."));
        SelectDatabase();
        return;
    }
    switch (TryDatabase(path)) {
    case VersionVerdict::Unusable:
        dialogs().message(title, candidateInUse.isEmpty()
                                     ? QStringLiteral("Database defekt or a wrong format") + CR + CR + path.trimmed()
                                     : InUseText(path.trimmed()));
        break;
    case VersionVerdict::Refused:
        SelectDatabase();
        return;
    case VersionVerdict::Warned:
    case VersionVerdict::Current:
        G.paths.mainDbPath = path;
        BindDataControls();
        break;
    }
    ClearBusy();
}

bool IsUsableDefinitionsDatabase(const QString& path)
{
    const QString name = NewConnectionName(QStringLiteral("check"));
    if (!OpenDatabaseFile(path, name, DbMode::ReadOnly))
        return false;
    bool usable = false;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        QSqlQuery q(db);
        usable = HasProgramTables(db) && q.exec(QStringLiteral("select versionnr from version")) && q.next();
    }
    CloseDatabase(name);
    return usable;
}

void NoteTemplateProblem(const QString& line)
{
    templateProblem = line;
}

void BindDataControls()
{
    if (Hooks().bindDataControls)
        Hooks().bindDataControls();
}

std::vector<CurvePoint> LimitPoints(int32_t limitnr)
{
    std::vector<CurvePoint> out;
    QSqlDatabase db = MainDb();
    if (!db.isOpen())
        return out;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("select frequency, level_dbmw from limitdef where limitnr = ? order by frequency"));
    q.addBindValue(limitnr);
    if (!q.exec())
        return out;
    while (q.next()) {
        if (q.value(0).isNull() || q.value(1).isNull())
            continue;
        out.push_back({q.value(0).toFloat(), q.value(1).toFloat()});
    }
    return out;
}

QString EmcTestNameFor(const QString& name, QString* unreadable)
{
    QSqlDatabase db = MainDb();
    if (!db.isOpen())
        return {};
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select Name from test order by Name collate nocase"))) {
        if (unreadable)
            *unreadable = DefinitionsReadFailure(db);
        return {};
    }
    const QString wanted = name.trimmed();
    QString first;
    bool any = false;
    while (q.next()) {
        const QString stored = q.value(0).toString();
        if (stored.trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return stored;
        if (!any) {
            first = stored;
            any = true;
        }
    }
    return first;
}
