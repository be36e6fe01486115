#pragma once
// The link against the analyzer simulator on a pseudo-terminal: Com<n> is
// mapped to the simulator's device, the other ports to devices that do not
// exist; the window hooks are fakes that record what the link asked for.
#include "TestHome.h"
#include "core/State.h"
#include "rk720sim/simulator.h"

#include <QStringList>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

class SimLink : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the simulator with `config` and maps it to Com<port>.
    void StartSim(int port = 1);
    // Port open at the simulator's rate and the link online, without the
    // connection procedure (and its one-second pause).
    void OpenOnline();
    // The full connection at the stored port and rate.
    void Connect();

    // Waits until at least count bytes wait at the program's port.
    bool WaitForPortInput(int count, int ms = 5000);
    // Unsolicited bytes from the analyzer, waited for at the program's port
    // (unless the analyzer dropped them).
    void SendUnsolicited(const std::string& bytes);

    QStringList Messages() { return home.dialogs().messages(); }
    int Count(const std::string& command) const;
    std::vector<std::string> Commands() const { return sim->commands(); }

    // Runs `action` on the GUI thread once the trigger wait has started, i.e.
    // from the window events that the wait lets run. `giveUp` starts after the
    // action, so a wait the action failed to end fails the test instead of hanging it.
    // The helper belongs to the test: a wait that ends before the helper sees
    // it leaves it pending until StopWaitHelpers() or the tear-down.
    void WhenWaiting(std::function<void()> action, QTimer* giveUp = nullptr);
    // Ends the helpers whose wait is over, where one test runs several waits.
    void StopWaitHelpers() { waitHelpers.clear(); }

    TestHome home;
    rk720sim::Config config;
    std::unique_ptr<rk720sim::Simulator> sim;

    // What the hooks were asked for.
    QString caption;
    int remoteChecked = -1, autoChecked = -1, toolboxVisible = -1, trackingEnabled = -1;
    int uncalVisible = -1, timer4 = -1, panelRefreshes = 0;

private:
    std::vector<std::unique_ptr<QTimer>> waitHelpers;
};

inline QString Box(const QString& text)
{
    return QStringLiteral("Serial - Error|") + text;
}

// Readable failures.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
