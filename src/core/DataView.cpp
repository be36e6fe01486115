#include "DataView.h"

#include "core/DefinitionsDb.h"

#include <QSqlQuery>
#include <algorithm>

namespace {
const QString RowidField = QStringLiteral("rk_rowid");
}

DataView DataView::onTable(const QString& table, const QString& clause)
{
    QString sql = QStringLiteral("select rowid as %1, * from %2").arg(RowidField, table);
    if (!clause.isEmpty())
        sql += QLatin1Char(' ') + clause;
    DataView v(sql);
    v.table_ = table;
    return v;
}

void DataView::refresh()
{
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

bool DataView::reload()
{
    const auto id = currentRowid();
    refresh();
    if (!id)
        return false;
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].value(RowidField).toLongLong() == *id) {
            current_ = int(i);
            return true;
        }
    }
    return false;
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

std::optional<qint64> DataView::currentRowid() const
{
    if (table_.isEmpty() || !hasCurrent())
        return std::nullopt;
    const QVariant id = rows_[size_t(current_)].value(RowidField);
    if (!id.isValid() || id.isNull())
        return std::nullopt;
    return id.toLongLong();
}

bool DataView::update(const Fields& fields)
{
    const auto id = currentRowid();
    QSqlDatabase db = MainDb();
    if (!id || fields.empty() || !db.isOpen())
        return false;
    QStringList sets;
    for (const auto& f : fields)
        sets << f.first + QStringLiteral(" = ?");
    QSqlQuery q(db);
    q.prepare(QStringLiteral("update %1 set %2 where rowid = ?").arg(table_, sets.join(QStringLiteral(", "))));
    for (const auto& f : fields)
        q.addBindValue(f.second);
    q.addBindValue(*id);
    if (!q.exec() || q.numRowsAffected() < 1)
        return false;
    // The row as stored, so that a text cut or a type taken by the database shows.
    QSqlQuery r(db);
    r.prepare(QStringLiteral("select rowid as %1, * from %2 where rowid = ?").arg(RowidField, table_));
    r.addBindValue(*id);
    if (r.exec() && r.next())
        rows_[size_t(current_)] = r.record();
    return true;
}

std::optional<qint64> DataView::add(const Fields& fields)
{
    QSqlDatabase db = MainDb();
    if (table_.isEmpty() || fields.empty() || !db.isOpen())
        return std::nullopt;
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
    if (!q.exec())
        return std::nullopt;
    return q.lastInsertId().toLongLong();
}

bool DataView::deleteCurrent()
{
    const auto id = currentRowid();
    QSqlDatabase db = MainDb();
    if (!id || !db.isOpen())
        return false;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("delete from %1 where rowid = ?").arg(table_));
    q.addBindValue(*id);
    if (!q.exec() || q.numRowsAffected() != 1)
        return false;
    rows_.erase(rows_.begin() + current_);
    current_ = rows_.empty() ? -1 : std::min(current_, int(rows_.size()) - 1);
    return true;
}
