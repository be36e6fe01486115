#include "BusyFlag.h"

#include "State.h"
#include "platform/WaitCursor.h"

namespace {
// The busy flag is set again by nested work and cleared once: it shows one
// hourglass, whatever other waits show theirs.
bool hourglassShown = false;
}

void SetBusy()
{
    G.ui.busy = 1;
    if (!hourglassShown) {
        ShowWaitCursor();
        hourglassShown = true;
    }
}

void ClearBusy()
{
    G.ui.busy = 0;
    if (hourglassShown) {
        HideWaitCursor();
        hourglassShown = false;
    }
}
