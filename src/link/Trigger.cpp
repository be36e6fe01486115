#include "Trigger.h"

#include "Commands.h"
#include "Connection.h"
#include "Correction.h"
#include "Protocol.h"
#include "Serial.h"
#include "Sweeps.h"
#include "core/BusyFlag.h"
#include "core/Hooks.h"
#include "core/KeyFilter.h"
#include "core/Numbers.h"
#include "core/Startup.h"
#include "core/State.h"
#include "platform/Dialogs.h"
#include "platform/HeldInput.h"

#include <QEventLoop>
#include <QTimer>
#include <cmath>
#include <optional>

namespace {

bool running = false;

// How often the wait looks at Stop, the close and the port between the
// port's own news: a timer of the window's loop, which answers everything
// else (painting, keys, the accessibility interface) as fast as when idle.
constexpr int LookEveryMs = 20;

void ShowStatus(const QString& text)
{
    if (TriggerStatusDisplay())
        TriggerStatusDisplay()(text);
}

enum class WaitEnd { Fired, PrintKey, LocalKey, WrongAnswer, Stopped, PortClosed, LineLost };

// What the analyzer may send while its trigger is armed: the trigger's "RD",
// and the messages of its print and local keys, which come whenever a key is
// pressed.
const QLatin1String PrintKeyMessage("PR");
const QLatin1String LocalKeyMessage("LO");

bool MayBecomeAnAnswer(const QString& reply)
{
    return QStringView(proto::cmd::Acknowledge).startsWith(reply) || PrintKeyMessage.startsWith(reply) ||
           LocalKeyMessage.startsWith(reply);
}

// Anything else is a wrong answer, known as soon as it can no longer become
// one of them. Bytes come through the link's own input, which may already
// hold what arrived behind the arming's "RD".
std::optional<WaitEnd> TriggerAnswer()
{
    // A stop pressed before this wait (during a print) wins over an answer
    // that came in right behind the arming.
    if (G.trigger.triggerActive == 0)
        return WaitEnd::Stopped;
    // A key the analyzer sent between two exchanges before the wait (those of
    // the read after the trigger before) is served as one sent in the wait.
    if (KeyInputWaiting()) {
        const QString keys = TakeKeyInput();
        if (keys.contains(LocalKeyMessage))
            return WaitEnd::LocalKey;
        if (keys.contains(PrintKeyMessage))
            return WaitEnd::PrintKey;
    }
    // Shut-down closes the port from the events the wait runs.
    if (!LinkPortOpen())
        return LinkPortLost() ? WaitEnd::LineLost : WaitEnd::PortClosed;
    if (!LinkPortTake())
        return WaitEnd::LineLost;
    QString& reply = G.link.serialReply;
    for (int b; (b = ReadInputByte()) >= 0;) {
        MonitorReceived(uint8_t(b));
        reply += QChar(b);
        if (reply == proto::cmd::Acknowledge)
            return WaitEnd::Fired;
        if (reply == PrintKeyMessage)
            return WaitEnd::PrintKey;
        if (reply == LocalKeyMessage)
            return WaitEnd::LocalKey;
        if (!MayBecomeAnAnswer(reply))
            return WaitEnd::WrongAnswer;
    }
    return std::nullopt;
}

// The wait has no end of its own: it is the window loop's, woken by the
// port's bytes and by a timer, so nothing blocks on the port while it lasts.
WaitEnd WaitForTrigger()
{
    std::optional<WaitEnd> end = TriggerAnswer();
    if (end)
        return *end;
    QEventLoop loop;
    // Reading the port announces its bytes again from inside the read.
    bool looking = false;
    const auto look = [&] {
        if (end || looking)
            return;
        looking = true;
        end = TriggerAnswer();
        looking = false;
        if (end)
            loop.quit();
    };
    QTimer every;
    QObject::connect(&every, &QTimer::timeout, &loop, look);
    every.start(LookEveryMs);
    LinkPortOnInput(&loop, look);
    EventsRunScope events;
    loop.exec(UserInputHeld() ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents);
    return end.value_or(WaitEnd::Stopped);
}

// The trigger may fire just as it is switched off: its "RD" then meets the
// echo or the answer of "#tr0". That is no fault of the line: once the line
// has gone quiet the command is sent once more, and only a second failure
// is told. An analyzer that said nothing at all is told at once.
void SwitchTriggerOff()
{
    auto& l = G.link;
    QString failure;
    {
        HoldSerialErrors hold;
        const quint64 heard = BytesHeard();
        l.serialCommand = QStringLiteral("#tr0");
        if (!SendCommand() && l.serialErrorFlag == 1 && BytesHeard() != heard && RecoverLink()) {
            l.serialCommand = QStringLiteral("#tr0");
            SendCommand();
        }
        if (l.serialErrorFlag == 1)
            failure = hold.heldText();
    }
    if (!failure.isEmpty())
        ReportHeldSerialError(failure);
}

}  // namespace

// ---- texts and numbers --------------------------------------------------------

float ClampTriggerLevel(double level)
{
    if (!(level >= trigger::LowestLevel))
        return float(trigger::LowestLevel);
    if (level > trigger::HighestLevel)
        return float(trigger::HighestLevel);
    return float(level);
}

QString TriggerCommand(float level)
{
    return QStringLiteral("#tr") + proto::FormatPattern(SingleValue(level), 2, 1);
}

QString FormatShownLevel(double value)
{
    return WithDecimalSeparator(proto::FormatPattern(value, 1, 1));
}

QString PlainNumberText(double value)
{
    if (value == 0 || !std::isfinite(value))
        return QStringLiteral("0");
    // Seven significant digits as a single holds them, never an exponent.
    const double v = QString::number(value, 'g', 7).toDouble();
    QString text = QString::number(v, 'f', 10);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return WithDecimalSeparator(text);
}

// ---- the trigger box ------------------------------------------------------------

QString TriggerBoxText()
{
    const auto& a = G.analyzer;
    const float shown = G.trigger.triggerLevel + a.unitoffset + a.attenuator;
    return FormatShownLevel(SingleValue(shown));
}

QString TakeTriggerBox(const QString& text)
{
    const auto& a = G.analyzer;
    float& level = G.trigger.triggerLevel;
    if (const auto v = BoxNumber(text))
        level = ClampTriggerLevel(*v - double(a.unitoffset) - double(a.attenuator));
    else
        level = ClampTriggerLevel(level);
    return TriggerBoxText();
}

QString TriggerLevelFromCursorA()
{
    const auto& a = G.analyzer;
    const float d = DistanceTerm();
    CalcCorrection(G.cursor.cursorAFreq);
    float& correction = G.workplace.totalCorrection;
    correction -= d;
    G.trigger.triggerLevel =
        ClampTriggerLevel(double(G.cursor.cursorALevel - a.unitoffset - a.attenuator - correction));
    // The box shows the level as "Start" reads it back (unit offset and
    // attenuation, no correction), so that "Start" arms at this very level.
    return TriggerBoxText();
}

// ---- the measurement ------------------------------------------------------------

void ArmTrigger()
{
    if (!LinkAvailable() || G.link.linkOnline != 1)
        return;
    G.link.serialCommand = TriggerCommand(G.trigger.triggerLevel);
    SendCommand();
}

void DisarmTrigger()
{
    if (LinkAvailable() && G.link.linkOnline == 1 && G.ui.windowClosing == 0)
        SwitchTriggerOff();
    G.trigger.triggerActive = 0;
}

QString WrongTriggerAnswerText(const QString& answer)
{
    QString shown;
    for (const QChar c : answer)
        shown += c.isPrint() ? QString(c) : QStringLiteral("<%1>").arg(c.unicode());
    return QStringLiteral("The analyzer answered the armed trigger with \"%1\" instead of \"RD\": whether the "
                          "trigger fired is not known, so the trigger measurement has ended.")
        .arg(shown);
}

bool TriggerMeasurementRunning()
{
    return running;
}

QString WaitingForTriggerText()
{
    return QStringLiteral("The trigger measurement is waiting for the analyzer: press Stop first.");
}

std::function<void(const QString&)>& TriggerStatusDisplay()
{
    static std::function<void(const QString&)> display;
    return display;
}

void RunTriggerMeasurement()
{
    if (running)
        return;
    // The whole measurement owns the line: the arming, the wait (which lets
    // window events run) and the reads. Toolbar, panels, automatic storage and
    // timers started from those events find the line busy and send nothing,
    // so no byte of theirs can mix with the trigger's "RD".
    LinkSession session;
    if (!session) {
        G.trigger.triggerActive = 0;
        ShowStatus(trigger::StatusIdle);
        return;
    }
    running = true;
    struct Reset {
        ~Reset() { running = false; }
    } reset;

    auto& l = G.link;
    G.ui.redrawRequest = 0;
    ShowStatus(trigger::StatusInit);
    EraseTraces();
    auto& v = G.view;
    v.viewmaxhold = 0;
    v.viewsample = 0;
    v.viewb = 1;
    v.viewab = 0;
    CallHook(Hooks().refreshDetectorPanel);

    // A wrong answer to the armed trigger: told once the trigger is off.
    QString wrongAnswer;
    for (;;) {
        // "RM" unticked or the window closed: no further arming.
        if (G.ui.lineWorkEnded != 0)
            break;
        if (l.linkOnline == 0)
            ConnectAnalyzer();
        ArmTrigger();
        if (l.linkOnline == 0 || l.serialErrorFlag == 1)
            break;
        const QString arming = l.serialCommand;
        EnableTimer4(false);
        l.serialReply.clear();
        MonitorClear(false, true);
        SetBusy();
        ShowStatus(trigger::StatusWaiting);
        WaitEnd end;
        {
            // The wait may last for hours: the window stays usable meanwhile,
            // and what needs the line is refused with the reason.
            WaitWithoutEnd waiting(QStringLiteral("Toolbox"), WaitingForTriggerText());
            end = WaitForTrigger();
        }
        if (end == WaitEnd::LineLost) {
            // No answer can come any more: say so once and go offline, as
            // any reply that cannot be read is reported.
            l.serialErrorText = proto::ReadErrorText(l.serialCommand);
            ReportSerialError();
        }
        if (end == WaitEnd::WrongAnswer) {
            // The answer may have been the trigger's, garbled: whether it
            // fired is not known, so the measurement ends through its ending
            // steps, once the rest of the answer has passed, and the user is
            // told why. The analyzer still answers: the link stays.
            AnswerCut();
            wrongAnswer = l.serialReply;
            break;
        }
        if (end == WaitEnd::LocalKey) {
            // The key took the analyzer out of remote mode: nothing more is sent to it.
            GoOfflineInLocalMode();
            break;
        }
        if (end == WaitEnd::PrintKey) {
            // The print key asks for a report of what the analyzer shows now.
            // The trigger is off while it is read, so that its answer cannot
            // fall into the read, and is armed again after the report.
            SwitchTriggerOff();
            if (l.linkOnline != 1)
                break;
        } else if (end != WaitEnd::Fired) {
            break;
        }
        ShowStatus(trigger::StatusReading);
        QueryAllSettings();
        ReadSweeps();
        // The transactions enable the key-message poll at their ends; it
        // stays off until the measurement ends.
        EnableTimer4(false);
        if (end == WaitEnd::Fired && G.print.printAfterTrigger != 1)
            break;
        // A report of traces that were not read would pass older ones off
        // as this trigger's.
        if (G.traces.readFailed) {
            EventsRunScope telling;
            dialogs().notify(QStringLiteral("Print"), UnreadReportText());
        } else if (Hooks().printReport) {
            EventsRunScope printing;  // its boxes let window events run
            Hooks().printReport();
        }
    }

    DisarmTrigger();
    ClearBusy();
    ShowStatus(trigger::StatusIdle);
    EnableTimer4(true);
    // Unless switching the trigger off has failed and said so already.
    if (!wrongAnswer.isEmpty() && l.serialErrorFlag != 1) {
        EventsRunScope telling;
        dialogs().notify(QStringLiteral("Toolbox"), WrongTriggerAnswerText(wrongAnswer));
    }
}

// ---- the step buttons -------------------------------------------------------------

bool StepCentreFrequency(QString& stepText, int direction)
{
    // An EMC test owns the analyzer and its centre frequency.
    if (G.ui.emcRunning != 0)
        return false;
    LinkSession session;
    if (!session)
        return false;
    auto& a = G.analyzer;
    if (const auto step = BoxNumber(stepText)) {
        stepText = PlainNumberText(*step);
        float cf = a.centerfreq + (direction < 0 ? -float(*step) : float(*step));
        if (!(cf >= 0))
            cf = 0;
        if (cf > G.link.maxFrequency)
            cf = G.link.maxFrequency;
        a.centerfreq = cf;
    }
    CallHook(Hooks().refreshMeasurePanel);
    if (G.link.linkOnline == 0) {
        ConnectAnalyzer();
        SetCenterFreq();
        // Only an analyzer that was found is in remote mode and needs its
        // local mode back; a failed connection has been reported already.
        if (G.link.linkOnline == 1)
            DisconnectAnalyzer();
    } else {
        SetCenterFreq();
    }
    if (a.calc == 1)
        SetCalculationOn();
    if (G.link.linkOnline == 1) {
        QueryAllSettings();
        ReadSweeps();
    }
    return true;
}
