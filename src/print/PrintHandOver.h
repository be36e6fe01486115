#pragma once
// Apart because a sheet is the one request that carries a document and may print.
#include "PrintFollowers.h"

namespace printsystem::detail {

// The outcome of a sheet handed over whole, from the response read for it
// (none: none came). The session's own deadline, or the follow bound, cut
// off no refusal: the sheet is then sent and not confirmed, and may print.
void Settle(Session& s, ipp_t* response, Handed& h);
// `whole` is delivered the moment the print system has the sheet whole.
// `dropped`, asked once the queue is known and before the job is sent: the
// sheet is no longer wanted, and is not sent (NotAsked). `heldUp`: the
// hand-over was held at that point, nothing was sent, and the sheet is to
// be handed over anew once it is let go.
Handed HandNow(const Place& place, Clock::time_point deadline, const Sheet& sheet, const Later& later,
               const std::function<void()>& whole = {}, const std::function<bool()>& dropped = {},
               bool* heldUp = nullptr);

}  // namespace printsystem::detail
