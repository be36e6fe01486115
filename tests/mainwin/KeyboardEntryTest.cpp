// The number boxes met with the keyboard alone, at the main window's first
// size: Tab and Shift+Tab reach every box, "select all, type, Enter" stores
// the new value, and a text that is no number keeps the stored value.
#include "GrafikControls.h"
#include "PickItem.h"
#include "OfflineMainWindow.h"
#include "TestHome.h"
#include "core/DefinitionsDb.h"
#include "core/Hooks.h"
#include "core/KeyFilter.h"
#include "core/State.h"
#include "files/Autostore.h"
#include "files/ui/AutostoreWindow.h"
#include "files/ui/SettingSetDialogs.h"
#include "files/SettingSets.h"
#include "link/ui/Toolbox.h"
#include "mainwin/FormRefs.h"
#include "mainwin/Grafik.h"
#include "mainwin/ModeSwitch.h"
#include "platform/Dialogs.h"
#include "preview/ui/PrintWindows.h"
#include "preview/ui/Windows.h"
#include "tables/ui/CurveEditors.h"
#include "tables/ui/KnownSignals.h"
#include "tables/ui/Tables.h"
#include "testdefs/ui/EmcTestTab.h"
#include "testdefs/TestDefs.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QButtonGroup>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QRadioButton>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

class KeyboardEntry : public ::testing::Test {
protected:
    void SetUp() override
    {
        mdi = StartOfflineMainWindow(true);
        ASSERT_TRUE(mdi);
        G.ui.decimalSeparator = '.';
        home.dialogs().clear();
    }
    void TearDown() override { CloseMainWindow(mdi); }

    // The measurement window with tab page index in front.
    static Grafik* Page(int mode, int index)
    {
        if (mode == 0)
            SwitchToNormalMode();
        else
            SwitchToEmcMode();
        Grafik* g = Forms().grafik;
        EXPECT_TRUE(g);
        if (g)
            Control<QTabWidget>(g, "grtab")->setCurrentIndex(index);
        QCoreApplication::processEvents();
        return g;
    }

    TestHome home;
    std::unique_ptr<MDI> mdi;
};

// A key as the desktop delivers it: Tab and Shift+Tab carry the tab
// character as their text.
void Press(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
}

QWidget* BoxOf(QWidget* w)
{
    if (!w)
        return nullptr;
    if (auto* combo = qobject_cast<QComboBox*>(w->parentWidget()))
        return combo;
    return qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ? w : nullptr;
}

// The boxes of page the focus visits from first on, with Tab or Shift+Tab,
// until it comes back to first.
std::vector<QWidget*> Walk(QWidget* page, QWidget* first, bool forward)
{
    first->setFocus(Qt::TabFocusReason);
    QWidget* top = first->window();
    std::vector<QWidget*> seen;
    for (int i = 0; i < 300; ++i) {
        QWidget* f = top->focusWidget();
        if (!f)
            break;
        QWidget* box = BoxOf(f);
        if (box && page->isAncestorOf(box) && (seen.empty() || seen.back() != box)) {
            if (!seen.empty() && box == seen.front())
                break;
            seen.push_back(box);
        }
        if (forward)
            Press(f, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
        else
            Press(f, Qt::Key_Backtab, Qt::ShiftModifier, QStringLiteral("\t"));
        if (top->focusWidget() == f && i > 0 && box)
            break;  // the box kept the key: the walk is stuck
    }
    return seen;
}

std::vector<std::string> Names(const std::vector<QWidget*>& boxes)
{
    std::vector<std::string> out;
    for (QWidget* w : boxes)
        out.push_back(w->objectName().isEmpty() ? w->toolTip().left(30).toStdString() : w->objectName().toStdString());
    return out;
}

TEST_F(KeyboardEntry, TabAndShiftTabReachEveryBoxInOrder)
{
    struct PageRow {
        const char* caption;
        int mode;
        int tab;
        std::function<std::vector<QWidget*>(Grafik*)> boxes;  // in reading order
    };
    const PageRow pages[] = {
        {"Settings-Normal", 0, 1,
         [](Grafik* g) {
             std::vector<QWidget*> v;
             for (const char* n : {"measText1", "measText2", "DBmeasur1", "DBmeasur2", "detecDBCombo1",
                                   "detecDBCombo2", "cset", "tgText1"})
                 v.push_back(Control<QWidget>(g, n));
             return v;
         }},
        {"Settings-EMC", 1, 2,
         [](Grafik* g) {
             EmcTestTab* t = EmcTestPage();
             return std::vector<QWidget*>{Control<QComboBox>(t, "testDBCombo1"), Control<QLineEdit>(t, "Text1"), Control<QWidget>(g, "emcText1"),
                                          Control<QComboBox>(t, "testDBCombo2"), Control<QComboBox>(t, "testDBCombo5"), Control<QComboBox>(t, "testDBCombo3"), Control<QComboBox>(t, "testDBCombo4"),
                                          Control<QLineEdit>(t, "testText1"), Control<QLineEdit>(t, "testText2"), Control<QLineEdit>(t, "testText3"), Control<QLineEdit>(t, "testText4"), Control<QLineEdit>(t, "testText5"),
                                          Control<QLineEdit>(t, "incwidth"), Control<QLineEdit>(t, "steptime")};
         }},
    };
    for (const PageRow& row : pages) {
        SCOPED_TRACE(row.caption);
        Grafik* g = Page(row.mode, row.tab);
        ASSERT_TRUE(g);
        QWidget* page = Control<QTabWidget>(g, "grtab")->currentWidget();
        std::vector<QWidget*> expected;
        for (QWidget* w : row.boxes(g)) {
            ASSERT_TRUE(w);
            if (w->isVisible() && w->isEnabled())
                expected.push_back(w);
        }
        ASSERT_GE(expected.size(), 7u);
        EXPECT_EQ(Names(Walk(page, expected.front(), true)), Names(expected));
        std::vector<QWidget*> back{expected.front()};
        back.insert(back.end(), expected.rbegin(), expected.rend() - 1);
        EXPECT_EQ(Names(Walk(page, expected.front(), false)), Names(back));
    }
}

// Select all, type, Enter (or Tab, for a box that takes its entry when it is
// left): what a user does to replace a value.
void Retype(QLineEdit* box, const QString& text, Qt::Key commit)
{
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
    if (commit == Qt::Key_Tab)
        Press(box, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    else
        QTest::keyClick(box, commit);
    QCoreApplication::processEvents();
}

double LimitDistance()
{
    QSqlQuery q(MainDb());
    return q.exec(QStringLiteral("select Distance from LimitHead where limitnr = 1")) && q.next() ? q.value(0).toDouble()
                                                                                            : -1e9;
}

LimitEditor* LimitLines(Grafik* g)
{
    Control<QTabWidget>(g, "equTab")->setCurrentIndex(1);
    auto* e = Control<LimitEditor>(g, "LimitEditor");
    auto* chooser = Control<QComboBox>(e, "limDBCombo1");
    ChooseItemByKeys(chooser, QStringLiteral("Class B radiated 10 m QP"));
    return e;
}

double TestField(const char* field)
{
    QSqlQuery q(MainDb());
    q.prepare(QStringLiteral("select %1 from test where rowid = ?").arg(QLatin1String(field)));
    q.addBindValue(TestViews().testData1.currentRowid());
    return q.exec() && q.next() ? q.value(0).toDouble() : -1e9;
}

double KnownField(qint64 rowid, const char* field)
{
    QSqlQuery q(MainDb());
    q.prepare(QStringLiteral("select \"%1\" from knownsignals where rowid = ?").arg(QLatin1String(field)));
    q.addBindValue(rowid);
    return q.exec() && q.next() ? q.value(0).toDouble() : -1e9;
}

KnownSignalsEditor* KnownBands(Grafik* g)
{
    auto* tabs = Control<QTabWidget>(g, "equTab");
    tabs->setCurrentIndex(3);
    auto* e = Control<KnownSignalsEditor>(g, "KnownSignalsEditor");
    ShowKnownSignal(e);
    return e;
}

TEST_F(KeyboardEntry, SelectAllTypeEnterStoresAndAGarbledTextKeepsTheStoredValue)
{
    struct BoxRow {
        const char* caption;
        std::function<QLineEdit*()> open;  // the box, shown to the user
        const char* typed;
        double value;                      // what the state or the table then holds
        std::function<double()> stored;
        Qt::Key commit = Qt::Key_Return;
    };
    const BoxRow table[] = {
        {"centre frequency", [] { return Control<QLineEdit>(Page(0, 1), "measText1"); }, "123.5", 123.5,
         [] { return double(G.analyzer.centerfreq); }},
        {"reference level", [] { return Control<QLineEdit>(Page(0, 1), "measText2"); }, "-40", -40,
         [] { return double(G.analyzer.reflevel + G.analyzer.unitoffset + G.analyzer.attenuator); }},
        {"ambient distance", [] { return Control<QLineEdit>(Page(1, 2), "emcText1"); }, "12", 12,
         [] { return double(G.ambient.ambidist); }},
        {"EMC stop frequency", [] { Page(1, 2); return Control<QLineEdit>(EmcTestPage(), "testText2"); }, "900.25", 900.25,
         [] { return TestField("stopfreq"); }},
        {"EMC start frequency", [] { Page(1, 2); return Control<QLineEdit>(EmcTestPage(), "testText1"); }, "100.5", 100.5,
         [] { return TestField("startfreq"); }},
        {"EMC step time", [] { Page(1, 2); return Control<QLineEdit>(EmcTestPage(), "steptime"); }, "7", 7,
         [] { return TestField("steptime"); }},
        {"trigger value",
         [] {
             G.analyzer.unitoffset = 0;  // a level in dBm, within the trigger's range
             G.analyzer.attenuator = 0;
             ShowToolbox();
             return Control<QLineEdit>(setsingle(), "Text1");
         },
         "-40", -40,
         [] { return double(G.trigger.triggerLevel + G.analyzer.unitoffset + G.analyzer.attenuator); }},
        {"known band max. level", [] { return Control<QLineEdit>(KnownBands(Page(1, 3)), "Text3_3"); }, "-30.5", -30.5,
         [] {
             KnownSignalsEditor* e = Control<KnownSignalsEditor>(Forms().grafik, "KnownSignalsEditor");
             return KnownField(e->known().currentRowid(), "max-level") + double(G.analyzer.unitoffset);
         }},
        {"limit line distance", [] { return Control<QLineEdit>(LimitLines(Page(1, 3)), "limText3"); }, "3.5", 3.5, [] { return LimitDistance(); },
         Qt::Key_Tab},
        {"autostore interval", [] { ShowAutostoreWindow(); return Control<QLineEdit>(autost(), "Text1"); }, "15", 15,
         [] { return double(G.autostore.autostoreInterval); }},
    };
    for (const BoxRow& row : table) {
        SCOPED_TRACE(row.caption);
        QLineEdit* box = row.open();
        ASSERT_TRUE(box);
        ASSERT_TRUE(box->isVisible() && box->isEnabled());
        ASSERT_FALSE(box->text().isEmpty()) << "the box shows a value to replace";
        Retype(box, QLatin1String(row.typed), row.commit);
        EXPECT_NEAR(row.stored(), row.value, 1e-4);
        const QString shown = box->text();
        EXPECT_NE(shown.toStdString().find(QByteArray(row.typed).left(2).toStdString()), std::string::npos)
            << shown.toStdString();

        // Two separators: not a number. The value stays and is shown again.
        Retype(box, QStringLiteral("1.2.3"), row.commit);
        EXPECT_NEAR(row.stored(), row.value, 1e-4);
        EXPECT_EQ(box->text(), shown);
    }
    EXPECT_TRUE(home.dialogs().messages().isEmpty()) << home.dialogs().messages().join('\n').toStdString();
}

// The editors keep a distance as a single: a number beyond its range is no
// distance (the stored one stays and is shown again), one just within it is
// stored. The loss/gain component is an antenna, whose distance is shown.
TEST_F(KeyboardEntry, AnEditorsDistanceBeyondASingleKeepsTheStoredOne)
{
    ASSERT_TRUE(QSqlQuery(MainDb()).exec(
        QStringLiteral("insert into loshead (losnr, LosName, lostyp, Distance) values (7, 'Horn', 0, 3)")));
    const auto lossGainDistance = [] {
        QSqlQuery q(MainDb());
        return q.exec(QStringLiteral("select Distance from loshead where losnr = 7")) && q.next() ? q.value(0).toDouble()
                                                                                                 : -1e9;
    };
    const struct {
        const char* caption;
        std::function<QLineEdit*()> open;
        std::function<double()> stored;
    } boxes[] = {
        {"limit line", [] { return Control<QLineEdit>(LimitLines(Page(1, 3)), "limText3"); }, [] { return LimitDistance(); }},
        {"loss/gain component",
         [] {
             Grafik* g = Page(1, 3);
             Control<QTabWidget>(g, "equTab")->setCurrentIndex(0);
             auto* chooser = Control<QComboBox>(g, "LGDBCombo1");
             ChooseItemByKeys(chooser, QStringLiteral("Horn"));
             qWarning() << "after" << QApplication::activeWindow() << QApplication::focusWidget() << QApplication::activePopupWidget();
             return Control<QLineEdit>(g, "LGText3");
         },
         lossGainDistance},
    };
    const QString beyond = QStringLiteral("1") + QString(39, QLatin1Char('0'));  // 1e39, above 3.4e38
    const QString within = QStringLiteral("3") + QString(38, QLatin1Char('0'));  // 3e38
    for (const auto& row : boxes) {
        SCOPED_TRACE(row.caption);
        QLineEdit* box = row.open();
        ASSERT_TRUE(box->isVisible() && box->isEnabled());
        Retype(box, QStringLiteral("3.5"), Qt::Key_Tab);
        ASSERT_NEAR(row.stored(), 3.5, 1e-6);
        const QString shown = box->text();
        qWarning() << "before beyond" << QApplication::activeWindow() << QApplication::focusWidget() << box->text();
        Retype(box, beyond, Qt::Key_Tab);
        qWarning() << "after beyond" << QApplication::activeWindow() << QApplication::focusWidget() << box->text();
        EXPECT_NEAR(row.stored(), 3.5, 1e-6);
        EXPECT_EQ(box->text().toStdString(), shown.toStdString());
        Retype(box, within, Qt::Key_Tab);
        EXPECT_NEAR(row.stored() / 3e38, 1.0, 1e-6);
    }
    EXPECT_TRUE(home.dialogs().messages().isEmpty()) << home.dialogs().messages().join('\n').toStdString();
}

// The ambient distance is a whole number of dB: after Enter the box shows
// the whole number the evaluation takes, not the fraction typed; a number
// beyond the range keeps the distance, shown again. One case on each side of
// the top of the range.
TEST_F(KeyboardEntry, TheAmbientDistanceShowsTheWholeNumberInEffect)
{
    QLineEdit* box = Control<QLineEdit>(Page(1, 2), "emcText1");
    const struct {
        const char* typed;
        int stored;
        const char* shown;
    } entries[] = {
        {"7.6", 8, "8"}, {"-3.4", -3, "-3"}, {"32767.4", 32767, "32767"}, {"32767.6", 32767, "32767"}, {"6", 6, "6"},
    };
    for (const auto& e : entries) {
        SCOPED_TRACE(e.typed);
        Retype(box, QLatin1String(e.typed), Qt::Key_Return);
        EXPECT_EQ(G.ambient.ambidist, e.stored);
        EXPECT_EQ(box->text().toStdString(), e.shown);
    }
}

// The ambient distance commits on the release of Enter, and only of an
// Enter pressed in the box: the Enter that closes a notice popped up while
// the user types (an automatic storage failing, say) is released once the
// window is in front again, over the box, and commits nothing there. The
// typing waits, uncommitted, for an Enter of its own.
TEST_F(KeyboardEntry, TheEnterThatClosesANoticeCommitsNoBoxBehindIt)
{
    QLineEdit* box = Control<QLineEdit>(Page(1, 2), "emcText1");
    Retype(box, QStringLiteral("7"), Qt::Key_Return);
    ASSERT_EQ(G.ambient.ambidist, 7);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, QStringLiteral("66"));
    {
        QMessageBox notice(QMessageBox::Warning, QStringLiteral("Automatic storage"), QStringLiteral("Not stored"),
                           QMessageBox::Ok, mdi.get());
        notice.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&notice));
        QWidget* ok = notice.focusWidget() ? notice.focusWidget() : notice.button(QMessageBox::Ok);
        QTest::keyPress(ok, Qt::Key_Return);
        ASSERT_FALSE(notice.isVisible()) << "Enter closes the notice";
    }
    mdi->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mdi.get()));
    box->setFocus();
    QTest::keyRelease(box, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(G.ambient.ambidist, 7) << "nothing committed";
    EXPECT_EQ(box->text().toStdString(), "66") << "the typing waits in the box";
    QTest::keyClick(box, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(G.ambient.ambidist, 66) << "an Enter of the box's own commits";
    EXPECT_EQ(box->text().toStdString(), "66");
}

// Max. and Min. level are kept like name, bottom and top when another band
// is chosen without Enter.
TEST_F(KeyboardEntry, BandLevelsSurviveASwitchOfBand)
{
    KnownSignalsEditor* e = KnownBands(Page(1, 3));
    ASSERT_TRUE(e);
    auto* bands = Control<QTableWidget>(e, "DBGrid1");
    ASSERT_GE(bands->rowCount(), 2);
    bands->setCurrentCell(0, 0);
    const qint64 first = e->known().currentRowid();
    const double offset = G.analyzer.unitoffset;
    const struct {
        int box;
        const char* typed;
        const char* field;
        double value;
    } boxes[] = {{1, "12.5", "startfreq", 12.5}, {2, "20.25", "stopfreq", 20.25},
                 {3, "-31.5", "max-level", -31.5 - offset}, {4, "-77", "min-level", -77 - offset}};
    for (const auto& b : boxes) {
        QLineEdit* box = Control<QLineEdit>(e, QStringLiteral("Text3_%1").arg(b.box));
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QLatin1String(b.typed));
    }
    bands->setCurrentCell(1, 0);  // another band, no Enter anywhere
    ASSERT_NE(e->known().currentRowid(), first);
    for (const auto& b : boxes)
        EXPECT_NEAR(KnownField(first, b.field), b.value, 1e-4) << b.field;

    // Back on the first band: its boxes show what was typed.
    bands->setCurrentCell(0, 0);
    EXPECT_EQ(Control<QLineEdit>(e, "Text3_3")->text(), QStringLiteral("-31.5"));
    EXPECT_EQ(Control<QLineEdit>(e, "Text3_4")->text(), QStringLiteral("-77"));
}

// In the program's windows Enter on a focused button presses it, as Space
// does: "Save settings" stores the set and closes.
TEST_F(KeyboardEntry, EnterPressesTheFocusedButton)
{
    ShowSaveSettingsDialog();
    SaveSettingsDialog* d = saveset();
    ASSERT_NE(d, nullptr);
    Control<QLineEdit>(d, "Text1")->setText(QStringLiteral("By Enter"));
    Control<QPushButton>(d, "Command1")->setFocus();
    QTest::keyClick(Control<QPushButton>(d, "Command1"), Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(settingsets::Find(QStringLiteral("By Enter")).has_value());
    EXPECT_EQ(saveset(), nullptr);

    // A disabled button stays still.
    ShowToolbox();
    G.analyzer.centerfreq = 500;
    Control<QPushButton>(setsingle(), "Command5")->setEnabled(false);
    QTest::keyClick(Control<QPushButton>(setsingle(), "Command5"), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_FLOAT_EQ(G.analyzer.centerfreq, 500.0f);
    Control<QPushButton>(setsingle(), "Command5")->setEnabled(true);
    QTest::keyClick(Control<QPushButton>(setsingle(), "Command5"), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_FLOAT_EQ(G.analyzer.centerfreq, 510.0f);
}

}  // namespace

namespace {

// The program's decimal separator as start-up finds it for locale, which
// also writes the program's other texts (dates, messages).
void UseLocale(const QLocale& locale)
{
    QLocale::setDefault(locale);
    G.ui.decimalSeparator = uint8_t(DecimalSeparatorOf(locale).unicode());
}

// A text with "S" for the program's decimal separator and "O" for the other
// of "." and ",".
QString Marks(const char* text)
{
    const QChar sep = DecimalSeparator();
    QString t = QLatin1String(text);
    t.replace(QLatin1Char('O'), sep == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.'));
    t.replace(QLatin1Char('S'), sep);
    return t;
}

void Commit(QLineEdit* box, Qt::Key commit)
{
    if (commit == Qt::Key_Tab)
        Press(box, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    else
        QTest::keyClick(box, commit);
    QCoreApplication::processEvents();
}

struct NumberBox {
    const char* caption;
    std::function<QLineEdit*()> open;  // the box, shown to the user
    std::function<double()> stored;
    Qt::Key commit;
    const char* typed;  // with the other mark, which a typed key turns into the separator
    double typedValue;
    const char* pasted;  // with the program's separator
    double pastedValue;
    bool level = false;  // a level or dB box, which takes "-"
};

// Typed key by key, each character goes through the one key filter ("." and
// "," become the program's separator, letters are discarded); pasted, the text
// is one act, read by the same rule as the box's text: one number with the
// program's separator is taken, anything else is refused and the box keeps
// its text. "-" is a level's: every other box discards it typed and refuses
// it pasted, so "-" and a number never reach its field as another number (a
// frequency clamped to 0). The same in the C locale and in a locale with a
// decimal comma.
TEST_F(KeyboardEntry, OneRuleReadsEveryNumberBoxTypedOrPasted)
{
    // Every kind of number box, each with a number to type and one to paste.
    const NumberBox boxes[] = {
        {"settings: centre frequency", [] { return Control<QLineEdit>(Page(0, 1), "measText1"); },
         [] { return double(G.analyzer.centerfreq); }, Qt::Key_Return, "123O5", 123.5, "234S25", 234.25},
        {"EMC field: start frequency",
         [] {
             Page(1, 2);
             Retype(Control<QLineEdit>(EmcTestPage(), "testText2"), QStringLiteral("900"), Qt::Key_Return);
             return Control<QLineEdit>(EmcTestPage(), "testText1");
         },
         [] { return TestField("startfreq"); }, Qt::Key_Return, "50O25", 50.25, "60S5", 60.5},
        {"EMC field: step time", [] { Page(1, 2); return Control<QLineEdit>(EmcTestPage(), "steptime"); },
         [] { return TestField("steptime"); }, Qt::Key_Return, "7", 7, "9S0", 9},
        {"ambient distance", [] { return Control<QLineEdit>(Page(1, 2), "emcText1"); },
         [] { return double(G.ambient.ambidist); }, Qt::Key_Return, "-12", -12, "-15S0", -15, true},
        {"zoom start",
         [] {
             Grafik* g = Page(1, 0);
             G.scale.startfreq = 0;
             G.scale.stopfreq = 1000;
             G.scale.zoomSpan = 100;
             Control<QCheckBox>(g, "Check6")->setChecked(true);
             return Control<QLineEdit>(g, "Text2");
         },
         [] { return double(G.scale.zoomStart); }, Qt::Key_Return, "40O125", 40.125, "60S5", 60.5},
        {"zoom span", [] { return Control<QLineEdit>(Page(1, 0), "Text4"); }, [] { return double(G.scale.zoomSpan); },
         Qt::Key_Return, "20O5", 20.5, "30S25", 30.25},
        {"AutoStore interval", [] { ShowAutostoreWindow(); return Control<QLineEdit>(autost(), "Text1"); },
         [] { return double(G.autostore.autostoreInterval); }, Qt::Key_Return, "15O4", 15, "20S4", 20},
        {"known band bottom frequency", [] { return Control<QLineEdit>(KnownBands(Page(1, 3)), "Text3_1"); },
         [] {
             KnownSignalsEditor* e = Control<KnownSignalsEditor>(Forms().grafik, "KnownSignalsEditor");
             return KnownField(e->known().currentRowid(), "startfreq");
         },
         Qt::Key_Return, "12O5", 12.5, "14S75", 14.75},
        {"editor: limit line distance", [] { return Control<QLineEdit>(LimitLines(Page(1, 3)), "limText3"); },
         [] { return LimitDistance(); }, Qt::Key_Tab, "3O5", 3.5, "10S25", 10.25},
        {"trigger level",
         [] {
             G.analyzer.unitoffset = 0;  // a level in dBm, within the trigger's range
             G.analyzer.attenuator = 0;
             ShowToolbox();
             return Control<QLineEdit>(setsingle(), "Text1");
         },
         [] { return double(G.trigger.triggerLevel + G.analyzer.unitoffset + G.analyzer.attenuator); },
         Qt::Key_Return, "-40O5", -40.5, "-45S5", -45.5, true},
    };
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
        UseLocale(locale);
        for (const NumberBox& row : boxes) {
            SCOPED_TRACE(std::string(row.caption) + ", separator " + char(G.ui.decimalSeparator));
            QLineEdit* box = row.open();
            ASSERT_TRUE(box && box->isVisible() && box->isEnabled());
            Retype(box, Marks(row.typed) + QStringLiteral(" MHz"), row.commit);
            ASSERT_NEAR(row.stored(), row.typedValue, 1e-4);
            EXPECT_TRUE(box->text().contains(DecimalSeparator()) || row.typedValue == std::trunc(row.typedValue))
                << box->text().toStdString();

            QString other = QLatin1String(row.pasted);
            other.replace(QLatin1Char('S'), QLatin1Char('O'));
            const struct {
                QString text;
                bool taken;
            } pastes[] = {
                {Marks(row.pasted), true},
                {QLatin1Char(' ') + Marks(row.pasted) + QStringLiteral(" \n"), true},  // blanks at the ends
                {Marks(other.toLatin1().constData()), false},  // the other mark is not the separator
                {Marks("1O000"), false},                       // nor a group separator
                {Marks("2O500S5"), false},
                {QStringLiteral("1e3"), false},
                {QStringLiteral("7 GHz"), false},
            };
            for (const auto& p : pastes) {
                SCOPED_TRACE("pasted \"" + p.text.toStdString() + "\"");
                box->setFocus();
                QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
                const QString before = box->text();
                QApplication::clipboard()->setText(p.text);
                QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
                if (!p.taken) {
                    EXPECT_EQ(box->text(), before) << "a refused paste leaves the box as it was";
                }
                Commit(box, row.commit);
                EXPECT_NEAR(row.stored(), p.taken ? row.pastedValue : row.typedValue, 1e-4);
                if (p.taken)
                    Retype(box, Marks(row.typed), row.commit);
            }

            SCOPED_TRACE("with \"-\"");
            QString minus = QLatin1String(row.typed);
            minus.remove(QLatin1Char('-'));
            Retype(box, QLatin1Char('-') + Marks(minus.toLatin1().constData()), row.commit);
            EXPECT_EQ(box->text().contains(QLatin1Char('-')), row.level) << box->text().toStdString();
            EXPECT_NEAR(row.stored(), row.level ? -std::abs(row.typedValue) : std::abs(row.typedValue), 1e-4);
            Retype(box, Marks(row.typed), row.commit);
            box->setFocus();
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            const QString before = box->text();
            QApplication::clipboard()->setText(QStringLiteral("-") + Marks("5S5"));
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            EXPECT_EQ(box->text(), row.level ? QStringLiteral("-") + Marks("5S5") : before);
            Retype(box, Marks(row.typed), row.commit);
            EXPECT_NEAR(row.stored(), row.typedValue, 1e-4);
        }
    }
    UseLocale(QLocale::system());
    EXPECT_TRUE(home.dialogs().messages().isEmpty()) << home.dialogs().messages().join('\n').toStdString();
}

// Every number box of the program and whether it holds a level (or dB),
// the one kind that takes "-": typed at the start and pasted over the text,
// once, and nothing typed in front of it. A text the one rule reads as no
// number ("5-", "--5", "1-3", and "1e-3", since the rule knows no exponent) is
// never what a box holds: typed, each key goes through the filter and a "-"
// that would not stand first is discarded (as the "e" is); pasted, the text
// is refused as a whole and the box keeps what it held.
TEST_F(KeyboardEntry, OnlyLevelBoxesTakeTheMinusSign)
{
    const auto emc = [](const char* name) {
        return [name] {
            Page(1, 2);
            return Control<QLineEdit>(EmcTestPage(), name);
        };
    };
    const auto editor = [](int sub, const char* name) {
        return [sub, name] {
            Grafik* g = Page(1, 3);
            QWidget* e = nullptr;
            if (sub == 0) {
                Control<QTabWidget>(g, "equTab")->setCurrentIndex(0);
                e = Control<QWidget>(g, "LossGainEditor");
                QTest::mouseClick(Control<QRadioButton>(e, "lgOption1_0"), Qt::LeftButton);  // an antenna has a distance
            } else {
                e = sub == 1 ? static_cast<QWidget*>(LimitLines(g)) : static_cast<QWidget*>(KnownBands(g));
            }
            return Control<QLineEdit>(e, name);
        };
    };
    // The boxes that only a "Sweep + Step" test uses.
    const auto emcSweep = [](const char* name) {
        return [name] {
            Page(1, 2);
            QTest::mouseClick(Control<QButtonGroup>(EmcTestPage(), "omode")->button(0), Qt::LeftButton);
            return Control<QLineEdit>(EmcTestPage(), name);
        };
    };
    const auto zoom = [](const char* name) {
        return [name] {
            Grafik* g = Page(1, 0);
            Control<QCheckBox>(g, "Check6")->setChecked(true);
            return Control<QLineEdit>(g, name);
        };
    };
    const struct {
        const char* caption;
        std::function<QLineEdit*()> open;
        bool level;
    } boxes[] = {
        {"centre frequency", [] { return Control<QLineEdit>(Page(0, 1), "measText1"); }, false},
        {"reference level", [] { return Control<QLineEdit>(Page(0, 1), "measText2"); }, true},
        {"tracking generator level",
         [] {
             Grafik* g = Page(0, 1);
             Hooks().setTrackingControlsEnabled(true);  // as connecting a model with a tracking generator does
             return Control<QLineEdit>(g, "tgText1");
         },
         true},
        {"EMC start frequency", emc("testText1"), false},
        {"EMC stop frequency", emc("testText2"), false},
        {"EMC reference level", emc("testText3"), true},
        {"EMC limit distance", emcSweep("testText4"), true},
        {"EMC sweep time", emcSweep("testText5"), false},
        {"EMC step width", emc("incwidth"), false},
        {"EMC step time", emc("steptime"), false},
        {"ambient distance", [] { return Control<QLineEdit>(Page(1, 2), "emcText1"); }, true},
        {"zoom start", zoom("Text2"), false},
        {"zoom span", zoom("Text4"), false},
        {"AutoStore interval", [] { ShowAutostoreWindow(); return Control<QLineEdit>(autost(), "Text1"); }, false},
        {"trigger level", [] { ShowToolbox(); return Control<QLineEdit>(setsingle(), "Text1"); }, true},
        {"Toolbox step", [] { ShowToolbox(); return Control<QLineEdit>(setsingle(), "Text2"); }, false},
        {"component frequency", editor(0, "LGText1"), false},
        {"component level", editor(0, "LGText2"), true},
        {"component distance", editor(0, "LGText3"), false},
        {"limit line frequency", editor(1, "limText1"), false},
        {"limit line level", editor(1, "limText2"), true},
        {"limit line distance", editor(1, "limText3"), false},
        {"known band bottom frequency", editor(3, "Text3_1"), false},
        {"known band top frequency", editor(3, "Text3_2"), false},
        {"known band max. level", editor(3, "Text3_3"), true},
        {"known band min. level", editor(3, "Text3_4"), true},
    };
    for (const auto& row : boxes) {
        SCOPED_TRACE(row.caption);
        QLineEdit* box = row.open();
        ASSERT_TRUE(box && box->isVisible() && box->isEnabled());
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QStringLiteral("12"));
        QTest::keyClick(box, Qt::Key_Home);
        QTest::keyClicks(box, QStringLiteral("-"));
        EXPECT_EQ(box->text(), row.level ? QStringLiteral("-12") : QStringLiteral("12")) << "typed";
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QApplication::clipboard()->setText(QStringLiteral("-3"));
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(box->text(), row.level ? QStringLiteral("-3") : QStringLiteral("12")) << "pasted";

        const struct {
            const char* typed;
            const char* level;     // what a level box then holds
            const char* unsigned_;  // and every other box
        } texts[] = {
            {"5-", "5", "5"}, {"--5", "-5", "5"}, {"1-3", "13", "13"}, {"1e-3", "13", "13"}, {"-5-", "-5", "5"},
        };
        for (const auto& t : texts) {
            SCOPED_TRACE(t.typed);
            box->setFocus();
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(box, QLatin1String(t.typed));
            EXPECT_EQ(box->text().toStdString(), row.level ? t.level : t.unsigned_) << "typed";
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(box, QStringLiteral("8"));
            QApplication::clipboard()->setText(QLatin1String(t.typed));
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            EXPECT_EQ(box->text().toStdString(), "8") << "pasted over the text";
            QTest::keyClick(box, Qt::Key_End);
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            EXPECT_EQ(box->text().toStdString(), "8") << "pasted after it";
        }
        // Nothing stands in front of the sign, typed or pasted; the sign
        // itself can be typed over.
        if (row.level) {
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(box, QStringLiteral("-12"));
            QTest::keyClick(box, Qt::Key_Home);
            QTest::keyClicks(box, QStringLiteral("3-"));
            QApplication::clipboard()->setText(QStringLiteral("4"));
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            EXPECT_EQ(box->text().toStdString(), "-12") << "in front of the sign";
            QTest::keyClick(box, Qt::Key_Right, Qt::ShiftModifier);
            QTest::keyClicks(box, QStringLiteral("-"));
            EXPECT_EQ(box->text().toStdString(), "-12") << "the sign typed over itself";
            QTest::keyClick(box, Qt::Key_Home);
            QTest::keyClick(box, Qt::Key_Right, Qt::ShiftModifier);
            QTest::keyClicks(box, QStringLiteral("3"));
            EXPECT_EQ(box->text().toStdString(), "312") << "a digit typed over the sign";
        }
    }
}

// The boxes that only Enter commits (not leaving them): the settings' centre,
// reference and tracking-generator levels, and the ambient distance. Left
// with a text typed and not committed, a box shows the value in use again,
// so what it shows is always what the analyzer and the evaluation take; the
// value itself stays. Leaving the window for another keeps the typing.
TEST_F(KeyboardEntry, ABoxLeftWithoutEnterShowsTheValueInUseAgain)
{
    const struct {
        const char* caption;
        std::function<QLineEdit*()> open;
        std::function<double()> inUse;
        const char* committed;  // a value the box commits with Enter first
        double value;
        const char* later;  // one typed, left aside, then committed
    } boxes[] = {
        {"centre frequency", [] { return Control<QLineEdit>(Page(0, 1), "measText1"); },
         [] { return double(G.analyzer.centerfreq); }, "123.5", 123.5, "66"},
        {"reference level", [] { return Control<QLineEdit>(Page(0, 1), "measText2"); },
         [] { return double(G.analyzer.reflevel + G.analyzer.unitoffset + G.analyzer.attenuator); }, "-40", -40, "-45"},
        {"tracking generator level",
         [] {
             Grafik* g = Page(0, 1);
             Hooks().setTrackingControlsEnabled(true);  // as connecting a model with a tracking generator does
             return Control<QLineEdit>(g, "tgText1");
         },
         [] { return double(G.analyzer.tglevel + G.analyzer.unitoffset); }, "-20", -20, "-10"},
        {"ambient distance", [] { return Control<QLineEdit>(Page(1, 2), "emcText1"); },
         [] { return double(G.ambient.ambidist); }, "7", 7, "66"},
    };
    for (const auto& row : boxes) {
        SCOPED_TRACE(row.caption);
        QLineEdit* box = row.open();
        ASSERT_TRUE(box && box->isVisible() && box->isEnabled());
        Retype(box, QLatin1String(row.committed), Qt::Key_Return);
        ASSERT_NEAR(row.inUse(), row.value, 1e-4);
        const QString shown = box->text();
        for (const char* typed : {"-", "", "1.2.3", "55"}) {
            SCOPED_TRACE(std::string("typed \"") + typed + "\"");
            box->setFocus();
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(box, Qt::Key_Delete);
            QTest::keyClicks(box, QLatin1String(typed));
            Press(box, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
            QCoreApplication::processEvents();
            ASSERT_FALSE(box->hasFocus()) << "Tab left the box";
            EXPECT_EQ(box->text().toStdString(), shown.toStdString());
            EXPECT_NEAR(row.inUse(), row.value, 1e-4);
        }
        // Another window of the desktop in front: the typing waits there.
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QLatin1String(row.later));
        QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(box, &away);
        EXPECT_EQ(box->text().toStdString(), row.later);
        QTest::keyClick(box, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_NEAR(row.inUse(), QByteArray(row.later).toDouble(), 1e-4) << "Enter still commits what was typed";
    }
}

QString TextOf(QWidget* w)
{
    if (auto* memo = qobject_cast<QPlainTextEdit*>(w))
        return memo->toPlainText();
    auto* line = qobject_cast<QLineEdit*>(w);
    return line ? line->text() : QString();
}

QString LimitMemo()
{
    QSqlQuery q(MainDb());
    return q.exec(QStringLiteral("select Memo from LimitHead where limitnr = 1")) && q.next() ? q.value(0).toString()
                                                                                        : QStringLiteral("?");
}

// The boxes that take their entry when the user leaves them, as Enter does,
// take nothing while a menu is opened over them and closed, nor while a
// notice comes in front for a moment (as a window manager gives it the
// keyboard): the typing stays and goes on, and Tab then takes it whole.
TEST_F(KeyboardEntry, ABoxTakesItsEntryOnlyWhenTheUserLeavesIt)
{
    const auto number = [](double v) { return QString::number(v, 'f', 3); };
    const struct {
        const char* caption;
        std::function<QWidget*()> open;
        std::function<QString()> stored;
        const char* typed[2];  // a menu, then a notice, between the two
        const char* taken;     // stored then
        const char* shown;
    } boxes[] = {
        {"AutoStore's \"Store every\"",
         [] {
             ShowAutostoreWindow();
             return Control<QWidget>(autost(), "Text1");
         },
         [] { return QString::number(G.autostore.autostoreInterval); }, {"3", "0"}, "30", " 30"},
        {"EMC start frequency", [] { Page(1, 2); return Control<QWidget>(EmcTestPage(), "testText1"); },
         [&] { return number(TestField("startfreq")); }, {"1", "2"}, "12.000", "12.000"},
        {"EMC stop frequency", [] { Page(1, 2); return Control<QWidget>(EmcTestPage(), "testText2"); },
         [&] { return number(TestField("stopfreq")); }, {"2", "5"}, "25.000", "25.000"},
        {"EMC step time", [] { Page(1, 2); return Control<QWidget>(EmcTestPage(), "steptime"); },
         [&] { return number(TestField("steptime")); }, {"1", "2"}, "12.000", "12"},
        {"known band name", [] { return Control<QWidget>(KnownBands(Page(1, 3)), "Text3_0"); },
         [] {
             KnownSignalsEditor* e = Control<KnownSignalsEditor>(Forms().grafik, "KnownSignalsEditor");
             QSqlQuery q(MainDb());
             q.prepare(QStringLiteral("select signal from knownsignals where rowid = ?"));
             q.addBindValue(e->known().currentRowid());
             return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("?");
         },
         {"Band ", "7"}, "Band 7", "Band 7"},
        {"known band bottom frequency", [] { return Control<QWidget>(KnownBands(Page(1, 3)), "Text3_1"); },
         [&] {
             KnownSignalsEditor* e = Control<KnownSignalsEditor>(Forms().grafik, "KnownSignalsEditor");
             return number(KnownField(e->known().currentRowid(), "startfreq"));
         },
         {"1", "2"}, "12.000", "12.000"},
        {"headline",
         [] {
             OpenPrinterSettings();
             return Control<QWidget>(PrinterSettingsWindow::instance(), "Text1");
         },
         [] { return G.print.headline.trimmed(); }, {"Run ", "7"}, "Run 7", "Run 7"},
        {"zoom start",
         [] {
             Grafik* g = Page(1, 0);
             if (!Control<QCheckBox>(g, "Check6")->isChecked())
                 QTest::mouseClick(Control<QCheckBox>(g, "Check6"), Qt::LeftButton, {}, QPoint(5, 5));
             return Control<QWidget>(g, "Text2");
         },
         [&] { return number(G.scale.zoomStart); }, {"1", "2"}, "12.000", "12.000"},
        {"limit line distance", [] { return Control<QWidget>(LimitLines(Page(1, 3)), "limText3"); },
         [&] { return number(LimitDistance()); }, {"1", "2"}, "12.000", "12"},
        {"limit line memo", [] { return Control<QWidget>(LimitLines(Page(1, 3)), "limText4"); },
         [] { return LimitMemo(); }, {"Mast ", "B"}, "Mast B", "Mast B"},
    };
    mdi->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mdi.get()));
    const auto restore = qScopeGuard([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* notice = qobject_cast<QMessageBox*>(w))
                notice->close();
        SetDialogs(&home.dialogs());
    });
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.caption);
        QWidget* box = b.open();
        ASSERT_TRUE(box && box->isVisible() && box->isEnabled());
        box->setFocus(Qt::TabFocusReason);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        const QString before = b.stored();
        QTest::keyClicks(box, QLatin1String(b.typed[0]));
        // A menu opened by its keys, and closed.
        QTest::keyClick(mdi->windowHandle(), Qt::Key_M, Qt::AltModifier);
        ASSERT_TRUE(QApplication::activePopupWidget()) << "the menu opened";
        for (int i = 0; i < 3 && !box->hasFocus(); ++i) {
            QWidget* f = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : QApplication::focusWidget();
            ASSERT_TRUE(f);
            QTest::keyClick(f, Qt::Key_Escape);
        }
        ASSERT_TRUE(box->hasFocus()) << "Escape gave the focus back";
        EXPECT_EQ(TextOf(box).toStdString(), b.typed[0]) << "after the menu";
        EXPECT_EQ(b.stored().toStdString(), before.toStdString()) << "taken when the menu opened";
        // A notice a window manager brings in front with the keyboard, and
        // the user back in the main window.
        SetDialogs(nullptr);
        dialogs().notify(QStringLiteral("Auto Save"), QStringLiteral("Bad Filename"));
        QMessageBox* notice = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<QMessageBox*>(w); m && m->isVisible())
                notice = m;
        ASSERT_TRUE(notice);
        QCoreApplication::processEvents();
        notice->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(notice)) << "the notice had the keyboard";
        mdi->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(mdi.get()));
        SetDialogs(&home.dialogs());
        ASSERT_TRUE(box->hasFocus()) << "back in the box";
        EXPECT_EQ(TextOf(box).toStdString(), b.typed[0]) << "after the notice";
        EXPECT_EQ(b.stored().toStdString(), before.toStdString()) << "taken when the notice came";
        QTest::keyClicks(box, QLatin1String(b.typed[1]));
        Press(box, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
        QCoreApplication::processEvents();
        EXPECT_FALSE(box->hasFocus()) << "Tab left the box";
        EXPECT_EQ(b.stored().toStdString(), b.taken);
        EXPECT_EQ(TextOf(box).toStdString(), b.shown);
        notice->close();
    }
    EXPECT_TRUE(home.dialogs().messages().isEmpty()) << home.dialogs().messages().join('\n').toStdString();
}

// A window closed over a box that takes its entry when left (Escape, or its
// frame's Ctrl+F4) puts the typing away as the program's close does: it
// takes nothing of it. Opened again, the box shows what is stored.
TEST_F(KeyboardEntry, AWindowClosedOverABoxTakesNothingOfItsTyping)
{
    const auto number = [](double v) { return QString::number(v, 'f', 3); };
    const auto row = [](const char* table, const char* field, qint64 rowid) {
        QSqlQuery q(MainDb());
        q.prepare(QStringLiteral("select \"%1\" from %2 where rowid = ?").arg(QLatin1String(field), QLatin1String(table)));
        q.addBindValue(rowid);
        return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("?");
    };
    qint64 rowid = -1;  // of the record the box shows
    const struct {
        const char* caption;
        std::function<QWidget*()> open;
        std::function<QString()> stored;
        Qt::Key close;  // with Ctrl: the frame's own key
        const char* typed;
    } boxes[] = {
        {"AutoStore's \"Store every\"",
         [] {
             ShowAutostoreWindow();
             return Control<QWidget>(autost(), "Text1");
         },
         [] { return QString::number(G.autostore.autostoreInterval); }, Qt::Key_Escape, "4"},
        {"headline",
         [] {
             OpenPrinterSettings();
             return Control<QWidget>(PrinterSettingsWindow::instance(), "Text1");
         },
         [] { return G.print.headline.trimmed(); }, Qt::Key_Escape, "Run 7"},
        {"EMC start frequency",
         [&] {
             Page(1, 2);
             rowid = TestViews().testData1.currentRowid();
             return Control<QWidget>(EmcTestPage(), "testText1");
         },
         [&] { return row("test", "startfreq", rowid); }, Qt::Key_F4, "12"},
        {"known band name",
         [&] {
             KnownSignalsEditor* e = KnownBands(Page(1, 3));
             rowid = e->known().currentRowid();
             return Control<QWidget>(e, "Text3_0");
         },
         [&] { return row("knownsignals", "signal", rowid); }, Qt::Key_F4, "Band 7"},
        {"limit line distance", [] { return Control<QWidget>(LimitLines(Page(1, 3)), "limText3"); },
         [&] { return number(LimitDistance()); }, Qt::Key_F4, "12"},
        {"zoom start",
         [] {
             Grafik* g = Page(1, 0);
             if (!Control<QCheckBox>(g, "Check6")->isChecked())
                 QTest::mouseClick(Control<QCheckBox>(g, "Check6"), Qt::LeftButton, {}, QPoint(5, 5));
             return Control<QWidget>(g, "Text2");
         },
         [&] { return number(G.scale.zoomStart); }, Qt::Key_F4, "12"},
    };
    mdi->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mdi.get()));
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.caption);
        QPointer<QWidget> box = b.open();
        ASSERT_TRUE(box && box->isVisible() && box->isEnabled());
        box->setFocus(Qt::TabFocusReason);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        const QString before = b.stored();
        QTest::keyClicks(box, QLatin1String(b.typed));
        QTest::keyClick(box, b.close, b.close == Qt::Key_Escape ? Qt::NoModifier : Qt::ControlModifier);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        ASSERT_FALSE(box && box->isVisible()) << "the window closed";
        EXPECT_EQ(b.stored().toStdString(), before.toStdString());
        box = b.open();
        ASSERT_TRUE(box);
        EXPECT_NE(TextOf(box).trimmed().toStdString(), b.typed) << "opened again";
    }
    EXPECT_TRUE(home.dialogs().messages().isEmpty()) << home.dialogs().messages().join('\n').toStdString();
}

// Names and notes are free text: a "." or "," typed or pasted stays what it
// is, whatever the program's separator.
TEST_F(KeyboardEntry, FreeTextBoxesKeepPointsAndCommas)
{
    const QString text = QStringLiteral("UKW. Siehe Dok, 1.5 oder 2,5");
    const struct {
        const char* caption;
        std::function<QWidget*()> open;
    } boxes[] = {
        {"known band name", [] { return Control<QWidget>(KnownBands(Page(1, 3)), "Text3_0"); }},
        {"known band notes", [] { return Control<QWidget>(KnownBands(Page(1, 3)), "Text3_5"); }},
        {"EMC test memo", [] { Page(1, 2); return Control<QWidget>(EmcTestPage(), "Text1"); }},
        {"limit line memo", [] { return Control<QWidget>(LimitLines(Page(1, 3)), "limText4"); }},
    };
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
        UseLocale(locale);
        for (const auto& row : boxes) {
            SCOPED_TRACE(std::string(row.caption) + ", separator " + char(G.ui.decimalSeparator));
            QWidget* box = row.open();
            ASSERT_TRUE(box && box->isVisible() && box->isEnabled());
            box->setFocus();
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(box, text);
            EXPECT_EQ(TextOf(box), text) << "typed";
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QApplication::clipboard()->setText(text);
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            EXPECT_EQ(TextOf(box), text) << "pasted";
        }
    }
    UseLocale(QLocale::system());
}

// Pastes by the box's own menu and the middle button (the selection, where
// the desktop has one) follow the same rule as Ctrl+V and Shift+Insert.
TEST_F(KeyboardEntry, EveryRoadOfAPasteFollowsTheOneRule)
{
    enum Road { CtrlV, ShiftInsert, BoxMenu, MiddleButton };
    const bool selection = QApplication::clipboard()->supportsSelection();
    auto paste = [selection](QLineEdit* box, Road road, const QString& text) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QApplication::clipboard()->setText(text);
        switch (road) {
        case CtrlV:
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            break;
        case ShiftInsert:
            QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier);
            break;
        case BoxMenu: {
            // The menu runs its own loop: its "Paste" is pressed from there,
            // and a menu that never shows is closed so the test goes on.
            bool pressed = false;
            QObject scope;  // ends the timer below here, should no menu run it
            QTimer::singleShot(0, &scope, [&pressed] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                QAction* item = nullptr;
                for (QAction* a : menu ? menu->actions() : QList<QAction*>())
                    if (a->text().startsWith(QLineEdit::tr("&Paste")))
                        item = a;
                if (item && item->isEnabled()) {
                    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(item).center());
                    pressed = true;
                }
                if (QApplication::activePopupWidget())
                    QApplication::activePopupWidget()->close();
            });
            const QPoint at(4, box->height() / 2);
            QContextMenuEvent menu(QContextMenuEvent::Mouse, at, box->mapToGlobal(at));
            QApplication::sendEvent(box, &menu);
            EXPECT_TRUE(pressed) << "the box's menu offers an enabled Paste";
            break;
        }
        case MiddleButton:
            if (selection)
                QApplication::clipboard()->setText(text, QClipboard::Selection);
            QTest::mouseClick(box, Qt::MiddleButton, Qt::NoModifier, QPoint(4, box->height() / 2));
            break;
        }
    };
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
        UseLocale(locale);
        QLineEdit* box = Control<QLineEdit>(Page(0, 1), "measText1");
        for (Road road : {CtrlV, ShiftInsert, BoxMenu, MiddleButton}) {
            SCOPED_TRACE(std::to_string(int(road)) + ", separator " + char(G.ui.decimalSeparator));
            Retype(box, QStringLiteral("100"), Qt::Key_Return);
            const QString shown = box->text();
            paste(box, road, Marks("1O000"));
            EXPECT_EQ(box->text(), shown) << "refused";
            paste(box, road, Marks("12S5"));
            Commit(box, Qt::Key_Return);
            // Without a selection the middle button pastes nothing, not even
            // the clipboard's number.
            EXPECT_NEAR(G.analyzer.centerfreq, road == MiddleButton && !selection ? 100.0 : 12.5, 1e-4);
        }
    }
    UseLocale(QLocale::system());
}

}  // namespace
