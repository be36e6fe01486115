// The pure parts of the EMC engine, with cases worked out by hand.
#include "emc/EmcEvaluation.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <vector>

using namespace MeasurementFormat;

namespace {

std::array<int16_t, TraceArraySize> Block(std::initializer_list<int16_t> samples)
{
    std::array<int16_t, TraceArraySize> raw{};
    int i = 1;
    for (int16_t s : samples)
        raw[size_t(i++)] = s;
    return raw;
}

StepBlockInput Input(const std::array<int16_t, TraceArraySize>& raw, int pointCount)
{
    StepBlockInput in;
    in.raw = raw.data();
    in.pointCount = pointCount;
    in.reflevel = -30;
    in.attenuator = 10;
    in.dbPerDiv = 10;
    in.noiseValue = 50;
    return in;
}

TEST(StepEvaluation, LevelsOfConstantBlocks)
{
    struct Case {
        int dbPerDiv;
        int16_t raw;
        float correction;
        int16_t peak;   // whole dB
        int units;      // 0.4 dB units, the block's lowest and highest
    } cases[] = {
        {10, 227, 0, -20, -50},
        {10, 202, 0, -30, -75},
        {5, 202, 0, -25, -62},            // -62.5 truncated toward zero
        {10, 40, 0, -111, -277},          // below the noise value: raw 0, 90.8 dB down
        {10, 227, -10.457575f, -30, -76}, // 10 m limit, 3 m configuration
    };
    for (const Case& c : cases) {
        const auto raw = Block({c.raw, c.raw, c.raw, c.raw});
        auto in = Input(raw, 4);
        in.dbPerDiv = c.dbPerDiv;
        in.correction = c.correction;
        const auto r = EvaluateBlock(in, 1000, -1000);
        EXPECT_EQ(r.peak, c.peak) << c.raw << " at " << c.dbPerDiv;
        EXPECT_EQ(r.low, c.units) << c.raw;
        EXPECT_EQ(r.high, c.units) << c.raw;
    }
}

TEST(StepEvaluation, AverageAndQuasiPeakOfThreeSamples)
{
    // -20, -20, -40 dB: amplitudes 0.1, 0.1, 0.01; sample 4 is the unused last one.
    const auto raw = Block({227, 227, 177, 255});
    auto in = Input(raw, 4);
    in.average = true;
    in.qpeak = true;
    in.chargeDivisor = 2;
    in.dischargeDivisor = 1100;
    auto r = EvaluateBlock(in, 1000, -1000);
    EXPECT_EQ(r.peak, -20);
    EXPECT_NEAR(r.average, -23.0980, 1e-3);  // 20 log10(0.07)
    // The detector takes sample 1 too: 0.05, then 0.075 on sample 2, then it
    // discharges on sample 3; the highest value, 0.075, is the reading.
    EXPECT_NEAR(r.qpeak, -22.4988, 1e-3);
    EXPECT_EQ(r.low, -100);
    EXPECT_EQ(r.high, -50);

    in.dischargeDivisor = 320;
    EXPECT_NEAR(EvaluateBlock(in, 1000, -1000).qpeak, -22.4988, 1e-3);

    // The window the block starts from is kept where it is wider.
    r = EvaluateBlock(in, -200, 0);
    EXPECT_EQ(r.low, -200);
    EXPECT_EQ(r.high, 0);
}

TEST(StepEvaluation, FullBlockIgnoresItsLastSampleAndQuasiPeakStaysBelowPeak)
{
    std::array<int16_t, TraceArraySize> raw{};
    for (int i = 1; i <= SweepPoints; ++i)
        raw[size_t(i)] = 227;
    raw[SweepPoints] = 255;  // sample 2001
    auto in = Input(raw, SweepPoints);
    in.average = true;
    in.qpeak = true;
    const auto r = EvaluateBlock(in, 1000, -1000);
    EXPECT_EQ(r.peak, -20);
    EXPECT_NEAR(r.average, -20.0, 1e-9);
    EXPECT_LE(r.qpeak, -20.0 + 1e-9);
    EXPECT_NEAR(r.qpeak, -20.0, 1e-6);
    EXPECT_EQ(r.high, -50);
}

TEST(StepEvaluation, QuasiPeakIsTheHighestValueOfItsDetectorInTheBlock)
{
    // Reference level + attenuation 0 dBm: raw 227 is 0 dB (amplitude 1);
    // raw 0 is below the noise value and reads -91 dB (a = 2.818e-5).
    // Worked by hand, charge divisor 2:
    //   n samples at 0 dB in a row charge the detector to 1 - 2^-n
    //   (ten samples: -0.0085 dB) wherever they lie in the block;
    //   one sample charges it from the noise to 0.5 (-6.0206 dB);
    //   a one-sample pulse every 100 samples, 20 pulses from sample 1: after
    //   pulse k the detector holds p_k = (1 + r p_{k-1}) / 2 with the
    //   discharge r = (1 - 1/D)^99 of the 99 samples between, so p_20 =
    //   0.5 (1 - (r/2)^20) / (1 - r/2): D 1100, r 0.91389 -> -0.7174 dB;
    //   D 320, r 0.73355 -> -2.0518 dB.
    //   Average: (n + (2000 - n) 2.818e-5) / 2000: n 10 -> -45.972 dB,
    //   n 20 -> -39.976 dB, n 1 -> -65.545 dB.
    struct Case {
        const char* name;
        std::vector<int> high;  // samples at 0 dB, the rest raw 0
        int discharge;
        double average;
        double qpeak;
    };
    std::vector<int> all, early, late, train;
    for (int i = 1; i <= 2000; ++i)
        all.push_back(i);
    for (int i = 1; i <= 10; ++i) {
        early.push_back(i);
        late.push_back(1990 + i);
    }
    for (int i = 1; i <= 1901; i += 100)
        train.push_back(i);
    const Case cases[] = {
        {"CW", all, 1100, 0.0, 0.0},
        {"burst early", early, 1100, -45.972, -0.0085},
        {"burst early, band B", early, 320, -45.972, -0.0085},
        {"burst late", late, 1100, -45.972, -0.0085},
        {"impulse in the first sample", {1}, 1100, -65.545, -6.0206},
        {"impulse in the last used sample", {2000}, 1100, -65.545, -6.0206},
        {"pulse train", train, 1100, -39.976, -0.7174},
        {"pulse train, band B", train, 320, -39.976, -2.0518},
    };
    for (const Case& c : cases) {
        std::array<int16_t, TraceArraySize> raw{};
        for (int i : c.high)
            raw[size_t(i)] = 227;
        raw[SweepPoints] = 255;  // sample 2001 is not used
        auto in = Input(raw, SweepPoints);
        in.reflevel = -10;
        in.attenuator = 10;
        in.average = true;
        in.qpeak = true;
        in.chargeDivisor = 2;
        in.dischargeDivisor = c.discharge;
        const auto r = EvaluateBlock(in, 1000, -1000);
        EXPECT_EQ(r.peak, 0) << c.name;
        EXPECT_NEAR(r.average, c.average, 2e-3) << c.name;
        EXPECT_NEAR(r.qpeak, c.qpeak, 2e-3) << c.name;
        EXPECT_LE(r.qpeak, r.peak + 1e-9) << c.name;
        EXPECT_GE(r.qpeak, r.average) << c.name;
    }
}

TEST(StepEvaluation, QuasiPeakDivisorsByFrequency)
{
    QpTimeConstants qp{2, 4, 320, 1100};
    EXPECT_EQ(QpDivisors(29.999f, qp), std::make_pair(2, 320));
    EXPECT_EQ(QpDivisors(30.0f, qp), std::make_pair(4, 1100));
    // A damaged table with zeros would make the detector infinite.
    EXPECT_EQ(QpDivisors(100.0f, QpTimeConstants{}), std::make_pair(2, 1100));

    // The step phase of "Sweep + Step" keeps its own divisors whatever the table holds.
    EXPECT_EQ(CriticalQpDivisors(29.999f), std::make_pair(2, 320));
    EXPECT_EQ(CriticalQpDivisors(30.0f), std::make_pair(2, 1100));
}

TEST(StepEvaluation, LevelWindowOnlyGrowsAndSpansFortyDb)
{
    struct Case {
        int16_t min, max;
        int low, high;
        int16_t wantMin, wantMax;
    } cases[] = {
        {1000, -1000, -120, -40, -130, -30},  // after EraseTraces
        {1000, -1000, -60, -50, -70, 30},     // raised at the top to 100 units
        {-200, 0, -200, 0, -200, 0},          // levels inside: unchanged
        {-200, 0, -205, 0, -215, 0},          // 5 below: 10 more below that
    };
    for (const Case& c : cases) {
        int16_t mn = c.min, mx = c.max;
        WidenEmcLevelWindow(c.low, c.high, mn, mx);
        EXPECT_EQ(mn, c.wantMin) << c.low;
        EXPECT_EQ(mx, c.wantMax) << c.high;
    }
}

TEST(StepRows, NewRowCarriesThePassAndDetectors)
{
    StepBlockResult r;
    r.peak = -30;
    r.average = -35.5;
    r.qpeak = -32.25;
    auto row = NewStepRow(100.0f, r, true, true, false);
    EXPECT_EQ(*row.at(Frequency), 100.0f);
    EXPECT_EQ(*row.at(Maxhold), -30.0f);
    EXPECT_EQ(*row.at(HMaxhold), -30.0f);
    EXPECT_EQ(*row.at(VMaxhold), -1000.0f);
    EXPECT_EQ(*row.at(Average), -35.5f);
    EXPECT_EQ(*row.at(HAverage), -35.5f);
    EXPECT_EQ(*row.at(VAverage), -1000.0f);
    for (Column c : {QPeak, HQPeak, VQPeak, AmbientH, AmbientV, HMemory, VMemory})
        EXPECT_EQ(*row.at(c), -1000.0f) << c;
    EXPECT_FALSE(row.at(Sample));
    EXPECT_FALSE(row.at(Memory));

    row = NewStepRow(100.0f, r, false, false, true);
    EXPECT_EQ(*row.at(VMaxhold), -30.0f);
    EXPECT_EQ(*row.at(HMaxhold), -1000.0f);
    EXPECT_EQ(*row.at(VQPeak), -32.25f);
    EXPECT_EQ(*row.at(Average), -1000.0f);
}

TEST(StepRows, UpdatesKeepTheGreater)
{
    StepBlockResult first;
    first.peak = -30;
    first.average = -35;
    first.qpeak = -32;
    const MeasurementRow stored = NewStepRow(100.0f, first, true, true, true);

    // Higher peak, lower average and quasi-peak: only the two peak columns.
    StepBlockResult second = first;
    second.peak = -25;
    second.average = -40;
    second.qpeak = -33;
    auto u = StepUpdates(stored, second, true, true, true);
    ASSERT_EQ(u.size(), 2u);
    EXPECT_EQ(u[0], std::make_pair(Maxhold, -25.0f));
    EXPECT_EQ(u[1], std::make_pair(HMaxhold, -25.0f));

    // Equal values change nothing.
    EXPECT_TRUE(StepUpdates(stored, first, true, true, true).empty());

    // The vertical pass replaces the -1000 of its own columns; the combined
    // columns only where it is greater.
    StepBlockResult vertical = first;
    vertical.peak = -31;
    vertical.average = -34;
    u = StepUpdates(stored, vertical, false, true, false);
    const std::vector<std::pair<Column, float>> want = {
        {VMaxhold, -31.0f}, {Average, -34.0f}, {VAverage, -34.0f}};
    EXPECT_EQ(u, want);

    // An empty stored value stays empty.
    MeasurementRow empty;
    EXPECT_TRUE(StepUpdates(empty, second, true, true, true).empty());
}

TEST(SweepRows, NewRowsAndUpdatesByPhase)
{
    auto row = NewSweepRow(30.0f, -60.0f, 0, true);
    EXPECT_EQ(*row.at(Memory), -60.0f);
    EXPECT_EQ(*row.at(HMemory), -60.0f);
    EXPECT_EQ(*row.at(VMemory), -1000.0f);
    EXPECT_EQ(*row.at(Sample), -1000.0f);
    EXPECT_EQ(*row.at(Maxhold), -1000.0f);
    row = NewSweepRow(30.0f, -70.0f, 2, true);
    EXPECT_EQ(*row.at(AmbientV), -70.0f);
    EXPECT_EQ(*row.at(AmbientH), -1000.0f);
    EXPECT_EQ(*row.at(Memory), -1000.0f);

    // The vertical device pass: memory only where greater, its own column always.
    MeasurementRow stored = NewSweepRow(30.0f, -60.0f, 0, true);
    std::vector<std::pair<Column, float>> want = {{VMemory, -65.0f}};
    EXPECT_EQ(SweepUpdates(stored, -65.0f, 0, false), want);
    want = {{Memory, -55.0f}, {VMemory, -55.0f}};
    EXPECT_EQ(SweepUpdates(stored, -55.0f, 0, false), want);
    // The ambient is written as measured, also when lower.
    want = {{AmbientH, -90.0f}};
    EXPECT_EQ(SweepUpdates(stored, -90.0f, 1, true), want);
}

std::vector<float> GridOf(float start, float stop, int span, double step, float limitStart,
                          int* pieces = nullptr)
{
    PieceGrid g;
    g.phaseStopFreq = stop;
    g.runStep = step;
    g.lastPieceStop = start;
    g.nextStoreFreq = start;
    g.limitStartFreq = limitStart;
    std::vector<float> rows;
    float pieceStart = start;
    int n = 0;
    for (;;) {
        ++n;
        const float pieceStop = pieceStart + float(span);
        for (const auto& p : PiecePoints(pieceStart, pieceStop, SweepPoints, g))
            rows.push_back(p.second);
        g.lastPieceStop = pieceStop;
        if (!(pieceStop < stop))
            break;
        pieceStart = pieceStop;
    }
    if (pieces)
        *pieces = n;
    return rows;
}

TEST(SweepGrid, ThirtyToThousandInFivePiecesOfTwoHundred)
{
    int pieces = 0;
    const auto rows = GridOf(30, 1000, 200, 1.0, 30, &pieces);
    EXPECT_EQ(pieces, 5);
    ASSERT_EQ(rows.size(), 971u);  // 30, 31, ..., 1000: none above the stop
    for (size_t i = 0; i < rows.size(); ++i)
        ASSERT_FLOAT_EQ(rows[i], 30.0f + float(i)) << i;
}

TEST(SweepGrid, FirstLimitPointAboveTheStartGetsItsRowOnce)
{
    const auto rows = GridOf(0.15f, 1.0f, 2, 0.2, 0.5f);
    const std::vector<float> want = {0.15f, 0.35f, 0.5f, 0.7f, 0.9f, 1.0f};
    ASSERT_EQ(rows.size(), want.size());
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_NEAR(rows[i], want[i], 1e-6) << i;
}

// The stop is always the last row, on the grid or off it, with the level of
// the last point swept at or below it; the rows before keep their grid. The
// analyzer's highest frequency below the stop takes its place.
TEST(SweepGrid, TheLastRowIsTheStopOnOrOffTheGrid)
{
    struct Case {
        float start, stop;
        int span;  // 2001 points: spacing span / 2000
        double step;
        float top;
        size_t rows;
        std::vector<float> tail;  // the last rows
        float lastPoint;          // the sweep point whose level the last row takes
    } cases[] = {
        {30, 70, 200, 1.0, 0, 41, {69, 70}, 70},
        {30, 70.5f, 200, 1.0, 0, 42, {70, 70.5f}, 70.5f},
        {30, 70.55f, 200, 1.0, 0, 42, {70, 70.55f}, 70.5f},  // between points 0.1 MHz apart
        {30, 250, 200, 7.0, 0, 33, {247, 250}, 250},         // in the second piece
        {95, 105, 20, 3.0, 0, 5, {104, 105}, 105},
        {1040, 1100, 20, 3.0, 1050, 5, {1049, 1050}, 1050},  // up to the analyzer's highest
        {1040, 1100, 20, 1.0, 1050, 11, {1049, 1050}, 1050},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stop);
        PieceGrid g;
        g.phaseStopFreq = c.stop;
        g.runStep = c.step;
        g.lastPieceStop = c.start;
        g.nextStoreFreq = c.start;
        g.topFreq = c.top;
        std::vector<float> rows;
        float lastPoint = 0;
        for (float pieceStart = c.start;; pieceStart += float(c.span)) {
            const float pieceStop = pieceStart + float(c.span);
            for (const auto& p : PiecePoints(pieceStart, pieceStop, SweepPoints, g)) {
                rows.push_back(p.second);
                lastPoint = RoundFreq3(SweepPointFrequency(pieceStart, pieceStop, SweepPoints, p.first));
            }
            g.lastPieceStop = pieceStop;
            if (!(pieceStop < c.stop) || (c.top > 0 && pieceStop >= c.top))
                break;
        }
        ASSERT_EQ(rows.size(), c.rows);
        EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));
        for (size_t i = 0; i < c.tail.size(); ++i)
            EXPECT_FLOAT_EQ(rows[rows.size() - c.tail.size() + i], c.tail[i]) << i;
        EXPECT_FLOAT_EQ(lastPoint, c.lastPoint);
    }
}

// A stepped pass: the same rule, one step at a time.
TEST(StepGrid, TheLastStepIsTheStopOnOrOffTheGrid)
{
    struct Case {
        double start, step;
        float stop, top;
        std::vector<double> steps;
    } cases[] = {
        {99, 1, 101, 0, {99, 100, 101}},
        {99, 1, 101.5f, 0, {99, 100, 101, 101.5}},
        {99, 1, 100.999f, 0, {99, 100, 100.999}},
        {99, 5, 100, 0, {99, 100}},
        {1048, 1, 1060, 1050, {1048, 1049, 1050}},
        {1048.5, 1, 1060, 1050, {1048.5, 1049.5, 1050}},
        {99, 0, 101, 0, {99}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stop);
        std::vector<double> steps = {c.start};
        while (steps.size() < 10) {
            const auto next = NextStepFreq(steps.back(), c.step, c.stop, c.top);
            if (!next)
                break;
            steps.push_back(*next);
        }
        ASSERT_EQ(steps.size(), c.steps.size());
        for (size_t i = 0; i < steps.size(); ++i)
            EXPECT_NEAR(steps[i], c.steps[i], 1e-4) << i;
    }
}

TEST(SweepGrid, OverlappingPieceStoresNothingBelowThePreviousStop)
{
    PieceGrid g;
    g.phaseStopFreq = 1100;
    g.runStep = 10;
    g.lastPieceStop = 1000;
    g.nextStoreFreq = 990;  // lags behind: the overlap must not store again
    const auto points = PiecePoints(850, 1050, SweepPoints, g);
    ASSERT_FALSE(points.empty());
    EXPECT_FLOAT_EQ(points.front().second, 1000.0f);
    EXPECT_FLOAT_EQ(points.back().second, 1050.0f);
}

TEST(SweepGrid, NoRowAboveTheAnalyzersHighestFrequency)
{
    // The last piece of a range above a 1050 MHz analyzer: its centre is
    // clamped to 1050, so its upper half was never tuned to.
    PieceGrid g;
    g.phaseStopFreq = 1100;
    g.runStep = 1;
    g.lastPieceStop = 1040;
    g.nextStoreFreq = 1041;
    g.topFreq = 1050;
    const auto points = PiecePoints(1040, 1060, SweepPoints, g);
    ASSERT_EQ(points.size(), 10u);  // 1041 .. 1050
    EXPECT_FLOAT_EQ(points.front().second, 1041.0f);
    EXPECT_FLOAT_EQ(points.back().second, 1050.0f);
}

TEST(CriticalMarking, LimitInterpolation)
{
    const CurvePoint a{0.15f, -41}, b{0.5f, -51};
    EXPECT_NEAR(LimitLevelAt(0.3f, a, b, true), -46.757, 1e-3);
    EXPECT_NEAR(LimitLevelAt(0.3f, a, b, false), -45.286, 1e-3);
    for (bool log : {true, false}) {
        EXPECT_NEAR(LimitLevelAt(0.15f, a, b, log), -41, 1e-4);
        EXPECT_NEAR(LimitLevelAt(0.5f, a, b, log), -51, 1e-4);
    }
    // Points closer than 0.001 MHz: the first point's level.
    EXPECT_EQ(LimitLevelAt(1.0f, {1.0f, -40}, {1.0005f, -50}, false), -40.0f);
}

TEST(CriticalMarking, VerdictsAgainstTheLimit)
{
    const std::vector<CurvePoint> flat = {{30, -60}, {1000, -60}};
    struct Case {
        float level, leveldist;
        int flag;
    } cases[] = {
        {-64, -6, 1}, {-64, 0, 0}, {-64, 6, 0}, {-66, -6, 1}, {-66.1f, -6, 0}, {-60, 0, 1}, {-55, 6, 0}, {-54, 6, 1},
    };
    for (const Case& c : cases) {
        const auto f = MarkCritical({100}, {c.level}, flat, false, c.leveldist);
        ASSERT_TRUE(f[0]) << c.level;
        EXPECT_EQ(*f[0], c.flag) << c.level << " dist " << c.leveldist;
    }
}

TEST(CriticalMarking, RowsOutsideTheLineAndVerticalSteps)
{
    const std::vector<CurvePoint> stepped = {{30, -77}, {230, -77}, {230, -70}, {1000, -70}};
    const std::vector<float> freqs = {20, 30, 230, 231, 1000, 1001, 2000};
    const std::vector<float> levels = {0, -76, -72, -72, -70, 0, 0};
    const auto f = MarkCritical(freqs, levels, stepped, false, 0);
    ASSERT_EQ(f.size(), freqs.size());
    EXPECT_EQ(f[0], 0);           // below the first point
    EXPECT_EQ(f[1], 1);           // -76 reaches -77
    EXPECT_EQ(f[2], 1);           // at 230: the point that comes first, -77
    EXPECT_EQ(f[3], 0);           // above 230: the -70 segment
    EXPECT_EQ(f[4], 1);
    EXPECT_FALSE(f[5]);           // above the last point: untouched
    EXPECT_FALSE(f[6]);

    // Logarithmic segment: 0.3 MHz against -46.76 (log) or -45.29 (linear).
    const std::vector<CurvePoint> conducted = {{0.15f, -41}, {0.5f, -51}};
    EXPECT_EQ(*MarkCritical({0.3f}, {-46.7f}, conducted, true, 0)[0], 1);
    EXPECT_EQ(*MarkCritical({0.3f}, {-46.7f}, conducted, false, 0)[0], 0);

    // A single point or no line: nothing is marked.
    for (const auto& line : {std::vector<CurvePoint>{{30, -60}}, std::vector<CurvePoint>{}})
        for (const auto& v : MarkCritical({30, 100}, {0, 0}, line, false, 0))
            EXPECT_FALSE(v);
}

// The template's steps, 5.0 / 5.001 MHz conducted and 230 / 230.001 MHz
// radiated, on the 1 kHz grid rows are stored on: each row is judged against
// the level of the point at or below it, never the point before a step.
TEST(CriticalMarking, StepsOfOneKilohertzInSinglePrecision)
{
    struct Line {
        std::vector<CurvePoint> points;
        bool log;
        float stepAt, below, above;  // dBm
    } lines[] = {
        {{{0.15f, -41}, {0.5f, -51}, {5, -51}, {5.001f, -47}, {30, -47}}, true, 5, -51, -47},
        {{{0.15f, -51}, {0.5f, -61}, {5, -61}, {5.001f, -57}, {30, -57}}, true, 5, -61, -57},
        {{{30, -77}, {230, -77}, {230.001f, -70}, {1000, -70}}, false, 230, -77, -70},
    };
    for (const Line& l : lines) {
        std::vector<float> freqs, levels;
        for (int k = -5; k <= 5; ++k) {
            freqs.push_back(RoundFreq3(double(l.stepAt) + k / 1000.0));
            levels.push_back((l.below + l.above) / 2);  // between the two levels
        }
        const auto flags = MarkCritical(freqs, levels, l.points, l.log, 0);
        for (size_t i = 0; i < freqs.size(); ++i) {
            const bool atOrBelowStep = i <= 5;
            ASSERT_TRUE(flags[i]) << freqs[i];
            EXPECT_EQ(*flags[i], atOrBelowStep ? 1 : 0) << freqs[i];
            // The level each row is judged against.
            const CurvePoint* p1 = nullptr;
            for (size_t j = 0; j + 1 < l.points.size(); ++j)
                if (freqs[i] <= l.points[j + 1].frequency) {
                    p1 = &l.points[j];
                    break;
                }
            ASSERT_TRUE(p1);
            EXPECT_FLOAT_EQ(LimitLevelAt(freqs[i], p1[0], p1[1], l.log), atOrBelowStep ? l.below : l.above)
                << freqs[i];
        }
    }
    // A segment narrower than the grid still gives each end its own level,
    // and a point in between lies between them.
    const CurvePoint a{1.0f, -40}, b{1.0005f, -50};
    EXPECT_EQ(LimitLevelAt(1.0005f, a, b, false), -50.0f);
    EXPECT_EQ(LimitLevelAt(1.0005f, a, b, true), -50.0f);
    EXPECT_NEAR(LimitLevelAt(1.00025f, a, b, false), -45.0f, 0.3f);
}

// The quasi-peak of an impulsive signal against the CISPR 16-1-1 pulse
// response. A block is 2000 samples of 0.5 ms (one second of zero span); a
// pulse fills one peak-detected sample, the noise between pulses lies below
// the noise value. The pulse response gives how much lower a receiver reads
// a pulse train of the same pulses at a lower repetition rate, relative to
// 100 Hz; the engine's own drop from 100 Hz is compared with it, and the
// difference is what it reads too high. The figures printed here are the
// ones the README quotes. A "Step" test takes its divisors from the qpeak
// table, which the program holds doubled: the template's 1, 1, 160, 550
// become 2, 2, 320, 1100 (DefinitionsDbTest), the step phase's own divisors.
TEST(QuasiPeak, OverReadingOfLowRepetitionPulsesAgainstThePulseResponse)
{
    struct Rate {
        const char* name;
        int everySamples;     // 0: a single pulse in the block
        double cisprB, cisprCD;  // dB below the reading at 100 Hz
    } rates[] = {
        {"1000 Hz", 2, -4.5, -8},   {"100 Hz", 20, 0, 0},     {"20 Hz", 100, 6.5, 9},
        {"10 Hz", 200, 10, 14},     {"2 Hz", 1000, 20.5, 26}, {"1 Hz", 2000, 22.5, 28.5},
        {"isolated", 0, 23.5, 31.5},
    };
    const QpTimeConstants Template{2, 2, 320, 1100};
    struct Divisors {
        const char* name;
        std::pair<int, int> b, cd;  // charge, discharge below / from 30 MHz
    } sets[] = {
        {"Sweep + Step", CriticalQpDivisors(10), CriticalQpDivisors(100)},
        {"Step, template qpeak table", QpDivisors(10, Template), QpDivisors(100, Template)},
    };
    auto reading = [](int every, std::pair<int, int> div) {
        std::array<int16_t, TraceArraySize> raw{};
        for (int i = 1; i <= SweepPoints; ++i)
            raw[size_t(i)] = (every == 0 ? i == 1000 : (i - 1) % every == 0) ? 227 : 0;
        auto in = Input(raw, SweepPoints);
        in.qpeak = true;
        in.chargeDivisor = div.first;
        in.dischargeDivisor = div.second;
        return EvaluateBlock(in, 1000, -1000).qpeak;
    };
    double worst[2][2] = {};
    for (int d = 0; d < 2; ++d) {
        const Divisors& set = sets[d];
        std::printf("%s: over-reading in dB (band B, bands C/D)\n", set.name);
        const double refB = reading(20, set.b), refCD = reading(20, set.cd);
        for (const Rate& r : rates) {
            const double overB = reading(r.everySamples, set.b) - refB + r.cisprB;
            const double overCD = reading(r.everySamples, set.cd) - refCD + r.cisprCD;
            std::printf("  %-9s %5.1f %5.1f\n", r.name, overB, overCD);
            worst[d][0] = std::max(worst[d][0], overB);
            if (r.everySamples == 0) {
                // A single pulse charges the detector half way: 6 dB below
                // the pulse's own level of -20 dBm.
                EXPECT_NEAR(reading(0, set.b), -20.0 - 6.02, 0.01) << set.name;
                EXPECT_NEAR(reading(0, set.cd), -20.0 - 6.02, 0.01) << set.name;
            }
            worst[d][1] = std::max(worst[d][1], overCD);
            // Never below the pulse response at a low rate: the engine never
            // reads an impulsive signal too low.
            if (r.everySamples == 0 || r.everySamples >= 100) {
                EXPECT_GT(overB, 0) << set.name << " " << r.name;
                EXPECT_GT(overCD, 0) << set.name << " " << r.name;
            }
        }
    }
    // The figures the README gives.
    EXPECT_NEAR(worst[0][0], 18.0, 0.3);
    EXPECT_NEAR(worst[0][1], 25.6, 0.3);
    EXPECT_NEAR(worst[1][0], 18.0, 0.3);
    EXPECT_NEAR(worst[1][1], 25.6, 0.3);
}

TEST(SteppedPass, EndBoundAndEstimate)
{
    EXPECT_FALSE(StepPassOver(101.0f, 100.0f, 1.0));  // exactly at stop + step: evaluated
    EXPECT_TRUE(StepPassOver(101.001f, 100.0f, 1.0));
    EXPECT_FALSE(StepPassOver(100.0f, 100.0f, 1.0));

    auto e = EstimateSteps(62, 31, 100, 30, 60, 1.0, false);
    EXPECT_FLOAT_EQ(e.secondsPerStep, 2.0f);
    EXPECT_DOUBLE_EQ(e.stepsLeft, 40.0);
    e = EstimateSteps(62, 31, 100, 30, 60, 1.0, true);  // a whole vertical pass to come
    EXPECT_DOUBLE_EQ(e.stepsLeft, 110.0);
    EXPECT_FLOAT_EQ(RoundFreq3(30.0004), 30.0f);
    EXPECT_FLOAT_EQ(RoundFreq3(30.0005001), 30.001f);
}

}  // namespace
