#pragma once
// What the phases of a run share inside the EMC test engine (EmcEngine.cpp):
// the prompts and progress texts, the step exchange with its retries, the
// counting of what was stored and the end of a run. Not for other folders.
#include "EmcFile.h"

#include "core/State.h"

#include <QSqlDatabase>
#include <QString>
#include <cstdint>

namespace emcrun {

const QString SteppedTitle = QStringLiteral("EMC - Stepped");
const QString SweepStepTitle = QStringLiteral("EMC - Sweep + Step");
const QString HorizontalPrompt = QStringLiteral("Set to horizontal / L position");
const QString VerticalPrompt = QStringLiteral("Set to vertical / N position");

// Neither stopped nor offline, and every write so far worked.
bool RunGoesOn();
void Prompt(const QString& title, const QString& text);
// A number in the user's locale with `decimals` places and no group separator.
QString Fixed(double v, int decimals);
// emcLabel1 and emcLabel3 of the EMC panel.
void ShowFrequency(float f);
void ShowLabel3(const QString& text);
void ArmTimer2(bool on);
int16_t PieceSpan(int16_t bandwith);
uint8_t SweepsPerStep();
// "#ss1" and the block it brings, made again after a failed exchange.
void CommandStepSweep();
bool ReadStepBlock();
bool StepSweepAgain();
// A part of a run that only talks to the analyzer (the set-up of a phase,
// the read of a sweep piece), made again once the line is drained while the
// line garbles it and the analyzer answers, as a step is; false once the
// fault lasts (FaultLasts), the analyzer falls silent or the link was
// already given up.
bool AgainOnGlitch(void (*part)());
void SettingAgain(void (*setting)(), quint64 heard);
void RecoverForTheEnd();
// The analyzer's overview at a run's end; notes whether a run whose link
// failed finds the analyzer answering, and whether the overview reached it.
void ResetToOverviewAtTheEnd();
// "#kl0" at the end of a "Sweep + Step" run; notes whether it reached the analyzer.
void ReturnToLocalAtTheEnd();
// Once, after the run's other messages: the end did not reach an analyzer
// the run did not lose, so it may still be in step mode (or remote).
void ReportEndFailure(const QString& title);
// What the run stores, for the report at its end.
QString PassName();
void BeginStoring(const QString& what);
void Stored(float f);
void ReportWriteFailure(const QString& title, bool onlyLevelWindow);
void NoteLinkLoss();
void ReportLinkLoss(const QString& title);
void EndSequence(const QString& title);
// The step phase's evaluation of rawTrace into a row of the step list.
void EvaluateCriticalStep(const QSqlDatabase& db, StoredRow& row);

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

// The last step of every run's end, once its messages are answered: a
// "Start" given while the stopped run ended starts now.
void RunHasEnded();

}  // namespace emcrun
