/*
 * Connects the measurement window and its panels to the program's procedures, and shows each
 * procedure's result again through the window's and panels' setters. The connections are made once
 * per window or panel. They read and write the shared global state G: the mode, the EMC run flag,
 * the cursor, the view flags and the stored layout. Several Hooks() entries are filled with
 * lambdas holding a QPointer, so a hook called after its panel or window is gone does nothing.
 * ArrangeGrafik and LoadGrafik share G.ui.layoutBusy as a guard, so an arrangement that resizes
 * the window does not start another one.
 */
#include "GrafikWiring.h"

#include "DefinitionsPanel.h"
#include "EmcViewPanel.h"
#include "Grafik.h"
#include "MeasureControls.h"
#include "Panels.h"
#include "SettingsPanel.h"
#include "SidePanel.h"
#include "ViewFrame.h"
#include "core/DefinitionsDb.h"
#include "core/Hooks.h"
#include "core/State.h"
#include "display/Display.h"
#include "emc/EmcEngine.h"
#include "link/Commands.h"
#include "link/Connection.h"
#include "link/Serial.h"
#include "link/Sweeps.h"
#include "tables/ui/Tables.h"
#include "testdefs/ui/ConfigTab.h"
#include "testdefs/ui/DefinitionDialogs.h"
#include "testdefs/ui/EmcTestTab.h"

#include <QApplication>
#include <QPointer>
#include <cmath>

namespace {


// The number of view boxes on the EMC panel. It is both the length of the member table and the
// last box that showEmcTest sets.
constexpr int EmcViewBoxes = 8;

// The member behind EMC view box 1 ("Peak") .. 8, as the panel numbers its
// boxes; none for any other number.
uint8_t* EmcViewMember(int box)
{
    // The order follows the panel's box numbers. For example, box 5 is members[4], the horizontal
    // ambient view.
    uint8_t* const members[EmcViewBoxes] = {&G.view.viewmaxhold, &G.view.viewqpeak,  &G.view.viewaverage,
                                            &G.view.viewb,       &G.ambient.viewambih, &G.ambient.viewambiv,
                                            &G.ambient.calcambi, &G.ambient.viewambi};
    // Box 0, box 9 or any other number outside 1..8 gives nullptr, so the viewChanged handler
    // ignores it.
    return box >= 1 && box <= EmcViewBoxes ? members[box - 1] : nullptr;
}

// The cursor the chart's keys move: the one last dragged or chosen.
int KeyCursor()
{
    // Any value other than 2 (0, 1, 3, ...) counts as cursor 1.
    return G.cursor.keyCursor == 2 ? 2 : 1;
}

// ---- tabs and chart mouse ---------------------------------------------------------

// The one tab switch: a tab becoming current and a press on the tab already
// shown refresh the page alike.
void grtab_Click(Grafik* g, int index)
{
    // While an EMC test runs, the tab switch is refused: the window goes back to the chart page
    // and nothing is refreshed.
    if (G.ui.emcRunning != 0) {
        g->snapBackToChart();
        return;
    }
    // Mode 0 is the normal mode; elsewhere in this file every nonzero mode is passed on as EMC.
    const bool normal = G.modeState.mode == 0;
    switch (index) {
    case 0:
        // The chart page only raises the redraw flag; the drawing itself happens wherever that
        // flag is read.
        G.ui.redrawRequest = 1;
        RefreshEditorData();
        break;
    // The detector and measurement page refreshes only in normal mode; in EMC mode the press does
    // nothing.
    case 1:
        if (normal) {
            Views().detecData1.refresh();
            Views().detecData2.refresh();
            Views().measData2.refresh();
            RefreshDetectorPanel();
            RefreshMeasurePanel();
            RefreshTrackingPanel();
        }
        break;
    // The EMC test page refreshes only in EMC mode: the lists first, then the shown test, then the
    // loaded one.
    case 2:
        if (!normal) {
            RefreshTestLists();
            ShowEmcTest();
            LoadEmcTest();
        }
        break;
    // The definitions page shows the same four lists that equTab_Click shows, with limit and
    // configuration in another order.
    case 3:
        ShowLossGain();
        ShowLimit();
        ShowConfiguration();
        ShowKnownSignal();
        break;
    }
}

// Every tab change of the definitions panel redraws all four lists, whatever page became current.
void equTab_Click()
{
    ShowLossGain();
    ShowLimit();
    ShowKnownSignal();
    ShowConfiguration();
}

void Picture1_MouseDown(Grafik* g, Qt::MouseButton button, QPointF at)
{
    // Acts only for the right button, outside an EMC run, and while known bands are shown. The
    // side panel stores "shown" as -1, so the test is against 0.
    if (button != Qt::RightButton || G.ui.emcRunning != 0 || G.displayOptions.knownBandsVisible == 0)
        return;
    const double f = FrequencyAtChartX(at.x());
    // Only the first right press saves the caption. A second press over another band then keeps
    // the window's own caption for restoring, not the first band's name.
    if (G.ui.savedCaption.isEmpty())
        G.ui.savedCaption = g->caption();
    // A frequency outside every known band leaves the caption as it is.
    if (const auto name = KnownBandName(f))
        g->setCaption(*name);
}

void Picture1_MouseMove(Grafik* g, Qt::MouseButtons buttons, QPointF at)
{
    // While the display is busy or a test runs, moves are ignored entirely, including the caption
    // restore.
    if (G.display.displayBusy == 1 || G.ui.emcRunning != 0)
        return;
    // The band name stays only while exactly the right button is held. Releasing it (no buttons)
    // or adding another button restores the saved caption.
    if (!G.ui.savedCaption.isEmpty() && buttons != Qt::RightButton) {
        g->setCaption(G.ui.savedCaption);
        G.ui.savedCaption.clear();
    }
    // ChartMouseMove handles the move and returns whether the pointer is over a cursor line; the
    // window uses that to show it.
    g->setChartOverCursorLine(ChartMouseMove(buttons, at.x(), at.y()));
    // A drag may have changed which cursor the keys move, so the window is told again after every
    // move.
    g->setKeyCursor(KeyCursor());
}

void Picture1_DblClick()
{
    // In normal mode the analyzer is connected first if the line is offline, then every setting
    // and the sweeps are read. In EMC mode a double click only redraws.
    if (G.modeState.mode == 0) {
        if (G.link.linkOnline == 0)
            ConnectAnalyzer();
        QueryAllSettings();
        ReadSweeps();
    } else {
        DrawDisplay();
    }
}

}  // namespace

// ---- the panels ---------------------------------------------------------------------

void ConnectDefinitionsPanel(DefinitionsPanel* definitions)
{
    // The new tab's index is ignored.
    QObject::connect(definitions, &DefinitionsPanel::tabChanged, definitions, [] { equTab_Click(); });
    // Pages: 0 loss/gain, 1 limit lines, 2 workplace configurations.
    QObject::connect(definitions, &DefinitionsPanel::newClicked, definitions, [](int i) {
        // Any index other than 0 and 1 opens the configuration dialog, so an unknown page falls to
        // page 2.
        switch (i) {
        case 0: OpenNewLossDialog(); break;
        case 1: OpenNewLimitDialog(); break;
        default: OpenNewConfigDialog(); break;
        }
    });
    QObject::connect(definitions, &DefinitionsPanel::deleteClicked, definitions, [](int i) {
        switch (i) {
        case 0: OpenDeleteLossDialog(); break;
        case 1: OpenDeleteLimitDialog(); break;
        default: OpenDeleteConfigDialog(); break;
        }
    });
}

// What the EMC test engine loads and shows on "Settings-EMC".
void ConnectEmcViewPanel(EmcViewPanel* view)
{
    QObject::connect(view, &EmcViewPanel::newTestClicked, view, [] { OpenNewTestDialog(); });
    QObject::connect(view, &EmcViewPanel::deleteTestClicked, view, [] { OpenDeleteTestDialog(); });
    QObject::connect(view, &EmcViewPanel::viewChanged, view, [](int i, bool on) {
        // The box's state is stored as 1 or 0 into the member behind it.
        if (uint8_t* member = EmcViewMember(i))
            *member = on ? 1 : 0;
    });
    QObject::connect(view, &EmcViewPanel::ambientDistanceEntered, view, [view](const QString& text) {
        // The box shows the whole number in effect: the typed one rounded,
        // or the stored one when the text is no number.
        CommitAmbientDistance(text);
        // The box is rewritten after the commit, so text that is no number is replaced by the
        // stored distance.
        view->setAmbientDistanceText(QString::number(G.ambient.ambidist));
    });
    UiHooks& h = Hooks();
    h.loadEmcTest = [] { LoadEmcTest(); };
    // The hooks can be called after the panel is destroyed; the QPointer turns such calls into
    // nothing.
    QPointer<EmcViewPanel> self(view);
    // With detectors, boxes 1 to 8 are set; without, only boxes 4 to 8 (viewb and the ambient
    // boxes), and the detector boxes keep what they show.
    h.showEmcTest = [self](bool detectors) {
        if (!self)
            return;
        // Set from code, the "QPeak" box stores its value again: the same value.
        for (int i = detectors ? 1 : 4; i <= EmcViewBoxes; ++i)
            self->setViewChecked(i, *EmcViewMember(i) == 1);
        self->setAmbientDistanceText(QString::number(G.ambient.ambidist));
        // The tab's current test follows the loaded one, so that what it
        // shows, what its controls write and what "Start" runs are one test.
        if (EmcTestPage())
            ShowLoadedEmcTest();
    };
}

// The view ticks, the cursor buttons and "Start"/"Stop" beside the chart,
// and what the EMC test engine shows there while it runs a test. What the
// user does in the panels while the line is in an exchange reaches them
// once the line is free (the input gate, platform/HeldInput.h).
void ConnectSidePanel(SidePanel* side)
{
    QObject::connect(side, &SidePanel::logClicked, side, [](bool on) {
        // Stored as 1 or 0; LoadGrafik and ArrangeGrafik tick the log box only for exactly 1.
        G.scale.logAxis = on ? 1 : 0;
        G.ui.redrawRequest = 1;
    });
    QObject::connect(side, &SidePanel::knownBandsClicked, side, [](bool on) {
        // "On" is stored as -1; every reader in this file tests against 0.
        G.displayOptions.knownBandsVisible = on ? -1 : 0;
        G.ui.redrawRequest = 1;
    });
    QObject::connect(side, &SidePanel::cursorToPeakClicked, side, [] { CursorToPeak(); });
    QObject::connect(side, &SidePanel::emcStartClicked, side, [] { StartEmcTest(); });
    QObject::connect(side, &SidePanel::emcStopClicked, side, [] { StopEmcTest(); });
    QObject::connect(side, &SidePanel::centerToCursorClicked, side, [] { CenterToCursorA(); });
    QObject::connect(side, &SidePanel::doubleCenterClicked, side, [] { DoubleCenter(); });
    UiHooks& h = Hooks();
    QPointer<SidePanel> self(side);
    h.setEmcStartEnabled = [self](bool on) {
        if (self)
            self->setEmcStartEnabled(on);
    };
    // Builds one guarded setter per label number. Only labels 1 and 3 get a hook.
    auto label = [self](int which) {
        return [self, which](const QString& text) {
            if (self)
                self->setEmcLabel(which, text);
        };
    };
    h.setEmcLabel1 = label(1);
    h.setEmcLabel3 = label(3);
    h.setCursorToPeakEnabled = [self](bool on) {
        if (self)
            self->setCursorToPeakEnabled(on);
    };
}

void ConnectViewFrame(ViewFrame* frame)
{
    // ZoomSwitched's result decides whether the zoom controls can be used, which may differ from
    // the toggle's state.
    QObject::connect(frame, &ViewFrame::zoomToggled, frame,
                     [frame](bool on) { frame->enableZoomControls(ZoomSwitched(on)); });
    // MoveZoom returns the new start, which the frame then shows.
    QObject::connect(frame, &ViewFrame::zoomStepClicked, frame, [frame](int i) { frame->setZoomStart(MoveZoom(i)); });
    QObject::connect(frame, &ViewFrame::paintModeChosen, frame, [](int id) { ChoosePaintMode(id); });
    QObject::connect(frame, &ViewFrame::zoomStartEntered, frame,
                     [frame](const QString& text) { frame->setZoomStart(CommitZoomStart(text)); });
    QObject::connect(frame, &ViewFrame::zoomSpanEntered, frame, [frame](const QString& text) {
        // A new span can move the start as well, so both texts are shown again.
        const ZoomTexts t = CommitZoomSpan(text);
        frame->setZoomTexts(t.start, t.span);
    });
}

void ConnectSettingsPanel(SettingsPanel* p)
{
    // Analyzer settings.
    QObject::connect(p, &SettingsPanel::spanChosen, p, [](int id) { ChooseSpan(id); });
    QObject::connect(p, &SettingsPanel::bandwidthChosen, p, [](int id) { ChooseBandwidth(id); });
    QObject::connect(p, &SettingsPanel::attenuatorChosen, p, [](int id) { ChooseAttenuator(id); });
    QObject::connect(p, &SettingsPanel::videoFilterToggled, p, [](bool on) { VideoFilterChanged(on); });
    QObject::connect(p, &SettingsPanel::dbPerDivToggled, p, [](bool on) { DbPerDivChanged(on); });
    QObject::connect(p, &SettingsPanel::trackingClicked, p, [](bool on) { TrackingSwitched(on); });
    // The box shows the committed value, so typed input is replaced by what was accepted.
    QObject::connect(p, &SettingsPanel::centerFreqEntered, p,
                     [p](const QString& text) { p->setCenterText(CommitCenterFreq(text)); });
    QObject::connect(p, &SettingsPanel::refLevelEntered, p, [p](const QString& text) {
        // Each entry of the reference level and of the tracking level beeps before it is
        // committed.
        QApplication::beep();
        p->setRefText(CommitRefLevel(text));
    });
    QObject::connect(p, &SettingsPanel::trackingLevelEntered, p, [p](const QString& text) {
        QApplication::beep();
        p->setTrackingLevelText(CommitTrackingLevel(text));
    });

    // Detector, memory, limit lines, unit and configuration.
    QObject::connect(p, &SettingsPanel::displayModeChosen, p, [](int id) { ChooseDisplayMode(id); });
    QObject::connect(p, &SettingsPanel::memoryViewChosen, p, [](int id) { ChooseMemoryView(id); });
    QObject::connect(p, &SettingsPanel::traceViewClicked, p, [](int box, bool on) {
        // Boxes 1..3 are Sample, Average and Maxhold; any other box number is ignored.
        const TraceView which[3] = {TraceView::Sample, TraceView::Average, TraceView::Maxhold};
        if (box >= 1 && box <= 3)
            TraceViewChanged(which[box - 1], on);
    });
    QObject::connect(p, &SettingsPanel::limitViewClicked, p, [p](int which, bool on, const QString& name) {
        // The box is set back to what LimitViewChanged returns, so a refused change unticks it
        // again. The calculation and correction boxes below work alike.
        p->setLimitViewChecked(which, LimitViewChanged(which, on, name));
    });
    QObject::connect(p, &SettingsPanel::calculationClicked, p,
                     [p](bool on) { p->setCalculationChecked(CalculationChanged(on)); });
    QObject::connect(p, &SettingsPanel::saveMemoryBClicked, p, [] { SaveMemoryB(); });
    QObject::connect(p, &SettingsPanel::saveSettingsClicked, p, [] { SaveSettings(); });
    QObject::connect(p, &SettingsPanel::recallSettingsClicked, p, [] { RecallSettings(); });
    QObject::connect(p, &SettingsPanel::resetCalculationClicked, p, [] { ResetCalculation(); });
    QObject::connect(p, &SettingsPanel::settingMemoryChosen, p, [](int i) { ChooseSettingMemory(i); });
    // A name chosen from the list applies as if Enter were pressed. The key handlers below pass
    // whether Enter was the key.
    QObject::connect(p, &SettingsPanel::limitNameChosen, p,
                     [](int which, const QString& name) { ApplyLimitName(which, name, true); });
    QObject::connect(p, &SettingsPanel::unitNameChosen, p, [](const QString& name) { ApplyUnitName(name, true); });
    QObject::connect(p, &SettingsPanel::configNameChosen, p,
                     [](const QString& name) { ApplyConfigName(name, true); });
    QObject::connect(p, &SettingsPanel::limitNameKeyPressed, p,
                     [](int which, const QString& text, bool enter) { ApplyLimitName(which, text, enter); });
    QObject::connect(p, &SettingsPanel::unitNameKeyPressed, p,
                     [](const QString& text, bool enter) { ApplyUnitName(text, enter); });
    QObject::connect(p, &SettingsPanel::configNameKeyPressed, p,
                     [](const QString& text, bool enter) { ApplyConfigName(text, enter); });
    QObject::connect(p, &SettingsPanel::correctionClicked, p, [p](bool on, const QString& config) {
        p->setCorrectionChecked(CorrectionChanged(on, config));
    });
}

// ---- the window -----------------------------------------------------------------------

Grafik* ConnectGrafik(Grafik* g)
{
    using W = Grafik;
    QObject::connect(g, &W::tabChosen, g, [g](int index) { grtab_Click(g, index); });
    // A change of the room the controls need rearranges with fitArea true. A plain resize passes
    // false, which only grows the window.
    QObject::connect(g, &W::roomChanged, g, [g] { ArrangeGrafik(g, true); });
    QObject::connect(g, &W::resized, g, [g] { ArrangeGrafik(g, false); });
    QObject::connect(g, &W::chartPressed, g,
                     [g](Qt::MouseButton button, QPointF at) { Picture1_MouseDown(g, button, at); });
    QObject::connect(g, &W::chartMouseMoved, g,
                     [g](Qt::MouseButtons buttons, QPointF at) { Picture1_MouseMove(g, buttons, at); });
    QObject::connect(g, &W::chartDoubleClicked, g, [] { Picture1_DblClick(); });
    QObject::connect(g, &W::chartCursorKeyPressed, g, [g](int key, Qt::KeyboardModifiers mods) {
        // A cursor key can change which cursor the keys move, so the window is updated afterwards,
        // as it is on focus changes.
        ChartCursorKey(key, mods);
        g->setKeyCursor(KeyCursor());
    });
    QObject::connect(g, &W::chartFocusChanged, g, [g] { g->setKeyCursor(KeyCursor()); });
    QObject::connect(g, &W::chartRedrawDue, g, [] { DrawDisplay(); });
    // Closed by the user, the window leaves its placement for the next start.
    QObject::connect(g, &W::closing, g, [g] { StoreGrafikPlacement(g); });
    // Clears the chart view only if this window is still the one set, so a view set later is not
    // cleared.
    ChartView* view = g;
    QObject::connect(g, &W::destroying, g, [view] {
        if (CurrentChartView() == view)
            SetChartView(nullptr);
    });
    // The window shows the key cursor before it becomes the chart view.
    g->setKeyCursor(KeyCursor());
    SetChartView(g);
    QPointer<Grafik> self(g);
    // The caption hook is replaced for each window connected; a destroyed window leaves it doing
    // nothing.
    Hooks().setGrafikCaption = [self](const QString& text) {
        if (self)
            self->setCaption(text);
    };
    return g;
}

void LoadGrafik(Grafik* g)
{
    // A nonzero layoutBusy makes ArrangeGrafik return at once, so resizes during loading and
    // placing are not rearranged.
    G.ui.layoutBusy = -1;
    BindDataControls();
    g->setLogChecked(G.scale.logAxis == 1);
    g->setKnownBandsChecked(G.displayOptions.knownBandsVisible != 0);
    const WindowLayout& l = G.layout;
    WindowPlacement p;
    p.state = l.grafikWindowState;
    p.left = l.grafikLeft;
    p.top = l.grafikTop;
    p.width = l.grafikWidth;
    p.height = l.grafikHeight;
    // Form_Load receives the placement stored by StoreGrafikPlacement.
    g->Form_Load(p);
    G.ui.layoutBusy = 0;
}

void ArrangeGrafik(Grafik* g, bool fitArea)
{
    // Reentry guard: layOut may resize the window, which emits resized and would call this again.
    if (G.ui.layoutBusy != 0)
        return;
    G.ui.layoutBusy = -1;
    // Only when layOut reports true are the log and known-band ticks set again from the state.
    if (g->layOut(G.modeState.mode != 0, fitArea)) {
        g->setLogChecked(G.scale.logAxis == 1);
        g->setKnownBandsChecked(G.displayOptions.knownBandsVisible != 0);
    }
    G.ui.layoutBusy = 0;
}

void GrafikPlacement(const Grafik* g, WindowPlacement* p)
{
    // The placement is asked for the current mode, passed as EMC for any nonzero mode.
    g->placement(G.modeState.mode != 0, &p->state, &p->left, &p->top, &p->width, &p->height);
}

void StoreGrafikPlacement(const Grafik* g)
{
    WindowPlacement p;
    GrafikPlacement(g, &p);
    // The state is always stored. Position and size are stored only for state 0, so for any other
    // state the previously stored values remain.
    G.layout.grafikWindowState = int16_t(p.state);
    if (p.state == 0) {
        // Each value is rounded and clamped to the int16 range. For example, 40000.4 becomes 32767
        // and -3.6 becomes -4.
        G.layout.grafikLeft = int16_t(qBound(-32768.0, std::round(p.left), 32767.0));
        G.layout.grafikTop = int16_t(qBound(-32768.0, std::round(p.top), 32767.0));
        G.layout.grafikWidth = int16_t(qBound(-32768.0, std::round(p.width), 32767.0));
        G.layout.grafikHeight = int16_t(qBound(-32768.0, std::round(p.height), 32767.0));
    }
}
