// A writer killed inside its transaction leaves its journal beside the file;
// the next opening plays it into whatever file then bears the name. Only
// the file's own journal is played: one beside a file that was copied over,
// changed or cut short since is set aside under a name that says so, and
// the file opens as it is.
#include "HelperProcess.h"
#include "PipeAtName.h"
#include "platform/Database.h"
#include "platform/LeftJournal.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <fcntl.h>
#include <algorithm>
#include <functional>
#include <memory>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A result-like database: a Settings row with its note and `rows` rows,
// the note confirmed `notesConfirmed` times
// afterwards (each a change of it). Two made alike differ in nothing of
// their first page.
void MakeResult(const QString& path, const QString& note, int rows, int notesConfirmed = 0, int pageSize = 0)
{
    const QString conn = NewConnectionName(QStringLiteral("make"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        if (pageSize) {
            ASSERT_TRUE(q.exec(QStringLiteral("pragma page_size=%1").arg(pageSize)));
        }
        ASSERT_TRUE(q.exec(QStringLiteral("create table Measurement (Frequency REAL)")));
        ASSERT_TRUE(q.exec(QStringLiteral("create table Settings (note TEXT)")));
        ASSERT_TRUE(q.exec(QStringLiteral("insert into Settings values ('%1')")
                               .arg(notesConfirmed ? QStringLiteral("draft") : note)));
        ASSERT_TRUE(db.transaction());
        for (int i = 0; i < rows; ++i)
            ASSERT_TRUE(q.exec(QStringLiteral("insert into Measurement values (%1)").arg(100 + i)));
        ASSERT_TRUE(db.commit());
        for (int i = 1; i <= notesConfirmed; ++i)
            ASSERT_TRUE(q.exec(QStringLiteral("update Settings set note = '%1'")
                                   .arg(i == notesConfirmed ? note : QStringLiteral("draft %1").arg(i))));
    }
    QSqlDatabase::removeDatabase(conn);
}

// What the file at path holds as SQLite opens it for reading (a journal
// beside it rolled back first): "note/rows", or why it cannot be read.
std::string Held(const QString& path, int busyTimeoutMs = DefaultBusyTimeoutMs)
{
    const QString conn = NewConnectionName(QStringLiteral("held"));
    QString held, error;
    if (OpenDatabaseFile(path, conn, DbMode::ReadOnly, &error, nullptr, busyTimeoutMs)) {
        QSqlQuery q(QSqlDatabase::database(conn, false));
        if (q.exec(QStringLiteral("pragma integrity_check")) && q.next() && q.value(0).toString() == "ok" &&
            q.exec(QStringLiteral("select note, (select count(*) from Measurement) from Settings")) && q.next())
            held = q.value(0).toString() + QLatin1Char('/') + q.value(1).toString();
        else
            held = QStringLiteral("(damaged)");
    } else {
        held = QStringLiteral("(cannot open: ") + error + QLatin1Char(')');
    }
    CloseDatabase(conn);
    return held.toStdString();
}

QByteArray Bytes(const QString& path, qint64 length = -1)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return length < 0 ? f.readAll() : f.read(length);
}

// from's bytes written over the file at to, which stays the same file (as
// cp does it); with its times as well when kept (cp -p, a file manager).
void CopyOver(const QString& from, const QString& to, bool keepTimes = false)
{
    const QByteArray bytes = Bytes(from);
    ASSERT_FALSE(bytes.isEmpty());
    {
        QFile f(to);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    if (keepTimes) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(from).constData(), &st), 0);
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(to).constData(), times, 0), 0);
    }
}

// The last change of the file at path (content or status), in ms since the epoch.
qint64 LastChangeMs(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    const auto ms = [](const timespec& t) { return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000; };
    return std::max(ms(st.st_mtim), ms(st.st_ctim));
}

void Put32(QByteArray& b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(v >> (24 - 8 * i));
}

// The journal of a writer that took the file from before to what it holds
// now and was killed once its commit had written the file, before the
// journal went: the original of every page it changed, page 1 among them
// (the commit counts itself there), made safe on the disk. Or a writer
// whose cache overflowed instead: it wrote every changed page but the
// first into the file (page 1 goes in with the commit only) and began the
// next part of its journal (Begun), or had synced that part as well
// (Synced), or it synced nothing and so counted no records (Unsynced).
enum class Overflow { None, Begun, Synced, Unsynced };
void LeaveJournalOfACommit(const QString& before, const QString& file, Overflow overflow = Overflow::None)
{
    const QByteArray was = Bytes(before), now = Bytes(file);
    const int pageSize = int(uchar(was[16])) << 8 | uchar(was[17]);
    const int pages = was.size() / pageSize;
    const quint32 nonce = 0x5eed1234;
    QByteArray journal(512, '\0');
    journal.replace(0, 8, QByteArray("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8));
    Put32(journal, 12, nonce);
    Put32(journal, 16, quint32(pages));
    Put32(journal, 20, 512);
    Put32(journal, 24, quint32(pageSize));
    quint32 records = 0;
    for (int page = 1; page <= pages; ++page) {
        const QByteArray original = was.mid((page - 1) * pageSize, pageSize);
        if (page != 1 && now.mid((page - 1) * pageSize, pageSize) == original)
            continue;
        QByteArray record(8 + pageSize, '\0');
        Put32(record, 0, quint32(page));
        record.replace(4, pageSize, original);
        quint32 sum = nonce;
        for (int k = pageSize - 200; k > 0; k -= 200)
            sum += uchar(original[k]);
        Put32(record, 4 + pageSize, sum);
        journal += record;
        ++records;
    }
    Put32(journal, 8, overflow == Overflow::Unsynced ? 0xffffffff : records);
    if (overflow == Overflow::Begun || overflow == Overflow::Synced) {
        // The next part's header: begun without its magic and count, which
        // the sync of that part writes.
        QByteArray next(512, '\0');
        if (overflow == Overflow::Synced)
            next.replace(0, 8, journal.left(8));
        Put32(next, 12, nonce + 1);
        next.replace(16, 12, journal.mid(16, 12));
        journal += QByteArray((512 - journal.size() % 512) % 512, '\0') + next;
    }
    if (overflow != Overflow::None) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_EQ(f.write(was.left(pageSize)), pageSize);
    }
    QFile f(file + QStringLiteral("-journal"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(journal), journal.size());
}

// The file at path as its writer writes it again: the same bytes, now.
void WriteAgain(const QString& path)
{
    const QByteArray bytes = Bytes(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The times of the file at path set to ageMs ago, as a backup made then keeps them.
void MadeAgo(const QString& path, qint64 ageMs)
{
    const qint64 at = QDateTime::currentMSecsSinceEpoch() - ageMs;
    const struct timespec t = {time_t(at / 1000), long(at % 1000) * 1000000};
    const struct timespec times[2] = {t, t};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// The file at path with a note confirmed once more, as a writer commits it.
void ConfirmNote(const QString& path, const QString& note)
{
    const QString conn = NewConnectionName(QStringLiteral("confirm"));
    ASSERT_TRUE(OpenDatabaseFile(path, conn, DbMode::ReadWrite));
    EXPECT_TRUE(QSqlQuery(QSqlDatabase::database(conn, false))
                    .exec(QStringLiteral("update Settings set note = '%1'").arg(note)));
    CloseDatabase(conn);
}

TEST(LeftJournal, OnlyTheFilesOwnJournalIsPlayedAnyOtherIsSetAsideAndTheFileOpensAsItIs)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Other results: larger; as large, with three more confirmations of its
    // notes; made exactly as TUESDAY was; of another page size.
    const QString monday = dir.filePath(QStringLiteral("monday.db"));
    const QString sameSize = dir.filePath(QStringLiteral("same-size.db"));
    const QString alike = dir.filePath(QStringLiteral("alike.db"));
    const QString largePages = dir.filePath(QStringLiteral("large-pages.db"));
    ASSERT_NO_FATAL_FAILURE(MakeResult(monday, QStringLiteral("MONDAY"), 2000, 1));
    ASSERT_NO_FATAL_FAILURE(MakeResult(sameSize, QStringLiteral("MONDAY"), 20, 3));
    ASSERT_NO_FATAL_FAILURE(MakeResult(alike, QStringLiteral("MONDAY!"), 20));
    ASSERT_NO_FATAL_FAILURE(MadeAgo(alike, 24 * 3600 * 1000));  // a backup of Monday's
    ASSERT_NO_FATAL_FAILURE(MakeResult(largePages, QStringLiteral("MONDAY"), 5, 0, 8192));

    // How the writer of "r.db" (note TUESDAY, 20 rows) ended: killed while it
    // wrote (its cache overflowed into the file), killed while it wrote on
    // into the file alone after the case's wait, killed after its commit
    // wrote the file, killed once its cache had overflowed (see
    // LeaveJournalOfACommit), or still at work.
    enum Writer {
        KilledWriting,
        KilledWritingOnLater,
        KilledAfterCommit,
        KilledAfterOverflow,
        KilledAfterSyncedOverflow,
        KilledUnsynced,
        Alive
    };
    enum When { AtOnce, LaterThanTheWriter };
    struct Case {
        const char* name;
        Writer writer;
        When when;
        // What happens to the file once its writer is gone (a copy taken
        // before it began: before); returns the path then opened.
        std::function<QString(const QString& file, const QString& before)> change;
        bool setAside;
        std::string held;  // what the opened file then holds; "": none of it is readable, and it stays as it is
    };
    const auto asLeft = [](const QString& file, const QString&) { return file; };
    const auto writeAgain = [](const QString& file, const QString&) {
        WriteAgain(file);
        return file;
    };
    const auto copyOver = [](const QString& from) {
        return [from](const QString& file, const QString&) {
            CopyOver(from, file);
            return file;
        };
    };
    const Case cases[] = {
        {"its own writer's journal", KilledWriting, AtOnce, asLeft, false, "TUESDAY/20"},
        {"its own writer's journal, the commit having written the file", KilledAfterCommit, AtOnce, asLeft, false,
         "TUESDAY/20"},
        {"its own writer's journal, both files copied into another folder", KilledWriting, AtOnce,
         [](const QString& file, const QString&) {
             const QString copy = QFileInfo(file).absolutePath() + QStringLiteral("/copy/r.db");
             EXPECT_TRUE(QDir().mkpath(QFileInfo(copy).absolutePath()));
             EXPECT_TRUE(QFile::copy(file, copy));
             EXPECT_TRUE(QFile::copy(file + QStringLiteral("-journal"), copy + QStringLiteral("-journal")));
             return copy;
         },
         false, "TUESDAY/20"},
        {"a writer still at work", Alive, AtOnce, asLeft, false, "(cannot open: database is locked)"},
        {"another result copied over it", KilledWriting, AtOnce, copyOver(monday), true, "MONDAY/2000"},
        {"another result as large copied over it, the commit having written the file", KilledAfterCommit, AtOnce,
         copyOver(sameSize), true, "MONDAY/20"},
        {"another result of another page size copied over it", KilledWriting, AtOnce, copyOver(largePages), true,
         "MONDAY/5"},
        {"the file cut short to its first page", KilledWriting, AtOnce,
         [](const QString& file, const QString&) {
             EXPECT_EQ(::truncate(QFile::encodeName(file).constData(), 4096), 0);
             return file;
         },
         true, ""},
        {"another result alike in its first page copied over it later, its times kept", KilledAfterCommit,
         LaterThanTheWriter,
         [&](const QString& file, const QString& before) {
             EXPECT_EQ(Bytes(alike, 4096), Bytes(before, 4096));  // only the time tells them apart
             CopyOver(alike, file, true);
             return file;
         },
         true, "MONDAY!/20"},
        {"another result alike in its first page copied over it later", KilledAfterCommit, LaterThanTheWriter,
         copyOver(alike), true, "MONDAY!/20"},
        {"its own writer's journal, the writer having written on into the file alone later", KilledWritingOnLater,
         LaterThanTheWriter, asLeft, false, "TUESDAY/20"},
        {"its own writer's journal, its cache having overflowed once, the file written again later",
         KilledAfterOverflow, LaterThanTheWriter, writeAgain, false, "TUESDAY/20"},
        {"its own writer's journal, its cache having overflowed twice, the file written again later",
         KilledAfterSyncedOverflow, LaterThanTheWriter, writeAgain, false, "TUESDAY/20"},
        {"its own writer's journal, the writer syncing nothing, the file written again later", KilledUnsynced,
         LaterThanTheWriter, writeAgain, false, "TUESDAY/20"},
        {"its own writer's journal, the file's rights changed later (made writable)", KilledAfterCommit,
         LaterThanTheWriter,
         [](const QString& file, const QString&) {
             EXPECT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
             return file;
         },
         false, "TUESDAY/20"},
        {"its own writer's journal, judged later once and not rolled back then", KilledAfterCommit,
         LaterThanTheWriter,
         [](const QString& file, const QString&) {
             // The judging marks the start of a roll-back that did not come
             // (the folder could not be written, another program held the file).
             const int fd = ::open(QFile::encodeName(file + QStringLiteral("-journal")).constData(), O_RDONLY);
             EXPECT_EQ(::futimens(fd, nullptr), 0);
             ::close(fd);
             return file;
         },
         false, "TUESDAY/20"},
        {"the file as it was before its writer began, copied back later", KilledWriting, LaterThanTheWriter,
         [](const QString& file, const QString& before) {
             CopyOver(before, file);
             return file;
         },
         false, "TUESDAY/20"},
        {"its own writer's journal, opened later", KilledWriting, LaterThanTheWriter, asLeft, false, "TUESDAY/20"},
    };

    // "r.db" in the case's own folder, and its writer ended as the case says.
    std::vector<std::unique_ptr<QProcess>> writers(std::size(cases));
    const auto leaveJournal = [&](size_t i) {
        const Case& c = cases[i];
        const QString folder = dir.filePath(QString::number(i));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/r.db");
        const QString before = folder + QStringLiteral("/before.db");
        ASSERT_NO_FATAL_FAILURE(MakeResult(file, QStringLiteral("TUESDAY"), 20));
        ASSERT_TRUE(QFile::copy(file, before));
        const Overflow overflow = c.writer == KilledAfterOverflow         ? Overflow::Begun
                                  : c.writer == KilledAfterSyncedOverflow ? Overflow::Synced
                                  : c.writer == KilledUnsynced            ? Overflow::Unsynced
                                                                          : Overflow::None;
        if (c.writer == KilledAfterCommit || overflow != Overflow::None) {
            ASSERT_NO_FATAL_FAILURE(ConfirmNote(file, QStringLiteral("not confirmed")));
            ASSERT_NO_FATAL_FAILURE(LeaveJournalOfACommit(before, file, overflow));
            return;
        }
        writers[i] = std::make_unique<QProcess>();
        writers[i]->start(QStringLiteral(EXCLUSIVE_HOLDER), {file, QStringLiteral("writing")});
        ASSERT_EQ(FirstLineOf(*writers[i], 30000), QByteArray("held"))
            << writers[i]->readAllStandardError().toStdString();
        if (c.writer != Alive && c.writer != KilledWritingOnLater) {
            writers[i]->kill();
            ASSERT_TRUE(writers[i]->waitForFinished(30000));
        }
        ASSERT_TRUE(QFile::exists(file + QStringLiteral("-journal")));
    };
    // Those judged later first, so that the clock has moved on by their turn.
    qint64 lastLater = 0;
    for (size_t i = 0; i < std::size(cases); ++i)
        if (cases[i].when == LaterThanTheWriter) {
            ASSERT_NO_FATAL_FAILURE(leaveJournal(i));
            lastLater = std::max(lastLater, LastChangeMs(dir.filePath(QString::number(i)) + "/r.db-journal"));
        }
    leftjournal::TakeSetAside();

    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        if (c.when == AtOnce) {
            ASSERT_NO_FATAL_FAILURE(leaveJournal(i));
        } else if (const qint64 wait = lastLater + leftjournal::WriterSlackMs + 50 - QDateTime::currentMSecsSinceEpoch();
                   wait > 0) {
            QThread::msleep(unsigned(wait));
        }
        if (c.writer == KilledWritingOnLater) {
            writers[i]->write("more\n");
            ASSERT_EQ(FirstLineOf(*writers[i], 30000), QByteArray("more"))
                << writers[i]->readAllStandardError().toStdString();
            writers[i]->kill();
            ASSERT_TRUE(writers[i]->waitForFinished(30000));
        }
        const QString folder = dir.filePath(QString::number(i));
        const QString opened = c.change(folder + QStringLiteral("/r.db"), folder + QStringLiteral("/before.db"));
        const QString journal = opened + QStringLiteral("-journal");
        const QString aside = journal + QLatin1String(leftjournal::SetAsideSuffix);
        const QByteArray journalBytes = Bytes(journal);

        const QByteArray fileBytes = Bytes(opened);
        const std::string held = Held(opened, c.writer == Alive ? 100 : DefaultBusyTimeoutMs);
        if (c.held.empty())
            EXPECT_TRUE(Bytes(opened) == fileBytes) << held;
        else
            EXPECT_EQ(held, c.held);
        EXPECT_EQ(QFile::exists(aside), c.setAside);
        EXPECT_EQ(QFile::exists(journal), c.writer == Alive);
        const std::vector<leftjournal::SetAside> told = leftjournal::TakeSetAside();
        if (c.setAside) {
            EXPECT_TRUE(Bytes(aside) == journalBytes);  // kept whole
            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(told[0].file, opened);
            EXPECT_EQ(told[0].aside, aside);
        } else {
            EXPECT_TRUE(told.empty());
        }
        if (c.writer == Alive) {
            // Its own roll-back stays its own.
            writers[i]->closeWriteChannel();
            ASSERT_TRUE(writers[i]->waitForFinished(30000));
            EXPECT_EQ(writers[i]->exitCode(), 0);
            EXPECT_EQ(Held(opened), "TUESDAY/20");
        }
    }
}

// Something at the journal's name that is no file (a folder, a named pipe,
// a link to a journal) is what SQLite would take for a journal and stumble
// on, or wait on without end: the file is not opened, the user is told why
// at once, and both stay as they are. A link to nothing is no journal.
TEST(LeftJournal, AnEntryAtTheJournalsNameThatIsNoFileKeepsTheFileUnopenedAndSaysWhy)
{
    constexpr int LimitMs = 5000;  // the pipe is opened from its other end from then on
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("r.db"));
    const QString journal = file + QStringLiteral("-journal");
    const QString other = dir.filePath(QStringLiteral("other-journal"));
    ASSERT_NO_FATAL_FAILURE(MakeResult(file, QStringLiteral("TUESDAY"), 20));
    {
        QFile f(other);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, '\x01'));
    }
    const auto refused = [](const char* what) {
        return QStringLiteral("(cannot open: \"r.db-journal\" beside it is %1, not a file, and the database keeps "
                              "its journal under that name: it can be opened once that is moved away.)")
            .arg(QLatin1String(what))
            .toStdString();
    };
    enum Entry { Pipe, Folder, Link, LinkToNothing };
    const struct {
        const char* name;
        Entry entry;
        std::string held;
    } cases[] = {
        {"a named pipe", Pipe, refused("a named pipe")},
        {"a folder", Folder, refused("a folder")},
        {"a link to a journal", Link, refused("a link")},
        {"a link to nothing", LinkToNothing, "TUESDAY/20"},
    };
    const QByteArray bytes = Bytes(file);
    leftjournal::TakeSetAside();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<PipeAtName> pipe;
        if (c.entry == Pipe) {
            pipe = std::make_unique<PipeAtName>(journal, LimitMs);
            ASSERT_TRUE(pipe->made());
        } else if (c.entry == Folder) {
            ASSERT_TRUE(QDir().mkdir(journal));
        } else {
            ASSERT_TRUE(QFile::link(c.entry == Link ? other : dir.filePath(QStringLiteral("nothing")), journal));
        }
        QElapsedTimer waited;
        waited.start();
        EXPECT_EQ(Held(file), c.held);
        EXPECT_LT(waited.elapsed(), LimitMs / 2) << "the entry was waited on";
        EXPECT_TRUE(Bytes(file) == bytes);
        const QFileInfo left(journal);
        EXPECT_TRUE(left.isSymLink() || left.exists());
        EXPECT_TRUE(leftjournal::TakeSetAside().empty());
        pipe.reset();
        if (c.entry == Folder)
            ASSERT_TRUE(QDir().rmdir(journal));
        else
            ASSERT_TRUE(QFile::remove(journal));
    }
}

// A name already taken by a journal set aside before takes the next number;
// the user is told in one sentence what was set aside and where.
TEST(LeftJournal, ASecondJournalSetAsideTakesTheNextNameAndEachIsTold)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("r.db"));
    const QString monday = dir.filePath(QStringLiteral("monday.db"));
    ASSERT_NO_FATAL_FAILURE(MakeResult(monday, QStringLiteral("MONDAY"), 2000, 1));
    leftjournal::TakeSetAside();
    for (const char* aside : {"r.db-journal.not-this-file", "r.db-journal.not-this-file-2"}) {
        SCOPED_TRACE(aside);
        QFile::remove(file);
        ASSERT_NO_FATAL_FAILURE(MakeResult(file, QStringLiteral("TUESDAY"), 20));
        QProcess writer;
        writer.start(QStringLiteral(EXCLUSIVE_HOLDER), {file, QStringLiteral("writing")});
        ASSERT_EQ(FirstLineOf(writer, 30000), QByteArray("held")) << writer.readAllStandardError().toStdString();
        writer.kill();
        ASSERT_TRUE(writer.waitForFinished(30000));
        ASSERT_NO_FATAL_FAILURE(CopyOver(monday, file));
        EXPECT_EQ(Held(file), "MONDAY/2000");
        EXPECT_TRUE(QFile::exists(dir.filePath(QLatin1String(aside))));
        const std::vector<leftjournal::SetAside> told = leftjournal::TakeSetAside();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(leftjournal::SetAsideText(told[0]),
                  QStringLiteral("A program ended while writing to this name, but the file has been replaced or "
                                 "changed since, so its unfinished changes were not played into it and now lie "
                                 "beside it as \"%1\".")
                          .arg(QLatin1String(aside)) +
                      QChar(13) + QChar(13) + file);
    }
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("r.db-journal.not-this-file"))));
}

}  // namespace
