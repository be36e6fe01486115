/*
 * Runs the view's query once, on demand, and holds all its rows in memory, together with a
 * current-row index that findFirst moves and field reads.
 */
#include "DataView.h"

#include "core/DefinitionsDb.h"

#include <QSqlQuery>

void DataView::refresh()
{
    // Marked loaded before anything can fail: a closed database or a failing query leaves the view
    // empty with no current row, and ensureLoaded will not retry.
    loaded_ = true;
    rows_.clear();
    current_ = -1;
    QSqlDatabase db = MainDb();
    if (!db.isOpen())
        return;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(source_))
        return;
    while (q.next())
        rows_.push_back(q.record());
    current_ = rows_.empty() ? -1 : 0;
}

void DataView::ensureLoaded()
{
    if (!loaded_)
        refresh();
}

bool DataView::findFirst(const QString& name, const QVariant& value)
{
    ensureLoaded();
    const bool text = value.typeId() == QMetaType::QString;
    for (size_t i = 0; i < rows_.size(); ++i) {
        const QVariant v = rows_[i].value(name);
        if (!v.isValid() || v.isNull())
            continue;
        // Numbers compare as doubles, so the value 3 finds a stored 3.0.
        const bool equal = text ? v.toString().compare(value.toString(), Qt::CaseInsensitive) == 0
                                : v.toDouble() == value.toDouble();
        if (equal) {
            current_ = int(i);
            return true;
        }
    }
    return false;
}

QVariant DataView::field(const QString& name) const
{
    if (!hasCurrent())
        return {};
    return rows_[size_t(current_)].value(name);
}

QStringList DataView::column(const QString& name) const
{
    QStringList out;
    for (const QSqlRecord& r : rows_)
        out << r.value(name).toString();
    return out;
}
