#pragma once
#include "Protocol.h"

#include <QString>
#include <optional>

class QElapsedTimer;
// One procedure per analyzer setting command or query: each builds its
// command from a field of the shared state or stores a reply value into one.
// Setting commands are sent only while linkOnline is 1; a failed transaction
// is reported by the transaction layer and leaves the fields unchanged.

// Setting commands.
void SetCenterFreq();     // clamps centerfreq to 0 .. maxFrequency first, also offline
void SetSpan();
void SetZeroSpan();
void SetRefLevel();       // then QueryRefLevel
void SetAttenuator();
void SetBandwidth();
void SetBandwidth1000();
void SetBandwidth9();
void SetBandwidth120();
void SetVideoFilter();
void SetReadMode();
void SetBaseReadMode();
void SetTraceSelector();
void SetTrackingGenerator();
void SetTrackingLevel();  // then QueryTrackingLevel
void SaveAToB();
void SaveSettingMemory();
void RecallSettingMemory();
void SetCalculationOn();  // then SetReadMode
void SetCalculationOff();
void SetDbPerDiv();
void SetStepModeOff();
void SetStepModeOn();
void StartStepSweep();    // "#ss1" without waiting for "RD"

// Queries.
void QueryCenterFreq();
void QuerySpan();
void QueryRefLevel();       // in display mode 0, then back to readmode
void QueryRefLevelPlain();  // in the current display mode
void QueryAttenuator();
void QueryBandwidth();
void QueryVideoFilter();
void QueryReadMode();
void QueryTrackingGenerator();
void QueryTrackingLevel();
void QueryCalculation();
void QueryDbPerDiv();
// One query: its reply value, held to what its field and the identified
// model can take; a garbled or unfitting reply is reported as a read error
// and gives nothing.
std::optional<double> QueryValue(const QString& command);
// The reply refused last was the one refused the last time the same query
// was made, to the letter: the analyzer means it, no noise made it. A query
// read or failed otherwise forgets its refusal.
bool RefusedReplyRepeated();
void ForgetRefusedReply();
proto::ModelLimits CurrentModelLimits();

// ---- glitches ----------------------------------------------------------------------
// How a part of a read ended; Stopped: "Stop" (in a run), an unticked "Auto",
// "RM" unticked or the window closed ended the attempts, nothing to report.
enum class ReadEnd { Read, Failed, LineCorrupts, Stopped };
// Runs `part` (a trace's block, the settings read back; the caller holds
// its failures with a HoldSerialErrors) and makes it again, once the line is
// quiet, while it fails and the analyzer answers: one glitch (a lost byte, a
// bad checksum, a noise byte in a reply) must not end an unattended series,
// nor must a line that spoils many blocks but still delivers good ones. The
// fault counts as lasting (LineCorrupts) once the part has not come whole
// for G.service.lastingFaultMs (LastingFaultDefaultMs says why 2 minutes);
// it is given up at once when the analyzer sent nothing at all in an
// attempt or repeats a refused reply to the letter (Failed). Window events
// run between the attempts, and the caption says that the line is read again.
ReadEnd ReadAgainOnGlitch(void (*part)());
// The part has not come whole for longer than the lasting-fault bound since
// sinceWhole was started.
bool FaultLasts(const QElapsedTimer& sinceWhole);
// The bound in words ("2 minutes"), for the message of a lasting fault.
QString LastingFaultSpan();
// What the user sees while a part is made again: the attempt in the
// caption; EndReadingAgain puts back the caption shown before, unless
// another (a file's name) has taken the place of the series' own.
void ShowReadingAgain(int attempt);
void EndReadingAgain();
// A Stop pressed in a run, "Auto" unticked since a series of its reads
// began (autoSeries), "RM" unticked or the window closed (lineWorkEnded)
// ends the attempts.
bool ReadingAgainStopped(bool autoSeries);
// The one report of a lasting fault held back: its text (the last failure),
// and for a line that kept spoiling the part, a line that says so.
void ReportLastingFault(ReadEnd end, QString heldText);

// Macros.
// The settings read back; outside a run a glitch in it is read again
// (ReadAgainOnGlitch) unless the caller holds the failures itself.
void QueryAllSettings();
void RefreshSettingsPanels();
void SendAllSettings();
void ResetToOverview();
void SetupStepMeasurement();

// The analyzer takes tracking-generator commands (every model but "7321-4").
bool TrackingGeneratorCommandsAllowed();
// Command texts built from the shared state, for the procedures above.
QString CenterFreqCommand();
QString RefLevelCommand();
QString TrackingLevelCommand();
