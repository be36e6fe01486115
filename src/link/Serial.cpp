#include "Serial.h"

#include "Protocol.h"
#include "core/BusyFlag.h"
#include "core/Hooks.h"
#include "core/State.h"
#include "platform/Dialogs.h"
#include "platform/HeldInput.h"
#include "platform/SerialPort.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTime>
#include <algorithm>

namespace {

// Bytes already taken from the port while waiting but not yet read by the
// protocol code; the port itself offers no wait that leaves the bytes in place.
QByteArray pending;
int pendingPos = 0;

int yieldLevel = 0;
int ownerLevel = -1;

// Bytes that came outside every exchange: waiting on a settled line (the
// answer before read whole, nothing sent since) and discarded before the
// next command went out. A key message the analyzer sent between two
// exchanges, also two of one read, arrives this way; the key-message poll
// takes them with the waiting input.
QByteArray keyInput;
// The analyzer may still send bytes of an exchange: set by every byte
// written, cleared once what it answers has been read whole (a reply line,
// a block with its checksum) or the line has been quiet for the serial
// time-out. While it is set no byte that comes is searched for a key
// message, and the next command waits for the line to settle first.
bool owed = false;
// An exchange failed (or gave up on a wrong answer) while bytes may still be
// owed: the line settles before it is let go. A command whose answer is
// read later by design ("#ss1" and its block) is no fault.
bool faulted = false;

QElapsedTimer lastByte;  // restarted by every byte taken from the port
quint64 heardCount = 0;  // bytes taken from the port since the program started
// heardCount when a byte was last written: a wait that runs out with bytes
// heard since then met a pause of a talking analyzer, not its silence.
quint64 heardAtSend = 0;
// A full wait ran out with nothing heard since the last byte was sent, and
// nothing came since (AnalyzerSilent).
bool silent = false;

// Window events run inside an exchange at least this often: a wait for a
// block, a time-out or a line drained between two attempts never holds the
// window for long, and Stop and "Auto" are seen.
constexpr qint64 EventsEveryMs = 100;
QElapsedTimer sinceEvents;  // restarted when an exchange begins and by LinkYield

void Heard(int bytes)
{
    if (bytes <= 0)
        return;
    heardCount += quint64(bytes);
    silent = false;
    lastByte.start();
}

void EventsWhenDue()
{
    if (sinceEvents.isValid() && sinceEvents.elapsed() >= EventsEveryMs)
        LinkYield();
}

// The wait with no end of its own that has the line, and what the user is
// told when asking for the line meanwhile.
int waitsWithoutEnd = 0;
QString refusalTitle;
QString refusalText;
bool refusalTold = false;  // for what the current doing asked


// Failures held back while a glitch may still be made good (HoldSerialErrors).
int holdLevel = 0;
QString heldFailureText;

// The port let go as gone (LinkPortFailed): its device and the system's
// reason, until a port is opened again; lostTold once a report carried it.
QString lostDevice;
QString lostReason;
bool lostTold = false;

// The failure text with the line of the lost port, once.
QString WithLostPort(const QString& text)
{
    if (lostDevice.isEmpty())
        return text;
    const QString line = LostPortText();
    if (text.contains(line))
        return text;
    return text.isEmpty() ? line : text + QLatin1Char('\r') + line;
}

void KeepForKeyPoll(const QByteArray& bytes)
{
    keyInput += bytes;
    // Bytes the analyzer sends unasked must not pile up: keep the messages
    // found so far and the last byte, which may begin the next one.
    constexpr int Cap = 64;
    if (keyInput.size() > Cap) {
        QByteArray kept;
        for (const char* message : {"PR", "LO"})
            if (keyInput.contains(message))
                kept += message;
        kept += keyInput.back();
        keyInput = kept;
    }
}

int Pending()
{
    return int(pending.size()) - pendingPos;
}

void CompactPending()
{
    if (pendingPos > 0 && pendingPos == pending.size()) {
        pending.clear();
        pendingPos = 0;
    }
}

// Seconds since midnight for waitStart, taken from a monotonic clock after
// one reading of the wall clock, so it costs nothing per byte.
float SecondsSinceMidnight()
{
    static QElapsedTimer mono;
    static double base = 0;
    if (!mono.isValid()) {
        base = QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
        mono.start();
    }
    double s = base + mono.elapsed() / 1000.0;
    s -= 86400.0 * std::floor(s / 86400.0);
    return float(s);
}

void SettleBeforeSending()
{
    if (owed)
        SettleLine();
}

void ClearCommandCR()
{
    QString& c = G.link.serialCommand;
    while (c.endsWith(QLatin1Char(proto::CR)))
        c.chop(1);
}

void PrepareTransmission(bool alwaysAppendCR)
{
    EnableTimer4(false);
    // What an earlier exchange that failed may still send must not meet
    // this command's echo.
    SettleBeforeSending();
    QString& c = G.link.serialCommand;
    const int comma = int(c.indexOf(QLatin1Char(',')));
    if (comma >= 0)
        c[comma] = QLatin1Char('.');
    G.link.serialErrorText = proto::SendErrorText(c);
    Comm1().clearOutput();
    if (alwaysAppendCR || !c.contains(QLatin1Char(proto::CR)))
        c += QLatin1Char(proto::CR);
}

// Each character only after the echo of the previous one; a time-out or a
// wrong echo starts the command again from its first character, twice at most.
bool EchoCheckedTransmission()
{
    const QByteArray bytes = proto::WireBytes(G.link.serialCommand);
    int attempts = 0;
    for (;;) {
        ++attempts;
        MonitorClear(true, true);
        bool restart = false;
        for (char ch : bytes) {
            if (attempts > 2) {
                ReportSerialError();
                return false;
            }
            DiscardInput();
            LinkPortWrite(ch);
            MonitorSent(uint8_t(ch));
            if (!WaitForInput(1)) {
                restart = true;
                break;
            }
            const int c = ReadInputByte();
            MonitorReceived(uint8_t(c));
            if (c != uint8_t(ch)) {
                restart = true;
                break;
            }
        }
        if (!restart)
            return true;
    }
}

// Algorithm of the reply line: bytes up to the first CR, each byte waited for
// on its own; false on a time-out or a line longer than the cap.
bool ReadLine()
{
    G.link.serialReply.clear();
    MonitorClear(false, true);
    QByteArray line;
    for (;;) {
        // Every byte has its own wait.
        if (!WaitForInput(1))
            break;
        const int c = ReadInputByte();
        MonitorReceived(uint8_t(c));
        if (c == proto::CR) {
            G.link.serialReply = QString::fromLatin1(line);
            AnswerWhole();
            return true;
        }
        if (line.size() >= proto::MaxReplyLine)
            break;
        line.append(char(c));
    }
    G.link.serialReply = QString::fromLatin1(line);
    return false;
}

// Discards input until the line has been quiet for quietMs, judged right
// after the port was read and found empty (bytes that came while the
// window's events ran are taken first), at most limitMs of port time in
// all. False when the port is closed or gone, the window closed, or the
// limit came first.
bool DrainUntilQuiet(qint64 quietMs, qint64 limitMs)
{
    const auto quietNow = [quietMs] {
        if (Pending() > 0 || Comm1().inBufferCount() > 0)
            DiscardInput();
        const qint64 since = MsSinceLastByte();
        return since < 0 || since >= quietMs;
    };
    return PortWait(limitMs, quietNow) == PortWaitEnd::Done;
}

}  // namespace

// ---- guard ------------------------------------------------------------------

bool LinkAvailable()
{
    return G.ui.linkBusy == 0 || yieldLevel == ownerLevel;
}

bool LinkUsable()
{
    if (LinkAvailable())
        return true;
    if (waitsWithoutEnd > 0 && !refusalTold) {
        // One notice for all that one doing asks for (a read asks for many
        // settings): told again for the next one.
        refusalTold = true;
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [] { refusalTold = false; }, Qt::QueuedConnection);
        dialogs().refuse(refusalTitle, refusalText);
    }
    return false;
}

LinkSession::LinkSession()
{
    if (!LinkUsable())
        return;
    const bool begins = G.ui.linkBusy == 0;
    if (begins) {
        ownerLevel = yieldLevel;
        sinceEvents.start();
    }
    ++G.ui.linkBusy;
    ok_ = true;
    if (begins)
        ExchangeBegins();
}

LinkSession::~LinkSession()
{
    // An exchange that ends owing bytes (it failed, or gave up on a wrong
    // answer) lets the line settle before it lets the line go: what still
    // comes of it is neither met by the next command nor searched for keys.
    if (ok_ && G.ui.linkBusy == 1 && faulted && owed && LinkPortOpen())
        SettleLine();
    if (ok_ && --G.ui.linkBusy <= 0) {
        G.ui.linkBusy = 0;
        ownerLevel = -1;
        // What "RM" or the close ended has ended once the doing that used
        // the line has returned (a "Read" reads the settings, then the
        // traces: both end); what the user does next is new work. (Held
        // input is given with no pass of the event loop between: the input
        // gate calls NewLineWork as it gives each.)
        if (G.ui.lineWorkEnded != 0)
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(app, [] { NewLineWork(); }, Qt::QueuedConnection);
        ExchangeEnds();
    }
}

bool LineInExchange()
{
    return G.ui.linkBusy > 0 && G.ui.emcRunning == 0 && waitsWithoutEnd == 0;
}

WaitWithoutEnd::WaitWithoutEnd(QString title, QString reason)
{
    if (waitsWithoutEnd++ == 0) {
        refusalTitle = std::move(title);
        refusalText = std::move(reason);
        refusalTold = false;
        // What was held during the exchange before the wait is given now.
        ExchangeEnds();
    }
}

WaitWithoutEnd::~WaitWithoutEnd()
{
    if (--waitsWithoutEnd == 0)
        ExchangeBegins();
}

bool LineWaitsWithoutEnd()
{
    return waitsWithoutEnd > 0;
}

bool LineFree()
{
    return G.ui.linkBusy == 0;
}

void NewLineWork()
{
    if (G.ui.linkBusy == 0)
        G.ui.lineWorkEnded = 0;
}

EventsRunScope::EventsRunScope()
{
    ++yieldLevel;
}

EventsRunScope::~EventsRunScope()
{
    --yieldLevel;
}

void LinkYield()
{
    EventsRunScope scope;
    QCoreApplication::processEvents(UserInputHeld() ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents);
    sinceEvents.start();
}

// ---- port -------------------------------------------------------------------

bool LinkPortOpen()
{
    return Comm1().isOpen();
}

void LinkPortClose()
{
    lostDevice.clear();
    lostReason.clear();
    lostTold = false;
    pending.clear();
    pendingPos = 0;
    keyInput.clear();
    lastByte.invalidate();
    silent = false;
    owed = false;
    faulted = false;
    heardAtSend = heardCount;
    if (Comm1().isOpen())
        Comm1().close();
}

bool LinkPortOpenAt(int comPort, int baud, QString* error)
{
    LinkPortClose();
    CommPort& port = Comm1();
    port.commPort = comPort;
    if (!port.setSettings(proto::PortSettings(baud))) {
        if (error)
            *error = QStringLiteral("Com%1: no such rate %2").arg(comPort).arg(baud);
        return false;
    }
    return port.open(error);
}

bool LinkPortWrite(char c)
{
    // Once the window is closing the analyzer is left as it is: nothing
    // more goes out, whatever an exchange under way had still to send.
    if (G.ui.windowClosing != 0)
        return false;
    heardAtSend = heardCount;
    owed = true;
    return Comm1().writeByte(c);
}

void LinkPortPoll(int ms)
{
    CommPort& port = Comm1();
    if (!port.isOpen()) {
        QThread::msleep(uint(std::max(1, std::min(ms, 10))));
        return;
    }
    QElapsedTimer t;
    t.start();
    const int b = port.readByte(ms);
    if (b >= 0) {
        CompactPending();
        const int before = int(pending.size());
        pending.append(char(b));
        // Take the rest of what has arrived without blocking again.
        int more;
        while ((more = port.readByte(0)) >= 0)
            pending.append(char(more));
        Heard(int(pending.size()) - before);
        return;
    }
    // The port returned at once without data (an error state): do not spin.
    if (t.elapsed() < ms)
        QThread::msleep(1);
}

void LinkPortOnInput(QObject* context, const std::function<void()>& wake)
{
    Comm1().onInput(context, wake);
}

bool LinkPortTake()
{
    if (!LinkPortOpen() || LinkPortFailed())
        return false;
    CompactPending();
    const int before = int(pending.size());
    for (int b; (b = Comm1().readByte(0)) >= 0;)
        pending.append(char(b));
    Heard(int(pending.size()) - before);
    return true;
}

int InBufferCount()
{
    const int waiting = Pending();
    if (waiting > 0)
        return waiting;
    return Comm1().inBufferCount();
}

void DiscardInput()
{
    QByteArray dropped = pending.mid(pendingPos);
    pending.clear();
    pendingPos = 0;
    const int before = int(dropped.size());
    for (int b; (b = Comm1().readByte(0)) >= 0;)
        dropped.append(char(b));
    Heard(int(dropped.size()) - before);
    Comm1().clearInput();
    // Only what waited on a settled line came from outside every exchange;
    // the rest is an answer's or a fault's.
    if (!dropped.isEmpty() && !owed)
        KeepForKeyPoll(dropped);
}

void AnswerWhole()
{
    owed = false;
    faulted = false;
}

bool ReadOwedLine()
{
    const QString reply = G.link.serialReply;
    const bool whole = ReadLine();
    G.link.serialReply = reply;
    return whole;
}

void AnswerCut()
{
    owed = true;
    faulted = true;
}

bool LineSettled()
{
    return !owed;
}

void SettleLineWhenQuiet()
{
    if (!owed || !LinkPortOpen())
        return;
    DiscardInput();
    const qint64 quiet = MsSinceLastByte();
    if (quiet < 0 || quiet > qint64(G.service.serialTimeout) * 1000)
        owed = false;
}

bool KeyInputWaiting()
{
    return !keyInput.isEmpty();
}

QString TakeKeyInput()
{
    const QString text = QString::fromLatin1(keyInput);
    keyInput.clear();
    return text;
}

bool LinkPortFailed()
{
    if (!lostDevice.isEmpty())
        return true;
    CommPort& port = Comm1();
    if (!port.failed())
        return false;
    const QString device = PortDevice(port.commPort);
    const QString reason = port.failure();
    // Open, the gone device would be polled and written to for nothing: the
    // port's notifiers fire on every turn of the event loop.
    LinkPortClose();
    lostDevice = device;
    lostReason = reason;
    return true;
}

bool LinkPortLost()
{
    return !lostDevice.isEmpty();
}

QString LostPortText()
{
    return QStringLiteral("The serial port %1 is gone (%2) and was closed").arg(lostDevice, lostReason);
}

bool CheckLinkPort()
{
    if (!LinkPortOpen())
        return !LinkPortLost();
    if (!LinkPortFailed())
        return true;
    // Nothing to tell while the analyzer was not connected: connecting
    // names the port that cannot be opened.
    if (G.link.linkOnline == 1) {
        G.link.serialErrorFlag = 0;
        G.link.serialErrorText.clear();
        ReportSerialError();
    }
    lostTold = true;
    return false;
}

int ReadInputByte()
{
    if (Pending() > 0) {
        const int b = uint8_t(pending.at(pendingPos++));
        CompactPending();
        return b;
    }
    const int b = Comm1().readByte(0);
    if (b >= 0)
        Heard(1);
    return b;
}

qint64 MsSinceLastByte()
{
    return lastByte.isValid() ? lastByte.elapsed() : -1;
}

QString ReadInputChar()
{
    const int b = ReadInputByte();
    return b < 0 ? QString() : QString(QChar(b));
}

PortWaitEnd PortWait(qint64 limitMs, const std::function<bool()>& done)
{
    G.link.waitStart = SecondsSinceMidnight();
    qint64 waited = 0;
    for (;;) {
        if (done())
            return PortWaitEnd::Done;
        if (!LinkPortOpen())
            return PortWaitEnd::PortClosed;
        QElapsedTimer poll;
        poll.start();
        LinkPortPoll(int(std::clamp<qint64>(limitMs - waited + 1, 0, 50)));
        waited += poll.elapsed();
        // Looked at after the port was read: what came meanwhile (while a
        // dialog held the events) is an answer, never a time-out.
        if (done())
            return PortWaitEnd::Done;
        // A port that failed on its own (hung up, adapter pulled) will send
        // nothing more: the wait ends now as it would at its time-out.
        if (LinkPortFailed())
            return PortWaitEnd::PortGone;
        if (waited > limitMs)
            return PortWaitEnd::TimedOut;
        EventsWhenDue();
        // The window closed: the program ends and sends nothing more, so
        // nothing the analyzer still sends can meet a command.
        if (G.ui.windowClosing != 0)
            return PortWaitEnd::Closing;
    }
}

bool WaitForInput(int count)
{
    EventsWhenDue();
    if (Pending() >= count)
        return true;
    const qint64 timeout = qint64(G.service.serialTimeout) * 1000;
    // An analyzer that said nothing to what was last sent gets no second
    // full time-out: one more byte of it (the echo of a command sent again,
    // say) comes at once when only the line lost the first.
    const qint64 limit = silent ? std::min<qint64>(timeout, SilentAgainMs) : timeout;
    const PortWaitEnd end = PortWait(limit, [count] { return Pending() >= count; });
    if (end == PortWaitEnd::TimedOut && heardCount == heardAtSend)
        silent = true;
    return end == PortWaitEnd::Done;
}

quint64 BytesHeard()
{
    return heardCount;
}

bool AnalyzerSilent()
{
    return silent;
}

bool SettleLine()
{
    if (!LinkPortOpen() || LinkPortFailed())
        return false;
    if (!owed) {
        faulted = false;
        DiscardInput();
        return true;
    }
    // The most the analyzer can still owe is the rest of a block: 2051
    // bytes (block, checksum, "RD") at the line's rate, with a pause of up
    // to a time-out inside it; then a time-out of quiet. A line that goes on
    // past that is no answer being finished but a fault.
    const qint64 timeout = qint64(G.service.serialTimeout) * 1000;
    const qint64 blockMs = 2051LL * 10 * 1000 / std::max(Comm1().baud(), 300);
    if (!DrainUntilQuiet(timeout, 2 * timeout + blockMs))
        return false;
    owed = false;
    faulted = false;
    return true;
}

void EnableTimer4(bool on)
{
    if (Hooks().enableTimer4)
        Hooks().enableTimer4(on);
}

void MonitorClear(bool sent, bool received)
{
    if (G.service.transmissionMonitor == 1 && Hooks().monitorClear)
        Hooks().monitorClear(sent, received);
}

void MonitorSent(uint8_t c)
{
    if (G.service.transmissionMonitor == 1 && Hooks().monitorSent)
        Hooks().monitorSent(c);
}

void MonitorReceived(uint8_t c)
{
    if (G.service.transmissionMonitor == 1 && Hooks().monitorReceived)
        Hooks().monitorReceived(c);
}

// ---- transactions -----------------------------------------------------------

void ReportSerialError()
{
    auto& l = G.link;
    // Whatever the exchange was still owed may come yet.
    faulted = true;
    if (l.serialErrorFlag == 1)
        return;
    // A failure on a port the system reports gone (found here when no wait
    // found it: a write refused) names the port, and the port is let go.
    if (LinkPortOpen())
        LinkPortFailed();
    const bool lost = LinkPortLost();
    if (lost) {
        l.serialErrorText = WithLostPort(l.serialErrorText);
        lostTold = true;
    }
    if (holdLevel > 0 && l.quietErrors != 1) {
        // The exchange has failed as ever (flag set, nothing more sent), but
        // nobody is told yet and the window's boxes stay as they are.
        heldFailureText = l.serialErrorText;
        l.linkOnline = 0;
        l.serialErrorFlag = 1;
        return;
    }
    // What the close cut short (it ends every wait and sends nothing more) is
    // no failure of the line to tell; a port found gone still is.
    const bool cutByTheClose = G.ui.windowClosing != 0 && !lost;
    if (l.quietErrors != 1) {
        ClearBusy();
        if (!cutByTheClose) {
            EventsRunScope scope;  // the modal box lets window events run
            dialogs().message(QStringLiteral("Serial - Error"), l.serialErrorText, MsgButtons::Ok);
        }
    } else if (l.quietErrorText.isEmpty()) {
        l.quietErrorText = l.serialErrorText;
    }
    // The port search hides the box only: the failure still ends the attempt
    // and the link is offline, so nothing is reported as found that failed.
    l.linkOnline = 0;
    if (Hooks().setRemoteChecked)
        Hooks().setRemoteChecked(false);
    if (Hooks().setAutoChecked)
        Hooks().setAutoChecked(false);
    G.acq.autoRead = 0;
    // The analyzer can no longer be named as connected: the port is closed.
    if (lost && Hooks().setMainCaption)
        Hooks().setMainCaption(Caption::Program + Caption::Offline);
    l.serialErrorFlag = 1;
    // A run reads a glitch again and goes on: a Stop pressed before it must
    // still end the run.
    if (l.quietErrors != 1)
        G.emcRun.stopRequest = 0;
}

bool TransmitCommand()
{
    LinkSession session;
    if (!session)
        return false;
    G.link.serialErrorFlag = 0;
    if (!LinkPortOpen())
        return false;
    PrepareTransmission(false);
    if (!EchoCheckedTransmission())
        return false;
    EnableTimer4(true);
    return true;
}

bool SendCommand()
{
    LinkSession session;
    if (!session)
        return false;
    auto& l = G.link;
    // Every send carries the command followed by one CR, the resends too.
    ClearCommandCR();
    const QString command = l.serialCommand;
    l.commandSendCount = 1;
    for (;;) {
        l.serialCommand = command;
        l.serialErrorFlag = 0;
        if (!LinkPortOpen()) {
            l.commandSendCount = 0;
            // Let go while the last send waited for its "RD": that send failed.
            if (LinkPortLost() && !lostTold)
                ReportSerialError();
            return false;
        }
        PrepareTransmission(true);
        if (!EchoCheckedTransmission()) {
            l.commandSendCount = 0;
            return false;
        }
        ReadReplyLine();
        if (l.serialErrorFlag == 1) {  // the port was found closed
            l.commandSendCount = 0;
            return false;
        }
        if (l.serialReply == proto::cmd::Acknowledge) {
            l.commandSendCount = 0;
            EnableTimer4(true);
            return true;
        }
        if (l.commandSendCount > 2) {
            ReportSerialError();
            l.commandSendCount = 0;
            return false;
        }
        ++l.commandSendCount;
    }
}

bool ReadReplyLine()
{
    LinkSession session;
    if (!session)
        return false;
    auto& l = G.link;
    l.serialErrorText = proto::ReadErrorText(l.serialCommand);
    l.serialErrorFlag = 0;
    if (!LinkPortOpen()) {
        ReportSerialError();
        return false;
    }
    EnableTimer4(false);
    if (ReadLine())
        return true;
    // Inside a setting command a missing line only means "send again".
    if (l.commandSendCount == 0)
        ReportSerialError();
    return false;
}

bool SendQuery()
{
    LinkSession session;
    if (!session)
        return false;
    auto& l = G.link;
    if (l.linkOnline == 0)
        return false;
    EnableTimer4(false);
    TransmitCommand();
    if (l.serialErrorFlag == 1)
        return false;
    l.serialErrorText = proto::ReadErrorText(l.serialCommand);
    l.serialErrorFlag = 0;
    if (!LinkPortOpen()) {
        ReportSerialError();
        return false;
    }
    if (!ReadLine()) {
        ReportSerialError();
        return false;
    }
    return true;
}

// ---- glitches -----------------------------------------------------------------

HoldSerialErrors::HoldSerialErrors()
{
    if (holdLevel++ == 0)
        heldFailureText.clear();
}

HoldSerialErrors::~HoldSerialErrors()
{
    --holdLevel;
}

QString HoldSerialErrors::heldText() const
{
    return heldFailureText;
}

bool SerialErrorsHeld()
{
    return holdLevel > 0;
}

void ReportHeldSerialError(const QString& text)
{
    if (holdLevel > 0)
        return;
    auto& l = G.link;
    l.serialErrorFlag = 0;
    l.serialErrorText = text;
    ReportSerialError();
}

bool AnalyzerHeardLately()
{
    const qint64 heard = MsSinceLastByte();
    return heard >= 0 && heard <= 2 * qint64(G.service.serialTimeout) * 1000 + 1000;
}

bool RecoverLink()
{
    if (!LinkPortOpen() || LinkPortFailed() || !AnalyzerHeardLately())
        return false;
    if (!SettleLine())
        return false;
    // Between two attempts the window's events run, so that what the user
    // does on seeing the attempt shown ("Auto" unticked, the close) is taken
    // before the next one is made.
    LinkYield();
    // The window closed while the line was drained: the link stays given up,
    // so nothing more is sent. "RM" unticked takes it back only so that the
    // analyzer can be returned to local operation.
    if (G.ui.windowClosing != 0)
        return false;
    G.link.linkOnline = 1;
    G.link.serialErrorFlag = 0;
    // "RM" the user has unticked meanwhile stays unticked: the analyzer is
    // returned to local operation next, never connected again.
    if (Hooks().setRemoteChecked && G.ui.lineWorkEnded == 0)
        Hooks().setRemoteChecked(true);
    return true;
}
