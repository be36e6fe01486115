#include "PrinterChoice.h"

#include "PrintJob.h"
#include "PrintNotices.h"
#include "core/State.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPageSize>
#include <QPrinter>
#include <memory>

namespace {
QString Stamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
}
}  // namespace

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

PrinterChoice& ReportPrinterChoice()
{
    static PrinterChoice choice;
    return choice;
}

namespace {
// A printer for the setup dialog as the choices of "Printer setup" describe it.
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

QPageLayout LayoutOf(const printsystem::Paper& paper)
{
    if (!paper.known())
        return QPageLayout();
    return QPageLayout(QPageSize(paper.size, QPageSize::Millimeter), QPageLayout::Portrait, paper.margins,
                       QPageLayout::Millimeter);
}
void LookForPrinters()
{
    const PrinterChoice& c = ReportPrinterChoice();
    if (!c.toFile)
        printsystem::Ask(c.printerName);
}

bool ChooseReportPrinter()
{
    PrinterChoice& c = ReportPrinterChoice();
    // The dialog asks the print system itself, with no bound of its own: it
    // opens only after the print system has answered, or could not be reached
    // at all (then it fails at once and offers the PDF file).
    const printsystem::Answer a = printsystem::AskAndWait(c.printerName);
    if (printsystem::Ending())
        return false;
    if (a.reach == printsystem::Reach::Silent) {
        dialogs().message(QStringLiteral("Printer setup"),
                          QStringLiteral("No printer can be chosen now: ") + SystemText(a) +
                              QStringLiteral(" The printer chosen so far stays."),
                          MsgButtons::Ok, MsgIcon::Warning);
        return false;
    }
    const bool noPrinter = a.reach != printsystem::Reach::Answers || (!a.anyQueue && c.printerName.isEmpty());
    const bool toFile = c.toFile || noPrinter;
    auto printer = PreparedPrinter(toFile);
    if (toFile)
        printer->setOutputFileName(!c.pdfFile.isEmpty() ? c.pdfFile
                                                        : QDir(ProposedFolder()).filePath(QStringLiteral("report.pdf")));
    // Shown with the printer's own paper, which stays the printer's when the
    // user changes nothing.
    const bool printersOwn = !c.layout.isValid() || c.toFile;
    const QPageLayout own = LayoutOf(a.paper);
    if (!toFile && printersOwn && own.isValid())
        printer->setPageLayout(own);
    const QPageSize shown = printer->pageLayout().pageSize();
    if (!dialogs().choosePrinter(printer.get()))
        return false;
    c.toFile = printer->outputFormat() == QPrinter::PdfFormat;
    if (c.toFile) {
        if (!printer->outputFileName().isEmpty())
            c.pdfFile = QFileInfo(printer->outputFileName()).absoluteFilePath();
        c.layout = printer->pageLayout();
    } else {
        c.printerName = printer->printerName();
        const QPageLayout chosen = printer->pageLayout();
        c.layout = printersOwn && chosen.pageSize().isEquivalentTo(shown) ? QPageLayout() : chosen;
    }
    LookForPrinters();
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
