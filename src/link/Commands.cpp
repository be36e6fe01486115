#include "Commands.h"

#include "Connection.h"
#include "Protocol.h"
#include "Serial.h"
#include "core/BusyFlag.h"
#include "core/Hooks.h"
#include "core/Numbers.h"
#include "core/State.h"

#include <QElapsedTimer>
#include <QHash>
#include <optional>

namespace {

using namespace proto;

void Setting(const QString& command)
{
    if (!LinkUsable() || G.link.linkOnline != 1)
        return;
    G.link.serialCommand = command;
    SendCommand();
}

}  // namespace

proto::ModelLimits CurrentModelLimits()
{
    const auto& l = G.link;
    proto::ModelLimits m;
    m.maxFrequency = l.maxFrequency;
    // Before a model is identified nothing is known of its tracking generator.
    m.trackingGenerator = l.analyzerIdentified != 1 || l.trackingGeneratorPresent != 0;
    return m;
}

namespace {

// Each query's last refused reply, and whether the last refusal repeated it.
QHash<QString, QString> refusedReplies;
bool refusedTwice = false;

}  // namespace

void ForgetRefusedReply()
{
    refusedReplies.clear();
    refusedTwice = false;
}

bool RefusedReplyRepeated()
{
    return refusedTwice;
}

std::optional<double> QueryValue(const QString& command)
{
    // Offline nothing is asked, and the last refusal stays the last.
    if (!LinkUsable() || G.link.linkOnline == 0)
        return std::nullopt;
    G.link.serialCommand = command;
    refusedTwice = false;
    if (!SendQuery() || G.link.serialErrorFlag == 1) {
        refusedReplies.remove(command);
        return std::nullopt;
    }
    // A garbled reply taken as 0, or a number its field cannot hold (+inf
    // from "rl1e39"), would shift or wreck every level converted with it.
    const auto value = CheckedReplyValue(G.link.serialReply, command, CurrentModelLimits());
    if (!value) {
        const auto before = refusedReplies.constFind(command);
        refusedTwice = before != refusedReplies.cend() && *before == G.link.serialReply;
        refusedReplies.insert(command, G.link.serialReply);
        G.link.serialErrorText = ReadErrorText(G.link.serialCommand);
        ReportSerialError();
    } else {
        refusedReplies.remove(command);
    }
    return value;
}

namespace {

template <typename T>
void QueryInteger(const QString& command, T& field)
{
    // The table of replies has already held the value to what the field takes.
    if (const auto v = QueryValue(command))
        field = T(*v);
}

void QueryFloat(const QString& command, float& field)
{
    if (const auto v = QueryValue(command))
        field = float(*v);
}

QString Level(const QString& code, float value)
{
    const QString text = FormatPattern(SingleValue(value), 2, 1);
    return value >= 0 ? code + QLatin1Char('+') + text : code + text;
}

QString Plain(const QString& code, double value)
{
    return code + FormatPlain(value);
}

}  // namespace

bool TrackingGeneratorCommandsAllowed()
{
    return !G.link.analyzerModel.contains(NoTrackingGeneratorModel);
}

QString CenterFreqCommand()
{
    return cmd::CenterFreq + FormatPattern(SingleValue(G.analyzer.centerfreq), 4, 3);
}

QString RefLevelCommand()
{
    return Level(cmd::RefLevel, G.analyzer.reflevel);
}

QString TrackingLevelCommand()
{
    return Level(cmd::TrackingLevel, G.analyzer.tglevel);
}

// ---- setting commands -------------------------------------------------------

void SetCenterFreq()
{
    // The clamp holds whether or not the command can go out now (offline, or
    // the line busy with another exchange): the state never keeps a centre
    // the analyzer cannot take.
    float& cf = G.analyzer.centerfreq;
    if (cf < 0)
        cf = 0;
    if (cf > G.link.maxFrequency)
        cf = G.link.maxFrequency;
    Setting(CenterFreqCommand());
}

void SetSpan() { Setting(Plain(cmd::Span, G.analyzer.span)); }
void SetZeroSpan() { Setting(cmd::Span + QStringLiteral("0")); }

void SetRefLevel()
{
    if (!LinkUsable())
        return;
    Setting(RefLevelCommand());
    QueryRefLevel();
}

void SetAttenuator() { Setting(Plain(cmd::Attenuator, SingleValue(G.analyzer.attenuator))); }
void SetBandwidth() { Setting(Plain(cmd::Bandwidth, G.analyzer.bandwith)); }
void SetBandwidth1000() { Setting(cmd::Bandwidth + QStringLiteral("1000")); }
void SetBandwidth9() { Setting(cmd::Bandwidth + QStringLiteral("9")); }
void SetBandwidth120() { Setting(cmd::Bandwidth + QStringLiteral("120")); }
void SetVideoFilter() { Setting(Plain(cmd::VideoFilter, G.analyzer.videofilter)); }
void SetReadMode() { Setting(Plain(cmd::ReadMode, G.analyzer.readmode)); }
void SetBaseReadMode() { Setting(cmd::ReadMode + QStringLiteral("0")); }
void SetTraceSelector() { Setting(Plain(cmd::ReadMode, G.acq.traceSelector)); }

void SetTrackingGenerator()
{
    if (!LinkUsable() || !TrackingGeneratorCommandsAllowed())
        return;
    SetTrackingLevel();
    Setting(Plain(cmd::TrackingOn, G.analyzer.tgon));
    if (G.analyzer.tgon == 1)
        SetTrackingLevel();
}

void SetTrackingLevel()
{
    if (!LinkUsable() || !TrackingGeneratorCommandsAllowed())
        return;
    Setting(TrackingLevelCommand());
    QueryTrackingLevel();
}

void SaveAToB() { Setting(cmd::SaveAToB); }
void SaveSettingMemory() { Setting(Plain(cmd::SaveMemory, G.analyzer.settingMemory)); }
void RecallSettingMemory() { Setting(Plain(cmd::RecallMemory, G.analyzer.settingMemory)); }

void SetCalculationOn()
{
    if (!LinkUsable())
        return;
    Setting(cmd::Calculation + QStringLiteral("1"));
    SetReadMode();
}

void SetCalculationOff() { Setting(cmd::Calculation + QStringLiteral("0")); }
void SetDbPerDiv() { Setting(Plain(cmd::DbPerDiv, G.analyzer.dbPerDiv)); }
void SetStepModeOff() { Setting(cmd::StepMode + QStringLiteral("0")); }
void SetStepModeOn() { Setting(cmd::StepMode + QStringLiteral("1")); }

void StartStepSweep()
{
    if (!LinkUsable() || !AnalyzerOnline())
        return;
    G.link.serialCommand = cmd::StepSweep;
    TransmitCommand();
}

// ---- queries ----------------------------------------------------------------

void QueryCenterFreq()
{
    if (AnalyzerOnline())
        QueryFloat(cmd::CenterFreq, G.analyzer.centerfreq);
}

void QuerySpan() { QueryInteger(cmd::Span, G.analyzer.span); }

void QueryRefLevel()
{
    if (!LinkUsable())
        return;
    G.acq.traceSelector = 0;
    SetTraceSelector();
    if (const auto v = QueryValue(cmd::RefLevel)) {
        G.analyzer.reflevel = float(*v);
        SetReadMode();
    }
}

void QueryRefLevelPlain() { QueryFloat(cmd::RefLevel, G.analyzer.reflevel); }
void QueryAttenuator() { QueryFloat(cmd::Attenuator, G.analyzer.attenuator); }
void QueryBandwidth() { QueryInteger(cmd::Bandwidth, G.analyzer.bandwith); }
void QueryVideoFilter() { QueryInteger(cmd::VideoFilter, G.analyzer.videofilter); }
void QueryReadMode() { QueryInteger(cmd::ReadMode, G.analyzer.readmode); }

void QueryTrackingGenerator()
{
    if (TrackingGeneratorCommandsAllowed() && AnalyzerOnline())
        QueryInteger(cmd::TrackingOn, G.analyzer.tgon);
}

void QueryTrackingLevel()
{
    if (TrackingGeneratorCommandsAllowed() && AnalyzerOnline())
        QueryFloat(cmd::TrackingLevel, G.analyzer.tglevel);
}

void QueryCalculation() { QueryInteger(cmd::Calculation, G.analyzer.calc); }

void QueryDbPerDiv() { QueryInteger(cmd::DbPerDiv, G.analyzer.dbPerDiv); }

// ---- macros -----------------------------------------------------------------

void RefreshSettingsPanels()
{
    const UiHooks& h = Hooks();
    CallHook(h.refreshDetectorPanel);
    CallHook(h.refreshMeasurePanel);
    // Once, after the measure panel has found the unit's offset that its level shows.
    CallHook(h.refreshTrackingPanel);
    G.ui.redrawRequest = 1;
}

namespace {
// The caption before a series of attempts, and the one the series shows.
QString captionBeforeAgain;
QString captionAgain;
bool againShown = false;
}  // namespace

void ShowReadingAgain(int attempt)
{
    const UiHooks& h = Hooks();
    if (!h.setMainCaption)
        return;
    if (!againShown) {
        captionBeforeAgain = h.mainCaption ? h.mainCaption() : ConnectedCaption();
        againShown = true;
    }
    captionAgain = ConnectedCaption() + QStringLiteral("       line disturbed, reading again (attempt %1)").arg(attempt);
    h.setMainCaption(captionAgain);
}

void EndReadingAgain()
{
    if (!againShown)
        return;
    againShown = false;
    const UiHooks& h = Hooks();
    // A caption that has replaced the series' own meanwhile (a file loaded,
    // its name shown) is what the window shows now.
    if (!h.setMainCaption || (h.mainCaption && h.mainCaption() != captionAgain))
        return;
    h.setMainCaption(captionBeforeAgain);
}

bool ReadingAgainStopped(bool autoSeries)
{
    if (G.ui.lineWorkEnded != 0)
        return true;
    if (G.ui.emcRunning != 0)
        return G.emcRun.stopRequest == 1;
    return autoSeries && G.acq.autoRead == 0;
}

bool FaultLasts(const QElapsedTimer& sinceWhole)
{
    return sinceWhole.isValid() && sinceWhole.elapsed() >= qint64(G.service.lastingFaultMs);
}

QString LastingFaultSpan()
{
    const qint64 ms = G.service.lastingFaultMs;
    if (ms >= 60000 && ms % 60000 == 0)
        return ms == 60000 ? QStringLiteral("a minute") : QStringLiteral("%1 minutes").arg(ms / 60000);
    const qint64 s = (ms + 999) / 1000;
    return s == 1 ? QStringLiteral("a second") : QStringLiteral("%1 seconds").arg(s);
}

ReadEnd ReadAgainOnGlitch(void (*part)())
{
    ForgetRefusedReply();
    const bool autoSeries = G.acq.autoRead == 1;
    ReadEnd end = ReadEnd::Read;
    bool shown = false;
    QElapsedTimer sinceWhole;  // the part was last asked for with none of it failed
    sinceWhole.start();
    for (int attempt = 1;; ++attempt) {
        const quint64 heard = BytesHeard();
        part();
        if (G.link.serialErrorFlag != 1 && G.link.linkOnline == 1)
            break;
        // The window closed from the events the attempt let run (the port is
        // closed then): the program ends, and there is nothing to tell. A
        // port let go as gone is told at once, whatever the bound.
        if (!LinkPortOpen()) {
            end = LinkPortLost() ? ReadEnd::Failed : ReadEnd::Stopped;
            break;
        }
        // The window closed: the program ends, and the line is left as it
        // is. An attempt the close cut short is no failure to tell, even one
        // that had heard nothing yet (an analyzer silent since a glitch);
        // a port found gone only now is still told.
        if (G.ui.windowClosing != 0) {
            end = LinkPortFailed() ? ReadEnd::Failed : ReadEnd::Stopped;
            break;
        }
        // Ended while the part was under way (a block Stop cut short): the
        // line is taken back as for an attempt, but none is made or shown.
        if (ReadingAgainStopped(autoSeries) && BytesHeard() != heard) {
            end = RecoverLink() || !LinkPortOpen() ? ReadEnd::Stopped : ReadEnd::Failed;
            break;
        }
        // An analyzer that sent nothing at all is not asked again: it is
        // told after one time-out.
        if (BytesHeard() == heard || RefusedReplyRepeated()) {
            end = ReadEnd::Failed;
            break;
        }
        if (FaultLasts(sinceWhole)) {
            end = ReadEnd::LineCorrupts;
            break;
        }
        ShowReadingAgain(attempt + 1);
        shown = true;
        // Window events run while the line is drained.
        if (!RecoverLink()) {
            end = !ReadingAgainStopped(autoSeries) && (LinkPortOpen() || LinkPortLost()) ? ReadEnd::Failed
                                                                                       : ReadEnd::Stopped;
            break;
        }
        if (ReadingAgainStopped(autoSeries)) {
            end = ReadEnd::Stopped;
            break;
        }
    }
    if (shown)
        EndReadingAgain();
    return end;
}

void ReportLastingFault(ReadEnd end, QString heldText)
{
    if (end == ReadEnd::Read || end == ReadEnd::Stopped || heldText.isEmpty())
        return;
    if (end == ReadEnd::LineCorrupts)
        heldText += QStringLiteral("\rThe line to the analyzer corrupts data: the analyzer answers, but this "
                                   "part of the read has not come whole for %1.")
                        .arg(LastingFaultSpan());
    ReportHeldSerialError(heldText);
}

namespace {

void QueryAllSettingsOnce()
{
    SetBusy();
    // "RM" unticked or the window closed: what is under way is read to its
    // end, and nothing more is asked.
    for (void (*step)() : {SetStepModeOff, QueryCenterFreq, QueryReadMode, QueryRefLevel, QueryVideoFilter, QuerySpan,
                           QueryBandwidth, QueryAttenuator, QueryTrackingGenerator, QueryTrackingLevel,
                           QueryCalculation, QueryDbPerDiv, QueryUncal}) {
        if (G.ui.lineWorkEnded != 0)
            break;
        step();
    }
    G.display.displayFromFile = 0;
    RefreshSettingsPanels();
    ClearBusy();
}

}  // namespace

void QueryAllSettings()
{
    LinkSession session;
    if (!session || !AnalyzerOnline())
        return;
    // A run tells its own failures, and a read that holds them makes this
    // read-back again as one of its parts.
    if (G.link.quietErrors == 1 || SerialErrorsHeld()) {
        QueryAllSettingsOnce();
        return;
    }
    ReadEnd end;
    QString failure;
    {
        HoldSerialErrors held;
        end = ReadAgainOnGlitch(QueryAllSettingsOnce);
        failure = held.heldText();
    }
    ReportLastingFault(end, failure);
}

void SendAllSettings()
{
    LinkSession session;
    if (!session || !AnalyzerOnline())
        return;
    SetBusy();
    SetBandwidth1000();
    SetStepModeOff();
    SetCenterFreq();
    SetRefLevel();
    SetVideoFilter();
    SetAttenuator();
    SetBaseReadMode();
    SetTrackingGenerator();
    SetDbPerDiv();
    RefreshSettingsPanels();
    SetReadMode();
    SetSpan();
    SetBandwidth();
    if (G.analyzer.calc != 0)
        SetCalculationOn();
    else
        SetCalculationOff();
    ClearBusy();
}

void ResetToOverview()
{
    LinkSession session;
    if (!session || !AnalyzerOnline())
        return;
    SetBusy();
    G.acq.traceSelector = 0;
    SetStepModeOff();
    SetTraceSelector();
    G.analyzer.centerfreq = 500.0f;
    G.analyzer.span = 1000;
    G.analyzer.readmode = 0;
    SetCenterFreq();
    SetRefLevel();
    SetVideoFilter();
    SetSpan();
    SetBandwidth();
    SetAttenuator();
    SetBaseReadMode();
    SetTrackingGenerator();
    SetDbPerDiv();
    SetBandwidth1000();
    ClearBusy();
}

void SetupStepMeasurement()
{
    LinkSession session;
    if (!session || !AnalyzerOnline())
        return;
    SetBusy();
    SetStepModeOff();
    SetCenterFreq();
    SetRefLevel();
    SetVideoFilter();
    SetZeroSpan();
    SetBandwidth();
    SetAttenuator();
    SetBaseReadMode();
    SetDbPerDiv();
    SetCalculationOn();
    G.analyzer.readmode = 0;
    SetReadMode();
    ClearBusy();
    QueryAllSettings();
    SetStepModeOn();
}
