#pragma once
// Within the print system: its clock, and the watch that ends every
// connection to the print system at its deadline, however its answer comes.
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace printsystem::detail {

using Clock = std::chrono::steady_clock;

// The steady clock, moved on by the time tests let pass.
Clock::time_point Now();
void MoveClock(int ms);
int MsLeft(Clock::time_point deadline);

// The print library checks a deadline only once no byte has come for a
// while: an answer that trickles in, or one without end, would hold a
// connection for as long as it lasts. At its deadline a connection is cut
// here instead: its socket is shut down, so that whatever the library does
// next with it ends at once.
//
// The watch holds a copy of the socket's descriptor, taken by the thread
// that owns the connection: it never reads the connection, which that
// thread's print library may reopen, and never cuts a number the library
// gave up and another file may have taken since.
class Deadlines {
public:
    static Deadlines& instance();  // never destroyed: the program may end while a connection waits
    // Watches the socket `fd` (the caller's own connection's) until `deadline`.
    int arm(int fd, Clock::time_point deadline);
    // The connection has moved to the socket `fd` (its thread connected anew).
    void rewatch(int id, int fd);
    // No longer watched; true when it was cut.
    bool disarm(int id);
    bool cut(int id);
    // The clock moved on: deadlines are looked at again.
    void poke();
    // Cuts every connection, now and from now on, and ends the watch's
    // thread, which is joined.
    void end();

private:
    struct Entry {
        int copy;  // our own descriptor of the socket; -1: none
        Clock::time_point deadline;
        bool cut;
    };
    Deadlines() = default;
    void run();
    static void Cut(Entry& e);
    std::mutex lock_;
    std::condition_variable wake_;
    std::map<int, Entry> armed_;
    int last_ = 0;
    bool ending_ = false;
    std::thread thread_;
};

}  // namespace printsystem::detail
