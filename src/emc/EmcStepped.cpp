// The "Step" method: one pass on the step timer, a step at a time.
#include "EmcEngine.h"
#include "EmcRunParts.h"

#include "EmcChain.h"
#include "EmcEvaluation.h"
#include "EmcFile.h"
#include "EmcState.h"

#include "core/BusyFlag.h"
#include "core/Hooks.h"
#include "core/Startup.h"
#include "core/State.h"
#include "core/DefinitionsDb.h"
#include "display/ChartFormat.h"
#include "display/Display.h"
#include "files/MeasurementFile.h"
#include "files/SaveMeasurement.h"
#include "link/Commands.h"
#include "link/Connection.h"
#include "link/Correction.h"
#include "link/Serial.h"
#include "link/Sweeps.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QSqlQuery>
#include <QThread>
#include <algorithm>
#include <cmath>

using namespace emcrun;

// ---- stepped measurement ----------------------------------------------------------

void StartSteppedPass()
{
    auto& e = EmcState();
    auto& a = G.analyzer;
    LinkSession session;
    G.ui.redrawRequest = 0;
    G.modeState.mode = 1;
    e.stepModeOn = true;
    const bool setUp = AgainOnGlitch(SetupStepMeasurement);
    // stopRequest is not cleared here: a Stop pressed since Start still ends the run.
    EraseTraces();
    G.display.displayFromFile = 1;
    e.stepCounter = 0;
    e.lastStep = false;
    BeginStoring(QStringLiteral("results of the ") + PassName() + QStringLiteral(" pass"));
    G.traces.dat = QDateTime::currentDateTime();
    e.runFreq = G.scale.startfreq;
    e.runStep = e.stepWidth;
    a.span = PieceSpan(a.bandwith);
    if (!setUp) {
        // Out of step mode no step can be measured: the timer's next step
        // ends the pass with the link's loss.
        e.lastStep = true;
        ArmTimer2(true);
        return;
    }

    a.centerfreq = float(e.runFreq);
    SetCenterFreq();
    QueryCenterFreq();
    ShowFrequency(a.centerfreq);
    LinkYield();
    CommandStepSweep();  // priming sweep, read and not evaluated
    if (!ReadStepBlock())
        StepSweepAgain();

    // The first measuring sweep is made at the start frequency, so every grid
    // frequency from the start on is measured stepSweeps times.
    e.sweepCountdown = uint8_t(SweepsPerStep() - 1);
    CommandStepSweep();
    e.estimateTime = QDateTime::currentDateTime();
    ArmTimer2(true);
}

namespace {

void EndOfSteppedPass()
{
    auto& e = EmcState();
    const auto& t = G.emcTest;
    ArmTimer2(false);
    if (G.emcRun.stopRequest == 0 && t.horizontal == -1 && t.vertical == -1 &&
        G.emcRun.rowsWritten == 0 && AnalyzerOnline() && !WriteFailed()) {
        G.emcRun.rowsWritten = 1;
        e.horizontalPass = 0;
        Prompt(SteppedTitle, QStringLiteral("Set Antenna to vertical position"));
        SetStepModeOff();
        StartSteppedPass();
        UpdateEmcLevelRange();
        return;
    }
    NoteLinkLoss();
    G.ui.redrawRequest = 1;
    RecoverForTheEnd();
    ResetToOverviewAtTheEnd();
    ClearBusy();
    UnlockControls();
    const bool failedBefore = WriteFailed();
    UpdateEmcLevelRange();
    KnowRunResultByContent();
    ReportWriteFailure(SteppedTitle, !failedBefore);
    ReportLinkLoss(SteppedTitle);
    ReportEndFailure(SteppedTitle);
    RunHasEnded();
}

void MakeTimeEstimate()
{
    auto& e = EmcState();
    const QDateTime now = QDateTime::currentDateTime();
    e.stepCounter = 0;
    G.traces.averageTime = now;
    G.traces.maxholdTime = now;
    const auto& t = G.emcTest;
    const auto est = EstimateSteps(e.estimateTime.secsTo(now), 31, G.scale.stopfreq,
                                   G.scale.startfreq, e.runFreq, e.runStep,
                                   t.horizontal != 0 && t.vertical != 0 && e.horizontalPass != 0);
    const QDateTime ready = now.addMSecs(qint64(est.stepsLeft * est.secondsPerStep * 1000.0));
    e.estimateTime = now;
    DrawDisplay();
    if (Hooks().setGrafikCaption)
        Hooks().setGrafikCaption(QStringLiteral("Time per Step : ") + Fixed(est.secondsPerStep, 2) +
                                 QStringLiteral("s - Ready at : ") +
                                 FormatLongTime(ready));
}

}  // namespace

void RunNextStep()
{
    auto& e = EmcState();
    auto& a = G.analyzer;
    if (G.ui.emcRunning == 0)
        return;  // no stepped run is on
    RunSerialErrors quiet;
    LinkSession session;
    if (!session) {
        ArmTimer2(true);  // another exchange has the line: step at the next tick
        return;
    }
    if (e.lastStep) {
        EndOfSteppedPass();
        return;
    }
    if (!ReadStepBlock())
        StepSweepAgain();
    if (StepPassOver(a.centerfreq, G.scale.stopfreq, e.runStep) || G.emcRun.stopRequest != 0 ||
        !AnalyzerOnline() || WriteFailed()) {
        EndOfSteppedPass();
        return;
    }

    // Command the next sweep before evaluating this block: the analyzer
    // sweeps while the block is evaluated and stored.
    if (e.sweepCountdown > 0) {
        CommandStepSweep();
        --e.sweepCountdown;
    } else {
        // The analyzer cannot tune above its highest frequency: a clamped
        // centre would be measured again and again, so the pass ends there.
        // Nor is anything above the test's range measured: its correction
        // curves need not reach there. The stop itself is measured whether or
        // not the grid lands on it.
        const auto next = NextStepFreq(e.runFreq, e.runStep, G.scale.stopfreq, G.link.maxFrequency);
        if (!next) {
            e.lastStep = true;
        } else {
            e.runFreq = *next;
            const float kept = a.centerfreq;
            a.centerfreq = float(e.runFreq);
            SetCenterFreq();
            CommandStepSweep();
            a.centerfreq = kept;
            e.sweepCountdown = uint8_t(SweepsPerStep() - 1);
        }
    }
    ShowFrequency(a.centerfreq);
    ShowLabel3(QString::number(e.sweepCountdown + 1));
    EvaluateStep();
    if (++e.stepCounter > 30)
        MakeTimeEstimate();
    ArmTimer2(true);
}
