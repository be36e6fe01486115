#include "Display.h"

#include "core/State.h"

void DrawDisplay()
{
    if (G.display.displayBusy == 1)
        return;
    G.display.displayBusy = 1;
    G.display.displayBusy = 0;
}
