/*
 * Forwards each call to the hook the other window installed, doing nothing when none is installed.
 */
#include "Neighbours.h"

#include "core/Hooks.h"

namespace neighbours {
void PreviewReport()
{
    if (Hooks().previewReport)
        Hooks().previewReport();
}

void DrawLevelMeter()
{
    if (Hooks().drawLevelMeter)
        Hooks().drawLevelMeter();
}
}  // namespace neighbours
