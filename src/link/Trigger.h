#pragma once
// The trigger measurement: the analyzer's level trigger armed with "#tr", the
// wait for the second "RD" that it sends when the trigger fires, one read of
// the settings and traces per trigger, and the conversions between the
// Toolbox's boxes and the values sent. The Toolbox window only calls these.
#include <QChar>
#include <QString>
#include <functional>
#include <optional>

namespace trigger {
// Range of the analyzer's trigger threshold in dBm at its input.
constexpr double LowestLevel = -99.8;
constexpr double HighestLevel = -27.0;

inline const QString StatusInit = QStringLiteral("Init");
inline const QString StatusWaiting = QStringLiteral("Wait for trigger");
inline const QString StatusReading = QStringLiteral("Read Datas");
inline const QString StatusIdle = QStringLiteral("Not activ");
}  // namespace trigger

// ---- texts and numbers --------------------------------------------------------
// The threshold limited to the analyzer's range (a NaN gives the lowest level).
float ClampTriggerLevel(double level);
// "#tr" and the threshold as "00.0": -30 gives "#tr-30.0", -5.5 "#tr-05.5".
QString TriggerCommand(float level);
// A level for the user ("###0.0"): no leading zeros, the user's decimal
// separator, halves rounded away from zero.
QString FormatShownLevel(double value);
// A number converted back to text in the user's format, no leading blank
// (10.0 gives "10", 2.50 gives "2.5").
QString PlainNumberText(double value);

// ---- the trigger box ------------------------------------------------------------
// triggerLevel as the box shows it: with unit offset and attenuation.
QString TriggerBoxText();
// "Start" and Enter: triggerLevel := the box's number less unit offset and
// attenuation, limited; a text that is no number keeps triggerLevel. Returns
// the text the box shows afterwards.
QString TakeTriggerBox(const QString& text);
// "Cursor A -->": triggerLevel from cursor A's level less the workplace
// correction there (totalCorrection keeps it); returns the box's text.
QString TriggerLevelFromCursorA();

// ---- the measurement ------------------------------------------------------------
// "#tr" with triggerLevel while online; nothing otherwise.
void ArmTrigger();
// "#tr0" while online, unless the main window is closing (the analyzer is
// left as it is then); triggerActive := 0 in any case.
void DisarmTrigger();
// Arms, waits (window events run), reads settings and traces when the trigger
// fires; with printAfterTrigger the report is printed and the trigger armed
// again until "Stop", a wrong answer (told in a notice; the link stays) or a
// failure. The analyzer's print key while it waits (or between the exchanges
// of the read before it) prints a report at once and the wait goes on; its
// local key ends the measurement offline. Holds the line for its whole
// duration, so nothing started from the events it lets run can send.
void RunTriggerMeasurement();
// What the user is told when the analyzer answered the armed trigger with
// something other than "RD" (its bytes shown, control codes as <13>).
QString WrongTriggerAnswerText(const QString& answer);
// True while RunTriggerMeasurement runs (a second start is refused).
bool TriggerMeasurementRunning();
// What the user is told when something needs the line while the trigger waits.
QString WaitingForTriggerText();
// Where the measurement shows its status; the Toolbox's owner installs it.
std::function<void(const QString&)>& TriggerStatusDisplay();

// ---- the step buttons -------------------------------------------------------------
// "Step -" (direction -1) and "Step +" (+1): stepText is rewritten as the
// number it holds, centerfreq moved and limited to 0 .. maxFrequency, shown,
// sent (connecting for it when offline) and the traces read. Refused, with
// nothing changed, while another exchange holds the line or an EMC test
// runs; returns false then.
bool StepCentreFrequency(QString& stepText, int direction);
