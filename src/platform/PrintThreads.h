#pragma once
// Apart because it owns every thread the print system starts, and ends and joins each one.
#include <functional>

namespace printsystem::detail {

// Queues a task for the thread that asks, started on first use; nothing once
// the print system has ended.
void Enqueue(std::function<void()> task);
// Starts a thread that follows a sheet; false once the print system has ended.
bool StartFollowing(std::function<void()> follow);
// The print system is ending: what is asked or followed gives up.
bool Stopping();

}  // namespace printsystem::detail
