// A complete file put in place under a new name, on each file system the
// placing has a road for: the rename that refuses to replace, a hard link,
// an empty file that claims the name. A database file put at a name takes
// nothing of what an earlier file's writer left beside it.
#include "FileSystems.h"
#include "LockedElsewhere.h"
#include "platform/Database.h"
#include "platform/FilePlacing.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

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

// A database of the shape the writers below change: a Settings row with a
// note, and a Measurement table.
void MakeDatabase(const QString& path, const QString& note)
{
    const QString conn = NewConnectionName(QStringLiteral("make"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("create table Measurement (Frequency REAL)")));
        ASSERT_TRUE(q.exec(QStringLiteral("create table Settings (note TEXT)")));
        ASSERT_TRUE(q.exec(QStringLiteral("insert into Settings values ('%1')").arg(note)));
    }
    QSqlDatabase::removeDatabase(conn);
}

// The note of the file at path as SQLite reads it there, or why not.
QString NoteOf(const QString& path)
{
    const QString conn = NewConnectionName(QStringLiteral("note"));
    QString note, error;
    if (OpenDatabaseFile(path, conn, DbMode::ReadWrite, &error)) {
        QSqlQuery q(QSqlDatabase::database(conn, false));
        note = q.exec(QStringLiteral("pragma integrity_check")) && q.next() && q.value(0).toString() == "ok" &&
                       q.exec(QStringLiteral("select note from Settings")) && q.next()
                   ? q.value(0).toString()
                   : QStringLiteral("(damaged)");
    } else {
        note = QStringLiteral("(cannot open: ") + error + QLatin1Char(')');
    }
    CloseDatabase(conn);
    return note;
}

// An earlier "a.db" left by a writer, killed or still alive, inside its
// transaction (its journal beside it) or with changes committed only in its
// log ("-wal", "-shm"); a new file is put at its name. The earlier file is
// settled first (a second name of it, as a backup's hard link, reads its
// last committed note), and the new file holds only itself. A live writer
// keeps its file and its companions; a name still taken is not placed at.
// An earlier file that is no database takes nothing of a journal beside it.
TEST(DatabasePlacing, ANewFileTakesNothingAnEarlierFilesWriterLeftAtItsName)
{
    enum Writer { Killed, Alive, KilledInLog, OpenInLog };
    struct Case {
        const char* name;
        Writer writer;
        bool deleted;  // the earlier file deleted (its companions stay)
        fileplace::Placing how;
        int error;
        const char* earlier;  // the note its second name reads afterwards; "" when not asked
        bool noDatabase = false;  // the earlier file's content then replaced in place by a text
    };
    using fileplace::Placing;
    const Case cases[] = {
        {"a killed writer's journal, replaced", Killed, false, Placing::Replace, 0, "confirmed"},
        {"a live writer's journal, replaced", Alive, false, Placing::Replace, EBUSY, ""},
        {"a killed writer's log, replaced", KilledInLog, false, Placing::Replace, 0, "in the log"},
        {"a connection open in log mode, replaced", OpenInLog, false, Placing::Replace, EBUSY, ""},
        {"a killed writer's journal, its file deleted, as new", Killed, true, Placing::AsNew, 0, ""},
        {"a live writer's journal, its file deleted, as new", Alive, true, Placing::AsNew, EBUSY, ""},
        {"a killed writer's journal, its file there, as new", Killed, false, Placing::AsNew, EEXIST, ""},
        {"a killed writer's journal beside a file that is no database, replaced", Killed, false, Placing::Replace, 0,
         "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString earlier = dir.filePath(QStringLiteral("a.db"));
        const QString second = dir.filePath(QStringLiteral("a-backup.db"));
        const QString fresh = dir.filePath(QStringLiteral(".a.db.new"));
        ASSERT_NO_FATAL_FAILURE(MakeDatabase(earlier, QStringLiteral("confirmed")));
        ASSERT_NO_FATAL_FAILURE(MakeDatabase(fresh, QStringLiteral("new")));
        const bool inLog = c.writer == KilledInLog || c.writer == OpenInLog;
        HeldExclusively writer(earlier, inLog ? HeldExclusively::Way::InLog : HeldExclusively::Way::Writing);
        ASSERT_TRUE(writer.held()) << writer.failure().toStdString();
        if (c.writer == Killed || c.writer == KilledInLog) {
            ASSERT_TRUE(writer.kill());
        }
        const QStringList companions =
            inLog ? QStringList{earlier + QStringLiteral("-wal"), earlier + QStringLiteral("-shm")}
                  : QStringList{earlier + QStringLiteral("-journal")};
        for (const QString& f : companions) {
            ASSERT_TRUE(QFile::exists(f)) << f.toStdString();
        }
        ASSERT_EQ(::link(QFile::encodeName(earlier).constData(), QFile::encodeName(second).constData()), 0);
        if (c.deleted) {
            ASSERT_TRUE(QFile::remove(earlier));
        }
        const QByteArray text = QByteArray("a text of the user's, no database\n").repeated(4000);
        if (c.noDatabase) {
            QFile f(earlier);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));  // the same file, as cp writes it
            ASSERT_EQ(f.write(text), text.size());
        }

        EXPECT_EQ(fileplace::PlaceDatabase(fresh, earlier, c.how), c.error);
        for (const QString& f : companions) {
            EXPECT_EQ(QFile::exists(f), c.error != 0) << f.toStdString();
        }
        EXPECT_EQ(QFile::exists(fresh), c.error != 0);
        if (c.error == 0) {
            EXPECT_EQ(NoteOf(earlier), QStringLiteral("new"));
        }
        if (*c.earlier) {
            EXPECT_EQ(NoteOf(second), QLatin1String(c.earlier));
        }
        if (c.noDatabase) {
            QFile f(second);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_TRUE(f.readAll() == text);  // no page of the journal was played into it
        }
        if (writer.running()) {
            EXPECT_TRUE(writer.release());
            if (!c.deleted) {
                EXPECT_EQ(NoteOf(earlier), inLog ? QStringLiteral("in the log") : QStringLiteral("confirmed"));
            }
        }
    }
}

}  // namespace
