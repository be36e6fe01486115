#pragma once
// The helper processes of the tests (another program holding a file or a
// lock) tell with their first line that they are ready.
#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <optional>

// The first line the started process writes, without its line end; nothing
// when it ends first or stays silent for limitMs.
inline std::optional<QByteArray> FirstLineOf(QProcess& process, int limitMs)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < limitMs) {
        if (process.canReadLine())
            return process.readLine().trimmed();
        if (process.state() == QProcess::NotRunning)
            return std::nullopt;
        process.waitForReadyRead(int(std::max<qint64>(1, std::min<qint64>(1000, limitMs - waited.elapsed()))));
    }
    return std::nullopt;
}
