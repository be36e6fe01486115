#pragma once
// The serial port of the main window: port number, line settings, open and
// close, one character out, waiting bytes in. Used blocking from the GUI thread.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QObject;
class QSerialPort;

// Device behind "Com<n>": the defaults, or the RK720N_PORTS list (":"-separated).
QString PortDevice(int comPort);

class CommPort {
public:
    CommPort();
    ~CommPort();

    int commPort = 1;

    // Text such as "4800,N,8,1"; returns false for a text it cannot use.
    bool setSettings(const QString& settings);
    QString settings() const { return settings_; }
    int baud() const { return baud_; }

    // On failure error names the device and the reason (missing, in use,
    // locked by another program, no permission).
    bool open(QString* error = nullptr);
    void close();
    bool isOpen() const;

    // Bytes waiting without blocking.
    int inBufferCount();
    // Discards the waiting input / the output not yet sent.
    void clearInput();
    void clearOutput();
    // A write that fails is given up: what it left queued is dropped, so
    // nothing retries it behind the caller's back.
    bool writeByte(char c);
    bool write(const QByteArray& bytes);
    // One byte, waiting up to timeoutMs (0 = only what is already there); -1 if none.
    int readByte(int timeoutMs);
    // From the event loop: `wake` runs whenever bytes arrive or the port
    // reports an error, for as long as `context` and this open port live.
    void onInput(QObject* context, const std::function<void()>& wake);
    // True once the system reports the device gone: a read, a write or the
    // port itself failed (an I/O error, a hang-up), and a second look at the
    // device (its line settings asked again) fails as well. The system hangs
    // a tty up when its device is removed (a USB adapter pulled, the far end
    // of a pseudo-terminal closed): every call fails from then on, and only a
    // new open of the name can reach a device again. A failure the second
    // look does not confirm is cleared, and the port goes on.
    bool failed();
    // The system's reason, once failed() has said so.
    QString failure() const { return failure_; }

private:
    std::unique_ptr<QSerialPort> port_;
    QString settings_ = QStringLiteral("4800,N,8,1");
    int baud_ = 4800;
    bool writeFailed_ = false;
    QString failure_;
};

// The port control of the main window, through which all analyzer traffic goes.
CommPort& Comm1();
