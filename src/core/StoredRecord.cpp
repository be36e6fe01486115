/*
 * Every change to a stored definition goes through RecordWrite. It opens an immediate transaction,
 * checks that the row under the shown rowid still carries the name the window read, and only then
 * runs statements. Any failing step sets ok_ false, so every later confirm, stored, exec and
 * commit returns false at once, and the destructor rolls back whatever was not committed.
 * UpdateRecord and DeleteRecord each build one statement on that road. Reasons go to
 * NoteDefinitionsRefusal, which the constructor first calls with an empty text.
 */
#include "StoredRecord.h"

#include "DefinitionsDb.h"

#include <algorithm>

namespace {

// What the user sees in place of a record's name when it has none.
QString NameText(const QVariant& v)
{
    // A null field gives an empty text, so confirm treats a null stored name and a null shown name
    // as the same name, and a message quotes such a name as "".
    return v.isNull() ? QString() : v.toString();
}

}  // namespace

QString RecordNameField(const QString& table)
{
    // Tables match case-insensitively, so "limithead" gives "LimitName"; any other table gives an
    // empty field, which RecordWrite and confirm take as a record that cannot be written.
    static const std::pair<const char*, const char*> names[] = {
        {"test", "Name"},          {"config", "ConfigName"}, {"LimitHead", "LimitName"},
        {"loshead", "LosName"},    {"knownsignals", "signal"}, {"settings", "name"},
    };
    for (const auto& [t, n] : names)
        if (table.compare(QLatin1String(t), Qt::CaseInsensitive) == 0)
            return QLatin1String(n);
    return {};
}

RecordWrite::RecordWrite(const ShownRecord& record) : record_(record)
{
    NoteDefinitionsRefusal(QString());
    // Returning here leaves both ok_ and open_ false: every later call refuses, and the destructor
    // has no transaction to roll back.
    if (!record.valid() || RecordNameField(record.table).isEmpty() || !DefinitionsWriteAllowed(record.generation))
        return;  // the reason recorded, where there is one to tell
    db_ = MainDb();
    query_ = QSqlQuery(db_);
    // Taken for writing before the record is looked at: nobody changes it
    // between the look and the write.
    if (!query_.exec(QStringLiteral("begin immediate"))) {
        NoteDefinitionsRefusal(db_);
        return;
    }
    // From here on the destructor rolls back. A failure of confirm(record) only clears ok_, so the
    // rollback still happens.
    open_ = true;
    ok_ = true;
    confirm(record);
}

RecordWrite::~RecordWrite()
{
    if (open_) {
        // Finishing query_ drops its pending result before the rollback runs on the same
        // connection.
        query_.finish();
        QSqlQuery(db_).exec(QStringLiteral("rollback"));
    }
}

bool RecordWrite::fail()
{
    ok_ = false;
    return false;
}

bool RecordWrite::confirm(const ShownRecord& other)
{
    if (!ok_)
        return false;
    const QString field = RecordNameField(other.table);
    if (!other.valid() || field.isEmpty() || !DefinitionsWriteAllowed(other.generation))
        return fail();
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    // Field and table are put into the text rather than bound: the field comes from
    // RecordNameField and the table is the program's own name. Only the rowid is bound.
    if (!q.prepare(QStringLiteral("select \"%1\" from %2 where rowid = ?").arg(field, other.table))) {
        NoteDefinitionsRefusal(db_);
        return fail();
    }
    q.addBindValue(other.rowid);
    if (!q.exec()) {
        NoteDefinitionsRefusal(db_);
        return fail();
    }
    // The message tells of the record written as "it"; a record the values
    // come from (a copy's source, a chooser's pick) by its name.
    const bool written = other.rowid == record_.rowid && other.table.compare(record_.table, Qt::CaseInsensitive) == 0;
    const QString subject =
        written ? QStringLiteral("it") : QStringLiteral("\"%1\"").arg(NameText(other.name).trimmed());
    if (!q.next()) {
        NoteDefinitionsRefusal(QStringLiteral("%1 is no longer in the definitions database").arg(subject));
        RereadDefinitionsLater();
        return fail();
    }
    const QString now = NameText(q.value(0));
    // The comparison is untrimmed, so a name that differs only by trailing spaces counts as
    // another record, even though the message shows it trimmed.
    if (now != NameText(other.name)) {
        // A rename in another instance counts as another record: the name is
        // what the user knows it by.
        NoteDefinitionsRefusal(
            now.trimmed().isEmpty()
                ? QStringLiteral("%1 was renamed or replaced in the definitions database, which now holds a record "
                                 "without a name in its place")
                      .arg(subject)
                : QStringLiteral("%1 was renamed or replaced in the definitions database, which now holds \"%2\" in "
                                 "its place")
                      .arg(subject, now.trimmed()));
        RereadDefinitionsLater();
        return fail();
    }
    return true;
}

QVariant RecordWrite::stored(const QString& field)
{
    // The read runs inside the transaction, so it sees this write's own updates. A failed read
    // gives an invalid QVariant without refusing the write.
    if (!ok_)
        return {};
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("select \"%1\" from %2 where rowid = ?").arg(field, record_.table)))
        return {};
    q.addBindValue(record_.rowid);
    return q.exec() && q.next() ? q.value(0) : QVariant();
}

bool RecordWrite::exec(const QString& sql, const QVariantList& binds)
{
    if (!ok_)
        return false;
    // Statements reuse query_, so query() gives the results of the last exec.
    if (!query_.prepare(sql)) {
        NoteDefinitionsRefusal(db_);
        return fail();
    }
    for (const QVariant& v : binds)
        query_.addBindValue(v);
    if (!query_.exec()) {
        NoteDefinitionsRefusal(db_);
        return fail();
    }
    return true;
}

bool RecordWrite::commit()
{
    if (!ok_ || !open_)
        return false;
    // The pending statement is finished before commit. If commit fails, open_ stays set and the
    // destructor rolls back.
    query_.finish();
    QSqlQuery c(db_);
    if (!c.exec(QStringLiteral("commit"))) {
        NoteDefinitionsRefusal(db_);
        return fail();  // the destructor rolls back
    }
    open_ = false;
    return true;
}

bool UpdateRecord(ShownRecord& record, const RecordFields& fields, const ShownRecord* source)
{
    // No fields means no transaction is opened at all.
    if (fields.empty())
        return false;
    RecordWrite w(record);
    // The result is not needed here: a refused source clears ok_, and the exec below then returns
    // false.
    if (source)
        w.confirm(*source);
    QStringList sets;
    QVariantList binds;
    for (const auto& f : fields) {
        // For fields {Name, a} and {Ref, b} this gives update test set "Name" = ?, "Ref" = ? where
        // rowid = ?, with binds a, b and the rowid last, matching the final ?.
        sets << QLatin1Char('"') + f.first + QStringLiteral("\" = ?");
        binds << f.second;
    }
    binds << record.rowid;
    if (!w.exec(QStringLiteral("update %1 set %2 where rowid = ?").arg(record.table, sets.join(QStringLiteral(", "))),
                binds))
        return false;
    const QString nameField = RecordNameField(record.table);
    const bool renamed = std::any_of(fields.begin(), fields.end(), [&](const auto& f) {
        return f.first.compare(nameField, Qt::CaseInsensitive) == 0;
    });
    // The name is read back inside the transaction, so record.name becomes what the database
    // holds. It is assigned only after commit, so a failed write leaves the shown name as it was.
    const QVariant name = renamed ? w.stored(nameField) : record.name;
    if (!w.commit())
        return false;
    record.name = name;
    return true;
}

bool DeleteRecord(const ShownRecord& record)
{
    RecordWrite w(record);
    // The commit runs only when the delete succeeded; otherwise the destructor rolls back.
    return w.exec(QStringLiteral("delete from %1 where rowid = ?").arg(record.table), {record.rowid}) && w.commit();
}
