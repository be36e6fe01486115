#pragma once
// Apart because it alone speaks IPP for the questions (default printer, a queue and its paper, the printers).
#include "PrintSession.h"

namespace printsystem::detail {

QByteArray PrinterUri(const Place& place, const QByteArray& name);
ipp_t* NewRequest(ipp_op_t op, const QByteArray& uri = QByteArray());
// The default printer: the one the user named (LPDEST, PRINTER, lpoptions),
// else the print system's.
bool AskDefault(Session& s, const LocalOptions& local);
// Whether the destination's queue exists, and the paper a job to it gets.
bool AskQueue(Session& s, const QString& dest, const LocalOptions& local);
Printers AskPrintersNow(const Place& place, Clock::time_point deadline);
Answer AskNow(const Place& place, Clock::time_point deadline, const QString& queue);

}  // namespace printsystem::detail
