#include "KnownSignalsTable.h"

#include "EditorFormat.h"
#include "core/DefinitionsDb.h"
#include "core/KeyFilter.h"

#include <QSqlQuery>

namespace {
const QStringList KnownFields{QStringLiteral("signal"),    QStringLiteral("startfreq"), QStringLiteral("stopfreq"),
                              QStringLiteral("max-level"), QStringLiteral("min-level"), QStringLiteral("memo"),
                              QStringLiteral("screencolor"), QStringLiteral("hor"),     QStringLiteral("ver")};
}  // namespace

namespace knownquery {
const QStringList& Fields()
{
    return KnownFields;
}

QString Ordered(int order)
{
    return order == 1 ? QStringLiteral("select rowid as rid, * from knownsignals order by startfreq, rowid")
                      : QStringLiteral("select rowid as rid, * from knownsignals order by signal collate nocase, rowid");
}
}  // namespace knownquery

std::optional<qint64> AddKnownSignal()
{
    if (!DefinitionsWriteAllowed())
        return std::nullopt;
    QSqlQuery q(MainDb());
    if (!q.exec(QStringLiteral("insert into knownsignals default values"))) {
        NoteDefinitionsRefusal(MainDb());
        return std::nullopt;
    }
    return q.lastInsertId().toLongLong();
}

bool DeleteKnownSignal(qint64 rowid, int readGeneration)
{
    if (!DefinitionsWriteAllowed(readGeneration))
        return false;
    QSqlQuery q(MainDb());
    if (!q.prepare(QStringLiteral("delete from knownsignals where rowid = ?"))) {
        NoteDefinitionsRefusal(MainDb());
        return false;
    }
    q.addBindValue(rowid);
    if (!q.exec()) {
        NoteDefinitionsRefusal(MainDb());
        return false;
    }
    if (q.numRowsAffected() > 0)
        return true;
    NoteDefinitionsRefusal(QStringLiteral("it is no longer in the definitions database"));
    return false;
}

bool SetKnownField(qint64 rowid, const QString& field, const QVariant& value, int readGeneration)
{
    const int i = KnownFields.indexOf(field);
    if (i < 0)
        return false;  // only the fixed field names reach the statement
    if (!DefinitionsWriteAllowed(readGeneration))
        return false;
    QSqlQuery q(MainDb());
    if (!q.prepare(QStringLiteral("update knownsignals set \"%1\" = ? where rowid = ?").arg(KnownFields[i]))) {
        NoteDefinitionsRefusal(MainDb());
        return false;
    }
    q.addBindValue(value);
    q.addBindValue(rowid);
    if (q.exec())
        return true;
    NoteDefinitionsRefusal(MainDb());
    return false;
}

std::optional<KnownEntry> KnownEntryFor(int index, const QString& text, double unitoffset)
{
    switch (index) {
    case 0:
        return KnownEntry{QStringLiteral("signal"), text, text};
    case 1:
    case 2: {
        const auto f = BoxNumber(text);
        if (!f)
            return std::nullopt;
        return KnownEntry{index == 1 ? QStringLiteral("startfreq") : QStringLiteral("stopfreq"), *f,
                          Fixed3(*f)};
    }
    case 3:
    case 4: {
        const auto entered = BoxNumber(text);
        if (!entered)
            return std::nullopt;  // a level that is no number stores nothing
        const double level = *entered - unitoffset;
        return KnownEntry{index == 3 ? QStringLiteral("max-level") : QStringLiteral("min-level"), level,
                          Fixed1(unitoffset + level)};
    }
    case 5:
        return KnownEntry{QStringLiteral("memo"), text, text};
    default:
        return std::nullopt;
    }
}
