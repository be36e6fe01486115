#pragma once
#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <functional>

class QObject;

// The serial transaction layer: echo-checked transmission of a command, the
// "RD" acknowledgement of a setting, the reply line of a query, the one
// failure report per transaction, and the guard that keeps two exchanges from
// mixing bytes on the line.
//
// Commands, replies and error texts pass through G.link; a caller tests
// G.link.serialErrorFlag (1 = a failure was reported). The functions also
// return true when their exchange completed, false when it failed or was
// skipped, which callers may use in place of the flag.

// Sends serialCommand (first "," turned into ".", CR appended unless it holds
// one) with the echo check; reads no reply.
bool TransmitCommand();
// A setting command: transmission, then "RD"; up to three sends, each with
// the command followed by exactly one CR.
bool SendCommand();
// A query: transmission, then the reply line into serialReply. Sends nothing
// while linkOnline is 0.
bool SendQuery();
// One reply line into serialReply.
bool ReadReplyLine();
// The first waiting byte (-1 when none waits), and as a character (empty text
// when none waits).
int ReadInputByte();
QString ReadInputChar();
// Bytes waiting on the port; the bytes waiting are discarded.
int InBufferCount();
void DiscardInput();
// Bytes that waited on a settled line when a command was about to go out
// (the analyzer sent them between two exchanges, also two of one read) are
// kept for the key-message poll, so that a key pressed while "Auto" reads
// is not lost with the stale input.
// No byte of an answer (an echo, a reply, a block) and nothing drained
// after a fault is ever kept.
bool KeyInputWaiting();
// The kept bytes, oldest first, each as the character of its code; empties them.
QString TakeKeyInput();
// What the analyzer was asked for has been read whole: nothing of the
// exchange is still to come.
void AnswerWhole();
// One line the analyzer owes (the "RD" after a step block whose checksum
// was wrong), read so that it cannot meet the next command; nothing is
// reported. False when it did not come whole within its time-outs.
bool ReadOwedLine();
// What came was not the whole answer (a wrong answer the wait gave up on):
// the rest may still come, so the next command settles the line first.
void AnswerCut();
// Nothing of an exchange is still to come: bytes that arrive now are the
// analyzer's own (its keys).
bool LineSettled();
// For the key poll between exchanges: while the line is not settled, what
// waits is thrown away unread, and the line settles once it has been quiet
// for the serial time-out.
void SettleLineWhenQuiet();
// The line made ready for the next command after an exchange that failed:
// what the analyzer may still send of it (the rest of a block, a late "RD")
// is drained until the line has been quiet for the serial time-out, at
// most for what the analyzer can still owe (the rest of a block at the
// line's rate, a pause of a time-out in it, a time-out of quiet). When the
// exchange before ended whole, only what waits is thrown away. False when
// the port is closed or gone, or the line did not go quiet.
bool SettleLine();
// The one failure report of a transaction: "Serial - Error" box with
// serialErrorText, link offline, the stop request of a run cleared; for a
// port that was let go as gone, its line (LostPortText) follows the text,
// and the caption says offline. With
// quietErrors = 1 (a run's own failures) the box is not shown (the first
// such text is kept in quietErrorText) and a Stop pressed stays pressed, as
// the run may read the glitch again; everything else happens.
void ReportSerialError();

// The one wait of the link, for a transaction, a drain and a connection
// alike: it polls the port, counts the time spent waiting on the port, runs
// the window's events every tenth of a second (LinkYield: what they take, a
// dialog held open, is no silence of the analyzer), and looks, in this
// order, at whether it is done, at a port that is gone, at its limit, and
// at the window closing. Stop, "Auto" and "RM" end no wait: what the
// analyzer owes is read to its end, each byte with its time-out, and the
// work they end ends between two exchanges. The close ends it at once, as
// the program then sends nothing more.
enum class PortWaitEnd { Done, TimedOut, PortGone, PortClosed, Closing };
PortWaitEnd PortWait(qint64 limitMs, const std::function<bool()>& done);
// Waits until at least `count` bytes are waiting, each wait bounded by the
// serial time-out (strictly more than serialTimeout seconds is a time-out).
// After a wait that ran out with nothing heard since the last byte was
// sent, later waits last SilentAgainMs until the analyzer is heard again; a
// wait that runs out inside a reply the analyzer has begun (a pause of a
// line that delivers in bursts) leaves the next ones their whole time-out.
bool WaitForInput(int count = 1);
// A wait after one the analyzer did not answer at all: an analyzer that is
// gone is told after one time-out, not one per attempt, while one whose
// first byte only the line lost answers the next attempt at once. At 4800
// baud, the slowest rate offered, a byte takes 2.1 ms: 250 ms are 120 byte
// times.
constexpr int SilentAgainMs = 250;
// Bytes taken from the port since the start: an exchange that failed with
// the count unchanged heard nothing of the analyzer.
quint64 BytesHeard();
// A full wait ran out with nothing heard since the last byte was sent, and
// nothing came since.
bool AnalyzerSilent();

// Milliseconds since the last byte came from the port; -1 when none came
// since the port was opened. Tells a garbled exchange (the analyzer talks)
// from a line gone silent.
qint64 MsSinceLastByte();

// ---- glitches ---------------------------------------------------------------------
// While one lives, a failed transaction is not reported: the flag is set and
// the link goes offline as ever, so the rest of the exchange sends nothing,
// but no box is shown and the window's boxes stay; heldText() is the text of
// the last failure held. Under quietErrors the quiet rules hold instead.
class HoldSerialErrors {
public:
    HoldSerialErrors();
    ~HoldSerialErrors();
    HoldSerialErrors(const HoldSerialErrors&) = delete;
    HoldSerialErrors& operator=(const HoldSerialErrors&) = delete;
    QString heldText() const;
};
// True while a HoldSerialErrors lives.
bool SerialErrorsHeld();
// The one report of a failure that was held: `text` in the usual box, link
// offline, "RM" and "Auto" unchecked. Nothing while a hold still lives.
void ReportHeldSerialError(const QString& text);
// A byte came from the analyzer within the two echo waits of one failed
// command and a second: it still answers, the line only garbled an exchange.
bool AnalyzerHeardLately();
// The link taken back after a failed exchange, so that the exchange can be
// made again: the line settled (SettleLine: the rest of a block or a late
// "RD" must not meet the next command's echo), online again. False when the
// port is gone or the analyzer has fallen silent, so a dead line costs one
// retry at most, and when the window closed meanwhile.
bool RecoverLink();

// Timer4 (the key-message poll), through the window hook.
void EnableTimer4(bool on);

// The transmission monitor, through the window hooks; nothing happens
// unless it is switched on (transmissionMonitor 1).
void MonitorClear(bool sent, bool received);
void MonitorSent(uint8_t c);
void MonitorReceived(uint8_t c);

// ---- the link-busy guard ----------------------------------------------------
// Every serial entry point holds a LinkSession for its duration. The first
// session of an exchange owns the line (G.ui.linkBusy counts the sessions);
// the owner's own nested calls pass, while anything started from window
// events that the owner lets run (LinkYield, a modal message box) finds the
// line busy and skips its traffic.
class LinkSession {
public:
    LinkSession();
    ~LinkSession();
    LinkSession(const LinkSession&) = delete;
    LinkSession& operator=(const LinkSession&) = delete;
    explicit operator bool() const { return ok_; }

private:
    bool ok_ = false;
};
// True when a serial entry point may use the line now.
bool LinkAvailable();
// The line is in an exchange whose waits hold what the user does (the input
// gate, platform/HeldInput.h): a transaction, a sweep read, a connection,
// the trigger's arming and read. Not while a wait with no end of its own
// (the trigger wait) has the line, nor while an EMC run is on: a run keeps
// the line for its whole length (hours), its lock decides what the user can
// reach, and what is left acts at once and sends nothing.
bool LineInExchange();
// No exchange has the line.
bool LineFree();
// What the user does now is new work: what "RM" or the close ended is over,
// once the line is free.
void NewLineWork();
// Lets pending window events run once; serial calls from them are skipped.
void LinkYield();
// A wait with no end of its own (the trigger wait, which may last for hours)
// keeps the line but holds none of the user's input: the window stays
// usable, held input is given, and what asks for the line meanwhile is
// refused and the user told `reason` (a notice titled `title`). The exchange
// around it holds input again once the wait ends.
class WaitWithoutEnd {
public:
    WaitWithoutEnd(QString title, QString reason);
    ~WaitWithoutEnd();
    WaitWithoutEnd(const WaitWithoutEnd&) = delete;
    WaitWithoutEnd& operator=(const WaitWithoutEnd&) = delete;
};
// A wait with no end of its own has the line now.
bool LineWaitsWithoutEnd();
// LinkAvailable for a use of the line that someone asked for: refused while
// a wait with no end of its own has the line, the user is told why (once
// for all that one doing asked).
bool LinkUsable();
// Marks a stretch during which window events run (a modal box) inside an exchange.
class EventsRunScope {
public:
    EventsRunScope();
    ~EventsRunScope();
};

// ---- port access for the connection code -----------------------------------
bool LinkPortOpen();
void LinkPortClose();
// Closes, sets port number and rate, opens; false when that failed, with the
// device and the port's reason in error.
bool LinkPortOpenAt(int comPort, int baud, QString* error = nullptr);
bool LinkPortWrite(char c);
// True once the port is found gone (CommPort::failed: the system reports an
// I/O error or a hang-up that a second look confirms: an adapter pulled).
// Such a port is let go there and then: closed, so that nothing more is
// written to it or polled, and every wait ends at once; the reason is kept
// for the one report (ReportSerialError) until a port is opened again.
bool LinkPortFailed();
// The port was let go as gone (above), and none has been opened since.
bool LinkPortLost();
// What the report of a lost port adds: the port and the system's reason.
QString LostPortText();
// The port looked at while no exchange has it: one gone since (the adapter
// pulled between two reads) is let go, and a connected analyzer's link goes
// offline with its one report. False when the port is gone.
bool CheckLinkPort();
// Pulls what the port has within at most ms milliseconds. A device that hung
// up (the far end gone, an adapter unplugged) answers every wait at once with
// nothing: it is not spun on.
void LinkPortPoll(int ms);
// From the event loop: `wake` runs whenever the port has news (bytes, an
// error), for as long as `context` and the open port live. For a wait that
// is the window loop's own (the trigger wait): it never blocks on the port.
void LinkPortOnInput(QObject* context, const std::function<void()>& wake);
// Takes what the port has now, without waiting; false when the port is
// closed or gone.
bool LinkPortTake();
