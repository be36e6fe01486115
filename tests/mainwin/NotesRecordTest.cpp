// The "Notes" window belongs to the result it shows: a load shows the new
// result's notes, "&OK" writes into the file they were shown for and into
// no other, in place (owner, links and other writers' rows kept), a moved
// result is told, and a hidden button does nothing by any road.
#include "GermanSystemWords.h"
#include "LoadedResult.h"
#include "LockedElsewhere.h"
#include "OfflineMainWindow.h"
#include "TestHome.h"
#include "core/State.h"
#include "files/MeasurementFile.h"
#include "mainwin/AboutWindow.h"
#include "mainwin/MDI.h"
#include "MainWindowControls.h"
#include "platform/Database.h"
#include "preview/ui/NotesWindow.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

const QChar CR(13);

// This thread reaches files as another user for as long as the object
// lives, where the test runs as root (a user's own thread keeps its rights).
class AsUser {
public:
    explicit AsUser(uid_t id)
    {
        oldGroup_ = ::setfsgid(id);
        old_ = ::setfsuid(id);
    }
    ~AsUser()
    {
        ::setfsuid(old_);
        ::setfsgid(oldGroup_);
    }
    AsUser(const AsUser&) = delete;
    AsUser& operator=(const AsUser&) = delete;

private:
    int old_ = 0;
    int oldGroup_ = 0;
};

class NotesRecord : public OfflineMainWindowTest {
protected:
    void TearDown() override
    {
        delete NotesWindow::instance();
        OfflineMainWindowTest::TearDown();
    }

    // An EMC result of the template's radiated test with its own notes.
    QString makeResult(const char* name, const QString& note)
    {
        const QString path = home.file(QLatin1String(name));
        QFile::remove(path);
        EXPECT_TRUE(CreateMeasurementFileAt(path));
        MeasurementFileWriter w;
        EXPECT_TRUE(w.open(path));
        for (float f : {30.f, 500.f, 1000.f}) {
            MeasurementRow row;
            row.value[MeasurementFormat::Frequency] = f;
            row.value[MeasurementFormat::Maxhold] = -50;
            EXPECT_TRUE(w.appendRow(row));
        }
        EXPECT_TRUE(w.appendSettings({{QStringLiteral("Vernr"), MeasurementFormat::VersionEmc},
                                      {QStringLiteral("Mode"), 2},
                                      {QStringLiteral("configname"), QStringLiteral("Radiated 30 - 1000 MHz")},
                                      {QStringLiteral("unit"), QStringLiteral("dBµV")},
                                      {QStringLiteral("note"), note.leftJustified(800)}}));
        return path;
    }
    void load(const QString& path) { LoadResult(mdi.get(), home, path); }
    // The toolbar's "Notes".
    NotesWindow* openNotes()
    {
        QTest::mouseClick(Control<QPushButton>(MainToolbar(mdi.get()), "Command5"), Qt::LeftButton);
        return NotesWindow::instance();
    }
    void confirm(NotesWindow* n)
    {
        QTest::mouseClick(Control<QPushButton>(n, "Command3"), Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QStringList notesMessages() { return home.dialogs().messages().filter(QStringLiteral("Notes|")); }
};

// Load A, (type,) load B, "&OK": the open window has followed B, B keeps
// its own notes and A is not touched; what is typed then reaches B only.
TEST_F(NotesRecord, ALoadWhileTheWindowIsOpenShowsTheNewResultsNotes)
{
    for (const bool typed : {true, false}) {
        SCOPED_TRACE(typed ? "typed for A" : "nothing typed");
        const QString a = makeResult("a.emc", QStringLiteral("note of A"));
        const QString b = makeResult("b.emc", QStringLiteral("note of B"));
        load(a);
        NotesWindow* n = openNotes();
        ASSERT_NE(n, nullptr);
        QPlainTextEdit* box = Control<QPlainTextEdit>(n, "Text1");
        EXPECT_EQ(box->toPlainText(), QStringLiteral("note of A"));
        if (typed)
            QTest::keyClicks(box, QStringLiteral(" typed for A"));
        load(b);
        ASSERT_EQ(NotesWindow::instance(), n);
        EXPECT_EQ(box->toPlainText(), QStringLiteral("note of B"));
        confirm(n);
        EXPECT_EQ(StoredNoteOf(b), QStringLiteral("note of B"));
        EXPECT_EQ(StoredNoteOf(a), QStringLiteral("note of A"));

        n = openNotes();
        QTest::keyClicks(Control<QPlainTextEdit>(n, "Text1"), QStringLiteral(", antenna 3 m"));
        confirm(n);
        EXPECT_EQ(StoredNoteOf(b), QStringLiteral("note of B, antenna 3 m"));
        EXPECT_EQ(StoredNoteOf(a), QStringLiteral("note of A"));
        EXPECT_EQ(notesMessages(), QStringList());
    }
}

// The note's file is the one loaded: the result moved away, deleted, or
// another file put at its name, before "Notes" opened or while it was open:
// "&OK" says so with the path and the reason and writes nowhere (not into
// the file now at that name either). Under a German desktop's messages the
// system's reason stays English.
TEST_F(NotesRecord, NotesForAResultThatWasMovedOrReplacedAreToldAndWrittenNowhere)
{
    GermanSystemWords german;
    enum What { Moved, Deleted, OtherMovedToItsName, DeletedAndAnotherWritten };
    struct Case {
        const char* name;
        What what;
        bool beforeNotesOpen;
        const char* reason;
    } cases[] = {
        {"moved, Notes opened after", Moved, true, "it has been moved or deleted: No such file or directory"},
        {"deleted, Notes opened after", Deleted, true, "it has been moved or deleted: No such file or directory"},
        {"another moved to its name, Notes opened after", OtherMovedToItsName, true,
         "it has been replaced: load it again"},
        {"deleted and another written at its name, Notes opened after", DeletedAndAnotherWritten, true,
         "it has been replaced: load it again"},
        {"moved while Notes is open", Moved, false, "it has been moved or deleted: No such file or directory"},
        {"another moved to its name while Notes is open", OtherMovedToItsName, false,
         "it has been replaced: load it again"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString a = makeResult("a.emc", QStringLiteral("note of A"));
        const QString b = makeResult("b.emc", QStringLiteral("note of B"));
        const QString moved = home.file(QStringLiteral("a moved.emc"));
        QFile::remove(moved);
        load(a);
        const auto change = [&] {
            if (c.what == Deleted || c.what == DeletedAndAnotherWritten) {
                ASSERT_TRUE(QFile::remove(a));
            } else {
                ASSERT_TRUE(QFile::rename(a, moved));
            }
            if (c.what == OtherMovedToItsName) {
                ASSERT_TRUE(QFile::rename(b, a));
            }
            // B's bytes written at A's name: the file system often hands the
            // freed inode number to the new file. Tried until it does, where
            // it does.
            if (c.what == DeletedAndAnotherWritten) {
                QFile source(b);
                ASSERT_TRUE(source.open(QIODevice::ReadOnly));
                const QByteArray bytes = source.readAll();
                const QByteArray name = QFile::encodeName(a);
                const FileIdentity loaded = G.paths.measFileIdentity;
                for (int i = 0; i < 50; ++i) {
                    ::unlink(name.constData());
                    const int fd = ::open(name.constData(), O_CREAT | O_EXCL | O_WRONLY, 0644);
                    ASSERT_GE(fd, 0);
                    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
                    ::close(fd);
                    const FileIdentity now = IdentityOf(a);
                    if (now.inode == loaded.inode)
                        break;
                }
            }
        };
        if (c.beforeNotesOpen)
            change();
        NotesWindow* n = openNotes();
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(Control<QPlainTextEdit>(n, "Text1")->toPlainText(), QStringLiteral("note of A"));
        if (!c.beforeNotesOpen)
            change();
        home.dialogs().clear();
        QTest::keyClicks(Control<QPlainTextEdit>(n, "Text1"), QStringLiteral(" typed"));
        confirm(n);
        EXPECT_EQ(notesMessages(),
                  QStringList{QStringLiteral("Notes|The notes could not be written into the measurement file:") + CR +
                              CR + a + CR + CR + QLatin1String(c.reason)});
        if (c.what == Moved || c.what == OtherMovedToItsName) {
            EXPECT_EQ(StoredNoteOf(moved), QStringLiteral("note of A"));
        }
        if (c.what == OtherMovedToItsName || c.what == DeletedAndAnotherWritten) {
            EXPECT_EQ(StoredNoteOf(a), QStringLiteral("note of B"));
        }
        // The notes stay the current ones, and still those of A.
        EXPECT_EQ(G.print.note.trimmed(), QStringLiteral("note of A typed"));
    }
}

// A write the database refuses is told in the program's words with its
// reason: a result another program holds locked is in use, as loading says;
// a folder the user may not write is named as such (the database keeps its
// journal there), not as "attempt to write a readonly database". The
// system's reason stays English under a German desktop's messages.
TEST_F(NotesRecord, ARefusedWriteIsToldInTheProgramsWords)
{
    GermanSystemWords german;
    // A folder of its own that the file system identity "nobody" may enter
    // and write in, down to the result: the test writes as that user where it
    // runs as root, whose rights would pass by a folder's.
    const QString shared = home.file(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(home.path()).constData(), 0755), 0);
    // What another program holds: the whole file, or SQLite's reserved byte,
    // which a writer holds from its first change to its commit.
    enum Held { Nothing, WholeFile, WriteUnderWay };
    struct Case {
        const char* name;
        Held held;
        const char* reason;
        bool wal = false;  // in write-ahead-log mode, its folder not writable from the load on
    } cases[] = {
        {"held by another program", WholeFile, "it is in use by another program: database is locked"},
        {"written by another program", WriteUnderWay, "it is in use by another program: database is locked"},
        {"in a folder that cannot be written", Nothing,
         "its folder cannot be written, and the database keeps its journal there while it writes: "
         "Permission denied"},
        // Here the database cannot even be opened for writing: its log and
        // index would have to be made beside it.
        {"in write-ahead-log mode in a folder that cannot be written", Nothing,
         "its folder cannot be written, and the database keeps its journal there while it writes: "
         "Permission denied",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
        const QString a = makeResult("shared/a.emc", QStringLiteral("note of A"));
        ASSERT_EQ(::chmod(QFile::encodeName(a).constData(), 0666), 0);
        std::unique_ptr<AsUser> reader;
        if (c.wal) {
            {
                MeasurementFileWriter w;
                ASSERT_TRUE(w.open(a));
                QSqlQuery q(w.database());
                ASSERT_TRUE(q.exec(QStringLiteral("pragma journal_mode=wal")) && q.next());
                ASSERT_EQ(q.value(0).toString(), QStringLiteral("wal"));
            }
            ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0555), 0);
            reader = std::make_unique<AsUser>(65534);
        }
        load(a);
        NotesWindow* n = openNotes();
        ASSERT_NE(n, nullptr);
        QTest::keyClicks(Control<QPlainTextEdit>(n, "Text1"), QStringLiteral(" typed"));
        home.dialogs().clear();
        {
            std::unique_ptr<LockedElsewhere> lock;
            std::unique_ptr<AsUser> nobody;
            if (c.held != Nothing) {
                lock = c.held == WholeFile ? std::make_unique<LockedElsewhere>(a)
                                           : std::make_unique<LockedElsewhere>(a, 0x40000001, 1);
                ASSERT_TRUE(lock->locked());
            } else if (!c.wal) {
                ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0555), 0);
                nobody = std::make_unique<AsUser>(65534);
            }
            confirm(n);
        }
        reader.reset();
        EXPECT_EQ(notesMessages(),
                  QStringList{QStringLiteral("Notes|The notes could not be written into the measurement file:") + CR +
                              CR + a + CR + CR + QLatin1String(c.reason)});
        EXPECT_EQ(StoredNoteOf(a), QStringLiteral("note of A"));
        EXPECT_EQ(G.print.note.trimmed(), QStringLiteral("note of A typed"));
    }
    ::chmod(QFile::encodeName(shared).constData(), 0755);
}

// The notes go into the file through the database: a file of another owner
// and group with a second name stays that file (same owner, group, mode,
// both names see the notes), and a second writer committing rows all the
// while loses none of them.
TEST_F(NotesRecord, NotesAreWrittenInPlaceBesideASecondWriter)
{
    const QString a = makeResult("a.emc", QStringLiteral("note of A"));
    const QString other = home.file(QStringLiteral("second name.emc"));
    ASSERT_EQ(::link(QFile::encodeName(a).constData(), QFile::encodeName(other).constData()), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(a).constData(), 0664), 0);
    // Another owner and group where the test may give them (as root).
    const bool otherOwner = ::chown(QFile::encodeName(a).constData(), 4321, 4321) == 0;
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(a).constData(), &before), 0);
    load(a);

    std::atomic<bool> stop{false};
    std::atomic<int> committed{0};
    std::thread writer([&] {
        const QString conn = NewConnectionName(QStringLiteral("second writer"));
        if (OpenDatabaseFile(other, conn, DbMode::ReadWrite)) {
            QSqlDatabase db = QSqlDatabase::database(conn, false);
            // Short commits, so the confirmations find the file free often
            // enough within their wait for its lock, also on a busy machine.
            QSqlQuery(db).exec(QStringLiteral("pragma synchronous = off"));
            for (int k = 0; !stop; ++k) {
                QSqlQuery q(db);
                q.prepare(QStringLiteral("insert into Measurement (Frequency) values (?)"));
                q.addBindValue(2000 + k);
                if (db.transaction() && q.exec() && db.commit())
                    ++committed;
                else
                    db.rollback();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        CloseDatabase(conn);
    });
    // The writer ends with the test, also when an assertion below ends it early.
    struct EndWriter {
        std::atomic<bool>& stop;
        std::thread& writer;
        ~EndWriter()
        {
            stop = true;
            if (writer.joinable())
                writer.join();
        }
    } endWriter{stop, writer};
    QString last;
    for (int i = 0; i < 25; ++i) {
        const int seen = committed;
        ASSERT_TRUE(QTest::qWaitFor([&] { return committed > seen; }, 5000)) << "the second writer stopped";
        NotesWindow* n = openNotes();
        ASSERT_NE(n, nullptr);
        last = QStringLiteral("confirmation %1").arg(i);
        Control<QPlainTextEdit>(n, "Text1")->setPlainText(last);
        confirm(n);
    }
    stop = true;
    writer.join();

    EXPECT_TRUE(notesMessages().isEmpty()) << notesMessages().join(QLatin1Char('\n')).toStdString();
    EXPECT_GT(committed, 25);
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(a).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    if (otherOwner) {
        EXPECT_EQ(after.st_uid, 4321u);
        EXPECT_EQ(after.st_gid, 4321u);
    }
    EXPECT_EQ(after.st_mode & 07777, 0664u);
    EXPECT_EQ(StoredNoteOf(other), last);
    MeasurementFileReader r;
    ASSERT_TRUE(r.open(a));
    QSqlQuery q(r.database());
    ASSERT_TRUE(q.exec(QStringLiteral("select count(*) from Measurement where Frequency >= 2000")) && q.next());
    EXPECT_EQ(q.value(0).toInt(), int(committed));
    ASSERT_TRUE(q.exec(QStringLiteral("pragma integrity_check")) && q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("ok"));
}

// The press a screen reader gives, through the accessibility interface.
void AccessiblePress(QWidget* w)
{
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    ASSERT_TRUE(a && a->actionInterface()) << w->objectName().toStdString();
    a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// A hidden button pressed through the accessibility interface does nothing:
// "&OK" of the question form does not write the question into the result
// shown, "Print/Fax" and "Send as e-mail" of the notes do not start a request.
// A visible "&Clear" pressed after it the same way marks when a press that
// acted would have acted.
TEST_F(NotesRecord, AHiddenButtonDoesNothingByAnyRoad)
{
    const QString a = makeResult("a.emc", QStringLiteral("note of A"));
    load(a);
    for (const char* hidden : {"Command4", "Command5"}) {
        SCOPED_TRACE(hidden);
        NotesWindow* n = openNotes();
        ASSERT_NE(n, nullptr);
        Control<QPlainTextEdit>(n, "Text1")->setPlainText(QStringLiteral("A question of some length"));
        home.dialogs().clear();
        AccessiblePress(Control<QPushButton>(n, hidden));
        AccessiblePress(Control<QPushButton>(n, "Command1"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return Control<QPlainTextEdit>(n, "Text1")->toPlainText().isEmpty(); }));
        EXPECT_TRUE(home.dialogs().shown.empty()) << home.dialogs().shown.front().title.toStdString();
        EXPECT_EQ(NotesWindow::instance(), n);
        Control<QPushButton>(n, "Command2")->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The notes window open on A, then made the question form by the about
    // window's "Fax support".
    openNotes();
    Control<QAction>(mdi.get(), "mnuabout")->trigger();
    QTest::mouseClick(Control<QPushButton>(about(), "Command2"), Qt::LeftButton);
    NotesWindow* n = NotesWindow::instance();
    ASSERT_NE(n, nullptr);
    ASSERT_EQ(n->windowTitle(), QStringLiteral("My question"));
    QTest::keyClicks(Control<QPlainTextEdit>(n, "Text1"), QStringLiteral("Why does it beep?"));
    AccessiblePress(Control<QPushButton>(n, "Command3"));
    AccessiblePress(Control<QPushButton>(n, "Command1"));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return NotesWindow::instance() != n || Control<QPlainTextEdit>(n, "Text1")->toPlainText().isEmpty();
    }));
    EXPECT_EQ(NotesWindow::instance(), n);
    EXPECT_EQ(StoredNoteOf(a), QStringLiteral("note of A"));
    EXPECT_EQ(G.print.note.trimmed(), QStringLiteral("note of A"));
}

}  // namespace
