#include "Preview.h"

#include "core/State.h"

void PreviewReport()
{
    if (G.display.reportBusy == 1 || G.display.previewOpen != 1)
        return;
    G.display.reportBusy = 1;
    // No preview window exists yet, so previewOpen never becomes 1.
    G.display.reportBusy = 0;
}
