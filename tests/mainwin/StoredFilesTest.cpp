// Files as the program meets them on disk: a result on a medium it may only
// read, and a definitions database that another program holds, that cannot
// be written, or that is replaced while the program runs. Every refused
// change is told once with its reason, and the window shows what is stored.
#include "GrafikControls.h"
#include "PickItem.h"
#include "LockedElsewhere.h"
#include "OfflineMainWindow.h"
#include "EmcResultFile.h"
#include "TestHome.h"
#include "core/DefinitionsDb.h"
#include "core/State.h"
#include "mainwin/FormRefs.h"
#include "GrafikPages.h"
#include "mainwin/Grafik.h"
#include "mainwin/ModeSwitch.h"
#include "platform/SystemError.h"
#include "files/ui/SettingSetDialogs.h"
#include "tables/ui/CurveEditors.h"
#include "tables/ui/DefinitionDialogs.h"
#include "tables/ui/KnownSignals.h"
#include "tables/ui/Tables.h"
#include "testdefs/ui/ConfigTab.h"
#include "testdefs/ui/DefinitionDialogs.h"
#include "testdefs/ui/EmcTestTab.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const QChar CR(13);
const QString Conducted = QStringLiteral("Conducted 0.15 - 30 MHz");

// Why this process cannot write path, in the program's words for it.
QString WriteRefusal(const QString& path)
{
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0 ? QString() : SystemErrorText(errno);
}

// One statement on a database file through a connection of the test's own.
QVariant Sql(const QString& path, const QString& statement)
{
    QVariant out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("test-own"));
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open()) << path.toStdString();
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(statement)) << statement.toStdString() << ": " << path.toStdString();
        if (q.next())
            out = q.value(0);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("test-own"));
    return out;
}

float StoredStop(const QString& path)
{
    return Sql(path, QStringLiteral("select stopfreq from test where Name = '%1'").arg(Conducted)).toFloat();
}

class StoredFiles : public ::testing::Test {
protected:
    void TearDown() override
    {
        CloseMainWindow(mdi);
        // Writable again, so that the test's folder can go.
        for (const QByteArray& p : readOnly_) {
            if (geteuid() == 0)
                umount2(p.constData(), MNT_DETACH);
            else
                chmod(p.constData(), QFileInfo(QFile::decodeName(p)).isDir() ? 0755 : 0644);
        }
    }

    // A folder or file that this process cannot write: for root a read-only
    // mount of it in a mount namespace of the test's own (root writes through
    // mere rights), for another user its rights. False when neither can be had.
    bool MakeReadOnly(const QString& path)
    {
        const QByteArray p = QFile::encodeName(path);
        if (geteuid() != 0) {
            if (chmod(p.constData(), QFileInfo(path).isDir() ? 0555 : 0444) != 0)
                return false;
            readOnly_.push_back(p);
            return true;
        }
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(p.constData(), p.constData(), nullptr, MS_BIND, nullptr) != 0)
            return false;
        readOnly_.push_back(p);
        return mount(nullptr, p.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

    // default.mdb from the template, with a configuration and a component to
    // choose, as a user would have made them.
    QString PrepareDefinitions()
    {
        const QString path = home.file(QStringLiteral("default.mdb"));
        EXPECT_TRUE(QFile::copy(home.file(QStringLiteral("RK720.mdb")), path));
        Sql(path, QStringLiteral("insert into loshead (losnr, LosName, lostyp, Distance) values (8, 'Cable', 1, 0)"));
        Sql(path, QStringLiteral("insert into config (ConfigName, DeviceA, DeviceB, DeviceC, DeviceD, DeviceE) "
                                 "values ('Bench', 0, 0, 0, 0, 0)"));
        return path;
    }

    void StartProgram()
    {
        mdi = StartOfflineMainWindow(true);
        ASSERT_TRUE(mdi);
        SwitchToEmcMode();
        ShowPage(2);
    }



    QStringList Told()
    {
        QCoreApplication::processEvents();  // what the program tells after the event
        const QStringList shown = home.dialogs().messages();
        home.dialogs().clear();
        return shown;
    }

    TestHome home;
    std::unique_ptr<MDI> mdi;

private:
    std::vector<QByteArray> readOnly_;
};

// A whole EMC result in write-ahead-log mode (as any other SQLite tool may
// leave it) in a folder that cannot be written loads for reading; a file
// that is no database stays "not a measurement file", and a result whose
// latest changes wait in a log that cannot be read there says so.
TEST_F(StoredFiles, AResultOnAReadOnlyMediumLoadsAndEveryFileIsToldAsWhatItIs)
{
    const QString folder = home.file(QStringLiteral("archive"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QVariantMap settings{{QStringLiteral("Vernr"), 102},
                               {QStringLiteral("Mode"), 1},
                               {QStringLiteral("configname"), Conducted}};
    const QString whole = folder + QStringLiteral("/whole.emc");
    ASSERT_TRUE(WriteEmcResult(whole, settings));
    EXPECT_EQ(Sql(whole, QStringLiteral("pragma journal_mode=wal")).toString(), QStringLiteral("wal"));
    // The same with an empty log left beside it: no change waits there.
    const QString emptyLog = folder + QStringLiteral("/emptylog.emc");
    ASSERT_TRUE(QFile::copy(whole, emptyLog));
    QFile(emptyLog + QStringLiteral("-wal")).open(QIODevice::WriteOnly);
    QFile garbage(folder + QStringLiteral("/garbage.emc"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("no measurement in here, no database either\n");
    garbage.close();
    // A result copied while its writer still held changes in its log.
    const QString pending = folder + QStringLiteral("/pending.emc");
    {
        const QString source = home.file(QStringLiteral("writer.emc"));
        ASSERT_TRUE(WriteEmcResult(source, settings));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
        db.setDatabaseName(source);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("pragma journal_mode=wal")));
        ASSERT_TRUE(q.exec(QStringLiteral("pragma wal_autocheckpoint=0")));
        ASSERT_TRUE(q.exec(QStringLiteral("insert into Measurement (Frequency) values (200)")));
        ASSERT_TRUE(QFile::copy(source, pending));
        ASSERT_TRUE(QFile::copy(source + QStringLiteral("-wal"), pending + QStringLiteral("-wal")));
        ASSERT_GT(QFileInfo(pending + QStringLiteral("-wal")).size(), 0);
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("writer"));
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    if (!MakeReadOnly(folder))
        GTEST_SKIP() << "no read-only folder can be had here";
    const QString refusal = WriteRefusal(folder);
    ASSERT_FALSE(refusal.isEmpty()) << "the folder is still writable";

    ASSERT_NO_FATAL_FAILURE(StartProgram());
    home.dialogs().clear();
    const struct {
        QString file;
        QString told;  // empty: loaded
    } cases[] = {
        {whole, QString()},
        {emptyLog, QString()},
        {garbage.fileName(),
         QStringLiteral("Select Measurement|This is not a measurement file:") + CR + CR + garbage.fileName()},
        {pending, QStringLiteral("Select Measurement|This measurement file cannot be read:") + CR + CR + pending + CR +
                      CR + QStringLiteral("Its latest changes wait in \"pending.emc-wal\", which can only be read "
                                          "where its folder can be written (") +
                      refusal + QStringLiteral(").")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        G.paths.measFilePath = QStringLiteral("/shown/before.emc");
        home.dialogs().fileAnswers = {c.file};
        Control<QAction>(mdi.get(), "mnulmeasure")->trigger();
        if (c.told.isEmpty()) {
            EXPECT_EQ(Told(), QStringList());
            EXPECT_EQ(G.paths.measFilePath, c.file);
            EXPECT_EQ(G.display.displayFromFile, 1);
            EXPECT_FLOAT_EQ(G.scale.startfreq, 100.f) << "its row was read";
            // The chart reads it as every reader does.
            mdi->Timer1_Timer();
            EXPECT_EQ(Told(), QStringList());
        } else {
            EXPECT_EQ(Told(), QStringList{c.told});
            EXPECT_EQ(G.paths.measFilePath, QStringLiteral("/shown/before.emc"));
        }
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), before) << "nothing was made beside them";
}

// A change of the EMC test tab and of the workplace configuration tab, and
// "Start", while another program holds default.mdb in an exclusive
// transaction, or while default.mdb cannot be written: each refusal is told
// once with its reason and the controls show what is stored.
TEST_F(StoredFiles, RefusedChangesAreToldOnceAndTheTabsShowWhatIsStored)
{
    enum Holder { OtherProgram, ReadOnlyFile };
    for (const Holder holder : {OtherProgram, ReadOnlyFile}) {
        SCOPED_TRACE(holder == OtherProgram ? "held by another program" : "read-only file");
        CloseMainWindow(mdi);
        QFile::remove(home.file(QStringLiteral("default.mdb")));
        const QString path = PrepareDefinitions();
        home.dialogs().clear();
        QString reason;
        if (holder == ReadOnlyFile) {
            if (!MakeReadOnly(path))
                GTEST_SKIP() << "no read-only file can be had here";
            reason = QStringLiteral("the definitions database cannot be written (") + WriteRefusal(path) +
                     QStringLiteral(")");
        } else {
            reason = QStringLiteral("the definitions database is in use by another program");
        }
        ASSERT_NO_FATAL_FAILURE(StartProgram());
        // A database that takes no change is said once, at the start.
        QStringList atStart{QStringLiteral("Load default settings|Generate new default settings")};
        if (holder == ReadOnlyFile)
            atStart << QStringLiteral("Init Database|No change of the tests, configurations, limit lines, components, "
                                      "known bands or setting sets can be stored: ") +
                           reason + QStringLiteral(".") + CR + CR + path;
        EXPECT_EQ(Told(), atStart);
        // Both tabs were shown before the other program took the database.
        ShowPage(3, 2);
        ASSERT_EQ(Control<QComboBox>(ConfigPage(), "conDBCombo1")->currentText(), QStringLiteral("Bench"));
        ShowPage(2);

        EmcTestTab* tab = EmcTestPage();
        ASSERT_TRUE(tab);
        QLineEdit* stop = Control<QLineEdit>(tab, "testText2");
        ASSERT_EQ(stop->text(), QStringLiteral("30.000"));
        std::unique_ptr<HeldExclusively> other;
        if (holder == OtherProgram) {
            other = std::make_unique<HeldExclusively>(path);
            ASSERT_TRUE(other->held()) << other->failure().toStdString();
        }
        const QString testRefused = QStringLiteral("Testsettings|The change of the test could not be stored ( ") +
                                    Conducted + QStringLiteral(" ): ") + reason + QStringLiteral(".") + CR + CR + path;

        // Another program's lock is waited for a short while, and once met
        // not again by every statement of the same action.
        const auto busyTimeout = [] {
            QSqlQuery q(MainDb());
            return q.exec(QStringLiteral("pragma busy_timeout")) && q.next() ? q.value(0).toInt() : -1;
        };
        EXPECT_EQ(busyTimeout(), 250);
        // The stop frequency typed and confirmed with Enter.
        Retype(stop, QStringLiteral("900"));
        EXPECT_EQ(Told(), QStringList{testRefused});
        EXPECT_EQ(stop->text(), QStringLiteral("30.000"));
        EXPECT_EQ(busyTimeout(), holder == OtherProgram ? 0 : 250);
        // A while later it is waited for again, as briefly.
        EXPECT_TRUE(QTest::qWaitFor([&] { return busyTimeout() == 250; }, 5000));
        ASSERT_EQ(busyTimeout(), 250);
        Retype(stop, QStringLiteral("900"));
        EXPECT_EQ(Told(), QStringList{testRefused});
        EXPECT_EQ(busyTimeout(), holder == OtherProgram ? 0 : 250);
        // The "Average" detector ticked, the 120 kHz bandwidth chosen.
        QCheckBox* average = Control<QCheckBox>(tab, "testCheck1");
        ASSERT_TRUE(average->isChecked());
        QTest::mouseClick(average, Qt::LeftButton);
        EXPECT_EQ(Told(), QStringList{testRefused});
        EXPECT_TRUE(average->isChecked());
        QButtonGroup* bandwidth = Control<QButtonGroup>(tab, "rbw");
        ASSERT_EQ(bandwidth->checkedId(), 2);
        QTest::mouseClick(bandwidth->button(1), Qt::LeftButton);
        EXPECT_EQ(Told(), QStringList{testRefused});
        EXPECT_EQ(bandwidth->checkedId(), 2);
        EXPECT_EQ(Control<QLineEdit>(tab, "incwidth")->text(), QStringLiteral("10"));

        // A component chosen for slot B of the configuration.
        ShowPage(3, 2);
        QComboBox* slotB = Control<QComboBox>(ConfigPage(), "conDBCombo5");
        EXPECT_EQ(Control<QComboBox>(ConfigPage(), "conDBCombo1")->currentText(), QStringLiteral("Bench"));
        slotB->setFocus();
        QTest::keyClick(slotB, Qt::Key_C);
        EXPECT_EQ(Told(), QStringList{QStringLiteral("Workplace configuration|The change of the configuration could "
                                                     "not be stored ( Bench ): ") +
                                      reason + QStringLiteral(".") + CR + CR + path});
        EXPECT_EQ(slotB->currentText(), QString());
        EXPECT_EQ(Control<QComboBox>(ConfigPage(), "conDBCombo1")->currentText(), QStringLiteral("Bench"))
            << "the tab goes on showing what it had read";
        EXPECT_GT(slotB->count(), 0);

        if (holder == OtherProgram) {
            // "Start" cannot read the test: it says why, and soon.
            ShowPage(0);
            QElapsedTimer waited;
            waited.start();
            QTest::mouseClick(Control<QPushButton>(Forms().grafik, "emcCommand1"), Qt::LeftButton);
            std::cout << "Start with the definitions database held: told after " << waited.elapsed() << " ms\n";
            EXPECT_EQ(Told(), QStringList{QStringLiteral("EMC - Start|The test \"") + Conducted +
                                          QStringLiteral("\" cannot be read: ") + reason + QStringLiteral(".") +
                                          CR + CR + path});
            EXPECT_EQ(G.ui.emcRunning, 0);
            other.reset();
        }
        // Nothing of it was stored.
        EXPECT_FLOAT_EQ(StoredStop(path), 30.f);
        EXPECT_EQ(Sql(path, QStringLiteral("select avdet || '/' || rbw from test where Name = '%1'").arg(Conducted))
                      .toString(),
                  QStringLiteral("-1/2"));
        EXPECT_EQ(Sql(path, QStringLiteral("select DeviceB from config")).toInt(), 0);
        if (holder == OtherProgram) {
            // Let go, the same entry is stored.
            ShowPage(2);
            Retype(stop, QStringLiteral("900"));
            EXPECT_EQ(Told(), QStringList());
            EXPECT_FLOAT_EQ(StoredStop(path), 900.f);
        }
    }
}

// The siblings of the two tabs, with default.mdb held by another program:
// the curve editors, the known bands, a setting set and a new test.
TEST_F(StoredFiles, EveryOtherStoreOfADefinitionIsToldAsWell)
{
    const QString path = PrepareDefinitions();
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    mdi->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mdi.get()));
    Grafik* g = Forms().grafik;
    ShowPage(3, 1);
    auto* limits = Control<LimitEditor>(g, "LimitEditor");
    ASSERT_TRUE(limits);
    // The radiated line, whose distance can be entered.
    const QString line = QStringLiteral("Class B radiated 10 m QP");
    QComboBox* limitChooser = Control<QComboBox>(limits, "limDBCombo1");
    ChooseItemByKeys(limitChooser, line);
    ASSERT_TRUE(Control<QLineEdit>(limits, "limText3")->isEnabled());
    ShowPage(3, 3);
    auto* bands = Control<KnownSignalsEditor>(g, "KnownSignalsEditor");
    const QString band = Control<QLineEdit>(bands, "Text3_0")->text();
    ASSERT_FALSE(band.isEmpty());
    home.dialogs().clear();
    HeldExclusively other(path);
    ASSERT_TRUE(other.held()) << other.failure().toStdString();
    const QString reason = QStringLiteral(": the definitions database is in use by another program.") + CR + CR + path;

    const struct {
        const char* what;
        std::function<QWidget*()> act;  // the control that shows the stored value afterwards
        QString told;
    } rows[] = {
        {"limit line distance",
         [&] {
             ShowPage(3, 1);
             QLineEdit* distance = Control<QLineEdit>(limits, "limText3");
             Retype(distance, QStringLiteral("3.5"), Qt::Key_Tab);  // taken when it is left
             return distance;
         },
         QStringLiteral("Limit definition|The change of the limit line could not be stored ( ") + line +
             QStringLiteral(" )") + reason},
        {"limit line point",
         [&] {
             ShowPage(3, 1);
             Retype(Control<QLineEdit>(limits, "limText1"), QStringLiteral("500"));
             QLineEdit* level = Control<QLineEdit>(limits, "limText2");
             Retype(level, QStringLiteral("40"));
             return Control<QWidget>(limits, "limGrid1");
         },
         QStringLiteral("Limit definition|The change of the limit line could not be stored ( ") + line +
             QStringLiteral(" )") + reason},
        {"known band name",
         [&] {
             ShowPage(3, 3);
             QLineEdit* name = Control<QLineEdit>(bands, "Text3_0");
             Retype(name, QStringLiteral("Radio"));
             return name;
         },
         QStringLiteral("Known bands|The change of the known band could not be stored ( ") + band +
             QStringLiteral(" )") + reason},
        {"setting set",
         [&] {
             ShowSaveSettingsDialog();
             QLineEdit* name = Control<QLineEdit>(saveset(), "Text1");
             name->setText(QStringLiteral("SET-TWO"));
             QTest::mouseClick(Control<QPushButton>(saveset(), "Command1"), Qt::LeftButton);
             return name;
         },
         QStringLiteral("Save setting|The setting could not be stored ( SET-TWO )") + reason},
        {"new test",
         [&] {
             OpenNewTestDialog();
             QLineEdit* name = Control<QLineEdit>(newtest(), "Text1");
             QTest::keyClicks(name, QStringLiteral("Fresh"));
             QTest::mouseClick(Control<QPushButton>(newtest(), "Command1"), Qt::LeftButton);
             return name;
         },
         QStringLiteral("Add new|EMC-Test ( Fresh ) could not be added") + reason},
    };
    const QStringList shownBefore{Control<QLineEdit>(limits, "limText3")->text(), band};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        row.act();
        EXPECT_EQ(Told(), QStringList{row.told});
    }
    // The boxes show what is stored, and nothing of it was stored.
    EXPECT_EQ(Control<QLineEdit>(limits, "limText3")->text(), shownBefore[0]);
    EXPECT_EQ(Control<QLineEdit>(bands, "Text3_0")->text(), shownBefore[1]);
    other.release();
    EXPECT_EQ(Sql(path, QStringLiteral("select count(*) from limitdef where frequency = 500")).toInt(), 0);
    EXPECT_EQ(Sql(path, QStringLiteral("select count(*) from knownsignals where signal = 'Radio'")).toInt(), 0);
    EXPECT_EQ(Sql(path, QStringLiteral("select count(*) from settings where name = 'SET-TWO'")).toInt(), 0);
    EXPECT_EQ(Sql(path, QStringLiteral("select count(*) from test where Name = 'Fresh'")).toInt(), 0);
}

// default.mdb replaced while the program runs (a backup put back with mv):
// the program takes up the new file and says so; a change typed meanwhile
// goes into no file and is told; a file removed leaves nothing stored until
// one is back.
TEST_F(StoredFiles, ADefinitionsDatabaseReplacedWhileRunningIsTakenUpAndTold)
{
    const QString path = PrepareDefinitions();
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    home.dialogs().clear();
    QLineEdit* stop = Control<QLineEdit>(EmcTestPage(), "testText2");
    ASSERT_EQ(stop->text(), QStringLiteral("30.000"));
    const QString before = home.file(QStringLiteral("before.mdb"));  // the file open, by another name
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(before).constData()), 0);
    auto putInPlace = [&](float stopFreq) {
        const QString backup = home.file(QStringLiteral("backup.mdb"));
        QFile::remove(backup);
        EXPECT_TRUE(QFile::copy(home.file(QStringLiteral("RK720.mdb")), backup));
        Sql(backup, QStringLiteral("update test set stopfreq = %1 where Name = '%2'").arg(stopFreq).arg(Conducted));
        EXPECT_EQ(::rename(QFile::encodeName(backup).constData(), QFile::encodeName(path).constData()), 0);
    };
    const QString taken = QStringLiteral("Init Database|The definitions database was replaced by another file "
                                         "while the program ran:") +
                          CR + CR + path + CR + CR + QStringLiteral("The program now uses the new file.");
    auto refused = [&](const QString& reason) {
        return QStringLiteral("Testsettings|The change of the test could not be stored ( ") + Conducted +
               QStringLiteral(" ): ") + reason + QStringLiteral(".") + CR + CR + path;
    };

    // A change typed right after the replacement: its record was read from
    // the file before, so it is stored nowhere and told.
    putInPlace(25);
    Retype(stop, QStringLiteral("900"));
    EXPECT_EQ(Told(), (QStringList{refused(QStringLiteral("the definitions database was replaced by another file "
                                                           "while the program ran")),
                                   taken}));
    EXPECT_EQ(stop->text(), QStringLiteral("25.000")) << "the tab shows the new file";
    // The next one goes into the new file; the file open before keeps its value.
    Retype(stop, QStringLiteral("900"));
    EXPECT_EQ(Told(), QStringList());
    EXPECT_FLOAT_EQ(StoredStop(path), 900.f);
    EXPECT_FLOAT_EQ(StoredStop(before), 30.f);

    // Replaced while the program waits: noticed by the main loop.
    putInPlace(20);
    mdi->Timer1_Timer();
    EXPECT_EQ(Told(), QStringList{taken});
    EXPECT_EQ(stop->text(), QStringLiteral("20.000"));

    // A file that is no definitions database put there: said once, and the
    // program goes on with the one it has.
    const QString garbage = home.file(QStringLiteral("garbage.mdb"));
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no database\n");
    }
    const QString held = home.file(QStringLiteral("held.mdb"));
    ASSERT_EQ(::rename(QFile::encodeName(path).constData(), QFile::encodeName(held).constData()), 0);
    ASSERT_EQ(::rename(QFile::encodeName(garbage).constData(), QFile::encodeName(path).constData()), 0);
    mdi->Timer1_Timer();
    mdi->Timer1_Timer();
    EXPECT_EQ(Told(), QStringList{QStringLiteral("Init Database|The definitions database was replaced by a file that "
                                                 "is no definitions database:") +
                                  CR + CR + path + CR + CR +
                                  QStringLiteral("The program goes on with the definitions it has read, and no "
                                                 "change can be stored until a definitions database is at that "
                                                 "place again or another is chosen with \"Database selection\".")});
    EXPECT_EQ(stop->text(), QStringLiteral("20.000"));
    ASSERT_EQ(::rename(QFile::encodeName(held).constData(), QFile::encodeName(path).constData()), 0);
    mdi->Timer1_Timer();
    EXPECT_EQ(Told(), QStringList()) << "the file open is back: nothing to tell";

    // Removed: said once; nothing is stored until a database is back.
    const QString away = home.file(QStringLiteral("away.mdb"));
    ASSERT_EQ(::rename(QFile::encodeName(path).constData(), QFile::encodeName(away).constData()), 0);
    mdi->Timer1_Timer();
    mdi->Timer1_Timer();
    EXPECT_EQ(Told(), QStringList{QStringLiteral("Init Database|The definitions database was removed while the "
                                                 "program ran:") +
                                  CR + CR + path + CR + CR +
                                  QStringLiteral("The program goes on with the definitions it has read, and no "
                                                 "change can be stored until a definitions database is at that "
                                                 "place again or another is chosen with \"Database selection\".")});
    Retype(stop, QStringLiteral("800"));
    EXPECT_EQ(Told(),
              QStringList{refused(QStringLiteral("the definitions database was removed while the program ran"))});
    EXPECT_EQ(stop->text(), QStringLiteral("20.000"));
    EXPECT_FLOAT_EQ(StoredStop(away), 20.f);
    putInPlace(15);
    mdi->Timer1_Timer();
    EXPECT_EQ(Told(), QStringList{taken});
    EXPECT_EQ(stop->text(), QStringLiteral("15.000"));

    // One that cannot be written: said when it is taken up, as at the start.
    putInPlace(10);
    if (!MakeReadOnly(path))
        return;
    const QString cannot = QStringLiteral("the definitions database cannot be written (") + WriteRefusal(path) +
                           QStringLiteral(")");
    mdi->Timer1_Timer();
    EXPECT_EQ(Told(), QStringList{taken + CR + CR +
                                  QStringLiteral("No change of the tests, configurations, limit lines, components, "
                                                 "known bands or setting sets can be stored: ") +
                                  cannot + QStringLiteral(".")});
    EXPECT_EQ(stop->text(), QStringLiteral("10.000"));
    Retype(stop, QStringLiteral("800"));
    EXPECT_EQ(Told(), QStringList{refused(cannot)});
    EXPECT_EQ(stop->text(), QStringLiteral("10.000"));
}

}  // namespace

namespace {

// Dialogs that let the main loop tick while a message is shown, as a user
// reading it gives it time to.
class TickingDialogs : public ScriptedDialogs {
public:
    std::function<void()> whileShown;
    MsgResult message(const QString& title, const QString& text, MsgButtons buttons, MsgIcon icon) override
    {
        if (whileShown)
            whileShown();
        return ScriptedDialogs::message(title, text, buttons, icon);
    }
};

// Another database chosen with "Database selection" that cannot be written:
// said once, while the main loop goes on ticking under the message, and the
// chosen file is the one in use — neither it nor the file left is taken for
// a file put in place of the other.
TEST_F(StoredFiles, AChosenDatabaseThatCannotBeWrittenIsToldOnceAndTakenForNoReplacement)
{
    PrepareDefinitions();
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    const QString chosen = home.file(QStringLiteral("archive.mdb"));
    ASSERT_TRUE(QFile::copy(home.file(QStringLiteral("RK720.mdb")), chosen));
    Sql(chosen, QStringLiteral("update test set stopfreq = 25 where Name = '%1'").arg(Conducted));
    if (!MakeReadOnly(chosen))
        GTEST_SKIP() << "no read-only file can be had here";
    const QString reason = WriteRefusal(chosen);
    ASSERT_FALSE(reason.isEmpty());
    TickingDialogs d;
    d.fileAnswers = {chosen};
    d.whileShown = [&] { mdi->Timer1_Timer(); };
    SetDialogs(&d);
    Control<QAction>(mdi.get(), "mnuseldata")->trigger();
    mdi->Timer1_Timer();
    QCoreApplication::processEvents();
    SetDialogs(&home.dialogs());
    EXPECT_EQ(d.messages(), QStringList{QStringLiteral("Init Database|No change of the tests, configurations, limit "
                                                       "lines, components, known bands or setting sets can be "
                                                       "stored: the definitions database cannot be written (") +
                                        reason + QStringLiteral(").") + CR + CR + chosen});
    EXPECT_EQ(G.paths.mainDbPath, chosen);
    QSqlQuery q(MainDb());
    ASSERT_TRUE(q.exec(QStringLiteral("select stopfreq from test where Name = '%1'").arg(Conducted)) && q.next());
    EXPECT_FLOAT_EQ(q.value(0).toFloat(), 25.f) << "the chosen file is read";
}

}  // namespace

namespace {

// A copy chosen in a New/Copy window before default.mdb was replaced (and
// the main loop took up the new file): its rows were read from the file
// before, so it is refused and told; the window then holds the same names
// in the new file, and the next "Copy" copies them there.
TEST_F(StoredFiles, ACopyChosenBeforeTheDatabaseWasReplacedIsToldAndThenMadeOnTheSameNames)
{
    const QString path = PrepareDefinitions();
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    mdi->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mdi.get()));
    Told();
    const QString limitLine = QStringLiteral("Class B radiated 10 m QP");
    const struct {
        const char* what;
        std::function<QWidget*()> open;
        std::function<void(QComboBox*)> chooseSource;
        QString changed;   // the source's field changed in the file put in place
        QString copied;    // that field of the destination "Fresh"
        QString expected;  // ... once copied from the file put in place
        QString refused;
    } rows[] = {
        {"an EMC test",
         [] {
             OpenNewTestDialog();
             return static_cast<QWidget*>(newtest());
         },
         [](QComboBox* source) {
             source->setFocus();
             QTest::keyClick(source, Qt::Key_R);
         },
         QStringLiteral("update test set stopfreq = 700 where Name like 'Radiated%'"),
         QStringLiteral("select ifnull(stopfreq, '') from test where Name = 'Fresh'"), QStringLiteral("700"),
         QStringLiteral("Copy|EMC-Test ( Fresh ) could not be copied")},
        {"a limit line",
         [] {
             OpenNewLimitDialog();
             for (QWidget* w : QApplication::allWidgets())
                 if (auto* d = qobject_cast<NewDefinitionDialog*>(w); d && d->isVisible())
                     return static_cast<QWidget*>(d);
             return static_cast<QWidget*>(nullptr);
         },
         [&](QComboBox* source) {
             ChooseItemByKeys(source, limitLine);
         },
         QStringLiteral("update LimitHead set Memo = 'from the backup' where LimitName = '%1'").arg(limitLine),
         QStringLiteral("select ifnull(Memo, '') from LimitHead where LimitName = 'Fresh'"),
         QStringLiteral("from the backup"), QStringLiteral("Copy|Fresh could not be copied")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        QWidget* dialog = row.open();
        ASSERT_TRUE(dialog);
        QTest::keyClicks(Control<QLineEdit>(dialog, "Text1"), QStringLiteral("Fresh"));
        QTest::mouseClick(Control<QPushButton>(dialog, "Command1"), Qt::LeftButton);
        row.chooseSource(Control<QComboBox>(dialog, "DBCombo1"));
        QComboBox* destination = Control<QComboBox>(dialog, "DBCombo2");
        destination->setFocus();
        QTest::keyClick(destination, Qt::Key_F);
        ASSERT_EQ(destination->currentText().trimmed(), QStringLiteral("Fresh"));
        const QString source = Control<QComboBox>(dialog, "DBCombo1")->currentText();
        const QString backup = home.file(QStringLiteral("backup.mdb"));
        QFile::remove(backup);
        ASSERT_TRUE(QFile::copy(path, backup));
        Sql(backup, row.changed);
        ASSERT_EQ(::rename(QFile::encodeName(backup).constData(), QFile::encodeName(path).constData()), 0);
        mdi->Timer1_Timer();
        ASSERT_EQ(Told().size(), 1) << "the new file is taken up and told";

        QPushButton* copy = Control<QPushButton>(dialog, "Command2");
        QTest::mouseClick(copy, Qt::LeftButton);
        EXPECT_EQ(Told(), QStringList{row.refused + QStringLiteral(": the definitions database was replaced by "
                                                                 "another file while the program ran.") +
                                      CR + CR + path});
        EXPECT_EQ(Sql(path, row.copied).toString(), QString());
        EXPECT_EQ(Control<QComboBox>(dialog, "DBCombo1")->currentText(), source);
        EXPECT_EQ(destination->currentText().trimmed(), QStringLiteral("Fresh"));
        QTest::mouseClick(copy, Qt::LeftButton);
        EXPECT_EQ(Told(), QStringList());
        EXPECT_EQ(Sql(path, row.copied).toString(), row.expected);
        dialog->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace

namespace {

// A setting set deleted, and one loaded, while another program holds
// default.mdb: each told once with the reason, the load window goes on
// listing the sets (all of them still stored), and once the other program
// lets go the set chosen loads.
TEST_F(StoredFiles, ASetDeletedOrLoadedWhileTheDatabaseIsHeldIsToldAndTheListStays)
{
    const QString path = PrepareDefinitions();
    Sql(path, QStringLiteral("insert into settings (name, centerfreq, span) values ('SET-ONE', 500, 20)"));
    Sql(path, QStringLiteral("insert into settings (name, centerfreq, span) values ('SET-TWO', 600, 20)"));
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ShowLoadSettingsDialog();
    ASSERT_TRUE(loadset());
    QComboBox* names = Control<QComboBox>(loadset(), "DBCombo1");
    const auto listed = [names] {
        QStringList out;
        for (int i = 0; i < names->count(); ++i)
            out << names->itemText(i);
        return out;
    };
    ASSERT_EQ(listed(), (QStringList{QStringLiteral("SET-ONE"), QStringLiteral("SET-TWO")}));
    Told();
    auto other = std::make_unique<HeldExclusively>(path);
    ASSERT_TRUE(other->held()) << other->failure().toStdString();
    const QString reason = QStringLiteral(": the definitions database is in use by another program.") + CR + CR + path;

    QTest::mouseClick(Control<QPushButton>(loadset(), "Command2"), Qt::LeftButton);
    EXPECT_EQ(Told(), QStringList{QStringLiteral("load setting|The deletion of the setting could not be stored "
                                                 "( SET-ONE )") +
                                  reason});
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("SET-ONE"), QStringLiteral("SET-TWO")}));

    names->setFocus();
    QTest::keyClicks(names, QStringLiteral("SET-TWO"));
    QTest::mouseClick(Control<QPushButton>(loadset(), "Command1"), Qt::LeftButton);
    EXPECT_EQ(Told(), QStringList{QStringLiteral("load setting|The setting ( SET-TWO ) cannot be read") + reason});
    ASSERT_TRUE(loadset()) << "the window stays for another try";

    other.reset();
    QTest::mouseClick(Control<QPushButton>(loadset(), "Command1"), Qt::LeftButton);
    EXPECT_EQ(Told(), QStringList());
    EXPECT_FLOAT_EQ(G.analyzer.centerfreq, 600.f);
    EXPECT_EQ(Sql(path, QStringLiteral("select count(*) from settings")).toInt(), 2);
}

}  // namespace

namespace {

// A definitions database of another version put in place of default.mdb is
// told as what it is: an older one that can be used is taken up with the
// warning the start gives it, one too old to be used is named with its
// version and left aside.
TEST_F(StoredFiles, ADatabaseOfAnotherVersionPutInPlaceIsToldAsSuch)
{
    const QString path = PrepareDefinitions();
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    QLineEdit* stop = Control<QLineEdit>(EmcTestPage(), "testText2");
    ASSERT_EQ(stop->text(), QStringLiteral("30.000"));
    const QString goesOn = QStringLiteral("The program goes on with the definitions it has read, and no change can be "
                                          "stored until a definitions database is at that place again or another "
                                          "is chosen with \"Database selection\".");
    const struct {
        const char* what;
        double version;
        float stopFreq;
        QString told;
        QString shown;
    } rows[] = {
        {"older, still usable", 1.05, 25.f,
         QStringLiteral("Init Database|The definitions database was replaced by another file while the program ran:") +
             CR + CR + path + CR + CR + QStringLiteral("The program now uses the new file.") + CR + CR +
             QStringLiteral("Please use the actual Database-Version: 1.10 your Version: 1.05") + CR + CR +
             QStringLiteral("You can not use all functions"),
         QStringLiteral("25.000")},
        {"too old", 0.9, 20.f,
         QStringLiteral("Init Database|The definitions database was replaced by a definitions database of a version "
                        "the program cannot use:") +
             CR + CR + path + CR + CR + QStringLiteral("Wrong Database-Version: 0.90") + CR + CR +
             QStringLiteral("Aktuel: 1.10") + CR + CR + goesOn,
         QStringLiteral("25.000")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Told();
        const QString backup = home.file(QStringLiteral("backup.mdb"));
        QFile::remove(backup);
        ASSERT_TRUE(QFile::copy(home.file(QStringLiteral("RK720.mdb")), backup));
        Sql(backup, QStringLiteral("update test set stopfreq = %1 where Name = '%2'").arg(row.stopFreq).arg(Conducted));
        Sql(backup, QStringLiteral("update version set versionnr = %1").arg(row.version));
        ASSERT_EQ(::rename(QFile::encodeName(backup).constData(), QFile::encodeName(path).constData()), 0);
        mdi->Timer1_Timer();
        mdi->Timer1_Timer();
        EXPECT_EQ(Told(), QStringList{row.told});
        EXPECT_EQ(stop->text(), row.shown);
    }
}

}  // namespace

namespace {

// A result loaded while another program holds default.mdb: its test and its
// unit cannot be looked up there, which is told once as such (not as a test
// missing from the database), with the unit its levels are shown in; once
// the other program lets go, the same result loads with its test and unit.
TEST_F(StoredFiles, AResultLoadedWhileTheDatabaseIsHeldIsToldWhatCannotBeLookedUp)
{
    const QString path = PrepareDefinitions();
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    const struct {
        const char* what;
        const char* file;
        int version;
        int mode;
        QString told;
    } rows[] = {
        {"an EMC result", "result.emc", MeasurementFormat::VersionEmc, 1,
         QStringLiteral("Select Measurement|The test and the unit of this result cannot be looked up: the "
                        "definitions database is in use by another program.") +
             CR + CR + path + CR + CR + QStringLiteral("Its levels are shown in dBmW, not in dBµV.")},
        {"a measurement", "sweep.mes", MeasurementFormat::VersionNormal, 0,
         QStringLiteral("Select Measurement|The unit of this result cannot be looked up: the definitions database "
                        "is in use by another program.") +
             CR + CR + path + CR + CR + QStringLiteral("Its levels are shown in dBmW, not in dBµV.")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString result = home.file(QLatin1String(row.file));
        ASSERT_TRUE(WriteEmcResult(result, {{QStringLiteral("Vernr"), row.version},
                                            {QStringLiteral("Mode"), row.mode},
                                            {QStringLiteral("configname"), Conducted},
                                            {QStringLiteral("unit"), QStringLiteral("dBµV")}}));
        Told();
        auto other = std::make_unique<HeldExclusively>(path);
        ASSERT_TRUE(other->held()) << other->failure().toStdString();
        home.dialogs().fileAnswers = {result};
        Control<QAction>(mdi.get(), "mnulmeasure")->trigger();
        EXPECT_EQ(Told(), QStringList{row.told});
        EXPECT_EQ(G.paths.measFilePath, result);
        EXPECT_EQ(G.analyzer.unitName.trimmed(), QStringLiteral("dBmW"));

        other.reset();
        home.dialogs().fileAnswers = {result};
        Control<QAction>(mdi.get(), "mnulmeasure")->trigger();
        EXPECT_EQ(Told(), QStringList());
        EXPECT_EQ(G.analyzer.unitName.trimmed(), QStringLiteral("dBµV"));
        EXPECT_FLOAT_EQ(G.analyzer.unitoffset, 107.f);
    }
}

}  // namespace
