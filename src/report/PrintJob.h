#pragma once
// One print job from start to end: a printer prepared afresh from the
// choices of "Printer setup", the PDF file a job writes when the output is a
// file, and the one message that says when a job did not arrive.
#include "platform/TemporaryFiles.h"

#include <QPageLayout>
#include <QString>
#include <memory>
#include <vector>

class QPdfWriter;
class QPrinter;
class QTemporaryDir;
class PdfPartFile;
class PrinterTarget;

// Printing the user started and waits for ("&Print", the support page) or
// printing the program starts by itself (the analyzer's print key, a
// trigger, an automatic store).
enum class PrintJobKind { Interactive, Automatic };

// What "Printer setup" chose; every job starts from these.
struct PrinterChoice {
    QString printerName;   // empty: the system's default printer
    bool toFile = false;   // "Print to File" chosen
    QString pdfFile;       // the PDF file last chosen; automatic jobs write beside it
    QPageLayout layout;    // paper and margins; invalid: the printer's own
};
PrinterChoice& ReportPrinterChoice();

// True when the system has a printer installed.
bool PrinterInstalled();
// The output goes to a PDF file: chosen so, or no printer installed.
bool PrintsToFile();

// The platform's printer dialog in setup mode (no printing); true when the
// user accepted, and then the choices are kept for the next print.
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

class PrintJob {
public:
    // what: the job's words in messages ("report", "support page");
    // proposedBase: the file name an interactive job proposes (no suffix).
    PrintJob(PrintJobKind kind, QString what, QString proposedBase,
             PdfNaming naming = PdfNaming::ReportFile);
    ~PrintJob();

    // Prepares the printer or the file. False when there is nothing to print
    // on; the reason has been told unless the user cancelled the file dialog.
    // Paper goes only to the printer chosen in "Printer setup" (or, with none
    // chosen, the system's default); a chosen printer that is gone is told
    // and, for a job the user started, chosen again.
    bool prepare();
    // Where the pages go, once prepared.
    PrinterTarget& target();
    // Ends the job after drawing: the file is put in place only when all of
    // it was written and closed; otherwise it is removed and the failure told
    // once with its reason. True when the output reached its file, or when the
    // print system took every sheet (its own answer, not the printer state).
    bool complete();
    // The file written (PDF output), once complete.
    QString outputFile() const { return target_; }
    // The name the print system shows for the job (proposedBase unless set).
    void setJobName(const QString& name) { jobName_ = name; }
    // The print system's numbers of the jobs it took (paper).
    const std::vector<int>& acceptedJobs() const { return acceptedJobs_; }

private:
    void fail(const QString& reason);
    bool completeFile(bool printed);
    // Puts the complete part file in place at the name chosen in the save
    // dialog: 0, or the system's error.
    int placeChosenFile(const QString& part);
    // Paper: the chosen printer (or the default), or the reason told.
    enum class Paper { Ready, NotPaper, Failed, ChooseAgain };
    Paper preparePaper();
    bool handOver();
    PrintJobKind kind_;
    QString what_;
    QString proposedBase_;
    PdfNaming naming_;
    std::unique_ptr<QPrinter> printer_;       // paper
    std::unique_ptr<PdfPartFile> partDevice_;  // PDF: the part file
    std::unique_ptr<QPdfWriter> writer_;      //      and its writer
    std::unique_ptr<PrinterTarget> pages_;
    QString target_;     // the PDF file the job ends in
    QString partFile_;   // where it is written until complete
    tempfiles::Claim partClaim_;  // held while the part file is written
    bool replaceAgreed_ = false;  // the save dialog asked about a file of the chosen name
    QString jobName_;
    std::unique_ptr<QTemporaryDir> spool_;  // paper: the pages until the print system takes them
    QString queue_;
    QString refusal_;    // the print system's answer to a job it did not take
    std::vector<int> acceptedJobs_;
};
