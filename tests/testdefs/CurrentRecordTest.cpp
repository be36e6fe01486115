// The EMC test tab and the workplace tab show one current record and write
// only into it, whatever road changed what they show: a dialog opened and
// closed, a test deleted and another added, a copy onto the shown test, a
// result file that names its test. Each sequence ends with the stored rows:
// the one on screen changed, every other one as it was.
#include "Controls.h"
#include "EmcResultFile.h"
#include "PickItem.h"
#include "TestDefsFixture.h"
#include "files/LoadMeasurement.h"
#include "files/MeasurementFile.h"
#include "testdefs/ui/ConfigTab.h"
#include "testdefs/ui/DefinitionDialogs.h"
#include "testdefs/ui/EmcTestTab.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTest>
#include <QPushButton>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

using namespace testdefs;

namespace {
// Test names as stored in the Name column; allTests keys its map by that column, so these strings
// must match it exactly, case included.
const QString Radiated = QStringLiteral("Radiated");
const QString Conducted = QStringLiteral("conducted");

// Sends one key press per character, with the upper-case code as key and the character itself as
// text, so the entry passes the box's key handling as typing does; "41" sends presses of 4 and 1,
// with no releases.
void TypeInto(QWidget* box, const QString& text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, int(c.toUpper().unicode()), Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
    }
}
// A Return press sent directly, reaching the box's Enter handling without a window on screen.
void Enter(QWidget* box)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(box, &press);
}
// Sends only a FocusOut event: the box runs its leave handling although the real focus never
// moved.
void Leave(QWidget* box)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(box, &out);
}
// Chooses in a list as the user does.
void Choose(QComboBox* box, const QString& name)
{
    PickItem(box, name);
}
// Closes the window, then runs pending deferred deletes, so whatever happens on the window's
// destruction is done before the caller checks.
void CloseWindow(QWidget* w)
{
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A message box takes the focus from the box whose entry it answers.
class FocusTakingDialogs : public ScriptedDialogs {
public:
    QWidget* focused = nullptr;
    // Before the message is recorded, the box it answers gets a focus-out, as a real message box
    // taking the focus would cause; if leaving that box also acted on the entry, a second message
    // would be recorded.
    MsgResult message(const QString& title, const QString& text, MsgButtons buttons, MsgIcon icon) override
    {
        if (focused)
            Leave(focused);
        return ScriptedDialogs::message(title, text, buttons, icon);
    }
};
}  // namespace

class CurrentRecordTest : public TestDefsFixture {
protected:
    // Every field of every test, to prove that only one row changed.
    QMap<QString, QSqlRecord> allTests()
    {
        // Keyed by Name; QMap::insert replaces an entry under a repeated key, so with duplicate
        // names only the last row read stays.
        QMap<QString, QSqlRecord> out;
        QSqlQuery q(MainDb());
        q.exec(QStringLiteral("select * from test"));
        while (q.next())
            out.insert(q.record().value(QStringLiteral("Name")).toString(), q.record());
        return out;
    }
    // Compares each field of a with the field of the same name in b, naming the test and field on
    // a mismatch.
    static void ExpectSameRow(const QSqlRecord& a, const QSqlRecord& b, const QString& name)
    {
        for (int i = 0; i < a.count(); ++i)
            EXPECT_EQ(a.value(i), b.value(a.fieldName(i))) << name.toStdString() << "." << a.fieldName(i).toStdString();
    }
};

TEST_F(CurrentRecordTest, AfterEachDialogTheTabWritesTheTestItShows)
{
    EmcTestTab tab;
    ConnectEmcTestTab(&tab);
    ASSERT_TRUE(ChooseTest(Radiated));
    ASSERT_EQ(Control<QComboBox>(&tab, "testDBCombo1")->currentText(), Radiated);

    // Each window opened and closed without a change, then an entry.
    struct Road {
        const char* name;
        void (*open)();
        QWidget* (*window)();
    };
    // Each window is opened and closed with nothing done in between; the tab must still show
    // Radiated and its stored values.
    const Road roads[] = {
        {"delete", OpenDeleteTestDialog, [] { return static_cast<QWidget*>(deltest()); }},
        {"new/copy", OpenNewTestDialog, [] { return static_cast<QWidget*>(newtest()); }},
    };
    // Each pass types the next start frequency, 41 then 42, so the check tells which pass wrote
    // it.
    int start = 40;
    for (const Road& r : roads) {
        const auto before = allTests();
        r.open();
        CloseWindow(r.window());
        EXPECT_EQ(Control<QComboBox>(&tab, "testDBCombo1")->currentText(), Radiated) << r.name;
        EXPECT_EQ(Control<QLineEdit>(&tab, "testText2")->text(), QStringLiteral("1000.000")) << r.name << ": the boxes show the chosen test";
        Control<QLineEdit>(&tab, "testText1")->clear();
        TypeInto(Control<QLineEdit>(&tab, "testText1"), QString::number(++start));
        Enter(Control<QLineEdit>(&tab, "testText1"));
        Control<QLineEdit>(&tab, "Text1")->setText(QStringLiteral("memo ") + QLatin1String(r.name));
        // setText emits no textEdited, so the signal is emitted by hand to reach the tab's handler
        // for a typed memo.
        emit Control<QLineEdit>(&tab, "Text1")->textEdited(Control<QLineEdit>(&tab, "Text1")->text());
        Control<QCheckBox>(&tab, "testCheck3")->click();
        const auto after = allTests();
        EXPECT_FLOAT_EQ(after[Radiated].value(QStringLiteral("startfreq")).toFloat(), float(start)) << r.name;
        EXPECT_EQ(after[Radiated].value(QStringLiteral("memo")).toString(), QStringLiteral("memo ") + QLatin1String(r.name));
        // The other test, compared field by field, proves every write went to the shown row.
        ExpectSameRow(before[Conducted], after[Conducted], Conducted);
    }
}

// With the last test deleted the chooser offers none, and a key typed into
// it is the box's own, as in a database without tests.
TEST_F(CurrentRecordTest, DeletingTheLastTestEmptiesTheChooserWhichThenTakesKeys)
{
    EmcTestTab tab;
    ConnectEmcTestTab(&tab);
    ASSERT_TRUE(ChooseTest(Conducted));
    OpenDeleteTestDialog();
    DeleteDialog* del = deltest();
    ASSERT_NE(del, nullptr);
    for (const QString& name : {Conducted, Radiated}) {
        // Each test is named in the delete window's edit text and deleted with Command1, the shown
        // one first.
        Control<QComboBox>(del, "DBCombo2")->setEditText(name);
        QTest::mouseClick(Control<QPushButton>(del, "Command1"), Qt::LeftButton);
    }
    ASSERT_EQ(count("test"), 0);
    QComboBox* box = Control<QComboBox>(&tab, "testDBCombo1");
    EXPECT_EQ(box->count(), 0);
    // With no items the box keeps what is typed: the two keys leave Ne.
    box->lineEdit()->clear();
    QTest::keyClicks(box, QStringLiteral("Ne"));
    EXPECT_EQ(box->currentText(), QStringLiteral("Ne"));
    CloseWindow(del);
}

TEST_F(CurrentRecordTest, DeletingTheShownTestThenAddingOneNeverWritesIntoTheNewTest)
{
    EmcTestTab tab;
    ConnectEmcTestTab(&tab);
    ASSERT_TRUE(ChooseTest(Conducted));  // the test stored last: its row id is the one a new test takes
    OpenDeleteTestDialog();
    DeleteDialog* del = deltest();
    ASSERT_NE(del, nullptr);
    Control<QComboBox>(del, "DBCombo2")->setEditText(Conducted);
    QTest::mouseClick(Control<QPushButton>(del, "Command1"), Qt::LeftButton);
    ASSERT_EQ(count("test"), 1);
    EXPECT_EQ(Control<QComboBox>(&tab, "testDBCombo1")->currentText(), Radiated) << "a deleted test is not shown any longer";
    // Radiated's start, shown with three decimals, proves the boxes were reloaded from the
    // remaining test.
    EXPECT_EQ(Control<QLineEdit>(&tab, "testText1")->text(), QStringLiteral("30.000"));

    OpenNewTestDialog();
    NewCopyDialog* add = newtest();
    ASSERT_NE(add, nullptr);
    Control<QLineEdit>(add, "Text1")->setText(QStringLiteral("Fresh"));
    QTest::mouseClick(Control<QPushButton>(add, "Command1"), Qt::LeftButton);
    ASSERT_EQ(count("test"), 2);
    const auto before = allTests();
    // Fresh may have taken the deleted test's row id, so a write by a stale id would land in
    // Fresh; the stop must go to Radiated and Fresh must stay as it was.
    Control<QLineEdit>(&tab, "testText2")->clear();
    TypeInto(Control<QLineEdit>(&tab, "testText2"), QStringLiteral("500"));
    Enter(Control<QLineEdit>(&tab, "testText2"));
    const auto after = allTests();
    EXPECT_FLOAT_EQ(after[Radiated].value(QStringLiteral("stopfreq")).toFloat(), 500.f);
    ExpectSameRow(before[QStringLiteral("Fresh")], after[QStringLiteral("Fresh")], QStringLiteral("Fresh"));

    // The new test is listed by the chooser once the windows are closed.
    CloseWindow(add);
    CloseWindow(del);
    EXPECT_GE(Control<QComboBox>(&tab, "testDBCombo1")->findText(QStringLiteral("Fresh")), 0);
    // The deleted test was the loaded one: the first test by name is loaded and shown.
    EXPECT_EQ(G.emcTest.testName.trimmed(), QStringLiteral("Fresh"));
    EXPECT_EQ(Control<QComboBox>(&tab, "testDBCombo1")->currentText(), QStringLiteral("Fresh"));
}

TEST_F(CurrentRecordTest, ACopyOntoTheShownTestIsShownAtOnceAndLeavingTheBoxesKeepsIt)
{
    EmcTestTab tab;
    ConnectEmcTestTab(&tab);
    ASSERT_TRUE(ChooseTest(Radiated));
    OpenNewTestDialog();
    NewCopyDialog* w = newtest();
    ASSERT_NE(w, nullptr);
    // Conducted is copied onto Radiated, the test the tab shows; the boxes must show the copied
    // 0.150 and 30.000 at once.
    Choose(Control<QComboBox>(w, "DBCombo1"), Conducted);
    Choose(Control<QComboBox>(w, "DBCombo2"), Radiated);
    QTest::mouseClick(Control<QPushButton>(w, "Command2"), Qt::LeftButton);
    EXPECT_EQ(Control<QLineEdit>(&tab, "testText1")->text(), QStringLiteral("0.150"));
    EXPECT_EQ(Control<QLineEdit>(&tab, "testText2")->text(), QStringLiteral("30.000"));
    // Leaving each box after the copy must not write its older contents back: every copied field
    // of Radiated still equals Conducted's.
    for (QLineEdit* box : {Control<QLineEdit>(&tab, "testText1"), Control<QLineEdit>(&tab, "testText2"), Control<QLineEdit>(&tab, "testText3"), Control<QLineEdit>(&tab, "testText4"), Control<QLineEdit>(&tab, "testText5")})
        Leave(box);
    CloseWindow(w);
    const auto rows = allTests();
    for (const QString& f : TestKind().copyFields) {
        EXPECT_EQ(rows[Radiated].value(f), rows[Conducted].value(f)) << f.toStdString();
    }
    EXPECT_EQ(rows[Radiated].value(QStringLiteral("memo")).toString(), QStringLiteral("note")) << "not copied";
}

TEST_F(CurrentRecordTest, OneEnterShowsTheStartStopMessageOnce)
{
    FocusTakingDialogs focusTaking;
    SetDialogs(&focusTaking);
    // Restores the home's dialogs when the test ends, also when an ASSERT returns early, so later
    // tests do not use the focus-taking dialogs.
    const struct Restore {
        TestHome& home;
        ~Restore() { SetDialogs(&home.dialogs()); }
    } restore{home};
    EmcTestTab tab;
    ConnectEmcTestTab(&tab);
    ASSERT_TRUE(ChooseTest(Radiated));
    // The message box takes the focus from the start box while its Enter is being handled.
    focusTaking.focused = Control<QLineEdit>(&tab, "testText1");
    Control<QLineEdit>(&tab, "testText1")->clear();
    // 999.8 against the stored stop of 1000 leaves a span under 500 kHz; one message is shown and
    // the stop becomes 999.8 + 0.5 = 1000.3.
    TypeInto(Control<QLineEdit>(&tab, "testText1"), QStringLiteral("999.8"));
    Enter(Control<QLineEdit>(&tab, "testText1"));
    EXPECT_EQ(focusTaking.messages(), QStringList{QStringLiteral("Testsettings|(Stopfrequency - Startfrequency) < 500kHz")});
    EXPECT_FLOAT_EQ(testField(Radiated, QStringLiteral("startfreq")).toFloat(), 999.8f);
    EXPECT_FLOAT_EQ(testField(Radiated, QStringLiteral("stopfreq")).toFloat(), 1000.3f);
}

TEST_F(CurrentRecordTest, AResultNamingItsTestMakesItTheTabsTest)
{
    EmcTestTab tab;
    ConnectEmcTestTab(&tab);
    ASSERT_TRUE(ChooseTest(Conducted));
    // A result measured with the radiated test.
    const QString path = home.file(QStringLiteral("radiated.emc"));
    // The result names its test in the configname field; loading it must switch the tab from
    // Conducted to Radiated.
    ASSERT_TRUE(WriteEmcResult(path, {{QStringLiteral("vernr"), 102},
                                      {QStringLiteral("Mode"), 1},
                                      {QStringLiteral("configname"), Radiated},
                                      {QStringLiteral("unit"), QStringLiteral("dBmW")}}));
    ASSERT_TRUE(LoadMeasurementFileAt(path));
    EXPECT_EQ(Control<QComboBox>(&tab, "testDBCombo1")->currentText(), Radiated);
    EXPECT_EQ(Control<QLineEdit>(&tab, "testText1")->text(), QStringLiteral("30.000"));
    const auto before = allTests();
    Control<QLineEdit>(&tab, "testText2")->clear();
    TypeInto(Control<QLineEdit>(&tab, "testText2"), QStringLiteral("900"));
    Enter(Control<QLineEdit>(&tab, "testText2"));
    const auto after = allTests();
    EXPECT_FLOAT_EQ(after[Radiated].value(QStringLiteral("stopfreq")).toFloat(), 900.f);
    ExpectSameRow(before[Conducted], after[Conducted], Conducted);
    // "Start" loads the test the tab shows.
    LoadEmcTest();
    EXPECT_EQ(G.emcTest.testName.trimmed(), Radiated);
    EXPECT_EQ(Control<QComboBox>(&tab, "testDBCombo1")->currentText(), Radiated);
}

TEST_F(CurrentRecordTest, AFailedAddOrCopySaysSoOnce)
{
    EmcTestTab tab;
    ConnectEmcTestTab(&tab);
    ShowEmcTest();
    // Both triggers abort every insert and update on test, so the add behind Command1 and the copy
    // behind Command2 fail in the database.
    exec("create trigger refuse_insert before insert on test begin select raise(abort, 'refused'); end");
    exec("create trigger refuse_update before update on test begin select raise(abort, 'refused'); end");
    OpenNewTestDialog();
    NewCopyDialog* w = newtest();
    ASSERT_NE(w, nullptr);
    home.dialogs().clear();
    Control<QLineEdit>(w, "Text1")->setText(QStringLiteral("Never"));
    QTest::mouseClick(Control<QPushButton>(w, "Command1"), Qt::LeftButton);
    ASSERT_EQ(home.dialogs().messages().size(), 1);
    EXPECT_TRUE(home.dialogs().messages().front().startsWith(QStringLiteral("Add new|")));
    EXPECT_TRUE(home.dialogs().messages().front().contains(QStringLiteral("Never")));
    home.dialogs().clear();
    QTest::mouseClick(Control<QPushButton>(w, "Command2"), Qt::LeftButton);
    ASSERT_EQ(home.dialogs().messages().size(), 1);
    EXPECT_TRUE(home.dialogs().messages().front().contains(QStringLiteral("could not be copied")));
    CloseWindow(w);
    // Still two tests: neither refused action left a row.
    EXPECT_EQ(count("test"), 2);
}

// ---- the workplace configuration tab ---------------------------------------------

TEST_F(CurrentRecordTest, TheConfigurationTabWritesTheConfigurationItShows)
{
    ConfigTab tab;
    ConnectConfigTab(&tab);
    // Reads slot B of the named configuration from the stored rows.
    auto slotB = [&](const QString& config) {
        return stored(QStringLiteral("config"), QStringLiteral("ConfigName"), config, QStringLiteral("DeviceB"));
    };
    ASSERT_TRUE(ChooseConfiguration(QStringLiteral("Open site")));  // stored last: its row id is reused
    OpenDeleteConfigDialog();
    DeleteDialog* del = delconf();
    ASSERT_NE(del, nullptr);
    Control<QComboBox>(del, "DBCombo2")->setEditText(QStringLiteral("Open site"));
    QTest::mouseClick(Control<QPushButton>(del, "Command1"), Qt::LeftButton);
    EXPECT_EQ(Control<QComboBox>(&tab, "conDBCombo1")->currentText(), QStringLiteral("Lab")) << "the deleted configuration is not shown";

    OpenNewConfigDialog();
    NewCopyDialog* add = newconf();
    ASSERT_NE(add, nullptr);
    Control<QLineEdit>(add, "Text1")->setText(QStringLiteral("New place"));
    QTest::mouseClick(Control<QPushButton>(add, "Command1"), Qt::LeftButton);
    // The new configuration is shown; a slot choice lands there only.
    ASSERT_EQ(Control<QComboBox>(&tab, "conDBCombo1")->currentText(), QStringLiteral("New place"));
    const QVariant labBefore = slotB(QStringLiteral("Lab"));
    // New place may have taken Open site's row id; choosing Preamp in slot B must store 13 into
    // New place and leave Lab's slot as read before.
    Choose(Control<QComboBox>(&tab, "conDBCombo5"), QStringLiteral("Preamp"));
    EXPECT_EQ(slotB(QStringLiteral("New place")).toInt(), 13);
    EXPECT_EQ(slotB(QStringLiteral("Lab")), labBefore);

    // A copy onto the shown configuration shows its slots at once.
    exec("update config set DeviceC = 13 where ConfigName = 'Lab'");
    Choose(Control<QComboBox>(add, "DBCombo1"), QStringLiteral("Lab"));
    Choose(Control<QComboBox>(add, "DBCombo2"), QStringLiteral("New place"));
    QTest::mouseClick(Control<QPushButton>(add, "Command2"), Qt::LeftButton);
    // Right after the copy the slot boxes show Lab's chain, including the slot C change made in
    // the database.
    EXPECT_EQ(Control<QComboBox>(&tab, "conDBCombo4")->currentText(), QStringLiteral("Preamp"));
    EXPECT_EQ(Control<QComboBox>(&tab, "conDBCombo5")->currentText(), QStringLiteral("Cable 5m"));
    EXPECT_EQ(slotB(QStringLiteral("New place")).toInt(), 12);
    CloseWindow(add);
    CloseWindow(del);
}
