// Run control: "Start" and "Stop", the run file, and the passes of each method.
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
#include "platform/FileIdentity.h"
#include "platform/LeftJournal.h"
#include "platform/SystemError.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <utility>

using namespace emcrun;

namespace {
// "Start" given while a stopped run still ends: the run to start once it has.
bool startAfterTheEnd = false;
}  // namespace

namespace emcrun {

void RunHasEnded()
{
    if (!std::exchange(startAfterTheEnd, false) || G.ui.windowClosing != 0)
        return;
    // Its own turn: the run that ended has left its handler by then.
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        if (G.ui.windowClosing == 0)
            StartEmcTest();
    });
}

}  // namespace emcrun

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
        if (!AnalyzerOnline()) {
            ConnectAnalyzer();
            connectedHere_ = AnalyzerOnline();
        }
        return AnalyzerOnline();
    }
    void undo()
    {
        if (connectedHere_ && AnalyzerOnline())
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
    e.fileReplaced = false;
    e.linkLost = false;
    e.linkReported = false;
    e.linkLossReason.clear();
    e.storing.clear();
    e.storedUpTo.reset();
    e.storedBefore = false;
    e.endNotReset = false;
    e.stepModeOn = false;
    e.endNotLocal = false;
    e.endFailureReason.clear();
    e.blockPending = false;
    // A test without a polarisation stores into the vertical columns, as
    // after start-up, whatever the run before measured last.
    e.horizontalPass = 0;
}

// At most this much of the notes in Start's question, so that the box and
// its Yes / No / Cancel stay on the screen whatever the notes hold.
constexpr int QuestionNoteLines = 8;
constexpr int QuestionNoteLineLength = 70;

// The notes' first lines, each cut at its length, and how many lines follow.
QString NotesExcerpt(const QString& notes)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    const QStringList lines = notes.split(lineBreak);
    QStringList shown;
    for (int i = 0; i < lines.size() && i < QuestionNoteLines; ++i) {
        QString line = lines[i];
        if (line.size() > QuestionNoteLineLength) {
            int cut = QuestionNoteLineLength;
            if (line.at(cut - 1).isHighSurrogate())
                --cut;  // a character is not split
            line = line.left(cut) + QChar(0x2026);
        }
        shown << line;
    }
    const int more = int(lines.size()) - int(shown.size());
    if (more == 1)
        shown << QStringLiteral("\u2026 (1 more line)");
    else if (more > 1)
        shown << QStringLiteral("\u2026 (%1 more lines)").arg(more);
    return shown.join(QChar(13));
}

// Start's answer about notes that belong to another result.
enum class NotesAnswer { Cancel, NotAsked, Keep, StartEmpty };

// Notes that belong to another result (loaded with it, or confirmed while
// it was shown) are not carried into the new one unseen: the user keeps
// them, starts without notes, or does not start.
NotesAnswer AskAboutNotesOfAnotherResult()
{
    auto& p = G.print;
    const QString notes = p.note.trimmed();
    if (p.noteFile.isNull() || notes.isEmpty())
        return NotesAnswer::NotAsked;
    const QChar CR(13);
    QString standing;
    int error = 0;
    switch (StandingOf(p.noteFile, &error)) {
    case FileStanding::Same:
        break;
    case FileStanding::Gone:
        standing = QStringLiteral("That result has been moved or deleted since: ") + SystemErrorText(error) +
                   QStringLiteral(".") + CR + CR;
        break;
    case FileStanding::Replaced:
        standing = QStringLiteral("Another file has taken the place of that result since.") + CR + CR;
        break;
    }
    const MsgResult answer = dialogs().message(
        RunTitle(),
        QStringLiteral("The notes of the result") + CR + p.noteFile.path + CR +
            QStringLiteral("would be written into the new result as well:") + CR + CR + NotesExcerpt(notes) + CR +
            CR + standing + QStringLiteral("Keep these notes? (No: the new result starts without notes.)"),
        MsgButtons::YesNoCancel, MsgIcon::Question);
    if (answer == MsgResult::Cancel)
        return NotesAnswer::Cancel;
    return answer == MsgResult::No ? NotesAnswer::StartEmpty : NotesAnswer::Keep;
}

// The answer is for the new result: it takes effect once its file exists, so
// a start that ends before (a file not chosen, the analyzer not ready) leaves
// the notes, and the result they belong to, as they were.
void TakeNotesAnswer(NotesAnswer answer)
{
    if (answer != NotesAnswer::Keep && answer != NotesAnswer::StartEmpty)
        return;
    G.print.noteFile = FileIdentity{};
    if (answer == NotesAnswer::StartEmpty)
        G.print.note = QStringLiteral(" ");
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
    G.paths.measFileIdentity = FileIdentity{};
    return true;
}

// The empty file with its tables, the measurement files closed first;
// *placed: that file, known by itself. Without its file every result of the
// run would be lost unseen, so a failure is told with the file and the reason.
bool CreateRunFile(FileIdentity* placed)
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
    *placed = r.identity;
    // The file replaced may have had a journal beside it that was not its own.
    leftjournal::TellSetAside(QStringLiteral("Select Measurement"));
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
    // A Start given since, while the run ends, is taken back.
    startAfterTheEnd = false;
    if (Hooks().setEmcStartEnabled)
        Hooks().setEmcStartEnabled(true);
}

void StartEmcTest()
{
    if (G.ui.emcRunning != 0) {
        // Stop offers "Start" again at once, but the run it stopped ends only
        // once the analyzer has sent what it owes (the block under way, the
        // run's end): a Start given meanwhile starts once that run has ended.
        // A run that was not stopped never starts another.
        if (G.emcRun.stopRequest == 1)
            startAfterTheEnd = true;
        return;
    }
    startAfterTheEnd = false;
    LinkSession session;
    if (!session)
        return;

    // Everything the run relies on is checked before the analyzer hears of it.
    LoadRunTest();
    if (const QString refusal = RunChainRefusal(); !refusal.isEmpty()) {
        Prompt(RunChainTitle(), refusal);
        return;
    }
    const NotesAnswer notesAnswer = AskAboutNotesOfAnotherResult();
    if (notesAnswer == NotesAnswer::Cancel)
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
    // With the analyzer's highest frequency known, the curves and the active
    // line are checked over the range the run stores.
    if (const QString refusal = RunChainRefusal(); !refusal.isEmpty()) {
        Prompt(RunChainTitle(), refusal);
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
    FileIdentity placed;
    if (!CreateRunFile(&placed)) {
        link.undo();
        UnlockControls();
        return;
    }
    // The new result is the notes' record from here on, this very file: the
    // one the run placed, whatever another program puts at its name since.
    TakeNotesAnswer(notesAnswer);
    G.paths.measFileIdentity = placed;
    NewShownResult();
    if (Hooks().notesReplaced)
        Hooks().notesReplaced();
    if (!AnalyzerOnline())
        ConnectAnalyzer();
    if (!AnalyzerOnline()) {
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
