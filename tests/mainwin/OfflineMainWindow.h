#pragma once
// The main window as a user starts it on a machine without an analyzer (its
// port does not exist), with the main-loop timers stopped: the tests tick
// them by hand.
#include "mainwin/MDI.h"
#include "mainwin/MainWiring.h"
#include "MainWindowControls.h"
#include "TestHome.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

// Empty when the start-up failed. resizeTo1024 gives the main window the
// size a first start has on a 1024 x 768 screen.
inline std::unique_ptr<MDI> StartOfflineMainWindow(bool resizeTo1024 = false)
{
    qputenv("RK720N_PORTS", "/nonexistent/tty0");
    auto mdi = std::make_unique<MDI>();
    ConnectMainWindow(mdi.get());
    if (!MDIForm_Load(mdi.get()))
        return nullptr;
    Control<QTimer>(mdi.get(), "Timer1")->stop();
    Control<QTimer>(mdi.get(), "Timer4")->stop();
    if (resizeTo1024)
        mdi->resize(1024, 768);
    mdi->show();
    return mdi;
}

inline void CloseMainWindow(std::unique_ptr<MDI>& mdi)
{
    if (mdi)
        mdi->close();
    mdi.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    qunsetenv("RK720N_PORTS");
}

// A test that starts the offline main window afresh, with no message shown yet.
class OfflineMainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mdi = StartOfflineMainWindow();
        ASSERT_TRUE(mdi);
        home.dialogs().clear();
    }
    void TearDown() override { CloseMainWindow(mdi); }

    TestHome home;
    std::unique_ptr<MDI> mdi;
};
