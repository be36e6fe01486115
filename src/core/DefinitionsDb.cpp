#include "DefinitionsDb.h"

#include "Busy.h"
#include "Hooks.h"
#include "SettingsFile.h"
#include "State.h"
#include "StoredNumber.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"

#include <QFileInfo>
#include <QLocale>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <cmath>
#include <limits>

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

// Opens path as a candidate; the caller decides whether it becomes mainDb.
QString OpenCandidate(const QString& path)
{
    const QString name = NewConnectionName(QStringLiteral("mainDb"));
    QString reason;
    bool inUse = false;
    candidateInUse.clear();
    if (!OpenDatabaseFile(path, name, DbMode::ReadWrite, &reason, &inUse)) {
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

void Adopt(const QString& connection)
{
    if (G.db.mainDb != connection)
        CloseDatabase(G.db.mainDb);
    G.db.mainDb = connection;
}

}  // namespace

QSqlDatabase MainDb()
{
    if (G.db.mainDb.isEmpty() || !QSqlDatabase::contains(G.db.mainDb))
        return QSqlDatabase();
    return QSqlDatabase::database(G.db.mainDb, false);
}

bool MainDbOpen()
{
    return MainDb().isOpen();
}

void CloseMainDb()
{
    CloseDatabase(G.db.mainDb);
    G.db.mainDb.clear();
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

void ShowRefused()
{
    dialogs().message(title, QStringLiteral("Wrong Database-Version: ") +
                                 FormatVersion(G.db.databaseVersion) + CR + CR +
                                 QStringLiteral("Aktuel: ") + FormatVersion(1.1));
}

void ShowWarning()
{
    dialogs().message(title, QStringLiteral("Please use the actual Database-Version: ") +
                                 FormatVersion(1.1) + QStringLiteral(" your Version: ") +
                                 FormatVersion(G.db.databaseVersion) + CR + CR +
                                 QStringLiteral("You can not use all functions"));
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
        Adopt(candidate);
        acceptedVersion = G.db.databaseVersion;
        break;
    }
    return v;
}

}  // namespace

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

QString EmcTestNameFor(const QString& name)
{
    QSqlDatabase db = MainDb();
    if (!db.isOpen())
        return {};
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select Name from test order by Name collate nocase")))
        return {};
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
