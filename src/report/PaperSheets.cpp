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
// `named`: the words around it name the job already.
QString CauseOf(const PaperSheets& s, const std::optional<printsystem::Handed>& h, bool* down, bool named = false)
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
    // A report printed by itself is named in its notice's list: its cause
    // names no job, so that a printer refusing every store is one notice.
    // Nor does it where the words around it name the job.
    if (!h->refusal.isEmpty() && (s.kind == PrintJobKind::Automatic || named))
        return QStringLiteral("the printer ") + printer + QStringLiteral(" did not take the job: ") + h->refusal;
    if (!h->refusal.isEmpty())
        return QStringLiteral("the printer ") + printer + QStringLiteral(" did not take the job \"") + s.jobName +
               QStringLiteral("\": ") + h->refusal;
    if (about.queue.isEmpty())
        return QStringLiteral("the print system has no default printer. Choose a printer in \"Printer setup\".");
    return PrinterLabel(printer) + QStringLiteral(" is no longer there. Choose a printer in \"Printer setup\".");
}

}  // namespace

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
    for (const auto& a : s.answers) {
        o.unconfirmed = o.unconfirmed || (a && a->sent);
        o.unfollowed = o.unfollowed || (a && a->sent && !a->followed);
    }
    if (!o.printed)
        o.cause = QStringLiteral("no page was drawn.");
    return o;
}

void TellWhenAnswered(const std::shared_ptr<PaperSheets>& s)
{
    if (s->kind != PrintJobKind::Automatic || s->told || !s->ended || !Answered(*s))
        return;
    s->told = true;
    const Outcome o = Evaluate(*s);
    if (o.printed)
        return;
    if (o.sheet > 0) {
        dialogs().notify(PrintTitle, NotesSheetText(s->what, s->jobName, o.cause));
        return;
    }
    TellSeries(o.cause, s->jobName);
}

namespace {
// A sheet sent and not confirmed by its deadline, once the print system
// said what became of it: told only when it was not taken, and once for
// the job, whichever of its sheets is refused.
void TellLate(PaperSheets& s, const printsystem::Handed& late)
{
    if (late.jobId > 0 || late.sent || s.namedLate)
        return;  // taken, or still not confirmed when it was followed no longer
    s.namedLate = true;
    bool down = false;
    const QString cause = CauseOf(s, late, &down, true);
    if (s.kind == PrintJobKind::Automatic)
        TellSeries(cause, s.jobName);
    else
        dialogs().notify(PrintTitle, QStringLiteral("The ") + s.what + QStringLiteral(" \"") + s.jobName +
                                    QStringLiteral("\" sent to the printer was not printed: ") + cause);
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
