#include "SerialPort.h"
#include "SystemError.h"

#include <QSerialPort>

#include <cerrno>
#include <termios.h>

namespace {
const char* const defaultDevices[] = {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyUSB0", "/dev/ttyUSB1"};

QStringList ConfiguredDevices()
{
    QStringList list;
    for (const char* d : defaultDevices)
        list << QString::fromLatin1(d);
    const QString env = QString::fromLocal8Bit(qgetenv("RK720N_PORTS"));
    if (!env.isEmpty()) {
        const QStringList given = env.split(QLatin1Char(':'));
        for (int i = 0; i < given.size(); ++i) {
            if (i < list.size())
                list[i] = given[i];
            else
                list << given[i];
        }
    }
    return list;
}
}  // namespace

QString PortDevice(int comPort)
{
    const QStringList list = ConfiguredDevices();
    if (comPort < 1 || comPort > list.size())
        return QString();
    return list.at(comPort - 1);
}

CommPort::CommPort() = default;
CommPort::~CommPort() = default;

bool CommPort::setSettings(const QString& settings)
{
    const QStringList parts = settings.split(QLatin1Char(','));
    bool ok = false;
    const int baud = parts.value(0).trimmed().toInt(&ok);
    if (!ok || baud <= 0)
        return false;
    settings_ = settings;
    baud_ = baud;
    if (port_ && port_->isOpen())
        port_->setBaudRate(baud_);
    return true;
}

bool CommPort::open(QString* error)
{
    close();
    const QString device = PortDevice(commPort);
    if (device.isEmpty()) {
        if (error)
            *error = QStringLiteral("Com%1: No such port").arg(commPort);
        return false;
    }
    port_ = std::make_unique<QSerialPort>();
    port_->setPortName(device);
    bool opened = false;
    {
        EnglishSystemWords english;
        opened = port_->open(QIODevice::ReadWrite);
    }
    if (!opened) {
        if (error) {
            // A name whose lock another program (or port) holds fails with no
            // error set at all, which reads "Unknown error".
            const QString reason = port_->error() == QSerialPort::NoError
                                       ? QStringLiteral("in use or locked by another program")
                                       : port_->errorString();
            *error = device + QStringLiteral(": ") + reason;
        }
        port_.reset();
        return false;
    }
    // On a pseudo-terminal the modem-line calls fail with "Inappropriate
    // ioctl"; the line settings still take effect, so those errors are harmless.
    port_->setBaudRate(baud_);
    port_->setDataBits(QSerialPort::Data8);
    port_->setParity(QSerialPort::NoParity);
    port_->setStopBits(QSerialPort::OneStop);
    port_->setFlowControl(QSerialPort::NoFlowControl);
    port_->clearError();
    return true;
}

void CommPort::close()
{
    writeFailed_ = false;
    failure_.clear();
    if (port_) {
        port_->close();
        port_.reset();
    }
}

bool CommPort::isOpen() const
{
    return port_ && port_->isOpen();
}

bool CommPort::failed()
{
    if (!isOpen())
        return false;
    if (!failure_.isEmpty())
        return true;
    // A hang-up reads as end of file (ReadError), a vanished device as EIO
    // (ResourceError); a time-out of a wait is no failure of the device.
    bool sign = writeFailed_;
    switch (port_->error()) {
    case QSerialPort::ResourceError:
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
    case QSerialPort::DeviceNotFoundError:
        sign = true;
        break;
    default:
        break;
    }
    if (!sign)
        return false;
    termios settings {};
    errno = 0;
    if (::tcgetattr(int(port_->handle()), &settings) == 0) {
        port_->clearError();
        writeFailed_ = false;
        return false;
    }
    failure_ = SystemErrorText(errno ? errno : EIO);
    return true;
}

int CommPort::inBufferCount()
{
    if (!isOpen())
        return 0;
    if (port_->bytesAvailable() == 0)
        port_->waitForReadyRead(0);
    return int(port_->bytesAvailable());
}

void CommPort::clearInput()
{
    if (!isOpen())
        return;
    port_->waitForReadyRead(0);
    port_->readAll();
    port_->clear(QSerialPort::Input);
}

void CommPort::clearOutput()
{
    if (isOpen())
        port_->clear(QSerialPort::Output);
}

bool CommPort::writeByte(char c)
{
    return write(QByteArray(1, c));
}

bool CommPort::write(const QByteArray& bytes)
{
    if (!isOpen() || !failure_.isEmpty())
        return false;
    bool written = port_->write(bytes) == bytes.size();
    // Hand the bytes to the driver now; the line itself paces them.
    while (written && port_->bytesToWrite() > 0)
        written = port_->waitForBytesWritten(1000);
    if (!written) {
        // Left queued, the port would try the bytes again from every event
        // loop turn, as fast as the device refuses them.
        port_->clear(QSerialPort::Output);
        writeFailed_ = true;
    }
    return written;
}

int CommPort::readByte(int timeoutMs)
{
    if (!isOpen())
        return -1;
    if (port_->bytesAvailable() == 0 && !port_->waitForReadyRead(timeoutMs))
        return -1;
    char c = 0;
    if (!port_->getChar(&c))
        return -1;
    return static_cast<unsigned char>(c);
}

void CommPort::onInput(QObject* context, const std::function<void()>& wake)
{
    if (!isOpen())
        return;
    QObject::connect(port_.get(), &QSerialPort::readyRead, context, wake);
    QObject::connect(port_.get(), &QSerialPort::errorOccurred, context, [wake](QSerialPort::SerialPortError e) {
        if (e != QSerialPort::NoError)
            wake();
    });
}

CommPort& Comm1()
{
    static CommPort port;
    return port;
}
