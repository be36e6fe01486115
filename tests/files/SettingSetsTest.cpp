/*
 * Exercises named settings sets stored in the main database's settings table. It calls SaveCommand
 * and LoadCommand directly, then drives the save and load dialogs reached through
 * ShowSaveSettingsDialog, ShowLoadSettingsDialog, saveset() and loadset(). FilesFixture supplies
 * the scratch home with its dialog recorder, the shared state G, and the records of panel
 * refreshes, panel names and mode switches that the checks read. The helpers rowCount and column
 * query the table directly, apart from the code under test. Dialog cases find real widgets by
 * object name through Control and use them with QTest clicks and keys.
 */
#include "FilesFixture.h"
#include "Controls.h"
#include "files/ui/SettingSetDialogs.h"
#include "files/SettingSets.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QCoreApplication>
#include <cstring>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableWidget>

using namespace settingsets;

namespace {

// The name typed into the load dialog's box, as the user types it (each key
// release selects the set of that name).
void TypeName(QComboBox* box, const QString& name)
{
    // Selecting all and erasing first makes the typed name replace the box's text instead of
    // adding to it.
    box->lineEdit()->selectAll();
    QTest::keyClick(box->lineEdit(), Qt::Key_Backspace);
    QTest::keyClicks(box->lineEdit(), name);
}

class SettingSetsTest : public FilesFixture {
protected:
    // Number of rows in settings, read straight from the main database.
    int rowCount()
    {
        QSqlQuery q(MainDb());
        q.exec(QStringLiteral("select count(*) from settings"));
        q.next();
        return q.value(0).toInt();
    }
    // Returns one column of the row whose name equals the given name exactly; SQLite's = compares
    // case-sensitively by default. An invalid QVariant means no such row.
    QVariant column(const QString& name, const char* col)
    {
        QSqlQuery q(MainDb());
        q.prepare(QStringLiteral("select %1 from settings where name = ?").arg(QLatin1String(col)));
        q.addBindValue(name);
        q.exec();
        return q.next() ? q.value(0) : QVariant();
    }
};

TEST_F(SettingSetsTest, SavedSetLoadsBackWithTheCrossedLimitNumbers)
{
    G.analyzer.centerfreq = 300;
    G.analyzer.span = 200;
    G.analyzer.reflevel = -40;
    G.analyzer.attenuator = 20;
    G.analyzer.bandwith = 9;
    G.analyzer.unitName = QStringLiteral("dBmW");
    G.analyzer.tgon = 1;
    G.analyzer.tglevel = -7.5f;
    G.analyzer.calc = 1;
    G.view.viewab = 1;
    G.view.viewlimitave = 1;
    G.limits.maxholdLimitNr = 7;
    G.limits.averageLimitNr = 12;
    G.workplace.configname = QStringLiteral("Open site");
    G.workplace.correctionon = 1;
    const int before = rowCount();
    // Blanks around the name are dropped, so the row is found below as "My set 1".
    ASSERT_TRUE(SaveCommand(QStringLiteral("  My set 1  ")));
    EXPECT_EQ(rowCount(), before + 1);
    EXPECT_TRUE(home.dialogs().messages().isEmpty());
    // Stored with full widths and the numbers crossed against the column names.
    EXPECT_EQ(column(QStringLiteral("My set 1"), "averagename").toInt(), 7);
    EXPECT_EQ(column(QStringLiteral("My set 1"), "maxholdname").toInt(), 12);
    EXPECT_EQ(column(QStringLiteral("My set 1"), "unit").toString(), QStringLiteral("dBmW") + QString(16, QLatin1Char(' ')));
    EXPECT_EQ(column(QStringLiteral("My set 1"), "configname").toString().size(), 80);

    // Resets the state, then gives span and calc values that differ from the stored ones, so the
    // checks show the load replaced them.
    InitSharedState();
    G.analyzer.span = 999;
    G.analyzer.calc = 0;
    // Found despite the different case and the surrounding blanks.
    ASSERT_EQ(LoadCommand(QStringLiteral(" my SET 1 ")), LoadOutcome::Loaded);
    EXPECT_EQ(G.limits.maxholdLimitNr, 7);
    EXPECT_EQ(G.limits.averageLimitNr, 12);
    EXPECT_FLOAT_EQ(G.analyzer.centerfreq, 300.f);
    EXPECT_EQ(G.analyzer.span, 200);
    // Start and stop follow from centre and span: 300 - 200/2 = 200 and 300 + 200/2 = 400.
    EXPECT_FLOAT_EQ(G.scale.startfreq, 200.f);
    EXPECT_FLOAT_EQ(G.scale.stopfreq, 400.f);
    EXPECT_FLOAT_EQ(G.analyzer.reflevel, -40.f);
    EXPECT_FLOAT_EQ(G.analyzer.attenuator, 20.f);
    EXPECT_EQ(G.analyzer.bandwith, 9);
    EXPECT_EQ(G.analyzer.tgon, 1);
    EXPECT_FLOAT_EQ(G.analyzer.tglevel, -7.5f);
    EXPECT_EQ(G.analyzer.calc, 1);
    EXPECT_EQ(G.view.viewab, 1);
    EXPECT_EQ(G.view.viewlimitave, 1);
    EXPECT_EQ(G.workplace.configname.trimmed(), QStringLiteral("Open site"));
    EXPECT_EQ(G.workplace.correctionon, 1);
    // Exactly one panel refresh, and the panels are shown in the order checked next.
    EXPECT_EQ(panelRefreshes, 1);
    // The tracking level shows the unit's offset the measure panel finds: once, after it.
    EXPECT_EQ(panels, (QStringList{QStringLiteral("detector"), QStringLiteral("measure"), QStringLiteral("tracking")}));
    EXPECT_EQ(G.ui.redrawRequest, 1);
}

TEST_F(SettingSetsTest, NamesOfFourToEightyCharactersAreStored)
{
    struct Case {
        QString typed;
        bool stored;
        const char* message;
    };
    // Lengths count after trimming and in characters. Three-letter names fail even when padded, 80
    // clefs (160 UTF-16 units) pass, 81 fail, and a name with apostrophes is stored.
    const Case cases[] = {
        {QStringLiteral("abc"), false, "RK720N|The name should be longer than 3 characters"},
        {QStringLiteral("   abc   "), false, "RK720N|The name should be longer than 3 characters"},
        {QStringLiteral("abcd"), true, nullptr},
        {QStringLiteral(" a  b "), true, nullptr},  // blanks inside stay
        {QString(80, QLatin1Char('x')), true, nullptr},
        {QString(81, QLatin1Char('y')), false, "RK720N|The name should not be longer than 80 characters"},
        // Characters, not UTF-16 units: 80 music symbols are a name, 81 are not.
        {QString::fromUcs4(U"\U0001D11E").repeated(80), true, nullptr},
        {QString::fromUcs4(U"\U0001D11E").repeated(81), false, "RK720N|The name should not be longer than 80 characters"},
        {QStringLiteral("O'Brien's set"), true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Cleared for each case, so each case sees only its own message.
        home.dialogs().clear();
        const int before = rowCount();
        EXPECT_EQ(SaveCommand(c.typed), c.stored);
        EXPECT_EQ(rowCount(), before + (c.stored ? 1 : 0));
        if (c.stored) {
            // A stored name is found under its trimmed form.
            EXPECT_TRUE(Find(c.typed.trimmed()).has_value());
        }
        EXPECT_EQ(home.dialogs().messages(),
                  c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
    }
}

TEST_F(SettingSetsTest, SavingUnderAStoredNameAsksBeforeOverwriting)
{
    G.analyzer.centerfreq = 100;
    ASSERT_TRUE(SaveCommand(QStringLiteral("Alpha set")));
    const int before = rowCount();
    G.analyzer.centerfreq = 200;
    // The question names the set as typed but trimmed, and uses \r\r as separators.
    const QString question = QStringLiteral("Save setting|Setting exist ( ALPHA SET )\r\rOverwrite?\r\r");

    // Answering No makes SaveCommand report false, and the stored centre stays 100.
    home.dialogs().messageAnswers = {MsgResult::No};
    EXPECT_FALSE(SaveCommand(QStringLiteral(" ALPHA SET ")));
    EXPECT_EQ(home.dialogs().messages(), QStringList{question});
    EXPECT_EQ(column(QStringLiteral("Alpha set"), "centerfreq").toDouble(), 100.0);

    home.dialogs().clear();
    home.dialogs().messageAnswers = {MsgResult::Yes};
    // Answering Yes replaces the row and the count stays the same. Since name = ? is
    // case-sensitive, the old spelling then finds nothing, while "ALPHA SET" holds 200.
    EXPECT_TRUE(SaveCommand(QStringLiteral(" ALPHA SET ")));
    EXPECT_EQ(home.dialogs().messages(), QStringList{question});
    EXPECT_EQ(rowCount(), before);
    EXPECT_FALSE(column(QStringLiteral("Alpha set"), "centerfreq").isValid());  // renamed as typed
    EXPECT_EQ(column(QStringLiteral("ALPHA SET"), "centerfreq").toDouble(), 200.0);
}

TEST_F(SettingSetsTest, LoadReportsUnknownNamesAndKeepsMembersOfEmptyColumns)
{
    // With no rows at all, the load reports NoSets and shows no message.
    QSqlQuery(MainDb()).exec(QStringLiteral("delete from settings"));
    EXPECT_EQ(LoadCommand(QStringLiteral("anything")), LoadOutcome::NoSets);
    EXPECT_TRUE(home.dialogs().messages().isEmpty());

    QSqlQuery q(MainDb());
    // A row with only centerfreq set and span NULL: the empty columns have to leave their members
    // as they were.
    ASSERT_TRUE(q.exec(QStringLiteral("insert into settings (name, centerfreq, span) values ('Sparse', 800, NULL)")));
    G.analyzer.span = 20;
    G.analyzer.reflevel = -33;
    G.limits.maxholdLimitNr = 4;
    ASSERT_EQ(LoadCommand(QStringLiteral("sparse")), LoadOutcome::Loaded);
    EXPECT_FLOAT_EQ(G.analyzer.centerfreq, 800.f);
    EXPECT_EQ(G.analyzer.span, 20);
    EXPECT_FLOAT_EQ(G.analyzer.reflevel, -33.f);
    EXPECT_EQ(G.limits.maxholdLimitNr, 4);
    // Start uses the kept span: 800 - 20/2 = 790.
    EXPECT_FLOAT_EQ(G.scale.startfreq, 790.f);

    // A prefix is not a match. The message repeats the name trimmed, but in its typed case.
    EXPECT_EQ(LoadCommand(QStringLiteral(" Spars ")), LoadOutcome::NotFound);
    EXPECT_EQ(home.dialogs().messages(), QStringList{QStringLiteral("load setting|Setting not exist ( Spars )")});
}

TEST_F(SettingSetsTest, WithoutADatabaseNothingIsReportedAsStored)
{
    // With the main database closed, saving fails with a message naming mainDbPath, loading sees
    // no sets and List() is empty.
    CloseMainDb();
    EXPECT_FALSE(SaveCommand(QStringLiteral("Lost set")));
    EXPECT_EQ(home.dialogs().messages(),
              QStringList{QStringLiteral("Save setting|The setting could not be stored ( Lost set ): no definitions "
                                         "database is open.\r\r") +
                          G.paths.mainDbPath});
    EXPECT_EQ(LoadCommand(QStringLiteral("Lost set")), LoadOutcome::NoSets);
    EXPECT_TRUE(List().empty());
}

TEST_F(SettingSetsTest, NameBoxesStopAtEightyCharactersButAlwaysErase)
{
    const QString full(80, QLatin1Char('n'));
    // DiscardNameKey(text, key, selection) is true when the key has to be dropped: 79 characters
    // accept one more, 80 refuse it.
    EXPECT_FALSE(DiscardNameKey(QString(79, QLatin1Char('n')), QStringLiteral("a"), false));
    EXPECT_TRUE(DiscardNameKey(full, QStringLiteral("a"), false));
    // Blanks around the text are not counted, so this text is still full.
    EXPECT_TRUE(DiscardNameKey(QStringLiteral("  ") + full + QStringLiteral("  "), QStringLiteral("a"), false));
    // QChar(8), backspace, is kept even at 80 characters, as are a key that replaces a selection
    // and a key without a character.
    EXPECT_FALSE(DiscardNameKey(full, QString(QChar(8)), false));
    EXPECT_FALSE(DiscardNameKey(full, QStringLiteral("a"), true));  // replaces the selection
    EXPECT_FALSE(DiscardNameKey(full, QString(), false));           // keys without a character
    const QString clef = QString::fromUcs4(U"\U0001D11E");
    // Counted in characters: 79 clefs accept another clef, 80 refuse one.
    EXPECT_FALSE(DiscardNameKey(clef.repeated(79), clef, false));
    EXPECT_TRUE(DiscardNameKey(clef.repeated(80), clef, false));
}

TEST_F(SettingSetsTest, ClosingEitherDialogPerformsOnlyAPendingSwitch)
{
    struct Case {
        bool loadDialog;
        bool pending;
        const char* how;  // "close", "save" or "load"
        QStringList expected;
    };
    // Only a pending switch is performed: to "emc" from the save dialog and to "normal" from the
    // load dialog, whether the dialog is closed or used. Without a pending switch, nothing
    // switches.
    const Case cases[] = {
        {false, true, "close", {QStringLiteral("emc")}},
        {false, true, "save", {QStringLiteral("emc")}},
        {false, false, "close", {}},
        {true, true, "close", {QStringLiteral("normal")}},
        {true, true, "load", {QStringLiteral("normal")}},
        {true, false, "load", {}},
    };
    // Stores a set so the load dialog's name box has an entry to load.
    ASSERT_TRUE(SaveCommand(QStringLiteral("Stored set")));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.loadDialog << c.pending << c.how);
        switches.clear();
        // -1 marks a switch as pending and 0 marks none; after each case it has to be back to 0.
        G.ui.modeSwitchPending = c.pending ? -1 : 0;
        if (c.loadDialog) {
            ShowLoadSettingsDialog();
            LoadSettingsDialog* d = loadset();
            ASSERT_NE(d, nullptr);
            ASSERT_GT(Control<QComboBox>(d, "DBCombo1")->count(), 0);
            if (QString(c.how) == QLatin1String("load"))
                Control<QPushButton>(d, "Command1")->click();
            else
                d->close();
        } else {
            ShowSaveSettingsDialog();
            SaveSettingsDialog* d = saveset();
            ASSERT_NE(d, nullptr);
            Control<QLineEdit>(d, "Text1")->setText(QStringLiteral("Before EMC"));
            // Queued so that saving under a name already stored gets its overwrite question
            // answered.
            home.dialogs().messageAnswers = {MsgResult::Yes};
            if (QString(c.how) == QLatin1String("save"))
                Control<QPushButton>(d, "Command1")->click();
            else
                d->close();
        }
        // Delivers deferred deletions, so the closed dialog is gone before loadset() and saveset()
        // are checked for null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(switches, c.expected);
        EXPECT_EQ(G.ui.modeSwitchPending, 0);
        EXPECT_EQ(loadset(), nullptr);
        EXPECT_EQ(saveset(), nullptr);
    }
}

TEST_F(SettingSetsTest, LoadDialogSelectsByNameAndDeletesTheSelectedSet)
{
    QSqlQuery(MainDb()).exec(QStringLiteral("delete from settings"));
    for (const char* n : {"beta set", "Alpha set", "gamma set"}) {
        // Each set's centre is its name's length, 8 or 9.
        G.analyzer.centerfreq = float(std::strlen(n));
        ASSERT_TRUE(SaveCommand(QString::fromLatin1(n)));
    }
    ShowLoadSettingsDialog();
    LoadSettingsDialog* d = loadset();
    ASSERT_NE(d, nullptr);
    auto* names = Control<QComboBox>(d, "DBCombo1");
    auto* deleteButton = Control<QPushButton>(d, "Command2");
    EXPECT_EQ(names->currentText(), QStringLiteral("Alpha set"));  // first by name

    // Typed in capitals, the name still selects "gamma set". Deleting it leaves two names and
    // selects "Alpha set".
    TypeName(names, QStringLiteral("GAMMA SET"));
    QTest::mouseClick(deleteButton, Qt::LeftButton);
    EXPECT_FALSE(Find(QStringLiteral("gamma set")).has_value());
    EXPECT_EQ(names->count(), 2);
    EXPECT_EQ(names->currentText(), QStringLiteral("Alpha set"));

    // A typed name that no set bears selects none, and Delete then deletes nothing.
    TypeName(names, QStringLiteral("Alph"));
    // "Alph" names no set, so Delete removes nothing and the box ends up empty.
    QTest::mouseClick(deleteButton, Qt::LeftButton);
    EXPECT_EQ(List().size(), 2u);
    EXPECT_TRUE(names->currentText().isEmpty());

    // Deleting the last sets leaves an empty box; each shown name is the one deleted.
    for (const char* n : {"Alpha set", "beta set"}) {
        // Each name is typed, and so selected, before Delete, so each delete removes exactly that
        // set.
        TypeName(names, QString::fromLatin1(n));
        QTest::mouseClick(deleteButton, Qt::LeftButton);
        EXPECT_FALSE(Find(QString::fromLatin1(n)).has_value()) << n;
    }
    EXPECT_TRUE(List().empty());
    EXPECT_EQ(names->count(), 0);
    QTest::mouseClick(deleteButton, Qt::LeftButton);  // nothing left: only clears the box
    EXPECT_TRUE(names->currentText().isEmpty());
    d->close();
}

TEST_F(SettingSetsTest, SaveDialogListsTheNamesAndCopiesAPickedOne)
{
    ASSERT_TRUE(SaveCommand(QStringLiteral("Zulu set")));
    ASSERT_TRUE(SaveCommand(QStringLiteral("able set")));
    ShowSaveSettingsDialog();
    SaveSettingsDialog* d = saveset();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Save settings"));
    EXPECT_TRUE(Control<QLineEdit>(d, "Text1")->text().isEmpty());
    auto* grid = Control<QTableWidget>(d, "DBGrid1");
    const int n = grid->rowCount();
    // The grid shows one row per stored set.
    ASSERT_EQ(n, int(List().size()));
    int zulu = -1;
    for (int i = 0; i < n; ++i)
        if (grid->item(i, 0)->text() == QLatin1String("Zulu set"))
            zulu = i;
    ASSERT_GE(zulu, 0);
    const QRect cell = grid->visualItemRect(grid->item(zulu, 0));
    // Clicking a cell copies its name into Text1.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_EQ(Control<QLineEdit>(d, "Text1")->text(), QStringLiteral("Zulu set"));
    // Below the last name: no row, the box keeps its text.
    const QRect last = grid->visualItemRect(grid->item(n - 1, 0));
    // Makes sure there is empty viewport below the last row, so the next click hits no row.
    ASSERT_LT(last.bottom() + 10, grid->viewport()->height());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(last.center().x(), last.bottom() + 8));
    EXPECT_EQ(Control<QLineEdit>(d, "Text1")->text(), QStringLiteral("Zulu set"));
    d->close();
}

// "Save settings" and "Load settings" act for a click, the space key and the
// accessibility press alike.
TEST_F(SettingSetsTest, SetButtonsActForClickSpaceAndAccessibilityPress)
{
    enum class Input { Mouse, Space, Accessibility };
    // Presses one button by mouse, by the space key after focusing it, or by the accessibility
    // press action. It then waits up to 2000 ms for both dialogs to be gone, since the press acts
    // a moment later.
    auto use = [](QAbstractButton* b, Input how) {
        switch (how) {
        case Input::Mouse:
            QTest::mouseClick(b, Qt::LeftButton);
            break;
        case Input::Space:
            b->setFocus();
            QTest::keyClick(b, Qt::Key_Space);
            break;
        case Input::Accessibility: {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
            ASSERT_TRUE(a && a->actionInterface());
            EXPECT_TRUE(a->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
            a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            break;
        }
        }
        // The accessibility press clicks the button as an animated click does,
        // a moment later.
        EXPECT_TRUE(QTest::qWaitFor([] { return !saveset() && !loadset(); }, 2000));
    };
    const struct {
        Input how;
        const char* name;
        float centre;
    } rows[] = {{Input::Mouse, "by mouse", 101}, {Input::Space, "by space", 202}, {Input::Accessibility, "by press", 303}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        G.analyzer.centerfreq = r.centre;
        ShowSaveSettingsDialog();
        ASSERT_NE(saveset(), nullptr);
        Control<QLineEdit>(saveset(), "Text1")->setText(QLatin1String(r.name));
        use(Control<QPushButton>(saveset(), "Command1"), r.how);
        EXPECT_TRUE(Find(QLatin1String(r.name)).has_value());
        EXPECT_EQ(saveset(), nullptr) << "a saved set closes the dialog";
    }
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // The centre is set to 1 before each load, so a restored 101, 202 or 303 shows the load
        // worked through that input.
        G.analyzer.centerfreq = 1;
        ShowLoadSettingsDialog();
        LoadSettingsDialog* d = loadset();
        ASSERT_NE(d, nullptr);
        TypeName(Control<QComboBox>(d, "DBCombo1"), QLatin1String(r.name));
        use(Control<QPushButton>(d, "Command1"), r.how);
        EXPECT_FLOAT_EQ(G.analyzer.centerfreq, r.centre);
        EXPECT_EQ(loadset(), nullptr) << "a loaded set closes the dialog";
    }
}

}  // namespace
