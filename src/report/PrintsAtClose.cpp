#include "PrintsAtClose.h"

#include "PaperSheets.h"
#include "PrintNotices.h"
#include "platform/Dialogs.h"
#include "print/PrintSystem.h"

#include <QScopeGuard>
#include <QStringList>
#include <algorithm>
#include <map>
#include <vector>

static_assert(MostCloseWaitMs == printsystem::FollowMs + printsystem::AnswerTimeMs, "the close waits as long as a sheet may");

namespace {
const QChar CR(13);
const QString ExitTitle = QStringLiteral("Exit Program");

// A few names in the text, beyond that the count with the first and the last.
QString Named(const QStringList& names)
{
    if (names.size() <= ListedNames)
        return names.join(QStringLiteral(", "));
    return QStringLiteral("%1 reports, the first %2, the last %3").arg(names.size()).arg(names.first(), names.last());
}

// The name of a report as the close tells it: a report whose chart sheet the
// print system has and whose notes sheet it has not is named with that sheet.
QString LabelOf(const PaperSheets& s)
{
    if (NotHandedOver(s) && !s.sheets.empty() && s.sheets[0].state != SheetState::Waiting)
        return s.jobName + QStringLiteral(" (its notes sheet)");
    return s.jobName;
}

// The reports the close named, by what is known of each now: every one in
// exactly one list.
struct Standing {
    QStringList unconfirmed;  // the print system has them and has not answered for them
    QStringList waiting;      // the print system does not have them yet
    // Not printed, or may not have been: one entry per reason.
    struct Failed {
        bool unsure;
        bool notesSheet;
        QString cause;
        QStringList names;
    };
    std::vector<Failed> failed;
};

Standing Look(const std::vector<std::shared_ptr<PaperSheets>>& named)
{
    Standing now;
    for (const auto& s : named) {
        const Outcome o = Evaluate(*s);
        // A sheet the print the user waited for named already is not named
        // again: its report stands for the sheet still open.
        const bool toldBefore =
            !o.printed && (size_t(o.sheet) < s->sheets.size() ? s->sheets[size_t(o.sheet)].named
                                                              : s->kind == PrintJobKind::Interactive && s->told);
        if (!o.printed && !toldBefore) {
            const bool notes = o.sheet > 0;
            auto same = std::find_if(now.failed.begin(), now.failed.end(), [&](const Standing::Failed& f) {
                return f.unsure == o.unsure && f.notesSheet == notes && f.cause == o.cause;
            });
            if (same == now.failed.end())
                same = now.failed.insert(now.failed.end(), Standing::Failed{o.unsure, notes, o.cause, {}});
            same->names << s->jobName;
        } else if (NotHandedOver(*s)) {
            now.waiting << LabelOf(*s);
        } else if (Open(*s)) {
            now.unconfirmed << s->jobName;
        }
    }
    return now;
}

// The sheets of a report the print system may have: handed over whole.
int MayHave(const PaperSheets& s)
{
    return int(std::count_if(s.sheets.begin(), s.sheets.end(), [](const SheetRecord& r) {
        return r.state == SheetState::Sent || r.state == SheetState::Printed || r.state == SheetState::Unconfirmed ||
               r.state == SheetState::MayNotBe;
    }));
}

bool Settled(const std::vector<std::shared_ptr<PaperSheets>>& named)
{
    for (const auto& s : named)
        if (Open(*s))
            return false;
    return true;
}

QString Question(const Standing& now)
{
    QStringList lines;
    if (!now.unconfirmed.isEmpty())
        lines << QStringLiteral("The print system has not yet confirmed ") +
                     (now.unconfirmed.size() == 1 ? QStringLiteral("the report ") : QStringLiteral("these reports: ")) +
                     Named(now.unconfirmed) + QStringLiteral(".");
    if (now.waiting.size() == 1)
        lines << QStringLiteral("The report ") + now.waiting.first() +
                     QStringLiteral(" has not yet been handed to the print system: it will not be printed if the "
                                    "program ends now.");
    else if (!now.waiting.isEmpty())
        lines << QStringLiteral("These reports have not yet been handed to the print system and will not be printed "
                                "if the program ends now: ") +
                     Named(now.waiting) + QStringLiteral(".");
    return lines.join(QString(CR)) + CR + CR +
           QStringLiteral("Wait for the print system before the program ends (at most 2 minutes)?");
}

// What the wait shows: what it waits for, what became of the others so
// far, and what ending it now leaves.
QString Waiting(const Standing& now)
{
    QStringList lines{QStringLiteral("Waiting for the print system (at most 2 minutes).")};
    if (!now.unconfirmed.isEmpty())
        lines << QStringLiteral("Not yet confirmed: ") + Named(now.unconfirmed) + QStringLiteral(".");
    if (!now.waiting.isEmpty())
        lines << QStringLiteral("Not yet handed to the print system: ") + Named(now.waiting) + QStringLiteral(".");
    for (const Standing::Failed& f : now.failed) {
        const QString what = f.unsure ? QStringLiteral("may not have been printed: ") : QStringLiteral("not printed: ");
        lines << (f.notesSheet ? QStringLiteral("Notes sheet ") + what : Capitalized(what)) + Named(f.names) +
                     QStringLiteral(" (") + f.cause + QStringLiteral(")");
    }
    if (now.waiting.isEmpty() && now.unconfirmed.isEmpty())
        return lines.join(QString(CR));
    QString end = QStringLiteral("\"Close now\" ends the wait: ");
    if (!now.waiting.isEmpty())
        end += Named(now.waiting) + QStringLiteral(" will not be printed");
    if (!now.waiting.isEmpty() && !now.unconfirmed.isEmpty())
        end += QStringLiteral("; ");
    if (!now.unconfirmed.isEmpty())
        end += QStringLiteral("the print system may still print ") + Named(now.unconfirmed);
    return lines.join(QString(CR)) + CR + CR + end + QStringLiteral(".");
}

// The last word on each, once the wait has ended by itself.
QString Summary(const Standing& now)
{
    QStringList lines;
    if (!now.unconfirmed.isEmpty())
        lines << QStringLiteral("The print system has still not confirmed ") + Named(now.unconfirmed) +
                     QStringLiteral("; it may print ") +
                     (now.unconfirmed.size() == 1 ? QStringLiteral("it") : QStringLiteral("them")) +
                     QStringLiteral(" still.");
    if (!now.waiting.isEmpty())
        lines << Named(now.waiting) + (now.waiting.size() == 1 ? QStringLiteral(" was") : QStringLiteral(" were")) +
                     QStringLiteral(" not handed to the print system in time: ") +
                     (now.waiting.size() == 1 ? QStringLiteral("it") : QStringLiteral("they")) +
                     QStringLiteral(" will not be printed.");
    for (const Standing::Failed& f : now.failed)
        for (const QString& name : f.names)
            lines << (f.notesSheet ? QStringLiteral("The notes sheet of ") + name : name) +
                         (f.unsure ? QStringLiteral(" may not have been printed: ")
                                   : QStringLiteral(" was not printed: ")) +
                         f.cause;
    return lines.join(QString(CR));
}
}  // namespace

void AwaitPrintsAtClose()
{
    // While the user is asked, no sheet it names is handed over, so that
    // what it says of them stays true; a sheet being sent as the close
    // comes is whole (or not) by the time the question is put.
    printsystem::HoldHandOver();
    // Whatever the close ends in, what it told will not be printed is not.
    const auto noMore = qScopeGuard([] {
        printsystem::DropUnhanded();
        printsystem::ReleaseHandOver();
    });
    // What the print threads have said already counts.
    printsystem::DeliverPending();
    const std::vector<std::shared_ptr<PaperSheets>> named = OpenPrints();
    if (named.empty())
        return;
    // From here on, the close tells what becomes of them, and no notice.
    for (const auto& s : named)
        s->atClose = true;
    const MsgResult wait = dialogs().message(ExitTitle, Question(Look(named)), MsgButtons::YesNo, MsgIcon::Question);
    if (wait != MsgResult::Yes || printsystem::Ending())
        return;
    // Waited for, they go on being handed over.
    printsystem::ReleaseHandOver();
    const printsystem::Lengths lengths = printsystem::CurrentLengths();
    // The sheets the print system may have of each report, as the wait showed last.
    std::map<const PaperSheets*, int> shownHanded;
    const bool ended = dialogs().waitOrEnd(
        ExitTitle,
        [&named, &shownHanded] {
            for (const auto& s : named)
                shownHanded[s.get()] = MayHave(*s);
            return Waiting(Look(named));
        },
        [&named] { return Settled(named); }, lengths.followMs + lengths.answerMs, QStringLiteral("Close now"));
    if (printsystem::Ending())
        return;
    // Nothing more is handed over; a sheet being sent is whole, or not, and
    // what became of it is known before the last word.
    printsystem::HoldHandOver();
    printsystem::DropUnhanded();
    printsystem::DeliverPending();
    if (ended) {
        // "Close now" was pressed on what the wait showed a moment before: a
        // report it showed not handed over may have gone meanwhile.
        QStringList gone;
        for (const auto& s : named)
            if (MayHave(*s) > shownHanded[s.get()])
                gone << s->jobName;
        if (!gone.isEmpty())
            dialogs().message(ExitTitle,
                              Named(gone) + (gone.size() == 1 ? QStringLiteral(" was") : QStringLiteral(" were")) +
                                  QStringLiteral(" handed to the print system as the wait ended: ") +
                                  (gone.size() == 1 ? QStringLiteral("it") : QStringLiteral("they")) +
                                  QStringLiteral(" may still be printed."),
                              MsgButtons::Ok, MsgIcon::Information);
        return;
    }
    const QString summary = Summary(Look(named));
    if (!summary.isEmpty())
        dialogs().message(ExitTitle, summary, MsgButtons::Ok, MsgIcon::Warning);
}
