#pragma once
// The helper processes of the tests (another program holding a file or a
// lock) tell with their first line that they are ready, and end when their
// input ends.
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

// Ends a helper that goes once its input ends (a writer rolls back, a
// holder lets go); one that is still there after limitMs is killed. True
// when it ended by itself, without an error.
inline bool EndHelper(QProcess& process, int limitMs)
{
    if (process.state() == QProcess::NotRunning)
        return false;
    process.closeWriteChannel();
    if (!process.waitForFinished(limitMs)) {
        process.kill();
        process.waitForFinished(10000);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
