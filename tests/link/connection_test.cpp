// Finding, identifying and connecting the analyzer; the port search.
#include "SimFixture.h"
#include "Controls.h"

#include "link/Commands.h"
#include "link/Connection.h"
#include "link/ui/PortDialog.h"
#include "link/Serial.h"
#include "platform/SerialPort.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QTimer>
#include <algorithm>
#include <QSerialPort>
#include <QPushButton>

namespace {
const QString Offline = Caption::Program + Caption::Offline;
}

TEST_F(SimLink, ConnectsAtTheRateFoundBySearchAndSwitchesToTheStoredRate)
{
    config.baud = 38400;
    StartSim();
    G.link.baudRate = 19200;
    ConnectAnalyzer();
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
    EXPECT_EQ(G.link.linkOnline, 1);
    EXPECT_EQ(caption, "RK720N - V3.00       Unit:7323-4       Firmware:1.40");
    EXPECT_EQ(G.link.analyzerModel, "7323-4");
    EXPECT_EQ(G.link.firmwareVersion, "1.40");
    EXPECT_EQ(sim->currentBaud(), 19200);
    EXPECT_EQ(Comm1().baud(), 19200);
    EXPECT_EQ(Count("#br19200"), 1);
    EXPECT_EQ(Count("#kl1"), 1);
    EXPECT_TRUE(sim->state().remote);
    EXPECT_EQ(remoteChecked, 1);
    EXPECT_EQ(toolboxVisible, 1);
    EXPECT_EQ(trackingEnabled, 1);
    EXPECT_EQ(G.link.trackingGeneratorPresent, -1);
    EXPECT_FLOAT_EQ(G.link.maxFrequency, 1050.0f);
    EXPECT_EQ(G.ui.busy, 0);
    EXPECT_EQ(G.link.comPort, 1);
}

TEST_F(SimLink, ModelsDecideMaximumFrequencyAndTrackingGenerator)
{
    config.model = "7340-3";
    config.firmware = "  2.05 ";
    StartSim();
    ConnectAnalyzer();
    EXPECT_EQ(G.link.linkOnline, 1);
    EXPECT_FLOAT_EQ(G.link.maxFrequency, 3050.0f);
    EXPECT_EQ(G.link.trackingGeneratorPresent, 0);
    EXPECT_EQ(trackingEnabled, 0);
    EXPECT_EQ(caption, "RK720N - V3.00       Unit:7340-3       Firmware:2.05");
}

TEST_F(SimLink, UnknownModelIsReportedOnceAndStaysOffline)
{
    config.baud = 0;  // answers at every rate, so each probe hears the reply
    StartSim();
    sim->setModelReply("7323-4 ");
    ConnectAnalyzer();
    EXPECT_EQ(Messages(), QStringList{Box("Unit not found")});
    EXPECT_EQ(G.link.linkOnline, 0);
    EXPECT_EQ(G.link.analyzerIdentified, 0);
    EXPECT_EQ(Count("#kl1"), 0);
    EXPECT_EQ(caption, Offline);
    EXPECT_EQ(G.ui.busy, 0);
}

TEST_F(SimLink, ModelQueryLeftUnansweredIsReportedOnceForTheWholeSearch)
{
    config.baud = 0;
    StartSim();
    sim->setSuppressReplies(-1);  // "#KV" is echoed but never answered
    ConnectAnalyzer();
    EXPECT_EQ(Messages(), QStringList{Box("Unit not found")});
    EXPECT_EQ(G.link.linkOnline, 0);
    EXPECT_EQ(G.ui.busy, 0);

    // One reply lost on the way: the search finds the analyzer and says nothing.
    home.dialogs().clear();
    sim->setSuppressReplies(1);
    ConnectAnalyzer();
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(G.link.linkOnline, 1);
}

// The window's events run all through a connection: while the model's
// reply is awaited (here one the line lost, awaited to its time-out) and
// while the analyzer settles at its new rate.
TEST_F(SimLink, AConnectionNeverHoldsTheWindow)
{
    config.baud = 0;
    StartSim();
    G.service.serialTimeout = 2;
    sim->setSuppressReplies(1);
    qint64 longest = 0;
    QElapsedTimer sinceTurn;
    sinceTurn.start();
    QTimer turns;
    QObject::connect(&turns, &QTimer::timeout, [&] { longest = std::max(longest, sinceTurn.restart()); });
    turns.start(20);
    QElapsedTimer took;
    took.start();
    ConnectAnalyzer();
    turns.stop();
    EXPECT_EQ(G.link.linkOnline, 1);
    EXPECT_GT(took.elapsed(), 3000) << "the lost reply's time-out and the settling were waited";
    EXPECT_LT(longest, 500);
}

TEST_F(SimLink, MissingPortIsReportedOnce)
{
    StartSim(2);
    G.link.comPort = 1;  // a device that does not exist
    ConnectAnalyzer();
    // The port's own reason follows, naming the device.
    EXPECT_EQ(Messages(), QStringList{Box(" Can not open com. port\r\r" + home.file("no-such-tty1")
                                          + ": No such file or directory")});
    EXPECT_EQ(G.link.linkOnline, 0);
    EXPECT_EQ(G.ui.busy, 0);
}

// Every failed open says which device failed and why: a missing device, and
// one another program holds (its lock file taken for the name).
TEST_F(SimLink, FailedOpenGivesThePortsReason)
{
    StartSim(1);
    const QString device = QString::fromStdString(sim->devicePath());
    QString reason;
    EXPECT_FALSE(LinkPortOpenAt(2, 19200, &reason));
    EXPECT_EQ(reason, home.file("no-such-tty2") + ": No such file or directory");

    QSerialPort other(device);
    ASSERT_TRUE(other.open(QIODevice::ReadWrite)) << other.errorString().toStdString();
    reason.clear();
    EXPECT_FALSE(LinkPortOpenAt(1, 19200, &reason));
    EXPECT_TRUE(reason.startsWith(device + ": ")) << reason.toStdString();
    EXPECT_GT(reason.size(), device.size() + 2) << reason.toStdString();
    EXPECT_FALSE(reason.contains("Unknown error")) << reason.toStdString();

    // The user's message carries the same reason.
    ConnectAnalyzer();
    EXPECT_EQ(Messages(), QStringList{Box(" Can not open com. port\r\r" + reason)});
    EXPECT_EQ(G.link.linkOnline, 0);

    other.close();
    reason.clear();
    EXPECT_TRUE(LinkPortOpenAt(1, 19200, &reason)) << reason.toStdString();
    EXPECT_TRUE(reason.isEmpty());
}

TEST_F(SimLink, FirmwareAskedAgainWhileItReadsZero)
{
    config.firmware = "";
    StartSim();
    ConnectAnalyzer();
    EXPECT_EQ(G.link.linkOnline, 1);
    EXPECT_EQ(Count("#VN"), 3);
    EXPECT_EQ(caption, "RK720N - V3.00       Unit:7323-4       Firmware:");
}

TEST_F(SimLink, FailedRemoteCommandEndsTheConnection)
{
    StartSim();
    sim->setGarbageInsteadOfRd(-1);
    ConnectAnalyzer();
    EXPECT_EQ(Messages(), QStringList{Box(" Data read error ( #kl1 )")});
    EXPECT_EQ(G.link.linkOnline, 0);
    EXPECT_EQ(Count("#KV"), 1);  // the probe only, never the model query
}

TEST_F(SimLink, UncalIsQueriedAboveFirmware138WhateverTheLocale)
{
    StartSim();
    OpenOnline();
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    struct Case {
        const char* firmware;
        int queries;
    } cases[] = {{"1.38", 0}, {"1.39", 1}, {"1.40", 1}, {"1.2", 0}, {"V1.0", 1}, {"", 1}};
    for (const Case& c : cases) {
        sim->clearLog();
        G.link.firmwareVersion = QString::fromLatin1(c.firmware);
        QueryUncal();
        EXPECT_EQ(Count("#uc"), c.queries) << c.firmware;
    }
    QLocale::setDefault(before);

    sim->setUncal(1);
    G.link.firmwareVersion = "1.40";
    QueryUncal();
    EXPECT_EQ(G.link.uncal, 1);
    EXPECT_EQ(uncalVisible, 1);
    sim->setUncal(0);
    QueryUncal();
    EXPECT_EQ(G.link.uncal, 0);
    EXPECT_EQ(uncalVisible, 0);
}

TEST_F(SimLink, DisconnectReturnsToLocal)
{
    StartSim();
    Connect();
    G.acq.autoRead = 1;
    DisconnectAnalyzer();
    EXPECT_EQ(Count("#kl0"), 1);
    EXPECT_EQ(G.link.linkOnline, 0);
    EXPECT_EQ(caption, Offline);
    EXPECT_EQ(remoteChecked, 0);
    EXPECT_EQ(autoChecked, 0);
    EXPECT_EQ(G.acq.autoRead, 0);
    EXPECT_FALSE(sim->state().remote);

    // Analyzer switched off: one send-error box, caption keeps the unit.
    Connect();
    const QString connected = caption;
    sim->setSilent(true);
    DisconnectAnalyzer();
    EXPECT_EQ(Messages(), QStringList{Box(" Data send error ( #kl0 )")});
    EXPECT_EQ(G.link.linkOnline, 0);
    EXPECT_EQ(caption, connected);
}

TEST_F(SimLink, AutosearchFindsTheAnalyzerAtPort3)
{
    StartSim(3);
    G.link.comPort = 1;
    PortDialog dialog;
    ConnectPortDialog(&dialog);
    dialog.show();
    ASSERT_NE(OpenPortDialog(), nullptr);
    Control<QPushButton>(&dialog, "Command1")->click();
    EXPECT_EQ(Messages(), QStringList{"Autosearch|Unit found at port:  3   Baud:  19200"});
    EXPECT_EQ(G.link.comPort, 3);
    EXPECT_EQ(G.link.linkOnline, 1);
    EXPECT_EQ(G.link.quietErrors, 0);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(G.ui.busy, 0);
}

TEST_F(SimLink, AutosearchFindingNothingKeepsThePortSetBefore)
{
    config.baud = 0;
    StartSim(4);
    sim->setModelReply("7399-9");
    G.link.comPort = 2;
    PortDialog dialog;
    ConnectPortDialog(&dialog);
    dialog.show();
    Control<QPushButton>(&dialog, "Command1")->click();
    EXPECT_EQ(Messages(), QStringList{Box("Unit not found")});
    EXPECT_EQ(G.link.comPort, 2);
    EXPECT_EQ(G.link.linkOnline, 0);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(G.ui.busy, 0);
}

// With the box hidden during the search, a failed "#kl1" must still end that
// attempt: never "Unit found" for an analyzer that is not in remote mode.
TEST_F(SimLink, AutosearchNeverReportsAFailedConnectionAsFound)
{
    StartSim(1);
    sim->setGarbageInsteadOfRd(-1);
    G.link.comPort = 3;
    AutosearchPort();
    EXPECT_EQ(Messages(), QStringList{Box("Unit not found")});
    EXPECT_EQ(G.link.linkOnline, 0);
    EXPECT_EQ(G.link.comPort, 3);
}
