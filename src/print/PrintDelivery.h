#pragma once
// Apart because it is the one way back from the print threads to the window's thread.
#include <functional>

namespace printsystem::detail {

// The application object exists: answers have somewhere to go.
void EnsureReceiver();
// A question or hand-over whose answer is to be delivered (window's thread).
void CountAnswer();
// Runs `f` on the window's thread, unless the program is ending. `counted`:
// the answer to a question or hand-over counted in `outstanding`.
void Deliver(std::function<void()> f, bool counted = true);

}  // namespace printsystem::detail
