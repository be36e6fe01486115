#pragma once
// The sheets of the paper jobs and what became of each: the one place that
// knows whether a sheet is with the print system, confirmed, refused or lost,
// and whether its report has been named to the user. The notices, the
// message of a print the user waits for and the close's question all read it.
#include "PrintJob.h"
#include "print/PrintSystem.h"

#include <QPageLayout>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <vector>

// What the program knows of one sheet. It is printed only when the print
// system confirmed a job for it; every other end is told once.
enum class SheetState {
    Waiting,      // given to the print thread; the print system does not have it whole yet
    Sent,         // the print system has it whole; its answer is awaited or followed
    Unconfirmed,  // it had it whole and never confirmed it: it may not have been printed, nothing more is known
    Printed,      // the print system took it (its job number)
    NotPrinted,   // refused, not reached, its printer gone, not handed over, or not written
    MayNotBe,     // handed over whole, then the print system ended the connection before it answered
};

struct SheetRecord {
    SheetState state = SheetState::Waiting;
    std::optional<printsystem::Handed> handed;  // its outcome, once the print thread has said it
    bool wasSent = false;  // told as sent and not confirmed by its deadline
    bool final = false;    // its late answer, or the end of its follow, has come
    bool named = false;    // the user has been told it did not print, or may not have
};

// A paper job; it outlives the job object, since what the print system says
// comes after it.
struct PaperSheets {
    PrintJobKind kind = PrintJobKind::Automatic;
    QString what;
    QString jobName;
    QString printer;  // the printer as known when the job started; empty: not known
    int group = 0;    // also the order the jobs were made in
    std::vector<SheetRecord> sheets;
    QString spoolFailure;  // a sheet that could not be written
    QString leftOut;       // why the sheet after the last one handed over was not drawn
    bool ended = false;    // every sheet drawn and handed over
    bool told = false;     // a print the user waited for has said its word: what comes later is a notice
    bool named = false;    // every sheet has its end and the user knows it: nothing more is said
    bool atClose = false;  // named in the close's question: the close tells what becomes of it
};

struct Outcome {
    // No sheet is known not printed so far: each is printed, or sent and not
    // confirmed yet, or still waiting to be handed over.
    bool printed = false;
    bool unconfirmed = false;  // printed: a sheet sent and not confirmed yet, or still waiting
    bool waiting = false;      // of those, one the print system does not have yet (it is busy)
    int sheet = 0;       // the first sheet not printed
    QString cause;
    bool down = false;
    bool unsure = false;       // the print system may have that sheet: it had it whole
    bool chartUnconfirmed = false;  // sheet > 0: the chart sheet is not confirmed yet
};

// What a sheet is, by the print thread's word on it; `late`: a word that came
// after its deadline, or at the end of its follow.
SheetState StateOf(const printsystem::Handed& h, bool late);
// Its end has come: printed, or told as not printed or as one that may not be.
bool Ended(SheetState state);

// The folder the sheets wait in until the print system has them.
QTemporaryDir& Spool();
Outcome Evaluate(const PaperSheets& s);
// Tells what the user has not been told yet and must be, once every sheet
// of the report has its end: a report printed by itself that did not
// print, or may not have, or a print the user was told of before. Each
// sheet is named at most once, and none once the close names its report.
void TellWhatBecameOf(const std::shared_ptr<PaperSheets>& s);
// Hands an ended sheet over; false when no sheet may follow it. `queuePaper`:
// the paper asked is the queue's when it is handed over.
bool HandSheet(const std::shared_ptr<PaperSheets>& s, const QString& queue, const QString& media,
               const QPageLayout& layout, const QString& file, bool portrait, bool written, bool queuePaper);
// What the print thread said of a sheet handed over: its first word, or
// (`late`) the one after its deadline, which may come first.
void SheetAnswered(const std::shared_ptr<PaperSheets>& s, size_t index, const printsystem::Handed& h, bool late);
// The paper jobs whose outcome is still open: a sheet the print system does
// not have yet, or has and has not answered for.
std::vector<std::shared_ptr<PaperSheets>> OpenPrints();
bool Open(const PaperSheets& s);
// A sheet of it the print system does not have yet.
bool NotHandedOver(const PaperSheets& s);
// Waits, a few seconds at most, for the first `count` sheets' answers, or
// until the window is closed (what is not known then is the close's).
bool WaitForAnswers(const PaperSheets& s, size_t count);
// The chart sheet of a print a user waits for may be followed by its notes
// sheet: it was not refused or lost, whether confirmed, sent or still waiting,
// and the window was not closed meanwhile (the notes sheet is then left out).
bool ChartSheetGoes(PaperSheets& s);
