/*
 * Sets up the link tests against the analyzer simulator. SetUp resets the shared state and
 * installs window hooks that only record into the fixture's fields. StartSim starts the simulator
 * on its own pseudo-terminal and publishes the port map through RK720N_PORTS. OpenOnline or
 * Connect then brings the link online. The remaining helpers wait for bytes at the program's port,
 * inject analyzer output, count logged commands and schedule actions inside a trigger wait.
 * TearDown undoes these steps in reverse.
 */
#include "SimFixture.h"

#include "core/Hooks.h"
#include "core/Startup.h"
#include "link/Connection.h"
#include "link/Serial.h"
#include "link/Trigger.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

void SimLink::SetUp()
{
    InitSharedState();
    G.service.serialTimeout = 1;  // the shortest the service dialog allows
    config.baud = 19200;
    UiHooks& h = Hooks();
    // Assigning a fresh UiHooks drops every hook a previous test installed, so only the recording
    // fakes below answer.
    h = UiHooks{};
    h.setMainCaption = [this](const QString& c) { caption = c; };
    h.setRemoteChecked = [this](bool on) { remoteChecked = on; };
    h.setAutoChecked = [this](bool on) { autoChecked = on; };
    h.setToolboxVisible = [this](bool on) { toolboxVisible = on; };
    h.setTrackingControlsEnabled = [this](bool on) { trackingEnabled = on; };
    h.setUncalVisible = [this](bool on) { uncalVisible = on; };
    h.enableTimer4 = [this](bool on) { timer4 = on; };
    h.refreshMeasurePanel = [this] { ++panelRefreshes; };
    caption = Caption::Program + Caption::Offline;
}

void SimLink::TearDown()
{
    // The wait helpers go first, since their timers run actions that use the link; the port is
    // closed before the simulator it points at is destroyed.
    StopWaitHelpers();
    LinkPortClose();
    Hooks() = UiHooks{};
    sim.reset();
    qunsetenv("RK720N_PORTS");
}

void SimLink::StartSim(int port)
{
    // A name of its own, so no other test process can meet this port (or the
    // lock file a port takes for its name) under a reused pty number.
    config.linkPath = rk720sim::uniqueLinkPath(home.path().toStdString());
    sim = std::make_unique<rk720sim::Simulator>(config);
    std::string error;
    ASSERT_TRUE(sim->start(&error)) << error;
    QStringList devices;
    // Only Com<port> is the simulator; for port 2 the list is no-such-tty1, the simulator's
    // device, no-such-tty3, no-such-tty4, joined with colons.
    for (int n = 1; n <= 4; ++n)
        devices << (n == port ? QString::fromStdString(sim->devicePath())
                              : home.file(QStringLiteral("no-such-tty%1").arg(n)));
    qputenv("RK720N_PORTS", devices.join(QLatin1Char(':')).toLocal8Bit());
    G.link.comPort = int16_t(port);
    // A config baud of 0 falls back to 19200.
    G.link.baudRate = config.baud ? config.baud : 19200;
}

void SimLink::OpenOnline()
{
    QString error;
    ASSERT_TRUE(LinkPortOpenAt(G.link.comPort, G.link.baudRate, &error)) << error.toStdString();
    G.link.linkOnline = 1;
    G.link.analyzerModel = QString::fromStdString(config.model);
    // findModel is dereferenced unchecked, so config.model must name a model the simulator knows.
    G.link.maxFrequency = float(rk720sim::findModel(config.model)->maxFrequencyMHz);
}

void SimLink::Connect()
{
    ConnectAnalyzer();
    ASSERT_EQ(G.link.linkOnline, 1) << Messages().join(QLatin1Char('\n')).toStdString();
    // Clearing the log after the connection procedure leaves only what the test itself sends in
    // Commands().
    sim->clearLog();
}

bool SimLink::WaitForPortInput(int count, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (InBufferCount() < count) {
        if (clock.elapsed() > ms)
            return false;
        // Polls in 10 ms steps; the deadline is checked before each poll, so the result is false
        // once more than ms have passed.
        LinkPortPoll(10);
    }
    return true;
}

void SimLink::SendUnsolicited(const std::string& bytes)
{
    const std::size_t before = sim->bytesWritten();
    sim->sendUnsolicited(bytes);
    // Bytes the analyzer drops (line rates differ, silent) never arrive.
    if (sim->waitForBytesWritten(before + bytes.size(), std::chrono::milliseconds(500))) {
        ASSERT_TRUE(WaitForPortInput(int(bytes.size()), 5000)) << bytes;
    }
}

int SimLink::Count(const std::string& command) const
{
    // Counts exact matches only: "#tl" does not count "#tl-05.3".
    const auto c = sim->commands();
    return int(std::count(c.begin(), c.end(), command));
}

void SimLink::WhenWaiting(std::function<void()> action, QTimer* giveUp)
{
    // The timer is owned by waitHelpers, so it lives until StopWaitHelpers or TearDown even if it
    // never fires.
    waitHelpers.push_back(std::make_unique<QTimer>());
    QTimer* timer = waitHelpers.back().get();
    QObject::connect(timer, &QTimer::timeout, [timer, action, giveUp] {
        // Ticks every 5 ms and does nothing until a trigger measurement runs with busy at 1; it
        // then stops itself, so the action runs only once.
        if (!TriggerMeasurementRunning() || G.ui.busy != 1)
            return;
        timer->stop();
        action();
        if (giveUp)
            giveUp->start();
    });
    timer->start(5);
}
