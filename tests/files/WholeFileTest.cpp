#include "DeadProcess.h"
#include "FileSizeLimit.h"
#include "FilesFixture.h"
#include "TempFileWriter.h"
#include "files/MeasurementFile.h"
#include "files/SaveMeasurement.h"
#include "platform/TemporaryFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace MeasurementFormat;

namespace {


QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

mode_t modeOf(const QString& path)
{
    struct stat st {};
    stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

class WholeFileTest : public FilesFixture {
protected:
    void SetUp() override
    {
        FilesFixture::SetUp();
        G.scale.startfreq = 30;
        G.scale.stopfreq = 1000;
        for (int i = 1; i <= 2001; ++i)
            G.traces.sampleTrace[size_t(i)] = int16_t(-75 - i % 50);
    }
    // Only the files a user would expect: no temporary or journal beside them.
    QStringList entries() const { return QDir(home.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
};

// The limit lets the three empty tables be made, then stops the rows halfway.
constexpr rlim_t Limit = 48 * 1024;

TEST_F(WholeFileTest, ASaveThatFailsMidWriteKeepsTheEarlierFileWholeAndItsPermissions)
{
    const QString path = home.file(QStringLiteral("m.mes"));
    ASSERT_TRUE(SaveMeasurementFile(path));
    ASSERT_GT(QFileInfo(path).size(), qint64(Limit));  // a whole earlier file is bigger than the limit
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0640), 0);
    const QByteArray earlier = bytesOf(path);
    const QStringList before = entries();

    G.traces.sampleTrace[1] = -10;
    FileWriteResult r;
    {
        FileSizeLimit limit(Limit);
        // The empty tables fit: the save fails while its rows are written.
        ASSERT_TRUE(CreateMeasurementFileAt(home.file(QStringLiteral("empty.mes"))));
        ASSERT_TRUE(QFile::remove(home.file(QStringLiteral("empty.mes"))));
        r = SaveMeasurementFile(path);
    }
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.badName);
    // The system's own reason, not the engine's "disk I/O error".
    EXPECT_EQ(r.reason, QString::fromLocal8Bit(std::strerror(EFBIG)));
    EXPECT_EQ(bytesOf(path), earlier);
    EXPECT_EQ(entries(), before);  // the temporary file and its journal are gone
    {
        MeasurementFileReader reader;
        ASSERT_TRUE(reader.open(path));
        EXPECT_EQ(reader.rows().size(), 2001u);
    }

    // The next save that works replaces it and keeps its permissions.
    ASSERT_TRUE(SaveMeasurementFile(path));
    EXPECT_EQ(modeOf(path), mode_t(0640));
    MeasurementFileReader reader;
    ASSERT_TRUE(reader.open(path));
    EXPECT_FLOAT_EQ(*reader.rows()[0].at(Sample), -4.f);
}

TEST_F(WholeFileTest, AnAutomaticStoreThatFailsMidWriteSaysWhyOnceAndKeepsTheFile)
{
    G.autostore.autostoreBaseName = home.file(QStringLiteral("run"));
    AutoSaveMeasurement();
    const QString path = home.file(QStringLiteral("run.mes"));
    ASSERT_TRUE(home.dialogs().messages().isEmpty());
    const QByteArray earlier = bytesOf(path);
    ASSERT_FALSE(earlier.isEmpty());
    {
        FileSizeLimit limit(Limit);
        AutoSaveMeasurement();
        AutoSaveMeasurement();
    }
    const QStringList shown = home.dialogs().messages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], QStringLiteral("Auto Save|The measurement could not be stored:") + QChar(13) + QChar(13) +
                            home.file(QStringLiteral("run1.mes")) + QChar(13) + QChar(13) +
                            QString::fromLocal8Bit(std::strerror(EFBIG)));
    EXPECT_EQ(bytesOf(path), earlier);
    EXPECT_EQ(G.paths.measFilePath, path);  // the files not written never become the current file
    EXPECT_EQ(entries().filter(QStringLiteral("run")), QStringList{QStringLiteral("run.mes")});
}

TEST_F(WholeFileTest, TheEmcFileIsCreatedAsideWithTheModeOfANewFileOrOfTheOneItReplaces)
{
    const mode_t mask = umask(0);
    umask(mask);
    const QString path = home.file(QStringLiteral("run.emc"));
    ASSERT_TRUE(SaveMeasurementFile(path));
    EXPECT_EQ(modeOf(path), mode_t(0666 & ~mask));
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0600), 0);
    const QByteArray earlier = bytesOf(path);

    // The creation of a run's file never leaves a half-made file in place
    // of an older one.
    G.paths.measFilePath = path;
    {
        FileSizeLimit limit(4096);  // not even the empty tables fit
        EXPECT_FALSE(CreateMeasurementFile());
    }
    EXPECT_EQ(bytesOf(path), earlier);

    ASSERT_TRUE(CreateMeasurementFile());
    EXPECT_EQ(modeOf(path), mode_t(0600));
    MeasurementFileReader reader;
    ASSERT_TRUE(reader.open(path));
    EXPECT_TRUE(reader.rows().empty());
}

// The temporary name of another computer's writer (part 0) or of a writer
// from an earlier start of this computer (part 1).
QString otherMarker(const QString& name, int part)
{
    QStringList pieces = name.split(QLatin1Char('.'));
    QString& marker = pieces[pieces.size() - 3];  // ... "~pid" marker unique "tmp"
    marker.replace(part * 8, 8, QStringLiteral("00000000"));
    return pieces.join(QLatin1Char('.'));
}

TEST_F(WholeFileTest, LeftoversOfKilledWritesGoWhileFilesOfLiveWritersAndUsersStay)
{
    const pid_t dead = DeadProcessId();
    const pid_t live = getppid();  // a process that runs but holds no file
    TempFileWriter other(home.path(), QStringLiteral("m.mes"));
    const QString writing = QFileInfo(other.path()).fileName();
    ASSERT_FALSE(writing.isEmpty()) << other.failure().toStdString();
    const QString killed = tempfiles::NameFor(QStringLiteral("m.mes"), dead, QStringLiteral("a1B2c3"));
    const QStringList gone{killed, killed + QStringLiteral("-journal"),
                           tempfiles::NameFor(QStringLiteral("other.mes"), dead, QStringLiteral("Zz9Zz9")),
                           // The pid in a name tells nothing: no one holds this file.
                           tempfiles::NameFor(QStringLiteral("m.mes"), live, QStringLiteral("unHeld")),
                           otherMarker(tempfiles::NameFor(QStringLiteral("m.mes"), live, QStringLiteral("bootXX")), 1)};
    const QStringList kept{writing + QStringLiteral("-journal"), otherMarker(killed, 0),
                           // A user's own files, whatever they look like.
                           QStringLiteral(".m.mes.backup"), QStringLiteral(".m.mes.a1B2c3"),
                           QStringLiteral(".m.mes.a1B2c3-journal"), QStringLiteral("m.mes.a1B2c3")};
    for (const QString& name : gone + kept) {
        QFile f(home.file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
        f.write("x");
    }
    ASSERT_TRUE(SaveMeasurementFile(home.file(QStringLiteral("m.mes"))));
    for (const QString& name : gone)
        EXPECT_FALSE(QFileInfo::exists(home.file(name))) << name.toStdString();
    for (const QString& name : kept)
        EXPECT_EQ(bytesOf(home.file(name)), QByteArray("x")) << name.toStdString();
    EXPECT_TRUE(QFileInfo::exists(home.file(writing)));
}

// A writer is told alive by the lock it holds on its file, which every
// instance sees alike: one in a pid namespace of its own (a container
// sharing the folder and the kernel) names itself with a pid that means
// another process here, or none.
TEST_F(WholeFileTest, ATemporaryFileStaysWhileItsWriterHoldsItInAnyPidNamespaceAndGoesAfter)
{
    for (const bool ownNamespace : {false, true}) {
        SCOPED_TRACE(ownNamespace ? "another pid namespace" : "another process");
        TempFileWriter writer(home.path(), QStringLiteral("run.mes"), ownNamespace);
        if (writer.path().isEmpty()) {
            ASSERT_TRUE(ownNamespace) << writer.failure().toStdString();
            std::cout << "no pid namespace of its own here: " << writer.failure().toStdString() << "\n";
            continue;
        }
        const QString journal = writer.path() + QStringLiteral("-journal");
        QFile(journal).open(QIODevice::WriteOnly);
        ASSERT_TRUE(SaveMeasurementFile(home.file(QStringLiteral("run.mes"))));
        EXPECT_TRUE(QFileInfo::exists(writer.path()));
        EXPECT_TRUE(QFileInfo::exists(journal));

        writer.finish();  // ends without putting its file in place, as a killed writer
        ASSERT_TRUE(SaveMeasurementFile(home.file(QStringLiteral("run.mes"))));
        EXPECT_FALSE(QFileInfo::exists(writer.path()));
        EXPECT_FALSE(QFileInfo::exists(journal));
        EXPECT_EQ(entries().filter(QStringLiteral(".tmp")), QStringList{});
    }
}

// A folder shared by two users: the suite runs as root, which may open any
// file, so the store runs as an unprivileged user (the automatic storage of
// a second instance, as "nobody") beside files of a live and a killed writer
// of root it cannot ask. Its own leftover goes; theirs stay.
TEST_F(WholeFileTest, AStoreOfAnotherUserLeavesTheTemporaryFilesItCannotAskAbout)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "another user's store needs root to start it";
    constexpr uid_t Nobody = 65534;
    const QString shared = home.file(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(chmod(QFile::encodeName(home.path()).constData(), 0755), 0);
    ASSERT_EQ(chmod(QFile::encodeName(shared).constData(), 0777), 0);  // no sticky bit: anyone may remove

    TempFileWriter live(shared, QStringLiteral("EUT.mes"));
    ASSERT_FALSE(live.path().isEmpty()) << live.failure().toStdString();
    const pid_t dead = DeadProcessId();
    const QString rootsLeftover =
        QDir(shared).filePath(tempfiles::NameFor(QStringLiteral("EUT.mes"), dead, QStringLiteral("r00tXX")));
    const QString ownLeftover =
        QDir(shared).filePath(tempfiles::NameFor(QStringLiteral("EUT.mes"), dead, QStringLiteral("n0b0dy")));
    for (const QString& path : {rootsLeftover, ownLeftover}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write("x");
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    ASSERT_EQ(chown(QFile::encodeName(ownLeftover).constData(), Nobody, Nobody), 0);

    const QString go = home.file(QStringLiteral("go"));
    QFile(go).open(QIODevice::WriteOnly);
    QProcess store;
    store.setProcessChannelMode(QProcess::ForwardedChannels);
    store.start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=%1").arg(Nobody), QStringLiteral("--regid=%1").arg(Nobody),
                 QStringLiteral("--clear-groups"), QStringLiteral(AUTOSTORE_WRITER),
                 QDir(shared).filePath(QStringLiteral("EUT")), QStringLiteral("1"), QStringLiteral("1"), go});
    if (!store.waitForStarted())
        GTEST_SKIP() << "setpriv cannot be started here: " << store.errorString().toStdString();
    ASSERT_TRUE(store.waitForFinished(60000)) << "the store as another user did not end";
    ASSERT_EQ(store.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(store.exitCode(), 0) << "the store as another user failed";

    const QFileInfo stored(QDir(shared).filePath(QStringLiteral("EUT.mes")));
    ASSERT_TRUE(stored.exists());
    EXPECT_EQ(stored.ownerId(), Nobody);
    EXPECT_FALSE(QFileInfo::exists(ownLeftover));
    EXPECT_TRUE(QFileInfo::exists(live.path()));
    EXPECT_EQ(bytesOf(rootsLeftover), QByteArray("x"));
}

TEST_F(WholeFileTest, ASaveThroughAChainOfLinksReplacesTheFileAtItsEnd)
{
    const auto link = [&](const char* target, const char* name) {
        ASSERT_EQ(symlink(target, QFile::encodeName(home.file(QString::fromLatin1(name))).constData()), 0) << name;
    };
    const auto sampleOf = [&](const char* name) {
        MeasurementFileReader r;
        EXPECT_TRUE(r.open(home.file(QString::fromLatin1(name)))) << name;
        const auto rows = r.rows();
        return rows.empty() ? 0.f : *rows[0].at(Sample);
    };
    const auto linkOf = [&](const char* name) {
        return QFile::symLinkTarget(home.file(QString::fromLatin1(name)));
    };
    G.traces.sampleTrace[1] = -75;  // -30 dBm
    ASSERT_TRUE(SaveMeasurementFile(home.file(QStringLiteral("real.mes"))));
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("sub")));
    link("real.mes", "middle.mes");                                   // relative
    link(QFile::encodeName(home.file(QStringLiteral("middle.mes"))).constData(), "first.mes");
    link("sub/new.mes", "far.mes");                                   // dangling
    link("far.mes", "near.mes");
    link("loop2.mes", "loop1.mes");
    link("loop1.mes", "loop2.mes");

    G.traces.sampleTrace[1] = -100;  // -40 dBm
    ASSERT_TRUE(SaveMeasurementFile(home.file(QStringLiteral("first.mes"))));
    EXPECT_FLOAT_EQ(sampleOf("real.mes"), -40.f);
    EXPECT_EQ(linkOf("first.mes"), home.file(QStringLiteral("middle.mes")));
    EXPECT_EQ(linkOf("middle.mes"), home.file(QStringLiteral("real.mes")));

    // The end of a dangling chain is created; the links stay links.
    ASSERT_TRUE(SaveMeasurementFile(home.file(QStringLiteral("near.mes"))));
    EXPECT_FLOAT_EQ(sampleOf("sub/new.mes"), -40.f);
    EXPECT_EQ(linkOf("near.mes"), home.file(QStringLiteral("far.mes")));
    EXPECT_EQ(linkOf("far.mes"), home.file(QStringLiteral("sub/new.mes")));

    const FileWriteResult r = SaveMeasurementFile(home.file(QStringLiteral("loop1.mes")));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.reason, QString::fromLocal8Bit(std::strerror(ELOOP)));
    EXPECT_EQ(linkOf("loop1.mes"), home.file(QStringLiteral("loop2.mes")));
    EXPECT_EQ(entries().filter(QStringLiteral(".tmp")), QStringList{});
}

}  // namespace
