#include "Report.h"

#include "ReportProfile.h"
#include "ReportRenderer.h"
#include "ReportSurface.h"
#include "core/Busy.h"
#include "core/State.h"
#include "display/Display.h"
#include "platform/Dialogs.h"

#include <QPrinter>

QPrinter& ReportPrinter()
{
    // Lives as long as the program; the print system may still be needed by
    // other static objects at exit, so it is never destroyed.
    static QPrinter* printer = new QPrinter(QPrinter::HighResolution);
    return *printer;
}

bool ChooseReportPrinter()
{
    return dialogs().choosePrinter(&ReportPrinter());
}

void PrintReportTo(ReportTarget& target)
{
    DrawReportTo(target, ReportProfile::Printer());
}

void DrawReportTo(ReportTarget& target, const ReportProfile& profile)
{
    if (G.display.reportBusy == 1)
        return;
    // The report shows the zoom window as the chart does (the mapping of
    // the chart is built from the state by the renderer).
    ApplyZoomWindow();
    SetBusy();
    G.display.reportBusy = 1;

    RenderReport(target, profile);
    target.finish();

    G.display.reportBusy = 0;
    ClearBusy();
}

void PrintReport()
{
    if (G.display.reportBusy == 1)
        return;
    PrinterTarget target(ReportPrinter());
    PrintReportTo(target);
}
