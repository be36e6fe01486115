#pragma once
// A record view on the definitions database, standing in for a data control:
// a fixed query (with bound values), its rows read into memory with their
// rowid, and one current row. Every query names its rowid "rid".
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

class RecordView {
public:
    RecordView() = default;
    explicit RecordView(QString source, QVariantList binds = {});

    // A new query; takes effect at the next refresh.
    void setSource(QString source, QVariantList binds = {});
    const QString& source() const { return source_; }
    // Re-reads the rows; the first becomes current. False when the query
    // could not run (no database): the view is then empty.
    bool refresh();
    // Reads the rows on first use and again after another database was opened.
    void ensureLoaded();

    bool isEmpty() const { return rows_.empty(); }
    int rowCount() const { return int(rows_.size()); }
    bool hasCurrent() const { return current_ >= 0 && current_ < rowCount(); }
    int currentIndex() const { return current_; }
    void setCurrentIndex(int i) { current_ = (i >= 0 && i < rowCount()) ? i : current_; }
    qint64 currentRowid() const;
    bool moveToRowid(qint64 rowid);

    QVariant field(const QString& name) const;
    QVariant value(int row, const QString& name) const;
    qint64 rowid(int row) const;
    QStringList column(const QString& name) const;

    // The first row, in list order, whose field equals value: texts compared
    // as whole values without regard to case, numbers at single precision.
    // A found row becomes current; otherwise the current row stays.
    bool findFirst(const QString& name, const QVariant& value);
    // The index of such a row, or -1; the current row does not move.
    int indexOf(const QString& name, const QVariant& value) const;

private:
    QString source_;
    QVariantList binds_;
    QString loadedFrom_;
    std::vector<QSqlRecord> rows_;
    int current_ = -1;
    bool loaded_ = false;
};
