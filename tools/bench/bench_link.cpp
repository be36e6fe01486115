// bench_link: timings of the analyzer link against the simulator on a
// pseudo-terminal, and of the sweep conversion.
//
//   1. a fixed sequence of transactions without pacing: transactions per second;
//   2. the same at 115200 baud with the simulator pacing its bytes: measured
//      time against the line time of the bytes exchanged;
//   3. ConvertSweepData of 2001 points with five correction curves of 200 points;
//   4. one "Auto" read of the sample trace (ReadSweeps), unpaced and paced.
#include "core/Hooks.h"
#include "core/Startup.h"
#include "core/State.h"
#include "link/Commands.h"
#include "link/Serial.h"
#include "link/Sweeps.h"
#include "platform/Dialogs.h"
#include "rk720sim/simulator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <memory>

namespace {

// Collects the dialogs raised by link code. It is registered in main before any simulator starts.
// Transactions treats any shown entry as a failure, and the list is never cleared, so a dialog in
// the warm-up also fails every later batch.
ScriptedDialogs scripted;

// Starts a simulator on a unique link path and exits the process if it cannot start. The device
// path is exported in RK720N_PORTS before LinkPortOpenAt opens port 1. Shared state and traces are
// reset on every call, so each run starts alike. The link is then marked online with a fixed model
// and maximum frequency, and only the sample trace is viewed. Destroying the returned object stops
// the simulator.
std::unique_ptr<rk720sim::Simulator> StartSim(int baud, bool pace)
{
    rk720sim::Config config;
    config.baud = baud;
    config.pace = pace;
    config.linkPath = rk720sim::uniqueLinkPath();
    auto sim = std::make_unique<rk720sim::Simulator>(config);
    std::string error;
    if (!sim->start(&error)) {
        std::fprintf(stderr, "simulator: %s\n", error.c_str());
        std::exit(1);
    }
    qputenv("RK720N_PORTS", QByteArray::fromStdString(sim->devicePath()));
    InitSharedState();
    EraseTraces();
    G.link.comPort = 1;
    G.link.baudRate = baud;
    G.service.serialTimeout = 4;
    QString reason;
    if (!LinkPortOpenAt(1, baud, &reason)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(reason));
        std::exit(1);
    }
    G.link.linkOnline = 1;
    G.link.analyzerModel = QStringLiteral("7323-4");
    G.link.maxFrequency = 1050;
    G.view = ViewFlags{};
    G.view.viewsample = 1;
    return sim;
}

// One round: 3 settings and 3 queries.
int Round()
{
    G.analyzer.centerfreq = 433.92f;
    SetCenterFreq();
    G.analyzer.videofilter = 0;
    SetVideoFilter();
    G.analyzer.dbPerDiv = 10;
    SetDbPerDiv();
    QueryAttenuator();
    QueryBandwidth();
    QuerySpan();
    // This must match the number of calls above, since Transactions counts transactions by it.
    return 6;
}

// Transactions fills these as totals for the batch. AutoRead fills seconds and bytes as averages
// per read.
struct LinkFigures {
    double seconds = 0;
    int transactions = 0;
    size_t bytes = 0;
    size_t fromAnalyzer = 0;  // the bytes the simulator paces
};

// clearLog comes first, so the byte counts cover only this batch. The timer spans all rounds.
// Afterwards the process exits if the link went offline or any dialog was shown.
LinkFigures Transactions(rk720sim::Simulator& sim, int rounds)
{
    sim.clearLog();
    LinkFigures f;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < rounds; ++i)
        f.transactions += Round();
    f.seconds = t.nsecsElapsed() / 1e9;
    f.bytes = sim.bytesSent() + sim.bytesReceived();
    // bytesSent counts what the simulator wrote, so this is the analyzer side alone.
    f.fromAnalyzer = sim.bytesSent();
    if (G.link.linkOnline != 1 || !scripted.shown.empty()) {
        std::fprintf(stderr, "transaction failed: %s\n", qPrintable(scripted.messages().join('\n')));
        std::exit(1);
    }
    return f;
}

// Reports the mean time and the mean bytes per read. The bytes use integer division, so 12290
// bytes over 3 reads gives 4096. The sample trace's time must be valid afterwards, or the process
// exits.
LinkFigures AutoRead(rk720sim::Simulator& sim, int reads)
{
    sim.clearLog();
    LinkFigures f;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < reads; ++i)
        ReadSweeps();
    f.seconds = t.nsecsElapsed() / 1e9 / reads;
    f.bytes = (sim.bytesSent() + sim.bytesReceived()) / size_t(reads);
    if (G.link.linkOnline != 1 || !G.traces.sampleTime.isValid()) {
        std::fprintf(stderr, "sweep read failed: %s\n", qPrintable(scripted.messages().join('\n')));
        std::exit(1);
    }
    return f;
}

// Counts 10 bits per byte. For example, 1152 bytes at 115200 baud take 0.1 s.
double LineSeconds(size_t bytes, int baud)
{
    return bytes * 10.0 / baud;  // start bit, 8 data bits, stop bit
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetDialogs(&scripted);

    {
        // Each block is scoped, so its simulator is destroyed before the next one starts.
        auto sim = StartSim(115200, false);
        // The result is discarded. The next call's clearLog drops its byte counts.
        Transactions(*sim, 10);  // warm-up
        const LinkFigures f = Transactions(*sim, 300);
        std::printf("transactions, no pacing:       %d in %.3f s = %.0f transactions/s (%.1f us each)\n",
                    f.transactions, f.seconds, f.transactions / f.seconds,
                    1e6 * f.seconds / f.transactions);
        const LinkFigures r = AutoRead(*sim, 20);
        std::printf("\"Auto\" read, sample, no pacing: %.2f ms per read (%zu bytes on the line)\n",
                    r.seconds * 1e3, r.bytes);
    }
    {
        auto sim = StartSim(115200, true);
        const LinkFigures f = Transactions(*sim, 40);
        // A ratio near 1 means the run was bound by the line rate.
        const double line = LineSeconds(f.bytes, 115200);
        std::printf("transactions, paced 115200:    %d in %.3f s, %zu bytes = line time %.3f s, ratio %.3f\n",
                    f.transactions, f.seconds, f.bytes, line, f.seconds / line);
        // The pseudo-terminal paces only the simulator's bytes; ours leave at once.
        std::printf("  (against the analyzer's %zu paced bytes alone: ratio %.3f)\n", f.fromAnalyzer,
                    f.seconds / LineSeconds(f.fromAnalyzer, 115200));
        const LinkFigures r = AutoRead(*sim, 3);
        const double rline = LineSeconds(r.bytes, 115200);
        std::printf("\"Auto\" read, paced 115200:     %.1f ms per read, %zu bytes = line time %.1f ms, ratio %.3f\n",
                    r.seconds * 1e3, r.bytes, rline * 1e3, r.seconds / rline);
    }
    {
        // The conversion needs no link: only shared state is reset and set here.
        InitSharedState();
        EraseTraces();
        G.scale.startfreq = 0;
        G.scale.stopfreq = 1000;
        G.traces.pointCount = SweepPoints;
        G.workplace.correctionon = 1;
        G.workplace.configdist = 3;
        G.limits.lmaxdist = 10;
        // Five device slots are numbered 1 to 5, each with a 200-point curve in slotCurve[s]. The
        // x values run from 0.1 + s to 1054.8 + s, past the 0 to 1000 scale. The y values are
        // (p*37 + s*11) % 41 / 4 - 5, which lies from -5 to 5; for example, p = 1, s = 0 gives
        // 4.25.
        int32_t* devices[] = {&G.workplace.devicea, &G.workplace.deviceb, &G.workplace.devicec,
                              &G.workplace.deviced, &G.workplace.devicee};
        for (int s = 0; s < 5; ++s) {
            *devices[s] = s + 1;
            auto& curve = G.db.slotCurve[size_t(s)];
            for (int p = 0; p < 200; ++p)
                curve.push_back({float(0.1 + p * 5.3 + s), float((p * 37 + s * 11) % 41) / 4.0f - 5.0f});
        }
        TraceArray raw{};
        // The values i*97 mod 256 cover the full 0 to 255 raw range. Index 0 stays 0.
        for (int i = 1; i <= SweepPoints; ++i)
            raw[size_t(i)] = int16_t((i * 97) % 256);
        // The mean time of one conversion of the same sweep, in microseconds.
        const auto perSweep = [&raw] {
            const int runs = 2000;
            qint64 total = 0;
            for (int r = 0; r < runs; ++r) {
                // The input is restored before each run, so every conversion starts from the same
                // sweep. The copy lies outside the timed span.
                G.traces.rawTrace = raw;
                QElapsedTimer t;
                t.start();
                ConvertSweepData();
                total += t.nsecsElapsed();
            }
            // Total nanoseconds / 1e3 / runs gives microseconds per conversion.
            return double(total) / 1e3 / runs;
        };
        std::printf("ConvertSweepData, 2001 points, 5 curves x 200 points: %.1f us per sweep\n", perSweep());
        // Measures the same raw sweep again with correction switched off.
        G.workplace.correctionon = 0;
        std::printf("ConvertSweepData, 2001 points, correction off:       %.1f us per sweep\n", perSweep());
    }
    SetDialogs(nullptr);
    return 0;
}
