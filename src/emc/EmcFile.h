#pragma once
// The "*.emc" file of a run: its header and the result rows, each write
// through a connection of its own that is closed again.
#include "EmcEvaluation.h"
#include "files/MeasurementFile.h"

#include <QString>
#include <functional>
#include <utility>
#include <vector>

// ---- failed writes ----------------------------------------------------------
// Every writer below records the first write of a run that fails (the file
// cannot be opened, a statement or its commit fails); the run ends on it.
// The reason in the user's words: "the disk is full" when SQLite says full
// or the system says ENOSPC/EDQUOT, else the system's reason, else SQLite's.
QString DescribeWriteFailure(int sqliteCode, int systemErrno, const QString& sqliteMessage);
// The reason of the last failed statement on the connection.
QString WriteFailureReason(const QSqlDatabase& db);
// Records the reason when it is the run's first failure.
void NoteWriteFailure(const QString& reason);
bool WriteFailed();
// Opens the run's file for writing; a failure is recorded. Only the file
// the run placed is opened: one put at its name is told by its identity
// before the opening, and by its mark and identity after it.
bool OpenRunFile(MeasurementFileWriter& w);
// Called with the run's file after it was checked and before it is opened
// again (empty: nothing is called). Another program may put its own file at
// that name at that very moment; tests do so here.
std::function<void(const QString& path)>& BeforeRunFileOpens();

// The limit lines of the test and the Settings row (Vernr 102), once per run.
bool WriteEmcSettings();
// grafikmin/grafikmax and the notes into the Settings row.
bool UpdateEmcLevelRange();
// The run's file, complete, is known from here on by what it holds as well
// (as a loaded result is), so a file copied over it in place is told.
void KnowRunResultByContent();

// A Measurement row with its row id.
struct StoredRow {
    qint64 rowid = 0;
    MeasurementRow row;
};

// Rows of the Measurement table of an open file; `where` is fixed text with
// bound values only.
std::vector<StoredRow> ReadStoredRows(const QSqlDatabase& db, const QString& where = QString(),
                                      const QVariantList& binds = {});
// The row whose Frequency is freq rounded to 0.001 MHz.
std::vector<StoredRow> RowsAtFrequency(const QSqlDatabase& db, float rounded);
bool UpdateStoredRow(const QSqlDatabase& db, qint64 rowid,
                     const std::vector<std::pair<MeasurementFormat::Column, float>>& values);

// The result of one step at `freq` (rounded here): a new row, or the greater
// values into the row that exists.
bool StoreStepResult(float freq, const StepBlockResult& r, bool horizontal, bool average, bool qpeak);

// The points of the active limit line of the file (limitbezug 0: line 1,
// the peak limit; else line 2, the average limit), ascending, ties in the
// order the points were written.
std::vector<CurvePoint> ActiveLimitLine(const QSqlDatabase& db, int limitbezug);
