#pragma once
// Apart because a sheet not confirmed by its deadline is followed on a thread of its own.
#include "PrintSession.h"

#include <functional>

namespace printsystem::detail {

using Later = std::function<void(const Handed&)>;

// The answer to a sheet handed over whole is read on a thread of its own:
// the thread that asks goes on at the deadline with the sheet sent and not
// confirmed, and the answer is followed up to FollowMs. Beyond MostFollowed
// sheets followed, a sheet is waited for up to its deadline only.
Handed Follow(Session& s, const QByteArray& resource, Handed& h, const Later& later);

}  // namespace printsystem::detail
