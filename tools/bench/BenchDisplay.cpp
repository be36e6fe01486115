// Time of one full DrawDisplay at 1000 x 700 pixels with four live traces of
// 2001 points, the grid, the known bands of the template database and both
// cursors. Runs with Google Benchmark when available, else with a plain timer.
#include "core/Startup.h"
#include "core/State.h"
#include "display/Display.h"
#include "display/OffscreenChartView.h"
#include "platform/Database.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>

#ifdef RK720N_HAVE_BENCHMARK
#include <benchmark/benchmark.h>
#endif

namespace {

// Fills indices 1 to SweepPoints and leaves index 0 alone. Each point is base plus a seeded draw
// of 0 to 39, so a given seed gives the same trace on every run. Every 400th point is raised by
// 60, because the ternary yields -60 and that is subtracted. For example, base -260 at i = 400
// gives a value from -200 to -161.
void FillTrace(TraceArray& t, int base, quint32 seed)
{
    QRandomGenerator rng(seed);
    for (int i = 1; i <= SweepPoints; ++i)
        t[size_t(i)] = int16_t(base + int(rng.bounded(40)) - ((i % 400 == 0) ? -60 : 0));
}

// InitSharedState runs first, so the settings that follow are made on top of it. DrawDisplay reads
// all of them, so this must run before the first draw.
void SetUpChart()
{
    InitSharedState();
    G.scale.startfreq = 0;
    G.scale.stopfreq = 1000;
    G.scale.grafikmin = -300;
    G.scale.grafikmax = 0;
    G.analyzer.span = 1000;
    G.traces.pointCount = SweepPoints;
    G.view = ViewFlags{};
    G.view.viewsample = 1;
    G.view.viewaverage = 1;
    G.view.viewmaxhold = 1;
    G.view.viewb = 1;
    // One timestamp is shared by all four traces.
    const QDateTime now = QDateTime::currentDateTime();
    G.traces.sampleTime = G.traces.averageTime = G.traces.maxholdTime = G.traces.memoryTime = now;
    FillTrace(G.traces.sampleTrace, -260, 1);
    FillTrace(G.traces.averageTrace, -250, 2);
    FillTrace(G.traces.maxholdTrace, -220, 3);
    FillTrace(G.traces.memoryTrace, -240, 4);
    G.displayOptions.knownBandsVisible = -1;
    G.cursor.cursorAX = 150000;
    G.cursor.cursorAY = -100;
    G.cursor.cursorBX = 650000;
    G.cursor.cursorBY = -200;
}

// Copies the template into dir and opens the copy read-only under a fresh connection name.
// G.db.mainDb is set only when both the copy and the open succeed; otherwise the function returns
// false. The copy lives only as long as dir.
bool OpenTemplateCopy(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("RK720.mdb"));
    if (!QFile::copy(QStringLiteral(RK720N_TEMPLATE_DB), path))
        return false;
    const QString conn = NewConnectionName(QStringLiteral("bench"));
    if (!OpenDatabaseFile(path, conn, DbMode::ReadOnly))
        return false;
    G.db.mainDb = conn;
    return true;
}

#ifdef RK720N_HAVE_BENCHMARK
// Each iteration is one full redraw. The chart state, database and view are set up by main before
// the benchmark runs.
void BM_DrawDisplay(benchmark::State& state)
{
    for (auto _ : state)
        DrawDisplay();
}
BENCHMARK(BM_DrawDisplay)->Unit(benchmark::kMillisecond)->MinTime(1.0);
#endif

}  // namespace

int main(int argc, char** argv)
{
    // Sets offscreen only when the variable is unset, so a platform given by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    SetUpChart();
    // A failure here is not fatal: the chart is then drawn without the known bands.
    if (!OpenTemplateCopy(dir))
        std::fprintf(stderr, "template database not available: known bands not drawn\n");
    OffscreenChartView view(QSize(1000, 700));
    SetChartView(&view);
    DrawDisplay();  // warm up fonts and the query

#ifdef RK720N_HAVE_BENCHMARK
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
#else
    constexpr int Runs = 500;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < Runs; ++i)
        DrawDisplay();
    // Gives the mean time per redraw: total nanoseconds / 1e6 / Runs. For example, 1.5e9 ns over
    // 500 runs gives 3 ms.
    std::printf("DrawDisplay 1000x700, 4 traces x %d points: %.3f ms per redraw\n", SweepPoints,
                double(t.nsecsElapsed()) / 1e6 / Runs);
#endif
    // Clears the view pointer before view goes out of scope at the end of main.
    SetChartView(nullptr);
    return 0;
}
