/*
 * Writes an EMC run into its measurement file, an SQLite database reached through
 * MeasurementFileWriter. Every write opens the file anew through OpenRunFile, which refuses a file
 * that is no longer the one the run created, and the first failure of any write is kept in
 * EmcState as the run's write reason. WriteEmcSettings writes limit lines and settings in one
 * transaction, UpdateEmcLevelRange later fills in the level window and notes, and StoreStepResult
 * adds or raises the row of a step's frequency.
 */
#include "EmcFile.h"
#include "platform/SystemError.h"

#include "EmcState.h"
#include "core/DefinitionsDb.h"
#include "core/State.h"
#include "platform/Database.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cerrno>
#include <cmath>
#include <cstring>

using namespace MeasurementFormat;

namespace {

QString Quoted(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

}  // namespace

QString DescribeWriteFailure(int sqliteCode, int systemErrno, const QString& sqliteMessage)
{
    // The primary SQLite code sits in the low byte of an extended code. Checks go from the most
    // specific: a full disk or quota, then the system error text, then SQLite's own message, then
    // a fixed text.
    constexpr int SqliteFull = 13;
    if ((sqliteCode & 0xff) == SqliteFull || systemErrno == ENOSPC || systemErrno == EDQUOT)
        return QStringLiteral("the disk is full");
    if (systemErrno != 0)
        return SystemErrorText(systemErrno);
    if (!sqliteMessage.trimmed().isEmpty())
        return sqliteMessage.trimmed();
    return QStringLiteral("the file could not be written");
}

QString WriteFailureReason(const QSqlDatabase& db)
{
    const DatabaseFailure f = LastDatabaseFailure(db);
    return DescribeWriteFailure(f.code, f.systemErrno, f.message);
}

void NoteWriteFailure(const QString& reason)
{
    auto& e = EmcState();
    // Only the first reason is kept; later failures do not overwrite it.
    if (e.writeFailed)
        return;
    e.writeFailed = true;
    e.writeReason = reason;
}

bool WriteFailed()
{
    return EmcState().writeFailed;
}

std::function<void(const QString& path)>& BeforeRunFileOpens()
{
    // A single hook, empty unless set, called with the path before each open of the run file.
    static std::function<void(const QString&)> hook;
    return hook;
}

bool OpenRunFile(MeasurementFileWriter& w)
{
    const QString path = MeasurementFilePath();
    // The run's results and notes go into the file it created, never into
    // another put at its name since (a sync tool, another instance's run).
    const FileIdentity& own = G.paths.measFileIdentity;
    // The identity checks apply only when an identity was recorded for this same path. Once a
    // replacement is seen, fileReplaced makes every later open refuse as well.
    const bool known = !own.isNull() && own.path == path;
    const auto replaced = [] {
        EmcState().fileReplaced = true;
        NoteWriteFailure(QStringLiteral("another file has taken its place"));
        return false;
    };
    if (EmcState().fileReplaced || (known && StandingOf(own) == FileStanding::Replaced))
        return replaced();
    if (BeforeRunFileOpens())
        BeforeRunFileOpens()(path);
    QString error;
    if (!w.open(path, &error)) {
        // An open failing on a path that no longer exists reports the system's file-not-found text
        // instead of the writer's message.
        NoteWriteFailure(QFileInfo::exists(path) ? error : SystemErrorText(ENOENT));
        return false;
    }
    // The path is opened anew: the file opened is the one the run placed
    // only when it carries that file's mark (another result copied over it in
    // place is the same file to the file system) and the name still names
    // that file (a copy of it, which carries the mark too, may have taken its
    // place).
    if (known && ((own.mark != 0 && FileMarkOf(w.database()) != own.mark) ||
                  StandingOf(own) == FileStanding::Replaced)) {
        w.close();
        return replaced();
    }
    return true;
}

bool WriteEmcSettings()
{
    MeasurementFileWriter w;
    if (!OpenRunFile(w))
        return false;
    // Each step runs only while ok holds, so after the first failure the rest, commit included, is
    // skipped and the reason noted.
    bool ok = w.begin();
    const auto& l = G.limits;
    ok = ok && w.writeLimitlines(LimitPoints(l.maxholdLimitNr), LimitPoints(l.averageLimitNr));

    const auto& a = G.analyzer;
    const auto& v = G.view;
    const auto& e = EmcState();
    QVariantMap s;
    s[QStringLiteral("Vernr")] = VersionEmc;
    s[QStringLiteral("dat")] = QDateTime::currentDateTime().toString(Qt::ISODate);
    s[QStringLiteral("centerfreq")] = double(G.scale.startfreq);
    s[QStringLiteral("reflevel")] = double(a.reflevel);
    s[QStringLiteral("attenuator")] = double(a.attenuator);
    s[QStringLiteral("bandwith")] = a.bandwith;
    s[QStringLiteral("videofilter")] = 0;
    s[QStringLiteral("span")] = 0;
    s[QStringLiteral("unit")] = a.unitName.value();
    s[QStringLiteral("correctionon")] = G.workplace.correctionon;
    s[QStringLiteral("configname")] = G.emcTest.testName.value();
    s[QStringLiteral("readmode")] = 0;
    s[QStringLiteral("viewsample")] = 0;
    s[QStringLiteral("viewaverage")] = e.averageDetector;
    s[QStringLiteral("viewmaxhold")] = e.peakDetector;
    s[QStringLiteral("viewb")] = v.viewb;
    s[QStringLiteral("viewqpeak")] = e.qpeakDetector;
    s[QStringLiteral("viewlimitmax")] = v.viewlimitmax;
    s[QStringLiteral("viewlimitave")] = v.viewlimitave;
    s[QStringLiteral("averagename")] = l.averagename.value();
    s[QStringLiteral("maxholdname")] = l.maxholdname.value();
    s[QStringLiteral("tgon")] = 0;
    s[QStringLiteral("tglevel")] = 0.0;
    // A testMode of 1 is written as 1 and any other as 2; the log flags are written as -1 for true
    // and 0 for false.
    s[QStringLiteral("Mode")] = G.emcTest.testMode == 1 ? 1 : 2;
    s[QStringLiteral("viewab")] = 0;
    s[QStringLiteral("lmaxdist")] = WholeMetres(e.limitDistance);
    s[QStringLiteral("lavedist")] = WholeMetres(l.lavedist);
    s[QStringLiteral("lmaxlog")] = l.lmaxlog ? -1 : 0;
    s[QStringLiteral("lavelog")] = l.lavelog ? -1 : 0;
    s[QStringLiteral("configdist")] = WholeMetres(G.workplace.configdist);
    // The level window starts at 0 and is filled in by UpdateEmcLevelRange.
    s[QStringLiteral("grafikmin")] = 0;
    s[QStringLiteral("grafikmax")] = 0;
    s[QStringLiteral("note")] = G.print.note.value();
    s[QStringLiteral("headline")] = G.emcTest.testName.trimmed();
    s[QStringLiteral("Ambient")] = G.emcTest.ambient;
    s[QStringLiteral("viewambi")] = G.ambient.viewambi;
    s[QStringLiteral("viewambih")] = G.ambient.viewambih;
    s[QStringLiteral("viewambiv")] = G.ambient.viewambiv;
    s[QStringLiteral("calcambi")] = G.ambient.calcambi;
    s[QStringLiteral("ambidist")] = G.ambient.ambidist;
    ok = ok && w.appendSettings(s);
    ok = ok && w.commit();
    if (!ok)
        NoteWriteFailure(WriteFailureReason(w.database()));
    return ok;
}

bool UpdateEmcLevelRange()
{
    MeasurementFileWriter w;
    if (!OpenRunFile(w))
        return false;
    QSqlQuery q(w.database());
    // The notes too: notes confirmed while the run goes on reach its file here.
    q.prepare(QStringLiteral("update Settings set grafikmin = ?, grafikmax = ?, note = ?"));
    q.addBindValue(int(G.scale.grafikmin));
    q.addBindValue(int(G.scale.grafikmax));
    q.addBindValue(G.print.note.value());
    if (!q.exec()) {
        NoteWriteFailure(WriteFailureReason(w.database()));
        return false;
    }
    // A file without a Settings row updates nothing and returns false without noting a failure.
    return q.numRowsAffected() > 0;
}

void KnowRunResultByContent()
{
    FileIdentity& own = G.paths.measFileIdentity;
    // Only a file that still stands as the run's own gets its content key recorded, read from a
    // snapshot; a failed open leaves the identity as it was.
    if (own.isNull() || own.path != MeasurementFilePath() || StandingOf(own) != FileStanding::Same)
        return;
    MeasurementFileReader r;
    if (!r.open(own.path))
        return;
    r.beginSnapshot();
    own.content = ResultContentKey(r.database());
}

std::vector<StoredRow> ReadStoredRows(const QSqlDatabase& db, const QString& where,
                                      const QVariantList& binds)
{
    std::vector<StoredRow> out;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    QString sql = QStringLiteral("select rowid, * from Measurement");
    if (!where.isEmpty())
        sql += QStringLiteral(" where ") + where;
    // Ordering by Frequency, then rowid, puts the earliest row of a frequency first. A prepare or
    // exec that fails gives an empty list, the same as no match.
    sql += QStringLiteral(" order by Frequency, rowid");
    if (!q.prepare(sql))
        return out;
    for (const QVariant& b : binds)
        q.addBindValue(b);
    if (!q.exec())
        return out;
    const MeasurementColumns columns(q.record(), 1);  // field 0 is the rowid
    while (q.next()) {
        StoredRow r;
        r.rowid = q.value(0).toLongLong();
        r.row = columns.read(q);
        out.push_back(r);
    }
    return out;
}

std::vector<StoredRow> RowsAtFrequency(const QSqlDatabase& db, float rounded)
{
    // Frequencies are stored rounded to 0.001 MHz in single precision, so a
    // half-step window finds exactly the row of that rounded frequency.
    return ReadStoredRows(db, QStringLiteral("Frequency > ? and Frequency < ?"),
                          {double(rounded) - 0.0005, double(rounded) + 0.0005});
}

bool UpdateStoredRow(const QSqlDatabase& db, qint64 rowid,
                     const std::vector<std::pair<Column, float>>& values)
{
    // An empty update runs no query and counts as success. Values are bound in the order of their
    // quoted column names, the rowid last.
    if (values.empty())
        return true;
    QStringList sets;
    for (const auto& v : values)
        sets << Quoted(MeasurementFields()[v.first]) + QStringLiteral(" = ?");
    QSqlQuery q(db);
    q.prepare(QStringLiteral("update Measurement set %1 where rowid = ?").arg(sets.join(QStringLiteral(", "))));
    for (const auto& v : values)
        q.addBindValue(double(v.second));
    q.addBindValue(rowid);
    return q.exec();
}

bool StoreStepResult(float freq, const StepBlockResult& r, bool horizontal, bool average, bool qpeak)
{
    MeasurementFileWriter w;
    if (!OpenRunFile(w))
        return false;
    const float rounded = RoundFreq3(freq);
    // A new frequency appends a fresh step row; at a stored one only the first row found, the
    // earliest, is raised column by column.
    const auto found = RowsAtFrequency(w.database(), rounded);
    const bool ok = found.empty()
                        ? w.appendRow(NewStepRow(rounded, r, horizontal, average, qpeak))
                        : UpdateStoredRow(w.database(), found.front().rowid,
                                          StepUpdates(found.front().row, r, horizontal, average, qpeak));
    if (!ok)
        NoteWriteFailure(WriteFailureReason(w.database()));
    return ok;
}

std::vector<CurvePoint> ActiveLimitLine(const QSqlDatabase& db, int limitbezug)
{
    return ReadLimitLine(db, limitbezug != 0 ? 2 : 1);
}
