// Check boxes and options that act for the user only: a mouse click, the
// space key and the accessibility toggle action (what screen readers use)
// all act alike, a redraw keeps what the user chose, and the program's own
// setting of a box acts not.
#include "GrafikControls.h"
#include "OfflineMainWindow.h"
#include "TestHome.h"
#include "core/DefinitionsDb.h"
#include "core/Hooks.h"
#include "core/State.h"
#include "mainwin/FormRefs.h"
#include "mainwin/Grafik.h"
#include "mainwin/MDI.h"
#include "mainwin/ModeSwitch.h"
#include "mainwin/Panels.h"
#include "preview/ui/PrintWindows.h"
#include "preview/ui/Windows.h"
#include "testdefs/ui/Controls.h"
#include "testdefs/ui/EmcTestTab.h"
#include "testdefs/TestDefs.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

enum class Input { Mouse, Space, Accessibility };

const char* Name(Input i)
{
    switch (i) {
    case Input::Mouse: return "mouse";
    case Input::Space: return "space key";
    default: return "accessibility toggle";
    }
}

// Changes the box as a user does.
void Use(QAbstractButton* box, Input how)
{
    switch (how) {
    case Input::Mouse:
        // On the box's mark, where a click always lands on the control.
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2));
        break;
    case Input::Space:
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
        break;
    case Input::Accessibility: {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(box);
        ASSERT_TRUE(a && a->actionInterface());
        a->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        break;
    }
    }
    QCoreApplication::processEvents();
}

class BoxInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        mdi = StartOfflineMainWindow(true);
        ASSERT_TRUE(mdi);
        // "Correction On" needs a workplace configuration to correct with.
        QSqlQuery q(MainDb());
        ASSERT_TRUE(q.exec(QStringLiteral("insert into config (ConfigName, DeviceA) values ('Bench', 0)")));
        G.workplace.configname = QStringLiteral("Bench");
        home.dialogs().clear();
    }
    void TearDown() override
    {
        CloseMainWindow(mdi);
    }
    // Brings the tab page that holds w to the front, as the user does first.
    static void ShowPageOf(Grafik* g, QWidget* w)
    {
        QTabWidget* tabs = Control<QTabWidget>(g, "grtab");
        for (QWidget* p = w; p && p != g; p = p->parentWidget())
            if (qobject_cast<QStackedWidget*>(p->parentWidget()) && p->parentWidget()->parentWidget() == tabs)
                tabs->setCurrentWidget(p);
    }
    // A redraw by the main timer, and the panels shown again from the state.
    void Redraw()
    {
        G.ui.redrawRequest = 1;
        mdi->Timer1_Timer();
        RefreshDetectorPanel();
        RefreshMeasurePanel();
        RefreshTrackingPanel();
        if (G.modeState.mode != 0 && Hooks().showEmcTest)
            Hooks().showEmcTest(true);
        if (PrinterSettingsWindow::instance())
            OpenPrinterSettings();  // "Print" again shows the stored options
    }

    TestHome home;
    std::unique_ptr<MDI> mdi;
};

struct BoxRow {
    const char* caption;
    int mode;  // 0 normal, 1 EMC
    std::function<QAbstractButton*(Grafik*)> box;
    std::function<bool()> state;
    // The program sets the state and shows it in the box.
    std::function<void(bool)> programSets;
};

TEST_F(BoxInput, UserOnlyBoxesActForEveryInputAndNotForTheProgram)
{
    auto detector = [](bool on, uint8_t* field) {
        *field = on ? 1 : 0;
        RefreshDetectorPanel();
    };
    const BoxRow table[] = {
        {"Log", 0, [](Grafik* g) { return Control<QAbstractButton>(g, "Check1"); }, [] { return G.scale.logAxis == 1; },
         [](bool on) {
             G.scale.logAxis = on ? 1 : 0;
             Forms().grafik->setLogChecked(on);
         }},
        {"Known b.", 0, [](Grafik* g) { return Control<QAbstractButton>(g, "Check5"); },
         [] { return G.displayOptions.knownBandsVisible != 0; },
         [](bool on) {
             G.displayOptions.knownBandsVisible = on ? -1 : 0;
             Forms().grafik->setKnownBandsChecked(on);
         }},
        {"Sample", 0, [](Grafik* g) { return Control<QAbstractButton>(g, "detecCheck1"); }, [] { return G.view.viewsample == 1; },
         [&](bool on) { detector(on, &G.view.viewsample); }},
        {"Average", 0, [](Grafik* g) { return Control<QAbstractButton>(g, "detecCheck2"); }, [] { return G.view.viewaverage == 1; },
         [&](bool on) { detector(on, &G.view.viewaverage); }},
        {"Max. Hold", 0, [](Grafik* g) { return Control<QAbstractButton>(g, "detecCheck3"); }, [] { return G.view.viewmaxhold == 1; },
         [&](bool on) { detector(on, &G.view.viewmaxhold); }},
        {"View Max. Hold limit", 0, [](Grafik* g) { return Control<QAbstractButton>(g, "detecCheck5"); },
         [] { return G.view.viewlimitmax == 1; }, [&](bool on) { detector(on, &G.view.viewlimitmax); }},
        {"View Average limit", 0, [](Grafik* g) { return Control<QAbstractButton>(g, "detecCheck6"); },
         [] { return G.view.viewlimitave == 1; }, [&](bool on) { detector(on, &G.view.viewlimitave); }},
        {"Calculation On", 0, [](Grafik* g) { return Control<QAbstractButton>(g, "detecCheck7"); }, [] { return G.analyzer.calc == 1; },
         [&](bool on) { detector(on, &G.analyzer.calc); }},
        {"Correction On", 0, [](Grafik* g) { return Control<QAbstractButton>(g, "cCorrection"); },
         [] { return G.workplace.correctionon == 1; },
         [](bool on) {
             G.workplace.correctionon = on ? 1 : 0;
             RefreshMeasurePanel();
         }},
        {"Peak", 1, [](Grafik* g) { return Control<QAbstractButton>(g, "emcCheck1"); }, [] { return G.view.viewmaxhold == 1; },
         [](bool on) {
             G.view.viewmaxhold = on ? 1 : 0;
             Hooks().showEmcTest(true);
         }},
        {"View Ambient", 1, [](Grafik* g) { return Control<QAbstractButton>(g, "emcCheck8"); }, [] { return G.ambient.viewambi == 1; },
         [](bool on) {
             G.ambient.viewambi = on ? 1 : 0;
             Hooks().showEmcTest(true);
         }},
        {"Date", 0, [](Grafik*) { return Control<QCheckBox>(PrinterSettingsWindow::instance(), "Check5"); },
         [] { return G.print.printDate == 1; },
         [](bool on) {
             G.print.printDate = on ? 1 : 0;
             OpenPrinterSettings();
         }},
        {"Color", 0, [](Grafik*) { return Control<QCheckBox>(PrinterSettingsWindow::instance(), "Check7"); },
         [] { return G.print.printColor == 1; },
         [](bool on) {
             G.print.printColor = on ? 1 : 0;
             OpenPrinterSettings();
         }},
    };

    for (const BoxRow& row : table) {
        SCOPED_TRACE(row.caption);
        if (row.mode == 0)
            SwitchToNormalMode();
        else
            SwitchToEmcMode();
        OpenPrinterSettings();
        Grafik* g = Forms().grafik;
        ASSERT_TRUE(g);
        QAbstractButton* box = row.box(g);
        ASSERT_TRUE(box);
        ShowPageOf(g, box);
        ASSERT_TRUE(box->isVisible() && box->isEnabled());

        for (Input how : {Input::Mouse, Input::Space, Input::Accessibility, Input::Mouse}) {
            SCOPED_TRACE(Name(how));
            const bool before = row.state();
            ASSERT_EQ(box->isChecked(), before);
            Use(box, how);
            EXPECT_EQ(row.state(), !before);
            EXPECT_EQ(box->isChecked(), !before);
            Redraw();
            EXPECT_EQ(box->isChecked(), row.state()) << "a redraw put the old state back";
            EXPECT_EQ(row.state(), !before);
        }

        // The program's own change shows in the box and acts not: nothing
        // asks for a redraw.
        for (bool on : {true, false}) {
            G.ui.redrawRequest = 0;
            row.programSets(on);
            EXPECT_EQ(box->isChecked(), on);
            EXPECT_EQ(row.state(), on);
            EXPECT_EQ(G.ui.redrawRequest, 0);
        }
    }
}

// An option array acts for the option the user chooses, however chosen;
// shown from the state it acts not.
TEST_F(BoxInput, UserOnlyOptionsActForEveryInput)
{
    struct GroupRow {
        const char* caption;
        int mode;
        std::function<QButtonGroup*(Grafik*)> group;
        std::function<int()> state;  // the option the state stands for
        std::function<void(int)> programSets;
    };
    const GroupRow table[] = {
        {"Read / View", 0, [](Grafik* g) { return Control<QButtonGroup>(g, "omemb"); },
         [] { return G.view.viewb ? 1 : G.view.viewab ? 2 : 0; },
         [](int id) {
             G.view.viewb = id == 1 ? 1 : 0;
             G.view.viewab = id == 2 ? 1 : 0;
             RefreshDetectorPanel();
         }},
        // The EMC test's attenuator, stored into the test at once.
        {"Attenuator", 1, [](Grafik*) { return Control<QButtonGroup>(EmcTestPage(), "att"); },
         [] { return int(G.emcTest.testAtten) / 10; },
         // The test tab shows the stored option through the group's selector,
         // which stores nothing.
         [](int id) { testdefs::SelectOption(Control<QButtonGroup>(EmcTestPage(), "att"), id); }},
    };
    for (const GroupRow& row : table) {
        SCOPED_TRACE(row.caption);
        if (row.mode == 0)
            SwitchToNormalMode();
        else
            SwitchToEmcMode();
        Grafik* g = Forms().grafik;
        QButtonGroup* group = row.group(g);
        ASSERT_TRUE(group);
        ShowPageOf(g, group->button(0));
        const struct {
            int id;
            Input how;
        } steps[] = {{1, Input::Accessibility}, {2, Input::Space}, {0, Input::Mouse}, {2, Input::Accessibility}};
        for (const auto& st : steps) {
            SCOPED_TRACE(Name(st.how));
            ASSERT_TRUE(group->button(st.id)->isVisible());
            Use(group->button(st.id), st.how);
            EXPECT_EQ(row.state(), st.id);
            Redraw();
            if (row.mode != 0)
                ShowEmcTest();
            EXPECT_EQ(group->checkedId(), st.id);
        }
        G.ui.redrawRequest = 0;
        const int stored = row.state();
        row.programSets(1);
        EXPECT_EQ(group->checkedId(), 1);
        // "Read / View" was given its state by the program itself; the
        // test tab's selector leaves the stored option alone.
        EXPECT_EQ(row.state(), row.mode == 0 ? 1 : stored);
        EXPECT_EQ(G.ui.redrawRequest, 0);
    }
}

}  // namespace
