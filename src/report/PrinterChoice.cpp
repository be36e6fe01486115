#include "PrinterChoice.h"

#include "PrintJob.h"
#include "PrintNotices.h"
#include "Report.h"
#include "core/State.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPageSize>
#include <QScopeGuard>
#include <QPdfWriter>
#include <algorithm>
#include <memory>
#include <optional>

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

namespace {
// The papers offered besides the printer's own: names every print system
// takes for a job's paper.
const QPageSize::PageSizeId OfferedPapers[] = {QPageSize::A4, QPageSize::Letter, QPageSize::A3, QPageSize::A5,
                                               QPageSize::Legal};

// The page of a paper chosen by name: the margins of the printer's own paper
// where it is known (what the printer cannot print on), else a PDF's.
QPageLayout ChosenLayout(const QString& key, const printsystem::Paper& own, bool toFile)
{
    QPageSize size;
    for (const QPageSize::PageSizeId id : OfferedPapers)
        if (QPageSize(id).key() == key)
            size = QPageSize(id);
    const QPageLayout previous = ReportPrinterChoice().layout;
    if (!size.isValid() && previous.isValid() && previous.pageSize().key() == key)
        size = previous.pageSize();
    if (!size.isValid())
        return QPageLayout();
    if (!toFile && own.known())
        return QPageLayout(size, QPageLayout::Portrait, own.margins, QPageLayout::Millimeter);
    QPageLayout pdf = QPdfWriter(QString()).pageLayout();
    pdf.setPageSize(size);
    return pdf;
}
}  // namespace

bool ChooseReportPrinter()
{
    // A second "Printer setup" while the first waits for the print system
    // (the menu answers then) would open a chooser inside the other.
    static bool choosing = false;
    if (choosing)
        return false;
    choosing = true;
    const auto done = qScopeGuard([] { choosing = false; });
    const UserPrintRuns runs;
    PrinterChoice& c = ReportPrinterChoice();
    // Both questions go to the print thread at once, each with its deadline;
    // the chooser then opens from their answers and asks nothing itself, so
    // a print system that falls silent now holds nothing up.
    auto answer = std::make_shared<std::optional<printsystem::Answer>>();
    auto printers = std::make_shared<std::optional<printsystem::Printers>>();
    printsystem::Ask(c.printerName, [answer](const printsystem::Answer& a) { *answer = a; });
    printsystem::AskPrinters([printers](const printsystem::Printers& p) { *printers = p; });
    printsystem::WaitWithEvents([&] { return answer->has_value() && printers->has_value(); },
                                printsystem::CurrentLengths().windowWaitMs());
    // The window closed meanwhile: nothing to choose, the choice stays.
    if (printsystem::Ending() || EndAwaitsUserPrint())
        return false;
    printsystem::Answer a;
    if (answer->has_value()) {
        a = **answer;
    } else {
        a.server = printsystem::Server();
        a.queue = c.printerName;
        a.reach = printsystem::Reach::Silent;
    }
    if (a.reach == printsystem::Reach::Silent || a.reach == printsystem::Reach::NotAsked) {
        a.reach = printsystem::Reach::Silent;
        dialogs().message(QStringLiteral("Printer setup"),
                          QStringLiteral("No printer can be chosen now: ") + SystemText(a) +
                              QStringLiteral(" The printer chosen so far stays."),
                          MsgButtons::Ok, MsgIcon::Warning);
        return false;
    }
    // Answered, or out of reach (its answer says why at once): a print system
    // out of reach still leaves the file and the paper to choose, and what
    // it named before.
    const bool reached = a.reach == printsystem::Reach::Answers;
    const printsystem::Knowledge& known = printsystem::Known();
    PrinterOffer offer;
    const auto add = [&offer](const QString& queue) {
        if (!queue.isEmpty() && std::find(offer.printers.begin(), offer.printers.end(), queue) == offer.printers.end())
            offer.printers.push_back(queue);
    };
    const auto addNote = [&offer](const QString& note) {
        offer.note += (offer.note.isEmpty() ? QString() : QStringLiteral(" ")) + note;
    };
    if (reached && printers->has_value() && (*printers)->about.reach == printsystem::Reach::Answers) {
        for (const QString& q : (*printers)->queues)
            add(q);
    } else {
        // The list was not given now: the one last given stands in.
        for (const QString& q : known.queues)
            add(q);
        if (reached)
            addNote(QStringLiteral("The print system did not name its printers now") +
                    (known.queuesKnown ? QStringLiteral(": these are the ones it named before.")
                                       : QStringLiteral(": only those known so far are offered.")));
    }
    const QString defaultQueue = reached ? a.defaultQueue : known.defaultQueue;
    add(defaultQueue);
    // The printer chosen so far stays chosen unless the print system said it is gone.
    const bool chosenStays = !c.printerName.isEmpty() && (a.queueExists || !reached);
    if (chosenStays)
        add(c.printerName);
    // A print system never seen named nothing: the list holds only the PDF,
    // which is shown chosen but taken only when a file is picked.
    if (!reached && offer.printers.empty())
        addNote(Capitalized(SystemText(a)) + QStringLiteral(" It has named no printer so far: a PDF file can be "
                                                            "chosen with \"File...\"; otherwise reports go where "
                                                            "they went before."));
    else if (!reached)
        addNote(Capitalized(SystemText(a)) + QStringLiteral(" The printers it named before are offered; the printer "
                                                            "chosen so far stays unless another is chosen."));
    // Else another one is shown chosen: OK would change the printer
    // without the user knowing why. Told so, OK takes the one shown.
    const bool chosenGone = reached && !c.printerName.isEmpty() && !a.queueExists && !c.toFile;
    if (chosenGone)
        addNote(Capitalized(PrinterLabel(c.printerName)) + QStringLiteral(" chosen so far is no longer there."));
    const bool noPrinter = offer.printers.empty();
    offer.toFile = c.toFile || noPrinter;
    offer.printer = chosenStays               ? c.printerName
                    : !defaultQueue.isEmpty() ? defaultQueue
                    : !noPrinter              ? offer.printers.front()
                                              : QString();
    // The file "Print" would propose, unless one was chosen.
    offer.pdfFile =
        !c.pdfFile.isEmpty() ? c.pdfFile : UniquePdfPath(ProposedFolder(), ProposedReportName());
    for (const QPageSize::PageSizeId id : OfferedPapers)
        offer.papers << QPageSize(id).key();
    if (c.layout.isValid()) {
        // A paper chosen before stays offered, and shown.
        offer.paper = c.layout.pageSize().key();
        if (!offer.papers.contains(offer.paper))
            offer.papers << offer.paper;
    }
    const PrinterOffer offered = offer;
    if (!dialogs().choosePrinter(offer))
        return false;

    // A printer accepted among those the print system names now is the one
    // chosen, the default one shown included: a default changed later, or a
    // printer gone, never takes the report elsewhere unasked. Out of reach,
    // OK changes only what the user changed there (and a printer gone for
    // the one shown).
    const bool targetChanged = chosenGone || offer.toFile != offered.toFile ||
                               (!offer.toFile && (offer.printer != offered.printer || reached));
    if (targetChanged) {
        c.toFile = offer.toFile || offer.printer.isEmpty();
        if (!c.toFile)
            c.printerName = offer.printer;
    }
    // A file chosen there is what the user prints to.
    if (offer.toFile && (targetChanged || offer.pdfFile != offered.pdfFile) && !offer.pdfFile.trimmed().isEmpty()) {
        c.pdfFile = QFileInfo(offer.pdfFile).absoluteFilePath();
        c.toFile = true;
    }
    if (offer.paper != offered.paper || (targetChanged && c.layout.isValid())) {
        // The printer's own paper stays the printer's, whichever it is.
        const QString key = offer.paper != offered.paper ? offer.paper : c.layout.pageSize().key();
        auto own = known.papers.find(c.printerName);
        if (own == known.papers.end())
            own = known.papers.find(printsystem::QueueOf(c.printerName));
        c.layout = key.isEmpty() ? QPageLayout()
                                 : ChosenLayout(key, own != known.papers.end() ? own->second : printsystem::Paper(),
                                                c.toFile);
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
