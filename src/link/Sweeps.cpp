#include "Sweeps.h"

#include "Commands.h"
#include "Protocol.h"
#include "Serial.h"
#include "core/BusyFlag.h"
#include "core/Hooks.h"
#include "core/Numbers.h"
#include "platform/SerialPort.h"

#include <QDateTime>
#include <algorithm>
#include <array>
#include <cmath>

namespace {

int16_t Clamp16(double v)
{
    if (!(v == v))
        return 0;
    return int16_t(std::clamp(v, -32768.0, 32767.0));
}

TraceArray* TargetOf(uint8_t selector, QDateTime** stamp)
{
    auto& t = G.traces;
    switch (selector) {
    case 0: *stamp = &t.sampleTime; return &t.sampleTrace;
    case 1:
    case 2: *stamp = &t.memoryTime; return &t.memoryTrace;
    case 3: *stamp = &t.averageTime; return &t.averageTrace;
    case 4: *stamp = &t.maxholdTime; return &t.maxholdTrace;
    default: *stamp = nullptr; return nullptr;
    }
}

enum class BlockResult { Good, BadChecksum, TimedOut };

// 2044 bytes, each waited for on its own, then the checksum and the byte
// after it: the whole block is read, so that none of it is left to meet
// the next command or to be taken for the analyzer's keys. Stop, "Auto" and
// "RM" end no wait of it: the work they end ends after the block.
BlockResult ReadBlock(QString* trailer, int32_t* received, int32_t* computed)
{
    auto& raw = G.traces.rawTrace;
    const int samples = std::clamp(G.traces.pointCount, 0, proto::BlockBytes);
    int32_t sum = 0;
    for (int n = 1; n <= proto::BlockBytes; ++n) {
        // Every byte has its own wait: a line that delivers in bursts (a
        // fibre modem, a USB adapter, a network serial server) may pause
        // within the time-out anywhere in the block.
        if (!WaitForInput(1))
            return BlockResult::TimedOut;
        const int b = ReadInputByte();
        raw[size_t(n)] = int16_t(b);
        if (n <= samples)
            sum += b;
        else if (trailer)
            trailer->append(QChar(b));
    }
    if (!WaitForInput(proto::ChecksumBytes))
        return BlockResult::TimedOut;
    const int b1 = ReadInputByte(), b2 = ReadInputByte(), b3 = ReadInputByte();
    ReadInputByte();
    *received = proto::Checksum24(uint8_t(b1), uint8_t(b2), uint8_t(b3));
    *computed = sum;
    return *received == sum ? BlockResult::Good : BlockResult::BadChecksum;
}

bool Failed()
{
    return G.link.serialErrorFlag == 1 || G.link.linkOnline != 1;
}

void LoadCurvesAndResetPeak()
{
    G.peak.peakLevel = -1000;
    LoadSlotCurves();
}

void ReadSelectedTrace()
{
    SetTraceSelector();
    // The analyzer may not have been switched to this trace: its block must
    // not land in this trace's array.
    if (!Failed())
        RequestSweepData();
}

void ReadBackSettings()
{
    SetReadMode();
    QueryAllSettings();
}

}  // namespace

// ---- block transfer -----------------------------------------------------------

void RequestSweepData()
{
    LinkSession session;
    if (!session)
        return;
    auto& l = G.link;
    G.ui.redrawRequest = 0;
    QueryRefLevelPlain();
    QueryAttenuator();
    // A block after a failed read-back would be converted with stale values,
    // and the link is offline by now.
    if (l.serialErrorFlag == 1 || l.linkOnline != 1)
        return;
    EnableTimer4(false);
    LinkYield();
    for (int request = 0;; ++request) {
        auto& s = G.scale;
        s.startfreq = float(double(G.analyzer.centerfreq) - G.analyzer.span / 2.0);
        s.stopfreq = s.startfreq + G.analyzer.span;
        l.serialErrorText = QStringLiteral(" Sample read error (#bm1)");
        Comm1().clearOutput();
        l.serialCommand = proto::cmd::SweepBlock + QLatin1Char(proto::CR);
        // Three tries per character; each try discards what was waiting.
        for (char ch : proto::WireBytes(l.serialCommand)) {
            bool echoed = false;
            for (int attempt = 0; attempt < 3 && !echoed; ++attempt) {
                DiscardInput();
                LinkPortWrite(ch);
                if (WaitForInput(1))
                    echoed = ReadInputByte() == uint8_t(ch);
            }
            if (!echoed) {
                ReportSerialError();
                return;
            }
        }
        int32_t received = 0, computed = 0;
        const BlockResult block = ReadBlock(nullptr, &received, &computed);
        if (block != BlockResult::TimedOut)
            AnswerWhole();
        switch (block) {
        case BlockResult::TimedOut:
            ReportSerialError();
            EnableTimer4(true);
            return;
        case BlockResult::Good:
            EnableTimer4(true);
            ConvertSweepData();
            return;
        case BlockResult::BadChecksum:
            l.serialErrorText = proto::ChecksumErrorText(received, computed);
            // A run's Stop need not wait for two more blocks.
            if (request >= 2 || (G.ui.emcRunning != 0 && G.emcRun.stopRequest == 1)) {
                ReportSerialError();
                EnableTimer4(true);
                return;
            }
            break;
        }
    }
}

void ReceiveSweepData()
{
    LinkSession session;
    if (!session)
        return;
    auto& l = G.link;
    G.ui.redrawRequest = 0;
    QString trailer;
    EnableTimer4(false);
    l.serialErrorFlag = 0;
    LinkYield();
    int32_t received = 0, computed = 0;
    switch (ReadBlock(&trailer, &received, &computed)) {
    case BlockResult::TimedOut:
        ReportSerialError();
        EnableTimer4(true);
        return;
    case BlockResult::BadChecksum:
        // The block came whole: its "RD" is still owed.
        ReadOwedLine();
        l.serialErrorText = proto::ChecksumErrorText(received, computed);
        if (Hooks().setMainCaption)
            Hooks().setMainCaption(l.serialErrorText);
        ReportSerialError();
        EnableTimer4(true);
        return;
    case BlockResult::Good:
        break;
    }
    ReadReplyLine();
    if (l.serialReply != proto::cmd::Acknowledge) {
        l.serialErrorText = QStringLiteral("Wait for RD");
        ReportSerialError();
        EnableTimer4(true);
        return;
    }
    // The trailer lies outside the checksum: a centre hit by noise, or one
    // the analyzer cannot tune to, is a read error, never the frequency of a
    // stored level.
    const auto read = proto::TrailerNumber(
        QStringView(trailer).mid(proto::TrailerCentreStart - 1, proto::TrailerCentreLength));
    const auto centre = read ? proto::FittingValue(*read, proto::cmd::CenterFreq, CurrentModelLimits())
                             : std::nullopt;
    if (!centre) {
        ReportSerialError();  // the read-error text of the "RD" just read
        EnableTimer4(true);
        return;
    }
    G.analyzer.centerfreq = float(*centre);
    EnableTimer4(true);
}

// ---- readers ------------------------------------------------------------------

void ReadSweeps()
{
    LinkSession session;
    if (!session)
        return;
    if (!LinkPortOpen() || G.link.linkOnline == 0) {
        // The read asked for right after a reported failure (a garbled
        // settings reply, a connection that failed) did not happen: the
        // traces are not this read's, and nothing may store or print them
        // as if they were.
        if (G.link.serialErrorFlag == 1)
            G.traces.readFailed = true;
        return;
    }
    G.ui.redrawRequest = 0;
    G.link.serialErrorFlag = 0;
    G.traces.pointCount = SweepPoints;
    SetBusy();
    const bool normal = G.modeState.mode == 0;
    if (normal)
        G.display.displayFromFile = 0;
    LoadCurvesAndResetPeak();

    const auto& v = G.view;
    const bool calc = G.analyzer.calc == 1;
    const struct {
        uint8_t selector;
        bool shown;
    } order[] = {
        {0, v.viewsample == 1},
        {3, v.viewaverage == 1 && calc},
        {4, v.viewmaxhold == 1 && calc},
        {1, v.viewb == 1},
        {2, v.viewab == 1},
    };
    ReadEnd end = ReadEnd::Read;
    QString failure;
    // The analyzer shows the trace read last, not its display mode.
    bool displaySwitched = false;
    {
        HoldSerialErrors held;
        for (const auto& trace : order) {
            if (!trace.shown)
                continue;
            // "RM" unticked or the window closed: the read ends between two
            // traces, and nothing of it is stored or printed.
            if (G.ui.lineWorkEnded != 0) {
                end = ReadEnd::Stopped;
                break;
            }
            G.acq.traceSelector = trace.selector;
            displaySwitched = trace.selector != G.analyzer.readmode;
            end = ReadAgainOnGlitch(ReadSelectedTrace);
            if (end != ReadEnd::Read)
                break;
        }
        G.traces.readFailed = end != ReadEnd::Read;
        // "RM" unticked or the window closed while the last trace came: the
        // read ends with it, and the settings are not read back.
        if (normal && end == ReadEnd::Read)
            end = G.ui.lineWorkEnded != 0 ? ReadEnd::Stopped : ReadAgainOnGlitch(ReadBackSettings);
        failure = held.heldText();
    }
    ReportLastingFault(end, failure);
    // Ended so without its read-back: the analyzer is let go showing what
    // the window says it shows (its display mode), not the trace read last.
    if (normal && displaySwitched && G.ui.lineWorkEnded != 0 && G.ui.windowClosing == 0 &&
        G.link.linkOnline == 1 && LinkPortOpen())
        SetReadMode();
    if (normal)
        G.ui.redrawRequest = 1;
    ClearBusy();
}

void ReadSweep()
{
    LinkSession session;
    if (!session || !LinkPortOpen() || G.link.linkOnline == 0)
        return;
    G.traces.pointCount = SweepPoints;
    SetBusy();
    if (G.modeState.mode == 0)
        G.display.displayFromFile = 0;
    G.ui.redrawRequest = 0;
    LoadCurvesAndResetPeak();
    RequestSweepData();
}

void ReadStepSweep()
{
    LinkSession session;
    if (!session || !LinkPortOpen() || G.link.linkOnline == 0)
        return;
    G.traces.pointCount = SweepPoints;
    LinkYield();
    G.ui.redrawRequest = 0;
    SetBusy();
    G.display.displayFromFile = 1;
    LoadCurvesAndResetPeak();
    G.link.serialErrorText = QStringLiteral("Read Data");
    G.acq.traceSelector = 0;
    ReceiveSweepData();
}

QString UnreadReportText()
{
    return QStringLiteral("The report was not printed: the sweep read from the analyzer failed, so the "
                          "traces were not read.");
}

// ---- conversion ---------------------------------------------------------------

int16_t RawToLevel(int raw, float reflevel, float attenuator, int dbPerDiv)
{
    const double v = 2.5 * (double(reflevel) + double(attenuator)) + (raw - 227) * double(dbPerDiv) / 10.0;
    return Clamp16(std::trunc(v));
}

// Nearest whole number, halves to even (inline: this runs for every point).
double RoundHalfEven(double v)
{
    return std::nearbyint(v);  // the default rounding mode rounds halves to even
}

int16_t AddCorrection(int16_t level, float correctionDb)
{
    const double v = 2.5 * double(correctionDb) + level;
    if (!std::isfinite(v))
        return level;
    return Clamp16(RoundHalfEven(v));
}

float ConvertSamples(const SweepConversion& in, const CorrectionSlots& devices,
                     CorrectionCache& cache, int16_t* raw, int16_t* target, int& bottom, int& top)
{
    EmptyCorrectionCache(cache);
    const int n = std::clamp(in.pointCount, 0, TraceArraySize - 1);
    const double base = 2.5 * (double(in.reflevel) + double(in.attenuator));
    const double perCount = double(in.dbPerDiv) / 10.0;
    const double step = in.pointCount > 0
        ? (double(in.stopfreq) - double(in.startfreq)) / in.pointCount : 0.0;
    const bool anyCorrection = devices.on && !devices.devicesOff;
    // The slots are added slot by slot over the whole sweep: each point still
    // sums a to e in that order, and each slot walks its own curve upward.
    std::array<float, TraceArraySize> total{};
    if (anyCorrection) {
        for (int slot = 0; slot < 5; ++slot) {
            if (devices.losnr[size_t(slot)] < 1)
                continue;
            const CorrectionBracket& b = cache.slot[size_t(slot)];
            for (int i = 1; i <= n; ++i) {
                const float f = in.runGrid
                    ? RoundFreq3(SweepPointFrequency(in.startfreq, in.stopfreq, in.pointCount, i))
                    : float(double(in.startfreq) + step * i);
                if (f < 0)
                    continue;
                double v;
                // Inside the cached bracket most of the time; a miss searches and refills it.
                if (b.freqLow <= f && f < b.freqHigh)
                    v = InterpolateBracket(b, f);
                else if (!SlotCorrectionAt(devices, cache, slot, f, &v))
                    continue;
                total[size_t(i)] = float(double(total[size_t(i)]) + v);
            }
        }
    }
    float corr = float(-double(in.distanceTerm));
    for (int i = 1; i <= n; ++i) {
        const int16_t level = Clamp16(std::trunc(base + (raw[i] - 227) * perCount));
        corr = float(double(total[size_t(i)]) - double(in.distanceTerm));
        const int16_t out = AddCorrection(level, corr);
        raw[i] = out;
        if (out < bottom)
            bottom = out;
        if (out > top)
            top = out;
        if (target)
            target[i] = out;
    }
    return corr;
}

void WidenLevelWindow(int bottom, int top, int16_t& grafikmin, int16_t& grafikmax)
{
    bottom -= 10;
    top += 10;
    if (std::abs(grafikmin - bottom) > 10)
        grafikmin = Clamp16(bottom);
    if (std::abs(grafikmax - top) > 10)
        grafikmax = Clamp16(top);
    const int height = std::abs(grafikmax - grafikmin);
    if (height < 100)
        grafikmax = Clamp16(grafikmax + (100 - height));
}

void ConvertSweepData()
{
    auto& t = G.traces;
    auto& s = G.scale;
    int bottom = s.grafikmin, top = s.grafikmax;
    PrepareSlotCurves();
    SweepConversion in;
    in.reflevel = G.analyzer.reflevel;
    in.attenuator = G.analyzer.attenuator;
    in.dbPerDiv = G.analyzer.dbPerDiv;
    in.startfreq = s.startfreq;
    in.stopfreq = s.stopfreq;
    in.pointCount = t.pointCount;
    in.distanceTerm = DistanceTerm();
    in.runGrid = G.ui.emcRunning != 0;
    QDateTime* stamp = nullptr;
    TraceArray* target = TargetOf(G.acq.traceSelector, &stamp);
    const CorrectionSlots devices = CurrentCorrectionSlots();
    G.workplace.totalCorrection = ConvertSamples(in, devices, G.correctionCache, t.rawTrace.data(),
                                                 target ? target->data() : nullptr, bottom, top);
    if (stamp)
        *stamp = QDateTime::currentDateTime();
    WidenLevelWindow(bottom, top, s.grafikmin, s.grafikmax);
}
