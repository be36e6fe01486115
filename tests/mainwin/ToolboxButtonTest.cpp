// The main window's "Toolbox" button: hidden until an analyzer is connected,
// switches continuous reading off and opens the Toolbox inside the window.
#include "TestHome.h"
#include "core/Hooks.h"
#include "core/Startup.h"
#include "core/State.h"
#include "link/ui/Toolbox.h"
#include "mainwin/MDI.h"
#include "mainwin/MainWiring.h"
#include "MainWindowControls.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <gtest/gtest.h>

TEST(ToolboxButton, OpensTheToolboxWithAutoOff)
{
    TestHome home;
    InitSharedState();
    MDI mdi;
    ConnectMainWindow(&mdi);
    mdi.show();
    EXPECT_FALSE(Control<QPushButton>(MainToolbar(&mdi), "Command6")->isVisible());
    ASSERT_TRUE(Hooks().setToolboxVisible);
    Hooks().setToolboxVisible(true);  // as a connection does
    QCoreApplication::processEvents();  // the tool bar lays its widgets out
    EXPECT_TRUE(Control<QPushButton>(MainToolbar(&mdi), "Command6")->isVisible());

    G.link.linkOnline = 1;  // "Auto" would connect first
    Control<QCheckBox>(&mdi, "ckauto")->setChecked(true);
    EXPECT_EQ(G.acq.autoRead, 1);
    Control<QPushButton>(MainToolbar(&mdi), "Command6")->click();
    EXPECT_EQ(G.acq.autoRead, 0);
    EXPECT_FALSE(Control<QCheckBox>(&mdi, "ckauto")->isChecked());
    Toolbox* tb = setsingle();
    ASSERT_NE(tb, nullptr);
    ASSERT_EQ(Control<QMdiArea>(&mdi, "mdiArea")->subWindowList().size(), 1);
    QMdiSubWindow* sub = Control<QMdiArea>(&mdi, "mdiArea")->subWindowList().first();
    EXPECT_EQ(sub->widget(), tb);

    Control<QPushButton>(MainToolbar(&mdi), "Command6")->click();  // the same window again
    EXPECT_EQ(Control<QMdiArea>(&mdi, "mdiArea")->subWindowList().size(), 1);

    // Closing its window in the main window stops a trigger measurement.
    G.trigger.triggerActive = 1;
    CloseByItsFrame(tb);
    EXPECT_EQ(G.trigger.triggerActive, 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(setsingle(), nullptr);
}
