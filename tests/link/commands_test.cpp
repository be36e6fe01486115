// Command texts and order of the setting procedures and macros, as the
// analyzer hears them.
#include "SimFixture.h"

#include "core/Hooks.h"
#include "link/Commands.h"
#include "link/Connection.h"
#include "link/Serial.h"

#include <QLocale>
#include <cmath>
#include <functional>

namespace {
using Wire = std::vector<std::string>;
}

TEST_F(SimLink, SendAllSettingsInOrderUnderAnyLocale)
{
    StartSim();
    OpenOnline();
    // The bare "#rl" and "#tl" after a level are read-back queries; "#bw1000" is sent both first
    // and last.
    const Wire expected = {"#bw1000", "#es0", "#cf0500.000", "#rl-30.0", "#vm0", "#rl", "#vm0",
                           "#vf0", "#at10", "#vm0", "#tl-50.0", "#tl", "#tg0", "#db10", "#vm0",
                           "#sp1000", "#bw1000", "#dm0"};
    SendAllSettings();
    EXPECT_EQ(Commands(), expected);
    EXPECT_GE(panelRefreshes, 1);
    EXPECT_EQ(G.ui.busy, 0);

    const QLocale before;
    // Under a German default locale, locale-aware formatting would write "500,000"; the same wire
    // text proves the numbers are formatted without the locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    sim->clearLog();
    SendAllSettings();
    EXPECT_EQ(Commands(), expected);
    // The locale is restored even when the comparison fails, since EXPECT does not return early.
    QLocale::setDefault(before);
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
}

TEST_F(SimLink, ModelWithoutTrackingGeneratorGetsNoTrackingCommands)
{
    config.model = "7321-4";
    StartSim();
    OpenOnline();
    SendAllSettings();
    // The same sequence as the full settings, but without "#tl-50.0", "#tl" and "#tg0".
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
    // -5.25 goes out with one decimal as "-05.3", before and after "#tg1", each time followed by a
    // "#tl" read-back.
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
    G.analyzer.tglevel = -0.04f;
    SetTrackingLevel();
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
    G.analyzer.reflevel = -0.04f;
    SetRefLevel();
    // The analyzer accepts "#rl-00.0"; the error comes only from the value it reports back.
    EXPECT_TRUE(sim->rejected().empty()) << sim->rejected().front();
    // Read back, 0 dBm lies above the reference levels the analyzer offers.
    EXPECT_EQ(Messages(), QStringList{Box(" Data read error ( #rl )")});
    // The read error took the link offline, so it is reopened before the next commands.
    OpenOnline();
    sim->clearLog();

    G.analyzer.centerfreq = 1200.0f;
    SetCenterFreq();
    // 1200 is clamped to 1050, the highest centre this model takes; -3 below is clamped to 0.
    EXPECT_FLOAT_EQ(G.analyzer.centerfreq, 1050.0f);
    G.analyzer.centerfreq = -3.0f;
    SetCenterFreq();
    EXPECT_FLOAT_EQ(G.analyzer.centerfreq, 0.0f);
    G.analyzer.centerfreq = 433.92f;
    // Centres go out as four integer digits and three decimals: 433.92 becomes "#cf0433.920".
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
    // "#bw9" is sent whatever bandwith holds; it is 120 here.
    SetBandwidth9();
    SaveAToB();
    EXPECT_EQ(Commands(), (Wire{"#cf1050.000", "#cf0000.000", "#cf0433.920", "#sp0", "#bw120",
                                "#at20", "#sv3", "#rc3", "#db5", "#bw9", "#sa"}));

    // Offline nothing is sent, but the centre is still clamped.
    sim->clearLog();
    // Offline, the setters and the query send nothing, and panelRefreshes and busy are left
    // untouched.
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
    // Both scopes have ended at the brace, and still no command reached the analyzer.
    EXPECT_TRUE(Commands().empty());
}

TEST_F(SimLink, QueryAllSettingsReadsEverythingBack)
{
    StartSim();
    OpenOnline();
    // The simulator's state is copied, changed and set back whole, so the fields not set here keep
    // their defaults.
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
    // displayFromFile is set so the query can be seen clearing it and requesting a redraw.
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
    // "#vm" reads the mode (4); "#vm0" goes before "#rl" and "#vm4" then puts the read mode back.
    EXPECT_EQ(Commands(), (Wire{"#es0", "#cf", "#vm", "#vm0", "#rl", "#vm4", "#vf", "#sp", "#bw",
                                "#at", "#tg", "#tl", "#dm", "#db", "#uc"}));
}

// The settings read back by themselves ("Read", "PR", a trigger) read a
// glitch again too: a noise byte in the centre's reply is never taken and
// never told, while a refusal the analyzer repeats is told once.
TEST_F(SimLink, QueryAllSettingsReadsAGlitchAgain)
{
    StartSim();
    OpenOnline();
    G.link.firmwareVersion = "1.40";
    G.analyzer.centerfreq = 123.0f;
    // The first "#cf" reply carries a noise byte; the query is asked again, the clean 500 is taken
    // and nothing is shown.
    sim->setReplyNoise(1, "\xb7", "#cf", 4);  // "cf05\xb70.000"
    QueryAllSettings();
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
    EXPECT_FLOAT_EQ(G.analyzer.centerfreq, 500.0f);
    EXPECT_EQ(Count("#cf"), 2);
    EXPECT_EQ(G.link.linkOnline, 1);

    // The override stays for both reads of this query; only afterwards is it cleared.
    sim->setReplyOverride("#db", "db7");
    QueryAllSettings();
    sim->clearReplyOverride("#db");
    EXPECT_EQ(Messages(), QStringList{Box(" Data read error ( #db )")});
    // One "#db" came from the first query above; the refused reply here is asked twice, then told
    // once, and the link goes offline.
    EXPECT_EQ(Count("#db"), 3);  // the first read-back's, and this one's twice
    EXPECT_EQ(G.link.linkOnline, 0);
}

// Every query's reply must fit its field and the analyzer's settings (and
// the model's highest frequency and tracking generator), and hold nothing
// after its number (a noise byte of the line), or it is a read error with
// its box: the field keeps its value and the link goes offline.
TEST_F(SimLink, ReplyOutsideWhatItsFieldHoldsIsAReadError)
{
    StartSim();
    auto& a = G.analyzer;
    struct Case {
        const char* query;
        const char* reply;
        void (*procedure)();
        std::function<double()> field;
        double expected;  // NAN: a read error, the field unchanged
        const char* model = nullptr;  // identified model, when it matters
    };
    const double err = NAN;
    // Pairs of boundary replies: QueryRefLevel takes -27.0 but not -26.9, and "cf2999.000" fits
    // only once model 7340-3 is identified, while without a model 1050.500 is too high.
    const Case cases[] = {
        {"#rl", "rl-45.5", QueryRefLevelPlain, [&] { return a.reflevel; }, -45.5},
        {"#rl", "rl1e39", QueryRefLevelPlain, [&] { return a.reflevel; }, err},
        {"#rl", "rl9999", QueryRefLevelPlain, [&] { return a.reflevel; }, err},
        {"#rl", "rl-99.9", QueryRefLevelPlain, [&] { return a.reflevel; }, err},
        {"#rl", "rl-27.0", QueryRefLevel, [&] { return a.reflevel; }, -27.0},
        {"#rl", "rl-26.9", QueryRefLevel, [&] { return a.reflevel; }, err},
        {"#cf", "cf1050.000", QueryCenterFreq, [&] { return a.centerfreq; }, 1050.0},
        {"#cf", "cf1050.500", QueryCenterFreq, [&] { return a.centerfreq; }, err},
        {"#cf", "cf2999.000", QueryCenterFreq, [&] { return a.centerfreq; }, 2999.0, "7340-3"},
        {"#cf", "cf-0001.000", QueryCenterFreq, [&] { return a.centerfreq; }, err},
        {"#sp", "sp30", QuerySpan, [&] { return a.span; }, 30},
        {"#sp", "sp25", QuerySpan, [&] { return a.span; }, err},
        {"#sp", "sp1e39", QuerySpan, [&] { return a.span; }, err},
        {"#at", "at40", QueryAttenuator, [&] { return a.attenuator; }, 40},
        {"#at", "at15", QueryAttenuator, [&] { return a.attenuator; }, err},
        {"#at", "at10.5", QueryAttenuator, [&] { return a.attenuator; }, err},
        {"#bw", "bw300", QueryBandwidth, [&] { return a.bandwith; }, err},
        {"#vf", "vf300", QueryVideoFilter, [&] { return a.videofilter; }, err},
        {"#vm", "vm5", QueryReadMode, [&] { return a.readmode; }, err},
        {"#tg", "tg1", QueryTrackingGenerator, [&] { return a.tgon; }, 1, "7323-4"},
        {"#tg", "tg1", QueryTrackingGenerator, [&] { return a.tgon; }, err, "7340-3"},
        {"#tl", "tl01.0", QueryTrackingLevel, [&] { return a.tglevel; }, 1.0},
        {"#tl", "tl05.0", QueryTrackingLevel, [&] { return a.tglevel; }, err},
        {"#tl", "tl-60.0", QueryTrackingLevel, [&] { return a.tglevel; }, err},
        {"#dm", "dm2", QueryCalculation, [&] { return a.calc; }, err},
        {"#db", "db4.6", QueryDbPerDiv, [&] { return a.dbPerDiv; }, 5},
        {"#db", "db7", QueryDbPerDiv, [&] { return a.dbPerDiv; }, err},
        {"#db", "db300", QueryDbPerDiv, [&] { return a.dbPerDiv; }, err},
        {"#uc", "uc2", QueryUncal, [&] { return G.link.uncal; }, err},
        // A noise byte after the number (or inside it) of each query's reply.
        {"#cf", "cf05\xb7" "0.000", QueryCenterFreq, [&] { return a.centerfreq; }, err},
        {"#cf", "cf0500.000\xb7", QueryCenterFreq, [&] { return a.centerfreq; }, err},
        {"#sp", "sp100 ", QuerySpan, [&] { return a.span; }, err},
        {"#rl", "rl-30.0\x7f", QueryRefLevelPlain, [&] { return a.reflevel; }, err},
        {"#rl", "rl-30.0x", QueryRefLevel, [&] { return a.reflevel; }, err},
        {"#at", "at1\xb7" "0", QueryAttenuator, [&] { return a.attenuator; }, err},
        {"#bw", "bw120\n", QueryBandwidth, [&] { return a.bandwith; }, err},
        {"#vf", "vf0\xff", QueryVideoFilter, [&] { return a.videofilter; }, err},
        {"#vm", "vm0\xb7", QueryReadMode, [&] { return a.readmode; }, err},
        {"#tg", "tg1\xb7", QueryTrackingGenerator, [&] { return a.tgon; }, err, "7323-4"},
        {"#tl", "tl-10.0\xb7", QueryTrackingLevel, [&] { return a.tglevel; }, err},
        {"#dm", "dm0\xb7", QueryCalculation, [&] { return a.calc; }, err},
        {"#db", "db5\xb7", QueryDbPerDiv, [&] { return a.dbPerDiv; }, err},
        {"#uc", "uc0\xb7", QueryUncal, [&] { return G.link.uncal; }, err},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.query) + " answered " + c.reply);
        // Reopened for each case, since every read error takes the link offline.
        OpenOnline();
        // With a model the maximum frequency comes from it, and trackingGeneratorPresent is -1
        // when the model has a generator, else 0; without one the analyzer counts as unidentified.
        if (c.model) {
            const auto* m = rk720sim::findModel(c.model);
            G.link.analyzerModel = QString::fromLatin1(c.model);
            G.link.analyzerIdentified = 1;
            G.link.maxFrequency = float(m->maxFrequencyMHz);
            G.link.trackingGeneratorPresent = m->trackingGenerator ? -1 : 0;
        } else {
            G.link.analyzerIdentified = 0;
        }
        home.dialogs().clear();
        // Values none of the replies holds, so a stored reply shows.
        a = AnalyzerSettings{};
        a.reflevel = -33.3f;
        a.centerfreq = 123.0f;
        a.span = 2;
        a.attenuator = 20;
        a.bandwith = 9;
        a.videofilter = 1;
        a.readmode = 3;
        a.tgon = 0;
        a.tglevel = -22.2f;
        a.calc = 1;
        a.dbPerDiv = 10;
        G.link.uncal = 1;
        G.link.firmwareVersion = QStringLiteral("1.40");
        const double before = c.field();
        sim->setReplyOverride(c.query, c.reply);
        c.procedure();
        // The override lasts for just one procedure call, so the next case starts with normal
        // replies.
        sim->clearReplyOverride(c.query);
        if (std::isnan(c.expected)) {
            // The field is compared exactly: on an error nothing, not even a rounded value, is
            // stored.
            EXPECT_EQ(c.field(), before);
            EXPECT_EQ(Messages(), QStringList{Box(QStringLiteral(" Data read error ( %1 )").arg(QLatin1String(c.query)))});
            EXPECT_EQ(G.link.linkOnline, 0);
        } else {
            EXPECT_FLOAT_EQ(float(c.field()), float(c.expected));
            EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
            EXPECT_EQ(G.link.linkOnline, 1);
        }
    }
}

TEST_F(SimLink, FailedQueryKeepsTheField)
{
    StartSim();
    OpenOnline();
    // With replies suppressed the query gets no answer; this counts as the same read error, with
    // its box and the link offline.
    sim->setSuppressReplies(1);
    G.analyzer.attenuator = 20;
    QueryAttenuator();
    EXPECT_FLOAT_EQ(G.analyzer.attenuator, 20.0f);
    EXPECT_EQ(Messages(), QStringList{Box(" Data read error ( #at )")});
    EXPECT_EQ(G.link.linkOnline, 0);
}

TEST_F(SimLink, StepMeasurementSetupAndOverview)
{
    StartSim();
    OpenOnline();
    // Read mode 3 shows in the setup's wire as the "#vm3" put back after "#rl" and after "#dm1".
    G.analyzer.readmode = 3;
    SetupStepMeasurement();
    const Wire setup = Commands();
    const Wire head = {"#es0", "#cf0500.000", "#rl-30.0", "#vm0", "#rl", "#vm3", "#vf0", "#sp0",
                       "#bw1000", "#at10", "#vm0", "#db10", "#dm1", "#vm3", "#vm0", "#es0"};
    ASSERT_GE(setup.size(), head.size());
    // Only the head is compared exactly; the commands between it and the final "#es1" are left
    // free.
    EXPECT_EQ(Wire(setup.begin(), setup.begin() + long(head.size())), head);
    EXPECT_EQ(setup.back(), "#es1");
    EXPECT_EQ(G.analyzer.span, 0);
    EXPECT_TRUE(sim->state().stepMode);

    sim->clearLog();
    // The overview sends "#bw9" from this field before its final "#bw1000", yet the field stays 9.
    G.analyzer.bandwith = 9;
    ResetToOverview();
    EXPECT_EQ(Commands(), (Wire{"#es0", "#vm0", "#cf0500.000", "#rl-30.0", "#vm0", "#rl", "#vm0",
                                "#vf0", "#sp1000", "#bw9", "#at10", "#vm0", "#tl-50.0", "#tl",
                                "#tg0", "#db10", "#bw1000"}));
    EXPECT_EQ(G.analyzer.bandwith, 9);
}

// While a part of a read is made again the caption says so; at the end the
// caption shown before comes back, unless another (a file's name, loaded
// meanwhile) has taken the place of the series' own: that one stays.
TEST_F(SimLink, TheEndOfReadingAgainPutsBackOnlyTheCaptionItReplaced)
{
    QString caption;
    // These hooks capture the local caption by reference, so they are cleared at the end, before
    // it goes out of scope.
    Hooks().setMainCaption = [&caption](const QString& c) { caption = c; };
    Hooks().mainCaption = [&caption] { return caption; };
    G.link.analyzerModel = QStringLiteral("7323-4");
    G.link.firmwareVersion = QStringLiteral("1.40");
    const QString connected = ConnectedCaption();
    // again.arg(n) puts the attempt number into the text, e.g. "(attempt 2)".
    const QString again = connected + QStringLiteral("       line disturbed, reading again (attempt %1)");
    caption = connected;
    ShowReadingAgain(2);
    EXPECT_EQ(caption, again.arg(2));
    ShowReadingAgain(3);
    EXPECT_EQ(caption, again.arg(3));
    EndReadingAgain();
    EXPECT_EQ(caption, connected);

    ShowReadingAgain(2);
    const QString file = QStringLiteral("RK720N - V3.00   File: /data/stored.mes");
    // A file's name replaces the reading-again caption, so the end of reading again must leave it
    // in place.
    caption = file;
    EndReadingAgain();
    EXPECT_EQ(caption, file);
    Hooks().setMainCaption = nullptr;
    Hooks().mainCaption = nullptr;
}
