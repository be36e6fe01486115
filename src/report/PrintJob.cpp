#include "PrintJob.h"

#include "ReportSurface.h"
#include "core/State.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <cstdio>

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

PrintJob::PrintJob(PrintJobKind kind, QString what, QString proposedBase)
    : kind_(kind), what_(std::move(what)), proposedBase_(std::move(proposedBase))
{
}

PrintJob::~PrintJob()
{
    // A job that never completed leaves no half-written file behind.
    printer_.reset();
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

bool PrintJob::prepare()
{
    const bool toFile = PrintsToFile();
    printer_ = PreparedPrinter(toFile);
    if (!toFile)
        return true;

    PrinterChoice& c = ReportPrinterChoice();
    if (kind_ == PrintJobKind::Interactive) {
        FileDialogSpec spec;
        spec.title = QStringLiteral("Save the ") + what_ + QStringLiteral(" as PDF");
        spec.filter = QStringLiteral("PDF (*.pdf)");
        spec.defaultSuffix = QStringLiteral("pdf");
        spec.mustExist = false;
        // The file chosen in "Printer setup" while it is still unwritten,
        // otherwise a new name, so that accepting never replaces a file.
        spec.initialPath = !c.pdfFile.isEmpty() && !QFileInfo::exists(c.pdfFile)
                               ? c.pdfFile
                               : UniquePdfPath(ProposedFolder(), proposedBase_);
        const auto chosen = dialogs().saveFile(spec);
        if (!chosen || chosen->trimmed().isEmpty())
            return false;  // the user cancelled: nothing to tell
        target_ = QFileInfo(*chosen).absoluteFilePath();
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
    // A file of its own (not a temporary file, whose rights only its owner has).
    QFile part;
    for (int n = 1; n < 1000 && !part.isOpen(); ++n) {
        part.setFileName(info.absoluteDir().filePath(QStringLiteral(".") + info.completeBaseName() +
                                                     QStringLiteral("-%1.part").arg(n)));
        if (!part.open(QIODevice::WriteOnly | QIODevice::NewOnly) && !QFileInfo::exists(part.fileName()))
            break;
    }
    if (!part.isOpen()) {
        fail(QStringLiteral("the file ") + QDir::toNativeSeparators(target_) + QStringLiteral(" cannot be written (") +
             part.errorString() + QStringLiteral(")."));
        return false;
    }
    partFile_ = part.fileName();
    part.close();
    printer_->setOutputFileName(partFile_);
    return true;
}

QPrinter& PrintJob::printer()
{
    if (!printer_)
        printer_ = PreparedPrinter(false);
    return *printer_;
}

bool PrintJob::complete(const PrinterTarget& target)
{
    const bool printed = target.pagesStarted() > 0 && !target.failed() && printer_ &&
                         printer_->printerState() != QPrinter::Error;
    if (partFile_.isEmpty()) {
        if (!printed)
            fail(QStringLiteral("the printer ") + (printer_ ? printer_->printerName() : QString()) +
                 QStringLiteral(" could not be opened or refused the job."));
        return printed;
    }

    printer_.reset();  // the file is closed with its printer
    const QString part = partFile_;
    if (!printed || QFileInfo(part).size() == 0) {
        fail(QStringLiteral("the file ") + QDir::toNativeSeparators(target_) +
             QStringLiteral(" could not be written."));
        return false;
    }
    bool moved = false;
    if (kind_ == PrintJobKind::Interactive) {
        // The file the user named in the save dialog, which asked before replacing it.
        moved = std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target_).constData()) == 0;
    } else {
        // Never over an existing file.
        moved = QFile::rename(part, target_);
        if (!moved && QFileInfo::exists(target_)) {
            target_ = AutomaticPdfPath(ReportPrinterChoice().pdfFile);
            moved = QFile::rename(part, target_);
        }
    }
    if (!moved) {
        fail(QStringLiteral("the file ") + QDir::toNativeSeparators(target_) +
             QStringLiteral(" could not be put in place."));
        return false;
    }
    partFile_.clear();
    if (kind_ == PrintJobKind::Interactive)
        ReportPrinterChoice().pdfFile = target_;  // automatic jobs write beside it
    return true;
}
