#pragma once
// The sheets of a paper job: handed to the print system one by one, and
// what it said of each, told when a job the program started is answered.
#include "PrintJob.h"
#include "platform/PrintSystem.h"

#include <QPageLayout>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <vector>

// What the print system said of each sheet of a paper job; it outlives the
// job object, since a job the program started is told when the answers come.
struct PaperSheets {
    PrintJobKind kind = PrintJobKind::Automatic;
    QString what;
    QString jobName;
    QString printer;  // the printer as known when the job started; empty: not known
    int group = 0;
    std::vector<std::optional<printsystem::Handed>> answers;
    QString spoolFailure;  // a sheet that could not be written
    bool ended = false;    // every sheet handed over
    bool told = false;       // what became of it has been told (or a print a user waits for has said its word)
    bool namedLate = false;  // a late answer named it as not printed
    int followedOpen = 0;    // sheets sent and followed whose late answer has not come
};

struct Outcome {
    // Every sheet printed, or sent and not confirmed yet, or still waiting to
    // be handed over: none is known not printed.
    bool printed = false;
    bool unconfirmed = false;  // printed: a sheet sent and not confirmed yet, or still waiting
    bool unfollowed = false;   // of those, one whose outcome nobody will hear
    bool waiting = false;      // of those, one not yet handed over (the print system is busy)
    int sheet = 0;       // the first sheet not printed
    QString cause;
    bool down = false;
    bool unsure = false;       // the print system may have that sheet: it was handed over whole
    bool chartUnconfirmed = false;  // sheet > 0: the chart sheet is not confirmed yet
};

// The folder the sheets wait in until the print system has them.
QTemporaryDir& Spool();
Outcome Evaluate(const PaperSheets& s);
// Tells the outcome of a job the program started, once every sheet answered.
void TellWhenAnswered(const std::shared_ptr<PaperSheets>& s);
// Hands an ended sheet over; false when no sheet may follow it.
bool HandSheet(const std::shared_ptr<PaperSheets>& s, const QString& queue, const QString& media,
               const QPageLayout& layout, const QString& file, bool portrait, bool written);
// The paper jobs the print system has not yet answered for, or whose sheets
// it still confirms late: what a close leaves unknown.
std::vector<std::shared_ptr<PaperSheets>> UnsettledSheets();
bool Settled(const PaperSheets& s);
// Waits, a few seconds at most, for the first `count` sheets' answers.
bool WaitForAnswers(const PaperSheets& s, size_t count);
// The chart sheet of a print a user waits for may be followed by its notes
// sheet: it was not refused or lost, whether confirmed, sent or still waiting.
bool ChartSheetGoes(const PaperSheets& s);
