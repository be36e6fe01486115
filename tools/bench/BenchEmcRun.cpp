// bench_emc_run: one "Sweep + Step" run against the simulator pacing its
// bytes at 19200 baud, timed against the time its bytes and dwells need on
// the line. 30 - 1000 MHz on a 1 MHz grid, five pieces of 200 MHz with a
// dwell of 1 s, then the step phase at every flagged row.
//
// Line time: every byte both ways at 10 bits (each command character waits
// for its echo, so the two directions follow each other), plus the dwells.
// Printed for the whole run and for the step phase alone, per row.
//
//   bench_emc_run [carriers]   (35 carriers flag 98 rows)
#include "core/DefinitionsDb.h"
#include "core/Hooks.h"
#include "core/SettingsFile.h"
#include "core/Startup.h"
#include "core/State.h"
#include "emc/EmcEngine.h"
#include "files/MeasurementFile.h"
#include "link/Serial.h"
#include "platform/Dialogs.h"
#include "rk720sim/simulator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int Baud = 19200;
constexpr int Pieces = 5;
constexpr int DwellSeconds = 1;

double LineSeconds(size_t bytes)
{
    return bytes * 10.0 / Baud;  // start bit, 8 data bits, stop bit
}

[[noreturn]] void Fail(const char* what, const QString& detail = {})
{
    std::fprintf(stderr, "%s %s\n", what, qPrintable(detail));
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int carriers = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 49) : 35;

    QTemporaryDir home;
    qputenv("RK720N_HOME", home.path().toLocal8Bit());
    ScriptedDialogs dialogs;  // every prompt answered with OK
    SetDialogs(&dialogs);
    if (!QFile::copy(QStringLiteral(RK720N_TEMPLATE_DB), home.filePath(DefaultDbName)))
        Fail("cannot copy the template database");

    // Carriers 10 dB above the class B line, every 20 MHz: each flags its own
    // row and a neighbour at the 1 MHz resolution bandwidth.
    rk720sim::Config config;
    config.baud = Baud;
    config.pace = true;
    config.linkPath = rk720sim::uniqueLinkPath(home.path().toStdString());
    config.carriers.clear();
    for (int k = 0; k < carriers; ++k)
        config.carriers.push_back({40.0 + 19.7 * k + 0.5, -55.0});
    rk720sim::Simulator sim(config);
    std::string error;
    if (!sim.start(&error))
        Fail("simulator:", QString::fromStdString(error));
    qputenv("RK720N_PORTS", QByteArray::fromStdString(sim.devicePath()));

    InitSharedState();
    ApplyFixedSettingsDefaults();
    OpenDefinitionsDatabase();
    if (!MainDbOpen())
        Fail("cannot open the definitions database");
    G.service.serialTimeout = 4;
    G.link.comPort = 1;
    G.link.baudRate = Baud;
    QString reason;
    if (!LinkPortOpenAt(1, Baud, &reason))
        Fail("cannot open the port:", reason);
    G.link.linkOnline = 1;
    G.link.analyzerModel = QStringLiteral("7323-4");
    G.link.analyzerIdentified = 1;
    G.link.trackingGeneratorPresent = -1;
    G.link.maxFrequency = 1050;

    QSqlQuery q(MainDb());
    q.prepare(QStringLiteral(
        "insert into test (Name, memo, config, peak, average, peakdet, avdet, rbw, unit, ref, atten, mode, "
        "step, steptime, startfreq, stopfreq, meastime, limitbezug, leveldist, horizontal, vertical, ambient, "
        "tgon) values ('Bench', '', ' ', 1, 0, 0, 0, 0, 'dBmW', -30, 10, 0, 1000, 1, 30, 1000, ?, 0, -6, -1, "
        "0, 0, 0)"));
    q.addBindValue(DwellSeconds);
    if (!q.exec())
        Fail("cannot add the test");
    G.emcTest.testName = QStringLiteral("Bench");

    // The step phase begins with step mode on; from then on the rows are timed.
    std::atomic<bool> stepPhase{false};
    sim.setCommandObserver([&](const std::string& c) {
        if (c == "#es1")
            stepPhase = true;
    });
    QElapsedTimer clock;
    // Each step row shows its frequency once its centre is set: the time and
    // bytes from one row's frequency to the next are that row's.
    struct Mark {
        qint64 ns;
        size_t bytes;
    };
    std::vector<Mark> rowMarks;
    Hooks().setEmcLabel1 = [&](const QString&) {
        if (stepPhase)
            rowMarks.push_back({clock.nsecsElapsed(), sim.bytesSent() + sim.bytesReceived()});
    };

    const QString file = home.filePath(QStringLiteral("bench.emc"));
    dialogs.fileAnswers = {file};
    sim.clearLog();
    clock.start();
    StartEmcTest();
    const double seconds = clock.nsecsElapsed() / 1e9;
    const size_t bytes = sim.bytesSent() + sim.bytesReceived();

    MeasurementFileReader r;
    if (!r.open(file))
        Fail("no result file");
    int flagged = 0, measured = 0;
    for (const auto& row : r.rows()) {
        if (row.at(MeasurementFormat::Sample) == 1.0f) {
            ++flagged;
            if (row.at(MeasurementFormat::HMaxhold).value_or(-1000) > -1000)
                ++measured;
        }
    }
    if (!dialogs.messages().filter(QStringLiteral("lost")).isEmpty() || measured != flagged || flagged == 0)
        Fail("the run failed:", dialogs.messages().join(QLatin1Char('\n')));

    const double line = LineSeconds(bytes) + Pieces * DwellSeconds;
    std::printf("Sweep + Step 30-1000 MHz, 1 MHz grid, %d pieces with %d s dwell, %d flagged rows, paced %d baud\n",
                Pieces, DwellSeconds, flagged, Baud);
    std::printf("  whole run:  measured %.3f s, line %.3f s (%zu bytes + dwells), ratio %.4f\n", seconds, line,
                bytes, seconds / line);
    // The first row's mark comes before the priming sweep: timing starts at the second.
    if (rowMarks.size() > 2) {
        rowMarks.erase(rowMarks.begin());
        const Mark& first = rowMarks.front();
        const Mark& last = rowMarks.back();
        const double rows = double(rowMarks.size() - 1);
        const double rowSeconds = (last.ns - first.ns) / 1e9 / rows;
        const double rowLine = LineSeconds(last.bytes - first.bytes) / rows;
        std::printf("  step rows:  measured %.1f ms per row, line %.1f ms per row, ratio %.4f\n",
                    1e3 * rowSeconds, 1e3 * rowLine, rowSeconds / rowLine);
    }
    LinkPortClose();
    CloseMainDb();
    SetDialogs(nullptr);
    return 0;
}
