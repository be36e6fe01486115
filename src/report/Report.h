#pragma once
// The printed report of what the signal window shows.
class QPrinter;
class ReportTarget;
struct ReportProfile;

// Prints one report page (and the notes) on the report printer; returns at
// once while a report or preview is being produced.
void PrintReport();

// The same report on any target (a printer, a PDF file, images): the guard,
// the hourglass and the zoom window as PrintReport, then the pages.
void PrintReportTo(ReportTarget& target);
// The same steps with the sizes and texts of a profile: the printed page or
// the print preview.
void DrawReportTo(ReportTarget& target, const ReportProfile& profile);

// The printer the reports print on: the system's default printer until the
// user chooses another.
QPrinter& ReportPrinter();
// The platform's printer dialog for the report printer; true when accepted.
bool ChooseReportPrinter();
