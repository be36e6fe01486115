#pragma once
// The printed report of what the signal window shows.
#include "PrintJob.h"

class ReportTarget;
struct ReportProfile;
struct ShownResultData;

// Prints one report page (and the notes) as one print job on a printer
// prepared afresh (see PrintJob); returns at once while a report or preview
// is being produced. True when the report reached its printer or file (on
// paper, for a report the program prints by itself: once it was handed to
// the print system, whose answer is told when it comes); a failure has been
// told in words.
bool PrintReport(PrintJobKind kind = PrintJobKind::Automatic);

// The same report on any target (a printer, a PDF file, images): the guard,
// the hourglass and the zoom window as PrintReport, then the pages.
void PrintReportTo(ReportTarget& target);
// The same steps with the sizes and texts of a profile: the printed page or
// the print preview.
// `stored`: the shown result as read when the print was asked for.
void DrawReportTo(ReportTarget& target, const ReportProfile& profile, const ShownResultData* stored = nullptr);

// The name an interactive print proposes for its PDF file (no suffix): the
// shown measurement file's, else "Report" with the date and time.
QString ProposedReportName();
// The name of a report's print job: the measurement file it shows or has
// just stored, else "Report" with the date and time.
QString ReportJobName();
