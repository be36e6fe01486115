#include "EmcEngine.h"

#include "core/State.h"

void RunNextStep()
{
    // No stepped run can be started yet, so there is never a next step:
    // Timer2 stays off because nothing enables it again.
}
