/*
 * Holds a query's result rows in memory with one current-row index, read from MainDb() and stamped
 * with DefinitionsGeneration(), so that a later check can tell the rows came from a file no longer
 * open. refresh() reads the rows; reload(), ensureLoaded() and reread() wrap it to keep the
 * current row on the same record. Every query selects the rowid as RowidField, which rowid(),
 * record() and update() depend on.
 */
#include "DataView.h"

#include "core/DefinitionsDb.h"
#include "core/State.h"
#include "core/StoredRecord.h"
#include "platform/Database.h"

#include <QSqlQuery>
#include <algorithm>

namespace {
const QString RowidField = QStringLiteral("rid");
}

DataView::DataView(QString source, QVariantList binds)
    : source_(std::move(source)), binds_(std::move(binds))
{
}

DataView DataView::onTable(const QString& table, const QString& clause)
{
    // The rowid comes first under RowidField, so rowid() finds it whatever columns the table has;
    // clause is appended as given.
    QString sql = QStringLiteral("select rowid as %1, * from %2").arg(RowidField, table);
    if (!clause.isEmpty())
        sql += QLatin1Char(' ') + clause;
    DataView v(sql);
    v.table_ = table;
    return v;
}

void DataView::setSource(QString source, QVariantList binds)
{
    source_ = std::move(source);
    binds_ = std::move(binds);
}

bool DataView::refresh()
{
    QSqlDatabase db = MainDb();
    const int now = DefinitionsGeneration();
    // Rows may be kept on a lock only when this view read them before and no other file was opened
    // since; this is taken before loaded_ and generation_ are overwritten.
    const bool sameFile = loaded_ && generation_ == now;
    loaded_ = true;
    generation_ = now;
    auto empty = [this] {
        rows_.clear();
        current_ = -1;
        return false;
    };
    if (!db.isOpen() || source_.isEmpty())  // no definition chosen: no rows
        return empty();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Another program's lock is no reason to show nothing: the rows of this
    // file stay as they were read.
    auto failed = [&] {
        // Any failure but another program's lock empties the view. On a lock, later statements
        // fail at once (DefinitionsLockMet), and rows from the same file stay, while a first read
        // yields none.
        if (!DatabaseInUse(LastDatabaseFailure(db)))
            return empty();
        DefinitionsLockMet();
        return sameFile ? false : empty();
    };
    if (!q.prepare(source_))
        return failed();
    for (const QVariant& v : binds_)
        q.addBindValue(v);
    if (!q.exec())
        return failed();
    std::vector<QSqlRecord> rows;
    while (q.next())
        rows.push_back(q.record());
    rows_ = std::move(rows);
    current_ = rows_.empty() ? -1 : 0;
    return true;
}

bool DataView::stale() const
{
    return loaded_ && generation_ != DefinitionsGeneration();
}

bool DataView::reload()
{
    // The rowid is taken before refresh replaces the rows; with no current row there is nothing to
    // find again, and the first row stays current.
    const qint64 id = currentRowid();
    refresh();
    if (id < 0)
        return false;
    for (int i = 0; i < rowCount(); ++i) {
        if (rowid(i) == id) {
            current_ = i;
            return true;
        }
    }
    return false;
}

void DataView::ensureLoaded(const QString& keyField)
{
    // stale() compares the stamp with the open file's generation, so rows are read again after
    // another database is opened.
    if (loaded_ && !stale())
        return;
    reread(keyField);
}

void DataView::reread(const QString& keyField)
{
    // The key is read from the old current row before refresh discards it; findFirst's own
    // ensureLoaded then finds the rows fresh and reads nothing more.
    const QVariant key = keyField.isEmpty() ? QVariant() : field(keyField);
    refresh();
    if (key.isValid() && !key.isNull())
        findFirst(keyField, key);
}

qint64 DataView::currentRowid() const
{
    return hasCurrent() ? rowid(current_) : -1;
}

bool DataView::moveToRowid(qint64 id)
{
    for (int i = 0; i < rowCount(); ++i) {
        if (rowid(i) == id) {
            current_ = i;
            return true;
        }
    }
    return false;
}

QVariant DataView::field(const QString& name) const
{
    return hasCurrent() ? rows_[size_t(current_)].value(name) : QVariant();
}

QVariant DataView::value(int row, const QString& name) const
{
    return (row >= 0 && row < rowCount()) ? rows_[size_t(row)].value(name) : QVariant();
}

qint64 DataView::rowid(int row) const
{
    const QVariant v = value(row, RowidField);
    // A missing or null rowid gives -1, the same value as no row.
    return v.isValid() && !v.isNull() ? v.toLongLong() : -1;
}

QStringList DataView::column(const QString& name) const
{
    QStringList out;
    for (const QSqlRecord& r : rows_)
        out << r.value(name).toString();
    return out;
}

int DataView::indexOf(const QString& name, const QVariant& value) const
{
    // The searched value's type picks the comparison: a QString compares text ignoring case,
    // anything else compares as float, so stored 1.00000001 matches 1.0, and a stored text with no
    // number reads as 0.
    const bool text = value.typeId() == QMetaType::QString;
    for (int i = 0; i < rowCount(); ++i) {
        const QVariant v = rows_[size_t(i)].value(name);
        if (!v.isValid() || v.isNull())
            continue;
        const bool equal = text ? v.toString().compare(value.toString(), Qt::CaseInsensitive) == 0
                                : float(v.toDouble()) == float(value.toDouble());
        if (equal)
            return i;
    }
    return -1;
}

bool DataView::findFirst(const QString& name, const QVariant& value)
{
    ensureLoaded();
    const int i = indexOf(name, value);
    if (i < 0)
        return false;
    current_ = i;
    return true;
}

ShownRecord DataView::record(int row, const QString& table) const
{
    // A row of -1 means the current row; a view on a query has no table_ and needs table passed.
    const int i = row < 0 ? current_ : row;
    const QString t = table.isEmpty() ? table_ : table;
    const QString nameField = RecordNameField(t);
    if (t.isEmpty() || nameField.isEmpty() || i < 0 || i >= rowCount())
        return {};
    return {t, rowid(i), value(i, nameField), generation_};
}

bool DataView::update(const Fields& fields, const ShownRecord* source)
{
    if (table_.isEmpty() || !hasCurrent() || fields.empty())
        return false;
    // The write checks this record's rowid, name and generation against what is stored; on false
    // the row in memory stays unchanged.
    ShownRecord shown = record();
    if (!UpdateRecord(shown, fields, source))
        return false;
    // The row as stored, so that a text cut or a type taken by the database shows.
    QSqlQuery r(MainDb());
    // Reading the row back by rowid shows the values as stored; if that read fails, the old row
    // stays in memory.
    r.prepare(QStringLiteral("select rowid as %1, * from %2 where rowid = ?").arg(RowidField, table_));
    r.addBindValue(shown.rowid);
    if (r.exec() && r.next())
        rows_[size_t(current_)] = r.record();
    return true;
}

std::optional<qint64> DataView::add(const Fields& fields)
{
    if (table_.isEmpty() || fields.empty() || !DefinitionsWriteAllowed())
        return std::nullopt;
    QSqlDatabase db = MainDb();
    QStringList names, marks;
    for (const auto& f : fields) {
        names << f.first;
        marks << QStringLiteral("?");
    }
    QSqlQuery q(db);
    q.prepare(QStringLiteral("insert into %1 (%2) values (%3)")
                  .arg(table_, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
    for (const auto& f : fields)
        q.addBindValue(f.second);
    if (!q.exec()) {
        NoteDefinitionsRefusal(db);
        return std::nullopt;
    }
    // The new row is not in rows_ until a refresh.
    return q.lastInsertId().toLongLong();
}

bool DataView::deleteCurrent()
{
    if (table_.isEmpty() || !hasCurrent() || !DeleteRecord(record()))
        return false;
    rows_.erase(rows_.begin() + current_);
    // The index stays at its position, now the next row, or falls back to the last: deleting index
    // 4 of 5 rows leaves index 3.
    current_ = rows_.empty() ? -1 : std::min(current_, int(rows_.size()) - 1);
    return true;
}
