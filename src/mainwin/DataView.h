#pragma once
// A stand-in for a data control: a fixed query on the definitions database,
// its rows read into memory and one current row. Refreshing re-reads the rows
// and makes the first current; a search that finds nothing leaves the current
// row where it was.
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

class DataView {
public:
    explicit DataView(QString source) : source_(std::move(source)) {}

    void refresh();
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

private:
    QString source_;
    std::vector<QSqlRecord> rows_;
    int current_ = -1;
    bool loaded_ = false;
};
