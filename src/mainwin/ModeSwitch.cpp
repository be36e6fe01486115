/*
 * Switches the user interface between normal mode (mode 0) and EMC mode (mode 1). Each switch
 * stores the mode first, shows the first tab, rearranges and erases the chart, sets up the window
 * for the mode, and ends with DrawDisplay. The main window may be absent, so every MDI call is
 * guarded. Normal mode also closes an open level meter and turns zoom off; EMC mode asks for the
 * test range and loads the EMC test.
 */
#include "ModeSwitch.h"

#include "FormRefs.h"
#include "Grafik.h"
#include "GrafikWiring.h"
#include "MDI.h"
#include "Panels.h"
#include "emc/EmcEngine.h"
#include "core/Startup.h"
#include "core/State.h"
#include "display/Display.h"
#include "display/ui/LevelMeterWindow.h"

void ArrangeGrafik()
{
    ArrangeGrafik(grafik(), true);
}

void ShowNormalModeView()
{
    // "Normal" is checked only when the main window exists; the rest of the reset always runs.
    if (MDI* mdi = Forms().mdi)
        mdi->setModeChecks(false);
    grafik()->setUncalVisible(false);
    auto& v = G.view;
    v.viewmaxhold = v.viewaverage = v.viewb = v.viewab = 0;
    v.viewsample = 1;
    RefreshMeasurePanel();
    RefreshTrackingPanel();
    RefreshDetectorPanel();
}

void SwitchToNormalMode()
{
    G.modeState.mode = 0;
    Grafik* g = grafik();
    g->setCurrentTab(0);
    ArrangeGrafik();
    EraseTraces();
    MDI* mdi = Forms().mdi;
    if (mdi)
        mdi->setToolboxEnabled(true);
    ShowNormalModeView();
    g->setupForMode(false, G.colors);
    if (mdi)
        mdi->setNormalModeControlsEnabled(true);
    G.view.viewqpeak = 0;
    G.ui.emcRunning = 0;
    if (mdi) {
        mdi->setLevelMeterEntryEnabled(false);
        // The level meter's menu check is cleared while levelmeterOpen still tells that it was
        // open, before the window is unloaded.
        if (G.ui.levelmeterOpen != 0)
            mdi->setLevelMeterChecked(false);
    }
    if (G.ui.levelmeterOpen != 0)
        UnloadLevelMeter();
    // Zoom is turned off when entering normal mode, so the chart returns to the full range.
    G.scale.zoomOn = 0;
    DrawDisplay();
}

void SwitchToEmcMode()
{
    G.modeState.mode = 1;
    Grafik* g = grafik();
    g->setCurrentTab(0);
    ArrangeGrafik();
    EraseTraces();
    MDI* mdi = Forms().mdi;
    if (mdi) {
        mdi->setModeChecks(true);
        mdi->setToolboxEnabled(false);
    }
    g->setupForMode(true, G.colors);
    // "Auto" keeps its value but cannot be changed in EMC mode.
    if (mdi)
        mdi->setNormalModeControlsEnabled(false);
    // The test range is requested before the EMC test is loaded and drawn.
    G.emcTest.testRangeRequest = 1;
    if (mdi)
        mdi->setLevelMeterEntryEnabled(true);
    g->update();
    LoadEmcTest();
    DrawDisplay();
}

void SetupModeUi()
{
    if (G.modeState.mode == 0)
        SwitchToNormalMode();
    else
        SwitchToEmcMode();
}
