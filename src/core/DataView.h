#pragma once
// A stand-in for a data control: a fixed query on the definitions database
// (with bound values), its rows read into memory with their rowid, and one
// current row. Refreshing re-reads the rows and makes the first current; a
// search that finds nothing leaves the current row where it was. Every query
// names its rowid "rid".
//
// A view made with onTable() reads the rows of one table, so that its
// current row can be edited, and rows added or deleted, by that key. Values
// always travel as bound parameters; the table and field names are the
// program's own, never a user's text.
#include "StoredRecord.h"

#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <utility>
#include <vector>

class DataView {
public:
    using Fields = std::vector<std::pair<QString, QVariant>>;

    DataView() = default;
    // A read-only view on any query.
    explicit DataView(QString source, QVariantList binds = {});
    // An editable view on table, optionally with a clause ("order by ...").
    static DataView onTable(const QString& table, const QString& clause = {});

    // A new query; takes effect at the next refresh.
    void setSource(QString source, QVariantList binds = {});
    const QString& source() const { return source_; }
    // Re-reads the rows; the first becomes current. False when the query
    // could not run (no database, no query): the view is then empty, unless
    // another program holds the database and the rows were read from the
    // same file, which then stay as they were shown.
    bool refresh();
    // Re-reads the rows and keeps the current row on the same record (by its
    // rowid) when it is still there; false when it is gone, and then the
    // first row is current. Whatever changed the table, the view never goes
    // on showing or writing a record that is no longer stored.
    bool reload();
    // Reads the rows on first use and again after another database was
    // opened, so a view never shows (or edits by key) rows of another file;
    // with keyField, the current row stays on the record of the same value
    // there.
    void ensureLoaded(const QString& keyField = QString());
    // Reads the rows again, and with keyField the current row stays on the
    // record of the same value there: after a write found its record changed.
    void reread(const QString& keyField = QString());
    // The DefinitionsGeneration() of the file the rows were read from.
    int generation() const { return generation_; }
    // The rows were read from a file that is no longer the one open.
    bool stale() const;

    bool isEmpty() const { return rows_.empty(); }
    int rowCount() const { return int(rows_.size()); }
    bool hasCurrent() const { return current_ >= 0 && current_ < rowCount(); }
    int currentIndex() const { return current_; }
    void setCurrentIndex(int i) { current_ = (i >= 0 && i < rowCount()) ? i : current_; }
    // The rowid of the current row, -1 when there is none.
    qint64 currentRowid() const;
    bool moveToRowid(qint64 rowid);

    // A field of the current row; invalid when there is none.
    QVariant field(const QString& name) const;
    QVariant value(int row, const QString& name) const;
    qint64 rowid(int row) const;
    // One column of all rows, for the lists of the combo boxes.
    QStringList column(const QString& name) const;

    // The first row, in list order, whose field equals value: texts compared
    // as whole values without regard to case, numbers at single precision.
    // A found row becomes current; otherwise the current row stays.
    bool findFirst(const QString& name, const QVariant& value);
    // The index of such a row, or -1; the current row does not move.
    int indexOf(const QString& name, const QVariant& value) const;

    // The record row (the current one when -1) shows, as a write names it:
    // its row id, its name and the file it was read from; table names the
    // table of a view on a query. Invalid when there is no such row.
    ShownRecord record(int row = -1, const QString& table = {}) const;

    // Editing (views made with onTable() only). Each returns false, and
    // changes nothing, when there is no current row or the write is refused
    // (core/StoredRecord.h: the record is no longer the one read, the rows
    // were read from a file that is no longer the one open, the database
    // refuses); a refusal is recorded (DefinitionsRefusal()).
    // Sets fields of the current row and stores it; the row in memory
    // follows the stored one. source: the record the values were taken from.
    bool update(const Fields& fields, const ShownRecord* source = nullptr);
    // Appends a row to the table; the rows in memory are not re-read.
    std::optional<qint64> add(const Fields& fields);
    // Deletes the current row from the table; the rows in memory are not
    // re-read, so a refresh has to follow.
    bool deleteCurrent();

private:
    QString source_;
    QVariantList binds_;
    QString table_;  // empty: read-only
    int generation_ = -1;
    std::vector<QSqlRecord> rows_;
    int current_ = -1;
    bool loaded_ = false;
};
