#include "EmcEngine.h"

#include "EmcChain.h"
#include "EmcEvaluation.h"
#include "EmcFile.h"
#include "EmcState.h"

#include "core/Busy.h"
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

EmcEngineState& EmcState()
{
    static EmcEngineState state;
    return state;
}

namespace {

const QString SteppedTitle = QStringLiteral("EMC - Stepped");
const QString SweepStepTitle = QStringLiteral("EMC - Sweep + Step");
const QString HorizontalPrompt = QStringLiteral("Set to horizontal / L position");
const QString VerticalPrompt = QStringLiteral("Set to vertical / N position");

bool Online()
{
    return G.link.linkOnline == 1;
}

bool RunGoesOn()
{
    return G.emcRun.stopRequest != 1 && Online() && !WriteFailed();
}

// An OK-only prompt; window events run while it is open, serial calls from
// them find the line busy.
void Prompt(const QString& title, const QString& text)
{
    EventsRunScope scope;
    dialogs().message(title, text, MsgButtons::Ok);
}

QString Fixed(double v, int decimals)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(v, 'f', decimals);
}

void ShowFrequency(float f)
{
    if (Hooks().setEmcLabel1)
        Hooks().setEmcLabel1(Fixed(f, 3));
}

void ShowLabel3(const QString& text)
{
    if (Hooks().setEmcLabel3)
        Hooks().setEmcLabel3(text);
}

void ArmTimer2(bool on)
{
    if (Hooks().enableTimer2)
        Hooks().enableTimer2(on);
}

int16_t PieceSpan(int16_t bandwith)
{
    return bandwith == 9 ? 2 : bandwith == 120 ? 20 : 200;
}

uint8_t SweepsPerStep()
{
    return std::max<uint8_t>(EmcState().stepSweeps, 1);
}

// "#ss1": the analyzer answers with a block, which must be read before
// anything else is sent.
void CommandStepSweep()
{
    StartStepSweep();
    EmcState().blockPending = Online();
}

// The step block the analyzer sends after "#ss1"; true only when it arrived
// whole with its "RD", so a block that was not received is never evaluated.
bool ReadStepBlock()
{
    EmcState().blockPending = false;
    if (!Online())
        return false;
    ReadStepSweep();
    return Online() && G.link.serialErrorFlag == 0;
}

// A step exchange that failed while the port stays open is made again, as
// the sweep phase reads a bad block again: one garbled echo or checksum must
// not end a long run. Only a link that stays lost does.
constexpr int StepRetries = 2;
// The rest of a block or a late "RD" has this long to end before a retry.
constexpr int RetryQuietMs = 250;
constexpr int RetryDrainLimitMs = 3000;

// The link taken back after a failed exchange: the line drained, online
// again. False when the port itself is gone or the analyzer has fallen
// silent: nothing heard for longer than the two echo waits of one failed
// command (and a second), so a dead line costs one retry at most.
bool RecoverLink()
{
    if (!LinkPortOpen() || LinkPortFailed())
        return false;
    const qint64 heard = MsSinceLastByte();
    if (heard < 0 || heard > 2 * qint64(G.service.serialTimeout) * 1000 + 1000)
        return false;
    if (!DiscardUntilQuiet(RetryQuietMs, RetryDrainLimitMs))
        return false;
    G.link.linkOnline = 1;
    G.link.serialErrorFlag = 0;
    if (Hooks().setRemoteChecked)
        Hooks().setRemoteChecked(true);
    return true;
}

// The sweep at the step frequency runFreq made again after a failed
// exchange; true once a block arrived whole.
bool StepSweepAgain()
{
    auto& e = EmcState();
    for (int retry = 0; retry < StepRetries; ++retry) {
        if (WriteFailed() || !RecoverLink())
            return false;
        G.analyzer.centerfreq = float(e.runFreq);
        SetCenterFreq();
        CommandStepSweep();
        if (ReadStepBlock()) {
            // The glitch is over: a later loss reports its own reason.
            G.link.quietErrorText.clear();
            return true;
        }
    }
    return false;
}

// A setting of the step phase (the next centre) made again after a failure.
void SettingAgain(void (*setting)())
{
    for (int retry = 0; retry < StepRetries && !Online() && !WriteFailed(); ++retry) {
        if (!RecoverLink())
            return;
        setting();
        if (Online())
            G.link.quietErrorText.clear();
    }
}

// A run that lost its link leaves the analyzer as a run that ends normally
// does (overview, step mode off) when the analyzer answers again.
void RecoverForTheEnd()
{
    if (!Online() && EmcState().linkLost)
        RecoverLink();
}

QString PassName()
{
    return EmcState().horizontalPass != 0 ? QStringLiteral("horizontal / L")
                                          : QStringLiteral("vertical / N");
}

// What the pass stores from now on, for the report of a failed write.
void BeginStoring(const QString& what)
{
    auto& e = EmcState();
    e.storedBefore = e.storedBefore || e.storedUpTo.has_value();
    e.storing = what;
    e.storedUpTo.reset();
}

void Stored(float f)
{
    auto& e = EmcState();
    if (!e.storedUpTo || f > *e.storedUpTo)
        e.storedUpTo = f;
}

// What the run stored, for the one message of a run that ended early.
QString StoredSummary()
{
    const auto& e = EmcState();
    if (e.storing.isEmpty())
        return QStringLiteral("The run has ended before its first measurement: no result is stored.");
    QString text;
    QString what = e.storing;
    if (e.storedUpTo) {
        what[0] = what[0].toUpper();
        text = QStringLiteral("The run has ended. ") + what + QStringLiteral(" are stored up to ") +
               Fixed(*e.storedUpTo, 3) + QStringLiteral(" MHz.");
    } else {
        text = QStringLiteral("The run has ended. No ") + what + QStringLiteral(" are stored.");
    }
    if (e.storedBefore)
        text += QStringLiteral("\rEverything measured before is stored.");
    return text;
}

// The one message of a run whose file stopped taking its results: the file,
// the reason and what is stored. onlyLevelWindow: the run's last write, the
// level window, was the first to fail, so every result is in the file.
void ReportWriteFailure(const QString& title, bool onlyLevelWindow)
{
    auto& e = EmcState();
    if (!e.writeFailed || e.writeReported)
        return;
    e.writeReported = true;
    const QString path = MeasurementFilePath();
    QString text = QStringLiteral("Writing to \"%1\" failed: %2.\r")
                       .arg(QDir::toNativeSeparators(path), e.writeReason);
    if (!QFileInfo::exists(path))
        text += QStringLiteral("The run has ended. The file no longer exists: no result of the run is kept.");
    else if (onlyLevelWindow)
        text += QStringLiteral("Every result of the run is stored; the level window of the chart is not.");
    else
        text += StoredSummary();
    Prompt(title, text);
}

// A run sees its link fail only as an offline link: the serial layer has
// kept the first failure's text, as the run holds the boxes back.
void NoteLinkLoss()
{
    auto& e = EmcState();
    if (Online() || e.linkLost)
        return;
    e.linkLost = true;
    const QString reason = G.link.quietErrorText.trimmed();
    e.linkLossReason = reason.isEmpty() ? G.link.serialErrorText.trimmed() : reason;
}

// The one message of a run whose link to the analyzer failed, in place of a
// serial box per failed command: what failed and what is stored.
void ReportLinkLoss(const QString& title)
{
    auto& e = EmcState();
    if (!e.linkLost || e.linkReported || e.writeReported)
        return;
    e.linkReported = true;
    QString text = QStringLiteral("The link to the analyzer was lost");
    if (!e.linkLossReason.isEmpty())
        text += QStringLiteral(": ") + e.linkLossReason;
    Prompt(title, text + QStringLiteral(".\r") + StoredSummary());
}

// While a run is on, a failed transaction shows no serial box of its own:
// the run's end says once what failed and what is stored.
class RunSerialErrors {
public:
    RunSerialErrors() : before_(G.link.quietErrors) { G.link.quietErrors = 1; }
    ~RunSerialErrors() { G.link.quietErrors = before_; }
    RunSerialErrors(const RunSerialErrors&) = delete;
    RunSerialErrors& operator=(const RunSerialErrors&) = delete;

private:
    uint8_t before_;
};

// Peak, average and quasi-peak of rawTrace at centerfreq, with the
// correction at that frequency referred to the distance of limit line 1.
// The stepped measurement takes the quasi-peak divisors from the qpeak
// table; the step phase of "Sweep + Step" has fixed ones.
StepBlockResult EvaluateRawTrace(bool tableDivisors)
{
    const auto& e = EmcState();
    const float f = G.analyzer.centerfreq;
    EmptyCorrectionCache(G.correctionCache);
    // The correction of the frequency the result is stored at.
    const float rowFreq = RoundFreq3(f);
    CalcCorrection(rowFreq);
    G.workplace.totalCorrection -= DistanceTermFor(e.limitDistance);

    StepBlockInput in;
    in.raw = G.traces.rawTrace.data();
    in.pointCount = std::clamp<int>(G.traces.pointCount, 0, SweepPoints);
    in.reflevel = G.analyzer.reflevel;
    in.attenuator = G.analyzer.attenuator;
    in.dbPerDiv = G.analyzer.dbPerDiv;
    in.noiseValue = G.service.noiseValue;
    in.correction = G.workplace.totalCorrection;
    in.average = e.averageDetector == 1;
    in.qpeak = e.qpeakDetector == 1;
    const auto div = tableDivisors ? QpDivisors(f, G.qp) : CriticalQpDivisors(f);
    in.chargeDivisor = div.first;
    in.dischargeDivisor = div.second;
    return EvaluateBlock(in, G.scale.grafikmin, G.scale.grafikmax);
}

// The analyzer back to its overview, the windows unlocked, the level window
// stored: the end of every run that ends inside the Start handler.
void EndSequence(const QString& title)
{
    NoteLinkLoss();
    const bool failedBefore = WriteFailed();
    UpdateEmcLevelRange();
    RecoverForTheEnd();
    ResetToOverview();
    DisconnectAnalyzer();
    G.ui.redrawRequest = 1;
    UnlockControls();
    ReportWriteFailure(title, !failedBefore);
    ReportLinkLoss(title);
}

}  // namespace

// ---- run lock -------------------------------------------------------------------

void LockControls()
{
    G.ui.emcRunning = -1;
    if (Hooks().lockUi)
        Hooks().lockUi(true);
}

void UnlockControls()
{
    G.ui.emcRunning = 0;
    if (Hooks().lockUi)
        Hooks().lockUi(false);
    ClearBusy();
}

// ---- evaluation -----------------------------------------------------------------

void EvaluateStep()
{
    const auto& e = EmcState();
    const StepBlockResult r = EvaluateRawTrace(true);
    if (StoreStepResult(G.analyzer.centerfreq, r, e.horizontalPass != 0, e.averageDetector == 1,
                        e.qpeakDetector == 1))
        Stored(RoundFreq3(G.analyzer.centerfreq));
    WidenEmcLevelWindow(r.low, r.high, G.scale.grafikmin, G.scale.grafikmax);
}

namespace {

// The step phase's variant: the results go into the row of the step list.
void EvaluateCriticalStep(const QSqlDatabase& db, StoredRow& row)
{
    const auto& e = EmcState();
    const StepBlockResult r = EvaluateRawTrace(false);
    const auto updates = StepUpdates(row.row, r, e.horizontalPass != 0, e.averageDetector == 1,
                                     e.qpeakDetector == 1);
    if (UpdateStoredRow(db, row.rowid, updates)) {
        for (const auto& u : updates)
            row.row.value[u.first] = u.second;  // the next sweep of this row compares with it
        Stored(row.row.at(MeasurementFormat::Frequency).value_or(0));
    } else {
        NoteWriteFailure(WriteFailureReason(db));
    }
    WidenEmcLevelWindow(r.low, r.high, G.scale.grafikmin, G.scale.grafikmax);
}

}  // namespace

// ---- stepped measurement ----------------------------------------------------------

void StartSteppedPass()
{
    auto& e = EmcState();
    auto& a = G.analyzer;
    LinkSession session;
    G.ui.redrawRequest = 0;
    G.modeState.mode = 1;
    SetupStepMeasurement();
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
        G.emcRun.rowsWritten == 0 && Online() && !WriteFailed()) {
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
    ResetToOverview();
    ClearBusy();
    UnlockControls();
    const bool failedBefore = WriteFailed();
    UpdateEmcLevelRange();
    ReportWriteFailure(SteppedTitle, !failedBefore);
    ReportLinkLoss(SteppedTitle);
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
        !Online() || WriteFailed()) {
        EndOfSteppedPass();
        return;
    }

    // Command the next sweep before evaluating this block: the analyzer
    // sweeps while the block is evaluated and stored.
    if (e.sweepCountdown > 0) {
        CommandStepSweep();
        --e.sweepCountdown;
    } else {
        const double next = e.runFreq + e.runStep;
        const float highest = G.link.maxFrequency;
        if (!(e.runStep > 0) || (highest > 0 && RoundFreq3(next) > highest) ||
            RoundFreq3(next) > RoundFreq3(G.scale.stopfreq)) {
            // The analyzer cannot tune above its highest frequency: a clamped
            // centre would be measured again and again, so the pass ends here.
            // Nor is anything above the test's range measured: its correction
            // curves need not reach there.
            e.lastStep = true;
        } else {
            e.runFreq = next;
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
        const auto first = RowsAtFrequency(db, RoundFreq3(grid.nextStoreFreq));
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

}  // namespace

void RunSweepPhase()
{
    auto& e = EmcState();
    auto& a = G.analyzer;
    auto& s = G.scale;
    LinkSession session;
    G.ui.redrawRequest = 0;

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
    G.display.displayFromFile = 1;
    e.stepCounter = 0;
    e.qpeakValue = 0;
    G.traces.dat = QDateTime::currentDateTime();
    e.runFreq = s.startfreq;
    G.acq.traceSelector = 4;
    SetTraceSelector();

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
        ReadSweep();
        // A piece that was not read would store the previous piece's levels
        // at this piece's frequencies.
        if (G.link.serialErrorFlag != 0 || !Online())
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
    SetupStepMeasurement();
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
        SetCenterFreq();
        SettingAgain(SetCenterFreq);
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
        if (!Online() || WriteFailed())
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
    if (e.blockPending && Online())
        ReadStepBlock();
}

// ---- run control ------------------------------------------------------------------

namespace {

// The title of the run's prompts and messages.
QString RunTitle()
{
    return G.emcTest.testMode == 1 ? SteppedTitle : SweepStepTitle;
}

// Makes the selected test the current one with its range; the run refers
// its levels to the distance of limit line 1 loaded here.
void LoadRunTest()
{
    G.emcRun.stopRequest = 0;
    G.emcTest.testRangeRequest = 1;
    LoadEmcTest();
    EmcState().limitDistance = G.limits.lmaxdist;
}

// What only the analyzer can tell: a range that begins above its highest
// frequency.
QString AnalyzerRefusal()
{
    const float highest = G.link.maxFrequency;
    if (highest > 0 && RoundFreq3(G.scale.startfreq) > highest)
        return QStringLiteral("The test \"%1\" starts at %2 MHz, above the analyzer's highest frequency "
                              "of %3 MHz: nothing of it can be measured.")
            .arg(G.emcTest.testName.trimmed(), Fixed(G.scale.startfreq, 3), Fixed(highest, 3));
    return QString();
}

// The analyzer as the run found it: a Start that connected it and then does
// not run (refused, or the file dialog cancelled) returns it to local
// operation, so no refusal leaves it in remote.
class RunConnection {
public:
    // Connects when the link is offline; false when no analyzer answered
    // (the connection has said so).
    bool connect()
    {
        if (!Online()) {
            ConnectAnalyzer();
            connectedHere_ = Online();
        }
        return Online();
    }
    void undo()
    {
        if (connectedHere_ && Online())
            DisconnectAnalyzer();
        connectedHere_ = false;
    }

private:
    bool connectedHere_ = false;
};

// A fresh record of what the run stores and how it fails.
void ResetRunRecord()
{
    auto& e = EmcState();
    e.writeFailed = false;
    e.writeReported = false;
    e.writeReason.clear();
    e.linkLost = false;
    e.linkReported = false;
    e.linkLossReason.clear();
    e.storing.clear();
    e.storedUpTo.reset();
    e.storedBefore = false;
    e.blockPending = false;
    // A test without a polarisation stores into the vertical columns, as
    // after start-up, whatever the run before measured last.
    e.horizontalPass = 0;
}

// Notes loaded with another result are not carried into the new one
// unseen: the user keeps them, starts without notes, or does not start.
// False when the user cancels.
bool KeepLoadedNotes()
{
    auto& p = G.print;
    const QString notes = p.note.trimmed();
    if (p.noteFile.isEmpty() || notes.isEmpty())
        return true;
    const QChar CR(13);
    QString shown = notes;
    shown.replace(QStringLiteral("\r\n"), QString(CR));
    const MsgResult answer = dialogs().message(
        RunTitle(),
        QStringLiteral("The notes of the loaded result") + CR + p.noteFile + CR +
            QStringLiteral("would be written into the new result as well:") + CR + CR + shown + CR + CR +
            QStringLiteral("Keep these notes? (No: the new result starts without notes.)"),
        MsgButtons::YesNoCancel, MsgIcon::Question);
    if (answer == MsgResult::Cancel)
        return false;
    p.noteFile.clear();
    if (answer == MsgResult::No) {
        p.note = QStringLiteral(" ");
        if (Hooks().notesReplaced)
            Hooks().notesReplaced();
    }
    return true;
}

// The "*.emc" file the user names; false on a cancel.
bool ChooseRunFile()
{
    FileDialogSpec spec;
    spec.title = QStringLiteral("Select Measurement");
    spec.filter = QStringLiteral("EMC (*.emc)");
    spec.defaultSuffix = QStringLiteral("emc");
    spec.mustExist = false;
    std::optional<QString> chosen;
    {
        EventsRunScope scope;
        chosen = dialogs().saveFile(spec);
    }
    if (!chosen || chosen->trimmed().isEmpty())
        return false;
    G.paths.measFilePath = *chosen;
    return true;
}

// The empty file with its tables, the measurement files closed first.
// Without its file every result of the run would be lost unseen, so a
// failure is told with the file and the reason.
bool CreateRunFile()
{
    SetBusy();
    if (Hooks().setCursorToPeakEnabled)
        Hooks().setCursorToPeakEnabled(false);
    for (QString* conn : {&G.db.measDb, &G.db.viewDb}) {
        if (!conn->isEmpty())
            CloseDatabase(*conn);
        conn->clear();
    }
    const FileWriteResult r = CreateEmptyMeasurementFile(MeasurementFilePath());
    if (r.ok)
        return true;
    Prompt(QStringLiteral("Select Measurement"),
           SaveFailureText(r.badName ? QStringLiteral("Bad Filename")
                                     : QStringLiteral("The measurement file could not be created:"),
                           QDir::toNativeSeparators(MeasurementFilePath()), r));
    return false;
}

// The stepped start: the first polarisation, the header and the first step;
// the step timer carries the run on.
void StartSteppedRun()
{
    auto& e = EmcState();
    const auto& t = G.emcTest;
    const bool horizontal = t.horizontal == -1;
    const bool vertical = t.vertical == -1;
    G.emcRun.rowsWritten = 0;
    if (horizontal) {
        Prompt(SteppedTitle, HorizontalPrompt);
        e.horizontalPass = -1;
    } else if (vertical) {
        Prompt(SteppedTitle, VerticalPrompt);
        e.horizontalPass = 0;
    }
    if (WriteEmcSettings())
        StartSteppedPass();
    // Without a polarisation the timer's next step finds a stop or a lost
    // link and ends the run as a stepped run, in remote operation.
    if (WriteFailed() || ((horizontal || vertical) && !RunGoesOn())) {
        // Ended during its first step: the timer must not end it a second time.
        ArmTimer2(false);
        // The sweep under way is read first, as at a stop between steps:
        // a command sent into its block would fail.
        if (e.blockPending)
            ReadStepBlock();
        EndSequence(SteppedTitle);
    }
}

// One pass of a "Sweep + Step" run.
struct SweepPass {
    std::optional<int16_t> horizontalPass;
    uint8_t sweepPhase;
    QString polarisationPrompt;
    QString ownPrompt;
};

// The passes of the test, in order: per polarisation (horizontal first) the
// ambient pass before the device pass.
std::vector<SweepPass> SweepPassPlan()
{
    const auto& t = G.emcTest;
    const bool horizontal = t.horizontal == -1;
    const bool vertical = t.vertical == -1;
    const bool ambient = t.ambient == 1;
    std::vector<SweepPass> plan;
    const auto addPolarisation = [&](bool h, const QString& polPrompt) {
        if (ambient) {
            plan.push_back({int16_t(h ? -1 : 0), uint8_t(h ? 1 : 2), polPrompt, QStringLiteral("Switch DUT Off")});
            plan.push_back({int16_t(h ? -1 : 0), 0, QString(), QStringLiteral("Switch DUT ON")});
        } else {
            plan.push_back({int16_t(h ? -1 : 0), 0, polPrompt, QString()});
        }
    };
    if (horizontal)
        addPolarisation(true, QString());
    if (vertical)
        addPolarisation(false, horizontal ? VerticalPrompt : QString());
    if (!horizontal && !vertical)
        plan.push_back({std::nullopt, 0, QString(), QString()});
    return plan;
}

// "Sweep + Step": every pass runs here, one after the other, then the end.
void RunSweepAndStep()
{
    auto& e = EmcState();
    const auto& t = G.emcTest;
    const std::vector<SweepPass> plan = SweepPassPlan();
    if (t.horizontal == -1)
        Prompt(SweepStepTitle, HorizontalPrompt);
    else if (t.vertical == -1)
        Prompt(SweepStepTitle, VerticalPrompt);
    WriteEmcSettings();

    bool first = true;
    for (const SweepPass& p : plan) {
        if ((!first && !RunGoesOn()) || WriteFailed())
            break;  // a stopped or failed pass leads to no further prompt
        if (p.horizontalPass)
            e.horizontalPass = *p.horizontalPass;
        if (!p.polarisationPrompt.isEmpty())
            Prompt(SweepStepTitle, p.polarisationPrompt);
        if (!p.ownPrompt.isEmpty())
            Prompt(SweepStepTitle, p.ownPrompt);
        G.emcRun.rowsWritten = first ? 0 : 1;
        e.sweepPhase = p.sweepPhase;
        if (!RunGoesOn())
            break;
        RunSweepPhase();
        first = false;
    }
    EndSequence(SweepStepTitle);
}

}  // namespace

void StopEmcTest()
{
    G.emcRun.stopRequest = 1;
    if (Hooks().setEmcStartEnabled)
        Hooks().setEmcStartEnabled(true);
}

void StartEmcTest()
{
    if (G.ui.emcRunning != 0)
        return;  // the run before has not ended yet
    LinkSession session;
    if (!session)
        return;

    // Everything the run relies on is checked before the analyzer hears of it.
    LoadRunTest();
    if (const QString refusal = RunChainRefusal(); !refusal.isEmpty()) {
        Prompt(RunChainTitle(), refusal);
        return;
    }
    if (!KeepLoadedNotes())
        return;
    RunConnection link;
    if (!link.connect())
        return;
    LockControls();
    // From here on the settings panels leave lmaxdist alone; the sweeps are
    // converted with it.
    G.limits.lmaxdist = EmcState().limitDistance;
    if (const QString refusal = AnalyzerRefusal(); !refusal.isEmpty()) {
        Prompt(RunTitle(), refusal);
        link.undo();
        UnlockControls();
        return;
    }

    ResetRunRecord();
    const float highest = G.link.maxFrequency;
    if (highest > 0 && G.scale.stopfreq > highest)
        Prompt(RunTitle(), QStringLiteral("The analyzer measures up to %1 MHz: the results of this test stop at %1 MHz.")
                               .arg(Fixed(highest, 3)));
    EraseTraces();
    if (!ChooseRunFile()) {
        link.undo();
        UnlockControls();
        return;
    }
    if (!CreateRunFile()) {
        link.undo();
        UnlockControls();
        return;
    }
    // The new result is the notes' record from here on.
    if (Hooks().notesReplaced)
        Hooks().notesReplaced();
    if (!Online())
        ConnectAnalyzer();
    if (!Online()) {
        UnlockControls();
        return;
    }

    // The first failure from here on is the run's (not a probe's of a connection).
    G.link.quietErrorText.clear();
    RunSerialErrors quiet;
    if (G.emcTest.testMode == 1)
        StartSteppedRun();
    else
        RunSweepAndStep();
}
