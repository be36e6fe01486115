#include "PrintFollowers.h"
#include "PrintDelivery.h"
#include "PrintHandOver.h"
#include "PrintKnowledge.h"
#include "PrintThreads.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace printsystem::detail {
namespace {

std::atomic<int> followed{0};  // sheets followed whose late answer has not been delivered

struct Following {
    std::mutex lock;
    std::condition_variable answered;
    bool done = false;  // the answer came by the deadline
    bool late = false;  // the deadline has passed: the answer goes to `later`
    Handed handed;
};

}  // namespace

Handed Follow(Session& s, const QByteArray& resource, Handed& h, const Later& later)
{
    if (!later || followed >= MostFollowed) {
        Settle(s, cupsGetResponse(s.http, resource.constData()), h);
        return h;
    }
    const Clock::time_point deadline = s.deadline;
    // Fixed here, not when the follower's thread first runs: a thread held
    // up on a busy machine follows no longer for it.
    const Clock::time_point followedUntil = Now() + Ms(FollowMs);
    const Place place = s.place;
    http_t* http = s.release();
    if (!http) {
        // Its deadline came as it was handed over whole: sent, and nothing
        // is left to read what became of it.
        h.sent = true;
        return h;
    }
    auto f = std::make_shared<Following>();
    ++followed;
    const bool started = StartFollowing([http, f, h, resource, later, place, followedUntil] {
        Handed got = h;
        Session follower(place, followedUntil, &got.about);
        follower.adopt(http);
        Settle(follower, cupsGetResponse(http, resource.constData()), got);
        follower.close();
        std::lock_guard<std::mutex> lock(f->lock);
        if (!f->late) {
            f->handed = got;
            f->done = true;
            --followed;
            f->answered.notify_all();
            return;
        }
        // Counted as followed until the answer has been told.
        Deliver(
            [got, later] {
                Learn(got.about, false);
                later(got);
                --followed;
            },
            false);
    });
    if (!started) {
        httpClose(http);
        --followed;
        h.sent = true;
        return h;
    }
    std::unique_lock<std::mutex> lock(f->lock);
    while (!f->done && MsLeft(deadline) > 0 && !Stopping())
        f->answered.wait_for(lock, Ms(std::min(50, MsLeft(deadline))));
    if (f->done)
        return f->handed;
    f->late = true;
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
