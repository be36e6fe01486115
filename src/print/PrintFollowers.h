#pragma once
// Apart because the answers to the sheets handed over are read on one thread of their own.
#include "PrintSession.h"

#include <functional>

namespace printsystem::detail {

using Later = std::function<void(const Handed&)>;

// The answer to a sheet handed over whole is read by the one thread that
// follows every such sheet, for as long as the follow bound: the thread that
// asks waits for it up to the sheet's deadline, then goes on with the sheet
// sent and not confirmed, and `later` gets what became of it (its answer, or
// that it is still sent once the follow ends).
Handed Follow(Session& s, const QByteArray& resource, Handed& h, const Later& later);

}  // namespace printsystem::detail
