// The program with the keyboard alone: Tab leaves the point grids, a window
// opened from a menu takes the focus and Escape closes it as its close box
// does, and the control with the focus is always in view.
#include "GrafikControls.h"
#include "OfflineMainWindow.h"
#include "TestHome.h"
#include "core/ChildWindow.h"
#include "core/DefinitionsDb.h"
#include "core/State.h"
#include "display/Display.h"
#include "display/ui/Picture.h"
#include "mainwin/FormRefs.h"
#include "mainwin/Grafik.h"
#include "mainwin/ModeSwitch.h"
#include "mainwin/AboutWindow.h"
#include "mainwin/ColorDefinition.h"
#include "files/Autostore.h"
#include "files/ui/AutostoreWindow.h"
#include "files/ui/SettingSetDialogs.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QTabBar>
#include <QAccessible>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <memory>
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

// With the main window lower than the measurement window needs in EMC mode,
// every control the Tab key reaches in it is scrolled into the area's view.
TEST_F(KeyboardRoads, TheFocusedControlIsAlwaysInView)
{
    mdi->resize(1024, 460);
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
    mdi->grab().save(QStringLiteral("/tmp/kb-focus-in-view.png"));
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
        mdi->grab().save(QStringLiteral("/tmp/kb-right-%1.png").arg(QLatin1String(w.title).left(5)));
        CloseChildWindow(opened);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The accessibility interface reports the area's scroll bars as they are
// drawn: a drawn bar with its place and size, a hidden one not at all.
TEST_F(KeyboardRoads, TheAreasScrollBarsAreReportedAsDrawn)
{
    for (const QSize size : {QSize(1024, 460), QSize(1600, 1200)}) {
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
        if (size.height() == 460) {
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
    auto readout = [g](const char* name) { return Control<QLabel>(g, name)->text().toStdString(); };
    ASSERT_EQ(readout("freqa"), "100.000M");
    ASSERT_EQ(readout("freqb"), "200.000M");

    const struct {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int times;
        const char *freqa, *leva, *freqb, *levb;
    } steps[] = {
        {"one point right", Qt::Key_Right, Qt::NoModifier, 1, "100.500M", "0.0", "200.000M", "0.0"},
        {"Shift: to the next hundredth", Qt::Key_Right, Qt::ShiftModifier, 1, "110.000M", "0.0", "200.000M", "0.0"},
        {"one point left", Qt::Key_Left, Qt::NoModifier, 1, "109.500M", "0.0", "200.000M", "0.0"},
        {"Shift left", Qt::Key_Left, Qt::ShiftModifier, 1, "100.000M", "0.0", "200.000M", "0.0"},
        {"one level unit down", Qt::Key_Down, Qt::NoModifier, 1, "100.000M", "-0.4", "200.000M", "0.0"},
        {"10 dB down", Qt::Key_Down, Qt::ShiftModifier, 1, "100.000M", "-10.4", "200.000M", "0.0"},
        {"up", Qt::Key_Up, Qt::NoModifier, 1, "100.000M", "-10.0", "200.000M", "0.0"},
        {"the bottom of the level window", Qt::Key_Down, Qt::ShiftModifier, 12, "100.000M", "-100.0", "200.000M", "0.0"},
        {"Space: cursor B", Qt::Key_Space, Qt::NoModifier, 1, "100.000M", "-100.0", "200.000M", "0.0"},
        {"B moves", Qt::Key_Right, Qt::NoModifier, 1, "100.000M", "-100.0", "200.500M", "0.0"},
        {"End", Qt::Key_End, Qt::NoModifier, 1, "100.000M", "-100.0", "1.000G", "0.0"},
        {"nothing beyond the end", Qt::Key_Right, Qt::ShiftModifier, 2, "100.000M", "-100.0", "1.000G", "0.0"},
        {"nothing above the top", Qt::Key_Up, Qt::NoModifier, 1, "100.000M", "-100.0", "1.000G", "0.0"},
        {"Home", Qt::Key_Home, Qt::NoModifier, 1, "100.000M", "-100.0", "0.0K", "0.0"},
        {"nothing before the start", Qt::Key_Left, Qt::NoModifier, 1, "100.000M", "-100.0", "0.0K", "0.0"},
        {"A: cursor A", Qt::Key_A, Qt::NoModifier, 1, "100.000M", "-100.0", "0.0K", "0.0"},
        {"A moves", Qt::Key_Left, Qt::NoModifier, 1, "99.500M", "-100.0", "0.0K", "0.0"},
        {"B: cursor B", Qt::Key_B, Qt::NoModifier, 1, "99.500M", "-100.0", "0.0K", "0.0"},
        {"B moves", Qt::Key_Right, Qt::ShiftModifier, 1, "99.500M", "-100.0", "10.000M", "0.0"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        for (int i = 0; i < s.times; ++i)
            press(s.key, s.mods);
        EXPECT_EQ(readout("freqa"), s.freqa);
        EXPECT_EQ(readout("leva"), s.leva);
        EXPECT_EQ(readout("freqb"), s.freqb);
        EXPECT_EQ(readout("levb"), s.levb);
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
    chart->setFocus();
    press(Qt::Key_Home);
    EXPECT_EQ(readout("freqa"), "0.0K");
    EXPECT_EQ(readout("freqb"), "10.000M");
}

}  // namespace
