// The program with the keyboard alone: Tab leaves the point grids, a window
// opened from a menu takes the focus and Escape closes it as its close box
// does, and the control with the focus is always in view.
#include "GrafikControls.h"
#include "OfflineMainWindow.h"
#include "TestHome.h"
#include "core/ChildWindow.h"
#include "core/State.h"
#include "mainwin/FormRefs.h"
#include "mainwin/Grafik.h"
#include "mainwin/ModeSwitch.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>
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
        QPointer<QWidget> frame = ChildFrame(opened);
        press(Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(window(title)) << "Escape closes the window";
        EXPECT_TRUE(!frame || !frame->isVisible()) << "and its frame";
        if (title == QLatin1String("Printer settings"))
            EXPECT_FALSE(window(QStringLiteral("Print Preview"))) << "its unload closes the preview";
        grafik()->setFocus();
    }
    // The measurement window is the program's own and stays.
    QPointer<QWidget> frame = ChildFrame(grafik());
    Control<QAbstractButton>(grafik(), "Check1")->setFocus();
    press(Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame && frame->isVisible());
}

}  // namespace
