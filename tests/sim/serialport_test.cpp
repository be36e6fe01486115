// The way the application's tests will reach the simulator: QSerialPort on
// the pty slave, used blocking.
#include "rk720sim/simulator.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QSerialPort>

namespace {

// One byte at a time, each after the echo of the previous one, then the
// bytes up to and including the next CR.
QByteArray transact(QSerialPort& port, const QByteArray& command) {
    QByteArray framed = command + '\r';
    for (char c : framed) {
        port.clear(QSerialPort::Input);
        port.write(&c, 1);
        port.waitForBytesWritten(1000);
        while (port.bytesAvailable() < 1)
            if (!port.waitForReadyRead(2000)) return "<no echo>";
        char e = 0;
        port.read(&e, 1);
        if (e != c) return "<wrong echo>";
    }
    QByteArray reply;
    while (!reply.endsWith('\r')) {
        if (port.bytesAvailable() < 1 && !port.waitForReadyRead(2000)) return reply + "<time-out>";
        reply += port.read(1);
    }
    reply.chop(1);
    return reply;
}

}  // namespace

TEST(SimSerialPort, ConnectsSwitchesRateAndSurvivesReopen) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);  // sets the process locale, as the application does
    rk720sim::Config config;
    config.baud = 38400;
    // QSerialPort locks the name it opens: a name of its own, as the tests of
    // the program use.
    config.linkPath = rk720sim::uniqueLinkPath();
    rk720sim::Simulator sim(config);
    ASSERT_TRUE(sim.start());

    QSerialPort port(QString::fromStdString(sim.devicePath()));
    port.setBaudRate(19200);
    ASSERT_TRUE(port.open(QIODevice::ReadWrite)) << port.errorString().toStdString();
    EXPECT_EQ(sim.clientBaud(), 19200);
    EXPECT_EQ(transact(port, "#KV"), "<no echo>");  // wrong rate: silence

    port.close();
    port.setBaudRate(38400);
    ASSERT_TRUE(port.open(QIODevice::ReadWrite));
    EXPECT_EQ(transact(port, "#KV"), "7323-4");
    EXPECT_EQ(transact(port, "#br19200"), "RD");
    ASSERT_TRUE(port.setBaudRate(19200));  // on an open port, as well as by reopening
    EXPECT_EQ(transact(port, "#kl1"), "RD");
    EXPECT_EQ(transact(port, "#cf"), "cf0500.000");

    port.close();
    ASSERT_TRUE(port.open(QIODevice::ReadWrite));
    EXPECT_EQ(transact(port, "#VN"), "1.40");
    EXPECT_EQ(sim.commands(),
              (std::vector<std::string>{"#KV", "#br19200", "#kl1", "#cf", "#VN"}));
}
