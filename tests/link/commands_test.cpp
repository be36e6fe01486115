// Command texts and order of the setting procedures and macros, as the
// analyzer hears them.
#include "SimFixture.h"

#include "link/Commands.h"
#include "link/Serial.h"

#include <QLocale>

namespace {
using Wire = std::vector<std::string>;
}

TEST_F(SimLink, SendAllSettingsInOrderUnderAnyLocale)
{
    StartSim();
    OpenOnline();
    const Wire expected = {"#bw1000", "#es0", "#cf0500.000", "#rl-30.0", "#vm0", "#rl", "#vm0",
                           "#vf0", "#at10", "#vm0", "#tl-50.0", "#tl", "#tg0", "#db10", "#vm0",
                           "#sp1000", "#bw1000", "#dm0"};
    SendAllSettings();
    EXPECT_EQ(Commands(), expected);
    EXPECT_GE(panelRefreshes, 1);
    EXPECT_EQ(G.ui.busy, 0);

    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    sim->clearLog();
    SendAllSettings();
    EXPECT_EQ(Commands(), expected);
    QLocale::setDefault(before);
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
}

TEST_F(SimLink, ModelWithoutTrackingGeneratorGetsNoTrackingCommands)
{
    config.model = "7321-4";
    StartSim();
    OpenOnline();
    SendAllSettings();
    EXPECT_EQ(Commands(), (Wire{"#bw1000", "#es0", "#cf0500.000", "#rl-30.0", "#vm0", "#rl",
                                "#vm0", "#vf0", "#at10", "#vm0", "#db10", "#vm0", "#sp1000",
                                "#bw1000", "#dm0"}));
    sim->clearLog();
    QueryAllSettings();
    EXPECT_EQ(Count("#tg"), 0);
    EXPECT_EQ(Count("#tl"), 0);
}

TEST_F(SimLink, TrackingGeneratorOnSendsLevelTwice)
{
    StartSim();
    OpenOnline();
    G.analyzer.tgon = 1;
    G.analyzer.tglevel = -5.25f;
    SetTrackingGenerator();
    EXPECT_EQ(Commands(), (Wire{"#tl-05.3", "#tl", "#tg1", "#tl-05.3", "#tl"}));
    EXPECT_FLOAT_EQ(G.analyzer.tglevel, -5.3f);  // read back from the analyzer
}

TEST_F(SimLink, CommandTextsAndClamping)
{
    StartSim();
    OpenOnline();
    struct Case {
        float reflevel;
        const char* wire;
    } refs[] = {{0.0f, "#rl+00.0"}, {-5.5f, "#rl-05.5"}, {5.0f, "#rl+05.0"}, {-30.0f, "#rl-30.0"},
                {-0.04f, "#rl-00.0"}};
    for (const Case& c : refs) {
        G.analyzer.reflevel = c.reflevel;
        EXPECT_EQ(RefLevelCommand(), QLatin1String(c.wire));
    }
    // A level just below zero still carries a sign the analyzer takes.
    G.analyzer.reflevel = -0.04f;
    SetRefLevel();
    G.analyzer.tglevel = -0.04f;
    SetTrackingLevel();
    EXPECT_TRUE(sim->rejected().empty()) << sim->rejected().front();
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
    sim->clearLog();

    G.analyzer.centerfreq = 1200.0f;
    SetCenterFreq();
    EXPECT_FLOAT_EQ(G.analyzer.centerfreq, 1050.0f);
    G.analyzer.centerfreq = -3.0f;
    SetCenterFreq();
    EXPECT_FLOAT_EQ(G.analyzer.centerfreq, 0.0f);
    G.analyzer.centerfreq = 433.92f;
    SetCenterFreq();
    G.analyzer.span = 0;
    SetSpan();
    G.analyzer.bandwith = 120;
    SetBandwidth();
    G.analyzer.attenuator = 20;
    SetAttenuator();
    G.analyzer.settingMemory = 3;
    SaveSettingMemory();
    RecallSettingMemory();
    G.analyzer.dbPerDiv = 5;
    SetDbPerDiv();
    SetBandwidth9();
    SaveAToB();
    EXPECT_EQ(Commands(), (Wire{"#cf1050.000", "#cf0000.000", "#cf0433.920", "#sp0", "#bw120",
                                "#at20", "#sv3", "#rc3", "#db5", "#bw9", "#sa"}));

    // Offline nothing is sent, but the centre is still clamped.
    sim->clearLog();
    G.link.linkOnline = 0;
    G.analyzer.centerfreq = 2000.0f;
    SetCenterFreq();
    SetSpan();
    QueryAllSettings();
    EXPECT_FLOAT_EQ(G.analyzer.centerfreq, 1050.0f);
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(panelRefreshes, 0);
    EXPECT_EQ(G.ui.busy, 0);

    // A handler that runs while another exchange holds the line sends
    // nothing, and still leaves the centre inside the model's range.
    G.link.linkOnline = 1;
    {
        LinkSession owner;
        EventsRunScope handler;
        G.analyzer.centerfreq = 2000.0f;
        SetCenterFreq();
        EXPECT_FLOAT_EQ(G.analyzer.centerfreq, 1050.0f);
    }
    EXPECT_TRUE(Commands().empty());
}

TEST_F(SimLink, QueryAllSettingsReadsEverythingBack)
{
    StartSim();
    OpenOnline();
    rk720sim::State st = sim->state();
    st.centerMHz = 433.92;
    st.spanMHz = 20;
    st.refLevelDbm = -45.5;
    st.attenuatorDb = 30;
    st.rbwKHz = 120;
    st.videoFilter = 1;
    st.displayMode = 4;
    st.calc = 1;
    st.dbPerDiv = 5;
    st.tgOn = 1;
    st.tgLevelDbm = -12.5;
    sim->setState(st);
    G.link.firmwareVersion = "1.40";
    G.display.displayFromFile = 1;
    QueryAllSettings();
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
    const auto& a = G.analyzer;
    EXPECT_FLOAT_EQ(a.centerfreq, 433.92f);
    EXPECT_EQ(a.span, 20);
    EXPECT_FLOAT_EQ(a.reflevel, -45.5f);
    EXPECT_FLOAT_EQ(a.attenuator, 30.0f);
    EXPECT_EQ(a.bandwith, 120);
    EXPECT_EQ(a.videofilter, 1);
    EXPECT_EQ(a.readmode, 4);
    EXPECT_EQ(a.calc, 1);
    EXPECT_EQ(a.dbPerDiv, 5);
    EXPECT_EQ(a.tgon, 1);
    EXPECT_FLOAT_EQ(a.tglevel, -12.5f);
    EXPECT_EQ(G.display.displayFromFile, 0);
    EXPECT_EQ(G.ui.redrawRequest, 1);
    EXPECT_EQ(Commands(), (Wire{"#es0", "#cf", "#vm", "#vm0", "#rl", "#vm4", "#vf", "#sp", "#bw",
                                "#at", "#tg", "#tl", "#dm", "#db", "#uc"}));
}

TEST_F(SimLink, DbPerDivTakesOnlyFiveAndTen)
{
    StartSim();
    OpenOnline();
    struct Case {
        const char* reply;
        int before, after;
    } cases[] = {{"db5", 10, 5}, {"db10", 5, 10}, {"db7", 10, 10}, {"db300", 5, 5},
                 {"db0", 5, 5}, {"db4.6", 10, 5}};
    for (const Case& c : cases) {
        sim->setReplyOverride("#db", c.reply);
        G.analyzer.dbPerDiv = uint8_t(c.before);
        QueryDbPerDiv();
        EXPECT_EQ(G.analyzer.dbPerDiv, c.after) << c.reply;
    }
    // A value out of an 8-bit field's range leaves it unchanged too.
    sim->setReplyOverride("#vf", "vf300");
    G.analyzer.videofilter = 1;
    QueryVideoFilter();
    EXPECT_EQ(G.analyzer.videofilter, 1);
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(SimLink, FailedQueryKeepsTheField)
{
    StartSim();
    OpenOnline();
    sim->setSuppressReplies(1);
    G.analyzer.attenuator = 20;
    QueryAttenuator();
    EXPECT_FLOAT_EQ(G.analyzer.attenuator, 20.0f);
    EXPECT_EQ(Messages(), QStringList{Box(" Data read error ( #at\r )")});
    EXPECT_EQ(G.link.linkOnline, 0);
}

TEST_F(SimLink, StepMeasurementSetupAndOverview)
{
    StartSim();
    OpenOnline();
    G.analyzer.readmode = 3;
    SetupStepMeasurement();
    const Wire setup = Commands();
    const Wire head = {"#es0", "#cf0500.000", "#rl-30.0", "#vm0", "#rl", "#vm3", "#vf0", "#sp0",
                       "#bw1000", "#at10", "#vm0", "#db10", "#dm1", "#vm3", "#vm0", "#es0"};
    ASSERT_GE(setup.size(), head.size());
    EXPECT_EQ(Wire(setup.begin(), setup.begin() + long(head.size())), head);
    EXPECT_EQ(setup.back(), "#es1");
    EXPECT_EQ(G.analyzer.span, 0);
    EXPECT_TRUE(sim->state().stepMode);

    sim->clearLog();
    G.analyzer.bandwith = 9;
    ResetToOverview();
    EXPECT_EQ(Commands(), (Wire{"#es0", "#vm0", "#cf0500.000", "#rl-30.0", "#vm0", "#rl", "#vm0",
                                "#vf0", "#sp1000", "#bw9", "#at10", "#vm0", "#tl-50.0", "#tl",
                                "#tg0", "#db10", "#bw1000"}));
    EXPECT_EQ(G.analyzer.bandwith, 9);
}
