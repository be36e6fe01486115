#include "PrintJob.h"

#include "PaperSheets.h"
#include "PdfPartFile.h"
#include "PrintNotices.h"
#include "PrinterChoice.h"
#include "ReportSurface.h"
#include "platform/Dialogs.h"
#include "platform/FilePlacing.h"
#include "print/PrintSystem.h"
#include "platform/SystemError.h"
#include "platform/TemporaryFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QScopedValueRollback>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <utility>
#include <sys/stat.h>

namespace {
int userPrints = 0;  // the user's print and "Printer setup", as they run (one inside the other)

std::function<void()>& EndAfterPrint()
{
    static std::function<void()> end;
    return end;
}

// The user has closed the window while the print waited for the print system.
bool Closing()
{
    return bool(EndAfterPrint());
}
}  // namespace

UserPrintRuns::UserPrintRuns()
{
    ++userPrints;
}

UserPrintRuns::~UserPrintRuns()
{
    // The end that waited comes once the print's own calls are done.
    if (--userPrints == 0 && Closing())
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::exchange(EndAfterPrint(), nullptr),
                                  Qt::QueuedConnection);
}

bool EndAwaitsUserPrint()
{
    return Closing();
}

void EndAfterUserPrint(std::function<void()> end)
{
    if (userPrints == 0) {
        end();
        return;
    }
    EndAfterPrint() = std::move(end);
}

PrintJob::PrintJob(PrintJobKind kind, QString what, QString proposedBase, PdfNaming naming)
    : kind_(kind), what_(std::move(what)), proposedBase_(std::move(proposedBase)), naming_(naming),
      jobName_(proposedBase_), order_(printsystem::NewGroup())
{
}

PrintJob::~PrintJob()
{
    // A job that never completed leaves no half-written file behind; the
    // pages go before their writer, the writer before its file.
    pages_.reset();
    paper_.reset();
    writer_.reset();
    partDevice_.reset();
    if (!partFile_.isEmpty())
        QFile::remove(partFile_);
}

void PrintJob::fail(const QString& reason)
{
    if (kind_ == PrintJobKind::Interactive) {
        dialogs().message(PrintTitle, QStringLiteral("The ") + what_ + QStringLiteral(" was not printed: ") + reason,
                          MsgButtons::Ok, MsgIcon::Warning);
        return;
    }
    // A report printed by itself is named in the notice of its cause, as
    // one whose sheets did not arrive: a night of them is one notice that
    // names each.
    TellSeries(reason, jobName_, false, order_);
}

PrintJob::Paper PrintJob::preparePaper()
{
    const PrinterChoice& c = ReportPrinterChoice();
    if (c.toFile || pdfOnly_)
        return Paper::NotPaper;
    const QString chosen = c.printerName;
    QString queue = chosen;  // empty: the default printer when it is handed over
    QString printer = chosen.isEmpty() ? printsystem::Known().defaultQueue : chosen;
    printsystem::Paper paper;
    if (kind_ == PrintJobKind::Interactive) {
        const printsystem::Answer a = printsystem::AskAndWait(chosen);
        if (printsystem::Ending())
            return Paper::Failed;
        if (a.reach != printsystem::Reach::Answers) {
            // A machine that never had a printer makes PDFs without a word.
            if (chosen.isEmpty() && a.reach == printsystem::Reach::Unreachable &&
                printsystem::Known().defaultQueue.isEmpty())
                return Paper::NotPaper;
            if (a.cut) {
                fail(QStringLiteral("the window was closed before the print system answered."));
                return Paper::Failed;
            }
            if (Closing()) {
                fail(PrinterLabel(printer) + QStringLiteral(" cannot be reached: ") + SystemText(a));
                return Paper::Failed;
            }
            // Said before the file dialog offers a PDF in its place.
            dialogs().message(PrintTitle,
                              Capitalized(PrinterLabel(printer) + QStringLiteral(" cannot be reached: ") +
                                          SystemText(a)) +
                                  QStringLiteral(" The ") + what_ + QStringLiteral(" can be saved as PDF instead."),
                              MsgButtons::Ok, MsgIcon::Warning);
            return Paper::NotPaper;
        }
        if (!chosen.isEmpty() && !a.queueExists) {
            dialogs().message(PrintTitle, QStringLiteral("The ") + what_ + QStringLiteral(" was not printed: ") +
                                         PrinterLabel(chosen) +
                                         QStringLiteral(" is no longer there. Choose the printer to print on."),
                              MsgButtons::Ok, MsgIcon::Warning);
            return Closing() ? Paper::Failed : Paper::ChooseAgain;
        }
        if (chosen.isEmpty()) {
            if (a.defaultQueue.isEmpty() && !a.anyQueue)
                return Paper::NotPaper;  // no printer installed
            if (a.defaultQueue.isEmpty()) {
                fail(QStringLiteral("the print system has no default printer. Choose a printer in \"Printer "
                                    "setup\"."));
                return Paper::Failed;
            }
            queue = printer = a.defaultQueue;
        }
        paper = a.paper;
    } else {
        // Nothing is waited for here: the answers already given decide, and the
        // print system's answer to the job itself is told when it comes.
        const printsystem::Knowledge& known = printsystem::Known();
        if (printer.isEmpty() && known.reach == printsystem::Reach::Answers) {
            if (known.anyQueue) {
                fail(QStringLiteral("the print system has no default printer. Choose a printer in \"Printer "
                                    "setup\"."));
                return Paper::Failed;
            }
            return Paper::NotPaper;
        }
        if (printer.isEmpty() && !c.pdfFile.isEmpty()) {
            // The PDF file stands in while no printer is known; asked again, a
            // print system that is back takes the next report.
            LookForPrinters();
            return Paper::NotPaper;
        }
        // No printer known, the print system not having answered last: the
        // default one is looked for as the sheets are handed over, so that a
        // print system back by now prints, and one still away is told afresh.
        // An instance's own paper, else its queue's.
        auto it = known.papers.find(printer);
        if (it == known.papers.end())
            it = known.papers.find(printsystem::QueueOf(printer));
        if (it != known.papers.end())
            paper = it->second;
    }

    if (!Spool().isValid()) {
        fail(QStringLiteral("no spool file can be written: ") + Spool().errorString() + QStringLiteral("."));
        return Paper::Failed;
    }
    // The printer's own paper, unless the user chose another in "Printer setup".
    const QPageLayout layout = c.layout.isValid() ? c.layout : LayoutOf(paper);
    const QString media = c.layout.isValid() ? QString() : paper.media;
    sheets_ = std::make_shared<PaperSheets>();
    sheets_->kind = kind_;
    sheets_->what = what_;
    sheets_->jobName = jobName_;
    sheets_->printer = printer;
    sheets_->group = order_;
    const std::shared_ptr<PaperSheets> sheets = sheets_;
    const QString folder = Spool().path();
    paper_ = std::make_unique<PaperTarget>(
        layout, jobName_,
        [folder, sheets](int n) {
            return QDir(folder).filePath(QStringLiteral("sheet-%1-%2.pdf").arg(sheets->group).arg(n));
        },
        [sheets, queue, media, layout, queuePaper = !c.layout.isValid()](const QString& file, bool portrait,
                                                                         bool written) {
            return HandSheet(sheets, queue, media, layout, file, portrait, written, queuePaper);
        });
    // Only a user at a printer has a sheet to turn, once the one before is out.
    if (kind_ == PrintJobKind::Interactive)
        paper_->setSheetTaken([sheets] { return ChartSheetGoes(*sheets); });
    return Paper::Ready;
}

bool PrintJob::print(const std::function<void(ReportTarget&)>& draw)
{
    // A press that reaches a window while the user's print waits for the
    // print system starts no second print.
    static bool userPrinting = false;
    if (kind_ == PrintJobKind::Interactive && userPrinting)
        return false;
    const QScopedValueRollback<bool> printing(userPrinting, userPrinting || kind_ == PrintJobKind::Interactive);
    std::optional<UserPrintRuns> runs;
    if (kind_ == PrintJobKind::Interactive)
        runs.emplace();
    if (!prepare())
        return false;
    draw(target());
    if (complete())
        return true;
    if (!offerPdf_)
        return false;
    PrintJob pdf(kind_, what_, proposedBase_, naming_);
    pdf.jobName_ = jobName_;
    pdf.pdfOnly_ = true;
    if (!pdf.prepare())
        return false;
    draw(pdf.target());
    return pdf.complete();
}

bool PrintJob::prepare()
{
    switch (preparePaper()) {
    case Paper::Ready:
        return true;
    case Paper::Failed:
        return false;
    case Paper::ChooseAgain:
        // Told that it is gone, the user chooses again or prints nothing.
        return ChooseReportPrinter() && prepare();
    case Paper::NotPaper:
        break;
    }

    PrinterChoice& c = ReportPrinterChoice();
    if (kind_ == PrintJobKind::Interactive && Closing()) {
        fail(QStringLiteral("the window was closed before it could be saved as PDF."));
        return false;
    }
    if (kind_ == PrintJobKind::Interactive) {
        FileDialogSpec spec;
        spec.title = QStringLiteral("Save the ") + what_ + QStringLiteral(" as PDF");
        spec.filter = QStringLiteral("PDF (*.pdf)");
        spec.defaultSuffix = QStringLiteral("pdf");
        spec.mustExist = false;
        // The report's file chosen in "Printer setup" while it is still
        // unwritten, otherwise a new name, so that accepting never replaces
        // a file. A page of its own never takes the report's name.
        spec.initialPath = naming_ == PdfNaming::ReportFile && !c.pdfFile.isEmpty() && !QFileInfo::exists(c.pdfFile)
                               ? c.pdfFile
                               : UniquePdfPath(ProposedFolder(), proposedBase_);
        const auto chosen = dialogs().saveFile(spec);
        if (!chosen || chosen->trimmed().isEmpty())
            return false;  // the user cancelled: nothing to tell
        // Through a link the file it names is written, not the link.
        int loop = 0;
        target_ = fileplace::EndOfLinks(QFileInfo(*chosen).absoluteFilePath(), &loop);
        if (target_.isEmpty()) {
            fail(QStringLiteral("the file ") + QDir::toNativeSeparators(*chosen) + QStringLiteral(" cannot be written: ") +
                 DiskAwareErrorText(loop) + QStringLiteral("."));
            return false;
        }
        // The dialog asked before replacing only a file that existed now.
        replaceAgreed_ = QFileInfo::exists(target_);
    } else {
        if (c.pdfFile.isEmpty()) {
            // What kept the report off paper, as far as the print system said
            // (a print system that did not answer is told when the sheets are handed over).
            const QString why = c.toFile ? QStringLiteral("no PDF file has been chosen.")
                                         : QStringLiteral("no printer is installed and no PDF file has been chosen.");
            fail(why + QStringLiteral(" Choose a printer or a PDF file in \"Printer setup\", or print once with "
                                      "\"Print\"."));
            return false;
        }
        target_ = AutomaticPdfPath(c.pdfFile);
    }

    // Written under a name of its own and put in place only when complete.
    const QFileInfo info(target_);
    if (!info.absoluteDir().exists()) {
        fail(QStringLiteral("the folder ") + QDir::toNativeSeparators(info.absolutePath()) +
             QStringLiteral(" does not exist."));
        return false;
    }
    // Part files of jobs cut short go; a live job's file is never touched.
    tempfiles::RemoveLeftovers(info.absolutePath());
    // With the rights of a new file of the user: it becomes the PDF as it is.
    // The failure is worded from its error number, as every step of a job.
    QString reason;
    int error = 0;
    partClaim_ = tempfiles::Create(info.absolutePath(), info.fileName(), &reason, tempfiles::Rights::AsNewFile, &error);
    partFile_ = partClaim_.path();
    auto part = std::make_unique<PdfPartFile>();
    if (!partFile_.isEmpty())
        error = part->attach(partFile_);
    if (partFile_.isEmpty() || error != 0) {
        if (!partFile_.isEmpty())
            QFile::remove(partFile_);
        partFile_.clear();
        fail(QStringLiteral("the file ") + QDir::toNativeSeparators(target_) + QStringLiteral(" cannot be written: ") +
             DiskAwareErrorText(error) + QStringLiteral("."));
        return false;
    }
    partDevice_ = std::move(part);
    writer_ = std::make_unique<QPdfWriter>(partDevice_.get());
    if (c.layout.isValid())
        writer_->setPageLayout(c.layout);
    pages_ = std::make_unique<PrinterTarget>(*writer_);
    return true;
}

ReportTarget& PrintJob::target()
{
    if (paper_)
        return *paper_;
    if (pages_)
        return *pages_;
    // Nothing prepared: the pages go nowhere.
    if (!nowhere_)
        nowhere_ = std::make_unique<ImageTarget>(QSize(1, 1));
    return *nowhere_;
}

bool PrintJob::complete()
{
    if (paper_)
        return completePaper();
    if (!pages_) {
        fail(QStringLiteral("no page was drawn."));
        return false;
    }
    pages_->finish();
    return completeFile(pages_->pagesStarted() > 0 && !pages_->failed());
}

bool PrintJob::completePaper()
{
    paper_->finish();
    sheets_->ended = true;
    if (kind_ == PrintJobKind::Automatic) {
        if (!sheets_->sheets.empty()) {
            // Handed over; what the print system says is told when it says it.
            TellWhatBecameOf(sheets_);
            return true;
        }
    } else {
        // The user waits for the answer, a few seconds at most.
        WaitForAnswers(*sheets_, sheets_->sheets.size());
        sheets_->told = true;
        if (printsystem::Ending())
            return false;
    }
    const Outcome o = Evaluate(*sheets_);
    if (o.printed) {
        // Closing, the close's question names it with the rest.
        if (o.unconfirmed && kind_ == PrintJobKind::Interactive && !(Closing() && Open(*sheets_)))
            dialogs().message(PrintTitle, unconfirmedText(o), MsgButtons::Ok, MsgIcon::Information);
        sheets_->named = !o.unconfirmed;
        return true;
    }
    // Said here, once: nothing said later names it again. A sheet still open
    // (the chart sheet of a notes sheet not printed) is told once it ends.
    if (size_t(o.sheet) < sheets_->sheets.size())
        sheets_->sheets[size_t(o.sheet)].named = true;
    sheets_->named = !Open(*sheets_);
    if (o.sheet > 0) {
        dialogs().message(PrintTitle,
                          NotesSheetText(sheets_->what, sheets_->jobName, o.cause, o.unsure, o.chartUnconfirmed),
                          MsgButtons::Ok, MsgIcon::Warning);
        return false;
    }
    if (o.unsure) {
        // Handed over whole: printing it again may print it twice, which the user decides.
        const QString text = QStringLiteral("The ") + what_ + QStringLiteral(" may not have been printed: ") + o.cause;
        if (kind_ == PrintJobKind::Interactive)
            dialogs().message(PrintTitle, text, MsgButtons::Ok, MsgIcon::Warning);
        return false;
    }
    if (o.down && kind_ == PrintJobKind::Interactive && !Closing()) {
        dialogs().message(PrintTitle, Capitalized(o.cause) + QStringLiteral(" The ") + what_ +
                                     QStringLiteral(" can be saved as PDF instead."),
                          MsgButtons::Ok, MsgIcon::Warning);
        offerPdf_ = true;
        return false;
    }
    fail(o.cause);
    return false;
}

QString PrintJob::unconfirmedText(const Outcome& o) const
{
    const QString printer = PrinterLabel(sheets_->printer);
    // Still behind what the print system was given before: not with it yet.
    if (o.waiting)
        return QStringLiteral("The ") + what_ + QStringLiteral(" waits to be handed to ") + printer +
               QStringLiteral(": the print system is still busy with what it was given before. Should it not be "
                              "printed, a notice will say so.");
    return QStringLiteral("The ") + what_ + QStringLiteral(" was sent to ") + printer +
           QStringLiteral("; the print system has not confirmed it yet. Should it refuse it, lose it or never "
                          "confirm it, a notice will say so.");
}

bool PrintJob::completeFile(bool printed)
{
    // The writer has ended the file with its trailer; every byte of it must
    // now be on the disk.
    pages_.reset();
    writer_.reset();
    QString reason = partDevice_->finish();
    partDevice_.reset();
    if (reason.isEmpty() && printed && !EndsLikeAPdf(partFile_))
        reason = QStringLiteral("the file was not written to its end");
    const QString part = partFile_;
    if (!printed || !reason.isEmpty()) {
        QFile::remove(part);
        partFile_.clear();
        fail(QStringLiteral("the file ") + QDir::toNativeSeparators(target_) + QStringLiteral(" could not be written") +
             (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason) + QStringLiteral("."));
        return false;
    }
    int error = kind_ == PrintJobKind::Interactive ? placeChosenFile(part) : 0;
    if (kind_ == PrintJobKind::Automatic) {
        // Never over an existing file: a name taken meanwhile gives the next one.
        for (int attempt = 0; attempt < 100; ++attempt) {
            error = fileplace::PlaceAsNew(part, target_);
            if (error != EEXIST)
                break;
            target_ = AutomaticPdfPath(ReportPrinterChoice().pdfFile);
        }
    }
    if (error != 0) {
        QFile::remove(part);
        partFile_.clear();
        fail(QStringLiteral("the file ") + QDir::toNativeSeparators(target_) +
             QStringLiteral(" could not be put in place: ") + DiskAwareErrorText(error) + QStringLiteral("."));
        return false;
    }
    partFile_.clear();
    partClaim_.release();
    // Automatic jobs write beside the report's file; a page of its own never
    // becomes the base of report names.
    if (kind_ == PrintJobKind::Interactive && naming_ == PdfNaming::ReportFile)
        ReportPrinterChoice().pdfFile = target_;
    return true;
}

int PrintJob::placeChosenFile(const QString& part)
{
    const QByteArray from = QFile::encodeName(part);
    if (!replaceAgreed_) {
        const int error = fileplace::PlaceAsNew(part, target_);
        if (error != EEXIST)
            return error;
        // The file appeared after the save dialog asked: it is replaced
        // only when the user says so, else the job takes a free name beside it.
        const QChar CR(13);
        const MsgResult answer = dialogs().message(
            PrintTitle,
            QStringLiteral("The file ") + QDir::toNativeSeparators(target_) +
                QStringLiteral(" was created by another program after it was chosen.") + CR + CR +
                QStringLiteral("Replace it?"),
            MsgButtons::YesNo, MsgIcon::Question);
        if (answer != MsgResult::Yes) {
            const QFileInfo chosen(target_);
            int placed = EEXIST;
            for (int attempt = 0; attempt < 100 && placed == EEXIST; ++attempt) {
                target_ = UniquePdfPath(chosen.absolutePath(), chosen.completeBaseName());
                placed = fileplace::PlaceAsNew(part, target_);
            }
            if (placed == 0)
                dialogs().message(PrintTitle, QStringLiteral("The ") + what_ + QStringLiteral(" was saved as ") +
                                             QDir::toNativeSeparators(target_) + QStringLiteral("."),
                                  MsgButtons::Ok, MsgIcon::Information);
            return placed;
        }
    }
    // The file the user agreed to replace keeps who may read and change it.
    const QByteArray to = QFile::encodeName(target_);
    struct stat old {};
    if (::stat(to.constData(), &old) == 0 && S_ISREG(old.st_mode))
        ::chmod(from.constData(), old.st_mode & 07777);
    return std::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}
