// What the measurement controls send, observed at the analyzer simulator.
#include "SimFixture.h"
#include "core/Startup.h"
#include "files/MeasurementFile.h"
#include "files/SaveMeasurement.h"
#include "link/Sweeps.h"
#include "mainwin/MeasureControls.h"

#include <QFile>

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Sent = std::vector<std::string>;

class ControlsSim : public SimLink {
protected:
    void SetUp() override
    {
        SimLink::SetUp();
        G.ui.decimalSeparator = '.';
        StartSim();
        OpenOnline();
        sim->clearLog();
    }
    Sent take()
    {
        Sent s = Commands();
        sim->clearLog();
        return s;
    }
};

TEST_F(ControlsSim, SettingsSendTheirCommandAndRepeatTheProcessingSwitch)
{
    G.analyzer.calc = 0;
    ChooseSpan(11);
    EXPECT_EQ(take(), (Sent{"#sp30"}));
    G.analyzer.calc = 1;
    G.analyzer.readmode = 4;
    ChooseSpan(10);
    EXPECT_EQ(take(), (Sent{"#sp0", "#dm1", "#vm4"}));
    ChooseBandwidth(1);
    EXPECT_EQ(take(), (Sent{"#bw120", "#dm1", "#vm4"}));
    G.analyzer.calc = 0;
    ChooseAttenuator(2);
    EXPECT_EQ(take(), (Sent{"#at20"}));
    DbPerDivChanged(true);
    VideoFilterChanged(true);
    EXPECT_EQ(take(), (Sent{"#db5", "#vf1"}));
    G.link.maxFrequency = 1050;
    G.analyzer.centerfreq = 600;
    DoubleCenter();
    const Sent s = take();
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(s.front(), "#cf1050.000");
    EXPECT_FLOAT_EQ(G.analyzer.centerfreq, 1050);
}

TEST_F(ControlsSim, ReferenceLevelIsSentWithoutOffsetAndAttenuation)
{
    G.analyzer.attenuator = 10;
    G.analyzer.unitoffset = 0;
    G.analyzer.calc = 0;
    CommitRefLevel(QStringLiteral("-25.7"));
    const Sent s = take();
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(s.front(), "#rl-35.7");
}

// A box text that is no number keeps the stored value: the box shows it
// again and the analyzer receives nothing, not even the old value.
TEST_F(ControlsSim, AGarbledBoxTextSendsNothing)
{
    G.analyzer.calc = 0;
    G.link.maxFrequency = 1050;
    EXPECT_EQ(CommitCenterFreq(QStringLiteral("500")), QStringLiteral("500.000"));
    const Sent first = take();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.front(), "#cf0500.000");
    G.analyzer.attenuator = 10;
    G.analyzer.unitoffset = 0;
    EXPECT_EQ(CommitRefLevel(QStringLiteral("-30")), QStringLiteral("-30.0"));
    G.analyzer.tgon = 1;
    EXPECT_EQ(CommitTrackingLevel(QStringLiteral("-20")), QStringLiteral("-20.0"));
    take();
    const float ref = G.analyzer.reflevel, tg = G.analyzer.tglevel;
    for (const char* garbled : {"500.000123.456", "", "-", "1-2", "12a"}) {
        SCOPED_TRACE(garbled);
        EXPECT_EQ(CommitCenterFreq(QLatin1String(garbled)), QStringLiteral("500.000"));
        EXPECT_EQ(CommitRefLevel(QLatin1String(garbled)), QStringLiteral("-30.0"));
        EXPECT_EQ(CommitTrackingLevel(QLatin1String(garbled)), QStringLiteral("-20.0"));
        EXPECT_FLOAT_EQ(G.analyzer.centerfreq, 500.0f);
        EXPECT_FLOAT_EQ(G.analyzer.reflevel, ref);
        EXPECT_FLOAT_EQ(G.analyzer.tglevel, tg);
        EXPECT_EQ(take(), Sent{});
    }
}

TEST_F(ControlsSim, DisplayModesAndCalculation)
{
    G.analyzer.calc = 1;
    ChooseDisplayMode(2);  // processing off first, then the settings read back
    const Sent s = take();
    ASSERT_GE(s.size(), 2u);
    EXPECT_EQ(s[0], "#dm0");
    EXPECT_EQ(s[1], "#vm2");
    EXPECT_EQ(G.analyzer.calc, 0);

    G.analyzer.readmode = 2;
    EXPECT_FALSE(CalculationChanged(true));
    EXPECT_TRUE(take().empty()) << "nothing is sent while Memory A - B is selected";

    G.analyzer.readmode = 3;
    G.analyzer.calc = 1;
    CalculationChanged(false);
    const Sent off = take();
    ASSERT_FALSE(off.empty());
    EXPECT_EQ(off.front(), "#dm0");
    EXPECT_EQ(G.analyzer.calc, 0);

    ResetCalculation();
    EXPECT_EQ(G.analyzer.calc, 1);
    const Sent on = take();
    ASSERT_FALSE(on.empty());
    EXPECT_EQ(on.front(), "#dm1");

    ChooseMemoryView(1);
    TraceViewChanged(TraceView::Average, true);
    EXPECT_TRUE(take().empty()) << "view choices send nothing";
}

TEST_F(ControlsSim, OfflineNothingIsSentButTheStateChanges)
{
    G.link.linkOnline = 0;
    ChooseSpan(0);
    SaveMemoryB();
    CommitCenterFreq(QStringLiteral("100"));
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(G.analyzer.span, 1000);
    EXPECT_FLOAT_EQ(G.analyzer.centerfreq, 100);
}

// A sweep read whose reference level came back garbled converts nothing:
// neither "Save" nor automatic storage stores the traces as a measurement,
// each says why, and the next good read is stored with its own levels.
TEST_F(ControlsSim, ATraceThatWasNotConvertedIsNotStored)
{
    G.modeState.mode = 0;
    G.view.viewsample = 1;
    EraseTraces();
    sim->setReplyOverride("#rl", "zz");
    ReadSweeps();
    sim->clearReplyOverride("#rl");
    ASSERT_EQ(Count("#bm1"), 0);
    EXPECT_TRUE(G.traces.readFailed);

    const QString path = home.file(QStringLiteral("after.mes"));
    const FileWriteResult saved = SaveMeasurementFile(path);
    EXPECT_FALSE(saved.ok);
    EXPECT_EQ(saved.reason, UnconvertedSweepText());
    EXPECT_FALSE(QFile::exists(path));

    home.dialogs().clear();
    G.autostore.autostoreBaseName = home.file(QStringLiteral("Auto"));
    AutoSaveMeasurement();
    AutoSaveMeasurement();
    const QStringList told = Messages().filter(QStringLiteral("Auto Save|"));
    ASSERT_EQ(told.size(), 1) << "said once, not at every interval";
    EXPECT_TRUE(told.front().contains(UnconvertedSweepText()));
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("Auto.mes"))));
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("Auto1.mes"))));

    OpenOnline();
    ReadSweeps();
    EXPECT_FALSE(G.traces.readFailed);
    ASSERT_TRUE(SaveMeasurementFile(path).ok);
    MeasurementFileReader r;
    ASSERT_TRUE(r.open(path));
    const auto rows = r.rows();
    ASSERT_EQ(rows.size(), size_t(SweepPoints));
    EXPECT_FLOAT_EQ(*rows[999].at(MeasurementFormat::Sample), float(G.traces.sampleTrace[1000] / 2.5));
    EXPECT_LT(*rows[999].at(MeasurementFormat::Sample), -20.0f) << "the converted noise, not 0.0 dBm";
}

}  // namespace
