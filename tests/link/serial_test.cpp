// The transaction layer on the wire: echo check, "RD", reply lines, the one
// report per transaction, the monitor window and the link-busy guard.
#include "SimFixture.h"
#include "Controls.h"

#include "core/Hooks.h"
#include "link/Commands.h"
#include "link/ui/Monitor.h"
#include "link/Serial.h"
#include "link/Sweeps.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using rk720sim::EchoFault;

TEST_F(SimLink, QueryReplyLineAndMonitor)
{
    StartSim();
    OpenOnline();
    InstallMonitorHooks();
    G.service.transmissionMonitor = 1;
    G.link.serialCommand = "#vf";
    EXPECT_TRUE(SendQuery());
    EXPECT_EQ(G.link.serialReply, "vf0");
    EXPECT_EQ(G.link.serialCommand, "#vf\r");
    EXPECT_EQ(G.link.serialErrorFlag, 0);
    EXPECT_EQ(timer4, 1);
    ASSERT_NE(TransmissionMonitorWindow(), nullptr);
    EXPECT_EQ(TransmissionMonitorWindow()->windowTitle(), "Transmission");
    EXPECT_EQ(Control<QLabel>(TransmissionMonitorWindow(), "Label3")->text(), "#vf\r");
    EXPECT_EQ(Control<QLabel>(TransmissionMonitorWindow(), "Label4")->text(), "vf0\r");
    EXPECT_EQ(Control<QLabel>(TransmissionMonitorWindow(), "Label5")->text(), " 118; 102; 48; 13;");
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(SimLink, CommaBecomesPointAndOneCrIsAppended)
{
    StartSim();
    OpenOnline();
    G.link.serialCommand = "#cf0500,000";
    EXPECT_TRUE(SendCommand());
    EXPECT_EQ(G.link.serialCommand, "#cf0500.000\r");
    EXPECT_EQ(sim->state().centerMHz, 500.0);

    sim->clearLog();
    G.link.serialCommand = "#xx1,2,3";  // only the first comma is a decimal point
    EXPECT_TRUE(TransmitCommand());
    EXPECT_EQ(G.link.serialCommand, "#xx1.2,3\r");

    G.link.serialCommand = "#vf\r";  // a command holding a CR gets no second one
    EXPECT_TRUE(TransmitCommand());
    EXPECT_EQ(G.link.serialCommand, "#vf\r");
    EXPECT_EQ(sim->received(), "#xx1.2,3\r#vf\r");
}

TEST_F(SimLink, ResendOfASettingCarriesOneCr)
{
    StartSim();
    OpenOnline();
    sim->setGarbageInsteadOfRd(2);
    G.link.serialCommand = "#kl1";
    EXPECT_TRUE(SendCommand());
    EXPECT_EQ(sim->received(), "#kl1\r#kl1\r#kl1\r");
    EXPECT_EQ(G.link.serialCommand, "#kl1\r");
    EXPECT_EQ(G.link.commandSendCount, 0);
    EXPECT_TRUE(Messages().isEmpty());

    // Three sends without "RD": one report with the read-error text.
    sim->clearLog();
    sim->setGarbageInsteadOfRd(3);
    G.link.serialCommand = "#vf1";
    EXPECT_FALSE(SendCommand());
    EXPECT_EQ(sim->received(), "#vf1\r#vf1\r#vf1\r");
    EXPECT_EQ(Messages(), QStringList{Box(" Data read error ( #vf1 )")});
    EXPECT_EQ(G.link.linkOnline, 0);
    EXPECT_EQ(G.link.serialErrorFlag, 1);
    EXPECT_EQ(remoteChecked, 0);
    EXPECT_EQ(autoChecked, 0);

    // A silent "RD" is the same: each send waits one time-out, then again.
    OpenOnline();
    home.dialogs().clear();
    sim->clearLog();
    sim->setSuppressRd(-1);
    G.link.serialCommand = "#vf0";
    EXPECT_FALSE(SendCommand());
    EXPECT_EQ(sim->received(), "#vf0\r#vf0\r#vf0\r");
    EXPECT_EQ(Messages(), QStringList{Box(" Data read error ( #vf0 )")});
}

TEST_F(SimLink, WrongEchoRestartsOnceThenReportsOnce)
{
    StartSim();
    OpenOnline();
    sim->setEchoFault(EchoFault::WrongEcho, 1, 2);
    G.link.serialCommand = "#vf";
    EXPECT_TRUE(SendQuery());
    EXPECT_EQ(sim->received(), "#vf#vf\r");
    EXPECT_TRUE(Messages().isEmpty());

    sim->clearLog();
    sim->setEchoFault(EchoFault::WrongEcho, 2, 2);
    G.link.serialCommand = "#vf";
    EXPECT_FALSE(SendQuery());
    EXPECT_EQ(sim->received(), "#vf#vf");  // the third attempt sends nothing
    EXPECT_EQ(Messages(), QStringList{Box(" Data send error ( #vf )")});
    EXPECT_EQ(G.link.linkOnline, 0);
    EXPECT_EQ(timer4, 0);  // a failed echo leaves the key-message poll off
}

TEST_F(SimLink, SilentLineReportsOnceAndGoesOffline)
{
    StartSim();
    OpenOnline();
    sim->setSilent(true);
    G.link.serialCommand = "#kl1";
    EXPECT_FALSE(SendCommand());
    EXPECT_EQ(Messages(), QStringList{Box(" Data send error ( #kl1 )")});
    EXPECT_EQ(G.link.linkOnline, 0);

    // Offline: a query sends nothing and leaves reply and flag alone.
    sim->setSilent(false);
    sim->clearLog();
    G.link.serialReply = "keep";
    G.link.serialCommand = "#vf";
    EXPECT_FALSE(SendQuery());
    EXPECT_EQ(G.link.serialReply, "keep");
    EXPECT_EQ(G.link.serialErrorFlag, 1);
    EXPECT_EQ(sim->bytesReceived(), 0u);
    EXPECT_EQ(Messages().size(), 1);
}

TEST_F(SimLink, ReplyLinesAreCapped)
{
    StartSim();
    OpenOnline();
    sim->setReplyOverride("#vf", "vf" + std::string(254, '1'));  // 256 bytes: taken
    G.link.serialCommand = "#vf";
    EXPECT_TRUE(SendQuery());
    EXPECT_EQ(G.link.serialReply.size(), 256);

    sim->setReplyOverride("#vf", "vf" + std::string(400, '1'));
    G.link.serialCommand = "#vf";
    EXPECT_FALSE(SendQuery());
    EXPECT_EQ(Messages(), QStringList{Box(" Data read error ( #vf )")});
    EXPECT_EQ(G.link.linkOnline, 0);
}

TEST_F(SimLink, LineFeedBeforeCrIsPartOfTheReply)
{
    StartSim();
    OpenOnline();
    sim->setReplyOverride("#vf", "vf1\n");
    G.link.serialCommand = "#vf";
    EXPECT_TRUE(SendQuery());
    EXPECT_EQ(G.link.serialReply, "vf1\n");
}

TEST_F(SimLink, QuietModeHidesTheBoxOnly)
{
    StartSim();
    OpenOnline();
    G.link.quietErrors = 1;
    sim->setSilent(true);
    G.link.serialCommand = "#kl1";
    EXPECT_FALSE(SendCommand());
    EXPECT_TRUE(Messages().isEmpty());
    EXPECT_EQ(G.link.serialErrorFlag, 1);
    EXPECT_EQ(G.link.linkOnline, 0);
}

TEST_F(SimLink, ClosedPortSendsNothingAndReportsNothing)
{
    G.link.linkOnline = 1;
    G.link.serialCommand = "#kl1";
    EXPECT_FALSE(SendCommand());
    EXPECT_EQ(G.link.serialErrorFlag, 0);
    EXPECT_TRUE(Messages().isEmpty());
    // A query must read a reply: the closed port is a read error (the
    // command was never framed, so it carries no CR).
    G.link.serialCommand = "#vf";
    EXPECT_FALSE(SendQuery());
    EXPECT_EQ(Messages(), QStringList{Box(" Data read error ( #vf )")});
}

// A timer tick that fires while a sweep read lets window events run must not
// put its own bytes between the request and the block.
TEST_F(SimLink, HandlersDuringAnExchangeSkipTheirTraffic)
{
    StartSim();
    OpenOnline();
    G.view = ViewFlags{};
    G.view.viewsample = 1;
    bool ran = false;
    QObject scope;  // ends the timer below with the test, should the read not run it
    QTimer::singleShot(0, &scope, [&] {
        ran = true;
        EXPECT_NE(G.ui.linkBusy, 0);
        EXPECT_FALSE(LinkAvailable());
        G.analyzer.span = 10;
        SetSpan();
        ReadSweeps();
        G.link.serialCommand = "#vf";
        EXPECT_FALSE(SendQuery());
    });
    ReadSweeps();
    EXPECT_TRUE(ran);
    EXPECT_EQ(Count("#sp10"), 0);
    EXPECT_EQ(Count("#bm1"), 1);
    EXPECT_EQ(G.ui.linkBusy, 0);
    EXPECT_TRUE(Messages().isEmpty());
    EXPECT_TRUE(G.traces.sampleTime.isValid());
    EXPECT_TRUE(LinkAvailable());
}

// A port whose device vanishes (a USB adapter pulled out) fails the exchange
// in progress at once, with the message and the offline state of a time-out
// and the port's own line; the port is let go (closed, the caption offline),
// and the device back under its name connects again.
TEST_F(SimLink, VanishedPortFailsTheExchangeAtOnce)
{
    struct Case {
        const char* what;
        std::function<void(rk720sim::Simulator&)> fault;
        std::function<bool(rk720sim::Simulator&)> unplugWhen;  // waits on the simulator's side
        std::function<void()> exchange;
        QString message;
    };
    const auto query = [] {
        G.link.serialCommand = "#vf";
        SendQuery();
    };
    // The transmission re-enables Timer4 once the whole echo is in: from then
    // on the program waits for the reply line.
    std::atomic<bool> echoIn{false};
    Hooks().enableTimer4 = [&](bool on) {
        timer4 = on;
        if (on && G.link.serialCommand.startsWith(QStringLiteral("#vf")))
            echoIn = true;
    };
    const Case cases[] = {
        {"waiting for an echo", [](rk720sim::Simulator& s) { s.setSilent(true); },
         [](rk720sim::Simulator& s) { return s.waitForBytesReceived(1, std::chrono::seconds(20)); },
         query, Box(" Data send error ( #vf )")},
        {"waiting for a reply", [](rk720sim::Simulator& s) { s.setSuppressReplies(1); },
         [&echoIn](rk720sim::Simulator&) {
             // The echo of the CR reaches the program before the line goes.
             QElapsedTimer clock;
             clock.start();
             while (!echoIn && clock.elapsed() < 20000)
                 std::this_thread::yield();
             return bool(echoIn);
         },
         query, Box(" Data read error ( #vf )")},
        {"reading a sweep block", [](rk720sim::Simulator& s) { s.setPace(true); },
         [](rk720sim::Simulator& s) {
             if (!s.waitForCommand("#bm1", std::chrono::seconds(20)))
                 return false;
             // The echo and a part of the block are out.
             return s.waitForBytesWritten(s.bytesWritten() + 5 + 100, std::chrono::seconds(20));
         },
         [] { ReadSweeps(); }, Box(" Sample read error (#bm1)")},
        // Gone while the first send waits for its "RD": no second send is made.
        {"waiting for a setting's \"RD\"", [](rk720sim::Simulator& s) { s.unplugAfter("#cf"); },
         [](rk720sim::Simulator&) { return false; },
         [] {
             G.link.serialCommand = "#cf0100.000";
             SendCommand();
         },
         Box(" Data read error ( #cf0100.000 )")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartSim();
        OpenOnline();
        G.view = ViewFlags{};
        G.view.viewsample = 1;
        // Long enough that a wait ended by its time-out fails below, short
        // enough that such a failure comes by name within seconds.
        G.service.serialTimeout = 5;
        autoChecked = -1;
        echoIn = false;
        home.dialogs().clear();
        c.fault(*sim);
        std::thread pull([&c, this] {
            if (c.unplugWhen(*sim))
                sim->unplug();
        });
        QElapsedTimer clock;
        clock.start();
        c.exchange();
        const qint64 took = clock.elapsed();
        pull.join();
        const QString device = QString::fromStdString(config.linkPath);
        EXPECT_EQ(Messages(), QStringList{c.message + QStringLiteral("\rThe serial port ") + device +
                                          QStringLiteral(" is gone (Input/output error) and was closed")});
        EXPECT_EQ(G.link.linkOnline, 0);
        EXPECT_EQ(G.link.serialErrorFlag, 1);
        EXPECT_EQ(autoChecked, 0);
        EXPECT_EQ(remoteChecked, 0);
        EXPECT_FALSE(LinkPortOpen());
        EXPECT_EQ(caption, Caption::Program + Caption::Offline);
        // Ended by the hang-up, not by waiting out the time-out.
        EXPECT_LT(took, qint64(G.service.serialTimeout) * 1000);
        const auto heard = sim->commands();
        EXPECT_LE(std::count(heard.begin(), heard.end(), "#cf0100.000"), 1);
        // The adapter back under its name: connecting reaches the analyzer.
        sim->setSilent(false);
        sim->setSuppressReplies(0);
        sim->setPace(false);
        ASSERT_TRUE(sim->start());
        G.service.serialTimeout = 1;
        Connect();
        EXPECT_TRUE(LinkPortOpen());
        LinkPortClose();
    }
}

// A key message that waits on the line when a transaction starts is not
// thrown away with the stale input: the key-message poll gets it.
TEST_F(SimLink, KeyMessageBeforeATransactionIsKeptForThePoll)
{
    StartSim();
    OpenOnline();
    SendUnsolicited(rk720sim::kPrintKeyMessage);
    G.link.serialCommand = "#vf";
    EXPECT_TRUE(SendQuery());
    EXPECT_EQ(G.link.serialReply, "vf0");
    EXPECT_TRUE(KeyInputWaiting());
    EXPECT_TRUE(TakeKeyInput().contains(QStringLiteral("PR")));
    EXPECT_FALSE(KeyInputWaiting());
}

// After an exchange that failed, the line settles only once it has been
// quiet for the serial time-out: what the analyzer still sends in bursts
// with pauses within the time-out is drained whole, and none of it is kept
// for the key poll.
TEST_F(SimLink, TheLineSettlesOnlyOnceQuietForTheTimeOut)
{
    StartSim();
    OpenOnline();
    G.service.serialTimeout = 1;
    AnswerCut();  // an exchange gave up with bytes still owed
    SendUnsolicited("PRLO");
    std::thread later([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        sim->sendUnsolicited("PRLO");
    });
    QElapsedTimer took;
    took.start();
    EXPECT_TRUE(SettleLine());
    later.join();
    EXPECT_GE(took.elapsed(), 600 + 900) << "settled before the second burst had been quiet for the time-out";
    EXPECT_LT(took.elapsed(), 4000);
    EXPECT_TRUE(LineSettled());
    EXPECT_EQ(InBufferCount(), 0);
    EXPECT_FALSE(KeyInputWaiting());
}
