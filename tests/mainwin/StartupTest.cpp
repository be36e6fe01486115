#include "DeadProcess.h"
#include "LockedElsewhere.h"
#include "StoppedWriter.h"
#include "TempFileWriter.h"
#include "TestHome.h"
#include "core/DefinitionsDb.h"
#include "core/SettingsFile.h"
#include "core/Startup.h"
#include "files/SaveMeasurement.h"
#include "core/State.h"
#include "mainwin/FormRefs.h"
#include "mainwin/Grafik.h"
#include "mainwin/MDI.h"
#include "mainwin/MainWiring.h"
#include "MainWindowControls.h"
#include "platform/Database.h"
#include "platform/SerialPort.h"
#include "platform/TemporaryFiles.h"

#include <QAction>
#include <QCoreApplication>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtEndian>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

namespace {

const QString offlineCaption = QStringLiteral("RK720N - V3.00       Offline");

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override { qputenv("RK720N_PORTS", "/nonexistent/tty0:/nonexistent/tty1"); }
    void TearDown() override { qunsetenv("RK720N_PORTS"); }

    // Starts the program, optionally closes it answering the exit question.
    QStringList run(std::optional<MsgResult> exitAnswer, const std::function<void(MDI&)>& check = {})
    {
        home.dialogs().clear();
        MDI mdi;
        ConnectMainWindow(&mdi);
        EXPECT_TRUE(MDIForm_Load(&mdi));
        mdi.show();
        if (check)
            check(mdi);
        const QStringList atStart = home.dialogs().messages();
        if (exitAnswer)
            home.dialogs().messageAnswers = {*exitAnswer};
        mdi.close();
        return atStart;
    }

    TestHome home;
};

TEST_F(StartupTest, FirstStartCopiesTheDatabaseAndSavesOnYes)
{
    const QStringList shown = run(MsgResult::Yes, [&](MDI& mdi) {
        EXPECT_EQ(mdi.windowTitle(), offlineCaption);
        EXPECT_TRUE(MainDbOpen());
        ASSERT_TRUE(Forms().grafik);
        EXPECT_EQ(G.view.viewsample, 1);
        EXPECT_EQ(G.view.viewaverage + G.view.viewmaxhold + G.view.viewb + G.view.viewab + G.view.viewqpeak, 0);
        EXPECT_EQ(G.ui.redrawRequest, 1);
        EXPECT_EQ(G.link.linkOnline, 0);
        EXPECT_FALSE(Control<QAction>(&mdi, "mnulevelmeter")->isEnabled());
    });
    EXPECT_EQ(shown, QStringList{QStringLiteral("Load default settings|Generate new default settings")});
    EXPECT_EQ(home.dialogs().messages().last(), QStringLiteral("Exit Program|Save default settings?"));
    EXPECT_EQ(QFileInfo(home.file(QStringLiteral("default.mdb"))).size(),
              QFileInfo(home.file(QStringLiteral("RK720.mdb"))).size());

    const QByteArray b = readFile(home.file(SettingsFileName));
    ASSERT_EQ(b.size(), 1295);
    EXPECT_EQ(b.left(5), QByteArray("def04"));
    EXPECT_EQ(qFromLittleEndian<int16_t>(b.constData() + 23), 2);
    EXPECT_EQ(qFromLittleEndian<int32_t>(b.constData() + 25), 19200);
    EXPECT_EQ(QString::fromLatin1(b.mid(29, 200)).trimmed(), home.file(QStringLiteral("default.mdb")));
    EXPECT_EQ(qFromLittleEndian<uint32_t>(b.constData() + 229 + 4 * 6), 0x008000u);  // sample colour
    EXPECT_EQ(b.mid(975, 80).trimmed(), QByteArray("Not applicable"));
    EXPECT_FALSE(MainDbOpen());  // closed at shut-down
    EXPECT_FALSE(Comm1().isOpen());

    // The second start is silent and opens what the first one stored.
    EXPECT_TRUE(run(MsgResult::No).isEmpty());
    EXPECT_EQ(readFile(home.file(SettingsFileName)), b);  // No leaves the file alone
}

TEST_F(StartupTest, StoredEmcModeStartsTheEmcInterfaceAndStoredBaudIsNotUsedYet)
{
    InitSharedState();
    ApplyFixedSettingsDefaults();
    G.modeState.mode = 2;
    G.link.baudRate = 115200;
    QFile f(home.file(SettingsFileName));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(EncodeSettingsRecord());
    f.close();
    const QStringList shown = run(std::nullopt, [](MDI& mdi) {
        EXPECT_TRUE(Control<QAction>(&mdi, "mnulevelmeter")->isEnabled());
        EXPECT_NE(G.modeState.mode, 0);
        EXPECT_EQ(G.link.baudRate, 115200);
        EXPECT_EQ(Comm1().settings(), QStringLiteral("4800,N,8,1"));
    });
    EXPECT_TRUE(shown.isEmpty());
}

QStringList* painterWarnings = nullptr;

void RecordPainterWarnings(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (painterWarnings && type != QtDebugMsg && type != QtInfoMsg && text.contains(QLatin1String("Painter")))
        *painterWarnings << text;
}

// The chart's first redraw comes before its pictures have a size: nothing is
// painted on a picture that does not exist yet, so a start says nothing about
// painters, in either mode, also when the main loop redraws afterwards.
TEST_F(StartupTest, StartsWithoutPainterWarnings)
{
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        TestHome fresh;
        InitSharedState();
        ApplyFixedSettingsDefaults();
        G.modeState.mode = uint8_t(mode);
        QFile f(fresh.file(SettingsFileName));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(EncodeSettingsRecord());
        f.close();
        QStringList warnings;
        painterWarnings = &warnings;
        const QtMessageHandler previous = qInstallMessageHandler(RecordPainterWarnings);
        {
            MDI mdi;
            ConnectMainWindow(&mdi);
            EXPECT_TRUE(MDIForm_Load(&mdi));
            Control<QTimer>(&mdi, "Timer1")->stop();
            Control<QTimer>(&mdi, "Timer4")->stop();
            mdi.show();
            QCoreApplication::processEvents();
            G.ui.redrawRequest = 1;
            mdi.Timer1_Timer();
            QCoreApplication::processEvents();
            mdi.close();
        }
        qInstallMessageHandler(previous);
        painterWarnings = nullptr;
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(StartupTest, FolderNamedDefaultMdbCountsAsPresent)
{
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("default.mdb")));
    const QStringList shown = run(std::nullopt);
    const QChar CR(13);
    ASSERT_GE(shown.size(), 2);
    EXPECT_EQ(shown[1], QStringLiteral("Init Database|Database defekt or not found ") + CR + CR +
                            home.file(QStringLiteral("default.mdb")));
    EXPECT_TRUE(QFileInfo(home.file(QStringLiteral("default.mdb"))).isDir());
}

TEST_F(StartupTest, ADefaultDatabaseAnotherProgramHoldsLockedIsToldInUseWithTheReason)
{
    ASSERT_TRUE(QFile::copy(home.file(QStringLiteral("RK720.mdb")), home.file(QStringLiteral("default.mdb"))));
    LockedElsewhere other(home.file(QStringLiteral("default.mdb")));
    ASSERT_TRUE(other.locked());
    const QStringList shown = run(std::nullopt, [](MDI&) { EXPECT_FALSE(MainDbOpen()); });
    const QChar CR(13);
    ASSERT_GE(shown.size(), 3) << shown.join(u'\n').toStdString();
    EXPECT_EQ(shown[1], QStringLiteral("Init Database|Database in use by another program ") + CR + CR +
                            home.file(QStringLiteral("default.mdb")) + CR + CR + QStringLiteral("database is locked"));
    EXPECT_TRUE(shown[2].startsWith(QStringLiteral("Select Database|Use default Database ( ")));
}

// The names of the tests in the definitions database at path, by row; an
// empty list when it cannot be read.
QStringList TestNames(const QString& path)
{
    QStringList names;
    const QString conn = QStringLiteral("test-names");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(path);
        QSqlQuery q(db);
        if (db.open() && q.exec(QStringLiteral("select Name from test order by rowid")))
            while (q.next())
                names << q.value(0).toString();
    }
    QSqlDatabase::removeDatabase(conn);
    return names;
}

// default.mdb deleted to start afresh while a writer of it was inside its
// transaction: its journal stays beside the name. The copy of the template
// takes nothing from it and holds the template's tests. While that writer is
// still alive, the journal stays its own and its roll-back works; the copy
// is made at the next start.
TEST_F(StartupTest, ADefaultDatabaseDeletedBesideItsJournalIsMadeAfreshFromTheTemplate)
{
    const QString db = home.file(QStringLiteral("default.mdb"));
    const QString journal = db + QStringLiteral("-journal");
    const QString templ = home.file(QStringLiteral("RK720.mdb"));
    const QStringList templateTests = TestNames(templ);
    ASSERT_FALSE(templateTests.isEmpty());
    const QChar CR(13);
    for (const bool writerAlive : {false, true}) {
        SCOPED_TRACE(writerAlive ? "its writer alive" : "its writer killed");
        QFile::remove(db);
        ASSERT_TRUE(QFile::copy(templ, db));
        QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
        {
            QSqlDatabase user = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("user"));
            user.setDatabaseName(db);
            ASSERT_TRUE(user.open());
            ASSERT_TRUE(QSqlQuery(user).exec(QStringLiteral("insert into test (Name) values ('USER 1')")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("user"));
        HeldExclusively writer(db, HeldExclusively::Way::Writing);
        ASSERT_TRUE(writer.held()) << writer.failure().toStdString();
        if (!writerAlive) {
            ASSERT_TRUE(writer.kill());
        }
        ASSERT_TRUE(QFile::exists(journal));
        ASSERT_TRUE(QFile::remove(db));

        const QStringList shown = run(MsgResult::No, [&](MDI&) { EXPECT_EQ(MainDbOpen(), !writerAlive); });
        if (writerAlive) {
            EXPECT_TRUE(shown.contains(QStringLiteral("Init Database|Database defekt or not found ") + CR + CR + db +
                                       CR + CR + QStringLiteral("The template database ") + templ +
                                       QStringLiteral(" could not be copied: another program is still writing the "
                                                      "earlier default.mdb, whose journal lies beside its name")))
                << shown.join(u'\n').toStdString();
            EXPECT_FALSE(QFile::exists(db));
            EXPECT_TRUE(QFile::exists(journal));
            ASSERT_TRUE(writer.release());
            EXPECT_FALSE(QFile::exists(journal));  // its own roll-back took it
            EXPECT_EQ(run(MsgResult::No, [](MDI&) { EXPECT_TRUE(MainDbOpen()); }).filter(QStringLiteral("Database")),
                      QStringList());
        } else {
            EXPECT_EQ(shown.filter(QStringLiteral("Database")), QStringList());
            EXPECT_FALSE(QFile::exists(journal));
        }
        EXPECT_EQ(TestNames(db), templateTests);
    }
}

// The user restores a backup of the definitions (one with many more known
// bands) over "default.mdb" beside the journal of a writer killed there:
// the backup opens as itself, and the start says where the journal lies.
TEST_F(StartupTest, ADefaultDatabaseRestoredBesideAKilledWritersJournalOpensAsItselfAndIsTold)
{
    const QString db = home.file(QStringLiteral("default.mdb"));
    const QString backup = home.file(QStringLiteral("backup.mdb"));
    const QString journal = db + QStringLiteral("-journal");
    for (const QString& path : {db, backup}) {
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(home.file(QStringLiteral("RK720.mdb")), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }
    {
        QSqlDatabase user = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("user"));
        user.setDatabaseName(backup);
        ASSERT_TRUE(user.open());
        QSqlQuery q(user);
        ASSERT_TRUE(q.exec(QStringLiteral("insert into test (Name) values ('FROM THE BACKUP')")));
        ASSERT_TRUE(user.transaction());
        for (int i = 0; i < 500; ++i)
            ASSERT_TRUE(q.exec(QStringLiteral("insert into knownsignals (signal) values ('band %1')").arg(i)));
        ASSERT_TRUE(user.commit());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("user"));
    HeldExclusively writer(db, HeldExclusively::Way::Writing);
    ASSERT_TRUE(writer.held()) << writer.failure().toStdString();
    ASSERT_TRUE(writer.kill());
    ASSERT_TRUE(QFile::exists(journal));
    {
        QFile from(backup), to(db);
        ASSERT_TRUE(from.open(QIODevice::ReadOnly));
        ASSERT_TRUE(to.open(QIODevice::WriteOnly | QIODevice::Truncate));  // the same file, as cp writes it
        ASSERT_EQ(to.write(from.readAll()), from.size());
    }
    const QStringList backupTests = TestNames(backup);
    const QStringList shown = run(MsgResult::No, [&](MDI&) { EXPECT_TRUE(MainDbOpen()); });
    const QChar CR(13);
    EXPECT_EQ(shown.filter(QStringLiteral("Database")),
              QStringList{QStringLiteral("Init Database|A program ended while writing to this name, but the file has "
                                         "been replaced or changed since, so its unfinished changes were not played "
                                         "into it and now lie beside it as \"default.mdb-journal.not-this-file\"."
                                         " Put beside the file they were written for, under that file's name "
                                         "followed by \"-journal\", they are played into it when it is next opened.") +
                          CR + CR + db});
    EXPECT_FALSE(QFile::exists(journal));
    EXPECT_TRUE(QFile::exists(journal + QStringLiteral(".not-this-file")));
    EXPECT_EQ(TestNames(db), backupTests);
    EXPECT_TRUE(backupTests.contains(QStringLiteral("FROM THE BACKUP")));
}

// The mark of its own in the header of the database at path; 0 for none.
quint32 MarkOf(const QString& path)
{
    const QString conn = NewConnectionName(QStringLiteral("mark"));
    const quint32 mark = OpenDatabaseFile(path, conn, DbMode::ReadOnly) ? FileMarkOf(QSqlDatabase::database(conn, false)) : 0;
    CloseDatabase(conn);
    return mark;
}

// Each copy of the template is a file of its own, known by its mark. A
// writer of "default.mdb" (another instance storing a setting set and
// renaming the tests) killed inside its commit on a slow medium, the file
// written seconds after the journal: the next start plays its journal, and
// the database is as it was before that writer began.
TEST_F(StartupTest, TheDefaultDatabaseIsAFileOfItsOwnAndItsKilledWritersJournalIsPlayedAfterASlowSync)
{
    const QString db = home.file(QStringLiteral("default.mdb"));
    const QStringList templateTests = TestNames(home.file(QStringLiteral("RK720.mdb")));
    std::vector<quint32> marks;
    for (int i = 0; i < 2; ++i) {
        QFile::remove(db);
        run(MsgResult::No);
        marks.push_back(MarkOf(db));
        EXPECT_NE(marks.back(), 0u);
    }
    EXPECT_NE(marks[0], marks[1]);

    ASSERT_TRUE(KillInCommit(db, 2,
                             {QStringLiteral("insert into settings (name) values ('SET OF THE KILLED WRITER')"),
                              QStringLiteral("update test set Name = 'HALF'")}));
    ASSERT_TRUE(SeenWrittenIn(db, 10));
    const QStringList shown = run(MsgResult::No, [&](MDI&) { EXPECT_TRUE(MainDbOpen()); });
    EXPECT_EQ(shown.filter(QStringLiteral("Database")), QStringList());
    EXPECT_FALSE(QFile::exists(db + QStringLiteral("-journal")));
    EXPECT_FALSE(QFile::exists(db + QStringLiteral("-journal.not-this-file")));
    EXPECT_EQ(TestNames(db), templateTests);
}

// A "default.mdb" that is a link to a file no longer there (a share not
// mounted) is no database to open, and no name the copy takes: the link
// stays, and the message names it.
TEST_F(StartupTest, ADefaultDatabaseThatIsALinkToNoFileStaysAndIsNamed)
{
    const QString db = home.file(QStringLiteral("default.mdb"));
    ASSERT_TRUE(QFile::link(home.file(QStringLiteral("share/default.mdb")), db));
    const QStringList shown = run(std::nullopt, [](MDI&) { EXPECT_FALSE(MainDbOpen()); });
    const QChar CR(13);
    ASSERT_GE(shown.size(), 2);
    EXPECT_EQ(shown[1], QStringLiteral("Init Database|Database defekt or not found ") + CR + CR + db + CR + CR +
                            QStringLiteral("The template database ") + home.file(QStringLiteral("RK720.mdb")) +
                            QStringLiteral(" could not be copied: File exists"));
    EXPECT_TRUE(QFileInfo(db).isSymLink());
    EXPECT_EQ(QDir(home.path()).entryList({QStringLiteral(".default.mdb*")}, QDir::Files | QDir::Hidden),
              QStringList());
}

TEST_F(StartupTest, MissingTemplateStartsWithoutDatabase)
{
    QFile::remove(home.file(QStringLiteral("RK720.mdb")));
    const QStringList shown = run(std::nullopt, [](MDI&) { EXPECT_FALSE(MainDbOpen()); });
    ASSERT_EQ(shown.size(), 3);
    const QChar CR(13);
    EXPECT_EQ(shown[1], QStringLiteral("Init Database|Database defekt or not found ") + CR + CR +
                            home.file(QStringLiteral("default.mdb")) + CR + CR +
                            QStringLiteral("The template database is missing: ") + home.file(QStringLiteral("RK720.mdb")));
    EXPECT_TRUE(shown[2].startsWith(QStringLiteral("Select Database|Use default Database ( ")));
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("default.mdb"))));
}

TEST_F(StartupTest, LeftoversOfKilledWritesAreRemovedAtStartUpAndFilesOfRunningWritersStay)
{
    // An automatic store killed midway (its process is gone), and one that
    // another instance is writing at this moment.
    const QString killed = tempfiles::NameFor(QStringLiteral("Automess3.mes"), DeadProcessId(), QStringLiteral("k1LLed"));
    TempFileWriter other(home.path(), QStringLiteral("Automess4.mes"));
    const QString writing = QFileInfo(other.path()).fileName();
    ASSERT_FALSE(writing.isEmpty()) << other.failure().toStdString();
    for (const QString& name : {killed, killed + QStringLiteral("-journal"), QStringLiteral(".run.mes.backup")}) {
        QFile f(home.file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    run(MsgResult::No, [&](MDI&) {
        // The folder the automatic storage stores into at every start.
        EXPECT_EQ(QFileInfo(AutostorePath(3)).absoluteFilePath(), home.file(QStringLiteral("Automess3.mes")));
        EXPECT_FALSE(QFileInfo::exists(home.file(killed)));
        EXPECT_FALSE(QFileInfo::exists(home.file(killed + QStringLiteral("-journal"))));
        EXPECT_TRUE(QFileInfo::exists(home.file(writing)));
        EXPECT_TRUE(QFileInfo::exists(home.file(QStringLiteral(".run.mes.backup"))));
    });
}

TEST_F(StartupTest, UnwritableProgramFolderIsToldOnceAndTheProgramEnds)
{
    // One message naming the folder, the reason and the way to choose another; nothing else runs.
    auto refused = [&](const QString& folder, const QString& reason) {
        home.dialogs().clear();
        {
            MDI mdi;
            ConnectMainWindow(&mdi);
            EXPECT_FALSE(MDIForm_Load(&mdi));
        }
        const QChar CR(13);
        const QStringList shown = home.dialogs().messages();
        ASSERT_EQ(shown.size(), 1) << shown.join(u'\n').toStdString();
        EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Program folder|The program folder cannot be written:") + CR +
                                        CR + folder + CR + CR + reason + CR + CR))
            << shown[0].toStdString();
        EXPECT_TRUE(shown[0].contains(QStringLiteral("RK720N_HOME")));
        EXPECT_FALSE(MainDbOpen());
    };

    // A mistyped RK720N_HOME.
    const QString missing = home.file(QStringLiteral("not/there"));
    qputenv("RK720N_HOME", missing.toLocal8Bit());
    refused(missing, QStringLiteral("No such file or directory"));
    qputenv("RK720N_HOME", home.path().toLocal8Bit());

    // A program folder on a read-only mount (root writes through mere rights),
    // mounted for this test alone.
    const QByteArray dir = QFile::encodeName(home.path());
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount(dir.constData(), dir.constData(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "no read-only folder can be mounted here";
    if (mount(nullptr, dir.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        umount2(dir.constData(), MNT_DETACH);
        GTEST_SKIP() << "no read-only folder can be mounted here";
    }
    refused(home.path(), QStringLiteral("Read-only file system"));
    umount2(dir.constData(), MNT_DETACH);
    EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("RK720.mdb")});
}

}  // namespace
