// The sweep phase of "Sweep + Step": the range swept piece by piece and stored on the grid.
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

// ---- sweep phase ---------------------------------------------------------------

namespace {

// Stores the piece startfreq..stopfreq of maxholdTrace on the storage grid.
// In an update pass a piece whose first grid frequency has no row stores
// nothing and leaves the grid where it was. False when a write failed.
bool StoreSweepPiece(PieceGrid& grid)
{
    const auto& e = EmcState();
    const auto& s = G.scale;
    MeasurementFileWriter w;
    if (!OpenRunFile(w))
        return false;
    PieceGrid walk = grid;
    const auto points = PiecePoints(s.startfreq, s.stopfreq, G.traces.pointCount, walk);
    const bool horizontal = e.horizontalPass != 0;
    const auto level = [](int i) {
        return float(G.traces.maxholdTrace[size_t(std::clamp(i, 0, TraceArraySize - 1))] / 2.5);
    };
    const QSqlDatabase db = w.database();
    bool ok = w.begin();
    std::optional<float> last;
    if (G.emcRun.rowsWritten == 0) {
        for (const auto& p : points) {
            if (!ok)
                break;
            ok = w.appendRow(NewSweepRow(p.second, level(p.first), e.sweepPhase, horizontal));
            last = p.second;
        }
    } else {
        // The row the first pass stored for this piece's first point: the
        // next grid frequency, or the stop's row where the grid passed over it.
        const auto first = points.empty() ? std::vector<StoredRow>() : RowsAtFrequency(db, points.front().second);
        if (first.empty()) {
            ok = ok && w.commit();
            if (!ok)
                NoteWriteFailure(WriteFailureReason(db));
            return ok;
        }
        // The rows of the first pass lie on the same grid: walk them in order.
        const float from = *first.front().row.at(MeasurementFormat::Frequency);
        const auto rows = ReadStoredRows(db, QStringLiteral("Frequency > ?"), {double(from) - 0.0005});
        size_t k = 0;
        for (const auto& p : points) {
            if (k >= rows.size() || !ok)
                break;
            ok = UpdateStoredRow(db, rows[k].rowid,
                                 SweepUpdates(rows[k].row, level(p.first), e.sweepPhase, horizontal));
            last = rows[k].row.at(MeasurementFormat::Frequency);
            ++k;
        }
    }
    ok = ok && w.commit();
    if (!ok) {
        NoteWriteFailure(WriteFailureReason(db));
        return false;
    }
    if (last)
        Stored(*last);
    grid = walk;
    return true;
}

// The analyzer set for the pieces: every setting sent, the test's bandwidth,
// max hold shown.
void SetUpSweepPhase()
{
    auto& a = G.analyzer;
    a.readmode = 4;
    G.acq.traceSelector = 0;
    SetTraceSelector();
    SendAllSettings();
    if (a.bandwith == 9)
        SetBandwidth9();
    else if (a.bandwith == 120)
        SetBandwidth120();
    else
        SetBandwidth1000();
    G.acq.traceSelector = 4;
    SetTraceSelector();
}

}  // namespace

void RunSweepPhase()
{
    auto& e = EmcState();
    auto& a = G.analyzer;
    auto& s = G.scale;
    LinkSession session;
    G.ui.redrawRequest = 0;
    e.stepModeOn = false;

    std::vector<CurvePoint> limit;
    bool anyLimit = false;
    {
        MeasurementFileReader r;
        if (!r.open(MeasurementFilePath())) {
            ClearBusy();
            return;
        }
        QSqlQuery q(r.database());
        anyLimit = q.exec(QStringLiteral("select count(*) from Limitlines")) && q.next() &&
                   q.value(0).toInt() > 0;
        limit = ActiveLimitLine(r.database(), G.emcTest.limitbezug);
    }
    if (!anyLimit) {
        ClearBusy();
        return;
    }

    const float phaseStart = s.startfreq;
    const float phaseStop = s.stopfreq;
    BeginStoring((e.sweepPhase == 0 ? QStringLiteral("sweep levels of the ")
                                    : QStringLiteral("ambient levels of the ")) +
                 PassName() + QStringLiteral(" pass"));
    e.runStep = e.stepWidth;
    a.span = PieceSpan(a.bandwith);
    a.centerfreq = float(double(s.startfreq) + a.span / 2.0);

    G.display.displayFromFile = 1;
    e.stepCounter = 0;
    e.qpeakValue = 0;
    G.traces.dat = QDateTime::currentDateTime();
    e.runFreq = s.startfreq;
    if (!AgainOnGlitch(SetUpSweepPhase)) {
        ClearBusy();
        return;
    }

    PieceGrid grid;
    grid.phaseStopFreq = phaseStop;
    grid.topFreq = G.link.maxFrequency;
    grid.runStep = e.runStep;
    grid.lastPieceStop = phaseStart;
    grid.nextStoreFreq = phaseStart;
    // The first point of the active line gets a row of its own.
    grid.limitStartFreq = limit.empty() ? 100000.0f : limit.front().frequency;

    const int meastime = G.emcTest.meastime;
    bool complete = false;
    for (;;) {
        SetBusy();
        SetCalculationOn();
        QElapsedTimer dwell;
        dwell.start();
        const auto remaining = [&] {
            return QString::number(meastime - int(dwell.elapsed() / 1000)) + QLatin1Char('s');
        };
        ShowFrequency(a.centerfreq);
        ShowLabel3(remaining());
        G.ui.redrawRequest = 0;
        // The stop request and the link are checked at least once per piece.
        bool stopped = false;
        do {
            ShowLabel3(remaining());
            LinkYield();
            if (!RunGoesOn()) {
                stopped = true;
                break;
            }
            if (dwell.elapsed() / 1000.0 <= meastime)
                QThread::msleep(5);
        } while (dwell.elapsed() / 1000.0 <= meastime);
        if (stopped)
            break;

        G.ui.redrawRequest = 0;
        // A piece that was not read would store the previous piece's levels
        // at this piece's frequencies.
        if (!AgainOnGlitch(ReadSweep))
            break;
        if (!StoreSweepPiece(grid))
            break;
        grid.lastPieceStop = s.stopfreq;
        if (!(s.stopfreq < phaseStop)) {
            complete = true;
            break;
        }
        const float pieceStop = s.stopfreq;
        a.centerfreq = float(double(s.stopfreq) + a.span / 2.0);
        SetCenterFreq();
        if (float(double(a.centerfreq) + a.span / 2.0) <= pieceStop + 0.0005f) {
            // The centre was clamped to the analyzer's highest frequency and the
            // next piece would only repeat this one: the sweep is as complete as it can be.
            complete = true;
            break;
        }
        s.startfreq = phaseStart;
        DrawDisplay();
    }

    if (complete) {
        s.startfreq = phaseStart;
        s.stopfreq = phaseStop;
        DrawDisplay();
        if (e.sweepPhase == 0) {
            MarkCriticalFrequencies();
            if (!WriteFailed())
                RunStepPhase();
        }
        LinkYield();
    }
    ClearBusy();
}
