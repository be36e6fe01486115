/*
 * Tests for adding, copying and deleting test and configuration definitions. Some call
 * AddNewDefinition, CopyDefinition and DeleteDefinition directly on DataView objects over the
 * "test" and "config" tables. Others drive the dialogs the fixture opens. The fixture provides the
 * seeded tables, the count, testField and stored readers, the shared state G, the loads counter
 * and home.dialogs().messages(), which lists each message shown as "caption|text". Every dialog
 * test ends by closing its window and flushing DeferredDelete events, so the window is destroyed
 * before the next step or test.
 */
#include "Controls.h"
#include "PickItem.h"
#include "TestDefsFixture.h"
#include "testdefs/ui/ConfigTab.h"
#include "testdefs/ui/DefinitionDialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QPushButton>
#include <functional>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

using namespace testdefs;

namespace {
// Each call makes a separate view, so a source and a destination can stand on different rows of
// the same table.
DataView TestTable()
{
    return DataView::onTable(QStringLiteral("test"));
}
DataView ConfigTable()
{
    return DataView::onTable(QStringLiteral("config"));
}
}  // namespace

TEST_F(TestDefsFixture, AddNewRefusesEmptyDuplicateAndOverlongNames)
{
    DataView source = TestTable(), dest = TestTable();
    // One add attempt: the text as typed, the result expected, and the message it must append,
    // where an empty message means none may be shown.
    struct Case {
        QString typed;
        AddResult result;
        QString message;  // empty: none
    };
    // Exactly 80 characters, the longest name accepted: n80 plus 'y' is 81 and refused, while n80
    // with blanks around is trimmed back to 80 and added.
    const QString n80(80, QLatin1Char('x'));
    // The two duplicates show the check trims and ignores case ("  radiated " against "Radiated"),
    // while the message repeats the name trimmed but in the case typed.
    const Case cases[] = {
        {QStringLiteral("   "), AddResult::EmptyName, {}},
        {QStringLiteral("  radiated "), AddResult::Duplicate, QStringLiteral("Add new|EMC-Test exist ( radiated )")},
        {QStringLiteral("CONDUCTED"), AddResult::Duplicate, QStringLiteral("Add new|EMC-Test exist ( CONDUCTED )")},
        {n80 + QLatin1Char('y'), AddResult::TooLong,
         QStringLiteral("Add new|The name should not be longer than 80 characters")},
        {QStringLiteral("  ") + n80 + QStringLiteral(" "), AddResult::Added, {}},
        {QStringLiteral(" It's new "), AddResult::Added, {}},
    };
    for (const Case& c : cases) {
        // Counts taken before each case, so each case checks only what its own call changed.
        const int before = count("test");
        const auto shown = home.dialogs().messages().size();
        EXPECT_EQ(AddNewDefinition(TestKind(), source, dest, c.typed), c.result) << c.typed.toStdString();
        // Only an Added result grows the table, by exactly one row.
        EXPECT_EQ(count("test"), before + (c.result == AddResult::Added ? 1 : 0));
        // The expected message is read at index shown, the first one this case appended, not the
        // last in the list.
        if (c.message.isEmpty())
            EXPECT_EQ(home.dialogs().messages().size(), shown);
        else
            EXPECT_EQ(home.dialogs().messages().value(shown), c.message);
    }
    EXPECT_TRUE(testField(n80, QStringLiteral("Name")).isValid()) << "stored without the blanks";
    // Adding records the trimmed name and moves dest onto the new row; the last case added is
    // "It's new".
    EXPECT_EQ(G.defEdit.lastTestName, QStringLiteral("It's new"));
    EXPECT_EQ(dest.field(QStringLiteral("Name")).toString(), QStringLiteral("It's new"));
    EXPECT_TRUE(testField(QStringLiteral("It's new"), QStringLiteral("config")).isNull())
        << "a new test has nothing but its name";
}

TEST_F(TestDefsFixture, CopyTransfersTheSettingsButNotNameAndMemo)
{
    // source on Radiated, dest on conducted: the copy writes into the row dest stands on.
    DataView source = TestTable(), dest = TestTable();
    ASSERT_TRUE(source.findFirst(QStringLiteral("Name"), QStringLiteral("Radiated")));
    ASSERT_TRUE(dest.findFirst(QStringLiteral("Name"), QStringLiteral("conducted")));
    ASSERT_TRUE(CopyDefinition(TestKind(), source, dest));
    for (const QString& f : TestKind().copyFields)
        EXPECT_EQ(testField(QStringLiteral("conducted"), f), testField(QStringLiteral("Radiated"), f))
            << f.toStdString();
    // Pins the number of copied fields, so a field added to or dropped from copyFields is noticed
    // here.
    EXPECT_EQ(TestKind().copyFields.size(), 21);
    // memo is not among copyFields, so the destination keeps its own value.
    EXPECT_EQ(testField(QStringLiteral("conducted"), QStringLiteral("memo")).toString(), QStringLiteral("mine"));

    exec("delete from test");
    DataView empty = TestTable();
    // With the table emptied the source view stands on no row, and the copy reports failure
    // instead of writing.
    EXPECT_FALSE(CopyDefinition(TestKind(), empty, dest));
}

TEST_F(TestDefsFixture, ConfigurationsAreAddedCopiedAndRefusedLikeTests)
{
    DataView source = ConfigTable(), dest = ConfigTable();
    // The configuration kind refuses " lab " against the stored "Lab" the same way, with its own
    // caption in the message.
    EXPECT_EQ(AddNewDefinition(ConfigKind(), source, dest, QStringLiteral(" lab ")), AddResult::Duplicate);
    EXPECT_EQ(home.dialogs().messages().back(), QStringLiteral("Add new|Configuration exist ( lab )"));
    EXPECT_EQ(AddNewDefinition(ConfigKind(), source, dest, QStringLiteral("Chamber")), AddResult::Added);
    EXPECT_EQ(G.defEdit.lastConfigName, QStringLiteral("Chamber"));

    // Open site (A, B, C) onto Lab (five components): exactly three components remain.
    ASSERT_TRUE(source.findFirst(QStringLiteral("ConfigName"), QStringLiteral("Open site")));
    ASSERT_TRUE(dest.findFirst(QStringLiteral("ConfigName"), QStringLiteral("Lab")));
    ASSERT_TRUE(CopyDefinition(ConfigKind(), source, dest));
    // Reads one field of the "Lab" row in the config table, found by its ConfigName.
    auto lab = [this](const char* f) {
        return stored(QStringLiteral("config"), QStringLiteral("ConfigName"), QStringLiteral("Lab"), QLatin1String(f));
    };
    EXPECT_EQ(lab("DeviceA").toInt(), 12);
    EXPECT_EQ(lab("DeviceC").toInt(), 99);
    // Components of Lab that Open site does not have are emptied by the copy, not kept.
    EXPECT_TRUE(lab("DeviceD").isNull());
    EXPECT_TRUE(lab("DeviceE").isNull());
}

TEST_F(TestDefsFixture, DeleteRemovesTheNamedRowAndShowsTheFirst)
{
    // With 'Third' added the table holds three rows, so each delete below can be counted.
    exec("insert into test (Name) values ('Third')");
    DataView view = TestTable();
    // A name that no test bears (a trailing blank is not trimmed) deletes nothing.
    EXPECT_EQ(DeleteDefinition(TestKind(), view, QStringLiteral("Third ")), QStringLiteral("Radiated"));
    EXPECT_EQ(count("test"), 3);
    // The return value is the name of the view's first row after the delete; the match ignores
    // case, as "third" deletes 'Third'.
    EXPECT_EQ(DeleteDefinition(TestKind(), view, QStringLiteral("third")), QStringLiteral("Radiated"))
        << "the first row, not a neighbour of the deleted one";
    EXPECT_EQ(count("test"), 2);
    EXPECT_FALSE(testField(QStringLiteral("Third"), QStringLiteral("Name")).isValid());
    EXPECT_EQ(DeleteDefinition(TestKind(), view, QStringLiteral("Radiated")), QStringLiteral("conducted"));
    // Deleting the last row returns an empty name, and deleting from an empty table does the same.
    EXPECT_EQ(DeleteDefinition(TestKind(), view, QStringLiteral("conducted")), QString());
    EXPECT_EQ(count("test"), 0);
    EXPECT_EQ(DeleteDefinition(TestKind(), view, QStringLiteral("conducted")), QString());

    // A test keeps the name of a deleted configuration.
    exec("insert into test (Name, config) values ('T', 'Lab')");
    DataView configs = ConfigTable();
    // Deleting a configuration does not touch the tests that name it.
    EXPECT_EQ(DeleteDefinition(ConfigKind(), configs, QStringLiteral("Lab")), QStringLiteral("Open site"));
    EXPECT_EQ(testField(QStringLiteral("T"), QStringLiteral("config")).toString(), QStringLiteral("Lab"));
}

TEST_F(TestDefsFixture, NameBoxesTakeAtMost80CharactersAndStayEditable)
{
    OpenNewTestDialog();
    NewCopyDialog* w = newtest();
    ASSERT_NE(w, nullptr);
    // Sends one key press whose text is c; the key code is c's own code unless one is given.
    auto type = [](QWidget* target, QChar c, int key = 0) {
        QKeyEvent press(QEvent::KeyPress, key ? key : int(c.unicode()), Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
    };
    // Of 85 typed characters only the first 80 are kept.
    QTest::keyClicks(Control<QLineEdit>(w, "Text1"), QString(85, QLatin1Char('a')));
    EXPECT_EQ(Control<QLineEdit>(w, "Text1")->text().size(), 80);
    QTest::keyClick(Control<QLineEdit>(w, "Text1"), Qt::Key_Backspace);
    EXPECT_EQ(Control<QLineEdit>(w, "Text1")->text().size(), 79) << "erasing is never refused";
    // 'b' fills the box to 80 again and 'c' is refused.
    QTest::keyClicks(Control<QLineEdit>(w, "Text1"), QStringLiteral("bc"));
    EXPECT_EQ(Control<QLineEdit>(w, "Text1")->text(), QString(79, QLatin1Char('a')) + QLatin1Char('b'));
    // Full, the box still selects and edits: Ctrl+A then a new name replaces it.
    QTest::keyClick(Control<QLineEdit>(w, "Text1"), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(Control<QLineEdit>(w, "Text1"), QStringLiteral("EN 55022"));
    EXPECT_EQ(Control<QLineEdit>(w, "Text1")->text(), QStringLiteral("EN 55022"));
    // Home and Delete remove the leading 'E'.
    QTest::keyClick(Control<QLineEdit>(w, "Text1"), Qt::Key_Home);
    QTest::keyClick(Control<QLineEdit>(w, "Text1"), Qt::Key_Delete);
    EXPECT_EQ(Control<QLineEdit>(w, "Text1")->text(), QStringLiteral("N 55022"));

    // While the table has rows, typing into a combo never changes its text.
    const QString before = Control<QComboBox>(w, "DBCombo2")->currentText();
    // A single raw key press into the combo itself; its text must not change.
    type(Control<QComboBox>(w, "DBCombo2"), QLatin1Char('z'));
    EXPECT_EQ(Control<QComboBox>(w, "DBCombo2")->currentText(), before);
    w->close();
    // Flushing deferred deletes destroys the closed dialog, so newtest() then returns null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(newtest(), nullptr);
    EXPECT_EQ(loads, 1) << "closing makes the measurement window load its test again";

    // The configuration dialog's name box is the same.
    OpenNewConfigDialog();
    ASSERT_NE(newconf(), nullptr);
    QTest::keyClicks(Control<QLineEdit>(newconf(), "Text1"), QString(81, QLatin1Char('c')));
    EXPECT_EQ(Control<QLineEdit>(newconf(), "Text1")->text().size(), 80);
    QTest::keyClick(Control<QLineEdit>(newconf(), "Text1"), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(Control<QLineEdit>(newconf(), "Text1"), QStringLiteral("Lab 2"));
    EXPECT_EQ(Control<QLineEdit>(newconf(), "Text1")->text(), QStringLiteral("Lab 2"));
    newconf()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The delete dialog's name box: full at 80, still selected and replaced.
    OpenDeleteConfigDialog();
    DeleteDialog* d = delconf();
    ASSERT_NE(d, nullptr);
    // Starts the combo's edit text already at the limit, so both typed 'd's are refused.
    Control<QComboBox>(d, "DBCombo2")->setEditText(QString(80, QLatin1Char('d')));
    QTest::keyClicks(Control<QComboBox>(d, "DBCombo2"), QStringLiteral("dd"));
    EXPECT_EQ(Control<QComboBox>(d, "DBCombo2")->currentText().size(), 80);
    QTest::keyClick(Control<QComboBox>(d, "DBCombo2"), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(Control<QComboBox>(d, "DBCombo2"), QStringLiteral("Open site"));
    EXPECT_EQ(Control<QComboBox>(d, "DBCombo2")->currentText(), QStringLiteral("Open site"));
    d->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(TestDefsFixture, DeleteDialogDeletesWhatItsComboNames)
{
    OpenDeleteConfigDialog();
    DeleteDialog* w = delconf();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Delete Configurations"));
    // The combo opens on "Lab", the first configuration.
    EXPECT_EQ(Control<QComboBox>(w, "DBCombo2")->currentText(), QStringLiteral("Lab"));
    Control<QComboBox>(w, "DBCombo2")->setEditText(QStringLiteral("OPEN SITE"));
    // Command1 deletes the configuration the combo names; "OPEN SITE" matches "Open site" without
    // regard to case.
    QTest::mouseClick(Control<QPushButton>(w, "Command1"), Qt::LeftButton);
    EXPECT_EQ(count("config"), 1);
    EXPECT_TRUE(stored(QStringLiteral("config"), QStringLiteral("ConfigName"), QStringLiteral("Lab"),
                       QStringLiteral("ConfigName"))
                    .isValid());
    // After the delete the combo shows the first remaining name again.
    EXPECT_EQ(Control<QComboBox>(w, "DBCombo2")->currentText(), QStringLiteral("Lab"));
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A name chosen in the delete window's list becomes its current one: the
// window shows it again when it comes back to the front, not the first name.
TEST_F(TestDefsFixture, ANameChosenInTheDeleteListIsShownWhenTheWindowComesBack)
{
    OpenDeleteConfigDialog();
    DeleteDialog* w = delconf();
    ASSERT_NE(w, nullptr);
    auto* box = Control<QComboBox>(w, "DBCombo2");
    ASSERT_EQ(box->currentText(), QStringLiteral("Lab"));
    // Chooses from the list rather than typing, so the choice is made through the combo's
    // selection.
    PickItem(box, QStringLiteral("Open site"));
    // Another top-level window takes the focus, so that the delete window is left and later comes
    // back to the front.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other)) << "another window did not come to the front";
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w)) << "the delete window did not come back";
    EXPECT_EQ(box->currentText(), QStringLiteral("Open site"));
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A name of 80 music symbols (each outside the Basic Multilingual Plane, two
// UTF-16 units) is 80 characters: the boxes take all of them, typed or
// pasted, refuse the 81st, and "Add New" stores them whole.
TEST_F(TestDefsFixture, NameLengthsCountCharactersNotUtf16Units)
{
    // U+1D11E, one character stored as two UTF-16 units, so 80 of them make a QString of size 160.
    const QString clef = QString::fromUcs4(U"\U0001D11E");
    // Each press carries no key code, only the clef as its text, as an input method would deliver
    // it.
    auto typeClefs = [&](QWidget* target, int n) {
        for (int i = 0; i < n; ++i) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, clef);
            QApplication::sendEvent(target, &press);
        }
    };
    // Each box: a caption for the trace, how to open it and get the widget, and how to read its
    // text.
    const struct {
        const char* caption;
        std::function<QWidget*()> open;
        std::function<QString(QWidget*)> text;
    } boxes[] = {
        {"new test", [] { OpenNewTestDialog(); return static_cast<QWidget*>(Control<QLineEdit>(newtest(), "Text1")); },
         [](QWidget* w) { return static_cast<QLineEdit*>(w)->text(); }},
        {"new configuration",
         [] { OpenNewConfigDialog(); return static_cast<QWidget*>(Control<QLineEdit>(newconf(), "Text1")); },
         [](QWidget* w) { return static_cast<QLineEdit*>(w)->text(); }},
        {"delete configuration",
         [] {
             OpenDeleteConfigDialog();
             // The delete combo opens showing a name; clearing it makes the count start at zero.
             Control<QComboBox>(delconf(), "DBCombo2")->setEditText(QString());
             return static_cast<QWidget*>(Control<QComboBox>(delconf(), "DBCombo2"));
         },
         [](QWidget* w) { return static_cast<QComboBox*>(w)->currentText(); }},
    };
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.caption);
        QWidget* box = b.open();
        ASSERT_TRUE(box);
        typeClefs(box, 81);
        EXPECT_EQ(b.text(box), clef.repeated(80));
        // Closes the dialog holding the box, since box is the line edit or combo inside it.
        box->window()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Pasted, a longer name is cut to 80 characters; "Add New" stores them.
    OpenNewTestDialog();
    QLineEdit* name = Control<QLineEdit>(newtest(), "Text1");
    // 90 clefs, which would be 180 UTF-16 units, pasted through the clipboard.
    QApplication::clipboard()->setText(clef.repeated(90));
    QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(name->text(), clef.repeated(80));
    // No message may appear: a count in UTF-16 units would make the name 160 long and have it
    // refused as too long.
    QTest::mouseClick(Control<QPushButton>(newtest(), "Command1"), Qt::LeftButton);
    EXPECT_TRUE(home.dialogs().messages().isEmpty()) << home.dialogs().messages().join('\n').toStdString();
    EXPECT_TRUE(testField(clef.repeated(80), QStringLiteral("Name")).isValid());
    newtest()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Closing the delete window brings the workplace tab up to date with what
// changed meanwhile.
TEST_F(TestDefsFixture, ClosingTheDeleteWindowUpdatesTheWorkplaceTab)
{
    ConfigTab tab;
    // The tab is connected and filled as in the measurement window, so it lists the configurations
    // stored at that point.
    ConnectConfigTab(&tab);
    tab.show();
    ShowConfiguration();
    OpenDeleteConfigDialog();
    DeleteDialog* d = delconf();
    ASSERT_NE(d, nullptr);
    // Added straight into the table, so only a re-read can bring it to the tab.
    exec("insert into config (ConfigName) values ('Yard')");
    QComboBox* configs = Control<QComboBox>(&tab, "conDBCombo1");
    // The tab must not list Yard yet, or the later check would prove nothing.
    ASSERT_EQ(configs->findText(QStringLiteral("Yard")), -1);
    d->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_GE(configs->findText(QStringLiteral("Yard")), 0);
}

// "New / Copy Test" brought back to the front lists the tests added
// meanwhile and shows the destination it showed when it was left.
TEST_F(TestDefsFixture, TheNewCopyWindowReadsItsListsAgainWhenItComesBack)
{
    OpenNewTestDialog();
    NewCopyDialog* w = newtest();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    // DBCombo2, the destination, is set to a row other than the one it opened on, so keeping it
    // can be seen.
    PickItem(Control<QComboBox>(w, "DBCombo2"), QStringLiteral("conducted"));
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    // Written while the dialog is in the background; its source list must not show the new test
    // yet.
    exec("insert into test (Name) values ('Added meanwhile')");
    ASSERT_EQ(Control<QComboBox>(w, "DBCombo1")->findText(QStringLiteral("Added meanwhile")), -1);

    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    EXPECT_GE(Control<QComboBox>(w, "DBCombo1")->findText(QStringLiteral("Added meanwhile")), 0);
    // Re-reading the lists does not move the destination back to its first row.
    EXPECT_EQ(Control<QComboBox>(w, "DBCombo2")->currentText(), QStringLiteral("conducted"));
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
