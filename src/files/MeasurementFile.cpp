/*
 * Creates, fills, reads and fingerprints the SQLite measurement files through Qt SQL. A whole file
 * is first built under a temporary name in the target's folder. BuildInto writes the file mark and
 * the three tables, an optional fill callback adds content, and only then is the file placed under
 * its name, either replacing what is there or only where the name is free. Readers and writers
 * each hold one named connection from OpenDatabaseFile and release it in close().
 * ResultContentKey, ResultLostReason and OpenShownResult decide whether the shown file is still
 * the result that was loaded, and two counters make sure a loss is told once per shown result.
 */
#include "MeasurementFile.h"
#include "platform/SystemError.h"

#include "core/StoredNumber.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/FileIdentity.h"
#include "platform/FilePlacing.h"
#include "platform/TemporaryFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStorageInfo>
#include <cmath>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace MeasurementFormat {

// Index c of this list is the name of Column c, because the order follows the enum; the list is
// built once, on the first call.
const QStringList& MeasurementFields()
{
    static const QStringList f = {
        QStringLiteral("Frequency"),      QStringLiteral("Sample_dBmW"),
        QStringLiteral("Average_dBmW"),   QStringLiteral("Maxhold_dBmW"),
        QStringLiteral("QPeak_dBmW"),     QStringLiteral("memory_dBmW"),
        QStringLiteral("Ambient_H_dBmW"), QStringLiteral("Ambient_V_dBmW"),
        QStringLiteral("V_memory_dBmW"),  QStringLiteral("H_memory_dBmW"),
        QStringLiteral("H_Average_dBmW"), QStringLiteral("H_Maxhold_dBmW"),
        QStringLiteral("H_QPeak_dBmW"),   QStringLiteral("V_Average_dBmW"),
        QStringLiteral("V_Maxhold_dBmW"), QStringLiteral("V_QPeak_dBmW")};
    return f;
}

// Built once; ReadLimitLine and writeLimitlines spell these same four names literally in their
// SQL.
const QStringList& LimitlineFields()
{
    static const QStringList f = {QStringLiteral("avefreq"), QStringLiteral("Average_dBmW"),
                                  QStringLiteral("maxfreq"), QStringLiteral("Maxhold_dBmW")};
    return f;
}

namespace {
// One Settings column as CREATE TABLE writes it: the name, then its SQL type text.
struct FieldDef {
    const char* name;
    const char* type;
};
// Singles are REAL, Integers SMALLINT, Bytes TINYINT; texts carry their size.
const FieldDef settingsDefs[] = {
    {"Vernr", "SMALLINT"},       {"dat", "DATETIME"},         {"centerfreq", "REAL"},
    {"reflevel", "REAL"},        {"attenuator", "REAL"},      {"bandwith", "SMALLINT"},
    {"videofilter", "TINYINT"},  {"span", "SMALLINT"},        {"unit", "TEXT(20)"},
    {"correctionon", "TINYINT"}, {"configname", "TEXT(80)"},  {"readmode", "TINYINT"},
    {"viewsample", "TINYINT"},   {"viewaverage", "TINYINT"},  {"viewmaxhold", "TINYINT"},
    {"viewb", "TINYINT"},        {"viewqpeak", "TINYINT"},    {"viewlimitmax", "TINYINT"},
    {"viewlimitave", "TINYINT"}, {"averagename", "TEXT(80)"}, {"maxholdname", "TEXT(80)"},
    {"tgon", "TINYINT"},         {"tglevel", "REAL"},         {"Mode", "TINYINT"},
    {"viewab", "TINYINT"},       {"lmaxdist", "TINYINT"},     {"lavedist", "TINYINT"},
    {"lmaxlog", "BOOLEAN"},      {"lavelog", "BOOLEAN"},      {"configdist", "TINYINT"},
    {"grafikmin", "SMALLINT"},   {"grafikmax", "SMALLINT"},   {"note", "TEXT"},
    {"headline", "TEXT(80)"},    {"Ambient", "TINYINT"},      {"viewambi", "TINYINT"},
    {"viewambih", "TINYINT"},    {"viewambiv", "TINYINT"},    {"calcambi", "TINYINT"},
    {"ambidist", "SMALLINT"}};
}  // namespace

// Built once from settingsDefs in table order; appendSettings walks this list, so its inserted
// columns follow that order.
const QStringList& SettingsFields()
{
    static const QStringList f = [] {
        QStringList l;
        for (const auto& d : settingsDefs)
            l << QString::fromLatin1(d.name);
        return l;
    }();
    return f;
}

}  // namespace MeasurementFormat

using namespace MeasurementFormat;

namespace {

// Double quotes make the engine use mixed-case names such as Sample_dBmW as written; none of the
// names passed here contains a quote, so nothing is escaped.
QString Quoted(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// Gives the three CREATE TABLE statements in the order Measurement, Limitlines, Settings, with
// every column typed. For example the second is CREATE TABLE Limitlines ("avefreq" REAL,
// "Average_dBmW" REAL, "maxfreq" REAL, "Maxhold_dBmW" REAL).
QStringList CreationStatements()
{
    QStringList cols;
    for (const QString& f : MeasurementFields())
        cols << Quoted(f) + QStringLiteral(" REAL");
    QStringList out;
    out << QStringLiteral("CREATE TABLE Measurement (") + cols.join(QStringLiteral(", ")) + QLatin1Char(')');
    cols.clear();
    for (const QString& f : LimitlineFields())
        cols << Quoted(f) + QStringLiteral(" REAL");
    out << QStringLiteral("CREATE TABLE Limitlines (") + cols.join(QStringLiteral(", ")) + QLatin1Char(')');
    cols.clear();
    for (const auto& d : settingsDefs)
        cols << Quoted(QString::fromLatin1(d.name)) + QLatin1Char(' ') + QString::fromLatin1(d.type);
    out << QStringLiteral("CREATE TABLE Settings (") + cols.join(QStringLiteral(", ")) + QLatin1Char(')');
    return out;
}

// The three tables, and the file's mark of its own, in one transaction.
bool BuildInto(const QString& tempPath, quint32 mark, QString* reason)
{
    // The build uses its own connection name, so it shares no connection with the readers or
    // writers of this file.
    const QString conn = NewConnectionName(QStringLiteral("create"));
    bool ok = OpenDatabaseFile(tempPath, conn, DbMode::ReadWrite, reason);
    if (ok) {
        QSqlDatabase db = QSqlDatabase::database(conn, false);
        ok = db.transaction();
        if (!ok)
            *reason = db.lastError().databaseText();
        QString failed;
        // The mark goes in the same transaction as the tables, so a committed file holds either
        // both or neither.
        if (ok && !SetFileMark(db, mark, &failed)) {
            *reason = DatabaseSystemReason(db);
            if (reason->isEmpty())
                *reason = failed;
            ok = false;
        }
        // After any failure the loop breaks at the top of the next pass, so no statement runs once
        // one has failed.
        for (const QString& sql : CreationStatements()) {
            QSqlQuery q(db);
            if (!ok)
                break;
            if (!q.exec(sql)) {
                *reason = DatabaseSystemReason(db);
                if (reason->isEmpty())
                    *reason = q.lastError().databaseText();
                ok = false;
            }
        }
        if (ok && !db.commit()) {
            *reason = DatabaseSystemReason(db);
            if (reason->isEmpty())
                *reason = db.lastError().databaseText();
            ok = false;
        }
    }
    // Runs on every path, including when the file could not be opened.
    CloseDatabase(conn);
    return ok;
}

void RemoveWithJournal(const QString& path)
{
    // Removes the file and any rollback journal, WAL or shared-memory file SQLite left beside it;
    // a file that is not there is passed over.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

// The disk is full rather than the database engine's own words for it.
QString ReasonFor(const QString& folder, const QString& reason)
{
    // Less than 64 KiB (65536 bytes) free counts as a full disk whatever the engine said; 40000
    // bytes free gives "disk full". A negative figure means the size is unknown and does not
    // count.
    const QStorageInfo storage(folder);
    if ((storage.isValid() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() < 64 * 1024) ||
        reason == QLatin1String("database or disk is full"))  // SQLite's words for ENOSPC
        return QStringLiteral("disk full");
    return reason.isEmpty() ? QStringLiteral("unknown error") : reason;
}

mode_t NewFileMode()
{
    // The umask can only be read by setting it, so it is set to 0 and put back at once; a umask of
    // 022 gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

void SyncFolder(const QString& folder)
{
    // Syncing the folder makes the rename that placed the file last; a folder that cannot be
    // opened is passed over.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

QString RightTrimmed(QString s)
{
    // Only trailing spaces go: "a.mes  " becomes "a.mes", while tabs and leading blanks stay.
    while (!s.isEmpty() && s.back() == QLatin1Char(' '))
        s.chop(1);
    return s;
}

// Why a complete file did not take its name, in the user's words.
QString PlacingErrorText(int error)
{
    return error == EBUSY ? QStringLiteral("another program is writing the file of that name at this moment: "
                                           "try again once it is done, or choose another name")
                          : SystemErrorText(error);
}

// A null next means a replacing save. A non-null next means the file may only take a name that is
// free, trying the names next gives in turn.
FileWriteResult WriteWhole(const QString& rawPath, const FillMeasurementFile& fill, const NextFileName* next)
{
    FileWriteResult result;
    const QString path = RightTrimmed(rawPath);
    if (path.isEmpty()) {
        result.badName = true;
        result.reason = QStringLiteral("no file name");
        return result;
    }
    QString reason;
    // A name that is taken is never replaced through a link either; a
    // replacing save replaces the file at the end of the links.
    int loop = 0;
    // A new-file save only makes the path absolute. A replacing save follows the chain of links to
    // its end, and an empty result carries the system error in loop.
    QString targetPath = next ? QFileInfo(path).absoluteFilePath() : fileplace::EndOfLinks(path, &loop);
    if (targetPath.isEmpty()) {
        result.badName = true;
        result.reason = SystemErrorText(loop);
        return result;
    }
    const QFileInfo target(targetPath);
    const QString folder = target.absolutePath();
    // Only a replacing save checks for a folder here.
    if (!next && target.isDir()) {
        result.badName = true;
        result.reason = QStringLiteral("a folder of that name exists");
        return result;
    }
    // Leftovers are cleared before this write's own temporary file is made, so that file is never
    // among them.
    tempfiles::RemoveLeftovers(folder);

    // Held until the file is in place or removed: no other instance takes
    // it for a leftover meanwhile.
    const tempfiles::Claim temp = tempfiles::Create(folder, target.fileName(), &reason);
    const QString tempPath = temp.path();
    // A folder that cannot take the temporary file counts as a bad name.
    if (temp.isNull()) {
        result.badName = true;
        result.reason = reason;
        return result;
    }

    // Each file made is another file, with a mark of its own: a save of a
    // loaded result too, and every store of a series.
    const quint32 mark = NewFileMark();
    bool ok = BuildInto(tempPath, mark, &reason);
    // With no fill the file keeps its three empty tables.
    if (ok && fill)
        ok = fill(tempPath, &reason);
    // Taken of the complete file before it takes its name: a rename keeps it.
    FileIdentity identity = ok ? IdentityOf(tempPath) : FileIdentity{};
    // The mark is set even when no identity could be taken, so the result always carries the
    // file's mark.
    identity.mark = mark;
    if (ok && next) {
        ::chmod(QFile::encodeName(tempPath).constData(), NewFileMode());
        // Tries each name in turn. EEXIST or EBUSY asks next for another name and sets ok again,
        // so "a.mes" taken may lead on to whatever next returns. Any other error ends the loop
        // with ok false.
        for (;;) {
            const int error = fileplace::PlaceDatabase(tempPath, targetPath, fileplace::Placing::AsNew);
            if (error == 0)
                break;
            ok = false;
            reason = PlacingErrorText(error);
            // A name whose journal another program still writes is passed over as a taken one.
            if (error != EEXIST && error != EBUSY)
                break;
            const std::optional<QString> other = (*next)(targetPath);
            // With no name left, taken is set and the reason stays the placing text.
            if (!other) {
                result.taken = true;
                break;
            }
            targetPath = QFileInfo(*other).absoluteFilePath();
            ok = true;
        }
    } else if (ok) {
        struct stat old {};
        // The permission bits of the file being replaced, masked to 07777, pass to the new file; a
        // missing target gives the umask default.
        const mode_t mode = ::stat(QFile::encodeName(targetPath).constData(), &old) == 0
                                ? mode_t(old.st_mode & 07777)
                                : NewFileMode();
        ::chmod(QFile::encodeName(tempPath).constData(), mode);
        // The old file is replaced in one step, and only now; its journal goes with it.
        if (const int error = fileplace::PlaceDatabase(tempPath, targetPath, fileplace::Placing::Replace)) {
            reason = PlacingErrorText(error);
            // Only EBUSY sets inUse, and CreateEmptyMeasurementFile stops retrying on it.
            result.inUse = error == EBUSY;
            ok = false;
        }
    }
    if (!ok) {
        RemoveWithJournal(tempPath);
        // A taken name keeps the placing text, since free disk space is not the reason there.
        result.reason = result.taken ? reason : ReasonFor(folder, reason);
        return result;
    }
    // Once the file is placed, any journal still named after the temporary path is removed.
    QFile::remove(tempPath + QStringLiteral("-journal"));
    SyncFolder(folder);
    result.ok = true;
    result.path = targetPath;
    if (!identity.isNull())
        identity.path = next ? targetPath : path;
    result.identity = identity;
    return result;
}

}  // namespace

QVariant WholeMetres(float m)
{
    // Rounds to the nearest integer under the current rounding mode, usually halves to even: 12.5
    // gives 12, 300 gives an invalid QVariant, and NaN fails both comparisons, so it does too.
    const double r = std::nearbyint(double(m));
    if (!(r >= 0 && r <= 255))
        return QVariant();
    return int(r);
}

// Scans the fields from first on for each column; a missing name leaves -1, and when a name
// appears twice the last match wins.
MeasurementColumns::MeasurementColumns(const QSqlRecord& record, int first)
{
    for (int c = 0; c < ColumnCount; ++c) {
        index[c] = -1;
        for (int i = first; i < record.count(); ++i)
            if (record.fieldName(i).compare(MeasurementFields()[c], Qt::CaseInsensitive) == 0)
                index[c] = i;
    }
}

MeasurementRow MeasurementColumns::read(const QSqlQuery& query) const
{
    MeasurementRow row;
    // Columns not in the record stay empty; StoredSingle decides whether a present value becomes
    // one.
    for (int c = 0; c < ColumnCount; ++c)
        if (index[c] >= 0)
            row.value[c] = StoredSingle(query.value(index[c]));
    return row;
}

QString MeasurementFilePath()
{
    return RightTrimmed(G.paths.measFilePath);
}

bool CreateMeasurementFile()
{
    return CreateMeasurementFileAt(MeasurementFilePath());
}

bool CreateMeasurementFileAt(const QString& rawPath)
{
    return CreateEmptyMeasurementFile(rawPath).ok;
}

FileWriteResult CreateEmptyMeasurementFile(const QString& rawPath)
{
    FileWriteResult r;
    // Tries at most three times, and only retries failures that are neither a bad name nor a file
    // in use.
    for (int attempt = 0; attempt < 3; ++attempt) {
        r = WriteWholeMeasurementFile(rawPath);
        // Its writer has been waited for already.
        if (r.ok || r.badName || r.inUse)
            break;
    }
    return r;
}

FileWriteResult WriteWholeMeasurementFile(const QString& path, const FillMeasurementFile& fill)
{
    return WriteWhole(path, fill, nullptr);
}

FileWriteResult WriteNewMeasurementFile(const QString& path, const FillMeasurementFile& fill,
                                        const NextFileName& next)
{
    // An empty next is swapped for one that offers nothing, so WriteWhole always gets a non-null
    // pointer and stays in new-file mode; a taken name then ends at once with taken.
    const NextFileName none = [](const QString&) { return std::optional<QString>(); };
    return WriteWhole(path, fill, next ? &next : &none);
}

MeasurementFileReader::~MeasurementFileReader()
{
    close();
}

bool MeasurementFileReader::open(const QString& path, QString* error, bool* inUse)
{
    // Any earlier connection is closed first, so a reader holds at most one.
    close();
    const QString conn = NewConnectionName(QStringLiteral("view"));
    // Readers run on the window's thread (a redraw opens the shown file each
    // time): another program's lock is waited for only briefly.
    if (!OpenDatabaseFile(RightTrimmed(path), conn, DbMode::ReadOnly, error, inUse, WindowBusyTimeoutMs))
        return false;
    connection_ = conn;
    return true;
}

void MeasurementFileReader::close()
{
    CloseDatabase(connection_);
    connection_.clear();
}

bool MeasurementFileReader::isOpen() const
{
    // Needs both a name and a connection still registered under it.
    return !connection_.isEmpty() && QSqlDatabase::contains(connection_);
}

QSqlDatabase MeasurementFileReader::database() const
{
    return isOpen() ? QSqlDatabase::database(connection_, false) : QSqlDatabase();
}

QVariantMap MeasurementFileReader::settings() const
{
    QVariantMap out;
    if (!isOpen())
        return out;
    QSqlQuery q(database());
    q.setForwardOnly(true);
    // Only the first Settings row is read.
    if (!q.exec(QStringLiteral("select * from Settings")) || !q.next())
        return out;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        out.insert(rec.fieldName(i).toLower(), rec.value(i));
    return out;
}

std::vector<MeasurementRow> MeasurementFileReader::query(const QString& where,
                                                         const QVariantList& binds, int limit) const
{
    std::vector<MeasurementRow> out;
    if (!isOpen())
        return out;
    QSqlQuery q(database());
    q.setForwardOnly(true);
    // where is inserted as SQL text and binds fill its ? marks in order; a limit of 0 or less
    // reads all. For example rowsFrom(1e6, 10) runs "select * from Measurement where Frequency >=
    // ? order by Frequency limit 10".
    QString sql = QStringLiteral("select * from Measurement");
    if (!where.isEmpty())
        sql += QStringLiteral(" where ") + where;
    sql += QStringLiteral(" order by Frequency");
    if (limit > 0)
        sql += QStringLiteral(" limit ") + QString::number(limit);
    q.prepare(sql);
    for (const QVariant& b : binds)
        q.addBindValue(b);
    if (!q.exec())
        return out;
    // Columns are looked up by name, whatever their case or order in the file.
    const MeasurementColumns columns(q.record());
    // A file with no Frequency column yields no rows.
    if (columns.index[Frequency] < 0)
        return out;
    while (q.next()) {
        const MeasurementRow row = columns.read(q);
        // A row whose frequency gives no value is skipped.
        if (!row.value[Frequency])
            continue;
        out.push_back(row);
    }
    return out;
}

std::vector<MeasurementRow> MeasurementFileReader::rows() const
{
    return query(QString(), {}, 0);
}

std::vector<MeasurementRow> MeasurementFileReader::rowsFrom(double f, int limit) const
{
    return query(QStringLiteral("Frequency >= ?"), {f}, limit);
}

std::vector<CurvePoint> MeasurementFileReader::limitLine(int line) const
{
    return isOpen() ? ReadLimitLine(database(), line) : std::vector<CurvePoint>{};
}

std::vector<CurvePoint> ReadLimitLine(const QSqlDatabase& db, int line)
{
    std::vector<CurvePoint> out;
    const QString freq = line == 1 ? QStringLiteral("maxfreq") : QStringLiteral("avefreq");
    const QString level = line == 1 ? QStringLiteral("Maxhold_dBmW") : QStringLiteral("Average_dBmW");
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Two points at one frequency (a step in the line) keep the order they
    // were written in, for the chart, the report and the run alike.
    if (!q.exec(QStringLiteral("select %1, %2 from Limitlines order by %1, rowid").arg(freq, level)))
        return out;
    while (q.next()) {
        const auto f = StoredSingle(q.value(0));
        const auto l = StoredSingle(q.value(1));
        // A row missing either value gives no point for this line; the other line in the same row
        // is unaffected.
        if (f && l)
            out.push_back({*f, *l});
    }
    return out;
}

std::optional<MeasurementFileReader::FrequencyRange> MeasurementFileReader::frequencyRange() const
{
    if (!isOpen())
        return std::nullopt;
    QSqlQuery q(database());
    q.setForwardOnly(true);
    // The rows the readers skip (a frequency that is empty, text or not a
    // finite single) count for nothing here either.
    if (!q.exec(QStringLiteral("select count(Frequency), min(Frequency), max(Frequency) from Measurement "
                               "where typeof(Frequency) in ('integer', 'real') "
                               "and abs(Frequency) <= 3.4028234663852886e38")) ||
        !q.next())
        return std::nullopt;
    FrequencyRange r;
    // count() counts only the non-null frequencies that pass the filter. With a count of 0, lowest
    // and highest stay 0.
    r.count = q.value(0).toInt();
    if (r.count > 0) {
        const auto lo = StoredSingle(q.value(1));
        const auto hi = StoredSingle(q.value(2));
        // A minimum or maximum that StoredSingle cannot turn into a value makes the whole answer
        // empty.
        if (!lo || !hi)
            return std::nullopt;
        r.lowest = *lo;
        r.highest = *hi;
    }
    return r;
}

MeasurementFileWriter::~MeasurementFileWriter()
{
    close();
}

bool MeasurementFileWriter::open(const QString& path, QString* error)
{
    close();
    const QString conn = NewConnectionName(QStringLiteral("meas"));
    // error_ is always set on failure and only copied out when the caller asked for it.
    if (!OpenDatabaseFile(RightTrimmed(path), conn, DbMode::ReadWrite, &error_)) {
        if (error)
            *error = error_;
        return false;
    }
    connection_ = conn;
    return true;
}

void MeasurementFileWriter::close()
{
    // The prepared insert belongs to this connection, so it is dropped before the connection
    // closes.
    rowInsert_.reset();
    rowColumns_ = 0;
    CloseDatabase(connection_);
    connection_.clear();
}

QSqlDatabase MeasurementFileWriter::database() const
{
    return connection_.isEmpty() ? QSqlDatabase() : QSqlDatabase::database(connection_, false);
}

bool MeasurementFileWriter::failed(const QString& error)
{
    // Prefers the system's reason to the engine text, and always returns false, so callers can
    // write "call() || failed(...)".
    const QString system = DatabaseSystemReason(database());
    error_ = system.isEmpty() ? error : system;
    return false;
}

bool MeasurementFileWriter::begin()
{
    QSqlDatabase db = database();
    return db.transaction() || failed(db.lastError().databaseText());
}

bool MeasurementFileWriter::commit()
{
    QSqlDatabase db = database();
    return db.commit() || failed(db.lastError().databaseText());
}

bool MeasurementFileWriter::appendRow(const MeasurementRow& row)
{
    // Builds a bitmask of the columns present; all 16 fit in 32 bits. Frequency and Average give
    // 0b101 = 5 and the insert "insert into Measurement ("Frequency","Average_dBmW") values
    // (?,?)". A row with no value returns false and leaves error_ unchanged.
    quint32 columns = 0;
    for (int c = 0; c < ColumnCount; ++c)
        if (row.value[c])
            columns |= 1u << c;
    if (columns == 0)
        return false;
    // The statement is prepared again only when the set of filled columns changes.
    if (!rowInsert_ || columns != rowColumns_) {
        QStringList names, marks;
        for (int c = 0; c < ColumnCount; ++c) {
            if (!(columns & (1u << c)))
                continue;
            names << Quoted(MeasurementFields()[c]);
            marks << QStringLiteral("?");
        }
        rowInsert_ = std::make_unique<QSqlQuery>(database());
        rowColumns_ = columns;
        if (!rowInsert_->prepare(QStringLiteral("insert into Measurement (%1) values (%2)")
                                     .arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))))
            return failed(rowInsert_->lastError().databaseText());
    }
    int at = 0;
    // The values are bound in ascending column order, the same order the names were listed in.
    for (int c = 0; c < ColumnCount; ++c)
        if (row.value[c])
            rowInsert_->bindValue(at++, double(*row.value[c]));
    return rowInsert_->exec() || failed(rowInsert_->lastError().databaseText());
}

bool MeasurementFileWriter::writeLimitlines(const std::vector<CurvePoint>& line1,
                                            const std::vector<CurvePoint>& line2)
{
    const size_t n = std::max(line1.size(), line2.size());
    for (size_t k = 0; k < n; ++k) {
        QSqlQuery q(database());
        q.prepare(QStringLiteral(
            "insert into Limitlines (avefreq, Average_dBmW, maxfreq, Maxhold_dBmW) values (?,?,?,?)"));
        const QVariant null;
        q.addBindValue(k < line2.size() ? QVariant(double(line2[k].frequency)) : null);
        q.addBindValue(k < line2.size() ? QVariant(double(line2[k].level)) : null);
        q.addBindValue(k < line1.size() ? QVariant(double(line1[k].frequency)) : null);
        q.addBindValue(k < line1.size() ? QVariant(double(line1[k].level)) : null);
        if (!q.exec())
            return failed(q.lastError().databaseText());
    }
    return true;
}

bool MeasurementFileWriter::appendSettings(const QVariantMap& fields)
{
    QStringList names, marks;
    QVariantList values;
    // Keys are matched without regard to case and written in SettingsFields' spelling; keys that
    // are not Settings fields are ignored.
    for (const QString& f : SettingsFields()) {
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            if (it.key().compare(f, Qt::CaseInsensitive) == 0) {
                names << Quoted(f);
                marks << QStringLiteral("?");
                values << it.value();
            }
        }
    }
    QSqlQuery q(database());
    // With no known field, a row of default values is still inserted.
    if (names.isEmpty())
        return q.exec(QStringLiteral("insert into Settings default values")) ||
               failed(q.lastError().databaseText());
    q.prepare(QStringLiteral("insert into Settings (%1) values (%2)")
                  .arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    for (const QVariant& v : values)
        q.addBindValue(v);
    return q.exec() || failed(q.lastError().databaseText());
}

bool MeasurementFileReader::beginSnapshot() const
{
    if (!isOpen())
        return false;
    QSqlQuery q(database());
    // SQLite defers a plain "begin" until the first read, so the snapshot is the file as that read
    // finds it, held while this transaction stays open.
    return q.exec(QStringLiteral("begin"));
}

namespace {

void AddValue(QCryptographicHash& hash, const QVariant& v)
{
    // A null gets a fixed marker. Other values become S plus UTF-8 text or D plus 17 significant
    // digits, and each is prefixed with its length, so 2.5 adds "4:D2.5" and no two value
    // sequences run together.
    if (!v.isValid() || v.isNull()) {
        hash.addData(QByteArrayView("\x01N", 2));
        return;
    }
    bool number = false;
    const double d = v.toDouble(&number);
    const QByteArray bytes = v.typeId() == QMetaType::QString || !number
                                 ? QByteArray("S") + v.toString().toUtf8()
                                 : QByteArray("D") + QByteArray::number(d, 'g', 17);
    hash.addData(QByteArray::number(bytes.size()) + ':' + bytes);
}

// Every row of a table in the order stored, fields by name: false when the
// table cannot be read.
bool AddTable(QCryptographicHash& hash, const QSqlDatabase& db, const QString& table,
              const QStringList& leftOut = {})
{
    // Hashes the lower-case table name, then each field name and value row by row, then the row
    // count. A table that cannot be read gives false, and so does a Settings table with no rows.
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select * from ") + table))
        return false;
    hash.addData(table.toLower().toUtf8());
    int rows = 0;
    while (q.next()) {
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i) {
            const QString name = rec.fieldName(i).toLower();
            if (leftOut.contains(name))
                continue;
            hash.addData(name.toUtf8());
            AddValue(hash, rec.value(i));
        }
        ++rows;
    }
    hash.addData(QByteArray("#") + QByteArray::number(rows));
    return rows > 0 || table.compare(QStringLiteral("Settings"), Qt::CaseInsensitive) != 0;
}

}  // namespace

QByteArray ResultContentKey(const QSqlDatabase& db)
{
    // An empty key means the Settings row could not be read.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The fields a run's end writes into its result (EmcFile's level range
    // and notes) stay out too: another instance that measured into the
    // result loaded here ends its run without making it another result.
    if (!AddTable(hash, db, QStringLiteral("Settings"),
                  {QStringLiteral("note"), QStringLiteral("grafikmin"), QStringLiteral("grafikmax")}))
        return QByteArray();
    // The rows stay out: another instance may add to a result legitimately,
    // and a run fills its file row by row. No one adds limit lines to a result.
    if (!AddTable(hash, db, QStringLiteral("Limitlines")))
        hash.addData(QByteArray("-limitlines"));
    return hash.result();
}

QString ResultLostReason(const FileIdentity& loaded, const QSqlDatabase* open)
{
    const QString replaced = QStringLiteral("it has been replaced: load it again");
    int error = 0;
    // The file system answers first; the mark and the content are only compared when the file
    // there is still the same one.
    switch (StandingOf(loaded, &error)) {
    case FileStanding::Replaced:
        return replaced;
    case FileStanding::Gone:
        return (error == ENOENT || error == ENOTDIR ? QStringLiteral("it has been moved or deleted: ")
                                                    : QStringLiteral("it cannot be reached: ")) +
               SystemErrorText(error);
    case FileStanding::Same:
        break;
    }
    // Copied over in place (cp, a restore, a sync tool): the same file to the
    // file system, another result inside, with another mark where the
    // result's own was known (a run's file, before its content is).
    if (open && ((loaded.mark != 0 && FileMarkOf(*open) != loaded.mark) ||
                 (!loaded.content.isEmpty() && ResultContentKey(*open) != loaded.content)))
        return replaced;
    return QString();
}

bool OpenShownResult(MeasurementFileReader& reader, QString* lost, QString* unreadable)
{
    if (lost)
        lost->clear();
    if (unreadable)
        unreadable->clear();
    // The loaded identity is only checked when it belongs to this path; otherwise the file is
    // opened without any check.
    const QString path = MeasurementFilePath();
    const FileIdentity loaded = G.paths.measFileIdentity;
    const bool known = !loaded.isNull() && loaded.path == path;
    QString why = known ? ResultLostReason(loaded) : QString();
    if (why.isEmpty()) {
        QString error;
        bool inUse = false;
        if (!reader.open(path, &error, &inUse)) {
            if (unreadable)
                *unreadable = inUse ? QStringLiteral("it is in use by another program: ") + error : error;
            return false;
        }
        if (!known)
            return true;
        // The snapshot starts before the second check, so the content compared is what the later
        // reads of this reader see.
        reader.beginSnapshot();
        const QSqlDatabase db = reader.database();
        // Asked again once open: the file read is then the one checked.
        why = ResultLostReason(loaded, &db);
    }
    if (why.isEmpty())
        return true;
    // On a loss the reader is left closed, so the caller reads nothing.
    reader.close();
    if (lost)
        *lost = why;
    return false;
}

ShownResultData ReadShownResult(QString* lost, QString* unreadable)
{
    ShownResultData d;
    MeasurementFileReader reader;
    // All three reads use one reader and one snapshot; read stays false when lost or unreadable
    // says why.
    if (!OpenShownResult(reader, lost, unreadable))
        return d;
    d.rows = reader.rows();
    d.limitLine1 = reader.limitLine(1);
    d.limitLine2 = reader.limitLine(2);
    d.read = true;
    return d;
}

namespace {
// Which result is shown (counted up by each load and run), and for which one
// its loss has been told.
quint64 shownResult = 1;
// Starts below shownResult, so the first loss of the first result is told.
quint64 lossTold = 0;
}  // namespace

void NewShownResult()
{
    // Moving the count on makes lossTold stale, so the next loss is told again.
    ++shownResult;
}

void TellShownResultLost(const QString& lost)
{
    const FileIdentity& loaded = G.paths.measFileIdentity;
    // An empty text is ignored, and a loss already told for this result is not told twice.
    if (lost.isEmpty() || lossTold == shownResult)
        return;
    lossTold = shownResult;
    // QChar(13), a carriage return, splits the title, path and reason onto lines of their own.
    dialogs().message(QStringLiteral("Select Measurement"),
                      QStringLiteral("The loaded measurement file cannot be shown:") + QChar(13) + QChar(13) +
                          loaded.path + QChar(13) + QChar(13) + lost);
}
