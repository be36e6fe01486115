#pragma once
// Apart because it owns every thread the print system starts, and ends and joins each one.
#include <functional>

namespace printsystem::detail {

// Queues a task for the thread that asks, started on first use; nothing once
// the print system has ended.
void Enqueue(std::function<void()> task);
// Starts the one thread that follows the sheets handed over, unless it runs;
// `wake` gets it out of its wait once the print system ends. False once the
// print system has ended.
bool StartFollower(std::function<void()> run, std::function<void()> wake);
// The print system is ending: what is asked or followed gives up.
bool Stopping();

// The hand-over while it is held (HoldHandOver): a sheet about to be sent
// asks BeginSending, which says false while it is held; true, it is being
// sent until EndSending. WaitWhileHeld waits for the release (false once
// the print system ends); HeldMs is all the time it has been held so far.
bool BeginSending();
void EndSending();
bool WaitWhileHeld();
long long HeldMs();

}  // namespace printsystem::detail
