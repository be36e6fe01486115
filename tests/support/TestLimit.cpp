#include "TestLimit.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Shared with the watching thread, which outlives main (it is detached and
// the program may end while it waits): never destroyed.
struct Watch {
    std::mutex mutex;
    std::condition_variable changed;
    std::string what;  // what runs now, as the failure names it
    Clock::time_point deadline = Clock::time_point::max();
    int limit = DefaultTestLimitSeconds;
};

void WatchForever(Watch* w)
{
    std::unique_lock<std::mutex> lock(w->mutex);
    for (;;) {
        if (Clock::now() < w->deadline) {
            w->changed.wait_until(lock, w->deadline);
            continue;
        }
        // The line the whole-binary step and a reader look for; gtest's own
        // output is flushed first so that it stands after what the test said.
        std::fflush(stdout);
        std::fprintf(stderr, "\n[  FAILED  ] %s: still running after its time limit of %d s (RK720N_TEST_LIMIT)\n",
                     w->what.c_str(), w->limit);
        std::fflush(stderr);
        std::_Exit(3);
    }
}

class TimeLimit : public ::testing::EmptyTestEventListener {
public:
    explicit TimeLimit(Watch* w) : w_(w) {}

private:
    void arm(const std::string& what)
    {
        {
            const std::lock_guard<std::mutex> lock(w_->mutex);
            w_->what = what;
            w_->deadline = Clock::now() + std::chrono::seconds(w_->limit);
        }
        w_->changed.notify_one();
    }
    static std::string NameOf(const ::testing::TestInfo& t)
    {
        return std::string(t.test_suite_name()) + "." + t.name();
    }
    void OnTestProgramStart(const ::testing::UnitTest&) override { arm("the start, before the first test"); }
    void OnTestStart(const ::testing::TestInfo& t) override { arm(NameOf(t)); }
    void OnTestEnd(const ::testing::TestInfo& t) override { arm("what follows " + NameOf(t)); }
    void OnTestProgramEnd(const ::testing::UnitTest&) override { arm("the program's end, after the last test"); }

    Watch* w_;
};

}  // namespace

int TestLimitSeconds()
{
    const char* text = std::getenv("RK720N_TEST_LIMIT");
    if (!text || !*text)
        return DefaultTestLimitSeconds;
    char* end = nullptr;
    const long seconds = std::strtol(text, &end, 10);
    return *end == '\0' && seconds > 0 && seconds <= 24 * 3600 ? int(seconds) : DefaultTestLimitSeconds;
}

void LimitEachTest()
{
    auto* w = new Watch;
    w->limit = TestLimitSeconds();
    std::thread(WatchForever, w).detach();
    ::testing::UnitTest::GetInstance()->listeners().Append(new TimeLimit(w));
}
