// The serial port dialog: preselection, "&Ok" and "E&xit".
#include "SimFixture.h"
#include "Controls.h"

#include "link/Connection.h"
#include "link/ui/PortDialog.h"
#include "platform/SerialPort.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

// The dialog labels its devices from the colon-separated RK720N_PORTS list, so the third entry
// shows beside Com3; the stored port and rate check the matching radio buttons, here port2 and
// baud3 for 19200.
TEST_F(SimLink, PortDialogPreselectsStoredPortAndRate)
{
    qputenv("RK720N_PORTS", "/dev/ttyA:/dev/ttyB:/dev/ttyC:/dev/ttyD");
    G.link.comPort = 2;
    G.link.baudRate = 19200;
    PortDialog dialog;
    ConnectPortDialog(&dialog);
    EXPECT_EQ(dialog.windowTitle(), "Serial port setup");
    EXPECT_TRUE(Control<QRadioButton>(&dialog, "port2")->isChecked());
    EXPECT_TRUE(Control<QRadioButton>(&dialog, "baud3")->isChecked());
    EXPECT_EQ(Control<QRadioButton>(&dialog, "port2")->text(), "Com2");
    EXPECT_EQ(Control<QRadioButton>(&dialog, "baud5")->text(), "115200");
    EXPECT_EQ(Control<QLabel>(&dialog, "device3")->text(), "/dev/ttyC");
    EXPECT_EQ(Control<QPushButton>(&dialog, "cbok")->text(), "&Ok");
    EXPECT_EQ(Control<QPushButton>(&dialog, "Command1")->toolTip(), "Search the connected analyser");

    // A stored port beyond the four buttons and a rate that none of the five buttons offers leave
    // every button unchecked instead of falling back to a default.
    G.link.comPort = 5;
    G.link.baudRate = 1234;
    PortDialog none;
    ConnectPortDialog(&none);
    for (int n = 1; n <= 4; ++n)
        EXPECT_FALSE(Control<QRadioButton>(&none, QStringLiteral("port%1").arg(n))->isChecked());
    for (int n = 1; n <= 5; ++n)
        EXPECT_FALSE(Control<QRadioButton>(&none, QStringLiteral("baud%1").arg(n))->isChecked());
}

TEST_F(SimLink, PortDialogOkConnectsWithTheChosenPortAndRate)
{
    // The simulated analyzer answers at 9600 on port 3, while port 1 and 4800 are stored, so the
    // dialog's choices must replace both before the connection starts.
    config.baud = 9600;
    StartSim(3);
    G.link.comPort = 1;
    G.link.baudRate = 4800;
    PortDialog dialog;
    ConnectPortDialog(&dialog);
    dialog.show();
    Control<QRadioButton>(&dialog, "port3")->setChecked(true);
    Control<QRadioButton>(&dialog, "baud3")->setChecked(true);  // 19200: the analyzer is found at 9600 and switched
    Control<QPushButton>(&dialog, "cbok")->click();
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
    EXPECT_EQ(G.link.comPort, 3);
    EXPECT_EQ(G.link.baudRate, 19200);
    EXPECT_EQ(G.link.linkOnline, 1);
    EXPECT_EQ(sim->currentBaud(), 19200);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());

    // Connected: "&Ok" first returns the analyzer to local operation.
    sim->clearLog();
    // Clearing the log beforehand lets Count("#kl1") see only this reconnection; the new dialog
    // must preselect port3 from the value the first Ok stored.
    PortDialog again;
    ConnectPortDialog(&again);
    again.show();
    EXPECT_TRUE(Control<QRadioButton>(&again, "port3")->isChecked());
    Control<QPushButton>(&again, "cbok")->click();
    const auto c = Commands();
    ASSERT_GE(c.size(), 2u);
    EXPECT_EQ(c.front(), "#kl0");
    EXPECT_EQ(Count("#kl1"), 1);
    EXPECT_EQ(G.link.linkOnline, 1);
}

TEST_F(SimLink, PortDialogExitChangesNothing)
{
    // Selections made in the dialog only take effect through "&Ok": "E&xit" (cbabbruch) rejects
    // the dialog and leaves the stored port and rate as they were.
    G.link.comPort = 2;
    G.link.baudRate = 19200;
    PortDialog dialog;
    ConnectPortDialog(&dialog);
    dialog.show();
    Control<QRadioButton>(&dialog, "port4")->setChecked(true);
    Control<QRadioButton>(&dialog, "baud1")->setChecked(true);
    Control<QPushButton>(&dialog, "cbabbruch")->click();
    EXPECT_EQ(G.link.comPort, 2);
    EXPECT_EQ(G.link.baudRate, 19200);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
}
