#include "Connection.h"

#include "Commands.h"
#include "Protocol.h"
#include "Serial.h"
#include "core/BusyFlag.h"
#include "core/Hooks.h"
#include "core/State.h"
#include "platform/Dialogs.h"

#include <algorithm>

namespace {

// Blanks only, as the firmware text is shown: a line feed would be kept.
QString TrimBlanks(const QString& s)
{
    int b = 0, e = int(s.size());
    while (b < e && s[b] == QLatin1Char(' '))
        ++b;
    while (e > b && s[e - 1] == QLatin1Char(' '))
        --e;
    return s.mid(b, e - b);
}

void SetCaption(const QString& caption)
{
    if (Hooks().setMainCaption)
        Hooks().setMainCaption(caption);
}

// A failure that ends the connection: the report has cleared the hourglass;
// a silent one (closed port) must not leave it behind outside the search.
void EndFailedConnect()
{
    if (G.link.quietErrors != 1)
        ClearBusy();
}

bool Failed()
{
    return G.link.serialErrorFlag == 1;
}

// "RM" or "Auto" unticked, the window closed (or a run's Stop) ends a
// connection under way between two of its steps: no further probe, rate
// or command. What the analyzer owes to a step already sent (an echo, the
// probe's reply) is still read, so that it cannot meet a later command;
// only the close, after which nothing is sent, ends that wait too.
bool Ended()
{
    return ReadingAgainStopped(false);
}

// A connection so ended is no failure: nothing is told, and the analyzer,
// not taken into remote operation, is not connected. "RM" and "Auto" are
// left as the user left them: unticked, or ticked again, which connects
// anew in its turn.
void EndConnectCut()
{
    ClearBusy();
}

// The port's own reason below the message, so the user learns which device
// failed and why (missing, in use, locked, no permission).
QString WithReason(const QString& reason)
{
    return reason.isEmpty() ? QString() : QString(QChar(13)) + QChar(13) + reason;
}

}  // namespace

QString ConnectedCaption()
{
    return Caption::Program + QStringLiteral("       Unit:") + G.link.analyzerModel
        + QStringLiteral("       Firmware:") + G.link.firmwareVersion;
}

void OpenSerialPort()
{
    LinkSession session;
    if (!session)
        return;
    G.link.serialErrorFlag = 0;
    G.link.serialErrorText = QStringLiteral(" Can not open com. port");
    QString reason;
    if (!LinkPortOpenAt(G.link.comPort, G.link.baudRate, &reason)) {
        G.link.serialErrorText += WithReason(reason);
        ReportSerialError();
    }
}

void IdentifyAnalyzer()
{
    LinkSession session;
    if (!session)
        return;
    auto& l = G.link;
    l.serialErrorFlag = 0;
    l.serialReply.clear();
    l.analyzerIdentified = 0;
    if (!LinkPortOpen())
        return;
    EnableTimer4(false);
    l.serialErrorText = QStringLiteral(" Unit not found ");
    l.serialCommand = proto::cmd::Model + QLatin1Char(proto::CR);
    MonitorClear(true, true);
    // Two tries per character: at a wrong rate the echo simply never matches,
    // which is no failure to report, only "not identified here".
    for (char ch : proto::WireBytes(l.serialCommand)) {
        bool echoed = false;
        for (int attempt = 0; attempt < 2 && !echoed && !Ended(); ++attempt) {
            DiscardInput();
            LinkPortWrite(ch);
            MonitorSent(uint8_t(ch));
            if (!WaitForInput(1))
                continue;
            const int c = ReadInputByte();
            MonitorReceived(uint8_t(c));
            echoed = c == uint8_t(ch);
        }
        // The key poll also looks after the port: left off, a port gone
        // later would never be let go.
        if (!echoed || Ended()) {
            EnableTimer4(true);
            return;
        }
    }
    // The whole reply is bounded by one time-out from the end of the echo,
    // counted on the time spent waiting on the port: the window's events run
    // in between.
    MonitorClear(false, true);
    QByteArray line;
    bool complete = false;
    const auto lineEnded = [&] {
        while (InBufferCount() > 0) {
            const int c = ReadInputByte();
            MonitorReceived(uint8_t(c));
            if (c == proto::CR)
                return complete = true;
            if (line.size() >= proto::MaxReplyLine)
                return true;
            line.append(char(c));
        }
        return false;
    };
    PortWait(qint64(G.service.serialTimeout) * 1000, lineEnded);
    if (complete)
        AnswerWhole();
    l.serialReply = QString::fromLatin1(line);
    if (!complete && Ended()) {
        EnableTimer4(true);
        return;
    }
    if (!complete) {
        ReportSerialError();
        EnableTimer4(true);
        return;
    }
    if (const proto::AnalyzerModel* m = proto::FindModel(l.serialReply)) {
        l.analyzerIdentified = 1;
        l.trackingGeneratorPresent = m->trackingGenerator ? -1 : 0;
        l.maxFrequency = m->maxFrequency;
    }
    EnableTimer4(true);
}

bool AnalyzerOnline()
{
    return G.link.linkOnline == 1;
}

void ConnectAnalyzer()
{
    LinkSession session;
    if (!session)
        return;
    auto& l = G.link;
    l.serialErrorFlag = 0;
    SetBusy();
    OpenSerialPort();
    if (Failed())
        return EndFailedConnect();

    // The probes only look for the analyzer: a rate at which it does not
    // answer is no failure of its own, so one box tells the outcome of the
    // whole search instead of one per probe.
    const uint8_t quiet = l.quietErrors;
    l.quietErrors = 1;
    IdentifyAnalyzer();
    bool portLost = false;
    QString reason;
    if (l.analyzerIdentified != 1) {
        for (int rate : proto::BaudRates) {
            if (Ended())
                break;
            if (!LinkPortOpenAt(l.comPort, rate, &reason)) {
                portLost = true;
                break;
            }
            IdentifyAnalyzer();
            if (l.analyzerIdentified == 1)
                break;
        }
    }
    l.quietErrors = quiet;
    l.serialErrorFlag = 0;
    if (Ended())
        return EndConnectCut();
    if (portLost) {
        l.serialErrorText = QStringLiteral(" Unit not found ") + WithReason(reason);
        ReportSerialError();
        return EndFailedConnect();
    }
    if (l.analyzerIdentified != 1) {
        l.serialErrorText = QStringLiteral("Unit not found");
        ReportSerialError();
        return EndFailedConnect();
    }

    // Switch the analyzer to the stored rate, at the rate it was found.
    l.serialCommand = proto::cmd::BaudRate + QString::number(l.baudRate);
    if (!TransmitCommand())
        return EndFailedConnect();
    OpenSerialPort();
    if (Failed())
        return EndFailedConnect();
    // The analyzer needs a moment at its new rate before it listens again;
    // the window's events run meanwhile.
    PortWait(G.service.newRateSettleMs, Ended);
    if (Ended())
        return EndConnectCut();

    l.serialCommand = proto::cmd::Remote;
    if (!SendCommand())
        return EndFailedConnect();
    l.linkOnline = 1;
    if (Hooks().setRemoteChecked)
        Hooks().setRemoteChecked(true);

    l.serialCommand = proto::cmd::Model;
    if (!SendQuery())
        return EndFailedConnect();
    l.analyzerModel = l.serialReply;

    l.serialCommand = proto::cmd::Firmware;
    if (!SendQuery())
        return EndFailedConnect();
    for (int again = 0; again < 2 && proto::LeadingNumber(l.serialReply) == 0; ++again) {
        l.serialCommand = proto::cmd::Firmware;
        if (!SendQuery())
            return EndFailedConnect();
    }
    l.firmwareVersion = TrimBlanks(l.serialReply);

    if (Hooks().setToolboxVisible)
        Hooks().setToolboxVisible(true);
    SetCaption(ConnectedCaption());
    ClearBusy();
    if (Hooks().setTrackingControlsEnabled)
        Hooks().setTrackingControlsEnabled(l.trackingGeneratorPresent != 0);
}

void DisconnectAnalyzer()
{
    LinkSession session;
    if (!session)
        return;
    if (!LinkPortOpen())
        return;
    SetBusy();
    G.link.serialErrorFlag = 0;
    G.link.serialCommand = proto::cmd::Local;
    if (SendCommand())
        GoOfflineInLocalMode();
    ClearBusy();
}

void GoOfflineInLocalMode()
{
    G.link.linkOnline = 0;
    if (Hooks().setRemoteChecked)
        Hooks().setRemoteChecked(false);
    if (Hooks().setAutoChecked)
        Hooks().setAutoChecked(false);
    G.acq.autoRead = 0;
    SetCaption(Caption::Program + Caption::Offline);
}

void AutosearchPort()
{
    LinkSession session;
    if (!session)
        return;
    auto& l = G.link;
    const int16_t portBefore = l.comPort;
    l.quietErrors = 1;
    SetBusy();
    bool found = false;
    for (int port = 1; port <= 4; ++port) {
        l.comPort = int16_t(port);
        if (!LinkPortOpenAt(port, 4800))
            continue;
        // The port just changed under any earlier connection.
        l.linkOnline = 0;
        ConnectAnalyzer();
        if (l.linkOnline == 1) {
            found = true;
            break;
        }
    }
    l.quietErrors = 0;
    if (found) {
        {
            EventsRunScope scope;
            dialogs().message(QStringLiteral("Autosearch"),
                              QStringLiteral("Unit found at port: ") + proto::NumberWithSign(l.comPort)
                                  + QStringLiteral("   Baud: ") + proto::NumberWithSign(l.baudRate),
                              MsgButtons::Ok);
        }
        if (Hooks().closePortDialog)
            Hooks().closePortDialog();
    } else {
        // Nothing found: the port set before stays the port, opened as at start-up.
        l.comPort = portBefore;
        LinkPortOpenAt(portBefore, 4800);
        l.serialErrorText = QStringLiteral("Unit not found");
        l.serialErrorFlag = 0;  // the failures of the search were not shown
        ReportSerialError();
    }
    ClearBusy();
}

void QueryUncal()
{
    LinkSession session;
    if (!session)
        return;
    // The firmware text is written with a decimal point whatever the user's locale.
    bool isNumber = false;
    const float version = G.link.firmwareVersion.trimmed().toFloat(&isNumber);
    if (isNumber && !(version > 1.38f))
        return;
    const auto value = QueryValue(proto::cmd::Uncal);
    if (!value)
        return;
    const bool uncal = *value == 1;
    G.link.uncal = uncal ? 1 : 0;
    if (Hooks().setUncalVisible)
        Hooks().setUncalVisible(uncal);
}
