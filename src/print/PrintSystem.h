#pragma once
// The print system (CUPS), asked on a thread of its own. Qt hands a paper job
// over without reading the answer, quietly keeps its default printer when the
// chosen one is gone and waits minutes for a print system that does not
// answer; so whether the system answers, a queue exists, which paper it takes
// and whether a job was taken is learnt here, and every question has a time
// past which the print system counts as not answering. Answers come back on
// the window's thread; nothing here holds up reading, storing or the window.
#include "PrintDestinations.h"
#include "PrintPaper.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace printsystem {

// How long the print system may take to answer a question or to take a job,
// counted from the moment it was asked; past it, it counts as not answering.
constexpr int AnswerTimeMs = 4000;
// What the window waits beyond that for the answer to reach it.
constexpr int DeliveryMs = 1500;
// How long a sheet handed over whole but not confirmed by its deadline is
// followed for its late answer; past it, the print system has it or not,
// and nothing more is said. Every such sheet is followed, however many:
// stores come at most every 5 s, so the bound keeps their number small.
constexpr int FollowMs = 120000;
// How long a sheet that begins a print may wait behind others for the print
// thread; not taken up by then, it is not handed over. The sheets after it in
// its print wait as long as it takes.
constexpr int MostQueuedMs = 3 * AnswerTimeMs;

// The lengths above as the print system keeps to them now: the program's
// own, unless a test made them short (every rule holds at any length, so a
// test of a bound need not wait for it).
struct Lengths {
    int answerMs = AnswerTimeMs;
    int deliveryMs = DeliveryMs;
    int followMs = FollowMs;
    int mostQueuedMs = MostQueuedMs;
    // How long the window waits for a question it asked.
    int windowWaitMs() const { return answerMs + deliveryMs; }
};
Lengths CurrentLengths();
void SetLengths(const Lengths& lengths);

enum class Reach {
    Unknown,      // not asked yet
    Answers,
    Unreachable,  // no connection (the reason in `error`)
    Silent,       // connected or connecting, but no answer in time
    Unreadable,   // it answered, but not in words a print system answers in (the reason in `fault`)
    NotAsked,     // an earlier question kept the print system busy until this one's time ran out
};

struct Answer {
    Reach reach = Reach::Unknown;
    QString server;          // where the print system was looked for
    int error = 0;           // Unreachable: the system's error number (-1: the server's name is not known)
    QString fault;           // Unreadable: what was wrong with the answer
    QString defaultQueue;    // the user's default printer, an instance included (empty: none, or not asked)
    bool defaultAsked = false;
    bool anyQueue = false;   // a printer is installed (only a question, not a job, tells none is)
    QString queue;           // the printer asked about, or the default one ("Letter/x": an instance of "Letter")
    bool queueExists = false;
    Paper paper;             // the paper of `queue` when a job asks for none (an instance's own, if it names one)
    bool cut = false;        // not answered because the window's wait for it was ended by the program's close
};

// The server the print system is looked for now, as the user may have set it.
QString Server();

// Asks about `queue` ("name" or "name/instance"; empty: the default printer).
// `done` gets the answer on the window's thread. The question has its
// AnswerTimeMs from the moment the print thread takes it up; one not taken
// up while the window would still wait for it (AnswerTimeMs and DeliveryMs
// from the asking) is not asked (NotAsked).
void Ask(const QString& queue, std::function<void(const Answer&)> done = {});
// The same, waiting for the answer with timers and window events (not the
// user's input) running, never longer than AnswerTimeMs and DeliveryMs; an
// answer that does not come in that time is Silent, or NotAsked while the
// print thread was still busy with what it was given before.
Answer AskAndWait(const QString& queue);

// What the print system said last, about the server named now.
struct Knowledge {
    Reach reach = Reach::Unknown;
    int error = 0;
    QString defaultQueue;  // the default printer last seen; empty: none seen
    bool anyQueue = false;
    std::map<QString, Paper> papers;  // of the printers seen (an instance by its own name)
    std::vector<QString> queues;      // every printer it offered when last asked for them
    bool queuesKnown = false;         // it has been asked for them and answered
};
const Knowledge& Known();

// The printers the print system offers, asked as a question of its own
// with its own deadline; `about.reach` says whether it answered.
struct Printers {
    Answer about;
    std::vector<QString> queues;  // in the order it names them
    std::map<QString, Paper> papers;
};
void AskPrinters(std::function<void(const Printers&)> done);

struct Sheet {
    QString queue;    // empty: the default printer at the moment it is handed over
    QString file;     // a PDF; removed once handed over or given up
    QString title;    // the job's name
    Options options;
    int group = 0;    // the sheets of one print: none follows a sheet not taken
    // Its paper is the one the queue has when it is handed over (the options'
    // "media" is what it was drawn for, asked when the queue names none).
    bool queuePaper = false;
};
struct Handed {
    Answer about;          // reach, and the queue with its existence and paper
    int jobId = 0;         // the print system's number of the job it confirmed; 0: not confirmed
    QString refusal;       // its reason when it answered and did not take the job (never empty then)
    bool notTried = false; // a sheet before it in its group was not taken
    // Handed over whole, but not confirmed by the deadline: it may be
    // printed. It is followed (FollowMs) and `later` is told what became of
    // it: its answer, or, at the end of the follow, that it is still sent.
    bool sent = false;
    // Sent and followed: `later` will be told. Not followed only when its
    // deadline cut the connection as it was handed over (nothing is left to
    // read an answer from) or the program is ending.
    bool followed = false;
    // Handed over whole, then the print system ended the connection or went
    // away before it answered: it may or may not have the job (`about` says
    // what became of the print system).
    bool lost = false;
    // Not taken up by the print thread within MostQueuedMs (`about` says
    // NotAsked): it never reached the print system.
    bool taken() const { return jobId > 0; }
    // The print system may have it.
    bool mayPrint() const { return jobId > 0 || sent || lost; }
};
// A number for the sheets of one print.
int NewGroup();
// Hands the sheet over as one job; `done` gets the outcome on the window's
// thread. Its AnswerTimeMs starts when the print thread takes it up. A sheet
// `sent` and not confirmed yet is followed: `later` gets what became of it,
// once it is known, also on the window's thread. `whole` is told, before
// any of these, the moment the print system has the sheet whole. The sheets
// of a group go in order, and each one follows a sheet the print system may
// have.
void Hand(Sheet sheet, std::function<void(const Handed&)> done,
          std::function<void(const Handed&)> later = {}, std::function<void()> whole = {});

// The close asks the user about the sheets not handed over yet: from
// HoldHandOver to ReleaseHandOver no sheet starts its job, so that what the
// question says of them stays true. A sheet being sent as the hold begins
// is sent whole, or not, before HoldHandOver returns (its answer is then
// on its way to the window). The time held counts against no sheet's time.
void HoldHandOver();
void ReleaseHandOver();

// The program ends without waiting for them: the sheets given to Hand so
// far whose job is not being sent yet are not sent (their `done` says
// NotAsked), so that a report the user was told will not be printed is not
// printed. Sheets given later go as before.
void DropUnhanded();

// Runs timers and window events (not the user's input) until `ready` holds
// or ms have passed, or the program is quitting, or the user closes the
// program's window (taken once the wait is over); true when it holds.
bool WaitWithEvents(const std::function<bool()>& ready, int ms);
// The last wait was ended by the close of the program's window.
bool WaitEndedByClose();
// The program is quitting: a print that waited says nothing more.
bool Ending();
// What the print threads have told and the window has not heard yet is heard
// now (window's thread), so that what is known of each sheet is current.
void DeliverPending();
// Nothing is being asked or handed over, and every answer has been delivered
// (a sheet still followed for its late answer does not count).
bool Idle();
// Sheets still followed for their late answer.
int Followed();

// Ends every thread the print system started and joins it: what is asked or
// followed is cut off, what waits to be asked is dropped, and no answer is
// delivered any more. Runs when the application object ends; later calls do
// nothing, and nothing is asked after it.
void End();

// Moves the print system's clock on by ms (tests): deadlines and the follow
// bound pass as if that much time had.
void PassTime(int ms);

}  // namespace printsystem
