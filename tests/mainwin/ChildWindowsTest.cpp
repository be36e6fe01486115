// The child windows of the main window's area: each closes through its own
// button and through its frame's close box without leaving a frame behind,
// and opens again in one frame. The measurement window comes back on every
// road that uses it after its close box closed it.
#include "GrafikControls.h"
#include "OfflineMainWindow.h"
#include "TestHome.h"
#include "core/State.h"
#include "display/ChartView.h"
#include "display/LevelMeter.h"
#include "files/ui/AutostoreWindow.h"
#include "files/ui/SettingSetDialogs.h"
#include "link/ui/Monitor.h"
#include "link/ui/Toolbox.h"
#include "mainwin/AboutWindow.h"
#include "mainwin/ColorDefinition.h"
#include "mainwin/FormRefs.h"
#include "mainwin/Grafik.h"
#include "mainwin/MDI.h"
#include "MainWindowControls.h"
#include "mainwin/ModeSwitch.h"
#include "preview/ui/NotesWindow.h"
#include "preview/ui/PrintWindows.h"
#include "preview/ui/Windows.h"
#include "tables/ui/Tables.h"
#include "testdefs/ui/DefinitionDialogs.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

class ChildWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        mdi = StartOfflineMainWindow(true);
        ASSERT_TRUE(mdi);
        settle();
        home.dialogs().clear();
    }
    void TearDown() override
    {
        CloseMainWindow(mdi);
        settle();
    }
    // What the event loop does between two user actions: deferred deletes
    // and queued calls.
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    QList<QMdiSubWindow*> frames() const { return Control<QMdiArea>(mdi.get(), "mdiArea")->subWindowList(); }
    // The frames that hold a measurement window (its caption changes).
    QList<QMdiSubWindow*> grafikFrames() const
    {
        QList<QMdiSubWindow*> found;
        for (QMdiSubWindow* s : frames())
            if (qobject_cast<Grafik*>(s->widget()))
                found.append(s);
        return found;
    }
    // The frames that hold a window of that caption.
    QList<QMdiSubWindow*> framesOf(const QString& caption) const
    {
        QList<QMdiSubWindow*> found;
        for (QMdiSubWindow* s : frames())
            if (s->widget() && s->widget()->windowTitle() == caption)
                found.append(s);
        return found;
    }
    // Frames without a window, or hidden ones that nothing shows again.
    QStringList emptyFrames() const
    {
        QStringList out;
        for (QMdiSubWindow* s : frames())
            if (!s->widget() || !s->isVisible())
                out << (s->widget() ? s->widget()->windowTitle() : QStringLiteral("(empty)"));
        return out;
    }
    QAction* action(const char* name) { return Control<QAction>(mdi.get(), QLatin1String(name)); }

    TestHome home;
    std::unique_ptr<MDI> mdi;
};

void click(QWidget* button)
{
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

struct ChildRow {
    const char* caption;  // the window's caption, as its frame shows it
    int mode;             // 0 normal mode, 1 EMC mode
    std::function<void(MDI*)> open;
    // Its own closing button (or menu entry), pressed as a user does; empty
    // when only the close box closes it.
    std::function<void(MDI*, QWidget*)> ownClose;
    int frames = 1;  // frames the opening adds
};

TEST_F(ChildWindows, EveryWindowClosesWithItsFrameAndOpensAgainInOne)
{
    auto trigger = [](const char* name) {
        return [name](MDI* m) { Control<QAction>(m, QLatin1String(name))->trigger(); };
    };
    const ChildRow table[] = {
        {"About/Support", 0, trigger("mnuabout"),
         [](MDI*, QWidget* w) { click(Control<QPushButton>(w, "Command1")); }},
        {"AutoStore", 0, trigger("mnuautostore"),
         [](MDI*, QWidget* w) { click(Control<QPushButton>(static_cast<AutostoreWindow*>(w), "Command3")); }},
        {"Save settings", 0, trigger("mnussettings"),
         [](MDI*, QWidget* w) {
             auto* d = static_cast<SaveSettingsDialog*>(w);
             Control<QLineEdit>(d, "Text1")->setText(QStringLiteral("Closing"));
             click(Control<QPushButton>(d, "Command1"));
         }},
        // Loads the set that the row before saved.
        {"Load settings", 0, trigger("mnulsettings"),
         [](MDI*, QWidget* w) {
             auto* d = static_cast<LoadSettingsDialog*>(w);
             QLineEdit* name = Control<QComboBox>(d, "DBCombo1")->lineEdit();
             name->selectAll();
             QTest::keyClicks(name, QStringLiteral("Closing"));
             click(Control<QPushButton>(d, "Command1"));
         }},
        {"Color-Definition", 0, trigger("mnucolor"), nullptr},
        {"Toolbox", 0, [](MDI* m) { click(Control<QPushButton>(MainToolbar(m), "Command6")); }, nullptr},
        {"Notes", 0, [](MDI* m) { click(Control<QPushButton>(MainToolbar(m), "Command5")); },
         [](MDI*, QWidget* w) { click(Control<QPushButton>(w, "Command2")); }},
        {"Notes", 0, [](MDI* m) { click(Control<QPushButton>(MainToolbar(m), "Command5")); },
         [](MDI*, QWidget* w) { click(Control<QPushButton>(w, "Command3")); }},
        // The printer settings bring their preview; both go together.
        {"Printer settings", 0, [](MDI* m) { click(Control<QPushButton>(MainToolbar(m), "Command1")); },
         [](MDI*, QWidget* w) { click(Control<QPushButton>(w, "Command2")); }, 2},
        {"Print Preview", 0, [](MDI*) { OpenPrintPreview(); }, nullptr},
        {"Transmission", 0, [](MDI*) { TransmissionMonitorWindow(true); }, nullptr},
        {"New / Copy Limitdefinition", 0, [](MDI*) { OpenNewLimitDialog(); }, nullptr},
        {"New / Copy Loss/Gain Components", 0, [](MDI*) { OpenNewLossDialog(); }, nullptr},
        {"Delete limitdefinition", 0, [](MDI*) { OpenDeleteLimitDialog(); }, nullptr},
        {"Delete Loss/Gain Components", 0, [](MDI*) { OpenDeleteLossDialog(); }, nullptr},
        {"New / Copy Test", 1, [](MDI*) { OpenNewTestDialog(); }, nullptr},
        {"New / Copy Configuration", 1, [](MDI*) { OpenNewConfigDialog(); }, nullptr},
        {"Delete EMC-Test", 1, [](MDI*) { OpenDeleteTestDialog(); }, nullptr},
        {"Delete Configurations", 1, [](MDI*) { OpenDeleteConfigDialog(); }, nullptr},
        {"Levelmeter", 1, trigger("mnulevelmeter"),
         [](MDI* m, QWidget*) { Control<QAction>(m, "mnulevelmeter")->trigger(); }},
    };

    for (const ChildRow& row : table) {
        const QString caption = QString::fromLatin1(row.caption);
        SCOPED_TRACE(row.caption);
        if (row.mode == 0 && G.modeState.mode != 0)
            SwitchToNormalMode();
        else if (row.mode != 0 && G.modeState.mode == 0)
            SwitchToEmcMode();
        settle();
        const int before = int(frames().size());
        ASSERT_TRUE(emptyFrames().isEmpty()) << emptyFrames().join(QLatin1Char(',')).toStdString();

        // Its own button (when it has one), then the close box, then opened
        // once more: each opening adds the window's frames and nothing else.
        std::vector<std::function<void(QMdiSubWindow*)>> ways;
        if (row.ownClose)
            ways.push_back([&](QMdiSubWindow* f) { row.ownClose(mdi.get(), f->widget()); });
        ways.push_back([](QMdiSubWindow* f) { f->close(); });
        for (size_t way = 0; way < ways.size(); ++way) {
            SCOPED_TRACE(way == ways.size() - 1 ? "close box" : "own button");
            row.open(mdi.get());
            settle();
            const QList<QMdiSubWindow*> mine = framesOf(caption);
            ASSERT_EQ(mine.size(), 1);
            EXPECT_TRUE(mine.first()->isVisible());
            EXPECT_EQ(int(frames().size()), before + row.frames);
            ways[way](mine.first());
            settle();
            EXPECT_TRUE(framesOf(caption).isEmpty());
            EXPECT_EQ(int(frames().size()), before);
            EXPECT_TRUE(emptyFrames().isEmpty()) << emptyFrames().join(QLatin1Char(',')).toStdString();
        }
    }
}

// Closed by its close box, the measurement window comes back in one frame
// on each road that uses it, in the mode the program is in.
TEST_F(ChildWindows, MeasurementWindowComesBackOnEveryRoadThatUsesIt)
{
    struct Road {
        const char* name;
        int mode;
        std::function<void(MDI*)> walk;
    };
    const Road roads[] = {
        {"Read", 0, [](MDI* m) { click(Control<QPushButton>(MainToolbar(m), "Command2")); }},
        {"Set/Read", 0, [](MDI* m) { click(Control<QPushButton>(MainToolbar(m), "Command3")); }},
        {"Erase", 0, [](MDI* m) { click(Control<QPushButton>(MainToolbar(m), "Command4")); }},
        {"Refresh Chart", 0, [](MDI* m) { click(Control<QPushButton>(MainToolbar(m), "Command7")); }},
        {"Refresh Chart", 1, [](MDI* m) { click(Control<QPushButton>(MainToolbar(m), "Command7")); }},
        {"Mode > Normal", 0, [](MDI* m) { Control<QAction>(m, QStringLiteral("mnunormal"))->trigger(); }},
        {"Mode > Normal", 1, [](MDI* m) { Control<QAction>(m, QStringLiteral("mnunormal"))->trigger(); }},
        {"Mode > EMC", 1, [](MDI* m) { Control<QAction>(m, QStringLiteral("mnuemc"))->trigger(); }},
        // A redraw requested by anything else, done by the main timer.
        {"redraw", 0,
         [](MDI* m) {
             G.ui.redrawRequest = 1;
             m->Timer1_Timer();
         }},
        {"redraw", 1,
         [](MDI* m) {
             G.ui.redrawRequest = 1;
             m->Timer1_Timer();
         }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(std::string(road.name) + (road.mode ? " in EMC mode" : " in normal mode"));
        if (road.mode == 0)
            SwitchToNormalMode();
        else
            SwitchToEmcMode();
        settle();
        ASSERT_EQ(grafikFrames().size(), 1);
        grafikFrames().first()->close();
        settle();
        ASSERT_FALSE(Forms().grafik);
        ASSERT_TRUE(grafikFrames().isEmpty());
        home.dialogs().messageAnswers = {MsgResult::No};

        road.walk(mdi.get());
        settle();

        ASSERT_EQ(grafikFrames().size(), 1);
        Grafik* g = Forms().grafik;
        ASSERT_TRUE(g);
        EXPECT_TRUE(g->isVisible());
        EXPECT_TRUE(emptyFrames().isEmpty()) << emptyFrames().join(QLatin1Char(',')).toStdString();
        // Set up for the mode it came back in.
        const bool emc = G.modeState.mode != 0;
        EXPECT_EQ(!Control<QWidget>(g, "fTest")->isHidden(), emc);
        EXPECT_EQ(!Control<QWidget>(g, "fSetunit")->isHidden(), !emc);
        EXPECT_EQ(CurrentChartView(), static_cast<ChartView*>(g));
    }
}

}  // namespace
