#pragma once
// The print system (CUPS), asked directly. Qt hands a paper job over without
// reading the answer and quietly keeps its default printer when the chosen
// one is gone, so whether the system answers, a queue exists and a job was
// taken is learnt here.
#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

namespace printsystem {

// Empty when the print system answers; otherwise why it cannot be reached.
QString Unreachable();

// The queue (a name, or "name/instance") is known to the print system.
bool QueueExists(const QString& queue);

struct Handed {
    int jobId = 0;   // the print system's number of the job it took; 0: none
    QString reason;  // why it was not taken
};
using Options = std::vector<std::pair<QByteArray, QByteArray>>;
// Hands a file to the queue as one job named `title`.
Handed Submit(const QString& queue, const QString& file, const QString& title, const Options& options);

}  // namespace printsystem
