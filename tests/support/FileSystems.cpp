/*
 * Decides where the running test runs. In the ordinary run, RunsOn returns true for Native. For
 * another file system it starts this same test again in a child process of this binary, with the
 * mark variable and the preloaded library, and turns that child's failures into failures here.
 * Inside the child, the mark must name the file system asked for, and CheckedFileSystem probes a
 * scratch folder to confirm that rename and link behave as that file system should.
 */
#include "FileSystems.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#ifndef NOHARDLINKS_LIBRARY
#error "NOHARDLINKS_LIBRARY must name the library that takes the calls away"
#endif

namespace {

// Its value is the file system's name; being set at all marks the process as a child run.
constexpr char MarkVariable[] = "RK720N_TEST_FILE_SYSTEM";
// The run on the other file system is one test; it may store and print.
constexpr int RunLimitMs = 180000;

// The calls the file system has, tried in a folder of its own.
QString CheckedFileSystem(FileSystem fs)
{
    // The scratch folder and the files made in it go when this function returns.
    QTemporaryDir dir;
    const QByteArray a = QFile::encodeName(dir.filePath(QStringLiteral("a")));
    const QByteArray b = QFile::encodeName(dir.filePath(QStringLiteral("b")));
    const QByteArray c = QFile::encodeName(dir.filePath(QStringLiteral("c")));
    const int fd = ::open(a.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return QStringLiteral("no file can be made in ") + dir.path();
    ::close(fd);
    // errno is cleared so the error read next belongs to this call alone.
    errno = 0;
    const bool renames = ::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0;
    const int renameError = errno;
    // The link is made from whatever name the file has now, so a failed rename cannot make link
    // fail for a missing file.
    const QByteArray& now = renames ? b : a;
    errno = 0;
    const bool links = ::link(now.constData(), c.constData()) == 0;
    const int linkError = errno;
    // HardLinksOnly passes when rename fails with EINVAL and link works; NoHardLinks also needs
    // link to fail with EPERM; Native passes without a check.
    const bool wanted = fs == FileSystem::Native
        || (!renames && renameError == EINVAL
            && (fs == FileSystem::HardLinksOnly ? links : !links && linkError == EPERM));
    if (wanted)
        return QString();
    return QStringLiteral("the file system is not %1: rename without replacing %2, hard link %3")
        .arg(FileSystemName(fs), renames ? QStringLiteral("works") : QString::number(renameError),
             links ? QStringLiteral("works") : QString::number(linkError));
}

}  // namespace

QString FileSystemName(FileSystem fs)
{
    switch (fs) {
    case FileSystem::Native:
        return QStringLiteral("Native");
    case FileSystem::HardLinksOnly:
        return QStringLiteral("HardLinksOnly");
    case FileSystem::NoHardLinks:
        return QStringLiteral("NoHardLinks");
    }
    // Reached only for a value outside the enum.
    return QString();
}

bool RunsOn(FileSystem fs)
{
    const QString name = FileSystemName(fs);
    const QString mark = qEnvironmentVariable(MarkVariable);
    if (fs == FileSystem::Native && mark.isEmpty())
        return true;
    // A mark means this process is a child run, started by the code further down.
    if (!mark.isEmpty()) {
        // The child was made for another file system than the one this call names.
        if (mark != name) {
            ADD_FAILURE() << "a test on " << name.toStdString() << " runs on " << mark.toStdString();
            return false;
        }
        const QString wrong = CheckedFileSystem(fs);
        if (!wrong.isEmpty()) {
            ADD_FAILURE() << wrong.toStdString();
            return false;
        }
        return true;
    }

    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // GTEST_ variables are dropped so the child runs only the filter below and writes no report of
    // its own.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The run is of this one test, whole, and writes no report of its own.
    for (const QString& key : env.keys())
        if (key.startsWith(QLatin1String("GTEST_")))
            env.remove(key);
    env.insert(QString::fromLatin1(MarkVariable), name);
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(NOHARDLINKS_LIBRARY));
    // Set only for HardLinksOnly, the imitation that keeps hard links.
    if (fs == FileSystem::HardLinksOnly)
        env.insert(QStringLiteral("NOHARDLINKS_KEEP_LINKS"), QStringLiteral("1"));
    QProcess run;
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=%1.%2")
                   .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()))});
    if (!run.waitForStarted(10000)) {
        ADD_FAILURE() << "the run on " << name.toStdString() << " did not start: " << run.errorString().toStdString();
        return false;
    }
    if (!run.waitForFinished(RunLimitMs)) {
        // Past the limit the child is killed; whatever it printed goes into the failure.
        run.kill();
        run.waitForFinished(10000);
        ADD_FAILURE() << "the run on " << name.toStdString() << " did not end within " << RunLimitMs / 1000
                      << " s:\n" << run.readAll().toStdString();
        return false;
    }
    const QByteArray output = run.readAll();
    EXPECT_TRUE(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0)
        << "the run on " << name.toStdString() << " failed:\n" << output.toStdString();
    // A run that found nothing to run is no pass.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test."))
        << "the run on " << name.toStdString() << " ran no test:\n" << output.toStdString();
    // The test already ran in the child, so the caller must not run it again here.
    return false;
}
