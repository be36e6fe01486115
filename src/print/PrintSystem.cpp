// The entry points: each question or sheet is queued for the thread that asks, timed from when it is taken up.
#include "PrintSystem.h"
#include "PrintDelivery.h"
#include "PrintHandOver.h"
#include "PrintKnowledge.h"
#include "PrintRequests.h"
#include "PrintThreads.h"

#include <QFile>
#include <atomic>
#include <memory>
#include <optional>
#include <set>

namespace printsystem {
using namespace detail;

namespace {
// The sheets given to Hand, counted on the window's thread; those up to
// DroppedUpTo are not sent once the print thread comes to them.
std::atomic<int>& SheetsGiven()
{
    static std::atomic<int> given{0};
    return given;
}
std::atomic<int>& DroppedUpTo()
{
    static std::atomic<int> dropped{0};
    return dropped;
}

// How long a question may wait for the print thread: as long as whoever
// asked it waits for its answer. Not taken up by then, it is not asked.
int MostQuestionQueuedMs()
{
    return CurrentLengths().windowWaitMs();
}

// `takenUp` tells the one who waits whether it was asked.
void AskQuestion(const QString& queue, std::function<void(const Answer&)> done,
                 std::shared_ptr<std::atomic<bool>> takenUp)
{
    const Place place = CurrentPlace();
    const Clock::time_point asked = Now();
    Enqueue([place, asked, queue, done = std::move(done), takenUp] {
        Answer a;
        if (MsLeft(asked + Ms(MostQuestionQueuedMs())) <= 0) {
            a.reach = Reach::NotAsked;
            a.server = place.name();
            a.queue = queue;
        } else {
            if (takenUp)
                *takenUp = true;
            a = AskNow(place, Now() + Ms(CurrentLengths().answerMs), queue);
        }
        Deliver([a, done] {
            Learn(a, true);
            if (done)
                done(a);
        });
    });
}
}  // namespace

void Ask(const QString& queue, std::function<void(const Answer&)> done)
{
    AskQuestion(queue, std::move(done), nullptr);
}

Answer AskAndWait(const QString& queue)
{
    auto got = std::make_shared<std::optional<Answer>>();
    auto takenUp = std::make_shared<std::atomic<bool>>(false);
    AskQuestion(queue, [got](const Answer& a) { *got = a; }, takenUp);
    if (WaitWithEvents([&] { return got->has_value(); }, CurrentLengths().windowWaitMs()))
        return **got;
    Answer silent;
    // Still behind what the print system was given before, or asked and not answered.
    silent.reach = *takenUp ? Reach::Silent : Reach::NotAsked;
    silent.server = Server();
    silent.queue = queue;
    silent.cut = WaitEndedByClose();
    return silent;
}

void AskPrinters(std::function<void(const Printers&)> done)
{
    const Place place = CurrentPlace();
    const Clock::time_point asked = Now();
    Enqueue([place, asked, done = std::move(done)] {
        Printers p;
        if (MsLeft(asked + Ms(MostQuestionQueuedMs())) <= 0) {
            p.about.reach = Reach::NotAsked;
            p.about.server = place.name();
        } else {
            p = AskPrintersNow(place, Now() + Ms(CurrentLengths().answerMs));
        }
        Deliver([p, done] {
            LearnPrinters(p);
            if (done)
                done(p);
        });
    });
}

int NewGroup()
{
    static int last = 0;
    return ++last;
}

void Hand(Sheet sheet, std::function<void(const Handed&)> done, std::function<void(const Handed&)> later,
          std::function<void()> whole)
{
    const Place place = CurrentPlace();
    const Clock::time_point handed = Now();
    const long long heldBefore = HeldMs();
    const int given = ++SheetsGiven();
    Enqueue([place, handed, heldBefore, given, sheet = std::move(sheet), done = std::move(done),
             later = std::move(later), whole = std::move(whole)] {
        // The groups whose sheet may print, and those whose sheet does not;
        // only this thread reads them. Each keeps the last groups only.
        static std::set<int> begun, failed;
        for (std::set<int>* groups : {&begun, &failed})
            while (groups->size() > 64)
                groups->erase(groups->begin());
        Handed h;
        const bool first = sheet.group == 0 || begun.count(sheet.group) == 0;
        if (sheet.group != 0 && failed.count(sheet.group) != 0) {
            h.notTried = true;
        } else if (first &&
                   MsLeft(handed + Ms(CurrentLengths().mostQueuedMs) + Ms(HeldMs() - heldBefore)) <= 0) {
            // Held so long behind what the print system was given before
            // that it is not handed over at all (the close's question holding
            // the hand-over is no such wait).
            h.about.reach = Reach::NotAsked;
            h.about.server = place.name();
            h.about.queue = sheet.queue;
        } else {
            // Its own time, from now; held as it was about to be sent, its
            // own time again once it is let go.
            const auto dropped = [given] { return given <= DroppedUpTo(); };
            for (;;) {
                bool heldUp = false;
                h = HandNow(place, Now() + Ms(CurrentLengths().answerMs), sheet, later, whole, dropped, &heldUp);
                if (!heldUp || !WaitWhileHeld() || dropped())
                    break;
            }
        }
        if (sheet.group != 0)
            (h.mayPrint() ? begun : failed).insert(sheet.group);
        QFile::remove(sheet.file);
        Deliver([h, done] {
            Learn(h.about, false);
            if (done)
                done(h);
        });
    });
}

void DropUnhanded()
{
    DroppedUpTo() = SheetsGiven().load();
}

void PassTime(int ms)
{
    detail::MoveClock(ms);
}

}  // namespace printsystem
