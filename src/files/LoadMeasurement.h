#pragma once
// Loading a measurement file ("*.mes", "*.emc"): its Settings row goes into
// the shared state, the application switches to the file's mode, and the
// display is told to draw the file from then on.
#include <QString>

// Loads the file at path (trailing blanks removed). A file of the three
// tables without a row in any (a run's that stored nothing) is shown as
// such, with no point and nothing taken from it. A file that cannot be
// opened as a measurement file, has no Settings row or carries an unknown
// version is refused with a message ("Select Measurement") before anything
// changes; false then, and the current file stays in place: measFilePath
// takes the path only when the file is loaded. Sends nothing to the
// analyzer and requests a redraw. An EMC result whose test is not in this database
// is loaded with a message naming the test the EMC test tab holds instead.
bool LoadMeasurementFileAt(const QString& path);

// The text of the message for a refused file, or empty when the file at
// path can be loaded. Changes nothing but a journal beside the file that is
// not the file's own, which it sets aside (see platform/LeftJournal.h).
QString MeasurementFileProblem(const QString& path);
// Tells the user of the journals set aside since, one message each
// ("Select Measurement"). A load tells them itself.
void TellJournalsSetAside();

// The level unit of that name (compared without case) from table unit of
// the definitions database: its stored name and offset. False when there
// is no such unit or no database, or when the units cannot be read
// (*unreadable then says why).
bool LookUpUnit(const QString& name, QString* unitName, float* unitOffset, QString* unreadable = nullptr);
