#include "PrintNotices.h"

#include "PrintJob.h"
#include "platform/Dialogs.h"
#include "platform/SystemError.h"

#include <QStringList>
#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace {
const QChar CR(13);

// The reports the program printed by itself that did not arrive, one notice
// for each cause, updated with each further report it concerns for as long
// as it is on the screen; each with the order it was made in.
std::map<QString, std::vector<std::pair<int, QString>>>& NotPrintedSeries()
{
    static std::map<QString, std::vector<std::pair<int, QString>>> series;
    return series;
}
}  // namespace

void TellSeries(const QString& cause, const QString& name, bool unsure, int order)
{
    const QString key = (unsure ? QStringLiteral("may not have been printed: ") : QStringLiteral("not printed: ")) + cause;
    auto& reports = NotPrintedSeries()[key];
    // Closed by the user, the notice starts again with the next report.
    if (!dialogs().noticeShown(PrintTitle, key))
        reports.clear();
    // In the order they were stored, whatever order their answers came in.
    const auto at = std::upper_bound(reports.begin(), reports.end(), order,
                                     [](int o, const std::pair<int, QString>& r) { return o < r.first; });
    reports.insert(at, {order, name});
    QStringList names;
    for (const auto& r : reports)
        names << r.second;
    TellNotPrinted(cause, names, key, unsure);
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
namespace {
QString WithStop(const QString& text)
{
    return text.endsWith(QLatin1Char('.')) ? text : text + QLatin1Char('.');
}
}  // namespace

QString NotesSheetText(const QString& what, const QString& jobName, const QString& cause, bool unsure,
                       bool chartUnconfirmed)
{
    return QStringLiteral("The notes sheet of the ") + what + QStringLiteral(" \"") + jobName +
           (unsure ? QStringLiteral("\" may not have been printed: ") : QStringLiteral("\" was not printed: ")) +
           WithStop(cause) +
           (chartUnconfirmed ? QStringLiteral(" Its chart sheet was sent; the print system has not confirmed it yet.")
                             : QStringLiteral(" Its chart sheet was printed."));
}

QString NotPrintedText(const QString& cause, const QStringList& names, bool unsure)
{
    const QString verb = unsure ? QStringLiteral("may not have been printed: ") : QStringLiteral("not printed: ");
    if (names.size() <= 1)
        return QStringLiteral("The report ") + (unsure ? verb : QStringLiteral("was ") + verb) + cause + CR +
               names.value(0);
    const QString head = QStringLiteral("These %1 reports ").arg(names.size()) +
                         (unsure ? verb : QStringLiteral("were ") + verb) + cause + CR;
    if (names.size() <= ListedNames)
        return head + names.join(QStringLiteral(", "));
    return head + QStringLiteral("The first was ") + names.first() + QStringLiteral(", the last ") + names.last() +
           QStringLiteral("; the details name every one.");
}

void TellNotPrinted(const QString& cause, const QStringList& names, const QString& key, bool unsure)
{
    dialogs().notify(PrintTitle, NotPrintedText(cause, names, unsure), key,
                     names.size() > ListedNames ? names.join(QLatin1Char('\n')) : QString());
}
