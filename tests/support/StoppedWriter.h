#pragma once
// A writer killed inside its commit (stopped_writer, StoppedWriter.cpp): the
// journal and the half-written file it leaves are SQLite's own.
#include "HelperProcess.h"

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

// Runs the statements on file in one transaction, stops the commit once it
// has written `pages` pages of the file and kills the writer there.
inline ::testing::AssertionResult KillInCommit(const QString& file, int pages, const QStringList& statements)
{
    QProcess writer;
    writer.start(QStringLiteral(STOPPED_WRITER), QStringList{file, QString::number(pages)} + statements);
    const auto line = FirstLineOf(writer, 30000);
    if (line != QByteArray("stopped")) {
        writer.kill();
        writer.waitForFinished(30000);
        return ::testing::AssertionFailure() << "the writer did not stop in its commit: "
                                             << (line ? line->toStdString() : std::string("(nothing)")) << " "
                                             << writer.readAllStandardError().toStdString();
    }
    writer.kill();
    if (!writer.waitForFinished(30000))
        return ::testing::AssertionFailure() << "the writer did not end";
    if (!QFile::exists(file + QStringLiteral("-journal")))
        return ::testing::AssertionFailure() << "no journal was left";
    return ::testing::AssertionSuccess();
}

// The file at path seen written `seconds` from now: its writer's sync took
// that long after the journal's, or the clock was stepped meanwhile.
inline ::testing::AssertionResult SeenWrittenIn(const QString& path, int seconds)
{
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    now.tv_sec += seconds;
    const struct timespec times[2] = {now, now};
    if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) != 0)
        return ::testing::AssertionFailure() << "its times cannot be set";
    return ::testing::AssertionSuccess();
}
