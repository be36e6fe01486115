#include "ModeSwitch.h"

#include "FormRefs.h"
#include "Grafik.h"
#include "MDI.h"
#include "core/Startup.h"
#include "core/State.h"
#include "display/Display.h"
#include "display/LevelMeter.h"

#include <QAction>
#include <QCheckBox>

void SwitchToNormalMode()
{
    G.modeState.mode = 0;
    grafik();
    EraseTraces();
    G.view.viewsample = 1;
    G.view.viewaverage = 0;
    G.view.viewmaxhold = 0;
    G.view.viewb = 0;
    G.view.viewab = 0;
    G.view.viewqpeak = 0;
    if (MDI* mdi = Forms().mdi) {
        mdi->mnulevelmeter()->setEnabled(false);
        mdi->mnulevelmeter()->setChecked(false);
        mdi->ckauto()->setEnabled(true);
    }
    if (G.ui.levelmeterOpen)
        UnloadLevelMeter();
    G.scale.zoomOn = 0;
    G.ui.emcRunning = 0;
    DrawDisplay();
}

void SwitchToEmcMode()
{
    G.modeState.mode = 1;
    grafik();
    EraseTraces();
    if (MDI* mdi = Forms().mdi) {
        // "Auto" keeps its value but cannot be changed in EMC mode.
        mdi->ckauto()->setEnabled(false);
        mdi->mnulevelmeter()->setEnabled(true);
    }
    G.emcTest.testRangeRequest = 1;
    DrawDisplay();
}

void SetupModeUi()
{
    if (G.modeState.mode == 0)
        SwitchToNormalMode();
    else
        SwitchToEmcMode();
}
