#pragma once
// A stand-in for a data control: a fixed query on the definitions database,
// its rows read into memory and one current row. Refreshing re-reads the rows
// and makes the first current; a search that finds nothing leaves the current
// row where it was.
//
// A view made with onTable() reads the rows of one table with their rowid,
// so that its current row can be edited, and rows added or deleted, by that
// key. Values always travel as bound parameters; the table and field names
// are the program's own, never a user's text.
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

    // A read-only view on any query.
    explicit DataView(QString source) : source_(std::move(source)) {}
    // An editable view on table, optionally with a clause ("order by ...").
    static DataView onTable(const QString& table, const QString& clause = {});

    void refresh();
    // Re-reads the rows and keeps the current row on the same record (by its
    // rowid) when it is still there; false when it is gone, and then the
    // first row is current. Whatever changed the table, the view never goes
    // on showing or writing a record that is no longer stored.
    bool reload();
    // Reads the rows on first use, so a view that was never bound still works.
    void ensureLoaded();
    bool isEmpty() const { return rows_.empty(); }
    int rowCount() const { return int(rows_.size()); }
    bool hasCurrent() const { return current_ >= 0 && current_ < int(rows_.size()); }
    // The first row whose field equals value: texts compared without regard to
    // case, numbers as numbers. A found row becomes current.
    bool findFirst(const QString& field, const QVariant& value);
    // A field of the current row; invalid when there is none.
    QVariant field(const QString& name) const;
    // One column of all rows, for the lists of the combo boxes.
    QStringList column(const QString& name) const;

    // Editing (views made with onTable() only). Each returns false, and
    // changes nothing, when there is no current row or the database refuses.
    // Sets fields of the current row and stores it; the row in memory
    // follows the stored one.
    bool update(const Fields& fields);
    // Appends a row to the table; the rows in memory are not re-read.
    std::optional<qint64> add(const Fields& fields);
    // Deletes the current row from the table; the rows in memory are not
    // re-read, so a refresh has to follow.
    bool deleteCurrent();
    std::optional<qint64> currentRowid() const;

private:
    QString source_;
    QString table_;  // empty: read-only
    std::vector<QSqlRecord> rows_;
    int current_ = -1;
    bool loaded_ = false;
};
