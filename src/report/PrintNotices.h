#pragma once
// The words of print messages and notices: who is meant, what the print
// system said, and the one notice per cause of the reports the program
// printed by itself that did not arrive.
#include "print/PrintSystem.h"

#include <QString>

// The title of every print message and notice.
inline const QString PrintTitle = QStringLiteral("Print");

QString PrinterLabel(const QString& queue);
// Why the print system gave no answer, in its own words where it has them.
QString SystemText(const printsystem::Answer& a);
QString Capitalized(const QString& text);
// The notes sheet did not arrive for `cause` (`unsure`: it may have); the
// chart sheet was printed, or sent and not confirmed yet.
QString NotesSheetText(const QString& what, const QString& jobName, const QString& cause, bool unsure = false,
                       bool chartUnconfirmed = false);
// A report printed by itself that did not arrive for `cause` (`unsure`: that
// may not have arrived): named in the notice of that cause while it is on
// the screen, else in a new one; the notice names its reports in `order`
// (the order they were made in).
void TellSeries(const QString& cause, const QString& name, bool unsure = false, int order = 0);
