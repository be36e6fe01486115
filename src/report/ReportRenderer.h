#pragma once
// Drawing of the report page (and the notes) from the shared state onto a
// report target. The caller holds the re-entry guard and the hourglass and
// has moved the zoom window into the axis; see PrintReportTo in Report.h.
#include "ReportProfile.h"

#include <cstdint>

class ReportTarget;

// The page edges in user coordinates (x: chart 0 .. 1,000,000; y: level units).
struct ReportPage {
    double left = 0, top = 0, right = 0, bottom = 0;
    double headlineY = 0;
};
// The report page (portrait or landscape) or the notes page.
ReportPage ReportPageLayout(const ReportProfile& profile, bool portrait, bool notesPage = false);
// The same for a level window taken earlier (the notes sheet of a report).
ReportPage ReportPageLayout(const ReportProfile& profile, bool portrait, bool notesPage, int16_t grafikmin,
                            int16_t grafikmax);

struct ShownResultData;
// Headline, legend, the chart with its sections, the notes; ends the job. A
// shown result is drawn from `stored` when given (read when the print was
// asked for), else read here; a file that is no longer the result loaded
// gives neither traces nor limit lines.
void RenderReport(ReportTarget& target, const ReportProfile& profile, const ShownResultData* stored = nullptr);

