#include "Report.h"

#include "ReportProfile.h"
#include "ReportRenderer.h"
#include "ReportSurface.h"
#include "core/Busy.h"
#include "core/State.h"
#include "display/Display.h"
#include "platform/Dialogs.h"

#include <QDateTime>
#include <QFileInfo>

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

QString ProposedReportName()
{
    const QString file = G.paths.measFilePath.trimmed();
    if (G.display.displayFromFile != 0 && !file.isEmpty())
        return QFileInfo(file).completeBaseName();
    return QStringLiteral("Report ") +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
}

bool PrintReport(PrintJobKind kind)
{
    if (G.display.reportBusy == 1) {
        // Only a report waiting for its notes page lets timers run meanwhile:
        // a print the program started then is told, not dropped in silence.
        if (kind == PrintJobKind::Automatic)
            dialogs().notify(QStringLiteral("Print"),
                             QStringLiteral("The report was not printed: another report is being printed."));
        return false;
    }
    PrintJob job(kind, QStringLiteral("report"), ProposedReportName());
    if (!job.prepare())
        return false;
    PrintReportTo(job.target());
    return job.complete();
}
