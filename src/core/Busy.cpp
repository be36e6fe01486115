/*
 * Sets or clears the shared busy flag and shows or hides the wait cursor along with it.
 */
#include "Busy.h"

#include "State.h"
#include "platform/Busy.h"

void SetBusy()
{
    G.ui.busy = 1;
    ShowWaitCursor();
}

void ClearBusy()
{
    G.ui.busy = 0;
    HideWaitCursor();
}
