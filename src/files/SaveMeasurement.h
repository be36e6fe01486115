#pragma once
#include <QString>
#include <cstdint>
// Saving the live measurement as a normal-mode file, once or at an interval.

// Writes the live traces, limit lines and settings into the freshly created
// file at measFilePath. False when the file could not be opened or a row
// could not be stored; shows nothing.
bool WriteMeasurementFile();

// Stores the current measurement as the next automatic-storage file.
void AutoSaveMeasurement();

// The path of automatic-storage file number n: the trimmed base name, the
// number without leading zeros (none for 0) and ".mes".
QString AutostorePath(int32_t n);
