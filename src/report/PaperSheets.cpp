#include "PaperSheets.h"

#include "PdfPartFile.h"
#include "PrintNotices.h"
#include "platform/Dialogs.h"
#include "platform/SystemError.h"

#include <QDir>
#include <QFile>
#include <QPageSize>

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
// Every paper job handed over, for as long as it is not settled.
std::vector<std::weak_ptr<PaperSheets>>& Handed()
{
    static std::vector<std::weak_ptr<PaperSheets>> jobs;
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

bool Answered(const PaperSheets& s)
{
    for (const auto& a : s.answers)
        if (!a)
            return false;
    return true;
}

// Why a sheet was not printed; empty when it was, or may be. `down`: the
// print system could not be reached or did not answer. `unsure`: it was
// handed over whole and the print system went away or ended the connection
// before it said what became of it, so it may have it.
// `named`: the words around it name the job already.
QString CauseOf(const PaperSheets& s, const printsystem::Handed& h, bool* down, bool* unsure, bool named = false)
{
    *down = false;
    *unsure = false;
    if (h.taken() || h.sent)
        return QString();
    const printsystem::Answer& about = h.about;
    // The printer as the job names it (an instance included), so that one
    // cause reads the same whatever the print system said of its queue.
    const QString printer = !s.printer.isEmpty() ? s.printer : about.queue;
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

Outcome Evaluate(const PaperSheets& s)
{
    Outcome o;
    for (size_t i = 0; i < s.answers.size(); ++i) {
        // Not answered yet: the sheet waits behind what the print system was given before.
        if (!s.answers[i])
            continue;
        const QString cause = CauseOf(s, *s.answers[i], &o.down, &o.unsure);
        if (!cause.isEmpty()) {
            o.sheet = int(i);
            o.cause = cause;
            o.chartUnconfirmed = i > 0 && (!s.answers[0] || !s.answers[0]->taken());
            return o;
        }
    }
    if (!s.spoolFailure.isEmpty()) {
        o.sheet = int(s.answers.size());
        o.cause = QStringLiteral("no spool file can be written: ") + s.spoolFailure;
        o.chartUnconfirmed = o.sheet > 0 && (!s.answers[0] || !s.answers[0]->taken());
        return o;
    }
    o.printed = !s.answers.empty();
    for (const auto& a : s.answers) {
        o.waiting = o.waiting || !a;
        o.unconfirmed = o.unconfirmed || !a || a->sent;
        o.unfollowed = o.unfollowed || (a && a->sent && !a->followed);
    }
    if (!o.printed)
        o.cause = QStringLiteral("no page was drawn.");
    return o;
}

void TellWhenAnswered(const std::shared_ptr<PaperSheets>& s)
{
    // A job a late answer named is not named again.
    if (s->kind != PrintJobKind::Automatic || s->told || s->namedLate || !s->ended || !Answered(*s))
        return;
    s->told = true;
    const Outcome o = Evaluate(*s);
    if (o.printed)
        return;
    if (o.sheet > 0) {
        dialogs().notify(PrintTitle, NotesSheetText(s->what, s->jobName, o.cause, o.unsure, o.chartUnconfirmed));
        return;
    }
    TellSeries(o.cause, s->jobName, o.unsure);
}

namespace {
// What became of a sheet once the print system said it after the job had
// been told (a sheet sent and not confirmed by its deadline, or one that
// waited behind others while the user was told): told only when it was not
// printed or may not be, and once for the job, whichever of its sheets it is.
// `sent`: the job was told as sent to the printer.
void TellLate(PaperSheets& s, const printsystem::Handed& late, bool sent)
{
    if (late.taken() || late.sent || s.namedLate)
        return;  // taken, or still not confirmed when it was followed no longer: it may be printed
    s.namedLate = true;
    bool down = false, unsure = false;
    const QString cause = CauseOf(s, late, &down, &unsure, true);
    if (s.kind == PrintJobKind::Automatic)
        TellSeries(cause, s.jobName, unsure);
    else
        dialogs().notify(PrintTitle, QStringLiteral("The ") + s.what + QStringLiteral(" \"") + s.jobName +
                                         (sent ? QStringLiteral("\" sent to the printer") : QStringLiteral("\"")) +
                                         (unsure ? QStringLiteral(" may not have been printed: ")
                                                 : QStringLiteral(" was not printed: ")) +
                                         cause);
}

}  // namespace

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
    if (index == 0)
        Handed().push_back(s);
    s->answers.emplace_back();
    printsystem::Hand(
        printsystem::Sheet{queue, file, s->jobName, SheetOptions(media, layout, portrait), s->group},
        [s, index](const printsystem::Handed& h) {
            // Its late answer may have come the moment before: it holds.
            const bool lateFirst = s->answers[index].has_value();
            if (!lateFirst) {
                s->answers[index] = h;
                if (h.sent && h.followed)
                    ++s->followedOpen;
            }
            // A print the user was told of before this answer came.
            if (s->kind == PrintJobKind::Interactive && s->told)
                TellLate(*s, *s->answers[index], false);
            else
                TellWhenAnswered(s);
        },
        [s, index](const printsystem::Handed& late) {
            if (s->answers[index])
                --s->followedOpen;
            // What became of it, for whoever looks at the job again (a close).
            s->answers[index] = late;
            TellLate(*s, late, true);
        });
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

bool ChartSheetGoes(const PaperSheets& s)
{
    // A sheet sent and not confirmed yet is no failure, nor one still waiting
    // to be handed over: the user turns the paper, and the notes sheet follows.
    WaitForAnswers(s, 1);
    if (s.answers.empty())
        return false;
    const auto& chart = s.answers[0];
    return !chart || chart->taken() || chart->sent;
}

bool Settled(const PaperSheets& s)
{
    return Answered(s) && s.followedOpen == 0;
}

std::vector<std::shared_ptr<PaperSheets>> UnsettledSheets()
{
    std::vector<std::shared_ptr<PaperSheets>> open;
    auto& jobs = Handed();
    for (auto it = jobs.begin(); it != jobs.end();) {
        const std::shared_ptr<PaperSheets> s = it->lock();
        if (!s || Settled(*s)) {
            it = jobs.erase(it);
        } else {
            open.push_back(s);
            ++it;
        }
    }
    return open;
}
