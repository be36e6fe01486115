/*
 * Computes what the three measurement window panels show from G and the definition tables, and
 * hands each result to the measurement window when it exists. Computing also writes derived values
 * back into G: the configuration's device slots and distance, the unit offset, and the limit
 * names, log flags and distances. A displayed file (displayFromFile 1) keeps what it was stored
 * with instead. InstallPanelHooks points the shared hooks at these refreshes, and its
 * definitionsReplaced hook rebinds the tables before redrawing every view that reads them.
 */
#include "Panels.h"

#include "FormRefs.h"
#include "Grafik.h"
#include "core/Hooks.h"
#include "core/Numbers.h"
#include "core/State.h"
#include "display/ChartFormat.h"
#include "link/Commands.h"
#include "link/Trigger.h"
#include "tables/ui/Tables.h"
#include "testdefs/TestDefs.h"

#include <cmath>

PanelViews& Views()
{
    // A single set of views is created on first use and shared by all callers.
    static PanelViews v;
    return v;
}

void PanelViews::bindAll()
{
    for (DataView* d : {&measData1, &measData2, &measData3, &detecData1, &detecData2})
        d->refresh();
}

int OptionIndex(const int* values, int count, double value)
{
    // The comparison is exact, and a value not among the options gives -1. The span index is -1
    // when the analyzer's span is not one of the 12 options.
    for (int i = 0; i < count; ++i)
        if (double(values[i]) == value)
            return i;
    return -1;
}

QString FreqText(double mhz)
{
    return FormatFixed(mhz, 3);
}

QString LevelText(double db)
{
    return FormatFixed(db, 1);
}

namespace {
double Single(float v)
{
    return SingleValue(v);
}

void ShowDistance(MeasurePanelShow& s)
{
    const auto& w = G.workplace;
    s.distanceVisible = true;
    s.distanceText = PlainNumberText(Single(w.configdist));
    // The distance line is shown only while correction is on.
    s.label5Visible = w.correctionon == 1;
    if (s.label5Visible)
        s.label5Text = QStringLiteral("Distance from DUT: ") + BasicStr(w.configdist) + QStringLiteral("m");
}
}  // namespace

MeasurePanelShow ComputeMeasurePanel()
{
    auto& a = G.analyzer;
    auto& w = G.workplace;
    PanelViews& v = Views();
    MeasurePanelShow s;
    s.spanIndex = OptionIndex(SpanOptions, 12, a.span);
    s.attIndex = OptionIndex(AttenuatorOptions, 5, a.attenuator);
    s.bwIndex = OptionIndex(BandwidthOptions, 3, a.bandwith);
    s.video = a.videofilter != 0;
    s.correction = w.correctionon != 0;
    s.db5 = a.dbPerDiv == 5;

    const QString name = w.configname.trimmed();
    v.measData2.refresh();
    const bool found = v.measData2.findFirst(QStringLiteral("ConfigName"), name);
    v.measData3.refresh();
    // Only a live display fills the device slots from the found configuration. The distance comes
    // from device A's row, and only when that row has lostyp 0 and a distance above 0; otherwise
    // the distance is 0.
    if (found && G.display.displayFromFile == 0) {
        s.configText = name;
        w.devicea = v.measData2.field(QStringLiteral("DeviceA")).toInt();
        w.deviceb = v.measData2.field(QStringLiteral("DeviceB")).toInt();
        w.devicec = v.measData2.field(QStringLiteral("DeviceC")).toInt();
        w.deviced = v.measData2.field(QStringLiteral("DeviceD")).toInt();
        w.devicee = v.measData2.field(QStringLiteral("DeviceE")).toInt();
        const bool antenna = v.measData3.findFirst(QStringLiteral("losnr"), w.devicea) &&
                             v.measData3.field(QStringLiteral("lostyp")).toInt() == 0 &&
                             v.measData3.field(QStringLiteral("Distance")).toFloat() > 0;
        if (antenna) {
            w.configdist = v.measData3.field(QStringLiteral("Distance")).toFloat();
            ShowDistance(s);
        } else {
            w.configdist = 0;
        }
    } else if (G.display.displayFromFile == 1) {
        s.configText = name;
        if (w.configdist <= 0)
            w.configdist = 0;
        else
            ShowDistance(s);
    } else {
        // Naming another configuration, or claiming a correction that the
        // zeroed slots no longer make, would be recorded with a measurement.
        w.configname = QStringLiteral("Not set");
        s.configText = w.configname.trimmed();
        w.correctionon = 0;
        s.correction = false;
        w.devicea = w.deviceb = w.devicec = w.deviced = w.devicee = 0;
        w.configdist = 0;
    }

    const QString unit = a.unitName.trimmed();
    v.measData1.refresh();
    // An unknown unit falls back to "dBmW" with offset 0, and that offset feeds the reference
    // level text below.
    if (v.measData1.findFirst(QStringLiteral("unitname"), unit)) {
        s.unitText = unit;
        a.unitoffset = v.measData1.field(QStringLiteral("unitoffset")).toFloat();
    } else {
        s.unitText = QStringLiteral("dBmW");
        a.unitoffset = 0;
    }
    s.configNames = v.measData2.column(QStringLiteral("ConfigName"));
    s.unitNames = v.measData1.column(QStringLiteral("unitname"));
    s.centerText = FreqText(Single(a.centerfreq));
    s.refText = LevelText(Single(a.reflevel + a.unitoffset + a.attenuator));
    return s;
}

DetectorPanelShow ComputeDetectorPanel()
{
    const auto& a = G.analyzer;
    const auto& vf = G.view;
    auto& l = G.limits;
    PanelViews& v = Views();
    DetectorPanelShow s;
    // A read mode above 4 selects no option (-1).
    s.readmode = a.readmode <= 4 ? a.readmode : -1;
    // Names are 1-based: entries 1..count are listed, count is limited to the names that exist,
    // and the chosen memory shows entry settingMemory + 1 only when that entry exists.
    const int count = std::min<int>(G.memories.settingMemoryCount, int(G.memories.settingMemoryNames.size()) - 1);
    for (int i = 1; i <= count; ++i)
        s.memoryNames << G.memories.settingMemoryNames[size_t(i)].trimmed();
    const size_t shown = size_t(a.settingMemory) + 1;
    if (shown < G.memories.settingMemoryNames.size())
        s.memoryText = G.memories.settingMemoryNames[shown].trimmed();
    s.sample = vf.viewsample == 1;
    s.average = vf.viewaverage == 1;
    s.maxhold = vf.viewmaxhold == 1;
    s.limitave = vf.viewlimitave == 1;
    s.limitmax = vf.viewlimitmax == 1;
    s.memoryView = vf.viewb == 1 ? 1 : vf.viewab == 1 ? 2 : 0;

    const bool live = G.display.displayFromFile == 0;
    // A running EMC test keeps the distance of its limit line 1: its stored
    // levels and its header refer to it.
    const float runDistance = l.lmaxdist;
    v.detecData1.refresh();
    // When live and the limit is found, the name, log flag and distance are taken from it; the
    // distance is stored only while the max hold limit is viewed.
    if (v.detecData1.findFirst(QStringLiteral("limitnr"), l.maxholdLimitNr) && live) {
        const QString n = v.detecData1.field(QStringLiteral("LimitName")).toString();
        s.limit1Text = n;
        l.maxholdname = n;
        l.lmaxlog = v.detecData1.field(QStringLiteral("loga")).toInt() != 0 ? -1 : 0;
        l.lmaxdist = s.limitmax ? v.detecData1.field(QStringLiteral("Distance")).toFloat() : 0.0f;
    } else if (live) {
        // An unknown number still shows the table's current row name, but stores "Not set" and
        // distance 0.
        if (v.detecData1.hasCurrent())
            s.limit1Text = v.detecData1.field(QStringLiteral("LimitName")).toString();
        l.maxholdname = QStringLiteral("Not set");
        l.lmaxdist = 0;
    } else {
        s.limit1Text = l.maxholdname.trimmed();
    }

    v.detecData2.ensureLoaded();
    if (v.detecData2.findFirst(QStringLiteral("limitnr"), l.averageLimitNr) && live) {
        const QString n = v.detecData2.field(QStringLiteral("LimitName")).toString();
        s.limit2Text = n;
        l.lavelog = v.detecData2.field(QStringLiteral("loga")).toInt() != 0 ? -1 : 0;
        l.averagename = n;
        if (s.limitave)
            l.lmaxdist = v.detecData2.field(QStringLiteral("Distance")).toFloat();
        else if (!s.limitmax)
            l.lmaxdist = 0;
    } else if (live) {
        if (!s.limitmax)
            l.lavedist = 0;
        l.averagename = QStringLiteral("Not set");
        if (v.detecData2.hasCurrent())
            s.limit2Text = v.detecData2.field(QStringLiteral("LimitName")).toString();
    } else {
        s.limit2Text = l.averagename.trimmed();
    }
    s.limit1Names = v.detecData1.column(QStringLiteral("LimitName"));
    s.limit2Names = v.detecData2.column(QStringLiteral("LimitName"));
    // The distance computed above is overwritten with the saved one while a test runs.
    if (G.ui.emcRunning != 0)
        l.lmaxdist = runDistance;
    s.calc = a.calc == 1;
    return s;
}

TrackingPanelShow ComputeTrackingPanel()
{
    const auto& a = G.analyzer;
    return {a.unitName.trimmed(), LevelText(Single(a.tglevel + a.unitoffset)), a.tgon != 0};
}

void RefreshMeasurePanel()
{
    const MeasurePanelShow s = ComputeMeasurePanel();
    if (Grafik* g = Forms().grafik)
        g->showMeasurePanel(s);
}

void RefreshDetectorPanel()
{
    const DetectorPanelShow s = ComputeDetectorPanel();
    if (Grafik* g = Forms().grafik)
        g->showDetectorPanel(s);
}

void RefreshTrackingPanel()
{
    const TrackingPanelShow s = ComputeTrackingPanel();
    if (Grafik* g = Forms().grafik)
        g->showTrackingPanel(s);
}

// The hooks make these refreshes reachable from code that only knows UiHooks.
void InstallPanelHooks()
{
    UiHooks& h = Hooks();
    h.refreshMeasurePanel = RefreshMeasurePanel;
    h.refreshDetectorPanel = RefreshDetectorPanel;
    h.refreshTrackingPanel = RefreshTrackingPanel;
    h.bindDataControls = [] { Views().bindAll(); };
    // Another file became the definitions database: whatever the windows show
    // of the definitions is read from it anew.
    h.definitionsReplaced = [] {
        // The views are rebound first, so every refresh below reads the new file.
        Views().bindAll();
        RefreshSettingsPanels();
        RefreshTestLists();
        // A result shown from its file keeps the view it was stored with (its
        // limit lines, distances, unit): the test is loaded over it only by
        // the user's choice, and a run loads its test anyway.
        if (G.modeState.mode != 0 && G.ui.emcRunning == 0 && G.display.displayFromFile != 1)
            CallHook(Hooks().loadEmcTest);
        ShowLoadedEmcTest();
        ShowConfiguration();
        RefreshEditorData();
        ShowLimit();
        ShowLossGain();
        ShowKnownSignal();
        G.ui.redrawRequest = 1;
    };
}
