/*
 * Looks a test up by name in the main definitions database. Every row of the test table is read in
 * case-insensitive name order, and the first row whose trimmed Name equals the trimmed wanted
 * name, ignoring case, is returned. TestRow clears readFailure before the search, while
 * TestRowOrFirst falls back to the first row read.
 */
#include "TestRow.h"

#include "core/DefinitionsDb.h"

#include <QSqlQuery>

namespace {

std::optional<QSqlRecord> FindTestRow(const QString& name, bool firstWhenNone, QString* readFailure = nullptr)
{
    const QSqlDatabase db = MainDb();
    // A missing or closed database gives none and leaves readFailure as it is.
    if (!db.isValid() || !db.isOpen())
        return std::nullopt;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select * from test order by Name collate nocase"))) {
        const QString why = DefinitionsReadFailure(db);
        if (readFailure)
            *readFailure = why;
        return std::nullopt;
    }
    const QString wanted = name.trimmed();
    std::optional<QSqlRecord> first;
    while (q.next()) {
        const QVariant v = q.value(QStringLiteral("Name"));
        if (v.isValid() && !v.isNull() && v.toString().trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return q.record();
        // Kept only for the fallback; a row with a null Name can still be this first row.
        if (firstWhenNone && !first)
            first = q.record();
    }
    return first;
}

}  // namespace

std::optional<QSqlRecord> TestRow(const QString& name, QString* readFailure)
{
    if (readFailure)
        readFailure->clear();
    return FindTestRow(name, false, readFailure);
}

std::optional<QSqlRecord> TestRowOrFirst(const QString& name)
{
    return FindTestRow(name, true);
}
