#include "PrintFollowers.h"
#include "PrintDelivery.h"
#include "PrintHandOver.h"
#include "PrintKnowledge.h"
#include "PrintThreads.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace printsystem::detail {
namespace {

std::atomic<int> followed{0};  // sheets followed whose late answer has not been delivered

// The thread that asks, waiting for a sheet's answer up to its deadline.
struct Waiter {
    std::mutex lock;
    std::condition_variable answered;
    bool done = false;  // the answer came by the deadline
    bool late = false;  // the deadline has passed: the answer goes to `later`
    Handed handed;
};

struct Entry {
    Place place;
    Clock::time_point until;  // the follow bound
    QByteArray resource;
    Handed handed;
    Later later;
    std::shared_ptr<Waiter> waiter;
    // The connection, watched until the follow bound.
    std::unique_ptr<Session> bound;
};

struct Followers {
    std::mutex lock;
    std::condition_variable wake;  // while nothing is followed
    std::vector<std::unique_ptr<Entry>> incoming;
    int event = -1;                // while some are: a new one, or the end
    bool started = false;
};
Followers& Shared()
{
    static auto* f = new Followers;  // the thread may outlive every static the program ends with
    return *f;
}

void Wake()
{
    Followers& f = Shared();
    std::lock_guard<std::mutex> lock(f.lock);
    if (f.event >= 0) {
        const eventfd_t one = 1;
        (void)!::write(f.event, &one, sizeof one);
    }
    f.wake.notify_all();
}

// Tells the thread that asks, or, past the sheet's deadline, `later`.
void Tell(Entry& e, const Handed& got)
{
    {
        std::lock_guard<std::mutex> lock(e.waiter->lock);
        if (!e.waiter->late) {
            e.waiter->handed = got;
            e.waiter->done = true;
            --followed;
            e.waiter->answered.notify_all();
            return;
        }
    }
    if (!e.later || Stopping()) {
        --followed;
        return;
    }
    // Counted as followed until the answer has been told.
    Deliver(
        [got, later = e.later] {
            Learn(got.about, false);
            later(got);
            --followed;
        },
        false);
}

// The connection ended without a byte of an answer, or the print system is
// gone: what an outage does to every connection it leaves.
bool EndedByOutage(const Answer& a)
{
    return a.reach == Reach::Unreachable || (a.reach == Reach::Unreadable && a.fault == NoAnswerFault);
}

// One outage ends the connections it leaves at once: the sheets it ends are
// told with one look at the print system, taken for the first of them.
struct Outage {
    Clock::time_point at;
    Answer about;
    bool seen = false;
};
constexpr int OneOutageMs = 2000;
// A print system that ends its connections as it goes is gone a moment later.
constexpr int GoingMs = 250;

void OneReason(Outage& last, const Place& place, Handed& got)
{
    if (!got.lost || !EndedByOutage(got.about))
        return;
    Answer& a = got.about;
    if (last.seen && last.about.server == a.server && Now() - last.at < Ms(OneOutageMs)) {
        a.reach = last.about.reach;
        a.error = last.about.error;
        a.fault = last.about.fault;
        return;
    }
    if (a.reach == Reach::Unreadable) {
        for (int waited = 0; waited < GoingMs && !Stopping(); waited += 50)
            std::this_thread::sleep_for(Ms(50));
        if (const int error = ConnectError(place, Now() + Ms(GoingMs)); error != 0) {
            a.reach = Reach::Unreachable;
            a.error = error;
            a.fault.clear();
        }
    }
    last = {Now(), a, true};
}

// What became of a sheet whose connection has something to say: its answer,
// its end, or the cut at the follow bound. An answer begun has a question's
// time to come whole.
void Conclude(Entry& e, Outage& last)
{
    Handed got = e.handed;
    http_t* http = e.bound->release();
    if (!http) {
        got.sent = true;  // the follow bound passed without an answer
    } else {
        Session reader(e.place, std::min(e.until, Now() + Ms(CurrentLengths().answerMs)), &got.about);
        reader.adopt(http);
        Settle(reader, cupsGetResponse(http, e.resource.constData()), got);
        reader.close();
        OneReason(last, e.place, got);
    }
    Tell(e, got);
}

// Its socket has something to say: an answer's first bytes, its end, or the
// cut at the bound. (What the print library kept of the sheet's hand-over,
// the end of a "continue", is no answer: an answer that came while the sheet
// was handed over ended the hand-over.)
bool HasWord(const Entry& e, short revents)
{
    return revents != 0 || e.bound->timeUp();
}

void Run()
{
    Followers& f = Shared();
    std::vector<std::unique_ptr<Entry>> mine;
    Outage last;
    std::vector<pollfd> fds;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(f.lock);
            f.wake.wait(lock, [&] { return Stopping() || !f.incoming.empty() || !mine.empty(); });
            if (Stopping())
                break;
            for (auto& e : f.incoming)
                mine.push_back(std::move(e));
            f.incoming.clear();
        }
        eventfd_t count = 0;
        (void)!::read(f.event, &count, sizeof count);
        fds.assign(1, pollfd{f.event, POLLIN, 0});
        for (const auto& e : mine)
            fds.push_back(pollfd{httpGetFd(e->bound->http), POLLIN, 0});
        // The watch cuts a connection at its bound, which wakes the wait; the
        // slices only look again at what the clock of the tests moved.
        if (::poll(fds.data(), nfds_t(fds.size()), 250) < 0 && errno != EINTR)
            std::this_thread::sleep_for(Ms(50));
        if (Stopping())
            break;
        for (size_t i = 0; i < mine.size();) {
            if (HasWord(*mine[i], fds[i + 1].revents)) {
                Conclude(*mine[i], last);
                mine.erase(mine.begin() + long(i));
                fds.erase(fds.begin() + long(i) + 1);
            } else {
                ++i;
            }
        }
    }
    // The print system ends: what is followed is cut off, and nothing more is told.
    std::lock_guard<std::mutex> lock(f.lock);
    mine.clear();
    f.incoming.clear();
}

// False once the print system has ended.
bool Add(std::unique_ptr<Entry> e)
{
    Followers& f = Shared();
    std::lock_guard<std::mutex> lock(f.lock);
    if (!f.started) {
        f.event = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (f.event < 0 || !StartFollower(Run, Wake))
            return false;
        f.started = true;
    }
    if (Stopping())
        return false;
    f.incoming.push_back(std::move(e));
    const eventfd_t one = 1;
    (void)!::write(f.event, &one, sizeof one);
    f.wake.notify_all();
    return true;
}

}  // namespace

Handed Follow(Session& s, const QByteArray& resource, Handed& h, const Later& later)
{
    const Clock::time_point deadline = s.deadline;
    http_t* http = s.release();
    if (!http) {
        // Its deadline came as it was handed over whole: sent, and nothing
        // is left to read what became of it.
        h.sent = true;
        return h;
    }
    auto e = std::make_unique<Entry>();
    e->place = s.place;
    // Fixed here, not when the follower first looks: a thread held up on a
    // busy machine follows no longer for it.
    e->until = Now() + Ms(CurrentLengths().followMs);
    e->resource = resource;
    e->handed = h;
    e->later = later;
    e->waiter = std::make_shared<Waiter>();
    e->bound = std::make_unique<Session>(s.place, e->until, &e->handed.about);
    e->bound->adopt(http);
    const std::shared_ptr<Waiter> waiter = e->waiter;
    ++followed;
    if (!Add(std::move(e))) {
        --followed;
        h.sent = true;
        return h;
    }
    std::unique_lock<std::mutex> lock(waiter->lock);
    while (!waiter->done && MsLeft(deadline) > 0 && !Stopping())
        waiter->answered.wait_for(lock, Ms(std::min(50, std::max(1, MsLeft(deadline)))));
    if (waiter->done)
        return waiter->handed;
    waiter->late = true;
    h.sent = true;
    h.followed = true;
    return h;
}

}  // namespace printsystem::detail

namespace printsystem {
using namespace detail;

int Followed()
{
    return followed;
}

}  // namespace printsystem
