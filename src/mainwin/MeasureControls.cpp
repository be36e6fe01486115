/*
 * Turns each control of the measurement window into changes of the shared state G. Most analyzer
 * setting handlers first pass SettingRefused, then store the new value, call the link's Set
 * procedure, switch calculation on again when it was on, and refresh the panels. The Commit
 * functions return the text their box shows afterwards. Limit, unit and configuration names are
 * looked up in the panels' DataViews, each refreshed before it is searched. The zoom functions
 * only change G.scale and ask for a redraw, and the service dialog runs on the fifth toolbar
 * click.
 */
#include "MeasureControls.h"

#include "Panels.h"
#include "core/DefinitionsDb.h"
#include "core/KeyFilter.h"
#include "core/Numbers.h"
#include "core/Startup.h"
#include "core/State.h"
#include "display/ChartFormat.h"
#include "display/ChartGeometry.h"
#include "display/Display.h"
#include "display/KnownBands.h"
#include "link/Commands.h"
#include "link/Connection.h"
#include "link/Serial.h"
#include "link/ui/Monitor.h"
#include "link/Sweeps.h"
#include "platform/Dialogs.h"

#include <QSqlQuery>
#include <algorithm>
#include <cmath>

namespace {
// While the trigger measurement waits, the analyzer keeps the settings it
// was armed with: a change is refused with the reason (told by the link),
// and the panels show the settings as they still are, so that no box claims
// a value the analyzer never got and the trigger's read is not shown on it.
bool SettingRefused()
{
    // A refusal needs both a line that waits without end and an unusable link. In every other case
    // the caller goes on and sends its setting.
    if (!LineWaitsWithoutEnd() || LinkUsable())
        return false;
    RefreshMeasurePanel();
    RefreshDetectorPanel();
    RefreshTrackingPanel();
    return true;
}

// The calculation is switched on again only while calc is 1, right after a changed setting was
// sent. With calc 0 nothing is sent.
void CalculationAgain()
{
    if (G.analyzer.calc == 1)
        SetCalculationOn();
}

// Settings and sweeps are read back only when linkOnline is exactly 1, so offline the boxes keep
// the locally stored values.
void ReadBackWhenOnline()
{
    if (G.link.linkOnline == 1) {
        QueryAllSettings();
        ReadSweeps();
    }
}

float ClampF(float v, float lo, float hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// A number rounded to three decimals, as the zoom boxes keep it.
std::optional<float> ZoomNumber(const QString& text)
{
    const auto n = BoxNumber(text);
    if (!n)
        return std::nullopt;
    return float(QString::number(*n, 'f', 3).toDouble());
}

DataView& LimitView(int line)
{
    return line == 1 ? Views().detecData1 : Views().detecData2;
}
}  // namespace

// ---- analyzer settings -----------------------------------------------------------

void ChooseSpan(int index)
{
    // The refusal check comes before the index check, so even an out-of-range index refreshes the
    // panels while the trigger waits.
    if (SettingRefused())
        return;
    // Indexes outside 0..11 are ignored. The traces are erased only after a valid span was sent,
    // because they were drawn at the old span.
    if (index < 0 || index >= 12)
        return;
    G.analyzer.span = int16_t(SpanOptions[index]);
    SetSpan();
    CalculationAgain();
    EraseTraces();
}

void ChooseBandwidth(int index)
{
    if (SettingRefused())
        return;
    if (index < 0 || index >= 3)
        return;
    // The three bandwidth options map index 0..2; anything else leaves the bandwidth and the
    // analyzer unchanged.
    G.analyzer.bandwith = int16_t(BandwidthOptions[index]);
    SetBandwidth();
    CalculationAgain();
}

void ChooseAttenuator(int index)
{
    if (SettingRefused())
        return;
    if (index < 0 || index >= 5)
        return;
    G.analyzer.attenuator = float(AttenuatorOptions[index]);
    // The panel is refreshed before sending because the reference level box shows reflevel +
    // unitoffset + attenuator, so a new attenuator changes that box's number.
    RefreshMeasurePanel();
    SetAttenuator();
    CalculationAgain();
}

void VideoFilterChanged(bool checked)
{
    if (SettingRefused())
        return;
    G.analyzer.videofilter = checked ? 1 : 0;
    SetVideoFilter();
    CalculationAgain();
}

void DbPerDivChanged(bool checked)
{
    if (SettingRefused())
        return;
    // Checked gives 5 dB per division, unchecked 10.
    G.analyzer.dbPerDiv = checked ? 5 : 10;
    SetDbPerDiv();
    CalculationAgain();
}

void TrackingSwitched(bool checked)
{
    if (SettingRefused())
        return;
    G.analyzer.tgon = checked ? 1 : 0;
    SetTrackingGenerator();
}

QString CommitCenterFreq(const QString& text)
{
    if (SettingRefused())
        return FreqText(SingleValue(G.analyzer.centerfreq));
    auto& a = G.analyzer;
    // A text that is no number keeps the centre: shown again, nothing sent.
    const auto n = BoxNumber(text);
    if (!n)
        return FreqText(SingleValue(a.centerfreq));
    // The number is clamped to 0..maxFrequency before it is sent. With maxFrequency 1000, a typed
    // 1500 sends 1000 and the box shows "1000.000".
    a.centerfreq = float(*n);
    a.centerfreq = ClampF(a.centerfreq, 0.0f, G.link.maxFrequency);
    const QString shown = FreqText(SingleValue(a.centerfreq));
    SetCenterFreq();
    CalculationAgain();
    EraseTraces();
    return shown;
}

QString CommitRefLevel(const QString& text)
{
    if (SettingRefused())
        return LevelText(SingleValue(G.analyzer.reflevel + G.analyzer.unitoffset + G.analyzer.attenuator));
    auto& a = G.analyzer;
    const auto n = BoxNumber(text);
    if (!n)
        return LevelText(SingleValue(a.reflevel + a.unitoffset + a.attenuator));
    // The box shows the level including attenuator and unit offset, so both are taken off before
    // storing. Typing -20 with attenuator 10 and offset 0 stores -30. The stored value is then
    // clamped to -99.8..-27, and the box shows the clamped value with the two added back.
    a.reflevel = float(*n - a.attenuator - a.unitoffset);
    a.reflevel = ClampF(a.reflevel, -99.8f, -27.0f);
    SetRefLevel();
    const QString shown = LevelText(SingleValue(a.reflevel + a.unitoffset + a.attenuator));
    CalculationAgain();
    return shown;
}

QString CommitTrackingLevel(const QString& text)
{
    if (SettingRefused())
        return LevelText(SingleValue(G.analyzer.tglevel + G.analyzer.unitoffset));
    auto& a = G.analyzer;
    const auto n = BoxNumber(text);
    if (!n)
        return LevelText(SingleValue(a.tglevel + a.unitoffset));
    // The unit offset is removed, the result is clamped to -50..1, and the box shows the clamped
    // level plus the offset again.
    a.tglevel = float(*n - a.unitoffset);
    a.tglevel = ClampF(a.tglevel, -50.0f, 1.0f);
    SetTrackingLevel();
    return LevelText(SingleValue(a.tglevel + a.unitoffset));
}

void CenterToCursorA()
{
    if (SettingRefused())
        return;
    // The frequency cursor A's read-out shows, zoom window included.
    G.analyzer.centerfreq = float(CurrentChartMapping().freqAt(G.cursor.cursorAX));
    SetCenterFreq();
    CalculationAgain();
    // After the change the analyzer's settings and sweeps are read back when online, so the panels
    // show what the analyzer reports.
    ReadBackWhenOnline();
}

void DoubleCenter()
{
    if (SettingRefused())
        return;
    // A centre of 100 becomes 200. No clamp to maxFrequency is applied here.
    G.analyzer.centerfreq = 2.0f * G.analyzer.centerfreq;
    SetCenterFreq();
    CalculationAgain();
    ReadBackWhenOnline();
}

// ---- detector, memory, limit lines, unit, configuration ----------------------------

void ChooseDisplayMode(int index)
{
    if (SettingRefused())
        return;
    // Only indexes 0..4 are taken. Each index sets its own view flag; only index 1 and 2 also
    // clear the other memory view flag.
    if (index < 0 || index > 4)
        return;
    auto& a = G.analyzer;
    auto& v = G.view;
    a.readmode = uint8_t(index);
    switch (index) {
    case 0: v.viewsample = 1; break;
    case 1: v.viewb = 1; v.viewab = 0; break;
    // In read mode 2 a running calculation is switched off and calc is cleared, and after the read
    // mode is sent all settings are queried again.
    case 2:
        v.viewb = 0;
        v.viewab = 1;
        if (a.calc == 1) {
            SetCalculationOff();
            a.calc = 0;
        }
        break;
    case 3: v.viewaverage = 1; break;
    case 4: v.viewmaxhold = 1; break;
    }
    SetReadMode();
    if (index == 2)
        QueryAllSettings();
    RefreshDetectorPanel();
}

void ChooseMemoryView(int index)
{
    // Index 0 clears both memory views, 1 shows B only, and 2 shows A-B only. Nothing is sent to
    // the analyzer; the change is only redrawn.
    if (index < 0 || index > 2)
        return;
    G.view.viewb = index == 1 ? 1 : 0;
    G.view.viewab = index == 2 ? 1 : 0;
    G.ui.redrawRequest = 1;
}

void TraceViewChanged(TraceView which, bool checked)
{
    const uint8_t on = checked ? 1 : 0;
    switch (which) {
    case TraceView::Sample: G.view.viewsample = on; break;
    case TraceView::Average: G.view.viewaverage = on; break;
    case TraceView::Maxhold: G.view.viewmaxhold = on; break;
    }
    // Only the local view flag changes; the chart picks it up on the redraw.
    G.ui.redrawRequest = 1;
}

bool LimitViewChanged(int line, bool checked, const QString& comboText)
{
    DataView& d = LimitView(line);
    d.refresh();
    // An empty limit table returns false, so the box is unticked and the view flag is left as it
    // was.
    if (d.isEmpty())
        return false;
    // A found name stores its limitnr for the line. Clearing displayFromFile makes the detector
    // panel read the limits from the tables again instead of from a loaded file.
    if (d.findFirst(QStringLiteral("LimitName"), comboText.trimmed())) {
        (line == 1 ? G.limits.maxholdLimitNr : G.limits.averageLimitNr) =
            d.field(QStringLiteral("limitnr")).toInt();
        G.display.displayFromFile = 0;
    }
    (line == 1 ? G.view.viewlimitmax : G.view.viewlimitave) = checked ? 1 : 0;
    RefreshDetectorPanel();
    G.ui.redrawRequest = 1;
    return checked;
}

bool CalculationChanged(bool checked)
{
    // While refused, the box reports the stored state, not the click.
    if (SettingRefused())
        return G.analyzer.calc == 1;
    auto& a = G.analyzer;
    // Calculation cannot be switched on in read mode 2: the box stays unticked and nothing is
    // sent.
    if (checked && a.readmode == 2)
        return false;
    if (checked) {
        SetCalculationOn();
        a.calc = 1;
    } else {
        // Switching off also resets the local read mode to 0. The analyzer's read mode is then
        // queried, so the panel shows what it reports.
        SetCalculationOff();
        a.readmode = 0;
        a.calc = 0;
    }
    QueryReadMode();
    RefreshDetectorPanel();
    return checked;
}

void SaveMemoryB()
{
    SaveAToB();
}

void SaveSettings()
{
    SaveSettingMemory();
}

void RecallSettings()
{
    // Connect first: offline the recall would send nothing and the read-back
    // would show settings that were never recalled.
    if (G.link.linkOnline == 0)
        ConnectAnalyzer();
    RecallSettingMemory();
    CalculationAgain();
    QueryAllSettings();
}

void ResetCalculation()
{
    if (SettingRefused())
        return;
    // calc is set and the panel refreshed only when it was off; calculation-on is sent in either
    // case.
    if (G.analyzer.calc == 0) {
        G.analyzer.calc = 1;
        RefreshDetectorPanel();
    }
    SetCalculationOn();
}

void ChooseSettingMemory(int position)
{
    // Positions outside 0..9 are ignored. The detector panel shows names[settingMemory + 1], so
    // position 0 shows the second entry of the names list.
    if (position >= 0 && position <= 9)
        G.analyzer.settingMemory = uint8_t(position);
}

bool ApplyLimitName(int line, const QString& text, bool lookup)
{
    DataView& d = LimitView(line);
    d.refresh();
    // Without lookup, or when the name is not found, only the panel is refreshed, and true is
    // still returned.
    if (d.isEmpty())
        return false;
    if (lookup && d.findFirst(QStringLiteral("LimitName"), text.trimmed())) {
        (line == 1 ? G.limits.maxholdLimitNr : G.limits.averageLimitNr) =
            d.field(QStringLiteral("limitnr")).toInt();
        G.display.displayFromFile = 0;
    }
    RefreshDetectorPanel();
    return true;
}

bool ApplyUnitName(const QString& text, bool lookup)
{
    DataView& d = Views().measData1;
    d.refresh();
    if (d.isEmpty())
        return false;
    // The unit name and its offset are taken from the same row; an unknown name keeps both.
    if (lookup && d.findFirst(QStringLiteral("unitname"), text.trimmed())) {
        G.analyzer.unitName = text.trimmed();
        G.analyzer.unitoffset = d.field(QStringLiteral("unitoffset")).toFloat();
    }
    G.ui.redrawRequest = 1;
    RefreshMeasurePanel();
    RefreshTrackingPanel();
    return true;
}

bool ApplyConfigName(const QString& text, bool lookup)
{
    DataView& d = Views().measData2;
    d.refresh();
    if (d.isEmpty())
        return false;
    // A looked-up name that is not in the table switches the correction off; it does not clear
    // configname, which ComputeMeasurePanel then resolves.
    if (lookup) {
        if (d.findFirst(QStringLiteral("ConfigName"), text.trimmed())) {
            G.workplace.configname = text.trimmed();
            G.display.displayFromFile = 0;
        } else {
            G.workplace.correctionon = 0;
        }
    }
    RefreshMeasurePanel();
    return true;
}

bool CorrectionChanged(bool checked, const QString& configText)
{
    DataView& d = Views().measData2;
    d.refresh();
    if (d.isEmpty())
        return false;
    // The configuration is taken from the combo text when found. The correction flag follows the
    // box even when the name is unknown.
    if (d.findFirst(QStringLiteral("ConfigName"), configText.trimmed())) {
        G.workplace.configname = configText.trimmed();
        G.display.displayFromFile = 0;
    }
    G.workplace.correctionon = checked ? 1 : 0;
    RefreshMeasurePanel();
    G.ui.redrawRequest = 1;
    return checked;
}

// ---- view options ---------------------------------------------------------------

bool ZoomSwitched(bool checked)
{
    auto& s = G.scale;
    if (checked) {
        // Zoom on stores -1, not 1. A zoom span wider than the whole range becomes a fifth of it:
        // range 100 with span 200 gives 20. The span is then clamped to 0.5..1000 and a start
        // outside the range moves to startfreq.
        s.zoomOn = -1;
        if (s.stopfreq - s.startfreq < s.zoomSpan)
            s.zoomSpan = (s.stopfreq - s.startfreq) / 5.0f;
        if (s.zoomSpan < 0.5f)
            s.zoomSpan = 0.5f;
        if (s.zoomSpan > 1000.0f)
            s.zoomSpan = 1000.0f;
        if (s.zoomStart < s.startfreq || s.zoomStart > s.stopfreq)
            s.zoomStart = s.startfreq;
    } else {
        s.zoomOn = 0;
    }
    G.ui.redrawRequest = 1;
    return checked;
}

namespace {
// The window is first pushed left so it ends at stopfreq, then kept from starting below startfreq.
// With range 0..100, start 90 and span 20 the start becomes 80; a span wider than the range ends
// at startfreq.
void KeepZoomStartInRange()
{
    auto& s = G.scale;
    if (s.zoomStart + s.zoomSpan > s.stopfreq)
        s.zoomStart = s.stopfreq - s.zoomSpan;
    if (s.zoomStart < s.startfreq)
        s.zoomStart = s.startfreq;
}
QString ZoomText(float v)
{
    return FormatFixed(SingleValue(v), 3);
}
}  // namespace

QString CommitZoomStart(const QString& text)
{
    // A text that is no number keeps the old start, but the start is still brought back into
    // range.
    if (const auto n = ZoomNumber(text))
        G.scale.zoomStart = *n;
    KeepZoomStartInRange();
    G.ui.redrawRequest = 1;
    return ZoomText(G.scale.zoomStart);
}

ZoomTexts CommitZoomSpan(const QString& text)
{
    auto& s = G.scale;
    if (const auto n = ZoomNumber(text))
        s.zoomSpan = *n;
    // The span is first capped to the range, then raised to at least 0.5. A range of 0.3 therefore
    // still gives a span of 0.5, and the start is then kept in range for the new span.
    if (s.stopfreq - s.startfreq < s.zoomSpan)
        s.zoomSpan = s.stopfreq - s.startfreq;
    if (s.zoomSpan < 0.5f)
        s.zoomSpan = 0.5f;
    if (s.zoomSpan > 1000.0f)
        s.zoomSpan = 1000.0f;
    KeepZoomStartInRange();
    G.ui.redrawRequest = 1;
    return {ZoomText(s.zoomStart), ZoomText(s.zoomSpan)};
}

QString MoveZoom(int index)
{
    auto& s = G.scale;
    // Each step moves by half the span. With span 20 and start 50, "+" gives 60 and "-" gives 40.
    // "+" stops at stopfreq - half and "-" at startfreq; any other index only redraws.
    const float half = s.zoomSpan / 2.0f;
    if (index == 0) {
        s.zoomStart = s.zoomStart + half < s.stopfreq ? s.zoomStart + half : s.stopfreq - half;
        if (s.zoomStart < s.startfreq)
            s.zoomStart = s.startfreq;
    } else if (index == 1) {
        s.zoomStart = s.zoomStart - half > s.startfreq ? s.zoomStart - half : s.startfreq;
    }
    G.ui.redrawRequest = 1;
    return ZoomText(s.zoomStart);
}

void ChoosePaintMode(int index)
{
    // Paint modes 0..2 only; others are ignored.
    if (index < 0 || index > 2)
        return;
    G.displayOptions.paintMode = uint8_t(index);
    G.ui.redrawRequest = 1;
}

bool CommitAmbientDistance(const QString& text)
{
    const auto n = BoxNumber(text);
    if (!n)
        return false;
    // The value is rounded to the nearest whole number, halves to even under the default rounding
    // mode, and must fit int16_t. Otherwise the distance is kept and false is returned.
    const double r = std::nearbyint(*n);
    if (r < -32768.0 || r > 32767.0)
        return false;
    G.ambient.ambidist = int16_t(r);
    return true;
}

double FrequencyAtChartX(double x)
{
    return CurrentChartMapping().freqAt(x);
}

std::optional<QString> KnownBandName(double f)
{
    return KnownBandNameAt(MainDb(), f);
}

// ---- toolbar ------------------------------------------------------------------

std::optional<int> ServiceAnswer(const std::optional<QString>& answer, int lo, int hi)
{
    // A cancelled dialog gives no answer. A text is rounded, so "3.6" with 1..255 gives 4, and an
    // out-of-range result gives nothing as well.
    if (!answer)
        return std::nullopt;
    const auto n = BoxNumber(*answer);
    if (!n)
        return std::nullopt;
    const double r = std::nearbyint(*n);
    if (r < lo || r > hi)
        return std::nullopt;
    return int(r);
}

void ServiceClick()
{
    auto& s = G.service;
    // Only the fifth click opens the three questions. Each question is stored independently, so a
    // cancelled or invalid answer keeps just that value. The counter is reset afterwards, so it
    // never runs past 5.
    s.serviceClicks = uint8_t(s.serviceClicks + 1);
    if (s.serviceClicks != 5)
        return;
    Dialogs& d = dialogs();
    if (const auto t = ServiceAnswer(d.inputText(QStringLiteral("Transmission timing setup"),
                                                 QStringLiteral("Serial timeout in s (+1s)[1]"),
                                                 QString::number(s.serialTimeout)),
                                     1, 255))
        s.serialTimeout = uint8_t(*t);
    if (const auto m = ServiceAnswer(d.inputText(QStringLiteral("Transmission debug"),
                                                 QStringLiteral("Show transmission  Yes = 1 / No = 0 "),
                                                 QString::number(s.transmissionMonitor)),
                                     0, 1)) {
        s.transmissionMonitor = uint8_t(*m);
        // An answer of 1 opens the monitor window. An answer of 0 is stored, but no window call is
        // made.
        if (*m == 1)
            TransmissionMonitorWindow(true);
    }
    if (const auto n = ServiceAnswer(d.inputText(QStringLiteral("Transmission debug"),
                                                 QStringLiteral("Noisevalue default=50"),
                                                 QString::number(s.noiseValue)),
                                     0, 99))
        s.noiseValue = int16_t(*n);
    s.serviceClicks = 0;
}
