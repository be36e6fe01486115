#include "PrintThreads.h"
#include "PrintDeadlines.h"
#include "PrintDelivery.h"
#include "PrintSystem.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include <cups/cups.h>
#include <pthread.h>

namespace printsystem::detail {
namespace {

// Every thread started here is held here (never destroyed: the program may
// end without ending them) until End joins it.
struct Threads {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;  // for the thread that asks, in order
    std::thread asking;
    std::thread following;
    std::function<void()> wakeFollower;
    bool ending = false;
    // The hand-over held: nothing is taken up, no sheet starts its job.
    bool held = false;
    bool sending = false;  // a sheet is being sent (it began before the hold)
    Clock::time_point heldSince;
    std::atomic<long long> heldMs{0};
    std::condition_variable sent;  // the sheet being sent is whole, or not
};
Threads& Started()
{
    static auto* t = new Threads;
    return *t;
}

const char* NoPassword(const char*, http_t*, const char*, const char*, void*)
{
    return nullptr;
}

void Run(Threads& t)
{
    ::pthread_setname_np(::pthread_self(), "print-ask");
    // Nobody watches a terminal for a password prompt.
    cupsSetPasswordCB2(NoPassword, nullptr);
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> lock(t.lock);
            t.wake.wait(lock, [&] { return t.ending || (!t.tasks.empty() && !t.held); });
            if (t.ending)
                return;
            task = std::move(t.tasks.front());
            t.tasks.pop_front();
        }
        task();
    }
}

}  // namespace

void Enqueue(std::function<void()> task)
{
    EnsureReceiver();
    Threads& t = Started();
    {
        std::lock_guard<std::mutex> lock(t.lock);
        if (t.ending)
            return;  // nothing is asked once the print system has ended
        if (!t.asking.joinable())
            t.asking = std::thread([&t] { Run(t); });
        t.tasks.push_back(std::move(task));
    }
    CountAnswer();
    t.wake.notify_one();
}

bool StartFollower(std::function<void()> run, std::function<void()> wake)
{
    Threads& t = Started();
    std::lock_guard<std::mutex> lock(t.lock);
    if (t.ending)
        return false;
    if (!t.following.joinable()) {
        t.wakeFollower = std::move(wake);
        t.following = std::thread([run = std::move(run)] {
            ::pthread_setname_np(::pthread_self(), "print-follow");
            run();
        });
    }
    return true;
}

bool Stopping()
{
    Threads& t = Started();
    std::lock_guard<std::mutex> lock(t.lock);
    return t.ending;
}

bool BeginSending()
{
    Threads& t = Started();
    std::lock_guard<std::mutex> lock(t.lock);
    if (t.held)
        return false;
    t.sending = true;
    return true;
}

void EndSending()
{
    Threads& t = Started();
    {
        std::lock_guard<std::mutex> lock(t.lock);
        t.sending = false;
    }
    t.sent.notify_all();
}

bool WaitWhileHeld()
{
    Threads& t = Started();
    std::unique_lock<std::mutex> lock(t.lock);
    t.wake.wait(lock, [&] { return t.ending || !t.held; });
    return !t.ending;
}

long long HeldMs()
{
    return Started().heldMs;
}

}  // namespace printsystem::detail

namespace printsystem {
using namespace detail;

void HoldHandOver()
{
    Threads& t = Started();
    std::unique_lock<std::mutex> lock(t.lock);
    if (t.held)
        return;
    t.held = true;
    t.heldSince = Now();
    // A sheet being sent goes on to its end, which its own deadline bounds.
    t.sent.wait_for(lock, std::chrono::milliseconds(CurrentLengths().answerMs + 1000),
                    [&] { return !t.sending || t.ending; });
}

void ReleaseHandOver()
{
    Threads& t = Started();
    {
        std::lock_guard<std::mutex> lock(t.lock);
        if (!t.held)
            return;
        t.held = false;
        const auto held = std::chrono::duration_cast<std::chrono::milliseconds>(Now() - t.heldSince).count();
        t.heldMs += std::max<long long>(0, held);
    }
    t.wake.notify_all();
}

void End()
{
    Threads& t = Started();
    {
        std::lock_guard<std::mutex> lock(t.lock);
        if (t.ending)
            return;
        t.ending = true;
        // What waits to be asked is dropped with its sheet.
        t.tasks.clear();
    }
    t.wake.notify_all();
    t.sent.notify_all();
    // What is asked or followed now ends at once.
    Deadlines::instance().end();
    if (t.wakeFollower)
        t.wakeFollower();
    if (t.asking.joinable())
        t.asking.join();
    if (t.following.joinable())
        t.following.join();
}

}  // namespace printsystem
