// Every editor writes into the record it shows, whatever became of default.mdb
// under it: another database copied over it in place (same file, same inode),
// or another instance that deleted and added the record, or renamed it. The
// write is told with its reason, nothing is written into another record, and
// the window reads the definitions anew, so that the next change is stored.
#include "Controls.h"
#include "OfflineMainWindow.h"
#include "PickItem.h"
#include "TestHome.h"
#include "core/State.h"
#include "core/ui/DefinitionDialogs.h"
#include "files/MeasurementFile.h"
#include "files/ui/SettingSetDialogs.h"
#include "mainwin/FormRefs.h"
#include "GrafikPages.h"
#include "mainwin/Grafik.h"
#include "mainwin/ModeSwitch.h"
#include "tables/ui/CurveEditors.h"
#include "tables/ui/DefinitionDialogs.h"
#include "tables/ui/KnownSignals.h"
#include "tables/ui/Tables.h"
#include "testdefs/ui/ConfigTab.h"
#include "testdefs/ui/DefinitionDialogs.h"
#include "testdefs/ui/EmcTestTab.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

const QChar CR(13);
const QString Conducted = QStringLiteral("Conducted 0.15 - 30 MHz");
const QString Line = QStringLiteral("Class B radiated 10 m QP");

// Statements on a database file through a connection of the test's own, as
// another instance of the program has; the first value of the last one.
QVariant Sql(const QString& path, const QStringList& statements, const QVariantList& binds = {})
{
    QVariant out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other-instance"));
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open()) << path.toStdString();
        QSqlQuery q(db);
        for (const QString& s : statements) {
            EXPECT_TRUE(q.prepare(s)) << s.toStdString();
            for (const QVariant& b : binds)
                if (s.count(QLatin1Char('?')) > 0)
                    q.addBindValue(b);
            EXPECT_TRUE(q.exec()) << s.toStdString();
            out = q.next() ? q.value(0) : QVariant();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other-instance"));
    return out;
}

// Every stored value of the tables the editors write, row by row.
QString Dump(const QString& path)
{
    QString out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("dump"));
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
        for (const char* t : {"test", "config", "LimitHead", "limitdef", "loshead", "losdef", "knownsignals",
                              "settings"}) {
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(QStringLiteral("select rowid, * from %1 order by rowid").arg(QLatin1String(t))));
            while (q.next()) {
                out += QLatin1String(t);
                for (int i = 0; i < q.record().count(); ++i)
                    out += QLatin1Char('|') + q.value(i).toString();
                out += QLatin1Char('\n');
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("dump"));
    return out;
}

struct NamedTable {
    const char* table;
    const char* nameField;
};
const NamedTable NamedTables[] = {{"test", "Name"},         {"config", "ConfigName"},   {"LimitHead", "LimitName"},
                                  {"loshead", "LosName"},   {"knownsignals", "signal"}, {"settings", "name"}};

// What became of default.mdb, and the reason the write is refused with.
// SQLite trusts the pages it has read while bytes 24 to 39 of the file (its
// change counter, size and free list) stay as they were: a copy that
// carries the same ones is the hardest to tell.
enum class Road { CopiedOver, CopiedOverWithEqualCounters, DeletedAndAdded, Renamed };

// One change through an editor's window.
struct EditorCase {
    const char* what;
    NamedTable record;          // the record the window shows
    std::function<QString()> shownName;  // its name, as the window shows it
    std::function<void()> show;          // the window brought up on that record
    std::function<void()> act;           // the change, as a user makes it
    QString told;                        // the message up to the reason
    std::function<void()> again;         // the change once more, after the window read anew (act when empty)
};

// The open "Delete limitdefinition" window.
QWidget* LimitDeleteWindow()
{
    for (QWidget* w : QApplication::allWidgets())
        if (auto* d = qobject_cast<DeleteDefinitionDialog*>(w); d && d->kind() == DefKind::Limit)
            return d;
    ADD_FAILURE() << "no \"Delete limitdefinition\" window";
    return nullptr;
}

class RecordWrites : public ::testing::Test {
protected:
    void TearDown() override { CloseMainWindow(mdi); }

    // default.mdb from the template, with a configuration, a component and a
    // setting set as a user would have made them.
    void PrepareDefinitions()
    {
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(home.file(QStringLiteral("RK720.mdb")), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        Sql(path, {QStringLiteral("insert into loshead (losnr, LosName, lostyp, Distance) values (8, 'Cable', 1, 0)"),
                   QStringLiteral("insert into losdef (losnr, frequency, level_dbmw) values (8, 30, 1)"),
                   QStringLiteral("insert into config (ConfigName, DeviceA, DeviceB, DeviceC, DeviceD, DeviceE) "
                                  "values ('Bench', 0, 0, 0, 0, 0)"),
                   QStringLiteral("delete from settings"),
                   QStringLiteral("insert into settings (name, centerfreq) values ('SET-ONE', 500)")});
    }

    void StartProgram()
    {
        mdi = StartOfflineMainWindow(true);
        ASSERT_TRUE(mdi);
        SwitchToEmcMode();
        home.dialogs().clear();
    }



    // A colleague's copy of default.mdb as prepared: every record of the
    // editors' tables under another name ("COLLEAGUE " and its row id).
    void MakeColleaguesCopy()
    {
        QFile::remove(colleague);
        ASSERT_TRUE(QFile::copy(path, colleague));
        for (const NamedTable& t : NamedTables)
            Sql(colleague, {QStringLiteral("update %1 set \"%2\" = 'COLLEAGUE ' || rowid")
                                .arg(QLatin1String(t.table), QLatin1String(t.nameField))});
    }
    // The colleague's copy put over default.mdb in place, as cp writes it:
    // the same file (inode) with another content. With equalCounters it has
    // been changed as often as the file open, so its bytes 24 to 39 are the
    // same, and its layout as often (its schema cookie, bytes 40 to 43).
    void CopyColleaguesCopyOver(bool equalCounters)
    {
        struct stat before {}, after {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
        QFile from(colleague), to(path);
        ASSERT_TRUE(from.open(QIODevice::ReadOnly));
        QByteArray copy = from.readAll();
        if (equalCounters) {
            QFile open(path);
            ASSERT_TRUE(open.open(QIODevice::ReadOnly));
            const QByteArray header = open.read(100);
            copy.replace(24, 4, header.mid(24, 4));
            copy.replace(92, 4, header.mid(24, 4));  // the counter its size is valid for
            copy.replace(40, 4, header.mid(40, 4));
            ASSERT_EQ(copy.mid(24, 16), header.mid(24, 16));
        }
        ASSERT_TRUE(to.open(QIODevice::ReadWrite | QIODevice::Truncate));
        to.write(copy);
        to.close();
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
        ASSERT_EQ(before.st_ino, after.st_ino);
    }

    QStringList Told()
    {
        QCoreApplication::processEvents();  // what the program does after the event
        QCoreApplication::processEvents();
        const QStringList shown = home.dialogs().messages();
        home.dialogs().clear();
        return shown;
    }

    static QString Reason(Road road, const QString& name)
    {
        switch (road) {
        case Road::DeletedAndAdded:
            return QStringLiteral("it is no longer in the definitions database");
        case Road::CopiedOver:
        case Road::CopiedOverWithEqualCounters:
        case Road::Renamed:
            break;
        }
        return QStringLiteral("it was renamed or replaced in the definitions database, which now holds \"") + name +
               QStringLiteral("\" in its place");
    }

    // The editors, each on the record it changes.
    std::vector<EditorCase> Editors()
    {
        auto limits = [] { return Control<LimitEditor>(Forms().grafik, "LimitEditor"); };
        auto components = [] { return Control<LossGainEditor>(Forms().grafik, "LossGainEditor"); };
        auto bands = [] { return Control<KnownSignalsEditor>(Forms().grafik, "KnownSignalsEditor"); };
        auto chooseLine = [limits] {
            ShowPage(3, 1);
            QComboBox* chooser = Control<QComboBox>(limits(), "limDBCombo1");
            ChooseItemByKeys(chooser, Line);
        };
        auto chooseCable = [components] {
            ShowPage(3, 0);
            QComboBox* chooser = Control<QComboBox>(components(), "LGDBCombo1");
            ChooseItemByKeys(chooser, QStringLiteral("Cable"));
        };
        const QString tail = QStringLiteral(" ): ");
        return {
            {"EMC test", {"test", "Name"}, [] { return Conducted; }, [] { ShowPage(2); },
             [] { Retype(Control<QLineEdit>(EmcTestPage(), "testText2"), QStringLiteral("900")); },
             QStringLiteral("Testsettings|The change of the test could not be stored ( ") + Conducted + tail,
             {}},
            {"workplace configuration", {"config", "ConfigName"}, [] { return QStringLiteral("Bench"); },
             [] { ShowPage(3, 2); },
             [] {
                 QComboBox* slotB = Control<QComboBox>(ConfigPage(), "conDBCombo5");
                 slotB->setFocus();
                 QTest::keyClick(slotB, Qt::Key_C);
             },
             QStringLiteral("Workplace configuration|The change of the configuration could not be stored ( Bench") +
                 tail,
             [] {
                 QComboBox* slotB = Control<QComboBox>(ConfigPage(), "conDBCombo5");
                 PickItem(slotB, slotB->itemText(0));
             }},
            {"limit line", {"LimitHead", "LimitName"}, [] { return Line; }, chooseLine,
             [limits] { Retype(Control<QLineEdit>(limits(), "limText3"), QStringLiteral("3.5"), Qt::Key_Tab); },
             QStringLiteral("Limit definition|The change of the limit line could not be stored ( ") + Line + tail,
             {}},
            {"limit line point", {"LimitHead", "LimitName"}, [] { return Line; }, chooseLine,
             [limits] {
                 Retype(Control<QLineEdit>(limits(), "limText1"), QStringLiteral("500"));
                 Retype(Control<QLineEdit>(limits(), "limText2"), QStringLiteral("40"));
             },
             QStringLiteral("Limit definition|The change of the limit line could not be stored ( ") + Line + tail,
             {}},
            {"limit line point deleted", {"LimitHead", "LimitName"}, [] { return Line; }, chooseLine,
             [limits] {
                 auto* grid = Control<QTableWidget>(limits(), "limGrid1");
                 grid->setFocus();
                 grid->setCurrentCell(0, 0);
                 QTest::keyClick(grid, Qt::Key_Delete);
             },
             QStringLiteral("Limit definition|The change of the limit line could not be stored ( ") + Line + tail,
             {}},
            {"loss/gain component", {"loshead", "LosName"}, [] { return QStringLiteral("Cable"); }, chooseCable,
             [components] { QTest::mouseClick(Control<QAbstractButton>(components(), "lgOption1_2"), Qt::LeftButton); },
             QStringLiteral("Loss/Gain Components|The change of the component could not be stored ( Cable") + tail,
             {}},
            {"loss/gain point", {"loshead", "LosName"}, [] { return QStringLiteral("Cable"); }, chooseCable,
             [components] {
                 Retype(Control<QLineEdit>(components(), "LGText1"), QStringLiteral("100"));
                 Retype(Control<QLineEdit>(components(), "LGText2"), QStringLiteral("2"));
             },
             QStringLiteral("Loss/Gain Components|The change of the component could not be stored ( Cable") + tail,
             {}},
            {"known band", {"knownsignals", "signal"},
             [bands] { return Control<QLineEdit>(bands(), "Text3_0")->text(); }, [] { ShowPage(3, 3); },
             [bands] { Retype(Control<QLineEdit>(bands(), "Text3_0"), QStringLiteral("Radio")); },
             QStringLiteral("Known bands|The change of the known band could not be stored ( "), {}},
            {"setting set deleted", {"settings", "name"}, [] { return QStringLiteral("SET-ONE"); },
             [] { ShowLoadSettingsDialog(); },
             [] { QTest::mouseClick(Control<QPushButton>(loadset(), "Command2"), Qt::LeftButton); },
             QStringLiteral("load setting|The deletion of the setting could not be stored ( SET-ONE") + tail, {}},
            {"EMC test deleted", {"test", "Name"}, [] { return Conducted; },
             [] { OpenDeleteTestDialog(); },
             [] {
                 Control<QComboBox>(deltest(), "DBCombo2")->setEditText(Conducted);
                 QTest::mouseClick(Control<QPushButton>(deltest(), "Command1"), Qt::LeftButton);
             },
             QStringLiteral("Delete EMC-Test|EMC-Test ( ") + Conducted + QStringLiteral(" ) could not be deleted: "),
             [] {
                 // The window lists the names stored now: its first one goes.
                 QComboBox* names = Control<QComboBox>(deltest(), "DBCombo2");
                 names->setEditText(names->itemText(0));
                 QTest::mouseClick(Control<QPushButton>(deltest(), "Command1"), Qt::LeftButton);
             }},
            {"limit line deleted", {"LimitHead", "LimitName"}, [] { return Line; },
             [] { OpenDeleteLimitDialog(); },
             [] {
                 Control<QComboBox>(LimitDeleteWindow(), "DBCombo2")->setEditText(Line);
                 QTest::mouseClick(Control<QPushButton>(LimitDeleteWindow(), "Command1"), Qt::LeftButton);
             },
             QStringLiteral("Delete limitdefinition|") + Line + QStringLiteral(" could not be deleted: "),
             [] {
                 QComboBox* names = Control<QComboBox>(LimitDeleteWindow(), "DBCombo2");
                 names->setEditText(names->itemText(0));
                 QTest::mouseClick(Control<QPushButton>(LimitDeleteWindow(), "Command1"), Qt::LeftButton);
             }},
        };
    }

    // Each editor on the road: the window shows the record, default.mdb
    // changes under it, the change is made through the window.
    void Walk(Road road)
    {
        for (const EditorCase& c : Editors()) {
            SCOPED_TRACE(c.what);
            CloseMainWindow(mdi);
            ASSERT_NO_FATAL_FAILURE(PrepareDefinitions());
            ASSERT_NO_FATAL_FAILURE(MakeColleaguesCopy());
            ASSERT_NO_FATAL_FAILURE(StartProgram());
            c.show();
            const QString name = c.shownName();
            ASSERT_FALSE(name.isEmpty());
            const QVariant rowid = Sql(path, {QStringLiteral("select rowid from %1 where \"%2\" = ?")
                                                  .arg(QLatin1String(c.record.table),
                                                       QLatin1String(c.record.nameField))},
                                       {name});
            ASSERT_TRUE(rowid.isValid());
            QString now;  // the name under that row id now
            switch (road) {
            case Road::CopiedOver:
            case Road::CopiedOverWithEqualCounters:
                ASSERT_NO_FATAL_FAILURE(CopyColleaguesCopyOver(road == Road::CopiedOverWithEqualCounters));
                now = QStringLiteral("COLLEAGUE ") + rowid.toString();
                break;
            case Road::DeletedAndAdded:
                Sql(path,
                    {QStringLiteral("insert into %1 select * from %1 where rowid = ?").arg(QLatin1String(c.record.table)),
                     QStringLiteral("delete from %1 where rowid = ?").arg(QLatin1String(c.record.table))},
                    {rowid});
                break;
            case Road::Renamed:
                now = name + QStringLiteral(" (renamed)");
                Sql(path,
                    {QStringLiteral("update %1 set \"%2\" = ? where rowid = %3")
                         .arg(QLatin1String(c.record.table), QLatin1String(c.record.nameField), rowid.toString())},
                    {now});
                break;
            }
            const QString stored = Dump(path);
            home.dialogs().clear();
            c.act();
            const QStringList told = Told();
            const QString told1 = c.told.startsWith(QStringLiteral("Known bands"))
                                      ? c.told + name + QStringLiteral(" ): ")
                                      : c.told;
            EXPECT_EQ(told, QStringList{told1 + Reason(road, now) + QStringLiteral(".") + CR + CR + path});
            EXPECT_EQ(Dump(path), stored) << "nothing was written anywhere";
            // The window read the definitions anew: the same change is stored now.
            (c.again ? c.again : c.act)();
            EXPECT_EQ(Told().filter(QStringLiteral("could not")), QStringList());
            EXPECT_NE(Dump(path), stored) << "stored once the window shows what is stored";
        }
    }

    TestHome home;
    std::unique_ptr<MDI> mdi;
    const QString path = home.file(QStringLiteral("default.mdb"));
    const QString colleague = home.file(QStringLiteral("colleague.mdb"));
};

// Restored from a colleague's copy with cp: the same file, another content.
TEST_F(RecordWrites, AnotherDatabaseCopiedOverTheFileIsToldAndTakesNoEdit)
{
    Walk(Road::CopiedOver);
}

// The same, the colleague's copy carrying the change counters of the file
// open: no page read before the copy is written into it.
TEST_F(RecordWrites, AnotherDatabaseWithTheSameChangeCountersCopiedOverTheFileIsToldAndTakesNoEdit)
{
    Walk(Road::CopiedOverWithEqualCounters);
}

// A new record made after such a copy goes into the copy as it is: every
// record of the colleague's stays, and no page read before the copy is
// written into it. Also where the colleague's tables lie elsewhere in the
// file (made anew and compacted), so that what was read of the layout
// before the copy no longer holds.
TEST_F(RecordWrites, ANewKnownBandAfterACopyWithTheSameChangeCountersKeepsEveryRecordOfTheCopy)
{
    for (const bool otherLayout : {false, true}) {
        SCOPED_TRACE(otherLayout ? "another layout" : "the same layout");
        CloseMainWindow(mdi);
        ASSERT_NO_FATAL_FAILURE(PrepareDefinitions());
        ASSERT_NO_FATAL_FAILURE(MakeColleaguesCopy());
        if (otherLayout) {
            const QString made = Sql(colleague, {QStringLiteral("select sql from sqlite_master where name = "
                                                                "'knownsignals'")})
                                     .toString();
            ASSERT_FALSE(made.isEmpty());
            Sql(colleague, {QStringLiteral("alter table knownsignals rename to earlier"), made,
                            QStringLiteral("insert into knownsignals select * from earlier"),
                            QStringLiteral("drop table earlier"), QStringLiteral("vacuum")});
        }
        ASSERT_NO_FATAL_FAILURE(StartProgram());
        ShowPage(3, 3);
        ASSERT_NO_FATAL_FAILURE(CopyColleaguesCopyOver(true));
        const QString knownBefore = Sql(path, {QStringLiteral("select count(*) from knownsignals")}).toString();
        const QStringList before = Dump(path).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QTest::mouseClick(Control<QPushButton>(Control<KnownSignalsEditor>(Forms().grafik, "KnownSignalsEditor"),
                                               "Command4_0"),
                          Qt::LeftButton);
        EXPECT_EQ(Told().filter(QStringLiteral("could not")), QStringList());
        const QStringList after = Dump(path).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& line : before)
            EXPECT_TRUE(after.contains(line)) << line.toStdString();
        EXPECT_EQ(after.size(), before.size() + 1);
        EXPECT_EQ(Sql(path, {QStringLiteral("select count(*) from knownsignals")}).toInt(), knownBefore.toInt() + 1);
        EXPECT_EQ(Sql(path, {QStringLiteral("pragma integrity_check")}).toString(), QStringLiteral("ok"));
    }
}

// Another instance deleted the record and added it again under a new row id.
TEST_F(RecordWrites, ARecordDeletedAndAddedByAnotherInstanceIsToldAndTakesNoEdit)
{
    Walk(Road::DeletedAndAdded);
}

// Another instance renamed it: the name is what the user knows it by.
TEST_F(RecordWrites, ARecordRenamedByAnotherInstanceIsAnotherOne)
{
    Walk(Road::Renamed);
}

// "Copy" takes its values from the source chosen: a source another instance
// renamed is told by its name (the destination is what could not be copied),
// and nothing is copied.
TEST_F(RecordWrites, ACopyWhoseSourceWasRenamedIsToldByTheSourcesName)
{
    struct CopyCase {
        const char* what;
        std::function<void()> open;
        NamedTable table;
        QString source, destination;
        QString told;  // the message up to the reason
    };
    const QString radiated = QStringLiteral("Radiated 30 - 1000 MHz");
    const QString conductedQp = QStringLiteral("Class B conducted QP");
    const CopyCase cases[] = {
        {"limit line", [] { OpenNewLimitDialog(); }, {"LimitHead", "LimitName"}, conductedQp, Line,
         QStringLiteral("Copy|") + Line + QStringLiteral(" could not be copied: ")},
        {"EMC test", [] { OpenNewTestDialog(); }, {"test", "Name"}, radiated, Conducted,
         QStringLiteral("Copy|EMC-Test ( ") + Conducted + QStringLiteral(" ) could not be copied: ")},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.what);
        CloseMainWindow(mdi);
        ASSERT_NO_FATAL_FAILURE(PrepareDefinitions());
        ASSERT_NO_FATAL_FAILURE(StartProgram());
        c.open();
        QCoreApplication::processEvents();
        DefinitionNewCopyDialog* dialog = nullptr;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* d = qobject_cast<DefinitionNewCopyDialog*>(w); d && d->isVisible())
                dialog = d;
        ASSERT_TRUE(dialog);
        PickItem(Control<QComboBox>(dialog, "DBCombo1"), c.source);
        PickItem(Control<QComboBox>(dialog, "DBCombo2"), c.destination);
        const QString renamed = c.source + QStringLiteral(" (renamed)");
        Sql(path,
            {QStringLiteral("update %1 set \"%2\" = ? where \"%2\" = '%3'")
                 .arg(QLatin1String(c.table.table), QLatin1String(c.table.nameField), c.source)},
            {renamed});
        const QString stored = Dump(path);
        home.dialogs().clear();
        QTest::mouseClick(Control<QPushButton>(dialog, "Command2"), Qt::LeftButton);
        EXPECT_EQ(Told(), QStringList{c.told + QLatin1Char('"') + c.source +
                                      QStringLiteral("\" was renamed or replaced in the definitions database, which "
                                                     "now holds \"") +
                                      renamed + QStringLiteral("\" in its place.") + CR + CR + path});
        EXPECT_EQ(Dump(path), stored) << "nothing was copied";
        dialog->close();
    }
}

// A chooser stores another record into the record shown (the peak limit line
// or the configuration into the test, a component into a configuration slot,
// by number or by name): the record picked is found as listed as well, for
// under a database copied over default.mdb its number or name may stand for
// another one, or for none.
TEST_F(RecordWrites, AChosenRecordReplacedUnderTheChooserIsToldAndNotStored)
{
    struct ChooserCase {
        const char* what;
        NamedTable chosen;   // the table the chooser lists
        const char* field;   // where the record shown keeps the chosen number or name
        QString owner;       // the name of the record shown
        std::function<void()> show;
        std::function<QComboBox*()> chooser;
        QString pick;        // the name picked, as listed before the copy
        QString told;        // the message up to the reason
    };
    const ChooserCase cases[] = {
        {"peak limit line of the EMC test", {"LimitHead", "LimitName"}, "select peak from test where Name = ?",
         Conducted, [] { ShowPage(2); }, [] { return Control<QComboBox>(EmcTestPage(), "testDBCombo3"); }, Line,
         QStringLiteral("Testsettings|The change of the test could not be stored ( ") + Conducted +
             QStringLiteral(" ): ")},
        {"configuration of the EMC test", {"config", "ConfigName"}, "select config from test where Name = ?",
         Conducted, [] { ShowPage(2); }, [] { return Control<QComboBox>(EmcTestPage(), "testDBCombo2"); },
         QStringLiteral("Bench"),
         QStringLiteral("Testsettings|The change of the test could not be stored ( ") + Conducted +
             QStringLiteral(" ): ")},
        {"component of a configuration slot", {"loshead", "LosName"}, "select DeviceB from config where ConfigName = ?",
         QStringLiteral("Bench"),
         [] {
             ShowPage(3, 2);
             QComboBox* configs = Control<QComboBox>(ConfigPage(), "conDBCombo1");
             PickItem(configs, QStringLiteral("Bench"));
         },
         [] { return Control<QComboBox>(ConfigPage(), "conDBCombo5"); }, QStringLiteral("Cable"),
         QStringLiteral("Workplace configuration|The change of the configuration could not be stored ( Bench ): ")},
    };
    for (const ChooserCase& c : cases) {
        SCOPED_TRACE(c.what);
        CloseMainWindow(mdi);
        ASSERT_NO_FATAL_FAILURE(PrepareDefinitions());
        // The colleague's file: the same tests and configurations, other
        // records of the chosen kind under the same numbers.
        QFile::remove(colleague);
        ASSERT_TRUE(QFile::copy(path, colleague));
        Sql(colleague, {QStringLiteral("update %1 set \"%2\" = 'COLLEAGUE ' || rowid")
                            .arg(QLatin1String(c.chosen.table), QLatin1String(c.chosen.nameField))});
        ASSERT_NO_FATAL_FAILURE(StartProgram());
        c.show();
        const QString owner = c.owner;
        const QVariant before = Sql(path, {QString::fromLatin1(c.field)}, {owner});
        const QVariant rowid = Sql(path, {QStringLiteral("select rowid from %1 where \"%2\" = ?")
                                              .arg(QLatin1String(c.chosen.table), QLatin1String(c.chosen.nameField))},
                                   {c.pick});
        ASSERT_TRUE(rowid.isValid());
        ASSERT_NO_FATAL_FAILURE(CopyColleaguesCopyOver(false));
        const QString stored = Dump(path);
        home.dialogs().clear();
        PickItem(c.chooser(), c.pick);
        const QString now = QStringLiteral("COLLEAGUE ") + rowid.toString();
        EXPECT_EQ(Told(), QStringList{c.told + QLatin1Char('"') + c.pick +
                                      QStringLiteral("\" was renamed or replaced in the definitions database, which "
                                                     "now holds \"") +
                                      now + QStringLiteral("\" in its place.") + CR + CR + path});
        EXPECT_EQ(Dump(path), stored) << "nothing was written anywhere";
        EXPECT_EQ(Sql(path, {QString::fromLatin1(c.field)}, {owner}), before);
        // The chooser lists what is stored now, and its pick is stored.
        PickItem(c.chooser(), now);
        EXPECT_EQ(Told().filter(QStringLiteral("could not")), QStringList());
        EXPECT_NE(Sql(path, {QString::fromLatin1(c.field)}, {owner}), before);
    }
}

// The windows read the definitions anew after a refused write, while a
// result is shown from its file: the result keeps the view it was stored
// with (its limit line shown or not, its distance), which the chart and the
// report draw it by; the EMC test is not loaded over it.
TEST_F(RecordWrites, AResultShownKeepsItsViewWhenTheWindowsReadTheDefinitionsAnew)
{
    ASSERT_NO_FATAL_FAILURE(PrepareDefinitions());
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    const QString result = home.file(QStringLiteral("shown.emc"));
    ASSERT_TRUE(CreateMeasurementFileAt(result));
    {
        MeasurementFileWriter w;
        ASSERT_TRUE(w.open(result));
        for (float f : {30.f, 500.f, 1000.f}) {
            MeasurementRow row;
            row.value[MeasurementFormat::Frequency] = f;
            row.value[MeasurementFormat::Maxhold] = -50;
            ASSERT_TRUE(w.appendRow(row));
        }
        ASSERT_TRUE(w.appendSettings({{QStringLiteral("Vernr"), MeasurementFormat::VersionEmc},
                                      {QStringLiteral("Mode"), 1},
                                      {QStringLiteral("dat"), QStringLiteral("2026-03-01T10:00:00")},
                                      {QStringLiteral("configname"), Conducted},
                                      {QStringLiteral("viewmaxhold"), 1},
                                      {QStringLiteral("viewlimitmax"), 0},
                                      {QStringLiteral("maxholdname"), 3},
                                      {QStringLiteral("lmaxdist"), 3}}));
    }
    home.dialogs().fileAnswers = {result};
    Control<QAction>(mdi.get(), "mnulmeasure")->trigger();
    ASSERT_EQ(G.paths.measFilePath, result);
    QCoreApplication::processEvents();
    const auto view = [] {
        return QStringList{QString::number(G.view.viewlimitmax), QString::number(G.limits.maxholdLimitNr),
                           QString::number(double(G.limits.lmaxdist))};
    };
    const QStringList shown = view();
    // A limit line shown in its editor is renamed by another instance: its
    // change in the editor is refused.
    ShowPage(3, 1);
    QComboBox* chooser = Control<QComboBox>(Control<LimitEditor>(Forms().grafik, "LimitEditor"), "limDBCombo1");
    ChooseItemByKeys(chooser, Line);
    Sql(path, {QStringLiteral("update LimitHead set LimitName = LimitName || ' (renamed)' where LimitName = ?")},
        {Line});
    Retype(Control<QLineEdit>(Control<LimitEditor>(Forms().grafik, "LimitEditor"), "limText3"), QStringLiteral("3.5"),
           Qt::Key_Tab);
    ASSERT_EQ(Told().filter(QStringLiteral("could not be stored")).size(), 1);
    EXPECT_EQ(view(), shown);
    EXPECT_EQ(G.paths.measFilePath, result);
}

}  // namespace
