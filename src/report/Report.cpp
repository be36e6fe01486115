#include "Report.h"

#include "core/State.h"

void PrintReport()
{
    if (G.display.reportBusy == 1)
        return;
    G.display.reportBusy = 1;
    // The report page itself is not drawn yet; the guard already keeps a
    // second report from starting while one is produced.
    G.display.reportBusy = 0;
}
