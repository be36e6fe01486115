#pragma once
// The main window as a user starts it with the analyzer on its first port,
// the analyzer simulated; the main-loop timers stopped: the tests tick them
// by hand.
#include "MainWindowControls.h"
#include "TestHome.h"
#include "core/SettingsFile.h"
#include "core/Startup.h"
#include "core/State.h"
#include "link/Connection.h"
#include "mainwin/FormRefs.h"
#include "mainwin/Grafik.h"
#include "mainwin/MDI.h"
#include "mainwin/MainWiring.h"
#include "platform/HeldInput.h"
#include "rk720sim/simulator.h"

#include <QFile>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

// Starts sim at any rate (key messages included) on a port of a name of its
// own, which the program finds as its first; the settings file in home names
// that port at 19200 baud, after adjust has changed the fresh shared state.
// Use under ASSERT_NO_FATAL_FAILURE.
inline void StartSimulatedAnalyzer(std::unique_ptr<rk720sim::Simulator>& sim, const TestHome& home,
                                   const std::function<void()>& adjust = {})
{
    rk720sim::Config config;
    config.baud = 0;
    config.linkPath = rk720sim::uniqueLinkPath();
    sim = std::make_unique<rk720sim::Simulator>(config);
    std::string error;
    ASSERT_TRUE(sim->start(&error)) << error;
    qputenv("RK720N_PORTS", QByteArray(sim->devicePath().c_str()) + ":/nonexistent/tty");

    InitSharedState();
    ApplyFixedSettingsDefaults();
    G.link.comPort = 1;
    G.link.baudRate = 19200;
    if (adjust)
        adjust();
    QFile f(home.file(SettingsFileName));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << f.fileName().toStdString();
    f.write(EncodeSettingsRecord());
}

// The simulator listens at a new rate at once, so a connection in a test
// that is not about the analyzer settling at its new rate need not wait the
// analyzer's second (NewRateSettleDefaultMs) for it.
constexpr int SimulatorSettleMs = 20;

// The main window loaded, with the timers of its main loop
// stopped; a connection lets the analyzer settle at its new rate for
// settleMs. Use under ASSERT_NO_FATAL_FAILURE.
inline void LoadSimulatedMainWindow(std::unique_ptr<MDI>& mdi, int settleMs = NewRateSettleDefaultMs)
{
    mdi = std::make_unique<MDI>();
    ConnectMainWindow(mdi.get());
    ASSERT_TRUE(MDIForm_Load(mdi.get()));
    Control<QTimer>(mdi.get(), "Timer1")->stop();  // the test ticks by hand
    Control<QTimer>(mdi.get(), "Timer4")->stop();
    G.service.serialTimeout = 1;
    G.service.newRateSettleMs = settleMs;
}

// The main window loaded and shown as a user starts it, its timers running,
// then connected to the analyzer with a short time-out, letting it settle
// at its new rate for settleMs; g is its measurement window. Use under
// ASSERT_NO_FATAL_FAILURE.
inline void ShowConnectedMainWindow(std::unique_ptr<MDI>& mdi, Grafik*& g, int settleMs = NewRateSettleDefaultMs)
{
    mdi = std::make_unique<MDI>();
    ConnectMainWindow(mdi.get());
    ASSERT_TRUE(MDIForm_Load(mdi.get()));
    mdi->show();
    G.service.serialTimeout = 1;
    G.service.newRateSettleMs = settleMs;
    ConnectAnalyzer();
    ASSERT_EQ(G.link.linkOnline, 1);
    g = Forms().grafik;
    ASSERT_TRUE(g);
}

// The end of a test's program: the main window closed as a user closes it,
// its own work (which runs once the line is free) done, then the window,
// the simulator and the port mapping gone.
inline void CloseSimulatedProgram(std::unique_ptr<MDI>& mdi, std::unique_ptr<rk720sim::Simulator>& sim)
{
    if (mdi && !mdi->unloaded())
        mdi->close();
    EXPECT_TRUE(QTest::qWaitFor([] { return HeldInputCount() == 0; }, 10000));
    mdi.reset();
    sim.reset();
    qunsetenv("RK720N_PORTS");
}
