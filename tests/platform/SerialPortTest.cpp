// The port control on a bare pseudo-terminal whose far end the test holds:
// a write the device does not take in time is given up, and only a device
// the system has hung up counts as gone.
#include "platform/SerialPort.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

// The far end of the line: a pty master that reads only when told to.
class FarEnd {
public:
    FarEnd()
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            return;
        char name[128];
        if (::ptsname_r(master_, name, sizeof name) == 0)
            device_ = QString::fromLocal8Bit(name);
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~FarEnd() { hangUp(); }
    QString device() const { return device_; }
    // Everything that has come so far, after a moment for the line.
    QByteArray drain(int settleMs = 200)
    {
        QByteArray got;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < settleMs) {
            char buf[4096];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n > 0) {
                got.append(buf, int(n));
                t.restart();
                continue;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return got;
    }
    void hangUp()
    {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }

private:
    int master_ = -1;
    QString device_;
};

}  // namespace

TEST(SerialPort, AFailedWriteIsGivenUpAndOnlyAHungUpDeviceIsGone)
{
    FarEnd far;
    ASSERT_FALSE(far.device().isEmpty());
    qputenv("RK720N_PORTS", far.device().toLocal8Bit());
    CommPort port;
    port.commPort = 1;
    QString error;
    ASSERT_TRUE(port.open(&error)) << error.toStdString();

    // The far end reads nothing: a write larger than the line holds is not
    // taken in time and fails; the device itself is still there.
    const QByteArray block(256 * 1024, 'x');
    EXPECT_FALSE(port.write(block));
    EXPECT_FALSE(port.failed());
    const QByteArray taken = far.drain();
    EXPECT_GT(taken.size(), 0);
    EXPECT_LT(taken.size(), block.size());
    // What the failed write left is not sent later behind the caller's back,
    // when the line has room again and the events run.
    EXPECT_TRUE(far.drain(500).isEmpty());
    EXPECT_TRUE(port.write("#KV\r"));
    EXPECT_EQ(far.drain(), QByteArray("#KV\r"));

    // The far end gone: the system hangs the device up, a write fails and a
    // second look confirms it.
    far.hangUp();
    EXPECT_FALSE(port.write("#"));
    EXPECT_TRUE(port.failed());
    EXPECT_EQ(port.failure(), QStringLiteral("Input/output error"));
    EXPECT_FALSE(port.write("#"));
    port.close();
    EXPECT_FALSE(port.failed());
    qunsetenv("RK720N_PORTS");
}
