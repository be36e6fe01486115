#include "PrintsAtClose.h"

#include "PaperSheets.h"
#include "PrintNotices.h"
#include "platform/Dialogs.h"
#include "platform/PrintSystem.h"

#include <QStringList>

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

QStringList NamesOf(const std::vector<std::shared_ptr<PaperSheets>>& jobs)
{
    QStringList names;
    for (const auto& s : jobs)
        names << s->jobName;
    return names;
}
}  // namespace

void AwaitPrintsAtClose()
{
    const std::vector<std::shared_ptr<PaperSheets>> open = UnsettledSheets();
    if (open.empty())
        return;
    const MsgResult wait = dialogs().message(
        ExitTitle,
        QStringLiteral("The print system has not yet confirmed ") +
            (open.size() == 1 ? QStringLiteral("the report ") : QStringLiteral("these reports: ")) +
            Named(NamesOf(open)) + QStringLiteral(".") + CR + CR +
            QStringLiteral("Wait for the print system before the program ends (at most 2 minutes)?"),
        MsgButtons::YesNo, MsgIcon::Question);
    if (wait != MsgResult::Yes)
        return;
    printsystem::WaitWithEvents([] { return UnsettledSheets().empty(); }, MostCloseWaitMs);
    if (printsystem::Ending())
        return;
    // The last word on each: notices given meanwhile end with the program.
    QStringList unknown, lines;
    for (const auto& s : open) {
        const Outcome o = Evaluate(*s);
        if (!Settled(*s) || (o.printed && o.unconfirmed))
            unknown << s->jobName;
        else if (!o.printed)
            lines << s->jobName + (o.unsure ? QStringLiteral(" may not have been printed: ")
                                            : QStringLiteral(" was not printed: ")) +
                         o.cause;
    }
    if (!unknown.isEmpty())
        lines.prepend(QStringLiteral("The print system has still not confirmed ") + Named(unknown) +
                      QStringLiteral("; it may print them still."));
    if (!lines.isEmpty())
        dialogs().message(ExitTitle, lines.join(QString(CR)), MsgButtons::Ok, MsgIcon::Warning);
}
