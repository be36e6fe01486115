#include "ModeSwitch.h"

#include "FormRefs.h"
#include "Grafik.h"
#include "MDI.h"
#include "Panels.h"
#include "emc/EmcEngine.h"
#include "core/Startup.h"
#include "core/State.h"
#include "display/Display.h"
#include "display/LevelMeter.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

void ArrangeGrafik()
{
    grafik()->arrange();
}

void SwitchToNormalMode()
{
    G.modeState.mode = 0;
    Grafik* g = grafik();
    g->setCurrentTab(0);
    ArrangeGrafik();
    EraseTraces();
    MDI* mdi = Forms().mdi;
    if (mdi) {
        mdi->mnuemc()->setChecked(false);
        mdi->mnunormal()->setChecked(true);
    }
    g->setUncalVisible(false);
    if (mdi)
        mdi->Command6()->setEnabled(true);
    auto& v = G.view;
    v.viewmaxhold = v.viewaverage = v.viewb = v.viewab = 0;
    v.viewsample = 1;
    RefreshMeasurePanel();
    RefreshTrackingPanel();
    RefreshDetectorPanel();
    g->setupForMode(false);
    if (mdi)
        mdi->setNormalModeControlsEnabled(true);
    v.viewqpeak = 0;
    G.ui.emcRunning = 0;
    if (mdi) {
        mdi->mnulevelmeter()->setEnabled(false);
        if (G.ui.levelmeterOpen != 0)
            mdi->mnulevelmeter()->setChecked(false);
    }
    if (G.ui.levelmeterOpen != 0)
        UnloadLevelMeter();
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
        mdi->mnuemc()->setChecked(true);
        mdi->mnunormal()->setChecked(false);
        mdi->Command6()->setEnabled(false);
    }
    g->setupForMode(true);
    // "Auto" keeps its value but cannot be changed in EMC mode.
    if (mdi)
        mdi->setNormalModeControlsEnabled(false);
    G.emcTest.testRangeRequest = 1;
    if (mdi)
        mdi->mnulevelmeter()->setEnabled(true);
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
