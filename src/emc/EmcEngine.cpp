// What every phase of a run shares: the engine's own state, the prompts and
// progress texts, the step exchange with its retries, the count of what was
// stored, the end of a run, the run lock and the evaluation of a step. The
// phases are in EmcRun.cpp, EmcStepped.cpp, EmcSweepPhase.cpp, EmcStepPhase.cpp.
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

EmcEngineState& EmcState()
{
    static EmcEngineState state;
    return state;
}

namespace emcrun {

bool RunGoesOn()
{
    return G.emcRun.stopRequest != 1 && AnalyzerOnline() && !WriteFailed();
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

// A step exchange that failed while the analyzer answers is made again, as
// a sweep piece is read again: one garbled echo, lost byte or checksum must
// not end a long run, nor a line that spoils many steps but still delivers
// good ones. Only a step that has not come whole for the lasting-fault bound
// ends it (FaultLasts). An exchange in which the analyzer sent nothing at
// all is not made again.

namespace {
// BytesHeard() when the step sweep now awaited was commanded. A command the
// offline link did not send keeps the mark of the one before: the setting
// that failed before it is what the retry makes again.
quint64 heardAtStepCommand = 0;
}  // namespace

// "#ss1": the analyzer answers with a block, which must be read before
// anything else is sent.
void CommandStepSweep()
{
    if (AnalyzerOnline())
        heardAtStepCommand = BytesHeard();
    StartStepSweep();
    EmcState().blockPending = AnalyzerOnline();
}

// The step block the analyzer sends after "#ss1"; true only when it arrived
// whole with its "RD", so a block that was not received is never evaluated.
bool ReadStepBlock()
{
    EmcState().blockPending = false;
    if (!AnalyzerOnline())
        return false;
    ReadStepSweep();
    return AnalyzerOnline() && G.link.serialErrorFlag == 0;
}

// The sweep at the step frequency runFreq made again after a failed
// exchange; true once a block arrived whole. Window events run while the
// line is drained, and a Stop ends the attempts there.
bool StepSweepAgain()
{
    auto& e = EmcState();
    bool got = false, shown = false;
    quint64 heard = heardAtStepCommand;
    QElapsedTimer sinceWhole;
    sinceWhole.start();
    for (int retry = 0;; ++retry) {
        if (BytesHeard() == heard || WriteFailed() || FaultLasts(sinceWhole))
            break;
        // A Stop that cut the block short: the line is taken back, no attempt shown.
        if (ReadingAgainStopped(false)) {
            RecoverLink();
            break;
        }
        ShowReadingAgain(retry + 2);
        shown = true;
        if (!RecoverLink() || ReadingAgainStopped(false))
            break;
        heard = BytesHeard();
        G.analyzer.centerfreq = float(e.runFreq);
        SetCenterFreq();
        CommandStepSweep();
        if (ReadStepBlock()) {
            // The glitch is over: a later loss reports its own reason.
            G.link.quietErrorText.clear();
            got = true;
            break;
        }
    }
    if (shown)
        EndReadingAgain();
    return got;
}

bool AgainOnGlitch(void (*part)())
{
    // A link the run has given up stays given up.
    if (!AnalyzerOnline())
        return false;
    if (ReadAgainOnGlitch(part) != ReadEnd::Read)
        return false;
    // A glitch made good: a later loss reports its own reason.
    G.link.quietErrorText.clear();
    return true;
}

// A setting of the step phase (the next centre) made again after a failure;
// heard: BytesHeard() before the setting was first sent. A Stop waits for
// the setting: the sweep commanded after it must not measure the row before.
// The close of the window ends the attempts with the link given up
// (RecoverLink), so that nothing more is sent.
void SettingAgain(void (*setting)(), quint64 heard)
{
    bool shown = false;
    QElapsedTimer sinceWhole;
    sinceWhole.start();
    for (int retry = 0; !AnalyzerOnline() && !WriteFailed(); ++retry) {
        if (BytesHeard() == heard || FaultLasts(sinceWhole))
            break;
        ShowReadingAgain(retry + 2);
        shown = true;
        if (!RecoverLink())
            break;
        heard = BytesHeard();
        setting();
        if (AnalyzerOnline())
            G.link.quietErrorText.clear();
    }
    if (shown)
        EndReadingAgain();
}

// A run that lost its link leaves the analyzer as a run that ends normally
// does (overview, step mode off) when the analyzer answers again; one that
// did not answer its last wait is not tried again.
void RecoverForTheEnd()
{
    if (!AnalyzerOnline() && EmcState().linkLost && !AnalyzerSilent())
        RecoverLink();
}

void ResetToOverviewAtTheEnd()
{
    auto& e = EmcState();
    const QString reasonBefore = G.link.quietErrorText;
    ResetToOverview();
    // An analyzer that takes the overview after its link failed was there
    // all along: the line garbled what it sent.
    if (e.linkLost)
        e.analyzerAnswered = AnalyzerOnline();
    // Offline now, the overview was never sent or failed on the way: step
    // mode may still be on. The failure's own text, when it is a new one.
    if (!AnalyzerOnline()) {
        e.endNotReset = true;
        if (!e.linkLost && e.endFailureReason.isEmpty())
            e.endFailureReason = (G.link.quietErrorText != reasonBefore && !G.link.quietErrorText.isEmpty()
                                      ? G.link.quietErrorText
                                      : G.link.serialErrorText)
                                     .trimmed();
    }
}

void ReturnToLocalAtTheEnd()
{
    auto& e = EmcState();
    const bool wasOnline = AnalyzerOnline();
    G.link.serialErrorFlag = 0;
    DisconnectAnalyzer();
    // A port let go as gone took nothing to the analyzer: it is as the run left it.
    if (G.link.serialErrorFlag == 1 || LinkPortLost()) {
        e.endNotLocal = true;
        if (wasOnline && !e.linkLost && e.endFailureReason.isEmpty())
            e.endFailureReason = G.link.serialErrorText.trimmed();
    }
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
    const FileIdentity& own = G.paths.measFileIdentity;
    if (!QFileInfo::exists(path))
        text += QStringLiteral("The run has ended. The file no longer exists: no result of the run is kept.");
    else if (e.fileReplaced || (!own.isNull() && own.path == path && StandingOf(own) == FileStanding::Replaced))
        text += e.storedUpTo || e.storedBefore
                    ? QStringLiteral("The run has ended. Its results so far went into the file that had this "
                                     "name before; the file there now is left as it is.")
                    : QStringLiteral("The run has ended before it stored anything; the file there now is left "
                                     "as it is.");
    else if (onlyLevelWindow)
        text += QStringLiteral("Every result of the run is stored; the level window of the chart is not.");
    else
        text += StoredSummary();
    Prompt(title, text);
}

// What the analyzer may still be in when the end of the run did not reach it.
QString EndNotReachedText()
{
    const auto& e = EmcState();
    QStringList still;
    if (e.endNotReset)
        still << (e.stepModeOn ? QStringLiteral("in step mode") : QStringLiteral("away from its overview settings"));
    if (e.endNotLocal)
        still << QStringLiteral("in remote operation");
    if (still.isEmpty())
        return QString();
    return QStringLiteral("The analyzer did not take the end of the run: it may still be ") +
        still.join(QStringLiteral(" and ")) + QLatin1Char('.');
}

// The one message of a run whose end did not reach an analyzer that the run
// itself did not lose: the reason, what it may still be in, what is stored.
void ReportEndFailure(const QString& title)
{
    auto& e = EmcState();
    const QString notReached = EndNotReachedText();
    if (notReached.isEmpty() || e.linkLost || e.writeReported)
        return;
    QString text = notReached;
    if (!e.endFailureReason.isEmpty())
        text += QStringLiteral("\r") + e.endFailureReason;
    Prompt(title, text + QStringLiteral("\r") + StoredSummary());
}

// A run sees its link fail only as an offline link: the serial layer has
// kept the first failure's text, as the run holds the boxes back.
void NoteLinkLoss()
{
    auto& e = EmcState();
    if (AnalyzerOnline() || e.linkLost)
        return;
    // The window closed: the run ended as a Stop ends it, the link given up
    // on the way (RecoverLink) or the port closed, and nothing is told.
    if (G.emcRun.stopRequest == 1 && (G.ui.windowClosing != 0 || !LinkPortOpen()) && !LinkPortLost())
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
    QString text = e.analyzerAnswered
        ? QStringLiteral("The line to the analyzer corrupts data (the analyzer answers, but its replies "
                         "keep failing)")
        : QStringLiteral("The link to the analyzer was lost");
    if (!e.linkLossReason.isEmpty())
        text += QStringLiteral(": ") + e.linkLossReason;
    text += QStringLiteral(".\r");
    if (const QString still = EndNotReachedText(); !still.isEmpty())
        text += still + QStringLiteral("\r");
    Prompt(title, text + StoredSummary());
}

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
    KnowRunResultByContent();
    // The main window closed: the analyzer stays as the run left it.
    if (G.ui.windowClosing == 0) {
        RecoverForTheEnd();
        ResetToOverviewAtTheEnd();
        ReturnToLocalAtTheEnd();
    }
    G.ui.redrawRequest = 1;
    UnlockControls();
    ReportWriteFailure(title, !failedBefore);
    ReportLinkLoss(title);
    ReportEndFailure(title);
    RunHasEnded();
}

}  // namespace emcrun

using namespace emcrun;

// ---- run lock -------------------------------------------------------------------

void LockControls()
{
    G.ui.emcRunning = -1;
    if (Hooks().lockUi)
        Hooks().lockUi(true);
}

void UnlockControls()
{
    // A key the analyzer sent while the run went on has no effect, whenever
    // it came: the key poll, which skips it during a run, does not serve it
    // after it either.
    TakeKeyInput();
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

namespace emcrun {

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

}  // namespace emcrun
