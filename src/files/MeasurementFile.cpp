#include "MeasurementFile.h"

#include "platform/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryFile>
#include <cmath>
#include <algorithm>
#include <cstdio>

namespace MeasurementFormat {

const QStringList& measurementFields()
{
    static const QStringList f = {
        QStringLiteral("Frequency"),      QStringLiteral("Sample_dBmW"),
        QStringLiteral("Average_dBmW"),   QStringLiteral("Maxhold_dBmW"),
        QStringLiteral("QPeak_dBmW"),     QStringLiteral("memory_dBmW"),
        QStringLiteral("Ambient_H_dBmW"), QStringLiteral("Ambient_V_dBmW"),
        QStringLiteral("V_memory_dBmW"),  QStringLiteral("H_memory_dBmW"),
        QStringLiteral("H_Average_dBmW"), QStringLiteral("H_Maxhold_dBmW"),
        QStringLiteral("H_QPeak_dBmW"),   QStringLiteral("V_Average_dBmW"),
        QStringLiteral("V_Maxhold_dBmW"), QStringLiteral("V_QPeak_dBmW")};
    return f;
}

const QStringList& limitlineFields()
{
    static const QStringList f = {QStringLiteral("avefreq"), QStringLiteral("Average_dBmW"),
                                  QStringLiteral("maxfreq"), QStringLiteral("Maxhold_dBmW")};
    return f;
}

namespace {
struct FieldDef {
    const char* name;
    const char* type;
};
// Singles are REAL, Integers SMALLINT, Bytes TINYINT; texts carry their size.
const FieldDef settingsDefs[] = {
    {"Vernr", "SMALLINT"},       {"dat", "DATETIME"},         {"centerfreq", "REAL"},
    {"reflevel", "REAL"},        {"attenuator", "REAL"},      {"bandwith", "SMALLINT"},
    {"videofilter", "TINYINT"},  {"span", "SMALLINT"},        {"unit", "TEXT(20)"},
    {"correctionon", "TINYINT"}, {"configname", "TEXT(80)"},  {"readmode", "TINYINT"},
    {"viewsample", "TINYINT"},   {"viewaverage", "TINYINT"},  {"viewmaxhold", "TINYINT"},
    {"viewb", "TINYINT"},        {"viewqpeak", "TINYINT"},    {"viewlimitmax", "TINYINT"},
    {"viewlimitave", "TINYINT"}, {"averagename", "TEXT(80)"}, {"maxholdname", "TEXT(80)"},
    {"tgon", "TINYINT"},         {"tglevel", "REAL"},         {"Mode", "TINYINT"},
    {"viewab", "TINYINT"},       {"lmaxdist", "TINYINT"},     {"lavedist", "TINYINT"},
    {"lmaxlog", "BOOLEAN"},      {"lavelog", "BOOLEAN"},      {"configdist", "TINYINT"},
    {"grafikmin", "SMALLINT"},   {"grafikmax", "SMALLINT"},   {"note", "TEXT"},
    {"headline", "TEXT(80)"},    {"Ambient", "TINYINT"},      {"viewambi", "TINYINT"},
    {"viewambih", "TINYINT"},    {"viewambiv", "TINYINT"},    {"calcambi", "TINYINT"},
    {"ambidist", "SMALLINT"}};
}  // namespace

const QStringList& settingsFields()
{
    static const QStringList f = [] {
        QStringList l;
        for (const auto& d : settingsDefs)
            l << QString::fromLatin1(d.name);
        return l;
    }();
    return f;
}

}  // namespace MeasurementFormat

using namespace MeasurementFormat;

namespace {

QString quoted(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

QStringList creationStatements()
{
    QStringList cols;
    for (const QString& f : measurementFields())
        cols << quoted(f) + QStringLiteral(" REAL");
    QStringList out;
    out << QStringLiteral("CREATE TABLE Measurement (") + cols.join(QStringLiteral(", ")) + QLatin1Char(')');
    cols.clear();
    for (const QString& f : limitlineFields())
        cols << quoted(f) + QStringLiteral(" REAL");
    out << QStringLiteral("CREATE TABLE Limitlines (") + cols.join(QStringLiteral(", ")) + QLatin1Char(')');
    cols.clear();
    for (const auto& d : settingsDefs)
        cols << quoted(QString::fromLatin1(d.name)) + QLatin1Char(' ') + QString::fromLatin1(d.type);
    out << QStringLiteral("CREATE TABLE Settings (") + cols.join(QStringLiteral(", ")) + QLatin1Char(')');
    return out;
}

bool buildInto(const QString& tempPath)
{
    const QString conn = NewConnectionName(QStringLiteral("create"));
    bool ok = OpenDatabaseFile(tempPath, conn, DbMode::ReadWrite);
    if (ok) {
        QSqlDatabase db = QSqlDatabase::database(conn, false);
        ok = db.transaction();
        for (const QString& sql : creationStatements()) {
            QSqlQuery q(db);
            if (!ok || !q.exec(sql)) {
                ok = false;
                break;
            }
        }
        ok = ok && db.commit();
    }
    CloseDatabase(conn);
    return ok;
}

QString rightTrimmed(QString s)
{
    while (!s.isEmpty() && s.back() == QLatin1Char(' '))
        s.chop(1);
    return s;
}

}  // namespace

std::optional<float> StoredNumber(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return float(d);
}

QVariant WholeMetres(float m)
{
    const double r = std::nearbyint(double(m));
    if (!(r >= 0 && r <= 255))
        return QVariant();
    return int(r);
}

MeasurementColumns::MeasurementColumns(const QSqlRecord& record, int first)
{
    for (int c = 0; c < ColumnCount; ++c) {
        index[c] = -1;
        for (int i = first; i < record.count(); ++i)
            if (record.fieldName(i).compare(measurementFields()[c], Qt::CaseInsensitive) == 0)
                index[c] = i;
    }
}

MeasurementRow MeasurementColumns::read(const QSqlQuery& query) const
{
    MeasurementRow row;
    for (int c = 0; c < ColumnCount; ++c)
        if (index[c] >= 0)
            row.value[c] = StoredNumber(query.value(index[c]));
    return row;
}

QString MeasurementFilePath()
{
    return rightTrimmed(G.paths.measFilePath);
}

bool CreateMeasurementFile()
{
    return CreateMeasurementFileAt(MeasurementFilePath());
}

bool CreateMeasurementFileAt(const QString& rawPath)
{
    const QString path = rightTrimmed(rawPath);
    if (path.isEmpty())
        return false;
    const QFileInfo target(path);
    for (int attempt = 0; attempt < 3; ++attempt) {
        QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                            QStringLiteral(".XXXXXX"));
        temp.setAutoRemove(true);
        if (!temp.open())
            continue;
        temp.close();
        if (!buildInto(temp.fileName()))
            continue;
        // rename() replaces the old file in one step.
        if (std::rename(QFile::encodeName(temp.fileName()).constData(),
                        QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
            continue;
        temp.setAutoRemove(false);
        QFile::setPermissions(target.absoluteFilePath(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        return true;
    }
    return false;
}

MeasurementFileReader::~MeasurementFileReader()
{
    close();
}

bool MeasurementFileReader::open(const QString& path, QString* error)
{
    close();
    const QString conn = NewConnectionName(QStringLiteral("view"));
    if (!OpenDatabaseFile(rightTrimmed(path), conn, DbMode::ReadOnly, error))
        return false;
    connection_ = conn;
    return true;
}

void MeasurementFileReader::close()
{
    CloseDatabase(connection_);
    connection_.clear();
}

bool MeasurementFileReader::isOpen() const
{
    return !connection_.isEmpty() && QSqlDatabase::contains(connection_);
}

QSqlDatabase MeasurementFileReader::database() const
{
    return isOpen() ? QSqlDatabase::database(connection_, false) : QSqlDatabase();
}

QVariantMap MeasurementFileReader::settings() const
{
    QVariantMap out;
    if (!isOpen())
        return out;
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select * from Settings")) || !q.next())
        return out;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        out.insert(rec.fieldName(i).toLower(), rec.value(i));
    return out;
}

std::vector<MeasurementRow> MeasurementFileReader::query(const QString& where,
                                                         const QVariantList& binds, int limit) const
{
    std::vector<MeasurementRow> out;
    if (!isOpen())
        return out;
    QSqlQuery q(database());
    q.setForwardOnly(true);
    QString sql = QStringLiteral("select * from Measurement");
    if (!where.isEmpty())
        sql += QStringLiteral(" where ") + where;
    sql += QStringLiteral(" order by Frequency");
    if (limit > 0)
        sql += QStringLiteral(" limit ") + QString::number(limit);
    q.prepare(sql);
    for (const QVariant& b : binds)
        q.addBindValue(b);
    if (!q.exec())
        return out;
    // Columns are looked up by name, whatever their case or order in the file.
    const MeasurementColumns columns(q.record());
    if (columns.index[Frequency] < 0)
        return out;
    while (q.next()) {
        const MeasurementRow row = columns.read(q);
        if (!row.value[Frequency])
            continue;
        out.push_back(row);
    }
    return out;
}

std::vector<MeasurementRow> MeasurementFileReader::rows() const
{
    return query(QString(), {}, 0);
}

std::vector<MeasurementRow> MeasurementFileReader::rowsFrom(double f, int limit) const
{
    return query(QStringLiteral("Frequency >= ?"), {f}, limit);
}

std::vector<CurvePoint> MeasurementFileReader::limitLine(int line) const
{
    std::vector<CurvePoint> out;
    if (!isOpen())
        return out;
    const QString freq = line == 1 ? QStringLiteral("maxfreq") : QStringLiteral("avefreq");
    const QString level = line == 1 ? QStringLiteral("Maxhold_dBmW") : QStringLiteral("Average_dBmW");
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select %1, %2 from Limitlines order by %1").arg(freq, level)))
        return out;
    while (q.next()) {
        const auto f = StoredNumber(q.value(0));
        const auto l = StoredNumber(q.value(1));
        if (f && l)
            out.push_back({*f, *l});
    }
    return out;
}

std::optional<MeasurementFileReader::FrequencyRange> MeasurementFileReader::frequencyRange() const
{
    if (!isOpen())
        return std::nullopt;
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select count(Frequency), min(Frequency), max(Frequency) from Measurement")) ||
        !q.next())
        return std::nullopt;
    FrequencyRange r;
    r.count = q.value(0).toInt();
    if (r.count > 0) {
        const auto lo = StoredNumber(q.value(1));
        const auto hi = StoredNumber(q.value(2));
        if (!lo || !hi)
            return std::nullopt;
        r.lowest = *lo;
        r.highest = *hi;
    }
    return r;
}

MeasurementFileWriter::~MeasurementFileWriter()
{
    close();
}

bool MeasurementFileWriter::open(const QString& path, QString* error)
{
    close();
    const QString conn = NewConnectionName(QStringLiteral("meas"));
    if (!OpenDatabaseFile(rightTrimmed(path), conn, DbMode::ReadWrite, error))
        return false;
    connection_ = conn;
    return true;
}

void MeasurementFileWriter::close()
{
    CloseDatabase(connection_);
    connection_.clear();
}

QSqlDatabase MeasurementFileWriter::database() const
{
    return connection_.isEmpty() ? QSqlDatabase() : QSqlDatabase::database(connection_, false);
}

bool MeasurementFileWriter::begin()
{
    return database().transaction();
}

bool MeasurementFileWriter::commit()
{
    return database().commit();
}

bool MeasurementFileWriter::appendRow(const MeasurementRow& row)
{
    QStringList names, marks;
    QVariantList values;
    for (int c = 0; c < ColumnCount; ++c) {
        if (!row.value[c])
            continue;
        names << quoted(measurementFields()[c]);
        marks << QStringLiteral("?");
        values << double(*row.value[c]);
    }
    if (names.isEmpty())
        return false;
    QSqlQuery q(database());
    q.prepare(QStringLiteral("insert into Measurement (%1) values (%2)")
                  .arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    for (const QVariant& v : values)
        q.addBindValue(v);
    return q.exec();
}

bool MeasurementFileWriter::writeLimitlines(const std::vector<CurvePoint>& line1,
                                            const std::vector<CurvePoint>& line2)
{
    const size_t n = std::max(line1.size(), line2.size());
    for (size_t k = 0; k < n; ++k) {
        QSqlQuery q(database());
        q.prepare(QStringLiteral(
            "insert into Limitlines (avefreq, Average_dBmW, maxfreq, Maxhold_dBmW) values (?,?,?,?)"));
        const QVariant null;
        q.addBindValue(k < line2.size() ? QVariant(double(line2[k].frequency)) : null);
        q.addBindValue(k < line2.size() ? QVariant(double(line2[k].level)) : null);
        q.addBindValue(k < line1.size() ? QVariant(double(line1[k].frequency)) : null);
        q.addBindValue(k < line1.size() ? QVariant(double(line1[k].level)) : null);
        if (!q.exec())
            return false;
    }
    return true;
}

bool MeasurementFileWriter::appendSettings(const QVariantMap& fields)
{
    QStringList names, marks;
    QVariantList values;
    for (const QString& f : settingsFields()) {
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            if (it.key().compare(f, Qt::CaseInsensitive) == 0) {
                names << quoted(f);
                marks << QStringLiteral("?");
                values << it.value();
            }
        }
    }
    QSqlQuery q(database());
    if (names.isEmpty())
        return q.exec(QStringLiteral("insert into Settings default values"));
    q.prepare(QStringLiteral("insert into Settings (%1) values (%2)")
                  .arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    for (const QVariant& v : values)
        q.addBindValue(v);
    return q.exec();
}
