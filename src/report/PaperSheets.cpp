#include "PaperSheets.h"

#include "PdfPartFile.h"
#include "PrintNotices.h"
#include "platform/Dialogs.h"
#include "platform/SystemError.h"

#include <QDir>
#include <QFile>
#include <QPageSize>
#include <algorithm>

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

namespace {
// The paper jobs whose outcome may still be open, for as long as it is.
std::vector<std::shared_ptr<PaperSheets>>& Jobs()
{
    static std::vector<std::shared_ptr<PaperSheets>> jobs;
    return jobs;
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

bool Failed(SheetState state)
{
    return state == SheetState::NotPrinted || state == SheetState::MayNotBe || state == SheetState::Unconfirmed;
}

bool AllEnded(const PaperSheets& s)
{
    for (const SheetRecord& r : s.sheets)
        if (!Ended(r.state))
            return false;
    return !s.sheets.empty();
}

// Why a sheet was not printed; empty when it was. `down`: the print system
// could not be reached or did not answer. `unsure`: it was handed over
// whole and the print system went away, ended the connection or never
// confirmed it, so it may have it.
// `named`: the words around it name the job already.
QString CauseOf(const PaperSheets& s, const printsystem::Handed& h, bool* down, bool* unsure, bool named = false)
{
    *down = false;
    *unsure = false;
    if (h.taken())
        return QString();
    const printsystem::Answer& about = h.about;
    // The printer as the job names it (an instance included), so that one
    // cause reads the same whatever the print system said of its queue.
    const QString printer = !s.printer.isEmpty() ? s.printer : about.queue;
    if (h.sent) {
        // Whole with the print system, and no word of it by the end of its follow.
        *unsure = true;
        const QString server = about.server.isEmpty() ? printsystem::Server() : about.server;
        return QStringLiteral("the print system (") + server + QStringLiteral(") received the job for ") +
               PrinterLabel(printer) +
               QStringLiteral(" but never confirmed it. Look at the printer, and print it again if it is missing.");
    }
    if (h.lost) {
        *unsure = true;
        const QString server = about.server.isEmpty() ? printsystem::Server() : about.server;
        const QString what = about.reach == printsystem::Reach::Unreadable ? about.fault : QStringLiteral("went away");
        return QStringLiteral("the print system (") + server + QStringLiteral(") ") + what +
               QStringLiteral(" after the job for ") + PrinterLabel(printer) +
               QStringLiteral(" was handed to it. Look at the printer, and print it again if it is missing.");
    }
    if (about.reach != printsystem::Reach::Answers) {
        *down = true;
        // Only a report the program prints with no PDF file chosen goes to a printer not known yet.
        if (printer.isEmpty())
            return QStringLiteral("no PDF file has been chosen, and no printer can be reached: ") + SystemText(about) +
                   QStringLiteral(" Choose a printer or a PDF file in \"Printer setup\", or print once with "
                                  "\"Print\".");
        return PrinterLabel(printer) + QStringLiteral(" cannot be reached: ") + SystemText(about);
    }
    // A report printed by itself is named in its notice's list: its cause
    // names no job, so that a printer refusing every store is one notice.
    // Nor does it where the words around it name the job.
    if (!h.refusal.isEmpty() && (s.kind == PrintJobKind::Automatic || named))
        return QStringLiteral("the printer ") + printer + QStringLiteral(" did not take the job: ") + h.refusal;
    if (!h.refusal.isEmpty())
        return QStringLiteral("the printer ") + printer + QStringLiteral(" did not take the job \"") + s.jobName +
               QStringLiteral("\": ") + h.refusal;
    if (about.queue.isEmpty())
        return QStringLiteral("the print system has no default printer. Choose a printer in \"Printer setup\".");
    // Said only when the print system said the queue is not there.
    return PrinterLabel(printer) + QStringLiteral(" is no longer there. Choose a printer in \"Printer setup\".");
}

}  // namespace

bool Ended(SheetState state)
{
    return state != SheetState::Waiting && state != SheetState::Sent;
}

SheetState StateOf(const printsystem::Handed& h, bool late)
{
    if (h.taken())
        return SheetState::Printed;
    if (h.sent)
        return late || !h.followed ? SheetState::Unconfirmed : SheetState::Sent;
    if (h.lost)
        return SheetState::MayNotBe;
    return SheetState::NotPrinted;
}

Outcome Evaluate(const PaperSheets& s)
{
    Outcome o;
    const auto chartUnconfirmed = [&](size_t i) {
        return i > 0 && s.sheets[0].state != SheetState::Printed;
    };
    for (size_t i = 0; i < s.sheets.size(); ++i) {
        const SheetRecord& r = s.sheets[i];
        if (!Failed(r.state) || !r.handed)
            continue;
        o.sheet = int(i);
        o.cause = CauseOf(s, *r.handed, &o.down, &o.unsure);
        o.chartUnconfirmed = chartUnconfirmed(i);
        return o;
    }
    if (!s.spoolFailure.isEmpty() || !s.leftOut.isEmpty()) {
        o.sheet = int(s.sheets.size());
        o.cause = !s.spoolFailure.isEmpty() ? QStringLiteral("no spool file can be written: ") + s.spoolFailure
                                            : s.leftOut;
        o.chartUnconfirmed = chartUnconfirmed(s.sheets.size());
        return o;
    }
    o.printed = !s.sheets.empty();
    for (const SheetRecord& r : s.sheets) {
        o.waiting = o.waiting || r.state == SheetState::Waiting;
        o.unconfirmed = o.unconfirmed || r.state != SheetState::Printed;
    }
    if (!o.printed)
        o.cause = QStringLiteral("no page was drawn.");
    return o;
}

void TellWhatBecameOf(const std::shared_ptr<PaperSheets>& s)
{
    if (s->named || s->atClose || !s->ended || s->sheets.empty())
        return;
    // The print the user waits for says it itself; after that, a notice.
    if (s->kind == PrintJobKind::Interactive && !s->told)
        return;
    // Told once every sheet has its end: a notes sheet that failed while its
    // chart sheet is still open is not yet all there is to say.
    if (!AllEnded(*s))
        return;
    s->named = true;
    const Outcome o = Evaluate(*s);
    if (o.printed)
        return;
    // The print the user waited for said it already: a sheet not written, or
    // the one its message named while the sheet before it was still open.
    const bool unwritten = size_t(o.sheet) >= s->sheets.size();
    if ((unwritten && s->kind == PrintJobKind::Interactive) || (!unwritten && s->sheets[size_t(o.sheet)].named))
        return;
    if (o.sheet > 0) {
        dialogs().notify(PrintTitle, NotesSheetText(s->what, s->jobName, o.cause, o.unsure, o.chartUnconfirmed));
        return;
    }
    if (s->kind == PrintJobKind::Automatic) {
        TellSeries(o.cause, s->jobName, o.unsure, s->group);
        return;
    }
    const SheetRecord& r = s->sheets[size_t(o.sheet)];
    bool down = false, unsure = false;
    const QString cause = CauseOf(*s, *r.handed, &down, &unsure, true);
    dialogs().notify(PrintTitle, QStringLiteral("The ") + s->what + QStringLiteral(" \"") + s->jobName +
                                     (r.wasSent ? QStringLiteral("\" sent to the printer") : QStringLiteral("\"")) +
                                     (unsure ? QStringLiteral(" may not have been printed: ")
                                             : QStringLiteral(" was not printed: ")) +
                                     cause);
}

bool HandSheet(const std::shared_ptr<PaperSheets>& s, const QString& queue, const QString& media,
               const QPageLayout& layout, const QString& file, bool portrait, bool written, bool queuePaper)
{
    if (!written || !EndsLikeAPdf(file)) {
        QFile::remove(file);
        s->spoolFailure = QStringLiteral("the sheet was not written to its end in ") +
                          QDir::toNativeSeparators(Spool().path()) + QStringLiteral(".");
        return false;
    }
    const size_t index = s->sheets.size();
    if (index == 0) {
        OpenPrints();  // what is settled is let go
        Jobs().push_back(s);
    }
    s->sheets.emplace_back();
    printsystem::Hand(
        printsystem::Sheet{queue, file, s->jobName, SheetOptions(media, layout, portrait), s->group, queuePaper},
        [s, index](const printsystem::Handed& h) { SheetAnswered(s, index, h, false); },
        [s, index](const printsystem::Handed& late) { SheetAnswered(s, index, late, true); },
        [s, index] {
            SheetRecord& r = s->sheets[index];
            if (r.state == SheetState::Waiting)
                r.state = SheetState::Sent;
        });
    return true;
}

void SheetAnswered(const std::shared_ptr<PaperSheets>& s, size_t index, const printsystem::Handed& h, bool late)
{
    SheetRecord& r = s->sheets[index];
    if (late) {
        r.handed = h;
        r.state = StateOf(h, true);
        r.final = true;
    } else if (!r.final) {
        // Its late answer may have come the moment before: that holds.
        r.handed = h;
        r.state = StateOf(h, false);
        r.wasSent = r.wasSent || h.sent;
    }
    TellWhatBecameOf(s);
}

bool WaitForAnswers(const PaperSheets& s, size_t count)
{
    return printsystem::WaitWithEvents(
        [&] {
            // The window closed: what is not known yet is left to the close.
            if (EndAwaitsUserPrint())
                return true;
            if (s.sheets.size() < count)
                return false;
            for (size_t i = 0; i < count; ++i)
                if (!s.sheets[i].handed)
                    return false;
            return true;
        },
        printsystem::CurrentLengths().windowWaitMs());
}

bool ChartSheetGoes(PaperSheets& s)
{
    // A sheet sent and not confirmed (yet) is no failure the user at the
    // printer cannot see, nor one still waiting to be handed over: the user
    // turns the paper, and the notes sheet follows.
    WaitForAnswers(s, 1);
    const bool goes = !s.sheets.empty() && s.sheets[0].state != SheetState::NotPrinted &&
                      s.sheets[0].state != SheetState::MayNotBe;
    // Nobody is asked to turn the paper of a program that ends.
    if (goes && EndAwaitsUserPrint()) {
        s.leftOut = QStringLiteral("the window was closed before the paper was turned.");
        return false;
    }
    return goes;
}

bool NotHandedOver(const PaperSheets& s)
{
    for (const SheetRecord& r : s.sheets)
        if (r.state == SheetState::Waiting)
            return true;
    return false;
}

bool Open(const PaperSheets& s)
{
    if (s.named)
        return false;
    for (const SheetRecord& r : s.sheets)
        if (r.state == SheetState::Waiting || r.state == SheetState::Sent)
            return true;
    return false;
}

std::vector<std::shared_ptr<PaperSheets>> OpenPrints()
{
    auto& jobs = Jobs();
    jobs.erase(std::remove_if(jobs.begin(), jobs.end(), [](const auto& s) { return !Open(*s); }), jobs.end());
    return jobs;
}
