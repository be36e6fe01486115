// The step phase of "Sweep + Step": the critical frequencies marked and measured again.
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

// ---- marking and step phase ----------------------------------------------------

void MarkCriticalFrequencies()
{
    const auto& e = EmcState();
    MeasurementFileWriter w;
    if (!OpenRunFile(w))
        return;
    const QSqlDatabase db = w.database();
    const int bezug = G.emcTest.limitbezug;
    const auto limit = ActiveLimitLine(db, bezug);
    const bool logarithmic = (bezug != 0 ? G.limits.lavelog : G.limits.lmaxlog) != 0;
    const auto rows = ReadStoredRows(db);
    std::vector<float> freqs, levels;
    const auto column = e.horizontalPass != 0 ? MeasurementFormat::HMemory : MeasurementFormat::VMemory;
    for (const auto& r : rows) {
        freqs.push_back(r.row.at(MeasurementFormat::Frequency).value_or(0));
        levels.push_back(r.row.at(column).value_or(float(NotMeasuredLevel)));
    }
    const auto flags = MarkCritical(freqs, levels, limit, logarithmic, G.emcTest.leveldist);
    bool ok = w.begin();
    for (size_t i = 0; i < rows.size() && ok; ++i) {
        if (!flags[i])
            continue;
        // A frequency found critical in an earlier pass of the run stays
        // critical, so this pass's step phase measures it too and its results
        // stay visible.
        if (*flags[i] == 0 && rows[i].row.at(MeasurementFormat::Sample) == 1.0f)
            continue;
        ok = UpdateStoredRow(db, rows[i].rowid, {{MeasurementFormat::Sample, float(*flags[i])}});
    }
    ok = ok && w.commit();
    if (!ok)
        NoteWriteFailure(WriteFailureReason(db));
}

void RunStepPhase()
{
    auto& e = EmcState();
    auto& a = G.analyzer;
    LinkSession session;
    G.ui.redrawRequest = 0;
    int rowCounter = 0;
    BeginStoring(QStringLiteral("detector results of the ") + PassName() + QStringLiteral(" pass"));
    e.stepModeOn = true;
    if (!AgainOnGlitch(SetupStepMeasurement))
        return;  // out of step mode no step can be measured
    G.display.displayFromFile = 1;
    SetStepModeOn();

    MeasurementFileWriter w;
    if (!OpenRunFile(w))
        return;
    const QSqlDatabase db = w.database();
    auto list = ReadStoredRows(db, QStringLiteral("Sample_dBmW = 1"));
    if (list.empty())
        return;

    const auto moveTo = [&](const StoredRow& row) {
        e.runFreq = RoundFreq3(row.row.at(MeasurementFormat::Frequency).value_or(0));
        a.centerfreq = float(e.runFreq);
        const quint64 heard = BytesHeard();
        SetCenterFreq();
        SettingAgain(SetCenterFreq, heard);
        ShowFrequency(a.centerfreq);
    };
    moveTo(list.front());
    CommandStepSweep();  // priming sweep at the first frequency, not evaluated
    if (!ReadStepBlock())
        StepSweepAgain();

    if (!RunGoesOn())
        return;
    // Each sweep is commanded before the block of the one before is
    // evaluated and stored: the analyzer sweeps and sends while the file is
    // written, so a row costs the line time of its bytes and nothing more.
    e.sweepCountdown = uint8_t(SweepsPerStep() - 1);
    CommandStepSweep();
    for (size_t k = 0; k < list.size();) {
        const bool got = ReadStepBlock() || StepSweepAgain();
        // A Stop that ended the attempts ends the phase: no row waits for a block.
        if (!AnalyzerOnline() || WriteFailed() || (!got && G.emcRun.stopRequest == 1))
            break;
        const float blockCentre = a.centerfreq;
        const size_t measured = k;
        // Every row gets all its sweeps, also when Stop comes in between.
        bool next = true;
        if (e.sweepCountdown > 0) {
            --e.sweepCountdown;
            CommandStepSweep();
        } else if (k + 1 < list.size() && RunGoesOn()) {
            moveTo(list[++k]);
            e.sweepCountdown = uint8_t(SweepsPerStep() - 1);
            CommandStepSweep();
        } else {
            next = false;
        }
        LinkYield();
        if (got) {
            const float commanded = a.centerfreq;
            a.centerfreq = blockCentre;  // the block's own frequency for its correction
            EvaluateCriticalStep(db, list[measured]);
            a.centerfreq = commanded;
        }
        ShowLabel3(QString::number(e.sweepCountdown + 1));
        if (k != measured && ++rowCounter > 30) {
            rowCounter = 0;
            DrawDisplay();
        }
        if (!next)
            break;
    }
    // A sweep commanded before a failed write must be read before the end
    // of the run sends anything: a command sent into its block would fail.
    if (e.blockPending && AnalyzerOnline())
        ReadStepBlock();
}
