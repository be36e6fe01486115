// The EMC test tab as a user meets it on the running program: a test made by
// "Add New" and a result whose test has been deleted since.
#include "EmcResultFile.h"
#include "GrafikControls.h"
#include "OfflineMainWindow.h"
#include "TestHome.h"
#include "core/DefinitionsDb.h"
#include "core/State.h"
#include "files/LoadMeasurement.h"
#include "files/MeasurementFile.h"
#include "mainwin/FormRefs.h"
#include "mainwin/Grafik.h"
#include "mainwin/ModeSwitch.h"
#include "testdefs/ui/DefinitionDialogs.h"
#include "testdefs/ui/EmcTestTab.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QAbstractItemView>
#include <QApplication>
#include <QKeySequence>
#include <QTabBar>
#include <QTabBar>
#include <QTabWidget>
#include <iostream>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString Radiated = QStringLiteral("Radiated 30 - 1000 MHz");

class EmcTab : public ::testing::Test {
protected:
    void Start()
    {
        mdi = StartOfflineMainWindow(true);
        ASSERT_TRUE(mdi);
        SwitchToEmcMode();
        tab = EmcTestPage();
        ASSERT_TRUE(tab);
    }
    void TearDown() override { CloseMainWindow(mdi); }

    // Picks a test in the tab's chooser as the user does: the main window
    // active, the tab's page brought up by its tab, a click into the box,
    // F4 opens the list, the arrows go to the name and Enter takes it.
    // Opening the list in code (PickItem) never gives the chooser the focus,
    // and offscreen no window is active until a test activates one: a click
    // into a hidden page or an inactive window leaves the focus elsewhere.
    void Pick(const QString& name)
    {
        QComboBox* box = Control<QComboBox>(tab, "testDBCombo1");
        const int i = box->findText(name);
        ASSERT_GE(i, 0) << name.toStdString();
        if (!mdi->isActiveWindow()) {
            mdi->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(mdi.get())) << "the main window did not become active";
        }
        QTabWidget* pages = Control<QTabWidget>(grafik(), "grtab");
        for (int k = 0; k < pages->count(); ++k)
            if (pages->widget(k)->isAncestorOf(tab) && pages->currentIndex() != k)
                QTest::mouseClick(pages->tabBar(), Qt::LeftButton, Qt::NoModifier, pages->tabBar()->tabRect(k).center());
        ASSERT_TRUE(box->isVisible()) << "the EMC test tab is not shown";
        QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), box) << "the click gave the chooser no focus";
        QTest::keyClick(box, Qt::Key_F4);
        QAbstractItemView* list = box->view();
        ASSERT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); }, 5000)) << "the list did not open";
        for (int row = list->currentIndex().row(); row != i; row += row < i ? 1 : -1)
            QTest::keyClick(list, row < i ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_EQ(list->currentIndex().row(), i) << name.toStdString();
        QTest::keyClick(list, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([list] { return !list->isVisible(); }, 5000)) << "the list did not close";
        ASSERT_EQ(QApplication::focusWidget(), box) << "the chooser lost the focus when its list closed";
    }
    QStringList Entries() const
    {
        QStringList out;
        for (QLineEdit* b : {Control<QLineEdit>(tab, "testText1"), Control<QLineEdit>(tab, "testText2"), Control<QLineEdit>(tab, "testText3"), Control<QLineEdit>(tab, "testText4"), Control<QLineEdit>(tab, "testText5"),
                             Control<QLineEdit>(tab, "incwidth"), Control<QLineEdit>(tab, "steptime")})
            out << b->text();
        return out;
    }
    std::vector<int> Options() const
    {
        std::vector<int> out;
        for (QButtonGroup* g : {Control<QButtonGroup>(tab, "detect"), Control<QButtonGroup>(tab, "rbw"), Control<QButtonGroup>(tab, "att"), Control<QButtonGroup>(tab, "omode"), Control<QButtonGroup>(tab, "oactive")})
            out.push_back(g->checkedId());
        return out;
    }
    QSqlRecord Row(const QString& name)
    {
        QSqlQuery q(MainDb());
        q.prepare(QStringLiteral("select * from test where Name = ?"));
        q.addBindValue(name);
        if (!q.exec() || !q.next())
            return {};
        return q.record();
    }

    TestHome home;
    std::unique_ptr<MDI> mdi;
    EmcTestTab* tab = nullptr;
};

TEST_F(EmcTab, ATestMadeByAddNewShowsTheEmptyRowItHolds)
{
    Start();
    ASSERT_NO_FATAL_FAILURE(Pick(Radiated));
    ASSERT_EQ(Control<QLineEdit>(tab, "testText2")->text(), QStringLiteral("1000.000"));  // every value and option shown
    ASSERT_NE(Control<QButtonGroup>(tab, "rbw")->checkedId(), -1);

    OpenNewTestDialog();
    NewCopyDialog* dialog = newtest();
    ASSERT_TRUE(dialog);
    QTest::keyClicks(Control<QLineEdit>(dialog, "Text1"), QStringLiteral("Fresh"));
    QTest::mouseClick(Control<QPushButton>(dialog, "Command1"), Qt::LeftButton);
    dialog->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    ASSERT_NO_FATAL_FAILURE(Pick(QStringLiteral("Fresh")));
    EXPECT_EQ(Control<QComboBox>(tab, "testDBCombo1")->currentText(), QStringLiteral("Fresh"));
    const QStringList empty(7, QString());
    EXPECT_EQ(Entries(), empty) << Entries().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Options(), (std::vector<int>{-1, -1, -1, -1, -1})) << "no option chosen";
    for (QCheckBox* c : {Control<QCheckBox>(tab, "testCheck1"), Control<QCheckBox>(tab, "testCheck2"), Control<QCheckBox>(tab, "testCheck3"), Control<QCheckBox>(tab, "testCheck4")})
        EXPECT_FALSE(c->isChecked()) << c->text().toStdString();
    EXPECT_EQ(Control<QComboBox>(tab, "testDBCombo3")->currentText(), QStringLiteral("Not set"));
    EXPECT_TRUE(Control<QLineEdit>(tab, "testText2")->isEnabled()) << "a new test can be filled in";

    // Showing it wrote nothing: the row still holds its name only.
    const QSqlRecord row = Row(QStringLiteral("Fresh"));
    ASSERT_FALSE(row.isEmpty());
    for (const char* f : {"config", "mode", "rbw", "atten", "ref", "step", "steptime", "startfreq", "stopfreq",
                          "peakdet", "limitbezug"})
        EXPECT_TRUE(row.value(QLatin1String(f)).isNull()) << f;

    // A start typed beside the empty stop is stored alone.
    Control<QLineEdit>(tab, "testText1")->setFocus();
    QTest::keyClicks(Control<QLineEdit>(tab, "testText1"), QStringLiteral("30"));
    QTest::keyClick(Control<QLineEdit>(tab, "testText1"), Qt::Key_Return);
    EXPECT_EQ(Control<QLineEdit>(tab, "testText1")->text(), QStringLiteral("30.000"));
    EXPECT_EQ(Control<QLineEdit>(tab, "testText2")->text(), QString());
    EXPECT_FLOAT_EQ(Row(QStringLiteral("Fresh")).value(QStringLiteral("startfreq")).toFloat(), 30.0f);
    EXPECT_TRUE(Row(QStringLiteral("Fresh")).value(QStringLiteral("stopfreq")).isNull());

    // After a restart, after another test was shown, the same.
    const QStringList before = Entries();
    CloseMainWindow(mdi);
    Start();
    ASSERT_NO_FATAL_FAILURE(Pick(Radiated));
    ASSERT_NO_FATAL_FAILURE(Pick(QStringLiteral("Fresh")));
    EXPECT_EQ(Entries(), before);
    EXPECT_EQ(Options(), (std::vector<int>{-1, -1, -1, -1, -1}));
}

TEST_F(EmcTab, LoadingAResultWhoseTestWasDeletedSaysWhichTestTheTabHolds)
{
    Start();
    ASSERT_NO_FATAL_FAILURE(Pick(Radiated));
    const QString path = home.file(QStringLiteral("old.emc"));
    ASSERT_TRUE(WriteEmcResult(path, {{QStringLiteral("Vernr"), MeasurementFormat::VersionEmc},
                                      {QStringLiteral("Mode"), 1},
                                      {QStringLiteral("configname"), QStringLiteral("Deleted test")}}));
    home.dialogs().clear();
    ASSERT_TRUE(LoadMeasurementFileAt(path));
    const QString first = EmcTestNameFor(QString());
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(home.dialogs().messages(),
              QStringList{QStringLiteral("EMC - Test|The test of this result ( Deleted test ) is not in "
                                         "this database.\rThe EMC test tab now holds the test ( ") +
                          first + QStringLiteral(" ).")});
    EXPECT_EQ(Control<QComboBox>(tab, "testDBCombo1")->currentText(), first);
    // The result keeps its own test's name for its report.
    EXPECT_EQ(G.emcTest.testName.trimmed(), QStringLiteral("Deleted test"));

    // A result whose test exists is loaded without a word.
    home.dialogs().clear();
    {
        MeasurementFileWriter w;
        ASSERT_TRUE(w.open(path));
        QSqlQuery(w.database()).exec(QStringLiteral("update Settings set configname = 'radiated 30 - 1000 mhz'"));
    }
    ASSERT_TRUE(LoadMeasurementFileAt(path));
    EXPECT_TRUE(home.dialogs().messages().isEmpty()) << home.dialogs().messages().join('\n').toStdString();
    EXPECT_EQ(Control<QComboBox>(tab, "testDBCombo1")->currentText(), Radiated);
}

// The tab shows the lists it is given with the test: from the first showing
// on, each chooser holds every name its table holds, also the tables that
// only the look-ups of the test read.
TEST_F(EmcTab, EveryChooserListsItsTableFromTheFirstShowing)
{
    Start();
    const struct {
        const char* chooser;
        const char* query;
    } lists[] = {{"testDBCombo1", "select Name from test"},
                 {"testDBCombo3", "select LimitName from LimitHead"},
                 {"testDBCombo4", "select LimitName from LimitHead"},
                 {"testDBCombo5", "select unitname from unit"}};
    for (const auto& l : lists) {
        SCOPED_TRACE(l.chooser);
        QComboBox* box = Control<QComboBox>(tab, l.chooser);
        QSqlQuery q(MainDb());
        ASSERT_TRUE(q.exec(QLatin1String(l.query)));
        int names = 0;
        for (; q.next(); ++names)
            EXPECT_GE(box->findText(q.value(0).toString()), 0) << q.value(0).toString().toStdString();
        EXPECT_GT(names, 0);
    }
}

// The choosers met with the keyboard alone: the keys every chooser of the
// desktop takes, each choice acting as the same choice with the mouse.
TEST_F(EmcTab, ChoosersTakeTheDesktopsKeysAndAKeyChoiceActsAsTheMouse)
{
    Start();
    mdi->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mdi.get()));
    Control<QTabWidget>(grafik(), "grtab")->setCurrentIndex(2);
    ASSERT_NO_FATAL_FAILURE(Pick(Radiated));
    const QString conducted = QStringLiteral("Conducted 0.15 - 30 MHz");
    QComboBox* test = Control<QComboBox>(tab, "testDBCombo1");
    test->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), test);
    auto shown = [&] { return G.emcTest.testName.trimmed(); };

    // Arrows and letters choose at once; the test is loaded as by the mouse.
    const struct {
        Qt::Key key;
        QString chosen;
        float stop;
    } moves[] = {{Qt::Key_Up, conducted, 30.0f},
                 {Qt::Key_Down, Radiated, 1000.0f},
                 {Qt::Key_PageUp, conducted, 30.0f},
                 {Qt::Key_R, Radiated, 1000.0f},  // the first name that begins with the letter
                 {Qt::Key_Up, conducted, 30.0f}};
    for (const auto& m : moves) {
        SCOPED_TRACE(QKeySequence(m.key).toString().toStdString());
        QTest::keyClick(QApplication::focusWidget(), m.key);
        EXPECT_EQ(shown(), m.chosen);
        EXPECT_EQ(test->currentText(), m.chosen);
        EXPECT_FLOAT_EQ(G.scale.stopfreq, m.stop) << "the chosen test's range is taken";
    }

    // F4, Alt+Down and Space open the list; Down and Enter in it choose.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    } openers[] = {{Qt::Key_F4, Qt::NoModifier}, {Qt::Key_Down, Qt::AltModifier}, {Qt::Key_Space, Qt::NoModifier}};
    for (const auto& o : openers) {
        SCOPED_TRACE(QKeySequence(o.key | o.mods).toString().toStdString());
        const QString before = shown();
        QTest::keyClick(QApplication::focusWidget(), o.key, o.mods);
        ASSERT_TRUE(test->view()->isVisible());
        QTest::keyClick(test->view(), before == conducted ? Qt::Key_Down : Qt::Key_Up);
        QTest::keyClick(test->view(), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !test->view()->isVisible(); }, 2000));
        EXPECT_NE(shown(), before);
        EXPECT_EQ(test->currentText(), shown());
    }

    // The peak limit chooser stores the number of the line chosen with a key.
    mdi->activateWindow();  // the desktop gives the window back when the list closes
    ASSERT_TRUE(QTest::qWaitForWindowActive(mdi.get()));
    ASSERT_NO_FATAL_FAILURE(Pick(Radiated));
    QComboBox* peak = Control<QComboBox>(tab, "testDBCombo3");
    ASSERT_EQ(peak->currentText(), QStringLiteral("Class B radiated 10 m QP"));
    peak->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), peak);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(Row(Radiated).value(QStringLiteral("peak")).toInt(), 2);
    EXPECT_EQ(peak->currentText(), QStringLiteral("Class B conducted QP"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(Row(Radiated).value(QStringLiteral("peak")).toInt(), 1);
    // "Not set" stands before the first line: Down chooses the first.
    QTest::mouseClick(Control<QPushButton>(tab, "testCommand2"), Qt::LeftButton);
    ASSERT_EQ(peak->currentText(), QStringLiteral("Not set"));
    peak->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(Row(Radiated).value(QStringLiteral("peak")).toInt(), 1);
    // Tab still leaves the chooser.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), peak);
}

// The New/Copy window's choosers with the keys: the copy goes from the
// source chosen by a letter to the destination chosen by another.
TEST_F(EmcTab, CopyBetweenDefinitionsChosenWithTheKeys)
{
    Start();
    mdi->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mdi.get()));
    OpenNewTestDialog();
    NewCopyDialog* dialog = newtest();
    ASSERT_TRUE(dialog);
    QTest::keyClicks(Control<QLineEdit>(dialog, "Text1"), QStringLiteral("Fresh"));
    QTest::mouseClick(Control<QPushButton>(dialog, "Command1"), Qt::LeftButton);

    QComboBox* source = Control<QComboBox>(dialog, "DBCombo1");
    QComboBox* destination = Control<QComboBox>(dialog, "DBCombo2");
    source->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C);
    EXPECT_EQ(source->currentText(), QStringLiteral("Conducted 0.15 - 30 MHz"));
    destination->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F);
    ASSERT_EQ(destination->currentText(), QStringLiteral("Fresh"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_NE(destination->currentText(), QStringLiteral("Fresh"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    ASSERT_EQ(destination->currentText(), QStringLiteral("Fresh"));
    QTest::mouseClick(Control<QPushButton>(dialog, "Command2"), Qt::LeftButton);
    EXPECT_FLOAT_EQ(Row(QStringLiteral("Fresh")).value(QStringLiteral("stopfreq")).toFloat(), 30.0f);
    EXPECT_FLOAT_EQ(Row(Radiated).value(QStringLiteral("stopfreq")).toFloat(), 1000.0f) << "the other test stays";
}

}  // namespace
