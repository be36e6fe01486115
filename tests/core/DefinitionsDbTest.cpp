/*
 * Tests how the definitions database is opened at start-up and how it is replaced by the user's
 * choice. The files are copies of a template database whose version and quasi-peak rows makeDb
 * rewrites. Each test points G.paths.mainDbPath at a file in a TestHome folder and calls
 * OpenDefinitionsDatabase, SelectDatabase or ProvideDefaultDatabase. It then compares the messages
 * recorded by home.dialogs(), and the shared state G, with what is expected. Answers to file
 * dialogs and message boxes are queued in fileAnswers and messageAnswers before the call that
 * shows them. The fixture closes the main database after each test, so the next test starts with
 * none open.
 */
#include "TestHome.h"
#include "core/DefinitionsDb.h"
#include "core/SettingsFile.h"
#include "core/Startup.h"
#include "core/State.h"
#include "platform/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

// The expected messages put two of these carriage returns between their parts.
const QChar CR(13);

// A copy of the template with its version and quasi-peak rows replaced.
void makeDb(const QString& path, const QList<double>& versions,
            const QList<double>& qpeak = {1, 1, 160, 550}, bool versionTable = true)
{
    // QFile::copy does not overwrite an existing file, so an earlier copy is removed first.
    QFile::remove(path);
    ASSERT_TRUE(QFile::copy(TestHome::templateDb(), path));
    // The template may be read-only; the copy gets owner write permission so that it can be opened
    // read-write here and by the code under test.
    QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner);
    // A connection of its own keeps the fixture's queries apart from the connection the code under
    // test opens later.
    const QString conn = NewConnectionName(QStringLiteral("fixture"));
    ASSERT_TRUE(OpenDatabaseFile(path, conn, DbMode::ReadWrite));
    {
        QSqlQuery q(QSqlDatabase::database(conn));
        // Every version row goes, so an empty versions list leaves a version table with no row at
        // all.
        q.exec(QStringLiteral("delete from version"));
        for (double v : versions) {
            q.prepare(QStringLiteral("insert into version (versionnr) values (?)"));
            q.addBindValue(v);
            q.exec();
        }
        // With versionTable false the table itself is dropped, after its rows were written,
        // leaving a file without one.
        if (!versionTable)
            q.exec(QStringLiteral("drop table version"));
        q.exec(QStringLiteral("delete from qpeak"));
        // The one qpeak row takes the four values of qpeak in order, one per column; the default
        // is {1, 1, 160, 550}.
        q.prepare(QStringLiteral(
            "insert into qpeak (\"tauf-30\", \"tauf-1000\", \"tent-30\", \"tent-1000\") values (?,?,?,?)"));
        for (double v : qpeak)
            q.addBindValue(v);
        q.exec();
    }
    // The fixture's connection is closed before the code under test opens the same file.
    CloseDatabase(conn);
}

// SetUp resets the shared state and points the main database at default.mdb in the test home, a
// file that only makeDb creates. TearDown closes any main database a test left open.
class DefinitionsDbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitSharedState();
        G.paths.mainDbPath = home.file(QStringLiteral("default.mdb"));
    }
    void TearDown() override { CloseMainDb(); }
    QString dbPath() const { return G.paths.mainDbPath; }
    TestHome home{false};
};

TEST_F(DefinitionsDbTest, VersionCases)
{
    // versions are the rows makeDb writes, messages the dialog texts expected in order, and open
    // tells whether the main database is open afterwards. Example: 1.05 is below the 1.10 in use,
    // so it warns but opens; 0.9 is refused.
    struct Case {
        const char* name;
        QList<double> versions;
        QStringList messages;
        bool open;
    } cases[] = {
        {"current", {1.1}, {}, true},
        {"highest row counts, whatever the order", {1.1, 1.0}, {}, true},
        {"old version warns", {1.05},
         {QStringLiteral("Init Database|Please use the actual Database-Version: 1.10 your Version: 1.05") +
          CR + CR + QStringLiteral("You can not use all functions")},
         true},
        {"too old is refused", {0.9},
         {QStringLiteral("Init Database|Wrong Database-Version: 0.90") + CR + CR +
              QStringLiteral("Aktuel: 1.10"),
          QString()},
         false},
        {"no version row", {},
         {QString(), QString()},
         false},
    };
    // Cases run in turn on the same path, so each one first closes what the previous case opened
    // before makeDb replaces the file.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CloseMainDb();
        makeDb(dbPath(), c.versions);
        home.dialogs().clear();
        OpenDefinitionsDatabase();
        QStringList expected = c.messages;
        // A refused file always shows two messages. Their empty slots are filled here because they
        // hold dbPath(), which is known only from the fixture's home.
        if (!c.open) {
            // Only a file with no version row leaves the first slot empty: it gets the "not found"
            // text instead of a version text.
            if (expected[0].isEmpty())
                expected[0] = QStringLiteral("Init Database|Database defekt or not found ") + CR + CR + dbPath();
            // The second message offers the default database, whose path stands between the
            // parentheses.
            expected[1] = QStringLiteral("Select Database|Use default Database ( ") + dbPath() + QStringLiteral(" )");
        }
        EXPECT_EQ(home.dialogs().messages(), expected);
        EXPECT_EQ(MainDbOpen(), c.open);
    }
}

TEST_F(DefinitionsDbTest, QuasiPeakConstantsAreTwiceTheWholePartOfTheAbsoluteValue)
{
    // The stored values become twice the whole part of their absolute value. For example, 1.9
    // becomes 1 and then 2, -1 becomes 2, -160.7 becomes 160 and then 320, and 550 becomes 1100.
    makeDb(dbPath(), {1.1}, {1.9, -1, -160.7, 550});
    OpenDefinitionsDatabase();
    EXPECT_EQ(G.qp.tauf30, 2);
    EXPECT_EQ(G.qp.tauf1000, 2);
    EXPECT_EQ(G.qp.tent30, 320);
    EXPECT_EQ(G.qp.tent1000, 1100);

    // A value beyond 16 bits keeps the constant.
    CloseMainDb();
    // G is not reset between the two opens, so the 1e6 leaves tauf30 at the 2 of the first open,
    // while 3 becomes 6.
    makeDb(dbPath(), {1.1}, {1e6, 3, 4, 5});
    OpenDefinitionsDatabase();
    EXPECT_EQ(G.qp.tauf30, 2);
    EXPECT_EQ(G.qp.tauf1000, 6);
}

TEST_F(DefinitionsDbTest, MissingOrBrokenFileIsReportedAndNeverCreated)
{
    // A file of 4096 'x' bytes, which is no database, stands beside default.mdb, which this test
    // never creates.
    QFile junk(home.file(QStringLiteral("junk.mdb")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    // Both the missing file and the junk file get the same first message and leave the database
    // closed.
    for (const QString& path : {home.file(QStringLiteral("default.mdb")), junk.fileName()}) {
        SCOPED_TRACE(path.toStdString());
        G.paths.mainDbPath = path;
        home.dialogs().clear();
        OpenDefinitionsDatabase();
        EXPECT_EQ(home.dialogs().messages().value(0),
                  QStringLiteral("Init Database|Database defekt or not found ") + CR + CR + path);
        EXPECT_FALSE(MainDbOpen());
    }
    // Opening neither creates the missing file nor writes over the junk one, whose size is still
    // 4096.
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("default.mdb"))));
    EXPECT_EQ(QFileInfo(junk.fileName()).size(), 4096);
}

TEST_F(DefinitionsDbTest, FailedSelectionKeepsTheDatabaseAndPathInUse)
{
    makeDb(dbPath(), {1.1});
    OpenDefinitionsDatabase();
    ASSERT_TRUE(MainDbOpen());
    // G.db.mainDb is the connection name of the open main database; later checks compare it and
    // look it up in QSqlDatabase.
    const QString inUse = G.db.mainDb;

    const QString noVersion = home.file(QStringLiteral("noversion.mdb"));
    // noversion.mdb has no version table, which gives the "wrong format" message rather than a
    // version message.
    makeDb(noVersion, {1.1}, {1, 1, 160, 550}, false);
    home.dialogs().clear();
    home.dialogs().fileAnswers = {noVersion};
    SelectDatabase();
    EXPECT_EQ(home.dialogs().messages(),
              QStringList{QStringLiteral("Init Database|Database defekt or a wrong format") + CR + CR + noVersion});
    // Two shown dialogs in all, the file dialog and the message: the message is not followed by
    // another file dialog.
    EXPECT_EQ(home.dialogs().shown.size(), 2u);  // no second dialog
    // The path, the connection and the open state of the database in use are all left as they
    // were.
    EXPECT_EQ(G.paths.mainDbPath, home.file(QStringLiteral("default.mdb")));
    EXPECT_EQ(G.db.mainDb, inUse);
    EXPECT_TRUE(MainDbOpen());

    // A refused version goes back to the dialog; cancelling keeps the old one.
    const QString old = home.file(QStringLiteral("old.mdb"));
    makeDb(old, {0.5});
    home.dialogs().clear();
    // A refused version reopens the file dialog; the second answer, nullopt, cancels it.
    home.dialogs().fileAnswers = {old, std::nullopt};
    SelectDatabase();
    EXPECT_EQ(home.dialogs().messages(),
              (QStringList{QStringLiteral("Init Database|Wrong Database-Version: 0.50") + CR + CR +
                               QStringLiteral("Aktuel: 1.10"),
                           QStringLiteral("Select Database|Use default Database ( ") + dbPath() + QStringLiteral(" )")}));
    EXPECT_EQ(G.db.mainDb, inUse);
    // The version in use is still that of the first database, 1.1, not the refused 0.5.
    EXPECT_FLOAT_EQ(G.db.databaseVersion, 1.1f);

    // A good choice replaces both.
    const QString other = home.file(QStringLiteral("other.mdb"));
    makeDb(other, {1.1});
    home.dialogs().fileAnswers = {other};
    SelectDatabase();
    EXPECT_EQ(G.paths.mainDbPath, other);
    // A good choice opens a new connection and removes the old one from QSqlDatabase's list of
    // connections.
    EXPECT_NE(G.db.mainDb, inUse);
    EXPECT_TRUE(MainDbOpen());
    EXPECT_FALSE(QSqlDatabase::contains(inUse));
}

}  // namespace

namespace {

TEST_F(DefinitionsDbTest, AChosenDatabaseWithoutTheProgramsTablesIsRefused)
{
    makeDb(dbPath(), {1.1});
    OpenDefinitionsDatabase();
    ASSERT_TRUE(MainDbOpen());
    const QString inUse = G.db.mainDb;

    // Only a version table, with a current version row.
    const QString bare = home.file(QStringLiteral("bare.mdb"));
    {
        // The file is built with the SQLite driver directly. It holds only a version table with
        // the current 1.1, so the version check alone would pass and only the program's missing
        // tables can refuse it.
        const QString conn = QStringLiteral("bare");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
            db.setDatabaseName(bare);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QStringLiteral("create table version (versionnr REAL)")));
            ASSERT_TRUE(q.exec(QStringLiteral("insert into version values (1.1)")));
            db.close();
        }
        QSqlDatabase::removeDatabase(conn);
    }
    home.dialogs().clear();
    home.dialogs().fileAnswers = {bare};
    SelectDatabase();
    EXPECT_EQ(home.dialogs().messages(),
              QStringList{QStringLiteral("Init Database|Database defekt or a wrong format") + CR + CR + bare});
    EXPECT_EQ(G.paths.mainDbPath, home.file(QStringLiteral("default.mdb")));
    EXPECT_EQ(G.db.mainDb, inUse);

    // The same file named at start-up is refused there too.
    CloseMainDb();
    G.paths.mainDbPath = bare;
    home.dialogs().clear();
    OpenDefinitionsDatabase();
    EXPECT_EQ(home.dialogs().messages().value(0),
              QStringLiteral("Init Database|Database defekt or not found ") + CR + CR + bare);
    EXPECT_FALSE(MainDbOpen());
}

TEST_F(DefinitionsDbTest, ABrokenTemplateIsNotKeptAsTheDefaultDatabaseAndIsNamed)
{
    // The template in the test home is overwritten with 4096 'x' bytes, so that it is no longer a
    // database.
    const QString templ = home.file(TemplateDbName);
    QFile broken(templ);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(QByteArray(4096, 'x'));
    broken.close();

    // ProvideDefaultDatabase copies the template to the default path; it then removes a copy that
    // cannot be used.
    ProvideDefaultDatabase();
    EXPECT_FALSE(QFileInfo::exists(dbPath()));  // the useless copy is gone
    home.dialogs().clear();
    OpenDefinitionsDatabase();
    // After the usual "not found" text, the message names the unusable template by its path.
    EXPECT_EQ(home.dialogs().messages().value(0),
              QStringLiteral("Init Database|Database defekt or not found ") + CR + CR + dbPath() + CR + CR +
                  QStringLiteral("The template database is unusable: ") + templ);
    EXPECT_FALSE(MainDbOpen());

    // Mended, the template is copied at the next start.
    ASSERT_TRUE(QFile::remove(templ));
    ASSERT_TRUE(QFile::copy(TestHome::templateDb(), templ));
    ProvideDefaultDatabase();
    home.dialogs().clear();
    OpenDefinitionsDatabase();
    EXPECT_TRUE(home.dialogs().messages().isEmpty());
    EXPECT_TRUE(MainDbOpen());
}

}  // namespace

namespace {

// The settings file keeps the database path in 200 bytes: a chosen path that
// would be cut there is refused when chosen, one that fits is kept whole.
TEST_F(DefinitionsDbTest, APathTheSettingsFileCannotKeepWholeIsRefusedWhenChosen)
{
    makeDb(dbPath(), {1.1});
    OpenDefinitionsDatabase();
    ASSERT_TRUE(MainDbOpen());
    const QString inUse = dbPath();

    // A folder in Cyrillic letters (two bytes each in UTF-8) whose path ends
    // at exactly `bytes` bytes.
    auto pathOf = [&](int bytes) {
        // room is what is left of `bytes` after the folder's UTF-8 length and the six ASCII bytes
        // of the tail. For example, for 201 bytes and a 40-byte base, room is 155: that gives 77
        // two-byte letters plus one 'x'.
        const QString base = home.file(QString());
        const QString tail = QStringLiteral("/d.mdb");
        const int room = bytes - int(base.toUtf8().size()) - int(tail.size());
        QString folder = QString(room / 2, QChar(0x0434));
        if (room % 2)
            folder += QLatin1Char('x');
        const QString path = base + folder + tail;
        // These checks confirm the arithmetic before the paths are used.
        EXPECT_EQ(path.toUtf8().size(), bytes);
        EXPECT_TRUE(QDir().mkpath(base + folder));
        return path;
    };
    // The first path is one byte over the limit, the second exactly at it.
    const QString tooLong = pathOf(MainDbPathBytes + 1);
    const QString fits = pathOf(MainDbPathBytes);
    makeDb(tooLong, {1.1});
    makeDb(fits, {1.1});

    home.dialogs().clear();
    // The too-long path is refused with the first message, and nullopt cancels the file dialog
    // that reopens, giving two messages in all.
    home.dialogs().fileAnswers = {tooLong, std::nullopt};
    SelectDatabase();
    ASSERT_EQ(home.dialogs().messages().size(), 2);
    EXPECT_EQ(home.dialogs().messages()[0],
              QStringLiteral("Select Database|The path of this database is too long to be kept in the settings "
                             "(at most 200 bytes):") + CR + CR + tooLong + CR + CR +
                  QStringLiteral("Please choose a database with a shorter path."));
    EXPECT_EQ(G.paths.mainDbPath, inUse);
    EXPECT_TRUE(MainDbOpen());

    // The refusal goes back to the dialog; a path of exactly 200 bytes is kept
    // and reaches the file whole.
    home.dialogs().clear();
    // After the refusal, the reopened dialog takes the fitting path; the only message is the
    // refusal.
    home.dialogs().fileAnswers = {tooLong, fits};
    SelectDatabase();
    EXPECT_EQ(home.dialogs().messages().size(), 1);
    EXPECT_EQ(G.paths.mainDbPath, fits);
    // The save asks first; Yes is queued so the settings file is written.
    home.dialogs().messageAnswers = {MsgResult::Yes};
    SaveDefaultSettings();
    QFile f(home.file(SettingsFileName));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_EQ(bytes.size(), SettingsRecordSize);
    // The path field starts at byte 29 and is MainDbPathBytes long. A path of exactly that length
    // fills it with no blank padding.
    EXPECT_EQ(bytes.mid(29, MainDbPathBytes), fits.toUtf8());
    // Resetting the state and loading again reads the same path back with no message.
    InitSharedState();
    home.dialogs().clear();
    LoadDefaultSettings();
    EXPECT_TRUE(home.dialogs().messages().isEmpty());
    EXPECT_EQ(G.paths.mainDbPath.trimmed(), fits);

    // Windows-1252 paths count one byte a character.
    EXPECT_TRUE(SettingsTextFits(QString(200, QChar(0x00e4)), MainDbPathBytes));
    EXPECT_FALSE(SettingsTextFits(QString(201, QLatin1Char('a')), MainDbPathBytes));
    EXPECT_FALSE(SettingsTextFits(QString(199, QLatin1Char('a')) + QChar(0x03b1), MainDbPathBytes));
}

}  // namespace
