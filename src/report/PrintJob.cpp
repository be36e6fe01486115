#include "PrintJob.h"
#include "platform/SystemError.h"

#include "ReportSurface.h"
#include "core/State.h"
#include "platform/Dialogs.h"
#include "platform/FilePlacing.h"
#include "platform/PrintSystem.h"
#include "platform/ProgramFolder.h"
#include "platform/TemporaryFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString Title = QStringLiteral("Print");

QString Stamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
}

// The folder an interactive job proposes: the last PDF's, the measurement
// file's, else the program folder.
QString ProposedFolder()
{
    const PrinterChoice& c = ReportPrinterChoice();
    for (const QString& f : {c.pdfFile, G.paths.measFilePath.trimmed()}) {
        if (f.isEmpty())
            continue;
        const QFileInfo info(f);
        if (info.absoluteDir().exists())
            return info.absolutePath();
    }
    return ProgramFolder();
}
}  // namespace

PrinterChoice& ReportPrinterChoice()
{
    static PrinterChoice choice;
    return choice;
}

bool PrinterInstalled()
{
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

bool PrintsToFile()
{
    return ReportPrinterChoice().toFile || !PrinterInstalled();
}

namespace {
// A printer as the choices of "Printer setup" describe it; never one that an
// earlier job left behind.
std::unique_ptr<QPrinter> PreparedPrinter(bool toFile)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    const PrinterChoice& c = ReportPrinterChoice();
    if (toFile) {
        printer->setOutputFormat(QPrinter::PdfFormat);
    } else if (!c.printerName.isEmpty()) {
        printer->setPrinterName(c.printerName);
    }
    if (c.layout.isValid())
        printer->setPageLayout(c.layout);
    return printer;
}
}  // namespace

bool ChooseReportPrinter()
{
    PrinterChoice& c = ReportPrinterChoice();
    auto printer = PreparedPrinter(PrintsToFile());
    if (c.toFile || !PrinterInstalled())
        printer->setOutputFileName(!c.pdfFile.isEmpty() ? c.pdfFile
                                                        : QDir(ProposedFolder()).filePath(QStringLiteral("report.pdf")));
    if (!dialogs().choosePrinter(printer.get()))
        return false;
    c.toFile = printer->outputFormat() == QPrinter::PdfFormat;
    if (c.toFile) {
        if (!printer->outputFileName().isEmpty())
            c.pdfFile = QFileInfo(printer->outputFileName()).absoluteFilePath();
    } else {
        c.printerName = printer->printerName();
    }
    c.layout = printer->pageLayout();
    return true;
}

QString UniquePdfPath(const QString& folder, const QString& base)
{
    const QDir dir(folder);
    QString path = dir.filePath(base + QStringLiteral(".pdf"));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(base + QLatin1Char('-') + QString::number(n) + QStringLiteral(".pdf"));
    return path;
}

QString AutomaticPdfPath(const QString& chosen)
{
    const QFileInfo info(chosen);
    return UniquePdfPath(info.absolutePath(), info.completeBaseName() + QLatin1Char('-') + Stamp());
}

namespace {

// True when the file ends with the end-of-file mark of a PDF.
bool EndsLikeAPdf(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() < 16 || !f.seek(f.size() - 16))
        return false;
    return f.read(16).trimmed().endsWith("%%EOF");
}
}  // namespace

// The part file of a PDF job. The PDF writer heeds no failed write, so the
// file keeps the first failure with the system's reason, and the job counts
// as complete only when every byte reached the disk and the file closed.
class PdfPartFile : public QIODevice {
public:
    ~PdfPartFile() override
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // Opens the part file this job has just created: 0, or the system's error.
    int attach(const QString& path)
    {
        fd_ = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd_ < 0)
            return errno;
        QIODevice::open(QIODevice::WriteOnly);
        return 0;
    }
    // Writes what is held, brings it to the disk and closes the file. The
    // reason of the first failure; empty when all went well.
    QString finish()
    {
        flushHeld();
        if (fd_ >= 0) {
            // EINVAL: a file that cannot be synchronised, nothing was lost.
            if (::fsync(fd_) != 0 && errno != EINVAL)
                note(errno);
            if (::close(fd_) != 0)
                note(errno);
            fd_ = -1;
        }
        QIODevice::close();
        return reason_;
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override
    {
        held_.append(data, len);
        if (held_.size() >= 64 * 1024)
            flushHeld();
        // The writer goes on whatever is answered; a failure is kept for the end.
        return len;
    }

private:
    void note(int error)
    {
        if (reason_.isEmpty())
            reason_ = DiskAwareErrorText(error);
    }
    void flushHeld()
    {
        const char* p = held_.constData();
        qint64 left = held_.size();
        while (left > 0 && fd_ >= 0 && reason_.isEmpty()) {
            const ssize_t n = ::write(fd_, p, size_t(left));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                note(errno);
                break;
            }
            p += n;
            left -= n;
        }
        held_.clear();
    }
    int fd_ = -1;
    QByteArray held_;
    QString reason_;
};

PrintJob::PrintJob(PrintJobKind kind, QString what, QString proposedBase, PdfNaming naming)
    : kind_(kind), what_(std::move(what)), proposedBase_(std::move(proposedBase)), naming_(naming),
      jobName_(proposedBase_)
{
}

PrintJob::~PrintJob()
{
    // A job that never completed leaves no half-written file behind; the
    // pages go before their writer, the writer before its file.
    pages_.reset();
    writer_.reset();
    printer_.reset();
    partDevice_.reset();
    if (!partFile_.isEmpty())
        QFile::remove(partFile_);
}

void PrintJob::fail(const QString& reason)
{
    const QString text = QStringLiteral("The ") + what_ + QStringLiteral(" was not printed: ") + reason;
    if (kind_ == PrintJobKind::Interactive)
        dialogs().message(Title, text, MsgButtons::Ok, MsgIcon::Warning);
    else
        dialogs().notify(Title, text);
}

PrintJob::Paper PrintJob::preparePaper()
{
    const PrinterChoice& c = ReportPrinterChoice();
    if (c.toFile)
        return Paper::NotPaper;
    const QString chosen = c.printerName;
    const QString printer = chosen.isEmpty() ? QStringLiteral("the printer") : QStringLiteral("the printer ") + chosen;
    const QString down = printsystem::Unreachable();
    if (!down.isEmpty()) {
        if (kind_ == PrintJobKind::Interactive) {
            // Said before the file dialog offers a PDF in its place.
            const QString text = printer + QStringLiteral(" cannot be reached: ") + down + QStringLiteral(" The ") +
                                 what_ + QStringLiteral(" can be saved as PDF instead.");
            dialogs().message(Title, text.at(0).toUpper() + text.mid(1),
                              MsgButtons::Ok, MsgIcon::Warning);
            return Paper::NotPaper;
        }
        if (chosen.isEmpty())
            return Paper::NotPaper;
        fail(printer + QStringLiteral(" cannot be reached: ") + down);
        return Paper::Failed;
    }
    if (chosen.isEmpty() && !PrinterInstalled())
        return Paper::NotPaper;
    // Qt keeps its default printer when the chosen one cannot be set: a
    // report never goes to a printer the user did not choose.
    const bool known = !chosen.isEmpty() && printsystem::QueueExists(chosen);
    if (known)
        printer_ = PreparedPrinter(false);
    if (!chosen.isEmpty() && (!printer_ || printer_->printerName() != chosen)) {
        printer_.reset();
        const QString gone =
            printer + (known ? QStringLiteral(" cannot be opened.") : QStringLiteral(" is no longer there."));
        if (kind_ == PrintJobKind::Interactive) {
            dialogs().message(Title, QStringLiteral("The ") + what_ + QStringLiteral(" was not printed: ") + gone +
                                         QStringLiteral(" Choose the printer to print on."),
                              MsgButtons::Ok, MsgIcon::Warning);
            return Paper::ChooseAgain;
        }
        fail(gone + QStringLiteral(" Choose a printer in \"Printer setup\"."));
        return Paper::Failed;
    }
    if (!printer_)
        printer_ = PreparedPrinter(false);
    queue_ = printer_->printerName();
    if (queue_.isEmpty()) {
        fail(QStringLiteral("the print system has no default printer. Choose a printer in \"Printer setup\"."));
        return Paper::Failed;
    }
    // Qt hands its pages over without reading the answer: they are written
    // to a spool file and handed over here, one job per sheet that ends.
    spool_ = [] {
        EnglishSystemWords english;
        return std::make_unique<QTemporaryDir>();
    }();
    if (!spool_->isValid()) {
        fail(QStringLiteral("no spool file can be written: ") + spool_->errorString() + QStringLiteral("."));
        return Paper::Failed;
    }
    printer_->setDocName(jobName_);
    printer_->setOutputFileName(spool_->filePath(QStringLiteral("job.prn")));
    pages_ = std::make_unique<PrinterTarget>(*printer_);
    pages_->setPaperToTurn(kind_ == PrintJobKind::Interactive);
    pages_->setJobHandOver([this] { return handOver(); });
    return Paper::Ready;
}

bool PrintJob::handOver()
{
    // The options Qt gives a job of its own.
    const QPageLayout layout = printer_->pageLayout();
    const bool landscape = layout.orientation() == QPageLayout::Landscape;
    printsystem::Options options;
    options.emplace_back("media", layout.pageSize().key().toUtf8());
    switch (printer_->duplex()) {
    case QPrinter::DuplexNone:
        options.emplace_back("sides", "one-sided");
        break;
    case QPrinter::DuplexAuto:
        options.emplace_back("sides", landscape ? "two-sided-short-edge" : "two-sided-long-edge");
        break;
    case QPrinter::DuplexLongSide:
        options.emplace_back("sides", "two-sided-long-edge");
        break;
    case QPrinter::DuplexShortSide:
        options.emplace_back("sides", "two-sided-short-edge");
        break;
    }
    if (landscape)
        options.emplace_back("landscape", "");
    const QString file = printer_->outputFileName();
    const printsystem::Handed handed = printsystem::Submit(queue_, file, jobName_, options);
    QFile::remove(file);
    if (handed.jobId == 0) {
        refusal_ = handed.reason;
        return false;
    }
    acceptedJobs_.push_back(handed.jobId);
    return true;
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
            fail(QStringLiteral("no printer is installed and no PDF file has been chosen. Choose a printer or "
                                "a PDF file in \"Printer setup\", or print once with \"Print\"."));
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

PrinterTarget& PrintJob::target()
{
    if (!pages_) {
        printer_ = PreparedPrinter(false);
        pages_ = std::make_unique<PrinterTarget>(*printer_);
    }
    return *pages_;
}

bool PrintJob::complete()
{
    PrinterTarget& pages = target();
    pages.finish();
    // Paper counts as printed only when the print system took every sheet.
    const bool printed = pages.pagesStarted() > 0 && !pages.failed() &&
                         (!printer_ || printer_->printerState() != QPrinter::Error) &&
                         (!spool_ || !acceptedJobs_.empty());
    if (partDevice_)
        return completeFile(printed);
    if (!printed && !refusal_.isEmpty())
        fail(QStringLiteral("the printer ") + queue_ + QStringLiteral(" did not take ") +
             (acceptedJobs_.empty() ? QStringLiteral("the job \"") : QStringLiteral("the notes page of \"")) +
             jobName_ + QStringLiteral("\": ") + refusal_);
    else if (!printed)
        fail(QStringLiteral("the printer ") + (printer_ ? printer_->printerName() : QString()) +
             QStringLiteral(" could not be opened or refused the job."));
    return printed;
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
            Title,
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
                dialogs().message(Title, QStringLiteral("The ") + what_ + QStringLiteral(" was saved as ") +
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
