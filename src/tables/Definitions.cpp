/*
 * Implements the stored limit lines and loss/gain components over the main definitions database:
 * each kind's fixed table names, the query texts of the record views, point reading, level
 * conversions and the writes. Reads go through DataView or local queries. Edits of a shown head
 * row go through RecordWrite, which checks the row against what the window showed and commits its
 * statements together, while AddNewDefinition uses the local Transaction. A failed read needed by
 * a writer, or a refused write, records its reason through NoteDefinitionsRefusal for the caller
 * to report. Point and copy writes reread the line's number and points as stored, so they act on
 * the database rather than on the window's copy.
 */
#include "Definitions.h"

#include "core/DataView.h"
#include "core/DefinitionsDb.h"
#include "core/StoredRecord.h"

#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Every SQL text below takes table and field names only from these constants, so user text reaches
// statements only as bound values.
const DefTables LimitTables{QStringLiteral("LimitHead"), QStringLiteral("limitdef"), QStringLiteral("LimitName"),
                            QStringLiteral("limitnr")};
const DefTables LossTables{QStringLiteral("loshead"), QStringLiteral("losdef"), QStringLiteral("LosName"),
                           QStringLiteral("losnr")};

// Runs a statement with bound values; false on any failure.
bool Exec(QSqlQuery& q, const QString& sql, const QVariantList& binds)
{
    // Binds are positional and follow the order of the ? marks; a failed prepare returns before
    // any binding.
    if (!q.prepare(sql))
        return false;
    for (const QVariant& v : binds)
        q.addBindValue(v);
    return q.exec();
}

// The same for a statement that writes: a refusal is recorded with its reason.
bool Write(QSqlQuery& q, const QString& sql, const QVariantList& binds)
{
    if (Exec(q, sql, binds))
        return true;
    // Exec records nothing itself, so each reader decides what a failure means; only writes record
    // it here.
    NoteDefinitionsRefusal(MainDb());
    return false;
}

// One transaction that rolls back unless committed.
class Transaction {
public:
    // open_ is true only when the database is open and the transaction began; otherwise ok() is
    // false and the destructor does nothing.
    explicit Transaction(QSqlDatabase db) : db_(db), open_(db.isOpen() && db_.transaction()) {}
    ~Transaction()
    {
        if (open_)
            db_.rollback();
    }
    bool ok() const { return open_; }
    bool commit()
    {
        if (!open_)
            return false;
        // Cleared first so that the destructor never rolls back a committed transaction, and a
        // failed commit is rolled back exactly once, here.
        open_ = false;
        if (db_.commit())
            return true;
        NoteDefinitionsRefusal(db_);
        db_.rollback();
        return false;
    }

private:
    QSqlDatabase db_;
    bool open_;
};

// The head row; none when it is gone or could not be read, and then the
// reason is recorded for a writer that needs it.
std::optional<QSqlRecord> HeadRow(DefKind k, qint64 rowid)
{
    QSqlQuery q(MainDb());
    // A failed query and a vanished row are told apart by the reason recorded.
    if (!Exec(q, QStringLiteral("select * from %1 where rowid = ?").arg(TablesOf(k).head), {rowid})) {
        NoteDefinitionsRefusal(MainDb());
        return std::nullopt;
    }
    if (!q.next()) {
        NoteDefinitionsRefusal(QStringLiteral("it is no longer in the definitions database"));
        return std::nullopt;
    }
    return q.record();
}

// The points of nr; none when they could not be read, and then false with
// the reason recorded.
bool ReadPoints(DefKind k, qint32 nr, std::vector<CurvePointRow>* out)
{
    // Uses the editors' point query, so the points arrive ascending in frequency, and in rowid
    // order at one frequency.
    DataView v(defquery::Points(k), {nr});
    if (!v.refresh()) {
        NoteDefinitionsRefusal(MainDb());
        return false;
    }
    *out = CurvePointsOf(v);
    return true;
}
}  // namespace

const DefTables& TablesOf(DefKind k)
{
    // Any kind other than Limit maps to the loss/gain tables.
    return k == DefKind::Limit ? LimitTables : LossTables;
}

namespace defquery {
QString EditorHeads(DefKind k)
{
    return k == DefKind::Limit
               ? QStringLiteral("select rowid as rid, * from LimitHead order by LimitName collate nocase, rowid")
               : QStringLiteral("select rowid as rid, * from loshead order by LosName collate nocase, rowid");
}
QString Points(DefKind k)
{
    const DefTables& t = TablesOf(k);
    // For LossGain this gives "select rowid as rid, * from losdef where losnr = ? order by
    // frequency, rowid".
    return QStringLiteral("select rowid as rid, * from %1 where %2 = ? order by frequency, rowid").arg(t.points, t.nrField);
}
QString DestinationHeads(DefKind k)
{
    // Loss/gain numbers 0 and below are left out, as CopyDefinition and DeleteDefinition never
    // write to them.
    return k == DefKind::Limit
               ? QStringLiteral("select rowid as rid, * from LimitHead order by rowid")
               : QStringLiteral("select rowid as rid, * from loshead where losnr > 0 order by LosName collate nocase, rowid");
}
QString SourceHeads(DefKind k)
{
    return QStringLiteral("select rowid as rid, * from %1 order by rowid").arg(TablesOf(k).head);
}
QString Units()
{
    return QStringLiteral("select rowid as rid, * from unit order by rowid");
}
}  // namespace defquery

std::vector<CurvePointRow> CurvePoints(DefKind k, qint32 nr)
{
    DataView v(defquery::Points(k), {nr});
    // Unlike ReadPoints, a failed refresh is neither reported nor recorded.
    v.refresh();
    return CurvePointsOf(v);
}

std::vector<CurvePointRow> CurvePointsOf(const DataView& view)
{
    std::vector<CurvePointRow> out;
    out.reserve(size_t(view.rowCount()));
    // Both values are narrowed to float, so the frequency matches in StorePoint and CopyDefinition
    // compare at single precision.
    for (int i = 0; i < view.rowCount(); ++i)
        out.push_back({view.rowid(i), float(view.value(i, QStringLiteral("frequency")).toDouble()),
                       float(view.value(i, QStringLiteral("level_dbmw")).toDouble())});
    return out;
}

int16_t LimitUnitOffset(double unitoffset)
{
    if (!std::isfinite(unitoffset))
        return 0;
    // Example: 2.5 gives 2, 3.5 gives 4, 40000 is clamped to 32767; NaN or infinity gives 0.
    return int16_t(std::nearbyint(std::clamp(unitoffset, -32768.0, 32767.0)));  // default mode: halves to even
}

std::optional<int16_t> LossGainSign(int lostyp)
{
    switch (lostyp) {
    case 0:
    case 1:
        // Types 0 and 1 share the sign +1.
        return int16_t(1);
    case 2:
        return int16_t(-1);
    default:
        return std::nullopt;
    }
}

std::optional<CurveRange> ComputeCurveRange(const std::vector<CurvePointRow>& points)
{
    if (points.empty())
        return std::nullopt;
    CurveRange r;
    const CurvePointRow& first = points.front();
    // Only the first point is taken for the lowest frequency, which relies on the ascending order
    // of the Points query; a first frequency of 0.15 gives 0, one of 30 gives 30.
    r.freqMin = first.frequency > 1.0f ? first.frequency : 0.0f;
    r.freqMax = first.frequency;
    r.levelMin = r.levelMax = first.level;
    for (size_t i = 1; i < points.size(); ++i) {
        const CurvePointRow& p = points[i];
        if (p.frequency > r.freqMax)
            r.freqMax = p.frequency;
        if (p.level < r.levelMin)
            r.levelMin = p.level;
        if (p.level > r.levelMax)
            r.levelMax = p.level;
    }
    return r;
}

// Example: entered 60 with offset 107 is stored as -47 and shown again as -47 + 107 = 60.
float LimitStoredLevel(double entered, int16_t offset) { return float(entered - double(offset)); }
double LimitShownLevel(float stored, int16_t offset) { return double(stored) + double(offset); }
// With sign -1, entered 20 is stored as -20 and shown as 20, because multiplying by the sign twice
// restores the value.
float LossStoredLevel(double entered, int16_t sign) { return float(entered * double(sign)); }
double LossShownLevel(float stored, int16_t sign) { return double(stored) * double(sign); }

ShownRecord ShownHead(DefKind k, const DataView& heads, int row)
{
    return heads.record(row, TablesOf(k).head);
}

bool StorePoint(DefKind k, const ShownRecord& head, float frequency, float storedLevel, qint64 chosenRowid)
{
    // A non-finite value is refused before any database access, and no reason is recorded.
    if (!std::isfinite(frequency) || !std::isfinite(storedLevel))
        return false;
    const DefTables& t = TablesOf(k);
    RecordWrite w(head);
    // The number of the line as stored now, and its points as stored now.
    const QVariant nr = w.stored(t.nrField);
    // A head row that no longer matches or has no number stops here, before the points are read.
    if (!w.ok() || nr.isNull())
        return false;
    std::vector<CurvePointRow> points;
    if (!ReadPoints(k, nr.toInt(), &points))
        return false;
    qint64 existing = -1;
    // The chosen point wins only while it is still a point of this line at exactly this frequency.
    for (const CurvePointRow& p : points) {
        if (p.rowid == chosenRowid && p.frequency == frequency) {
            existing = p.rowid;
            break;
        }
    }
    // The loop condition stops at the first match, so of two points sharing a frequency, the one
    // earlier in rowid order is updated.
    for (size_t i = 0; existing < 0 && i < points.size(); ++i) {
        if (points[i].frequency == frequency)
            existing = points[i].rowid;
    }
    const bool stored =
        existing >= 0
            ? w.exec(QStringLiteral("update %1 set frequency = ?, level_dbmw = ? where rowid = ?").arg(t.points),
                     {double(frequency), double(storedLevel), existing})
            : w.exec(QStringLiteral("insert into %1 (%2, frequency, level_dbmw) values (?, ?, ?)").arg(t.points, t.nrField),
                     {nr, double(frequency), double(storedLevel)});
    // && skips the commit when the statement failed.
    return stored && w.commit();
}

bool DeletePoint(DefKind k, const ShownRecord& head, qint64 pointRowid)
{
    const DefTables& t = TablesOf(k);
    RecordWrite w(head);
    const QVariant nr = w.stored(t.nrField);
    // Matching the number as well keeps a point rowid from another line from being deleted.
    if (!w.exec(QStringLiteral("delete from %1 where rowid = ? and %2 = ?").arg(t.points, t.nrField), {pointRowid, nr}))
        return false;
    // No row deleted means the point is already gone, so a reread is requested and false is
    // returned.
    if (w.query().numRowsAffected() < 1) {
        NoteDefinitionsRefusal(QStringLiteral("its point is no longer in the definitions database"));
        RereadDefinitionsLater();
        return false;
    }
    return w.commit();
}

AddOutcome AddNewDefinition(DefKind k, const QString& typed)
{
    AddOutcome out;
    // The trimmed name is returned with every result, for the caller's message.
    out.name = typed.trimmed();
    if (out.name.isEmpty()) {
        out.result = AddResult::EmptyName;
        return out;
    }
    if (NameTooLong(out.name)) {
        out.result = AddResult::TooLong;
        return out;
    }
    const DefTables& t = TablesOf(k);
    // out.result keeps its default, Failed.
    if (!DefinitionsWriteAllowed())
        return out;  // Failed, with the reason recorded
    QSqlDatabase db = MainDb();
    QSqlQuery counter(db);
    // The first MeasureCount row by rowid holds the counter.
    if (!Exec(counter, QStringLiteral("select rowid, %1 from MeasureCount order by rowid limit 1").arg(t.nrField), {})) {
        // Another program's lock is no missing counter.
        NoteDefinitionsRefusal(db);
        return out;
    }
    if (!counter.next()) {
        out.result = AddResult::NoCounter;
        return out;
    }
    const qint64 counterRow = counter.value(0).toLongLong();
    qint64 last = counter.value(1).toLongLong();
    counter.finish();
    QSqlQuery inUse(db);
    // Example: counter 12 and highest number in use 15 give next 16. When this query fails or the
    // table is empty, the counter alone is used.
    if (Exec(inUse, QStringLiteral("select max(%1) from %2").arg(t.nrField, t.head), {}) && inUse.next() &&
        !inUse.value(0).isNull())
        last = std::max(last, inUse.value(0).toLongLong());
    inUse.finish();

    DataView destination(defquery::DestinationHeads(k));
    destination.refresh();
    // For loss/gain the destination list excludes numbers 0 and below, so a name held only by such
    // a component is not refused.
    if (destination.indexOf(t.nameField, out.name) >= 0) {
        out.result = AddResult::Exists;
        return out;
    }
    // The next number must still fit in qint32.
    if (last >= std::numeric_limits<qint32>::max()) {
        out.result = AddResult::Failed;
        return out;
    }
    // Counter and head row are written together; on any failure the destructor rolls back, so the
    // counter never advances without its row.
    Transaction tx(db);
    QSqlQuery q(db);
    const qint32 next = qint32(last + 1);
    if (!tx.ok() ||
        !Write(q, QStringLiteral("update MeasureCount set %1 = ? where rowid = ?").arg(t.nrField), {next, counterRow}) ||
        !Write(q, QStringLiteral("insert into %1 (%2, %3) values (?, ?)").arg(t.head, t.nameField, t.nrField),
               {out.name, next})) {
        out.result = AddResult::Failed;
        return out;
    }
    // Read from the insert's query before commit.
    const qint64 rowid = q.lastInsertId().toLongLong();
    if (!tx.commit()) {
        out.result = AddResult::Failed;
        return out;
    }
    out.result = AddResult::Added;
    out.number = next;
    out.rowid = rowid;
    return out;
}

bool CopyDefinition(DefKind k, const ShownRecord& source, const ShownRecord& dest, bool* refused)
{
    if (refused)
        *refused = false;
    const DefTables& t = TablesOf(k);
    // Only fail() sets refused; the plain false returns (component 0 destination, source without
    // points) leave it false so the caller can tell "nothing to do" from a refusal.
    auto fail = [refused] {
        if (refused)
            *refused = true;
        return false;
    };
    RecordWrite w(dest);
    if (!w.confirm(source))
        return fail();
    // Both head rows are reread as stored, not taken from the window.
    const auto src = HeadRow(k, source.rowid);
    const auto dst = HeadRow(k, dest.rowid);
    if (!src || !dst)
        return fail();
    const qint32 srcNr = src->value(t.nrField).toInt();
    const qint32 dstNr = dst->value(t.nrField).toInt();
    if (k == DefKind::LossGain && dstNr <= 0)
        return false;  // component 0 is never a destination
    std::vector<CurvePointRow> srcPoints, dstPoints;
    if (!ReadPoints(k, srcNr, &srcPoints))
        return fail();
    if (srcPoints.empty())
        return false;
    if (!ReadPoints(k, dstNr, &dstPoints))
        return fail();
    // Only head settings are copied; the destination keeps its name and number.
    const bool head =
        k == DefKind::Limit
            ? w.exec(QStringLiteral("update LimitHead set Radiated = ?, loga = ?, Distance = ?, Memo = ?, limunit = ? "
                                    "where rowid = ?"),
                     {src->value(QStringLiteral("Radiated")), src->value(QStringLiteral("loga")),
                      src->value(QStringLiteral("Distance")), src->value(QStringLiteral("Memo")),
                      src->value(QStringLiteral("limunit")), dest.rowid})
            : w.exec(QStringLiteral("update loshead set lostyp = ?, Distance = ?, Memo = ? where rowid = ?"),
                     {src->value(QStringLiteral("lostyp")), src->value(QStringLiteral("Distance")),
                      src->value(QStringLiteral("Memo")), dest.rowid});
    if (!head)
        return fail();
    // Presence is checked against the destination's points read before the copy. Example: two
    // source points at 30 MHz are both inserted when the destination had none at 30, and neither
    // is inserted when it had one.
    for (const CurvePointRow& p : srcPoints) {
        const bool present = std::any_of(dstPoints.begin(), dstPoints.end(),
                                         [&](const CurvePointRow& d) { return d.frequency == p.frequency; });
        if (present)
            continue;
        if (!w.exec(QStringLiteral("insert into %1 (%2, frequency, level_dbmw) values (?, ?, ?)").arg(t.points, t.nrField),
                    {dstNr, double(p.frequency), double(p.level)}))
            return fail();
    }
    // fail() returns false, so a failed commit gives false with refused set.
    return w.commit() || fail();
}

bool DeleteDefinition(DefKind k, const ShownRecord& head)
{
    const DefTables& t = TablesOf(k);
    RecordWrite w(head);
    const QVariant nr = w.stored(t.nrField);
    // Returns false without recording a reason.
    if (!w.ok() || (k == DefKind::LossGain && nr.toLongLong() <= 0))
        return false;
    // Points are deleted before the head row, and both deletes are committed together.
    return w.exec(QStringLiteral("delete from %1 where %2 = ?").arg(t.points, t.nrField), {nr}) &&
           w.exec(QStringLiteral("delete from %1 where rowid = ?").arg(t.head), {head.rowid}) && w.commit();
}

bool SetHeadField(DefKind k, const ShownRecord& head, const QString& field, const QVariant& value)
{
    static const QStringList limitFields{QStringLiteral("limunit"), QStringLiteral("Distance"),
                                         QStringLiteral("Radiated"), QStringLiteral("loga"), QStringLiteral("Memo")};
    static const QStringList lossFields{QStringLiteral("lostyp"), QStringLiteral("Distance"), QStringLiteral("Memo")};
    const QStringList& allowed = k == DefKind::Limit ? limitFields : lossFields;
    // The match is exact and case-sensitive.
    const int i = allowed.indexOf(field, 0);
    if (i < 0 || head.table != TablesOf(k).head)
        return false;  // only the fixed field names ever reach the statement
    ShownRecord r = head;
    // The name from the fixed list is passed rather than the caller's string.
    return UpdateRecord(r, {{allowed[i], value}});
}
