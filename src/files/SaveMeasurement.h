#pragma once
#include "MeasurementFile.h"

#include <QString>
#include <cstdint>
// Saving the live measurement as a normal-mode file, once or at an interval.

// Writes the live traces, limit lines and settings into the freshly created
// file at measFilePath. False when the file could not be opened or a row
// could not be stored; shows nothing.
bool WriteMeasurementFile();
// The same into the file at path; reason says why a write failed.
bool WriteMeasurementFileAt(const QString& path, QString* reason = nullptr);

// Saves the live measurement as a whole normal-mode file at path, written
// aside and renamed over the target only when complete.
FileWriteResult SaveMeasurementFile(const QString& path);
// The same as a new file that replaces nothing: a taken name gives way to
// the next one `next` names (WriteNewMeasurementFile).
FileWriteResult SaveNewMeasurementFile(const QString& path, const NextFileName& next);
// The text of a failed save's message: what, the file and the reason.
QString SaveFailureText(const QString& what, const QString& path, const FileWriteResult& r);
// Why a save of traces whose last read failed was refused.
QString UnconvertedSweepText();

// Stores the current measurement as the next automatic-storage file.
void AutoSaveMeasurement();
// Why the last automatic store failed, while no store has worked since;
// empty otherwise.
QString AutostoreFailure();

// The path of automatic-storage file number n: the trimmed base name, the
// number without leading zeros (none for 0) and ".mes".
QString AutostorePath(int32_t n);
