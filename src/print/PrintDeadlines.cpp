/*
 * Watches print-system sockets against deadlines on one background thread, and shuts a socket down
 * once its deadline passes. arm keeps its own duplicate of the descriptor, so the watcher can shut
 * the shared socket down without closing the caller's descriptor; disarm closes that duplicate and
 * reports whether the cut happened. The thread starts with the first arm and sleeps until the
 * earliest uncut deadline; arm, rewatch, poke and end wake it. Time is read from Now: the steady
 * clock plus whatever MoveClock has added, so deadlines can be passed without waiting. After end,
 * every entry, and any later arm, is cut at once.
 */
#include "PrintDeadlines.h"
#include "PrintSystem.h"

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace printsystem {
namespace {
std::atomic<int> answerMs{AnswerTimeMs};
std::atomic<int> deliveryMs{DeliveryMs};
std::atomic<int> followMs{FollowMs};
std::atomic<int> mostQueuedMs{MostQueuedMs};
}  // namespace

Lengths CurrentLengths()
{
    return Lengths{answerMs, deliveryMs, followMs, mostQueuedMs};
}

void SetLengths(const Lengths& l)
{
    // A requested -5 becomes 1 here; the delivery length alone may be 0.
    answerMs = std::max(1, l.answerMs);
    deliveryMs = std::max(0, l.deliveryMs);
    followMs = std::max(1, l.followMs);
    mostQueuedMs = std::max(1, l.mostQueuedMs);
}

}  // namespace printsystem

namespace printsystem::detail {
namespace {
std::atomic<long long> passedMs{0};
}  // namespace

Clock::time_point Now()
{
    // passedMs only grows, because MoveClock drops negative steps, so Now never runs backwards.
    return Clock::now() + std::chrono::milliseconds(passedMs.load());
}

void MoveClock(int ms)
{
    passedMs += std::max(0, ms);
    // The watcher is woken so that deadlines the jump has passed are cut now, not at its next
    // planned wake.
    Deadlines::instance().poke();
}

int MsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Now()).count();
    // The count is held within ±1e9 ms, so the int cast cannot overflow even for a far deadline.
    return int(std::clamp<long long>(left, -1000000000LL, 1000000000LL));
}

Deadlines& Deadlines::instance()
{
    // The object is never destroyed, so no destructor with a joinable thread_ runs at exit.
    static Deadlines* d = new Deadlines;
    return *d;
}

int Deadlines::arm(int fd, Clock::time_point deadline)
{
    // The duplicate is made outside the lock; if it fails (-1), the entry still keeps the deadline
    // and its cut flag.
    const int copy = fd >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
    std::lock_guard<std::mutex> lock(lock_);
    // Ids start at 1 and are not reused.
    const int id = ++last_;
    Entry& e = armed_.emplace(id, Entry{copy, deadline, false}).first->second;
    if (ending_)
        Cut(e);
    else if (!thread_.joinable())
        thread_ = std::thread([this] { run(); });
    wake_.notify_one();
    return id;
}

void Deadlines::rewatch(int id, int fd)
{
    const int copy = fd >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
    std::lock_guard<std::mutex> lock(lock_);
    const auto it = armed_.find(id);
    if (it == armed_.end()) {
        if (copy >= 0)
            ::close(copy);
        return;
    }
    Entry& e = it->second;
    if (e.copy >= 0)
        ::close(e.copy);
    e.copy = copy;
    // Past its deadline, the new socket is cut as the old one was.
    if (e.cut || ending_)
        Cut(e);
    wake_.notify_one();
}

bool Deadlines::disarm(int id)
{
    std::lock_guard<std::mutex> lock(lock_);
    const auto it = armed_.find(id);
    if (it == armed_.end())
        return false;
    const bool cut = it->second.cut;
    if (it->second.copy >= 0)
        ::close(it->second.copy);
    armed_.erase(it);
    // Tells the caller whether the deadline expired before it disarmed.
    return cut;
}

bool Deadlines::cut(int id)
{
    std::lock_guard<std::mutex> lock(lock_);
    const auto it = armed_.find(id);
    return it != armed_.end() && it->second.cut;
}

void Deadlines::poke()
{
    std::lock_guard<std::mutex> lock(lock_);
    wake_.notify_one();
}

void Deadlines::end()
{
    {
        std::lock_guard<std::mutex> lock(lock_);
        ending_ = true;
        for (auto& [id, e] : armed_)
            Cut(e);
        wake_.notify_one();
    }
    // The join happens outside the lock, because run needs the lock to see ending_.
    if (thread_.joinable())
        thread_.join();
}

void Deadlines::Cut(Entry& e)
{
    // The socket itself is shut down: the descriptor the library holds reads
    // its end at once and writes nothing more.
    if (e.copy >= 0)
        ::shutdown(e.copy, SHUT_RDWR);
    e.cut = true;
}

void Deadlines::run()
{
    ::pthread_setname_np(::pthread_self(), "print-watch");
    std::unique_lock<std::mutex> lock(lock_);
    while (!ending_) {
        const Clock::time_point now = Now();
        // With no uncut entry, the thread sleeps an hour unless it is woken.
        Clock::time_point next = now + std::chrono::hours(1);
        for (auto& [id, e] : armed_) {
            if (e.cut)
                continue;
            if (e.deadline <= now)
                Cut(e);
            else
                next = std::min(next, e.deadline);
        }
        // The wait releases the lock; after a notify, a timeout or a spurious wake, the loop reads
        // Now again.
        wake_.wait_for(lock, next - now);
    }
}

}  // namespace printsystem::detail
