#pragma once
// One print job from start to end: paper for the printer chosen in "Printer
// setup" (or the default one), handed to the print system without the
// window ever waiting long for it, or the PDF file a job writes when the
// output is a file; and the one message that says when a job did not arrive.
#include "platform/TemporaryFiles.h"

#include <QPageLayout>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QPdfWriter;
class PdfPartFile;
class PaperTarget;
class PrinterTarget;
class ReportTarget;
struct PaperSheets;
struct Outcome;

// Printing the user started and waits for ("&Print", the support page) or
// printing the program starts by itself (the analyzer's print key, a
// trigger, an automatic store).
enum class PrintJobKind { Interactive, Automatic };

// What "Printer setup" chose; every job starts from these.
struct PrinterChoice {
    QString printerName;   // empty: the system's default printer
    bool toFile = false;   // "Print to File" chosen
    QString pdfFile;       // the PDF file last chosen; automatic jobs write beside it
    QPageLayout layout;    // the paper the user chose; invalid: the printer's own
};
PrinterChoice& ReportPrinterChoice();

// The reports the program printed by itself that did not arrive for one
// cause, in one notice that keeps its size: up to ListedNames are named in
// its text; beyond, the count, the first and the last, and every name in
// its details. `key`: the notice it updates. `unsure`: the print system may
// have them (it went away after they were handed to it).
constexpr int ListedNames = 3;
QString NotPrintedText(const QString& cause, const QStringList& names, bool unsure = false);
void TellNotPrinted(const QString& cause, const QStringList& names, const QString& key, bool unsure = false);

// Asks the print system in the background which printer and paper the
// choice stands for, so that prints the program starts by itself know them.
void LookForPrinters();

// "Printer setup": once the print system has answered, or could not be
// reached, a chooser of the printers it named (and a PDF file) and of the
// paper, which asks it nothing more; true when the user accepted, and then
// the choices are kept for the next print.
bool ChooseReportPrinter();

// Whether a job's PDF follows the report's file (proposed from the file chosen
// in "Printer setup" and remembered as the base of the next report names) or
// keeps a name of its own (the support page).
enum class PdfNaming { ReportFile, OwnName };

// A PDF name that does not exist yet: folder/base.pdf, else base-2.pdf, ...
QString UniquePdfPath(const QString& folder, const QString& base);
// Where an automatic job writes beside the chosen file: its name with the
// date and time added (and a number when that exists too).
QString AutomaticPdfPath(const QString& chosen);

// The program's end, asked for while a print the user waits for (or
// "Printer setup") runs, comes once that has returned: meanwhile the print
// tells what became of its report and offers nothing more (no file dialog,
// no "Printer setup"), and what is still unknown of it is left to the close;
// "Printer setup" opens nothing. At once when neither runs.
void EndAfterUserPrint(std::function<void()> end);
// Held while one of them runs.
class UserPrintRuns {
public:
    UserPrintRuns();
    ~UserPrintRuns();
    UserPrintRuns(const UserPrintRuns&) = delete;
    UserPrintRuns& operator=(const UserPrintRuns&) = delete;
};
// The end waits for it: the window has been closed.
bool EndAwaitsUserPrint();

class PrintJob {
public:
    // what: the job's words in messages ("report", "support page");
    // proposedBase: the file name an interactive job proposes (no suffix).
    PrintJob(PrintJobKind kind, QString what, QString proposedBase,
             PdfNaming naming = PdfNaming::ReportFile);
    ~PrintJob();

    // Prepares, lets `draw` draw the pages and completes the job. A job the
    // user waits for whose print system cannot be reached is offered as PDF,
    // drawn again for it. True when it reached its printer or file.
    bool print(const std::function<void(ReportTarget&)>& draw);

    // Prepares the printer or the file. False when there is nothing to print
    // on; the reason has been told unless the user cancelled the file dialog.
    // Paper goes only to the printer chosen in "Printer setup" (or, with none
    // chosen, the system's default); a chosen printer that is gone is told
    // and, for a job the user started, chosen again. A job the user started
    // asks the print system first, waiting a few seconds at most with the
    // window's timers running; a job the program started asks nothing.
    bool prepare();
    // Where the pages go, once prepared.
    ReportTarget& target();
    // Ends the job after drawing: the file is put in place only when all of
    // it was written and closed; otherwise it is removed and the failure told
    // once with its reason. Paper: a job the user waits for counts when the
    // print system took every sheet (its own answer) within a few seconds; a
    // job the program started is handed over and its outcome told when the
    // print system answers (true once handed over).
    bool complete();
    // The file written (PDF output), once complete.
    QString outputFile() const { return target_; }
    // The name the print system shows for the job (proposedBase unless set).
    void setJobName(const QString& name) { jobName_ = name; }

private:
    void fail(const QString& reason);
    bool completeFile(bool printed);
    bool completePaper();
    // What a user is told of a print the print system has not confirmed yet.
    QString unconfirmedText(const Outcome& o) const;
    // Puts the complete part file in place at the name chosen in the save
    // dialog: 0, or the system's error.
    int placeChosenFile(const QString& part);
    // Paper: the chosen printer (or the default), or the reason told.
    enum class Paper { Ready, NotPaper, Failed, ChooseAgain };
    Paper preparePaper();
    PrintJobKind kind_;
    QString what_;
    QString proposedBase_;
    PdfNaming naming_;
    bool pdfOnly_ = false;    // the print system could not be reached: a PDF offered
    bool offerPdf_ = false;   // paper that did not arrive, to be offered as PDF
    std::unique_ptr<PdfPartFile> partDevice_;  // PDF: the part file
    std::unique_ptr<QPdfWriter> writer_;      //      and its writer
    std::unique_ptr<PrinterTarget> pages_;
    std::unique_ptr<PaperTarget> paper_;      // paper: the sheets
    std::unique_ptr<ReportTarget> nowhere_;   // neither prepared
    std::shared_ptr<PaperSheets> sheets_;     // what the print system said of each sheet
    QString target_;     // the PDF file the job ends in
    QString partFile_;   // where it is written until complete
    tempfiles::Claim partClaim_;  // held while the part file is written
    bool replaceAgreed_ = false;  // the save dialog asked about a file of the chosen name
    QString jobName_;
    int order_;  // the order the jobs were made in; the print system's number for its sheets
};
