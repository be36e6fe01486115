#pragma once
// The measurement file ("*.mes", "*.emc"): a database file with the tables
// Measurement, Limitlines and Settings. One shared piece of code creates it,
// and readers use the small reader below so every one of them copes with
// missing tables, missing fields and empty values the same way.
#include "core/State.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace MeasurementFormat {
// The Measurement columns, in their order in the file.
enum Column {
    Frequency, Sample, Average, Maxhold, QPeak, Memory, AmbientH, AmbientV,
    VMemory, HMemory, HAverage, HMaxhold, HQPeak, VAverage, VMaxhold, VQPeak, ColumnCount
};
const QStringList& MeasurementFields();
const QStringList& LimitlineFields();  // avefreq, Average_dBmW, maxfreq, Maxhold_dBmW
const QStringList& SettingsFields();   // the forty fields of the Settings row
constexpr int VersionNormal = 100;
constexpr int VersionEmc = 102;
}  // namespace MeasurementFormat

// How writing a whole file ended: done, or why not.
struct FileWriteResult {
    bool ok = false;
    bool badName = false;  // the folder cannot take a file of that name
    bool taken = false;    // every name it was allowed to take was taken
    bool inUse = false;    // another program is writing the file at that name
    QString reason;        // the system's reason ("disk full", ...), for the user
    QString path;          // the file written, when done
    // The file written, known by the file itself as it took its name (its
    // path the one given, or the name taken): never by what bears the name
    // afterwards, which another program may have put there the next moment.
    FileIdentity identity;
    explicit operator bool() const { return ok; }
};

// Fills the freshly created file at tempPath; false (with a reason) when a
// write failed.
using FillMeasurementFile = std::function<bool(const QString& tempPath, QString* reason)>;

// The one writer of whole measurement files. The three tables are created
// under a hidden temporary name in the target's folder, `fill` writes into
// that file, and only a complete file is renamed over the target (trailing
// blanks removed). Any failure removes the temporary file and its journal
// and leaves an earlier file at the target as it was. A file that replaces
// another keeps that file's permissions; a link (or a chain of links) stays,
// and the file at its end is replaced or, when missing, created. Leftovers
// of killed writes in that folder are removed first, never a file that
// another running writer still fills. Shows no message.
FileWriteResult WriteWholeMeasurementFile(const QString& path, const FillMeasurementFile& fill = {});

// After a name was found taken, the next name to try; nothing when none is left.
using NextFileName = std::function<std::optional<QString>(const QString& taken)>;

// The same for a file that must not replace anything: the complete file
// takes its name only while nothing of that name exists (checked and taken
// in one step), else the next name `next` gives, in the same folder. What
// is already there, even written by another program at the same moment,
// stays. result.path names the file written.
FileWriteResult WriteNewMeasurementFile(const QString& path, const FillMeasurementFile& fill,
                                        const NextFileName& next);

// Creates the file at measFilePath (trailing blanks removed) with the three
// empty tables, through WriteWholeMeasurementFile. No message is shown;
// false on failure.
bool CreateMeasurementFile();
bool CreateMeasurementFileAt(const QString& path);
// The same, with the reason of a failure for the user.
FileWriteResult CreateEmptyMeasurementFile(const QString& path);

// measFilePath without its trailing blanks.
QString MeasurementFilePath();

// The points of limit line 1 (maxfreq / Maxhold_dBmW) or 2 (avefreq /
// Average_dBmW) of an open measurement file, ascending in frequency, two
// points at one frequency in the order they were written; rows with an empty
// frequency or level carry no point of that line. The one reader of the
// Limitlines table.
std::vector<CurvePoint> ReadLimitLine(const QSqlDatabase& db, int line);
// A distance in whole metres for a Byte field; empty when it cannot hold it.
QVariant WholeMetres(float m);

// One row of the Measurement table; a column that is empty (or missing from
// the file) has no value.
struct MeasurementRow {
    std::optional<float> value[MeasurementFormat::ColumnCount];
    std::optional<float> at(MeasurementFormat::Column c) const { return value[c]; }
};

// Where each Measurement column stands in a query's record (-1: missing),
// matched by name without regard to case; fields before `first` are skipped.
struct MeasurementColumns {
    int index[MeasurementFormat::ColumnCount];
    MeasurementColumns(const QSqlRecord& record, int first = 0);
    // The current row of the query; an empty or missing column has no value.
    MeasurementRow read(const QSqlQuery& query) const;
};

// Writing into a created file through a connection of its own. Bulk writes
// run in one transaction: begin(), the writes, commit().
class MeasurementFileWriter {
public:
    MeasurementFileWriter() = default;
    ~MeasurementFileWriter();
    MeasurementFileWriter(const MeasurementFileWriter&) = delete;
    MeasurementFileWriter& operator=(const MeasurementFileWriter&) = delete;

    bool open(const QString& path, QString* error = nullptr);
    void close();
    QSqlDatabase database() const;
    bool begin();
    bool commit();

    // Appends a Measurement row; columns without a value stay empty.
    bool appendRow(const MeasurementRow& row);
    // The two limit lines side by side: line 2 (average) in avefreq /
    // Average_dBmW, line 1 (max hold) in maxfreq / Maxhold_dBmW; the shorter
    // line leaves its columns empty in the remaining rows.
    bool writeLimitlines(const std::vector<CurvePoint>& line1, const std::vector<CurvePoint>& line2);
    // Appends the Settings row from field name -> value (names of SettingsFields()).
    bool appendSettings(const QVariantMap& fields);
    // Why the last write that failed failed, as the database said it.
    QString lastError() const { return error_; }

private:
    bool failed(const QString& error);
    QString connection_;
    QString error_;
    // The insert of the last row, prepared once for the rows that fill the
    // same columns (a whole trace of them).
    std::unique_ptr<QSqlQuery> rowInsert_;
    quint32 rowColumns_ = 0;
};

// Read-only access through a connection of its own; never creates a file.
class MeasurementFileReader {
public:
    MeasurementFileReader() = default;
    ~MeasurementFileReader();
    MeasurementFileReader(const MeasurementFileReader&) = delete;
    MeasurementFileReader& operator=(const MeasurementFileReader&) = delete;

    // *inUse: the file is a database that another program holds locked.
    bool open(const QString& path, QString* error = nullptr, bool* inUse = nullptr);
    void close();
    bool isOpen() const;
    QSqlDatabase database() const;

    // The Settings row as field name (lower case) -> value; empty when absent.
    QVariantMap settings() const;
    // All Measurement rows in ascending frequency; rows without a frequency are skipped.
    std::vector<MeasurementRow> rows() const;
    // Rows with Frequency >= f, ascending; at most limit rows (0 = all).
    std::vector<MeasurementRow> rowsFrom(double f, int limit = 0) const;
    // ReadLimitLine of this file; nothing while it is not open.
    std::vector<CurvePoint> limitLine(int line) const;

    // How many Measurement rows carry a frequency, and the lowest and highest
    // of them; nothing when the table cannot be read.
    struct FrequencyRange {
        int count = 0;
        float lowest = 0;
        float highest = 0;
    };
    std::optional<FrequencyRange> frequencyRange() const;

    // Every read until close() sees the file as it stood at the first one,
    // whatever a writer commits meanwhile.
    bool beginSnapshot() const;

private:
    std::vector<MeasurementRow> query(const QString& where, const QVariantList& binds, int limit) const;
    QString connection_;
};

// What a result holds that tells it from another one: its Settings row (the
// date and time it was measured, its test, mode and settings; the notes and
// the level window aside, which "&OK" and a run's end change) and its limit
// lines. Empty when the file holds no Settings row to read.
QByteArray ResultContentKey(const QSqlDatabase& db);

// Why the result `loaded` is no longer the file at its path, in the words
// every message about it uses; empty while it still is. `open`, a
// connection on that path, is also asked what the file now holds.
QString ResultLostReason(const FileIdentity& loaded, const QSqlDatabase* open = nullptr);

// The shown result (measFilePath) opened for reading, as one snapshot, when
// it still is the result loaded or created there; otherwise nothing is opened
// and *lost holds ResultLostReason's words (empty when the file merely
// cannot be read, which a redraw passes over; *unreadable then says why).
bool OpenShownResult(MeasurementFileReader& reader, QString* lost = nullptr, QString* unreadable = nullptr);

// What the report and the chart draw of the shown result, read in one
// snapshot of it.
struct ShownResultData {
    std::vector<MeasurementRow> rows;
    std::vector<CurvePoint> limitLine1, limitLine2;
    bool read = false;  // false: the file could not be read; nothing to draw
};
ShownResultData ReadShownResult(QString* lost = nullptr, QString* unreadable = nullptr);

// Tells once, for the result loaded, that it has been lost (a redraw after
// another does not tell it again).
void TellShownResultLost(const QString& lost);
// Another result is shown from now on (a load, a run's new file).
void NewShownResult();
