// A complete file put in place under a new name, on each file system the
// placing has a road for: the rename that refuses to replace, a hard link,
// an empty file that claims the name.
#include "FileSystems.h"
#include "platform/FilePlacing.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>
#include <string>

namespace {

class FilePlacing : public ::testing::TestWithParam<FileSystem> {
protected:
    void write(const QString& name, const QByteArray& bytes)
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    std::string read(const QString& name)
    {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : "(none)";
    }
    int place(const QString& from, const QString& to)
    {
        return fileplace::PlaceAsNew(dir.filePath(from), dir.filePath(to));
    }
    // The folder's files, as "a, b".
    std::string files() const
    {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name).join(QStringLiteral(", ")).toStdString();
    }

    QTemporaryDir dir;
};

// A free name takes the file whole, and nothing is left under its temporary
// name. A taken name is refused with EEXIST: the file there stays as it was,
// and the temporary file stays for its writer.
TEST_P(FilePlacing, ANewFileTakesAFreeNameAndNeverATakenOne)
{
    if (!RunsOn(GetParam()))
        return;
    ASSERT_TRUE(dir.isValid());
    write(QStringLiteral(".a.tmp"), "first");
    EXPECT_EQ(place(QStringLiteral(".a.tmp"), QStringLiteral("a.mes")), 0);
    EXPECT_EQ(files(), "a.mes");
    EXPECT_EQ(read(QStringLiteral("a.mes")), "first");

    write(QStringLiteral(".b.tmp"), "second");
    EXPECT_EQ(place(QStringLiteral(".b.tmp"), QStringLiteral("a.mes")), EEXIST);
    EXPECT_EQ(files(), ".b.tmp, a.mes");
    EXPECT_EQ(read(QStringLiteral("a.mes")), "first");
    EXPECT_EQ(read(QStringLiteral(".b.tmp")), "second");
}

// A placing that fails for another reason gives that reason and leaves the
// name free: no empty file claims it.
TEST_P(FilePlacing, AFailedPlacingGivesItsReasonAndLeavesTheNameFree)
{
    if (!RunsOn(GetParam()))
        return;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(place(QStringLiteral(".gone.tmp"), QStringLiteral("a.mes")), ENOENT);
    write(QStringLiteral(".a.tmp"), "first");
    EXPECT_EQ(place(QStringLiteral(".a.tmp"), QStringLiteral("missing/a.mes")), ENOENT);
    EXPECT_EQ(files(), ".a.tmp");
}

INSTANTIATE_TEST_SUITE_P(FileSystems, FilePlacing,
                         ::testing::Values(FileSystem::Native, FileSystem::HardLinksOnly, FileSystem::NoHardLinks),
                         [](const ::testing::TestParamInfo<FileSystem>& info) {
                             return FileSystemName(info.param).toStdString();
                         });

}  // namespace
