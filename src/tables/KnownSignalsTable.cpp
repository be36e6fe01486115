/*
 * Functions on table knownsignals that work through the ShownRecord helpers rather than plain
 * rowids. Inserts first check DefinitionsWriteAllowed and record a database refusal. Updates and
 * deletes go through UpdateRecord and DeleteRecord only for records of this table. KnownEntryFor
 * turns a box's text into the field, value and shown text to store, parsing numbers with
 * BoxNumber.
 */
#include "KnownSignalsTable.h"

#include "EditorFormat.h"
#include "core/DefinitionsDb.h"
#include "core/KeyFilter.h"

#include <QSqlQuery>

namespace {
// The grid's column order and the only field names SetKnownField accepts; Fields() exposes this
// list.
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
    // When writes are not allowed, no row is inserted and nothing is returned.
    if (!DefinitionsWriteAllowed())
        return std::nullopt;
    QSqlQuery q(MainDb());
    if (!q.exec(QStringLiteral("insert into knownsignals default values"))) {
        // The database's reason is recorded before returning nothing.
        NoteDefinitionsRefusal(MainDb());
        return std::nullopt;
    }
    return q.lastInsertId().toLongLong();
}

bool DeleteKnownSignal(const ShownRecord& band)
{
    // A record of any other table is never deleted.
    return band.table == KnownTable && DeleteRecord(band);
}

bool SetKnownField(ShownRecord& band, const QString& field, const QVariant& value)
{
    const int i = KnownFields.indexOf(field);
    if (i < 0 || band.table != KnownTable)
        return false;  // only the fixed field names reach the statement
    // Sends a one-field change to UpdateRecord, which receives the band by reference.
    return UpdateRecord(band, {{KnownFields[i], value}});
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
        // Levels are stored without the unit offset, so entered 40 with offset 107 stores -67 and
        // shows 40.0.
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
