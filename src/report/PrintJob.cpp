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
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>
#include <QScopedValueRollback>
#include <QTemporaryDir>
#include <map>
#include <optional>
#include <vector>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString Title = QStringLiteral("Print");
const QChar CR(13);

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

// The page of a paper as the print system measures it; invalid when unknown.
QPageLayout LayoutOf(const printsystem::Paper& paper)
{
    if (!paper.known())
        return QPageLayout();
    return QPageLayout(QPageSize(paper.size, QPageSize::Millimeter), QPageLayout::Portrait, paper.margins,
                       QPageLayout::Millimeter);
}

QString PrinterLabel(const QString& queue)
{
    return queue.isEmpty() ? QStringLiteral("the printer") : QStringLiteral("the printer ") + queue;
}

// Why the print system gave no answer, in its own words where it has them.
QString SystemText(const printsystem::Answer& a)
{
    const QString server = a.server.isEmpty() ? printsystem::Server() : a.server;
    if (a.reach == printsystem::Reach::Unreachable)
        return QStringLiteral("no connection to the print system (") + server + QStringLiteral("): ") +
               (a.error < 0 ? QStringLiteral("its name is not known") : SystemErrorText(a.error)) +
               QStringLiteral(".");
    if (a.reach == printsystem::Reach::Unreadable)
        return QStringLiteral("the print system (") + server + QStringLiteral(") ") + a.fault + QStringLiteral(".");
    if (a.reach == printsystem::Reach::NotAsked)
        return QStringLiteral("the print system (") + server +
               QStringLiteral(") has not yet answered an earlier question, so this one was not asked.");
    return QStringLiteral("the print system (") + server + QStringLiteral(") does not answer.");
}

QString Capitalized(const QString& text)
{
    return text.isEmpty() ? text : text.at(0).toUpper() + text.mid(1);
}
}  // namespace

QString NotPrintedText(const QString& cause, const QStringList& names)
{
    if (names.size() <= 1)
        return QStringLiteral("The report was not printed: ") + cause + CR + names.value(0);
    const QString head = QStringLiteral("These %1 reports were not printed: ").arg(names.size()) + cause + CR;
    if (names.size() <= ListedNames)
        return head + names.join(QStringLiteral(", "));
    return head + QStringLiteral("The first was ") + names.first() + QStringLiteral(", the last ") + names.last() +
           QStringLiteral("; the details name every one.");
}

void TellNotPrinted(const QString& cause, const QStringList& names, const QString& key)
{
    dialogs().notify(Title, NotPrintedText(cause, names), key,
                     names.size() > ListedNames ? names.join(QLatin1Char('\n')) : QString());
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

// What the print system said of each sheet of a paper job; it outlives the
// job object, since a job the program started is told when the answers come.
struct PaperSheets {
    PrintJobKind kind = PrintJobKind::Automatic;
    QString what;
    QString jobName;
    QString printer;  // the printer as known when the job started; empty: not known
    int group = 0;
    std::vector<std::optional<printsystem::Handed>> answers;
    QString spoolFailure;  // a sheet that could not be written
    bool ended = false;    // every sheet handed over
    bool told = false;
};

namespace {
QTemporaryDir& Spool()
{
    // The sheets wait here until the print system has them; a reason why the
    // folder cannot be made reads as the rest of the message does.
    static QTemporaryDir dir = [] {
        EnglishSystemWords english;
        return QTemporaryDir(QDir::tempPath() + QStringLiteral("/rk720n-spool-XXXXXX"));
    }();
    return dir;
}

printsystem::Options SheetOptions(const QString& media, const QPageLayout& layout, bool portrait)
{
    printsystem::Options options;
    // A sheet drawn before the printer's paper was known is on the writer's
    // own paper, and asks for it, rather than leave the printer to guess.
    const QPageSize drawn = layout.isValid() ? layout.pageSize() : QPageSize(QPageSize::A4);
    const QByteArray paper = !media.isEmpty() ? media.toUtf8() : drawn.key().toUtf8();
    if (!paper.isEmpty())
        options.emplace_back("media", paper);
    options.emplace_back("sides", "one-sided");
    if (!portrait)
        options.emplace_back("landscape", "");
    return options;
}

bool Answered(const PaperSheets& s)
{
    for (const auto& a : s.answers)
        if (!a)
            return false;
    return true;
}

// Why a sheet was not printed; empty when it was. `down`: the print system
// could not be reached or did not answer.
QString CauseOf(const PaperSheets& s, const std::optional<printsystem::Handed>& h, bool* down)
{
    *down = false;
    if (h && (h->jobId > 0 || h->sent))
        return QString();
    printsystem::Answer about;
    if (h)
        about = h->about;
    else
        about.reach = printsystem::Reach::Silent;  // no answer reached the window in time
    // The printer as the job names it (an instance included), so that one
    // cause reads the same whatever the print system said of its queue.
    const QString printer = !s.printer.isEmpty() ? s.printer : about.queue;
    if (about.reach != printsystem::Reach::Answers) {
        *down = true;
        // Only a report the program prints with no PDF file chosen goes to a printer not known yet.
        if (printer.isEmpty())
            return QStringLiteral("no PDF file has been chosen, and no printer can be reached: ") + SystemText(about) +
                   QStringLiteral(" Choose a printer or a PDF file in \"Printer setup\", or print once with "
                                  "\"Print\".");
        return PrinterLabel(printer) + QStringLiteral(" cannot be reached: ") + SystemText(about);
    }
    if (!h->refusal.isEmpty())
        return QStringLiteral("the printer ") + printer + QStringLiteral(" did not take the job \"") + s.jobName +
               QStringLiteral("\": ") + h->refusal;
    if (about.queue.isEmpty())
        return QStringLiteral("the print system has no default printer. Choose a printer in \"Printer setup\".");
    return PrinterLabel(printer) + QStringLiteral(" is no longer there. Choose a printer in \"Printer setup\".");
}

struct Outcome {
    bool printed = false;
    bool unconfirmed = false;  // printed: a sheet sent, and not confirmed yet
    int sheet = 0;       // the first sheet not printed
    QString cause;
    bool down = false;
};

Outcome Evaluate(const PaperSheets& s)
{
    Outcome o;
    for (size_t i = 0; i < s.answers.size(); ++i) {
        const QString cause = CauseOf(s, s.answers[i], &o.down);
        if (!cause.isEmpty()) {
            o.sheet = int(i);
            o.cause = cause;
            return o;
        }
    }
    if (!s.spoolFailure.isEmpty()) {
        o.sheet = int(s.answers.size());
        o.cause = QStringLiteral("no spool file can be written: ") + s.spoolFailure;
        return o;
    }
    o.printed = !s.answers.empty();
    for (const auto& a : s.answers)
        o.unconfirmed = o.unconfirmed || (a && a->sent);
    if (!o.printed)
        o.cause = QStringLiteral("no page was drawn.");
    return o;
}

QString WithStop(const QString& text)
{
    return text.endsWith(QLatin1Char('.')) ? text : text + QLatin1Char('.');
}

QString NotesSheetText(const PaperSheets& s, const QString& cause)
{
    return QStringLiteral("The notes sheet of the ") + s.what + QStringLiteral(" \"") + s.jobName +
           QStringLiteral("\" was not printed: ") + WithStop(cause) + QStringLiteral(" Its chart sheet was printed.");
}

// The reports the program printed by itself that did not arrive, one notice
// for each cause, updated with each further report it concerns for as long
// as it is on the screen.
std::map<QString, QStringList>& NotPrintedSeries()
{
    static std::map<QString, QStringList> series;
    return series;
}

void TellSeries(const QString& cause, const QString& name)
{
    const QString key = QStringLiteral("not printed: ") + cause;
    QStringList& names = NotPrintedSeries()[cause];
    // Closed by the user, the notice starts again with the next report.
    if (!dialogs().noticeShown(Title, key))
        names.clear();
    names.append(name);
    TellNotPrinted(cause, names, key);
}

// Tells the outcome of a job the program started, once every sheet answered.
void TellWhenAnswered(const std::shared_ptr<PaperSheets>& s)
{
    if (s->kind != PrintJobKind::Automatic || s->told || !s->ended || !Answered(*s))
        return;
    s->told = true;
    const Outcome o = Evaluate(*s);
    if (o.printed)
        return;
    if (o.sheet > 0) {
        dialogs().notify(Title, NotesSheetText(*s, o.cause));
        return;
    }
    const std::optional<printsystem::Handed>& first = s->answers.empty() ? std::nullopt : s->answers[0];
    if (first && !first->refusal.isEmpty())
        dialogs().notify(Title, QStringLiteral("The ") + s->what + QStringLiteral(" was not printed: ") + o.cause);
    else
        TellSeries(o.cause, s->jobName);
}

// A sheet sent and not confirmed by its deadline, once the print system
// said what became of it: told only when it was not taken.
void TellLate(const PaperSheets& s, const printsystem::Handed& late)
{
    if (late.jobId > 0 || late.sent)
        return;  // taken, or still not confirmed when it was followed no longer
    bool down = false;
    const QString cause = CauseOf(s, late, &down);
    if (s.kind == PrintJobKind::Automatic)
        TellSeries(cause, s.jobName);
    else
        dialogs().notify(Title, QStringLiteral("The ") + s.what + QStringLiteral(" \"") + s.jobName +
                                    QStringLiteral("\" sent to the printer was not printed: ") + cause);
}

// Hands an ended sheet over; false when no sheet may follow it.
bool HandSheet(const std::shared_ptr<PaperSheets>& s, const QString& queue, const QString& media,
               const QPageLayout& layout, const QString& file, bool portrait, bool written)
{
    if (!written || !EndsLikeAPdf(file)) {
        QFile::remove(file);
        s->spoolFailure = QStringLiteral("the sheet was not written to its end in ") +
                          QDir::toNativeSeparators(Spool().path()) + QStringLiteral(".");
        return false;
    }
    const size_t index = s->answers.size();
    s->answers.emplace_back();
    printsystem::Hand(
        printsystem::Sheet{queue, file, s->jobName, SheetOptions(media, layout, portrait), s->group},
        [s, index](const printsystem::Handed& h) {
            s->answers[index] = h;
            TellWhenAnswered(s);
        },
        [s](const printsystem::Handed& late) { TellLate(*s, late); });
    return true;
}

bool WaitForAnswers(const PaperSheets& s, size_t count)
{
    return printsystem::WaitWithEvents(
        [&] {
            if (s.answers.size() < count)
                return false;
            for (size_t i = 0; i < count; ++i)
                if (!s.answers[i])
                    return false;
            return true;
        },
        printsystem::AnswerTimeMs + printsystem::DeliveryMs);
}
}  // namespace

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
    paper_.reset();
    writer_.reset();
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
            // Said before the file dialog offers a PDF in its place.
            dialogs().message(Title,
                              Capitalized(PrinterLabel(printer) + QStringLiteral(" cannot be reached: ") +
                                          SystemText(a)) +
                                  QStringLiteral(" The ") + what_ + QStringLiteral(" can be saved as PDF instead."),
                              MsgButtons::Ok, MsgIcon::Warning);
            return Paper::NotPaper;
        }
        if (!chosen.isEmpty() && !a.queueExists) {
            dialogs().message(Title, QStringLiteral("The ") + what_ + QStringLiteral(" was not printed: ") +
                                         PrinterLabel(chosen) +
                                         QStringLiteral(" is no longer there. Choose the printer to print on."),
                              MsgButtons::Ok, MsgIcon::Warning);
            return Paper::ChooseAgain;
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
        const auto it = known.papers.find(printer.section(QLatin1Char('/'), 0, 0));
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
    sheets_->group = printsystem::NewGroup();
    const std::shared_ptr<PaperSheets> sheets = sheets_;
    const QString folder = Spool().path();
    paper_ = std::make_unique<PaperTarget>(
        layout, jobName_,
        [folder, sheets](int n) {
            return QDir(folder).filePath(QStringLiteral("sheet-%1-%2.pdf").arg(sheets->group).arg(n));
        },
        [sheets, queue, media, layout](const QString& file, bool portrait, bool written) {
            return HandSheet(sheets, queue, media, layout, file, portrait, written);
        });
    // Only a user at a printer has a sheet to turn, once the one before is out.
    if (kind_ == PrintJobKind::Interactive)
        paper_->setSheetTaken([sheets] {
            return WaitForAnswers(*sheets, 1) && sheets->answers[0]->jobId > 0;
        });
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
        TellWhenAnswered(sheets_);
        if (!sheets_->answers.empty())
            return true;  // handed over; what the print system says is told when it says it
    } else {
        // The user waits for the answer, a few seconds at most.
        WaitForAnswers(*sheets_, sheets_->answers.size());
        sheets_->told = true;
        if (printsystem::Ending())
            return false;
    }
    const Outcome o = Evaluate(*sheets_);
    if (o.printed) {
        if (o.unconfirmed && kind_ == PrintJobKind::Interactive)
            dialogs().message(Title,
                              QStringLiteral("The ") + what_ + QStringLiteral(" was sent to ") +
                                  PrinterLabel(sheets_->printer) +
                                  QStringLiteral("; the print system has not confirmed it yet. Should it refuse or "
                                                 "lose it, a notice will say so."),
                              MsgButtons::Ok, MsgIcon::Information);
        return true;
    }
    if (o.sheet > 0) {
        dialogs().message(Title, NotesSheetText(*sheets_, o.cause), MsgButtons::Ok, MsgIcon::Warning);
        return false;
    }
    if (o.down && kind_ == PrintJobKind::Interactive) {
        dialogs().message(Title, Capitalized(o.cause) + QStringLiteral(" The ") + what_ +
                                     QStringLiteral(" can be saved as PDF instead."),
                          MsgButtons::Ok, MsgIcon::Warning);
        offerPdf_ = true;
        return false;
    }
    if (kind_ == PrintJobKind::Automatic)
        sheets_->told = true;
    fail(o.cause);
    return false;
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
