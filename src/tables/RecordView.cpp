/*
 * Holds the rows of one SQL query on the main database in memory, with a current row index.
 * setSource sets the statement and its positional bind values, and refresh runs it, copies every
 * record and makes the first row current. ensureLoaded calls refresh only when nothing was loaded
 * yet or the main database path has changed since. The other methods read fields of the current or
 * a given row, or move the current row by row id or by a field's value.
 */
#include "RecordView.h"

#include "core/DefinitionsDb.h"
#include "core/State.h"

#include <QSqlQuery>

RecordView::RecordView(QString source, QVariantList binds)
    : source_(std::move(source)), binds_(std::move(binds))
{
}

void RecordView::setSource(QString source, QVariantList binds)
{
    source_ = std::move(source);
    binds_ = std::move(binds);
}

// The loaded flag, the path and the emptied rows are set before any step that can fail. A closed
// database, an empty statement or a failed query therefore leaves an empty view with no current
// row, and ensureLoaded does not retry it until the path changes.
bool RecordView::refresh()
{
    loaded_ = true;
    loadedFrom_ = G.paths.mainDbPath;
    rows_.clear();
    current_ = -1;
    QSqlDatabase db = MainDb();
    if (!db.isOpen() || source_.isEmpty())  // no definition chosen: no rows
        return false;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(source_))
        return false;
    for (const QVariant& v : binds_)
        q.addBindValue(v);
    if (!q.exec())
        return false;
    while (q.next())
        rows_.push_back(q.record());
    current_ = rows_.empty() ? -1 : 0;
    return true;
}

void RecordView::ensureLoaded()
{
    if (!loaded_ || loadedFrom_ != G.paths.mainDbPath)
        refresh();
}

qint64 RecordView::currentRowid() const
{
    return hasCurrent() ? rowid(current_) : -1;
}

bool RecordView::moveToRowid(qint64 id)
{
    for (int i = 0; i < rowCount(); ++i) {
        if (rowid(i) == id) {
            current_ = i;
            return true;
        }
    }
    return false;
}

QVariant RecordView::field(const QString& name) const
{
    return hasCurrent() ? rows_[size_t(current_)].value(name) : QVariant();
}

QVariant RecordView::value(int row, const QString& name) const
{
    return (row >= 0 && row < rowCount()) ? rows_[size_t(row)].value(name) : QVariant();
}

// The row id is read from the "rid" column; the result is -1 when the row is out of range or has
// no such column.
qint64 RecordView::rowid(int row) const
{
    const QVariant v = value(row, QStringLiteral("rid"));
    return v.isValid() ? v.toLongLong() : -1;
}

QStringList RecordView::column(const QString& name) const
{
    QStringList out;
    for (const QSqlRecord& r : rows_)
        out << r.value(name).toString();
    return out;
}

// Text is matched without regard to case. Any other value is compared as float on both sides, so a
// stored double 0.1 equals 0.1f. Null fields never match, and the first matching row wins.
int RecordView::indexOf(const QString& name, const QVariant& value) const
{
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

bool RecordView::findFirst(const QString& name, const QVariant& value)
{
    const int i = indexOf(name, value);
    if (i < 0)
        return false;
    current_ = i;
    return true;
}
