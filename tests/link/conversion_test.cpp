// Raw samples to levels, the level window and the workplace correction,
// worked out by hand from the level unit (dBm x 2.5) and the raw scale
// (227 = reference line, 25 counts per division).
#include "link/Correction.h"
#include "link/Sweeps.h"

#include "TestHome.h"
#include "core/Startup.h"
#include "platform/Database.h"

#include <QSqlQuery>
#include <gtest/gtest.h>
#include <cmath>

namespace {

class Conversion : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitSharedState();
        EraseTraces();
        G.scale.startfreq = 0;
        G.scale.stopfreq = 1000;
        G.traces.pointCount = SweepPoints;
        G.acq.traceSelector = 0;
    }
    // A slot curve that adds `db` everywhere in the sweep.
    void FlatCorrection(int slot, float db)
    {
        G.workplace.correctionon = 1;
        (&G.workplace.devicea)[slot] = 100 + slot;
        G.db.slotCurve[size_t(slot)] = {{-1.0f, db}, {5000.0f, db}};
    }
    int16_t ConvertOne(int raw)
    {
        G.traces.rawTrace.fill(0);
        for (int i = 1; i <= SweepPoints; ++i)
            G.traces.rawTrace[size_t(i)] = int16_t(raw);
        ConvertSweepData();
        return G.traces.sampleTrace[1000];
    }
};

}  // namespace

TEST_F(Conversion, TableOfLevels)
{
    struct Case {
        int raw;
        float reflevel, attenuator;
        int dbPerDiv;
        float correction;      // flat curve in dB, 0 = correction off
        float lmax, config;    // distances in m
        int level;
    } cases[] = {
        {227, -30, 10, 10, 0, 0, 0, -50},
        {200, -30, 10, 10, 0, 0, 0, -77},
        {0, -30, 10, 10, 0, 0, 0, -277},
        {255, -30, 10, 10, 0, 0, 0, -22},
        {200, -30, 10, 5, 0, 0, 0, -63},      // -63.5 truncated toward zero
        {254, -30, 10, 5, 0, 0, 0, -36},      // -36.5 truncated toward zero
        {201, -30, 10, 5, 1.0f, 0, 0, -60},   // -63 + 2.5 = -60.5: halves to even
        {203, -30, 10, 5, 1.0f, 0, 0, -60},   // -62 + 2.5 = -59.5: halves to even
        {227, 0, 0, 10, 0, 0, 0, 0},
        {227, -20.5f, 10, 10, 0, 0, 0, -26},  // -26.25
        {100, -50, 40, 10, 0, 0, 0, -152},    // -25 - 127
        {227, -30, 10, 10, 10.0f, 0, 0, -25},
        {227, -30, 10, 10, -3.0f, 0, 0, -58}, // a gain enters negatively: -57.5 -> -58
        // Limit line for 10 m, antenna at 3 m: D = 10.4576 dB, -26.14 units.
        {227, -30, 10, 10, 0.0f, 10, 3, -76},
        {227, -30, 10, 10, 2.0f, 10, 3, -71},  // -50 + 5 - 26.14
        {227, -30, 10, 10, 2.0f, 3, 3, -45},   // equal distances: no term
    };
    for (const Case& c : cases) {
        SetUp();
        G.analyzer.reflevel = c.reflevel;
        G.analyzer.attenuator = c.attenuator;
        G.analyzer.dbPerDiv = uint8_t(c.dbPerDiv);
        if (c.correction != 0 || c.lmax != 0)
            FlatCorrection(0, c.correction);
        G.limits.lmaxdist = c.lmax;
        G.workplace.configdist = c.config;
        EXPECT_EQ(ConvertOne(c.raw), c.level) << "raw " << c.raw << " ref " << c.reflevel
                                              << " corr " << c.correction << " D " << c.lmax;
    }
}

TEST_F(Conversion, TraceSelectorChoosesArrayAndCorrection)
{
    G.analyzer.reflevel = -30;
    G.analyzer.attenuator = 10;
    G.analyzer.dbPerDiv = 10;
    FlatCorrection(0, 4.0f);  // +10 units
    G.limits.lmaxdist = 10;
    G.workplace.configdist = 3;

    G.acq.traceSelector = 2;  // Memory A - B: the distance term only
    G.traces.rawTrace.fill(227);
    ConvertSweepData();
    EXPECT_EQ(G.traces.memoryTrace[1], -76);
    EXPECT_EQ(G.traces.sampleTrace[1], 0);
    EXPECT_TRUE(G.traces.memoryTime.isValid());

    for (uint8_t sel : {0, 1, 3, 4}) {
        G.acq.traceSelector = sel;
        G.traces.rawTrace.fill(227);
        ConvertSweepData();
    }
    EXPECT_EQ(G.traces.sampleTrace[2001], -66);
    EXPECT_EQ(G.traces.averageTrace[7], -66);
    EXPECT_EQ(G.traces.maxholdTrace[1], -66);
    EXPECT_EQ(G.traces.memoryTrace[1], -66);

    // Another selector converts rawTrace in place and fills no array.
    G.acq.traceSelector = 9;
    G.traces.sampleTrace.fill(0);
    G.traces.rawTrace.fill(227);
    ConvertSweepData();
    EXPECT_EQ(G.traces.rawTrace[5], -66);
    EXPECT_EQ(G.traces.sampleTrace[5], 0);
}

TEST_F(Conversion, DuringAnEmcRunEachPointHasTheCorrectionOfTheFrequencyItIsStoredAt)
{
    // A curve ending at 1000 MHz and the piece 990 - 1010 MHz: an EMC run
    // stores point 1001 at 1000.000 MHz (the span over 2000 spacings) and it
    // carries the curve's end value; the next point, 1000.010 MHz, lies above
    // the curve. A normal sweep places point 1001 at 1000.005 MHz, above it.
    G.workplace.correctionon = 1;
    G.workplace.devicea = 100;
    G.db.slotCurve[0] = {{30.0f, 24.0f}, {1000.0f, 24.0f}};
    G.scale.startfreq = 990;
    G.scale.stopfreq = 1010;
    struct Case {
        int16_t running;
        int point;
        int16_t level;  // raw 227 at -30 dBm + 10 dB: -50 units, +60 with the curve
    } cases[] = {{-1, 1, 10}, {-1, 1001, 10}, {-1, 1002, -50}, {0, 1000, 10}, {0, 1001, -50}};
    for (const Case& c : cases) {
        G.ui.emcRunning = c.running;
        G.analyzer.reflevel = -30;
        G.analyzer.attenuator = 10;
        G.analyzer.dbPerDiv = 10;
        ConvertOne(227);
        EXPECT_EQ(G.traces.sampleTrace[size_t(c.point)], c.level) << c.running << " point " << c.point;
    }
    G.ui.emcRunning = 0;
}

TEST_F(Conversion, LevelWindowGrowsAndNeverShrinks)
{
    struct Case {
        int16_t min, max;  // window before
        int low, high;     // lowest and highest level of the trace
        int16_t newMin, newMax;
    } cases[] = {
        {1000, -1000, -120, -40, -130, -30},  // exactly 100 high
        {1000, -1000, -80, -60, -90, 10},     // widened upward to 100
        {-130, -30, -130, -40, -130, -30},    // lowest equals the bottom: unchanged
        {-130, -30, -131, -40, -141, -30},    // one below: 11 units down
        {-130, -30, -100, -50, -130, -30},    // inside: unchanged
        {-130, -30, -100, -25, -130, -15},
    };
    for (const Case& c : cases) {
        int16_t mn = c.min, mx = c.max;
        int bottom = c.min, top = c.max;
        bottom = std::min(bottom, c.low);
        top = std::max(top, c.high);
        WidenLevelWindow(bottom, top, mn, mx);
        EXPECT_EQ(mn, c.newMin) << c.low << ".." << c.high;
        EXPECT_EQ(mx, c.newMax) << c.low << ".." << c.high;
    }

    // Through the conversion: raw 77..177 at ref -30 / att 10 / 10 dB: -200..-100.
    EraseTraces();
    G.analyzer.reflevel = -30;
    G.analyzer.attenuator = 10;
    G.analyzer.dbPerDiv = 10;
    for (int i = 1; i <= SweepPoints; ++i)
        G.traces.rawTrace[size_t(i)] = int16_t(i % 2 ? 77 : 177);
    ConvertSweepData();
    EXPECT_EQ(G.scale.grafikmin, -210);
    EXPECT_EQ(G.scale.grafikmax, -90);
}

TEST(Correction, AtBetweenAndOutsideCurvePoints)
{
    InitSharedState();
    G.workplace.correctionon = 1;
    G.workplace.devicea = 7;
    G.db.slotCurve[0] = {{30.0f, 10.0f}, {300.0f, 19.0f}};
    struct Case {
        float f, total;
    } cases[] = {{30.0f, 10.0f}, {165.0f, 14.5f}, {300.0f, 19.0f}, {29.9f, 0.0f},
                 {300.1f, 0.0f}, {97.5f, 12.25f}, {-1.0f, 0.0f}};
    for (const Case& c : cases) {
        EmptyCorrectionCache(G.correctionCache);
        CalcCorrection(c.f);
        EXPECT_FLOAT_EQ(G.workplace.totalCorrection, c.total) << c.f;
    }

    G.workplace.deviceb = 8;
    G.db.slotCurve[1] = G.db.slotCurve[0];
    EmptyCorrectionCache(G.correctionCache);
    CalcCorrection(165.0f);
    EXPECT_FLOAT_EQ(G.workplace.totalCorrection, 29.0f);

    G.acq.traceSelector = 2;  // Memory A - B
    CalcCorrection(165.0f);
    EXPECT_FLOAT_EQ(G.workplace.totalCorrection, 0.0f);
    G.acq.traceSelector = 0;

    G.workplace.deviceb = 0;  // an empty slot is skipped, its old curve too
    CalcCorrection(165.0f);
    EXPECT_FLOAT_EQ(G.workplace.totalCorrection, 14.5f);

    G.workplace.correctionon = 0;
    CalcCorrection(165.0f);
    EXPECT_FLOAT_EQ(G.workplace.totalCorrection, 0.0f);
}

TEST(Correction, CacheGivesTheSameValuesAsFreshSearches)
{
    InitSharedState();
    G.workplace.correctionon = 1;
    G.workplace.devicea = 1;
    G.workplace.devicec = 3;
    for (int i = 0; i < 40; ++i)
        G.db.slotCurve[0].push_back({10.0f + 25.0f * i, float((i * 7) % 11) - 3.0f});
    G.db.slotCurve[2] = {{100.0f, 1.0f}, {100.0f, 2.0f}, {500.0f, -4.0f}};  // the last equal point counts
    EmptyCorrectionCache(G.correctionCache);
    std::vector<float> cached;
    for (int i = 1; i <= SweepPoints; ++i) {
        CalcCorrection(float(1000.0 / SweepPoints * i));
        cached.push_back(G.workplace.totalCorrection);
    }
    for (int i = 1; i <= SweepPoints; ++i) {
        EmptyCorrectionCache(G.correctionCache);
        CalcCorrection(float(1000.0 / SweepPoints * i));
        ASSERT_FLOAT_EQ(cached[size_t(i - 1)], G.workplace.totalCorrection) << i;
    }
    // Below the bracket left by the sweep the cache is not used.
    CalcCorrection(20.0f);
    const float single = G.workplace.totalCorrection;
    EmptyCorrectionCache(G.correctionCache);
    CalcCorrection(20.0f);
    EXPECT_FLOAT_EQ(single, G.workplace.totalCorrection);
    EmptyCorrectionCache(G.correctionCache);
    CalcCorrection(100.0f);
    // Slot a between (85 MHz, 7 dB) and (110 MHz, 3 dB), slot c at its last 100 MHz point.
    EXPECT_NEAR(G.workplace.totalCorrection, 4.6f + 2.0f, 1e-5);
}

TEST(Correction, EmptyAndUnsortedCurves)
{
    InitSharedState();
    G.workplace.correctionon = 1;
    G.workplace.devicea = 1;
    G.workplace.deviceb = 2;
    G.db.slotCurve[0] = {};
    G.db.slotCurve[1] = {{300.0f, 19.0f}, {30.0f, 10.0f}};
    EmptyCorrectionCache(G.correctionCache);
    CalcCorrection(165.0f);
    EXPECT_FLOAT_EQ(G.workplace.totalCorrection, 14.5f);
}

TEST(Correction, SlotCurvesLoadFromTheDefinitionsDatabase)
{
    TestHome home;
    InitSharedState();
    const QString conn = NewConnectionName(QStringLiteral("corrtest"));
    ASSERT_TRUE(OpenDatabaseFile(home.file("RK720.mdb"), conn, DbMode::ReadWrite));
    G.db.mainDb = conn;
    {
        QSqlQuery q(QSqlDatabase::database(conn));
        ASSERT_TRUE(q.prepare("INSERT INTO losdef (losnr, frequency, level_dbmw) VALUES (?, ?, ?)"));
        const struct {
            int losnr;
            double f, level;
        } rows[] = {{41, 300, 19}, {41, 30, 10}, {42, 100, -2}, {43, 50, 1}};
        for (const auto& r : rows) {
            q.addBindValue(r.losnr);
            q.addBindValue(r.f);
            q.addBindValue(r.level);
            ASSERT_TRUE(q.exec());
        }
    }
    G.workplace.correctionon = 1;
    G.workplace.devicea = 41;
    G.workplace.deviceb = 42;
    G.workplace.devicec = 0;
    G.db.slotCurve[2] = {{1.0f, 99.0f}};  // kept: slot c is empty
    G.workplace.deviced = 999;            // no such component: an empty curve
    LoadSlotCurves();
    ASSERT_EQ(G.db.slotCurve[0].size(), 2u);
    EXPECT_FLOAT_EQ(G.db.slotCurve[0][0].frequency, 30.0f);
    EXPECT_EQ(G.db.slotCurve[1].size(), 1u);
    EXPECT_EQ(G.db.slotCurve[2].size(), 1u);
    EXPECT_TRUE(G.db.slotCurve[3].empty());
    EmptyCorrectionCache(G.correctionCache);
    CalcCorrection(100.0f);
    EXPECT_NEAR(G.workplace.totalCorrection, 10.0f + 70.0f / 270.0f * 9.0f - 2.0f, 1e-4);

    // Without a database every slot loads empty and adds nothing.
    CloseDatabase(conn);
    G.db.mainDb.clear();
    LoadSlotCurves();
    EXPECT_TRUE(G.db.slotCurve[0].empty());
}
