#pragma once
#include "Protocol.h"

#include <QString>
#include <optional>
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
// How a part of a read ended; Stopped: "Stop" (in a run) or an unticked
// "Auto" ended the attempts, the link taken back, nothing to report.
enum class ReadEnd { Read, Failed, LineCorrupts, Stopped };
// Runs `part` (a trace's block, the settings read back; the caller holds
// its failures with a HoldSerialErrors) and makes it again, once the line is
// quiet, while it fails and the analyzer answers: one glitch (a lost byte, a bad checksum, a
// noise byte in a reply) must not end an unattended series. At one lost byte
// in 10,000 about one block in five fails, so a part is given up as lasting
// only after ReadAttempts failures in a row (LineCorrupts); it is given up
// at once when the analyzer sent nothing at all in an attempt or repeats a
// refused reply to the letter (Failed). Window events run between the
// attempts, and the caption says that the line is read again.
ReadEnd ReadAgainOnGlitch(void (*part)());
constexpr int ReadAttempts = 8;
// What the user sees while a part is made again: attempt `attempt` of
// ReadAttempts in the caption; EndReadingAgain puts the caption back.
void ShowReadingAgain(int attempt);
void EndReadingAgain();
// A Stop pressed in a run, or "Auto" unticked since a series of its reads
// began (autoSeries), ends the attempts.
bool ReadingAgainStopped(bool autoSeries);
// The one report of a lasting fault held back: its text (the last failure),
// and after eight failures a line that says the line corrupts data.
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
