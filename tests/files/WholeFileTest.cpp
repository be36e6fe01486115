#include "FileSizeLimit.h"
#include "FilesFixture.h"
#include "files/MeasurementFile.h"
#include "files/SaveMeasurement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>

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
    // At the last running number every store replaces the same file.
    G.autostore.autostoreBaseName = home.file(QStringLiteral("run"));
    G.autostore.autostoreCounter = 2147483600;
    AutoSaveMeasurement();
    const QString path = home.file(QStringLiteral("run2147483600.mes"));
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
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Auto Save|The measurement could not be stored:") + QChar(13) +
                                    QChar(13) + path + QChar(13) + QChar(13)))
        << shown[0].toStdString();
    EXPECT_FALSE(shown[0].contains(QLatin1String("Bad Filename")));
    EXPECT_EQ(bytesOf(path), earlier);
    EXPECT_EQ(entries().filter(QStringLiteral("run")), QStringList{QStringLiteral("run2147483600.mes")});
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

TEST_F(WholeFileTest, LeftoversOfAKilledSaveOfTheSameFileAreRemoved)
{
    const QStringList stale{QStringLiteral(".m.mes.a1B2c3"), QStringLiteral(".m.mes.a1B2c3-journal")};
    const QStringList others{QStringLiteral(".other.mes.a1B2c3"), QStringLiteral("m.mes.a1B2c3"),
                             QStringLiteral(".m.mes.notmine")};
    for (const QString& name : stale + others) {
        QFile f(home.file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    ASSERT_TRUE(SaveMeasurementFile(home.file(QStringLiteral("m.mes"))));
    for (const QString& name : stale)
        EXPECT_FALSE(QFileInfo::exists(home.file(name))) << name.toStdString();
    for (const QString& name : others)
        EXPECT_TRUE(QFileInfo::exists(home.file(name))) << name.toStdString();
}

}  // namespace
