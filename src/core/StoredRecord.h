#pragma once
// A stored definition as a window shows it, and the one road by which such a
// record is changed or deleted by its row key. The row id alone does not
// name a record: a file copied over default.mdb, or another instance that
// deleted a record and added one, puts another record under the same id.
// So a write names the record by its row id and by the name the user sees,
// finds it so in its own transaction, and otherwise writes nothing: the
// refusal is recorded (DefinitionsRefusal()) and the windows read the
// definitions anew once the caller has told it.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <utility>
#include <vector>

struct ShownRecord {
    QString table;  // the program's own table name, never a user's text
    qint64 rowid = -1;
    QVariant name;        // as the window read it
    int generation = -1;  // the DefinitionsGeneration() it was read at; -1 unknown
    bool valid() const { return rowid >= 0 && !table.isEmpty(); }
};

// The field by which the user knows a record of table (test "Name", limit
// line "LimitName", known band "signal", ...); empty for another table.
QString RecordNameField(const QString& table);

// One write of definitions: a transaction that takes the database for
// writing at once, then finds the record as shown. Every statement runs
// inside it; it rolls back unless committed.
class RecordWrite {
public:
    explicit RecordWrite(const ShownRecord& record);
    ~RecordWrite();
    RecordWrite(const RecordWrite&) = delete;
    RecordWrite& operator=(const RecordWrite&) = delete;

    // The record is found as shown and every statement so far succeeded.
    bool ok() const { return ok_; }
    // Another record the write takes its values from (a copy's source, a
    // chooser's pick), found as shown too; its refusal names it.
    bool confirm(const ShownRecord& other);
    // A field of the record as stored now (read in the transaction).
    QVariant stored(const QString& field);
    // A statement with bound values; a failure is recorded and refuses the write.
    bool exec(const QString& sql, const QVariantList& binds = {});
    QSqlQuery& query() { return query_; }
    bool commit();

private:
    bool fail();
    QSqlDatabase db_;
    QSqlQuery query_;
    ShownRecord record_;
    bool open_ = false;
    bool ok_ = false;
};

using RecordFields = std::vector<std::pair<QString, QVariant>>;
// Sets fields (the program's own names) of the record; when its name is
// among them, record.name follows what was stored.
bool UpdateRecord(ShownRecord& record, const RecordFields& fields, const ShownRecord* source = nullptr);
// Deletes the record.
bool DeleteRecord(const ShownRecord& record);
