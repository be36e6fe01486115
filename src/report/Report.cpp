#include "Report.h"

#include "ReportProfile.h"
#include "ReportRenderer.h"
#include "ReportSurface.h"
#include "core/BusyFlag.h"
#include "core/State.h"
#include "display/Display.h"
#include "files/MeasurementFile.h"
#include "platform/Dialogs.h"

#include <QDateTime>
#include <QFileInfo>

void PrintReportTo(ReportTarget& target)
{
    DrawReportTo(target, ReportProfile::Printer());
}

void DrawReportTo(ReportTarget& target, const ReportProfile& profile, const ShownResultData* stored)
{
    if (G.display.reportBusy == 1)
        return;
    // The report shows the zoom window as the chart does (the mapping of
    // the chart is built from the state by the renderer).
    ApplyZoomWindow();
    SetBusy();
    G.display.reportBusy = 1;

    RenderReport(target, profile, stored);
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

QString ReportJobName()
{
    const QString file = G.paths.measFilePath.trimmed();
    if ((G.display.displayFromFile != 0 || G.autostore.autostoreOn == 1) && !file.isEmpty())
        return QFileInfo(file).fileName();
    return QStringLiteral("Report ") +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
}

namespace {
// The automatic prints refused while the report in progress waits.
QStringList& NotPrinted()
{
    static QStringList names;
    return names;
}
}  // namespace

bool PrintReport(PrintJobKind kind)
{
    if (G.display.reportBusy == 1) {
        // Only a report waiting for its notes page lets timers run meanwhile.
        // What the program wanted to print then cannot be printed later from
        // the state it had (the sweeps and the file have moved on): each one
        // is named, in one notice that keeps every name of this wait.
        if (kind == PrintJobKind::Automatic) {
            NotPrinted().append(ReportJobName());
            TellNotPrinted(QStringLiteral("another report is being printed."), NotPrinted(),
                           QStringLiteral("reports not printed during a wait"));
        }
        return false;
    }
    NotPrinted().clear();
    // The shown result is read now, while the user's press or the program's
    // cause stands, and drawn from what was read: a file that is no longer
    // the one loaded prints nothing, rather than another result's traces
    // under this one's headline, date and notes.
    ShownResultData stored;
    if (G.display.displayFromFile != 0) {
        QString lost, unreadable;
        stored = ReadShownResult(&lost, &unreadable);
        if (!stored.read) {
            // Nor is a report without the result's traces a report of it.
            const QString text =
                (lost.isEmpty() ? QStringLiteral("The report was not printed: the measurement file it shows cannot "
                                                 "be read.") +
                                      QChar(13) + QChar(13) + MeasurementFilePath() + QChar(13) + QChar(13) +
                                      (unreadable.isEmpty() ? QStringLiteral("it holds no measurement to draw")
                                                            : unreadable)
                                : QStringLiteral("The report was not printed: the measurement file it shows is no "
                                                 "longer the one loaded.") +
                                      QChar(13) + QChar(13) + G.paths.measFileIdentity.path + QChar(13) + QChar(13) +
                                      lost);
            if (kind == PrintJobKind::Automatic)
                dialogs().notify(QStringLiteral("Print"), text,
                                 lost.isEmpty() ? QStringLiteral("report of an unreadable result")
                                                : QStringLiteral("report of a replaced result"));
            else
                dialogs().message(QStringLiteral("Print"), text);
            return false;
        }
    }
    PrintJob job(kind, QStringLiteral("report"), ProposedReportName());
    job.setJobName(ReportJobName());
    return job.print(
        [&stored](ReportTarget& target) { DrawReportTo(target, ReportProfile::Printer(), &stored); });
}
