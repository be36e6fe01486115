// A writer killed inside its transaction leaves its journal beside the file;
// the next opening plays it into whatever file then bears the name. Only
// the file's own journal is played, known by what the file is (its first
// page, with the mark of its own that every file the program makes carries
// there), never by when it was written: one beside a file that was copied
// over, changed or cut short since is set aside under a name that says so,
// and the file opens as it is.
#include "HelperProcess.h"
#include "PipeAtName.h"
#include "StoppedWriter.h"
#include "platform/Database.h"
#include "platform/LeftJournal.h"

#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A result-like database: a Settings row with its note and `rows` rows,
// the note confirmed `notesConfirmed` times afterwards (each a change of
// it), with the mark given (0: none, as another program makes it). Two
// made alike with one mark differ in nothing of their first page.
void MakeResult(const QString& path, const QString& note, int rows, int notesConfirmed = 0, int pageSize = 0,
                quint32 mark = 0)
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
        ASSERT_TRUE(db.transaction());
        if (mark) {
            ASSERT_TRUE(SetFileMark(db, mark));
        }
        ASSERT_TRUE(q.exec(QStringLiteral("create table Measurement (Frequency REAL)")));
        ASSERT_TRUE(q.exec(QStringLiteral("create table Settings (note TEXT)")));
        ASSERT_TRUE(db.commit());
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
            q.exec(QStringLiteral("select note, (select count(*) from Measurement), "
                                  "(select count(*) from Measurement where Frequency < 0) from Settings")) &&
            q.next())
            held = q.value(0).toString() + QLatin1Char('/') + q.value(1).toString() +
                   (q.value(2).toInt() ? QStringLiteral(" (%1 rows changed)").arg(q.value(2).toInt()) : QString());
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

void Put32(QByteArray& b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(v >> (24 - 8 * i));
}

int PageSizeOf(const QByteArray& file)
{
    return int(uchar(file[16])) << 8 | uchar(file[17]);
}

// A journal as SQLite writes it: its header (the file's size in pages when
// the writer began, and the page size), then the original of each page
// given, made safe on the disk (counted in the header).
QByteArray JournalOf(int pageSize, int originalPages, const std::vector<std::pair<int, QByteArray>>& pages)
{
    const quint32 nonce = 0x5eed1234;
    QByteArray journal(512, '\0');
    journal.replace(0, 8, QByteArray("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8));
    Put32(journal, 8, quint32(pages.size()));
    Put32(journal, 12, nonce);
    Put32(journal, 16, quint32(originalPages));
    Put32(journal, 20, 512);
    Put32(journal, 24, quint32(pageSize));
    for (const auto& [page, original] : pages) {
        QByteArray record(8 + pageSize, '\0');
        Put32(record, 0, quint32(page));
        record.replace(4, pageSize, original);
        quint32 sum = nonce;
        for (int k = pageSize - 200; k > 0; k -= 200)
            sum += uchar(original[k]);
        Put32(record, 4 + pageSize, sum);
        journal += record;
    }
    return journal;
}

void WriteJournal(const QString& file, const QByteArray& journal)
{
    QFile f(file + QStringLiteral("-journal"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(journal), journal.size());
}

// The journal of a writer that took the file from before to what it holds
// now and was killed once its commit had written the file, before the
// journal went: the original of every page it changed, page 1 among them
// (the commit counts itself there). Or a writer whose cache overflowed
// instead: it wrote every changed page but the first into the file (page 1
// goes in with the commit only) and began the next part of its journal
// (Begun), or had synced that part as well (Synced), or it synced nothing
// and so counted no records (Unsynced).
enum class Overflow { None, Begun, Synced, Unsynced };
void LeaveJournalOfACommit(const QString& before, const QString& file, Overflow overflow = Overflow::None)
{
    const QByteArray was = Bytes(before), now = Bytes(file);
    const int pageSize = PageSizeOf(was);
    const int pages = was.size() / pageSize;
    std::vector<std::pair<int, QByteArray>> changed;
    for (int page = 1; page <= pages; ++page) {
        const QByteArray original = was.mid((page - 1) * pageSize, pageSize);
        if (page == 1 || now.mid((page - 1) * pageSize, pageSize) != original)
            changed.emplace_back(page, original);
    }
    QByteArray journal = JournalOf(pageSize, pages, changed);
    if (overflow == Overflow::Unsynced)
        Put32(journal, 8, 0xffffffff);
    if (overflow == Overflow::Begun || overflow == Overflow::Synced) {
        // The next part's header: begun without its magic and count, which
        // the sync of that part writes.
        QByteArray next(512, '\0');
        if (overflow == Overflow::Synced)
            next.replace(0, 8, journal.left(8));
        Put32(next, 12, 0x5eed1235);
        next.replace(16, 12, journal.mid(16, 12));
        journal += QByteArray((512 - journal.size() % 512) % 512, '\0') + next;
    }
    if (overflow != Overflow::None) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_EQ(f.write(was.left(pageSize)), pageSize);
    }
    ASSERT_NO_FATAL_FAILURE(WriteJournal(file, journal));
}

// The file at path as its writer writes it again: the same bytes, now.
void WriteAgain(const QString& path)
{
    const QByteArray bytes = Bytes(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_EQ(f.write(bytes), bytes.size());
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

// A writer that changes every level and the note in one transaction,
// killed inside its commit after two of its three pages: the file holds the
// new levels under the old note.
::testing::AssertionResult KillInItsCommit(const QString& file)
{
    return KillInCommit(file, 2,
                        {QStringLiteral("update Measurement set Frequency = -99"),
                         QStringLiteral("update Settings set note = 'HALF'")});
}

TEST(LeftJournal, OnlyTheFilesOwnJournalIsPlayedAnyOtherIsSetAsideAndTheFileOpensAsItIs)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The mark of "r.db" where this program made it, and of the other
    // results: each file made has its own.
    constexpr quint32 Mark = 0x72640001;
    quint32 nextMark = Mark + 1;
    // Other results: larger; as large, with three more confirmations of its
    // notes; of another page size; of one kind with "r.db" (made exactly as
    // it was, with a mark of its own).
    const QString monday = dir.filePath(QStringLiteral("monday.db"));
    const QString sameSize = dir.filePath(QStringLiteral("same-size.db"));
    const QString largePages = dir.filePath(QStringLiteral("large-pages.db"));
    const QString oneKind = dir.filePath(QStringLiteral("one-kind.db"));
    ASSERT_NO_FATAL_FAILURE(MakeResult(monday, QStringLiteral("MONDAY"), 2000, 1, 0, nextMark++));
    ASSERT_NO_FATAL_FAILURE(MakeResult(sameSize, QStringLiteral("MONDAY"), 20, 3, 0, nextMark++));
    ASSERT_NO_FATAL_FAILURE(MakeResult(largePages, QStringLiteral("MONDAY"), 5, 0, 8192, nextMark++));
    ASSERT_NO_FATAL_FAILURE(MakeResult(oneKind, QStringLiteral("MONDAY!"), 20, 1, 0, nextMark++));
    // As many commits as "r.db" once its writer's commit is in (a note
    // confirmed unchanged writes nothing).
    for (const char* note : {"MONDAY", "MONDAY!"})
        ASSERT_NO_FATAL_FAILURE(ConfirmNote(oneKind, QLatin1String(note)));

    // How the writer of "r.db" (note TUESDAY, 20 rows, its note confirmed
    // once) ended: killed while it wrote (its cache overflowed into the
    // file), killed after writing on into the file alone, killed inside its
    // commit after two of its three pages (see KillInItsCommit), killed
    // after its commit wrote the file or once its cache had overflowed (see
    // LeaveJournalOfACommit), or still at work; or there was none.
    enum Writer {
        KilledWriting,
        KilledWritingOn,
        KilledInCommit,
        KilledInCommitRaisingItsVersion,
        KilledAfterCommit,
        KilledAfterOverflow,
        KilledAfterSyncedOverflow,
        KilledUnsynced,
        Alive,
        NoneOfItsOwn
    };
    enum Made { ByThisProgram, ByAnother };
    struct Case {
        const char* name;
        Made made;
        Writer writer;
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
    const auto copyOver = [](const QString& from, bool keepTimes = false) {
        return [from, keepTimes](const QString& file, const QString&) {
            CopyOver(from, file, keepTimes);
            return file;
        };
    };
    // The commit's write of the file seen seconds after its journal.
    const auto slowSync = [](const QString& file, const QString&) {
        EXPECT_TRUE(SeenWrittenIn(file, 10));
        return file;
    };
    // Another result of one kind with "r.db" (alike but for its mark),
    // whose writer was killed in its commit; its journal copied beside "r.db"
    // later (two folders merged, the file of that name kept), "r.db" then
    // `further` commits ahead of it.
    const auto journalOfOneKindCopiedIn = [&](int further) {
        return [&, further](const QString& file, const QString& before) {
            const QString other = QFileInfo(file).absolutePath() + QStringLiteral("/other/r.db");
            EXPECT_TRUE(QDir().mkpath(QFileInfo(other).absolutePath()));
            CopyOver(before, other);
            const QString conn = NewConnectionName(QStringLiteral("mark"));
            EXPECT_TRUE(OpenDatabaseFile(other, conn, DbMode::ReadWrite));
            EXPECT_TRUE(SetFileMark(QSqlDatabase::database(conn, false), Mark + 100));
            CloseDatabase(conn);
            for (int i = 1; i <= further + 1; ++i)  // the commit that other's mark took, and those further
                ConfirmNote(file, QStringLiteral("TUESDAY %1").arg(i));
            EXPECT_TRUE(KillInItsCommit(other));
            EXPECT_TRUE(QFile::copy(other + QStringLiteral("-journal"), file + QStringLiteral("-journal")));
            return file;
        };
    };
    const Case cases[] = {
        // The file's own journal, whatever the medium took for its syncs.
        {"its own writer's journal", ByThisProgram, KilledWriting, asLeft, false, "TUESDAY/20"},
        {"its own writer's journal, the commit having written the file", ByThisProgram, KilledAfterCommit, asLeft,
         false, "TUESDAY/20"},
        {"its own writer's journal, killed inside its commit", ByThisProgram, KilledInCommit, asLeft, false,
         "TUESDAY/20"},
        {"its own writer's journal, killed inside its commit, the file written seconds after the journal (a slow "
         "sync, the clock stepped)",
         ByThisProgram, KilledInCommit, slowSync, false, "TUESDAY/20"},
        {"its own writer's journal, the commit having written the file seconds after the journal", ByThisProgram,
         KilledAfterCommit, slowSync, false, "TUESDAY/20"},
        {"another program's file: its own writer's journal, killed inside its commit, the file written seconds "
         "after the journal",
         ByAnother, KilledInCommit, slowSync, false, "TUESDAY/20"},
        {"another program's file: its own writer's journal", ByAnother, KilledWriting, asLeft, false, "TUESDAY/20"},
        {"another program's file: its own writer's journal, killed inside a commit that raised the file's user "
         "version",
         ByAnother, KilledInCommitRaisingItsVersion, asLeft, false, "TUESDAY/20"},
        {"its own writer's journal, both files copied into another folder", ByThisProgram, KilledWriting,
         [](const QString& file, const QString&) {
             const QString copy = QFileInfo(file).absolutePath() + QStringLiteral("/copy/r.db");
             EXPECT_TRUE(QDir().mkpath(QFileInfo(copy).absolutePath()));
             EXPECT_TRUE(QFile::copy(file, copy));
             EXPECT_TRUE(QFile::copy(file + QStringLiteral("-journal"), copy + QStringLiteral("-journal")));
             return copy;
         },
         false, "TUESDAY/20"},
        {"a writer still at work", ByThisProgram, Alive, asLeft, false, "(cannot open: database is locked)"},
        {"its own writer's journal, the writer having written on into the file alone", ByThisProgram,
         KilledWritingOn, slowSync, false, "TUESDAY/20"},
        {"its own writer's journal, its cache having overflowed once, the file written again", ByThisProgram,
         KilledAfterOverflow, writeAgain, false, "TUESDAY/20"},
        {"its own writer's journal, its cache having overflowed twice, the file written again", ByThisProgram,
         KilledAfterSyncedOverflow, writeAgain, false, "TUESDAY/20"},
        {"its own writer's journal, the writer syncing nothing, the file written again", ByThisProgram,
         KilledUnsynced, writeAgain, false, "TUESDAY/20"},
        {"its own writer's journal, the file's rights changed (made writable)", ByThisProgram, KilledAfterCommit,
         [](const QString& file, const QString&) {
             EXPECT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
             return file;
         },
         false, "TUESDAY/20"},
        {"the file as it was before its writer began, copied back", ByThisProgram, KilledWriting,
         [](const QString& file, const QString& before) {
             CopyOver(before, file);
             return file;
         },
         false, "TUESDAY/20"},
        // Played as nothing changes, though its file's header no longer gives
        // the size it began from (bytes beyond the file's last page).
        {"a journal whose playing changes nothing in the file", ByThisProgram, NoneOfItsOwn,
         [](const QString& file, const QString&) {
             QByteArray bytes = Bytes(file);
             const int pageSize = PageSizeOf(bytes);
             bytes += QByteArray(pageSize, '\0');
             QFile f(file);
             EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
             EXPECT_EQ(f.write(QByteArray(pageSize, '\0')), pageSize);
             f.close();
             WriteJournal(file, JournalOf(pageSize, bytes.size() / pageSize, {{2, bytes.mid(pageSize, pageSize)}}));
             return file;
         },
         false, "TUESDAY/20"},

        // Another file's journal, or the file no longer the one it was written for.
        {"another result copied over it", ByThisProgram, KilledWriting, copyOver(monday), true, "MONDAY/2000"},
        {"another result as large copied over it, the commit having written the file", ByThisProgram,
         KilledAfterCommit, copyOver(sameSize), true, "MONDAY/20"},
        {"another result of another page size copied over it", ByThisProgram, KilledWriting, copyOver(largePages),
         true, "MONDAY/5"},
        {"the file cut short to its first page", ByThisProgram, KilledWriting,
         [](const QString& file, const QString&) {
             EXPECT_EQ(::truncate(QFile::encodeName(file).constData(), 4096), 0);
             return file;
         },
         true, ""},
        {"another result of one kind copied over it, its times kept", ByThisProgram, KilledAfterCommit,
         copyOver(oneKind, true), true, "MONDAY!/20"},
        {"another result of one kind copied over it, the file written seconds after the journal", ByThisProgram,
         KilledInCommit,
         [&](const QString& file, const QString&) {
             CopyOver(oneKind, file);
             EXPECT_TRUE(SeenWrittenIn(file, 10));
             return file;
         },
         true, "MONDAY!/20"},
        {"a backup from before the writer's last commit restored over it, its times kept", ByThisProgram,
         KilledInCommit,
         [](const QString& file, const QString& before) {
             CopyOver(before + QStringLiteral(".backup"), file, true);
             return file;
         },
         true, "TUESDAY (backup)/20"},
        {"the journal of a result of one kind copied in beside it", ByThisProgram, NoneOfItsOwn,
         journalOfOneKindCopiedIn(0), true, "TUESDAY 1/20"},
        {"the journal of a result of one kind copied in beside it, the file a commit further", ByThisProgram,
         NoneOfItsOwn, journalOfOneKindCopiedIn(1), true, "TUESDAY 2/20"},
        {"another program's file: another result copied over it", ByAnother, KilledInCommit, copyOver(monday), true,
         "MONDAY/2000"},
    };

    leftjournal::TakeSetAside();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // "r.db" in the case's own folder, and its writer ended as the case says.
        const QString folder = dir.filePath(QString::number(i));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/r.db");
        const QString before = folder + QStringLiteral("/before.db");
        ASSERT_NO_FATAL_FAILURE(MakeResult(file, QStringLiteral("TUESDAY (backup)"), 20, 1, 0,
                                           c.made == ByThisProgram ? Mark : 0));
        ASSERT_TRUE(QFile::copy(file, before + QStringLiteral(".backup")));
        ASSERT_NO_FATAL_FAILURE(ConfirmNote(file, QStringLiteral("TUESDAY")));
        ASSERT_TRUE(QFile::copy(file, before));
        const Overflow overflow = c.writer == KilledAfterOverflow         ? Overflow::Begun
                                  : c.writer == KilledAfterSyncedOverflow ? Overflow::Synced
                                  : c.writer == KilledUnsynced            ? Overflow::Unsynced
                                                                          : Overflow::None;
        QProcess writer;
        if (c.writer == KilledAfterCommit || overflow != Overflow::None) {
            ASSERT_NO_FATAL_FAILURE(ConfirmNote(file, QStringLiteral("not confirmed")));
            ASSERT_NO_FATAL_FAILURE(LeaveJournalOfACommit(before, file, overflow));
        } else if (c.writer == KilledInCommit) {
            ASSERT_TRUE(KillInItsCommit(file));
        } else if (c.writer == KilledInCommitRaisingItsVersion) {
            // Page 1, with the new version, is the first page the commit writes.
            ASSERT_TRUE(KillInCommit(file, 2,
                                     {QStringLiteral("pragma user_version = 7"),
                                      QStringLiteral("update Measurement set Frequency = -99"),
                                      QStringLiteral("update Settings set note = 'HALF'")}));
        } else if (c.writer != NoneOfItsOwn) {
            writer.start(QStringLiteral(EXCLUSIVE_HOLDER), {file, QStringLiteral("writing")});
            ASSERT_EQ(FirstLineOf(writer, 30000), QByteArray("held")) << writer.readAllStandardError().toStdString();
            if (c.writer == KilledWritingOn) {
                writer.write("more\n");
                ASSERT_EQ(FirstLineOf(writer, 30000), QByteArray("more"))
                    << writer.readAllStandardError().toStdString();
            }
            if (c.writer != Alive) {
                writer.kill();
                ASSERT_TRUE(writer.waitForFinished(30000));
            }
            ASSERT_TRUE(QFile::exists(file + QStringLiteral("-journal")));
        }

        const QString opened = c.change(file, before);
        const QString journal = opened + QStringLiteral("-journal");
        const QString aside = journal + QLatin1String(leftjournal::SetAsideSuffix);
        const QByteArray journalBytes = Bytes(journal);
        ASSERT_FALSE(journalBytes.isEmpty());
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
            EXPECT_EQ(told.size(), 1u);
            if (told.size() == 1) {
                EXPECT_EQ(told[0].file, opened);
                EXPECT_EQ(told[0].aside, aside);
            }
        } else {
            EXPECT_TRUE(told.empty());
        }
        if (c.writer == Alive) {
            // Its own roll-back stays its own.
            writer.closeWriteChannel();
            ASSERT_TRUE(writer.waitForFinished(30000));
            EXPECT_EQ(writer.exitCode(), 0);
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
                                 "beside it as \"%1\". Put beside the file they were written for, under that "
                                 "file's name followed by \"-journal\", they are played into it when it is next "
                                 "opened.")
                          .arg(QLatin1String(aside)) +
                      QChar(13) + QChar(13) + file);
    }
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("r.db-journal.not-this-file"))));
}

}  // namespace
