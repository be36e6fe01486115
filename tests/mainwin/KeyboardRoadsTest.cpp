// The program with the keyboard alone: Tab leaves the point grids, a window
// opened from a menu takes the focus and Escape closes it as its close box
// does, and the control with the focus is always in view.
#include "GrafikControls.h"
#include "OfflineMainWindow.h"
#include "TestHome.h"
#include "core/ChildWindow.h"
#include "core/DefinitionsDb.h"
#include "core/Hooks.h"
#include "core/State.h"
#include "display/Display.h"
#include "display/ui/Picture.h"
#include "mainwin/FormRefs.h"
#include "mainwin/Grafik.h"
#include "mainwin/ModeSwitch.h"
#include "mainwin/AboutWindow.h"
#include "HeardEvents.h"
#include "platform/FocusTelling.h"
#include "mainwin/ColorDefinition.h"
#include "files/Autostore.h"
#include "files/ui/AutostoreWindow.h"
#include "files/ui/SettingSetDialogs.h"
#include "link/ui/PortDialog.h"
#include "link/ui/Toolbox.h"
#include "preview/ui/NotesWindow.h"
#include "preview/ui/PrintWindows.h"
#include "preview/ui/Windows.h"
#include "tables/ui/Tables.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTabBar>
#include <QAccessible>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

class KeyboardRoads : public ::testing::Test {
protected:
    void SetUp() override
    {
        mdi = StartOfflineMainWindow(true);
        ASSERT_TRUE(mdi);
        mdi->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(mdi.get()));
        home.dialogs().clear();
    }
    void TearDown() override { CloseMainWindow(mdi); }
    QMdiArea* area() const { return Control<QMdiArea>(mdi.get(), "mdiArea"); }
    // The open window of the area with that title, or nullptr.
    QWidget* window(const QString& title) const
    {
        for (QMdiSubWindow* s : area()->subWindowList())
            if (s->widget() && s->widget()->windowTitle() == title && s->isVisible())
                return s->widget();
        return nullptr;
    }
    static void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget* f = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : QApplication::focusWidget();
        ASSERT_TRUE(f) << "nothing has the focus";
        QTest::keyClick(f, key, mods);
    }

    TestHome home;
    std::unique_ptr<MDI> mdi;
};

// Tab and Shift+Tab leave every point grid; the arrows move within it.
TEST_F(KeyboardRoads, TabLeavesThePointGrids)
{
    Grafik* g = grafik();
    Control<QTabWidget>(g, "grtab")->setCurrentIndex(3);
    const struct {
        int page;
        const char* grid;
    } grids[] = {{0, "LGGrid1"}, {1, "limGrid1"}, {3, "DBGrid1"}};
    for (const auto& row : grids) {
        SCOPED_TRACE(row.grid);
        Control<QTabWidget>(g, "equTab")->setCurrentIndex(row.page);
        auto* grid = Control<QTableWidget>(g, row.grid);
        grid->setFocus(Qt::TabFocusReason);
        grid->setCurrentCell(0, 0);
        if (grid->rowCount() > 1) {  // the template has no loss/gain component
            press(Qt::Key_Down);
            EXPECT_EQ(grid->currentRow(), 1) << "the arrows move within the grid";
        }
        press(Qt::Key_Tab);
        EXPECT_FALSE(grid->hasFocus()) << "Tab leaves the grid";
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_TRUE(grid->hasFocus()) << "Shift+Tab comes back";
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_FALSE(grid->hasFocus()) << "Shift+Tab leaves it the other way";
    }
}

// Tab follows the eye on "Settings-Normal", "Settings-EMC", the workplace
// configuration and limit definition pages, in the toolbox and the port
// dialog: top to bottom, each row from the left, the test chosen at the top
// of its page first, the frames and the view boxes column by column as they
// stand, and the choosers before the buttons below them. Shift+Tab walks the
// same way back.
TEST_F(KeyboardRoads, TabFollowsTheEye)
{
    Grafik* g = grafik();
    auto* tabs = Control<QTabWidget>(g, "grtab");
    // A control as the walk names it: its object name, or its group's and
    // its caption for an option. An option group is one stop, at the option
    // that had the focus last (at first the group's first), as Qt has it;
    // the arrows move within the group.
    const auto id = [](QWidget* w) -> std::string {
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->group() && !b->group()->objectName().isEmpty())
            return b->group()->objectName().toStdString() + ":" + b->text().toStdString();
        return w->objectName().toStdString();
    };
    // The control a walk's name stands for.
    const auto control = [](QWidget* page, const std::string& name) -> QWidget* {
        const QString n = QString::fromStdString(name);
        if (!n.contains(QLatin1Char(':')))
            return Control<QWidget>(page, n);
        for (QAbstractButton* b : Control<QButtonGroup>(page, n.section(QLatin1Char(':'), 0, 0))->buttons())
            if (b->text() == n.section(QLatin1Char(':'), 1))
                return b;
        throw std::runtime_error("no option " + name);
    };
    const struct {
        const char* page;
        std::function<QWidget*()> open;
        std::vector<std::string> order;
    } pages[] = {
        // Column by column as the frames stand; in each frame from the top,
        // a limit's chooser before its view tick.
        {"Settings-Normal",
         [&] {
             tabs->setCurrentIndex(1);
             // As an analyzer with a tracking generator has them.
             Hooks().setTrackingControlsEnabled(true);
             return tabs->currentWidget();
         },
         {"ospan:1000 MHz", "obw:1000 kHz", "oatt:0   dB", "CVideo", "db", "measText1", "measText2", "DBmeasur1",
          "DBmeasur2", "cCorrection", "detecDBCombo1", "detecCheck5", "detecDBCombo2", "detecCheck6", "odet:Sample",
          "detecCommand1", "detecCheck7", "omemb:Memory Off", "detecCheck1", "detecCheck2", "detecCheck3", "cset",
          "detecCommand2", "detecCommand3", "ctrack", "tgText1"}},
        {"Settings-EMC",
         [&] {
             SwitchToEmcMode();
             tabs->setCurrentIndex(2);
             // The radiated test, whose every field is in use.
             auto* test = Control<QComboBox>(g, "testDBCombo1");
             test->setFocus(Qt::TabFocusReason);
             press(Qt::Key_Down);
             EXPECT_EQ(test->currentText().toStdString(), "Radiated 30 - 1000 MHz");
             return tabs->currentWidget();
         },
         {"testDBCombo1", "Text1", "emcCheck3", "emcCheck2", "emcCheck1", "emcCheck4", "emcCheck8", "emcCheck7",
          "emcText1", "emcCheck5", "emcCheck6", "New3", "Delete3", "testDBCombo2", "testCommand3", "testDBCombo5",
          "testDBCombo3", "testCommand2", "oactive:Active", "testDBCombo4", "testCommand1", "testText1",
          "testText2", "testText3", "testText4", "testText5", "incwidth", "steptime", "omode:Sweep + Step",
          "testCheck4", "rbw:1000kHz", "att:0 dB", "detect:Peak", "testCheck1", "testCheck2", "testCheck3"}},
        {"Workplace configuration",
         [&] {
             tabs->setCurrentIndex(3);
             Control<QTabWidget>(g, "equTab")->setCurrentIndex(2);
             return Control<QTabWidget>(g, "equTab")->currentWidget();
         },
         {"conDBCombo1", "conDBCombo6", "conDBCombo5", "conDBCombo4", "conDBCombo3", "conDBCombo2", "New2",
          "Delete2"}},
        // The distance stands below "Radiated", which enables it.
        {"Limit definition",
         [&] {
             Control<QTabWidget>(g, "equTab")->setCurrentIndex(1);
             QWidget* page = Control<QTabWidget>(g, "equTab")->currentWidget();
             auto* radiated = Control<QCheckBox>(page, "limCheck1");
             if (!radiated->isChecked())
                 QTest::mouseClick(radiated, Qt::LeftButton, {}, QPoint(8, radiated->height() / 2));
             EXPECT_TRUE(Control<QLineEdit>(page, "limText3")->isEnabled());
             return page;
         },
         {"limDBCombo1", "limDBCombo2", "limText1", "limText2", "limGrid1", "limCheck1", "limText3", "limCheck2",
          "limText4", "limText5", "limText6", "New1", "Delete1"}},
        // Windows: Tab goes round within them.
        {"Toolbox",
         [&] {
             ShowToolbox();
             return static_cast<QWidget*>(setsingle());
         },
         {"Text1", "Command1", "Command2", "Command3", "Check1", "Command4", "Text2", "Command5"}},
        {"Serial port setup",
         [&] {
             auto* d = new PortDialog(mdi.get());
             ConnectPortDialog(d);
             d->setAttribute(Qt::WA_DeleteOnClose);
             d->show();
             d->activateWindow();
             EXPECT_TRUE(QTest::qWaitForWindowActive(d));
             return static_cast<QWidget*>(d);
         },
         {"port1", "baud1", "Command1", "cbabbruch", "cbok"}},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.page);
        QWidget* page = p.open();
        QCoreApplication::processEvents();
        QWidget* first = control(page, p.order.front());
        QWidget* last = control(page, p.order.back());
        first->setFocus(Qt::TabFocusReason);
        std::vector<std::string> walked{id(first)};
        for (size_t i = 1; i < p.order.size() + 1; ++i) {
            press(Qt::Key_Tab);
            QWidget* f = QApplication::focusWidget();
            if (!page->isAncestorOf(f) || f == first)
                break;
            walked.push_back(id(f));
        }
        EXPECT_EQ(walked, p.order);
        // Shift+Tab walks the same stops back.
        std::vector<std::string> back{walked.back()};
        last->setFocus(Qt::BacktabFocusReason);
        for (size_t i = 1; i < p.order.size() + 1; ++i) {
            press(Qt::Key_Backtab, Qt::ShiftModifier);
            QWidget* f = QApplication::focusWidget();
            if (!page->isAncestorOf(f) || f == last)
                break;
            back.insert(back.begin(), id(f));
        }
        EXPECT_EQ(back, p.order);
    }
}

// The memo boxes of the editors let Tab and Shift+Tab move on, as every
// other box does, and the memo stored when the user goes on holds what was
// typed, without tab characters.
TEST_F(KeyboardRoads, TabMovesOnFromTheMemoBoxes)
{
    ASSERT_TRUE(QSqlQuery(MainDb()).exec(
        QStringLiteral("insert into loshead (losnr, LosName, lostyp, Distance) values (7, 'Horn', 0, 3)")));
    Grafik* g = grafik();
    Control<QTabWidget>(g, "grtab")->setCurrentIndex(3);
    const auto stored = [](const QString& sql, const QString& name) {
        QSqlQuery q(MainDb());
        q.prepare(sql);
        q.addBindValue(name);
        return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("(no row)");
    };
    const struct {
        int page;
        const char* memo;
        const char* chooser;  // shows the record the memo belongs to
        const char* field;    // of that record, found by its name
        bool storedByEnter;   // the known bands' notes are stored by Enter
    } memos[] = {
        {0, "LGText4", "LGDBCombo1", "select Memo from loshead where LosName = ?", false},
        {1, "limText4", "limDBCombo1", "select Memo from LimitHead where LimitName = ?", false},
        {3, "Text3_5", "Text3_0", "select memo from knownsignals where signal = ?", true},
    };
    for (const auto& row : memos) {
        SCOPED_TRACE(row.memo);
        Control<QTabWidget>(g, "equTab")->setCurrentIndex(row.page);
        QCoreApplication::processEvents();
        auto* memo = Control<QPlainTextEdit>(g, row.memo);
        QWidget* chooser = Control<QWidget>(g, row.chooser);
        const QString name = qobject_cast<QComboBox*>(chooser) ? static_cast<QComboBox*>(chooser)->currentText()
                                                                : static_cast<QLineEdit*>(chooser)->text();
        ASSERT_FALSE(name.isEmpty()) << "a record is shown";
        memo->setFocus(Qt::TabFocusReason);
        press(Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(memo, QStringLiteral("Average 150 kHz to 30 MHz"));
        press(Qt::Key_Tab);
        EXPECT_FALSE(memo->hasFocus()) << "Tab moves on";
        EXPECT_TRUE(g->isAncestorOf(QApplication::focusWidget()));
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_TRUE(memo->hasFocus()) << "Shift+Tab comes back";
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_FALSE(memo->hasFocus()) << "Shift+Tab leaves it the other way";
        EXPECT_EQ(memo->toPlainText().toStdString(), "Average 150 kHz to 30 MHz");
        if (row.storedByEnter) {
            memo->setFocus(Qt::TabFocusReason);
            memo->moveCursor(QTextCursor::End);
            press(Qt::Key_Return);
        }
        EXPECT_EQ(stored(QLatin1String(row.field), name).toStdString(), "Average 150 kHz to 30 MHz");
    }
}

// The notes box and the question form's box let Tab and Shift+Tab move on
// as the editors' memos do: no tab character goes into the notes.
TEST_F(KeyboardRoads, TabMovesOnFromTheNotesBox)
{
    const struct {
        const char* form;
        std::function<void()> open;
    } forms[] = {
        {"Notes", [] { OpenNotes(); }},
        {"fax question", [] { OpenFaxSupport(); }},
        {"e-mail question",
         [this] {
             home.dialogs().messageAnswers.push_back(MsgResult::Yes);  // "an e-mail client on your PC?"
             OpenMailSupport();
         }},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.form);
        f.open();
        QCoreApplication::processEvents();
        ASSERT_TRUE(NotesWindow::instance());
        auto* box = Control<QPlainTextEdit>(NotesWindow::instance(), "Text1");
        box->setFocus(Qt::TabFocusReason);
        box->moveCursor(QTextCursor::End);
        QTest::keyClicks(box, QStringLiteral("EUT 7"));
        press(Qt::Key_Tab);
        EXPECT_FALSE(box->hasFocus()) << "Tab moves on";
        EXPECT_TRUE(NotesWindow::instance()->isAncestorOf(QApplication::focusWidget()));
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_TRUE(box->hasFocus()) << "Shift+Tab comes back";
        EXPECT_FALSE(box->toPlainText().contains(QLatin1Char('\t')));
        EXPECT_TRUE(box->toPlainText().endsWith(QLatin1String("EUT 7")));
        // At its length limit the box takes no more characters, but Tab still moves on.
        box->setPlainText(QString(801, QLatin1Char('x')));
        box->moveCursor(QTextCursor::End);
        press(Qt::Key_Tab);
        EXPECT_FALSE(box->hasFocus()) << "Tab moves on from full notes";
        delete NotesWindow::instance();
        QCoreApplication::processEvents();
    }
}

// A window opened from a menu with the keys takes the focus, and Escape
// closes it as its close box does (its unload runs, no frame stays).
TEST_F(KeyboardRoads, AWindowOpenedFromAMenuTakesTheFocusAndEscapeClosesIt)
{
    grafik()->setFocus();
    const struct {
        const char* title;
        std::vector<Qt::Key> keys;  // after Alt and the menu's letter
        Qt::Key menu;
    } windows[] = {
        {"Printer settings", {Qt::Key_P}, Qt::Key_D},
        {"Load settings", {Qt::Key_L, Qt::Key_S}, Qt::Key_D},
        {"Save settings", {Qt::Key_S, Qt::Key_S}, Qt::Key_D},
        {"Color-Definition", {Qt::Key_D}, Qt::Key_S},
        {"AutoStore", {Qt::Key_A}, Qt::Key_M},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.title);
        const QString title = QLatin1String(w.title);
        QWidget* before = QApplication::focusWidget();
        press(w.menu, Qt::AltModifier);
        ASSERT_TRUE(QApplication::activePopupWidget()) << "the menu opens";
        for (Qt::Key k : w.keys)
            press(k);
        QWidget* opened = window(title);
        ASSERT_TRUE(opened);
        ASSERT_TRUE(QTest::qWaitFor([&] { return opened->isAncestorOf(QApplication::focusWidget()); }, 2000));
        EXPECT_NE(QApplication::focusWidget(), before);
        if (const QString shots = qEnvironmentVariable("RK720N_SHOTS"); !shots.isEmpty())
            mdi->grab().save(QStringLiteral("%1/opened %2.png").arg(shots, title));
        QPointer<QWidget> frame = ChildFrame(opened);
        press(Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(window(title)) << "Escape closes the window";
        EXPECT_TRUE(!frame || !frame->isVisible()) << "and its frame";
        if (title == QLatin1String("Printer settings")) {
            EXPECT_FALSE(window(QStringLiteral("Print Preview"))) << "its unload closes the preview";
        }
        grafik()->setFocus();
    }
    // The measurement window is the program's own and stays.
    QPointer<QWidget> frame = ChildFrame(grafik());
    Control<QAbstractButton>(grafik(), "Check1")->setFocus();
    press(Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame && frame->isVisible());
}

// The windows that make a new test or configuration, opened by their
// "New/Copy" with the keys, close with Escape from each of their controls,
// the lists the copy chooses from included, as every other window does.
TEST_F(KeyboardRoads, EscapeClosesANewCopyWindowFromEachOfItsControls)
{
    const struct {
        const char* title;
        int tab, sub;  // of "grtab" and "equTab" (-1: none)
        const char* button;
    } windows[] = {{"New / Copy Test", 2, -1, "New3"}, {"New / Copy Configuration", 3, 2, "New2"}};
    SwitchToEmcMode();
    for (const auto& w : windows) {
        const QString title = QLatin1String(w.title);
        Control<QTabWidget>(grafik(), "grtab")->setCurrentIndex(w.tab);
        if (w.sub >= 0)
            Control<QTabWidget>(grafik(), "equTab")->setCurrentIndex(w.sub);
        for (const char* control : {"Text1", "Command1", "DBCombo1", "Command2", "DBCombo2"}) {
            SCOPED_TRACE(std::string(w.title) + ", " + control);
            Control<QPushButton>(grafik(), w.button)->setFocus(Qt::TabFocusReason);
            press(Qt::Key_Space);
            QWidget* opened = window(title);
            ASSERT_TRUE(opened);
            Control<QWidget>(opened, control)->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(QTest::qWaitFor([&] { return opened->isAncestorOf(QApplication::focusWidget()); }, 2000));
            QPointer<QWidget> frame = ChildFrame(opened);
            press(Qt::Key_Escape);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_FALSE(window(title)) << "Escape closes the window";
            EXPECT_TRUE(!frame || !frame->isVisible()) << "and its frame";
            if (QWidget* still = window(title))
                ChildFrame(still)->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

// Alt and a letter belong first to the window the user works in: in the
// AutoStore window Alt+S presses "&Start" (as a screen reader is told), not
// the main window's "&Settings" menu, which the same keys still open from a
// window without that letter.
TEST_F(KeyboardRoads, AltAndALetterPressTheButtonOfTheWindowInFront)
{
    grafik()->setFocus();
    press(Qt::Key_M, Qt::AltModifier);
    press(Qt::Key_A);  // "&Autostore"
    QWidget* autostore = window(QStringLiteral("AutoStore"));
    ASSERT_TRUE(autostore);
    ASSERT_TRUE(QTest::qWaitFor([&] { return autostore->isAncestorOf(QApplication::focusWidget()); }, 2000));
    auto* start = Control<QPushButton>(autostore, "Command2");
    ASSERT_EQ(start->text().toStdString(), "&Start");
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(start);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->text(QAccessible::Accelerator).toStdString(), "Alt+S");
    ASSERT_EQ(G.autostore.autostoreOn, 0);

    press(Qt::Key_S, Qt::AltModifier);
    EXPECT_FALSE(QApplication::activePopupWidget()) << "no menu opens";
    EXPECT_TRUE(QTest::qWaitFor([&] { return G.autostore.autostoreOn == 1; }, 2000)) << "\"&Start\" was pressed";
    EXPECT_EQ(start->text().toStdString(), "Pause");

    // From the measurement window the letter is the menu's.
    Control<QAbstractButton>(grafik(), "Check1")->setFocus();
    press(Qt::Key_S, Qt::AltModifier);
    ASSERT_TRUE(QApplication::activePopupWidget()) << "the Settings menu opens";
    EXPECT_EQ(QApplication::activePopupWidget()->objectName().toStdString(), "settings");
    press(Qt::Key_Escape);
    EXPECT_EQ(G.autostore.autostoreOn, 1);
}

// With the main window lower than the measurement window needs in EMC mode,
// every control the Tab key reaches in it is scrolled into the area's view.
TEST_F(KeyboardRoads, TheFocusedControlIsAlwaysInView)
{
    mdi->resize(1024, 330);  // lower than the chart's page needs, its side panel in two columns
    SwitchToEmcMode();
    QCoreApplication::processEvents();
    Grafik* g = grafik();
    QWidget* viewport = area()->viewport();
    ASSERT_TRUE(area()->verticalScrollBar()->isVisible()) << "the window is taller than the area";
    QWidget* first = Control<QAbstractButton>(g, "Check1");
    first->setFocus(Qt::TabFocusReason);
    bool reachedBelow = false;
    for (int i = 0; i < 200; ++i) {
        QWidget* f = QApplication::focusWidget();
        ASSERT_TRUE(f);
        if (i > 0 && f == first)
            break;
        if (g->isAncestorOf(f)) {
            const QRect r(f->mapTo(viewport, QPoint(0, 0)), f->size());
            EXPECT_TRUE(viewport->rect().contains(r))
                << f->objectName().toStdString() << " " << f->metaObject()->className() << " at " << r.x() << ","
                << r.y() << " " << r.width() << "x" << r.height();
            if (Control<QWidget>(g, "Frame1")->isAncestorOf(f))
                reachedBelow = true;
        }
        press(Qt::Key_Tab);
    }
    EXPECT_TRUE(reachedBelow) << "the walk reached the view options under the tabs";
}

// Windows that open at the area's right edge stay clear of the scroll bar.
TEST_F(KeyboardRoads, WindowsOpenInsideTheAreaTheScrollBarsLeave)
{
    mdi->resize(1024, 600);
    QCoreApplication::processEvents();
    const struct {
        const char* title;
        std::function<void()> open;
    } windows[] = {
        {"AutoStore", [] { ShowAutostoreWindow(); }},
        {"About/Support", [] { ShowAboutWindow(); }},
        {"Color-Definition", [] { ShowColorDefinition(); }},
        {"Save settings", [] { ShowSaveSettingsDialog(); }},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.title);
        w.open();
        QCoreApplication::processEvents();
        QWidget* opened = window(QLatin1String(w.title));
        ASSERT_TRUE(opened);
        QWidget* frame = ChildFrame(opened);
        const QRect vp = area()->viewport()->rect();
        EXPECT_LE(frame->geometry().right(), vp.right()) << "viewport " << vp.width() << " frame " << frame->x() << "+" << frame->width();
        EXPECT_LE(frame->geometry().bottom(), std::max(vp.bottom(), frame->height()));
        CloseChildWindow(opened);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The accessibility interface reports the area's scroll bars as they are
// drawn: a drawn bar with its place and size, a hidden one not at all.
TEST_F(KeyboardRoads, TheAreasScrollBarsAreReportedAsDrawn)
{
    for (const QSize size : {QSize(1024, 330), QSize(1600, 1200)}) {
        SCOPED_TRACE(size.height());
        mdi->resize(size);
        QCoreApplication::processEvents();
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(area());
        ASSERT_TRUE(a);
        std::vector<QScrollBar*> reported;
        for (int i = 0; i < a->childCount(); ++i) {
            QAccessibleInterface* c = a->child(i);
            ASSERT_TRUE(c);
            EXPECT_EQ(a->indexOfChild(c), i);
            if (c->role() != QAccessible::ScrollBar)
                continue;
            auto* bar = qobject_cast<QScrollBar*>(c->object());
            ASSERT_TRUE(bar);
            reported.push_back(bar);
            EXPECT_FALSE(c->state().invisible);
            EXPECT_EQ(c->rect(), QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size()));
            EXPECT_GT(c->rect().width() * c->rect().height(), 0);
        }
        std::vector<QScrollBar*> drawn;
        for (QScrollBar* bar : {area()->horizontalScrollBar(), area()->verticalScrollBar()})
            if (bar->isVisible())
                drawn.push_back(bar);
        EXPECT_EQ(reported, drawn);
        if (size.height() == 330) {
            EXPECT_FALSE(drawn.empty()) << "the small area scrolls";
        }
    }
}

// The workplace configuration page with the keys: the arrows show another
// configuration, a letter stores the component that begins with it.
TEST_F(KeyboardRoads, ConfigurationChoosersTakeTheKeys)
{
    const auto sql = [](const char* text) { ASSERT_TRUE(QSqlQuery(MainDb()).exec(QLatin1String(text))) << text; };
    sql("insert into loshead (losnr, LosName, lostyp, Distance) values (7, 'Horn', 0, 3)");
    sql("insert into loshead (losnr, LosName, lostyp, Distance) values (8, 'Cable', 1, 0)");
    sql("insert into config (ConfigName, DeviceA, DeviceB, DeviceC, DeviceD, DeviceE) values ('Bench', 8, 0, 0, 0, 0)");
    sql("insert into config (ConfigName, DeviceA, DeviceB, DeviceC, DeviceD, DeviceE) values ('Lab', 7, 8, 0, 0, 0)");
    Grafik* g = grafik();
    Control<QTabWidget>(g, "grtab")->setCurrentIndex(3);
    Control<QTabWidget>(g, "equTab")->setCurrentIndex(2);
    QComboBox* configuration = Control<QComboBox>(g, "conDBCombo1");
    QComboBox* slotA = Control<QComboBox>(g, "conDBCombo6");
    QComboBox* slotB = Control<QComboBox>(g, "conDBCombo5");
    ASSERT_EQ(configuration->currentText(), QStringLiteral("Bench"));
    configuration->setFocus();
    press(Qt::Key_Down);
    EXPECT_EQ(configuration->currentText(), QStringLiteral("Lab"));
    EXPECT_EQ(slotA->currentText(), QStringLiteral("Horn")) << "the chosen configuration is shown";
    press(Qt::Key_Up);
    EXPECT_EQ(configuration->currentText(), QStringLiteral("Bench"));
    EXPECT_EQ(slotA->currentText(), QStringLiteral("Cable"));

    slotB->setFocus();
    press(Qt::Key_C);
    EXPECT_EQ(slotB->currentText(), QStringLiteral("Cable"));
    QSqlQuery q(MainDb());
    ASSERT_TRUE(q.exec(QStringLiteral("select DeviceB from config where ConfigName = 'Bench'")) && q.next());
    EXPECT_EQ(q.value(0).toInt(), 8) << "stored as a choice with the mouse stores it";
}

}  // namespace

namespace {

// The chart is a stop of the Tab key; its keys move the cursor they move
// point by point, or faster with Shift, and the read-outs follow as for a
// drag with the mouse; Space and the letters choose the cursor, and the one
// the mouse dragged last is the one the keys move.
TEST_F(KeyboardRoads, ChartKeysMoveTheCursorsAndTheReadOutsFollow)
{
    Grafik* g = grafik();
    G.scale.grafikmin = -250;  // a level window of -100 .. 0 dBmW
    G.scale.grafikmax = 0;
    DrawDisplay();
    Picture* chart = Control<Picture>(g, "Picture1");
    Control<QTabWidget>(g, "grtab")->tabBar()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Tab);
    ASSERT_TRUE(chart->hasFocus()) << "the chart comes after the tabs";
    EXPECT_TRUE(Control<QLabel>(g, "Label2_4")->font().bold()) << "the heading of the cursor the keys move";
    EXPECT_FALSE(Control<QLabel>(g, "Label2_5")->font().bold());
    auto readout = [g](const char* name) { return Control<QLabel>(g, name)->text().toStdString(); };
    ASSERT_EQ(readout("freqa"), "100.000M");
    ASSERT_EQ(readout("freqb"), "200.000M");
    // A screen reader hears the chosen cursor where the read-outs put it:
    // the chart's value, and its description, whose change is sent.
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(chart);
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->role(), QAccessible::Client);
    EXPECT_EQ(heard->text(QAccessible::Name).toStdString(), "Chart");
    const std::string unit = Control<QLabel>(g, "Label6")->text().isEmpty()
                                 ? std::string()
                                 : " " + Control<QLabel>(g, "Label6")->text().toStdString();
    EXPECT_EQ(heard->text(QAccessible::Value).toStdString(), "Cursor A: 100.000M, 0.0" + unit);
    HeardEvents events;
    ASSERT_TRUE(events.active());
    std::string before = heard->text(QAccessible::Value).toStdString();

    const struct {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int times;
        const char *freqa, *leva, *freqb, *levb;
        char cursor;  // the one the keys move now
    } steps[] = {
        {"one point right", Qt::Key_Right, Qt::NoModifier, 1, "100.500M", "0.0", "200.000M", "0.0", 'A'},
        {"Shift: to the next hundredth", Qt::Key_Right, Qt::ShiftModifier, 1, "110.000M", "0.0", "200.000M", "0.0", 'A'},
        {"one point left", Qt::Key_Left, Qt::NoModifier, 1, "109.500M", "0.0", "200.000M", "0.0", 'A'},
        {"Shift left", Qt::Key_Left, Qt::ShiftModifier, 1, "100.000M", "0.0", "200.000M", "0.0", 'A'},
        {"one level unit down", Qt::Key_Down, Qt::NoModifier, 1, "100.000M", "-0.4", "200.000M", "0.0", 'A'},
        {"10 dB down", Qt::Key_Down, Qt::ShiftModifier, 1, "100.000M", "-10.4", "200.000M", "0.0", 'A'},
        {"up", Qt::Key_Up, Qt::NoModifier, 1, "100.000M", "-10.0", "200.000M", "0.0", 'A'},
        {"the bottom of the level window", Qt::Key_Down, Qt::ShiftModifier, 12, "100.000M", "-100.0", "200.000M", "0.0", 'A'},
        {"Space: cursor B", Qt::Key_Space, Qt::NoModifier, 1, "100.000M", "-100.0", "200.000M", "0.0", 'B'},
        {"B moves", Qt::Key_Right, Qt::NoModifier, 1, "100.000M", "-100.0", "200.500M", "0.0", 'B'},
        {"End", Qt::Key_End, Qt::NoModifier, 1, "100.000M", "-100.0", "1.000G", "0.0", 'B'},
        {"nothing beyond the end", Qt::Key_Right, Qt::ShiftModifier, 2, "100.000M", "-100.0", "1.000G", "0.0", 'B'},
        {"nothing above the top", Qt::Key_Up, Qt::NoModifier, 1, "100.000M", "-100.0", "1.000G", "0.0", 'B'},
        {"Home", Qt::Key_Home, Qt::NoModifier, 1, "100.000M", "-100.0", "0.0K", "0.0", 'B'},
        {"nothing before the start", Qt::Key_Left, Qt::NoModifier, 1, "100.000M", "-100.0", "0.0K", "0.0", 'B'},
        {"A: cursor A", Qt::Key_A, Qt::NoModifier, 1, "100.000M", "-100.0", "0.0K", "0.0", 'A'},
        {"A moves", Qt::Key_Left, Qt::NoModifier, 1, "99.500M", "-100.0", "0.0K", "0.0", 'A'},
        {"B: cursor B", Qt::Key_B, Qt::NoModifier, 1, "99.500M", "-100.0", "0.0K", "0.0", 'B'},
        {"B moves", Qt::Key_Right, Qt::ShiftModifier, 1, "99.500M", "-100.0", "10.000M", "0.0", 'B'},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        // Each press that changes what is heard tells it once; one that
        // changes nothing tells nothing.
        for (int i = 0; i < s.times; ++i) {
            press(s.key, s.mods);
            const std::string now = heard->text(QAccessible::Value).toStdString();
            int told = 0;
            for (const HeardEvents::Heard& e : events.events)
                told += e.type == QAccessible::DescriptionChanged && e.object == chart;
            EXPECT_EQ(told, now != before ? 1 : 0) << "press " << i + 1 << ": " << now;
            events.events.clear();
            before = now;
        }
        EXPECT_EQ(readout("freqa"), s.freqa);
        EXPECT_EQ(readout("leva"), s.leva);
        EXPECT_EQ(readout("freqb"), s.freqb);
        EXPECT_EQ(readout("levb"), s.levb);
        const bool b = s.cursor == 'B';
        const std::string now = std::string("Cursor ") + s.cursor + ": " + (b ? s.freqb : s.freqa) + ", " +
                                (b ? s.levb : s.leva) + unit;
        EXPECT_EQ(heard->text(QAccessible::Value).toStdString(), now);
        EXPECT_EQ(heard->text(QAccessible::Description).toStdString().rfind(now + ". The arrow keys move cursor " + s.cursor, 0), 0u)
            << heard->text(QAccessible::Description).toStdString();
    }
    EXPECT_EQ(readout("freqab"), "89.500M");
    EXPECT_EQ(readout("levab"), "-100.0");
    EXPECT_TRUE(chart->hasFocus()) << "no key left the chart";

    // The mouse drags A from where the keys left it; then the keys move A.
    const QPoint a(int(std::lround(chart->width() * 0.0995)), chart->height() / 2);
    QTest::mousePress(chart, Qt::LeftButton, Qt::NoModifier, a);
    QTest::mouseMove(chart, a + QPoint(1, 0));  // takes it
    QTest::mouseMove(chart, a + QPoint(20, 0));
    QTest::mouseRelease(chart, Qt::LeftButton, Qt::NoModifier, a + QPoint(20, 0));
    const std::string dragged = readout("freqa");
    ASSERT_NE(dragged, "99.500M") << "the drag moved A";
    EXPECT_EQ(heard->text(QAccessible::Value).toStdString(), "Cursor A: " + dragged + ", " + readout("leva") + unit)
        << "a drag is heard as a key";
    chart->setFocus();
    press(Qt::Key_Home);
    EXPECT_EQ(readout("freqa"), "0.0K");
    EXPECT_EQ(readout("freqb"), "10.000M");

    // A redraw that moves the cursor (a level window below it) is heard too.
    const std::string level = readout("leva");
    G.scale.grafikmin = -250;
    G.scale.grafikmax = -225;  // -100 .. -90 dBmW
    events.events.clear();
    DrawDisplay();
    ASSERT_NE(readout("leva"), level);
    EXPECT_EQ(heard->text(QAccessible::Value).toStdString(), "Cursor A: 0.0K, " + readout("leva") + unit);
    const auto told = [&] {
        int n = 0;
        for (const HeardEvents::Heard& e : events.events)
            n += e.type == QAccessible::DescriptionChanged && e.object == chart;
        events.events.clear();
        return n;
    };
    EXPECT_EQ(told(), 1);
    // A redraw that moves nothing tells nothing; a mode switch, which brings
    // another unit and other cursors in one redraw, tells once, and only the
    // new cursor with its new unit.
    DrawDisplay();
    EXPECT_EQ(told(), 0);
    SwitchToEmcMode();
    QCoreApplication::processEvents();
    const std::string emcUnit = " " + Control<QLabel>(g, "Label6")->text().toStdString();
    ASSERT_NE(emcUnit, unit);
    EXPECT_EQ(heard->text(QAccessible::Value).toStdString(),
              "Cursor A: " + readout("freqa") + ", " + readout("leva") + emcUnit);
    EXPECT_EQ(told(), 1);
}

}  // namespace

namespace {

// The stop of the Tab key that goes round the measurement window is its tab
// bar: a screen reader hears the page tab shown there as having the focus,
// once (not the tab bar as a list, nor the window's frame, which the way
// round passes through). After "Recall" on "Settings-Normal", and after
// "Zoom On" in EMC mode.
TEST_F(KeyboardRoads, TheTabBarIsHeardAsThePageTabWithTheFocus)
{
    Grafik* g = grafik();
    auto* tabs = Control<QTabWidget>(g, "grtab");
    const struct {
        const char* mode;
        bool emc;
        int tab;
        const char* last;  // the window's last stop
        const char* heard;
    } cases[] = {
        {"normal", false, 1, "detecCommand3", "Settings-Normal"},
        {"EMC", true, 0, "Check6", "Signal-Window"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        if (c.emc)
            SwitchToEmcMode();
        tabs->setCurrentIndex(c.tab);
        QCoreApplication::processEvents();
        Control<QWidget>(g, c.last)->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();  // the user is there a while
        HeardEvents events;
        ASSERT_TRUE(events.active());
        press(Qt::Key_Tab);
        ASSERT_TRUE(tabs->tabBar()->hasFocus()) << "the way round ends at the tab bar";
        QCoreApplication::processEvents();
        const HeardEvents::Heard* last = nullptr;
        int told = 0;
        for (const HeardEvents::Heard& e : events.events)
            if (e.type == QAccessible::Focus) {
                last = &e;
                ++told;
            }
        ASSERT_TRUE(last) << "the focus is told";
        EXPECT_EQ(told, 1) << "once, and the frame not at all";
        EXPECT_EQ(last->role, QAccessible::PageTab);
        EXPECT_EQ(last->name.toStdString(), c.heard);
        EXPECT_EQ(last->parent, QAccessible::queryAccessibleInterface(tabs->tabBar())) << "a tab of that bar";
        // Asked for the focus, the main window names the same tab.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(mdi.get());
        for (int depth = 0; a && a->focusChild() && a->focusChild() != a && depth < 20; ++depth)
            a = a->focusChild();
        ASSERT_TRUE(a);
        EXPECT_EQ(a->role(), QAccessible::PageTab);
        EXPECT_EQ(a->text(QAccessible::Name).toStdString(), c.heard);
    }
}

}  // namespace

namespace {

// The routine walked through the accessibility interface's events: every
// step tells the focus once, where it lands, and nothing that does not have
// it (no frame passing it on, no control losing it, no cell of a table on a
// page not shown). A window that opens says its title, then the control with
// the focus; back in a window, its title again.
TEST_F(KeyboardRoads, EachStepTellsTheFocusOnceWhereItLands)
{
    Grafik* g = grafik();
    auto* tabs = Control<QTabWidget>(g, "grtab");
    QTabBar* bar = tabs->tabBar();
    SwitchToNormalMode();
    tabs->setCurrentIndex(1);
    QCoreApplication::processEvents();
    Control<QWidget>(g, "detecCommand3")->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    const QString grafikTitle = ChildFrame(g)->windowTitle();
    auto clickTab = [bar](int i) { QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center()); };
    auto limitPage = [g] { return Control<QWidget>(g, "LimitEditor"); };
    using Told = std::pair<QAccessible::Role, std::string>;
    const struct {
        const char* step;
        std::function<void()> act;
        std::vector<Told> told;
    } steps[] = {
        {"Tab onto the tab bar", [] { press(Qt::Key_Tab); }, {{QAccessible::PageTab, "Settings-Normal"}}},
        {"Shift+Tab back", [] { press(Qt::Key_Backtab, Qt::ShiftModifier); }, {{QAccessible::Button, "Recall"}}},
        {"Tab again", [] { press(Qt::Key_Tab); }, {{QAccessible::PageTab, "Settings-Normal"}}},
        {"Right along the bar", [] { press(Qt::Key_Right); }, {{QAccessible::PageTab, "Settings-EMC"}}},
        {"Left", [] { press(Qt::Key_Left); }, {{QAccessible::PageTab, "Settings-Normal"}}},
        {"Left back to the chart", [] { press(Qt::Key_Left); }, {{QAccessible::PageTab, "Signal-Window"}}},
        {"a click on EMC-Definitions", [clickTab] { clickTab(3); }, {{QAccessible::PageTab, "EMC-Definitions"}}},
        {"a click back on the chart", [clickTab] { clickTab(0); }, {{QAccessible::PageTab, "Signal-Window"}}},
        // A click on the tab shown reads the definitions again behind the
        // chart: nothing heard changes.
        {"a click on it again", [clickTab] { clickTab(0); }, {}},
        {"Ctrl+P",
         [] {
             press(Qt::Key_P, Qt::ControlModifier);
             ASSERT_TRUE(QTest::qWaitFor([] { return PrinterSettingsWindow::instance() != nullptr; }, 5000));
             ASSERT_TRUE(PrintPreviewWindow::instance());
         },
         {{QAccessible::Window, "Printer settings"}, {QAccessible::EditableText, "Headline"}}},
        {"Escape", [] { press(Qt::Key_Escape); },
         {{QAccessible::Window, grafikTitle.toStdString()}, {QAccessible::PageTab, "Signal-Window"}}},
        {"Right to the settings page", [] { press(Qt::Key_Right); }, {{QAccessible::PageTab, "Settings-Normal"}}},
        {"the limit definitions shown",
         [tabs, g] {
             tabs->setCurrentIndex(3);
             Control<QTabWidget>(g, "equTab")->setCurrentIndex(1);
         },
         {{QAccessible::PageTab, "EMC-Definitions"}}},
        {"New/Copy pressed", [limitPage] { QTest::mousePress(Control<QPushButton>(limitPage()->parentWidget()->parentWidget(), "New1"), Qt::LeftButton); },
         {{QAccessible::Button, "New/Copy"}}},
        {"and released: a window opens",
         [limitPage] { QTest::mouseRelease(Control<QPushButton>(limitPage()->parentWidget()->parentWidget(), "New1"), Qt::LeftButton); },
         {{QAccessible::Window, "New / Copy Limitdefinition"}, {QAccessible::EditableText, "New definition"}}},
        {"Escape closes it", [] { press(Qt::Key_Escape); },
         {{QAccessible::Window, grafikTitle.toStdString()}, {QAccessible::PageTab, "EMC-Definitions"}}},
        {"the limit points reached",
         [limitPage] { Control<QWidget>(limitPage(), "limGrid1")->setFocus(Qt::TabFocusReason); },
         {{QAccessible::Cell, "Freq. in MHz: 0.15"}}},
        {"Down in the points", [] { press(Qt::Key_Down); }, {{QAccessible::Cell, "Freq. in MHz: 0.5"}}},
        {"Right in the points", [] { press(Qt::Key_Right); }, {{QAccessible::Cell, "Level: 46.00"}}},
        // Qt tells each move of a table's current cell, also of one not shown
        // (as reading its points again moves it).
        {"the loss/gain points moved behind",
         [g] { Control<QTableWidget>(g, "LGGrid1")->setCurrentCell(0, 1); }, {}},
        {"a click on the tab shown", [clickTab] { clickTab(3); }, {{QAccessible::PageTab, "EMC-Definitions"}}},
        {"EMC mode chosen: the chart's tab in front", [] { SwitchToEmcMode(); },
         {{QAccessible::PageTab, "Signal-Window"}}},
        {"normal mode chosen", [] { SwitchToNormalMode(); }, {}},
        // A menu tells its items as Qt does, and nothing of itself; back from
        // it, the control is heard again.
        {"Alt+M opens the Mode menu", [] { press(Qt::Key_M, Qt::AltModifier); },
         {{QAccessible::MenuItem, "Mode"}, {QAccessible::MenuItem, "Normal"}}},
        {"Down in the menu", [] { press(Qt::Key_Down); }, {{QAccessible::MenuItem, "EMC"}}},
        {"Escape closes it", [] { press(Qt::Key_Escape); }, {{QAccessible::MenuItem, "Mode"}}},
        {"Escape leaves the menu bar", [] { press(Qt::Key_Escape); }, {{QAccessible::PageTab, "Signal-Window"}}},
        // A list that opens is heard at its row shown.
        {"Right to the settings page", [] { press(Qt::Key_Right); }, {{QAccessible::PageTab, "Settings-Normal"}}},
        {"the unit chooser reached",
         [g] {
             auto* unit = Control<QComboBox>(g, "DBmeasur1");
             unit->setCurrentIndex(unit->findText(QStringLiteral("dBmW")));
             unit->setFocus(Qt::TabFocusReason);
         },
         {{QAccessible::ComboBox, "dBmW"}}},
        {"Alt+Down opens its list", [] { press(Qt::Key_Down, Qt::AltModifier); }, {{QAccessible::ListItem, "dBmW"}}},
        {"Down in the list", [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down); },
         {{QAccessible::ListItem, "dB\u00b5V"}}},
        {"Enter takes it", [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); },
         {{QAccessible::ComboBox, "dB\u00b5V"}}},
    };
    HeardEvents events;
    ASSERT_TRUE(events.active());
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        events.events.clear();
        step.act();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        std::vector<Told> told;
        for (const HeardEvents::Heard& e : events.events) {
            if (e.type != QAccessible::Focus)
                continue;
            told.push_back({e.role, e.name.toStdString()});
            auto* w = qobject_cast<QWidget*>(e.object);
            ASSERT_TRUE(w) << e.name.toStdString();
            EXPECT_TRUE(w->isVisible()) << w->metaObject()->className() << " " << w->objectName().toStdString()
                                        << " is told but not shown";
        }
        EXPECT_EQ(told, step.told);
        // What was told last is what has the focus (a menu's item aside,
        // which the menu tells while the focus stays with the menu bar).
        QWidget* f = QApplication::focusWidget();
        ASSERT_TRUE(f);
        const HeardEvents::Heard* last = nullptr;
        for (const HeardEvents::Heard& e : events.events)
            if (e.type == QAccessible::Focus)
                last = &e;
        if (last && last->role != QAccessible::MenuItem) {
            EXPECT_EQ(last->object, f);
        }
    }
}

}  // namespace

namespace {

// What a screen reader hears of a control comes after the control's focus,
// as Qt itself tells them: a menu or a message box that opens in the moment
// the focus moved comes after the focus (not the control heard while the
// menu or box is in front), and so do the page tab's selection, the box's
// caret, and the selection Tab makes in a box or an editable list.
TEST_F(KeyboardRoads, WhatAControlTellsComesAfterItsFocus)
{
    Grafik* g = grafik();
    auto* tabs = Control<QTabWidget>(g, "grtab");
    SwitchToNormalMode();
    tabs->setCurrentIndex(1);
    QCoreApplication::processEvents();
    auto* refLevel = Control<QLineEdit>(g, "measText2");
    auto* centre = Control<QLineEdit>(g, "measText1");
    // Whatever opens over the window in a step is closed again once it shows.
    const auto closeWhenShown = [] {
        auto* poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, poll, [poll] {
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
            else if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->reject();
            else
                return;
            poll->deleteLater();
        });
        poll->start(20);
    };
    const struct {
        const char* step;
        std::function<void()> before;
        std::function<void()> act;
        QWidget* control;  // what has the focus after the step
        QAccessible::Event opened;  // what opens over it, if anything
        QAccessible::Event own;  // an event of the control itself, if any
    } steps[] = {
        {"a right click on a box without the focus opens its menu",
         [g] { Control<QWidget>(g, "detecCommand3")->setFocus(Qt::TabFocusReason); },
         [refLevel, closeWhenShown] {
             closeWhenShown();
             // As the window system delivers it: the press gives the focus
             // and opens the box's menu at once.
             QTest::mousePress(refLevel->window()->windowHandle(), Qt::RightButton, {},
                               refLevel->mapTo(refLevel->window(), QPoint(5, 5)));
             QTest::mouseRelease(refLevel->window()->windowHandle(), Qt::RightButton, {},
                                 refLevel->mapTo(refLevel->window(), QPoint(5, 5)));
         },
         refLevel, QAccessible::PopupMenuStart, QAccessible::Event(0)},
        {"a message box opens as the focus moves",
         [centre] { centre->setFocus(Qt::TabFocusReason); },
         [refLevel, closeWhenShown, this] {
             closeWhenShown();
             refLevel->setFocus(Qt::TabFocusReason);
             QMessageBox box(QMessageBox::Warning, QStringLiteral("Automatic storage"), QStringLiteral("Not stored"),
                             QMessageBox::Ok, mdi.get());
             box.exec();
             // Closed, the box gives the window system's focus back to the window.
             mdi->activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(mdi.get()));
         },
         refLevel, QAccessible::Alert, QAccessible::Event(0)},
        {"Right along the tab bar",
         [tabs] {
             tabs->setCurrentIndex(1);
             tabs->tabBar()->setFocus(Qt::TabFocusReason);
         },
         [] { press(Qt::Key_Right); }, tabs->tabBar(), QAccessible::Event(0), QAccessible::Selection},
        {"a click into a box",
         [tabs, g] {
             tabs->setCurrentIndex(1);
             QCoreApplication::processEvents();
             Control<QWidget>(g, "detecCommand3")->setFocus(Qt::TabFocusReason);
         },
         [refLevel] { QTest::mouseClick(refLevel, Qt::LeftButton, {}, QPoint(5, 5)); }, refLevel,
         QAccessible::Event(0), QAccessible::TextCaretMoved},
        // Tab selects what a box holds before Qt says the focus moved.
        {"Tab into a box", [centre] { centre->setFocus(Qt::TabFocusReason); }, [] { press(Qt::Key_Tab); },
         refLevel, QAccessible::Event(0), QAccessible::TextSelectionChanged},
        // An editable list's news comes from the box inside it.
        {"Shift+Tab into an editable list",
         [g] { Control<QWidget>(g, "cCorrection")->setFocus(Qt::TabFocusReason); },
         [] { press(Qt::Key_Backtab, Qt::ShiftModifier); }, Control<QComboBox>(g, "DBmeasur2"),
         QAccessible::Event(0), QAccessible::TextSelectionChanged},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        step.before();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        HeardEvents events;
        ASSERT_TRUE(events.active());
        step.act();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        ASSERT_TRUE(step.control->hasFocus());
        // What speaks for the control: itself, or an editable list's box.
        const auto* list = qobject_cast<QComboBox*>(step.control);
        const QObject* inner = list ? list->lineEdit() : nullptr;
        int focus = -1, opened = -1, own = -1, focusAfterOpened = 0;
        bool closed = false;
        for (int i = 0; i < int(events.events.size()); ++i) {
            const HeardEvents::Heard& e = events.events[size_t(i)];
            if (e.type == QAccessible::Focus && e.object == step.control && focus < 0)
                focus = i;
            if (e.type == QAccessible::Focus && e.object == step.control && opened >= 0 && !closed)
                ++focusAfterOpened;
            if (step.opened && e.type == step.opened && opened < 0)
                opened = i;
            if (opened >= 0 && (e.type == QAccessible::PopupMenuEnd || e.type == QAccessible::DialogEnd))
                closed = true;
            if (step.own && e.type == step.own && (e.object == step.control || (inner && e.object == inner)) && own < 0)
                own = i;
        }
        ASSERT_GE(focus, 0) << "the focus is told";
        if (step.opened) {
            ASSERT_GE(opened, 0);
            EXPECT_LT(focus, opened) << "the focus first, then what opens over it";
            EXPECT_EQ(focusAfterOpened, 0) << "the control is not heard while the menu or box is in front";
        }
        if (step.own) {
            ASSERT_GE(own, 0);
            EXPECT_LT(focus, own) << "the control's own event after its focus";
        }
    }
}

}  // namespace

namespace {

// A dialog a menu's command opens is heard before anything in it, and the
// control behind it, where the focus stays until the dialog is active, is
// not heard in between: its title (as the dialog starts or the box alerts),
// then the control in it that has the focus.
TEST_F(KeyboardRoads, ADialogOpenedFromAMenuIsHeardBeforeItsControlsAndNothingBehindIt)
{
    Grafik* g = grafik();
    auto* tabs = Control<QTabWidget>(g, "grtab");
    using Told = std::pair<QAccessible::Role, std::string>;
    const struct {
        const char* road;
        Qt::Key menu;
        Qt::Key entry;
        bool programsOwnDialogs;  // the real ones, not the script's
        QAccessible::Event opens;
        const char* title;
        Told focus;  // the control in the dialog heard with the focus
    } roads[] = {
        {"Alt+S, C", Qt::Key_S, Qt::Key_C, false, QAccessible::DialogStart, "Serial port setup",
         {QAccessible::RadioButton, "Com1"}},
        // The chooser opens once the print system has said it cannot be reached.
        {"Alt+D, T", Qt::Key_D, Qt::Key_T, true, QAccessible::DialogStart, "Printer setup",
         {QAccessible::ComboBox, "Print to File (PDF)"}},
        // Last: the program ends once the question is answered.
        {"Alt+D, X", Qt::Key_D, Qt::Key_X, true, QAccessible::Alert, "Exit Program", {QAccessible::Button, "Yes"}},
    };
    qputenv("CUPS_SERVER", QFile::encodeName(home.file(QStringLiteral("none.sock"))));
    cupsSetServer(nullptr);
    const auto restore = qScopeGuard([&] {
        SetDialogs(&home.dialogs());
        qunsetenv("CUPS_SERVER");
        cupsSetServer(nullptr);
    });
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        SetDialogs(road.programsOwnDialogs ? nullptr : &home.dialogs());
        tabs->setCurrentIndex(0);
        tabs->tabBar()->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        HeardEvents events;
        ASSERT_TRUE(events.active());
        // The dialog is put away once it has been active a while; what was
        // heard until then counts.
        size_t heardUntilClosed = 0;
        int activeFor = 0;
        auto* poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, poll, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog || QApplication::activeWindow() != dialog || ++activeFor < 3)
                return;
            heardUntilClosed = events.events.size();
            if (auto* box = qobject_cast<QMessageBox*>(dialog))
                box->reject();
            else
                dialog->close();
            poll->deleteLater();
        });
        poll->start(20);
        press(road.menu, Qt::AltModifier);
        QCoreApplication::processEvents();  // the menu is heard open
        press(road.entry);
        ASSERT_GT(heardUntilClosed, 0u) << "the dialog was active";
        int opened = -1;
        std::vector<Told> told;
        for (size_t i = 0; i < heardUntilClosed; ++i) {
            const HeardEvents::Heard& e = events.events[i];
            if (e.type == road.opens && e.name.toStdString() == road.title && opened < 0)
                opened = int(told.size());
            if (e.type == QAccessible::Focus && e.role != QAccessible::MenuItem)
                told.push_back({e.role, e.name.toStdString()});
        }
        ASSERT_EQ(opened, 0) << "the dialog's title before any control, not after " << told.front().second;
        EXPECT_EQ(told, std::vector<Told>{road.focus}) << "then its control, and nothing behind it";
        if (mdi->isVisible()) {
            mdi->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(mdi.get()));
        }
    }
}

// A file dialog fills its "File name:" box before it is shown and active:
// the box's news (its text, selection and caret) are heard only after the
// dialog's title and the box's focus, as a reader hears them of a box the
// user turned to, and nothing of the dialog comes before its title.
TEST_F(KeyboardRoads, AFileDialogsNameBoxIsHeardAfterTheDialogAndItsFocus)
{
    using Key = std::pair<Qt::Key, Qt::KeyboardModifiers>;
    const struct {
        const char* road;
        std::vector<Key> keys;  // after Alt+D
        const char* title;
    } roads[] = {
        {"Data > Save > Measurement", {{Qt::Key_S, {}}, {Qt::Key_M, {}}}, "Select Measurement"},
        {"Data > Load > Measurements", {{Qt::Key_L, {}}, {Qt::Key_M, {}}}, "Select Measurement"},
        {"Data > Database selection", {{Qt::Key_A, {}}}, "Select Database"},
        // No print system to print on: the report goes to a PDF file.
        {"Data > Print, \"&Print\"", {{Qt::Key_P, {}}, {Qt::Key_P, Qt::AltModifier}}, "Save the report as PDF"},
    };
    qputenv("CUPS_SERVER", QFile::encodeName(home.file(QStringLiteral("none.sock"))));
    cupsSetServer(nullptr);
    const auto restore = qScopeGuard([&] {
        SetDialogs(&home.dialogs());
        qunsetenv("CUPS_SERVER");
        cupsSetServer(nullptr);
    });
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        SetDialogs(nullptr);  // the program's own dialogs
        // Made anew after a database was chosen.
        auto* tabs = Control<QTabWidget>(grafik(), "grtab");
        tabs->setCurrentIndex(0);
        tabs->tabBar()->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        HeardEvents events;
        ASSERT_TRUE(events.active());
        // The file dialog is cancelled once it has been active a while, and
        // what was heard until then counts; a question after it is answered.
        size_t heardUntilClosed = 0;
        QPointer<QWidget> active;
        int activeFor = 0;
        QElapsedTimer since;
        since.start();
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (dialog && since.elapsed() > 10000) {  // never active: put away, and the test fails
                dialog->close();
                return;
            }
            if (!dialog || QApplication::activeWindow() != dialog)
                return;
            if (dialog != active) {
                active = dialog;
                activeFor = 0;
            }
            if (++activeFor < 3)
                return;
            if (heardUntilClosed == 0)
                heardUntilClosed = events.events.size();
            if (auto* box = qobject_cast<QMessageBox*>(dialog))
                box->reject();
            else
                dialog->close();
        });
        poll.start(20);
        press(Qt::Key_D, Qt::AltModifier);
        QCoreApplication::processEvents();
        // What is heard from the key that opens the dialog on counts.
        size_t from = 0;
        for (const auto& [key, mods] : road.keys) {
            from = events.events.size();
            press(key, mods);
        }
        // The report's dialog comes once the print system has answered.
        EXPECT_TRUE(QTest::qWaitFor([&] { return heardUntilClosed > 0 && !QApplication::activeModalWidget(); }, 10000));
        poll.stop();
        ASSERT_GT(heardUntilClosed, 0u) << "the dialog was active";
        int opened = -1, focused = -1, news = 0;
        for (size_t i = from; i < heardUntilClosed; ++i) {
            const HeardEvents::Heard& e = events.events[i];
            const bool nameBox = e.role == QAccessible::EditableText && e.name == QStringLiteral("File name:");
            if (e.type == QAccessible::DialogStart && e.name.toStdString() == road.title && opened < 0)
                opened = int(i);
            if (e.type == QAccessible::Focus && nameBox && focused < 0)
                focused = int(i);
            switch (e.type) {
            case QAccessible::TextCaretMoved:
            case QAccessible::TextSelectionChanged:
            case QAccessible::TextInserted:
            case QAccessible::TextRemoved:
            case QAccessible::TextUpdated:
            case QAccessible::ValueChanged:
            case QAccessible::Selection:
            case QAccessible::SelectionAdd:
            case QAccessible::SelectionRemove:
            case QAccessible::SelectionWithin:
                EXPECT_GE(opened, 0) << "news of \"" << e.name.toStdString() << "\" (0x" << std::hex << e.type
                                     << std::dec << ") before the dialog's title, at " << i;
                if (nameBox) {
                    ++news;
                    EXPECT_GE(focused, 0) << "the name box's news (0x" << std::hex << e.type << std::dec
                                          << ") before its focus, at " << i;
                }
                break;
            default:
                break;
            }
        }
        EXPECT_GE(opened, 0) << "the dialog's title was heard";
        EXPECT_GT(focused, opened) << "then the name box's focus";
        EXPECT_GT(news, 0) << "and then where its caret is";
        if (mdi->isVisible()) {
            mdi->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(mdi.get()));
        }
    }
}

}  // namespace
