// EMC runs against the analyzer simulator: a stepped run and a Sweep + Step
// run on a narrow range, Stop, a serial failure, the start's edge cases and
// the loading of a test.
#include "FileSizeLimit.h"
#include "HelperProcess.h"
#include "ForwardingDialogs.h"
#include "SimFixture.h"

#include "core/DefinitionsDb.h"
#include "core/Hooks.h"
#include "core/State.h"
#include "emc/EmcEngine.h"
#include "emc/EmcFile.h"
#include "emc/EmcState.h"
#include "files/MeasurementFile.h"
#include "link/Commands.h"
#include "link/Serial.h"
#include "platform/FilePlacing.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <optional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>

using namespace MeasurementFormat;

namespace {


// The scripted dialogs, with something done while a message is open (the
// user presses Stop, the analyzer's input changes).
class PromptHooks : public ForwardingDialogs {
public:
    explicit PromptHooks(ScriptedDialogs& inner) : ForwardingDialogs(inner) { SetDialogs(this); }
    ~PromptHooks() override { SetDialogs(&inner_); }
    std::function<void(const QString&)> onMessage;

    MsgResult message(const QString& title, const QString& text, MsgButtons buttons, MsgIcon icon) override
    {
        if (onMessage)
            onMessage(text);
        return inner_.message(title, text, buttons, icon);
    }
};

class EmcRun : public SimLink {
protected:
    void SetUp() override
    {
        SimLink::SetUp();
        ApplyFixedSettingsDefaults();
        QFile::copy(home.file(QStringLiteral("RK720.mdb")), home.file(QStringLiteral("default.mdb")));
        OpenDefinitionsDatabase();
        ASSERT_TRUE(MainDbOpen());
        G.service.serialTimeout = 1;
        EmcState() = EmcEngineState{};
        UiHooks& h = Hooks();
        h.enableTimer2 = [this](bool on) { timer2 = on; };
        h.lockUi = [this](bool on) { locks.push_back(on); };
        h.setEmcLabel1 = [this](const QString& t) { label1 = t; };
        h.setGrafikCaption = [this](const QString& t) { grafikCaption = t; };
        file = home.file(QStringLiteral("run.emc"));
    }
    void TearDown() override
    {
        CloseMainDb();
        SimLink::TearDown();
    }

    // A test row; the fields given replace those of a short stepped test
    // around the simulator's carrier at 100 MHz (-40 dBm).
    void AddTest(const QVariantMap& changes = {})
    {
        QVariantMap t = {
            {"Name", "Quick"}, {"config", " "}, {"peak", 1}, {"average", 0}, {"peakdet", 1},
            {"avdet", -1}, {"rbw", 1}, {"unit", "dBmW"}, {"ref", -30.0}, {"atten", 10.0},
            {"mode", 1}, {"step", 1000}, {"steptime", 2}, {"startfreq", 99.0}, {"stopfreq", 101.0},
            {"meastime", 0}, {"limitbezug", 0}, {"leveldist", -6.0}, {"horizontal", -1},
            {"vertical", 0}, {"ambient", 0}};
        for (auto it = changes.begin(); it != changes.end(); ++it)
            t[it.key()] = it.value();
        QStringList marks;
        for (int i = 0; i < t.size(); ++i)
            marks << QStringLiteral("?");
        QSqlQuery q(MainDb());
        ASSERT_TRUE(q.prepare(QStringLiteral("insert into test (%1) values (%2)")
                                  .arg(t.keys().join(QLatin1Char(',')), marks.join(QLatin1Char(',')))));
        for (const QVariant& v : t)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec());
        G.emcTest.testName = t.value(QStringLiteral("Name")).toString();
    }

    void Online()
    {
        StartSim();
        OpenOnline();
        sim->clearLog();
    }

    // Start with the file chosen, then the step timer as the main window runs it.
    void StartAndRun(int maxTicks = 200, const std::function<void(int)>& onTick = {})
    {
        home.dialogs().fileAnswers.push_back(file);
        StartEmcTest();
        for (ticks = 0; timer2 && ticks < maxTicks; ++ticks) {
            if (onTick)
                onTick(ticks);
            timer2 = false;
            G.ui.redrawRequest = 0;
            RunNextStep();
        }
    }

    std::vector<MeasurementRow> Rows()
    {
        MeasurementFileReader r;
        EXPECT_TRUE(r.open(file));
        return r.rows();
    }
    const MeasurementRow* RowAt(const std::vector<MeasurementRow>& rows, float f)
    {
        for (const auto& r : rows)
            if (std::abs(*r.at(Frequency) - f) < 1e-4f)
                return &r;
        return nullptr;
    }
    QStringList Prompts()
    {
        QStringList out;
        for (const QString& m : Messages())
            if (m.startsWith(QStringLiteral("EMC - ")))
                out << m.section(QLatin1Char('|'), 1);
        return out;
    }
    // The run has ended: windows unlocked, no step pending, no file left open.
    void ExpectEnded()
    {
        EXPECT_EQ(G.ui.emcRunning, 0);
        ASSERT_FALSE(locks.empty());
        EXPECT_EQ(locks.front(), true);
        EXPECT_EQ(locks.back(), false);
        EXPECT_FALSE(timer2);
        EXPECT_EQ(G.ui.busy, 0);
        for (const QString& c : QSqlDatabase::connectionNames())
            EXPECT_FALSE(c.startsWith(QStringLiteral("meas"))) << c.toStdString();
    }

    // A refused Start: the windows idle again (never locked, or locked and
    // unlocked), no step pending, no file of the run, nothing left open.
    void ExpectRefused()
    {
        EXPECT_EQ(G.ui.emcRunning, 0);
        if (!locks.empty()) {
            EXPECT_EQ(locks.front(), true);
            EXPECT_EQ(locks.back(), false);
        }
        EXPECT_FALSE(timer2);
        EXPECT_EQ(G.ui.busy, 0);
        EXPECT_FALSE(QFileInfo::exists(file));
        for (const QString& c : QSqlDatabase::connectionNames())
            EXPECT_FALSE(c.startsWith(QStringLiteral("meas"))) << c.toStdString();
    }

    void GlitchesStoreWhatACleanRunStores(bool stepTests);

    QString file;
    bool timer2 = false;
    int ticks = 0;
    std::vector<bool> locks;
    QString label1, grafikCaption;
};

TEST_F(EmcRun, SteppedRunMeasuresEveryGridFrequencyAndStoresItsRows)
{
    AddTest();
    Online();
    StartAndRun();
    ExpectEnded();
    EXPECT_EQ(Prompts(), QStringList{QStringLiteral("Set to horizontal / L position")});
    EXPECT_TRUE(Messages().filter(QStringLiteral("Serial - Error")).isEmpty());

    // 99, 100 and 101, two sweeps each after the priming sweep; nothing
    // above the stop is measured.
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_FLOAT_EQ(*rows.back().at(Frequency), 101.0f);
    EXPECT_EQ(Count("#ss1"), 7);
    for (const char* cf : {"#cf0099.000", "#cf0100.000", "#cf0101.000"})
        EXPECT_GE(Count(cf), 1) << cf;
    EXPECT_EQ(Count("#cf0102.000"), 0);
    EXPECT_EQ(Count("#es1"), 1);
    EXPECT_EQ(Count("#sp0"), 1);

    const MeasurementRow* carrier = RowAt(rows, 100);
    ASSERT_TRUE(carrier);
    EXPECT_FLOAT_EQ(*carrier->at(Maxhold), -40.0f);
    EXPECT_FLOAT_EQ(*carrier->at(HMaxhold), -40.0f);
    EXPECT_FLOAT_EQ(*carrier->at(VMaxhold), -1000.0f);
    EXPECT_NEAR(*carrier->at(Average), -40.0f, 0.01);
    EXPECT_NEAR(*carrier->at(HQPeak), -40.0f, 0.05);
    EXPECT_LE(*carrier->at(QPeak), -40.0f + 1e-4f);
    EXPECT_FLOAT_EQ(*carrier->at(VQPeak), -1000.0f);
    EXPECT_FLOAT_EQ(*carrier->at(AmbientH), -1000.0f);
    EXPECT_FALSE(carrier->at(Sample));
    EXPECT_LT(*RowAt(rows, 99)->at(Maxhold), -90.0f);  // noise is read as the bottom of the scale

    MeasurementFileReader r;
    ASSERT_TRUE(r.open(file));
    const QVariantMap s = r.settings();
    EXPECT_EQ(s.value("vernr").toInt(), 102);
    EXPECT_EQ(s.value("mode").toInt(), 1);
    EXPECT_EQ(s.value("configname").toString().trimmed(), QStringLiteral("Quick"));
    EXPECT_EQ(s.value("headline").toString(), QStringLiteral("Quick"));
    EXPECT_FLOAT_EQ(s.value("centerfreq").toFloat(), 99.0f);
    EXPECT_EQ(s.value("bandwith").toInt(), 120);
    EXPECT_EQ(s.value("viewqpeak").toInt(), 1);
    EXPECT_EQ(s.value("lmaxdist").toInt(), 10);
    EXPECT_EQ(s.value("grafikmin").toInt(), G.scale.grafikmin);
    EXPECT_EQ(s.value("grafikmax").toInt(), G.scale.grafikmax);
    EXPECT_LT(G.scale.grafikmin, -100 * 2.5);
    EXPECT_EQ(r.limitLine(1).size(), 4u);
    EXPECT_TRUE(r.limitLine(2).empty());

    // The analyzer is back at its overview, still in remote operation.
    EXPECT_EQ(Commands().back(), "#bw1000");
    EXPECT_EQ(Count("#cf0500.000"), 1);
    EXPECT_EQ(G.link.linkOnline, 1);
    EXPECT_EQ(label1, QStringLiteral("101.000"));
}

TEST_F(EmcRun, SteppedRunWithBothPolarisationsUpdatesTheRowsOfTheFirstPass)
{
    AddTest({{"vertical", -1}, {"steptime", 1}, {"stopfreq", 100.0}});
    Online();
    StartAndRun();
    ExpectEnded();
    EXPECT_EQ(Prompts(), (QStringList{QStringLiteral("Set to horizontal / L position"),
                                      QStringLiteral("Set Antenna to vertical position")}));
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);  // 99, 100
    const MeasurementRow* carrier = RowAt(rows, 100);
    ASSERT_TRUE(carrier);
    EXPECT_FLOAT_EQ(*carrier->at(HMaxhold), -40.0f);
    EXPECT_FLOAT_EQ(*carrier->at(VMaxhold), -40.0f);
    EXPECT_NEAR(*carrier->at(VAverage), -40.0f, 0.01);
}

// Also when the line garbles the block of that tick: the block read again
// does not make the run forget the Stop.
TEST_F(EmcRun, StopEndsASteppedRunAtTheNextTickWithoutTheSecondPass)
{
    AddTest({{"vertical", -1}, {"steptime", 1}, {"stopfreq", 200.0}});
    for (const bool glitch : {false, true}) {
        SCOPED_TRACE(glitch ? "a bad checksum at the Stop" : "a clean line");
        EmcState() = EmcEngineState{};
        locks.clear();
        home.dialogs().clear();
        QFile::remove(file);
        Online();
        StartAndRun(200, [&](int tick) {
            if (tick == 2 && glitch)
                sim->setChecksumFaults(1);  // the sweep commanded now, read at the next tick
            if (tick == 3)
                StopEmcTest();
        });
        ExpectEnded();
        EXPECT_EQ(ticks, 4);
        EXPECT_EQ(Prompts(), QStringList{QStringLiteral("Set to horizontal / L position")});
        EXPECT_EQ(Rows().size(), 3u);  // 99, 100, 101: the block of the stopping tick is dropped
        EXPECT_EQ(Count("#cf0500.000"), 1);
        LinkPortClose();
        sim.reset();
    }
}

TEST_F(EmcRun, SteppedRunWithoutPolarisationStoppedInItsFirstStepEndsOnTheTimer)
{
    // No polarisation was asked for, so the step timer ends the run: the
    // analyzer stays in remote operation, as at the end of every stepped run.
    AddTest({{"horizontal", 0}, {"steptime", 1}, {"stopfreq", 200.0}});
    Online();
    Hooks().setEmcLabel1 = [this](const QString& t) {
        if (label1.isEmpty())
            StopEmcTest();  // during the first step
        label1 = t;
    };
    StartAndRun();
    ExpectEnded();
    EXPECT_TRUE(Prompts().isEmpty());
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(Count("#kl0"), 0);
    EXPECT_EQ(Count("#cf0500.000"), 1);
    EXPECT_EQ(G.link.linkOnline, 1);
    EXPECT_TRUE(Rows().empty());
}

TEST_F(EmcRun, SerialFailureMidRunEndsTheRunCleanly)
{
    AddTest({{"steptime", 1}, {"stopfreq", 200.0}});
    Online();
    StartAndRun(200, [this](int tick) {
        if (tick == 3)
            sim->setSilent(true);
    });
    ExpectEnded();
    EXPECT_EQ(G.link.linkOnline, 0);
    // One message says the link was lost and where the results end; no
    // serial box per failed command.
    EXPECT_TRUE(Messages().filter(QStringLiteral("Serial - Error")).isEmpty())
        << Messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(G.link.quietErrors, 0);
    // Only what was received is in the file, and its header is complete.
    const auto rows = Rows();
    EXPECT_GE(rows.size(), 3u);
    EXPECT_LE(rows.size(), 5u);
    const QStringList lost = Messages().filter(QStringLiteral("The link to the analyzer was lost"));
    ASSERT_EQ(lost.size(), 1) << Messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lost[0].startsWith(QStringLiteral("EMC - Stepped|The link to the analyzer was lost: Data ")));
    EXPECT_TRUE(lost[0].endsWith(QStringLiteral(".\rThe run has ended. Results of the horizontal / L pass "
                                                "are stored up to %1 MHz.")
                                     .arg(QString::number(*rows.back().at(Frequency), 'f', 3))))
        << lost[0].toStdString();
    MeasurementFileReader r;
    ASSERT_TRUE(r.open(file));
    EXPECT_EQ(r.settings().value("grafikmax").toInt(), G.scale.grafikmax);
}

TEST_F(EmcRun, SweepAndStepWithBothPolarisationsAndAmbient)
{
    // Pieces of 20 MHz at 120 kHz: one piece from 95 MHz, rows every 1 MHz.
    AddTest({{"mode", 0}, {"startfreq", 95.0}, {"stopfreq", 105.0}, {"vertical", -1},
             {"ambient", -1}});
    // The step phase has divisors of its own: a slow charge in the qpeak
    // table (1.3 dB short after a block) must not reach its quasi-peak.
    G.qp.tauf1000 = 1000;
    Online();
    StartAndRun();
    ExpectEnded();
    EXPECT_EQ(Prompts(), (QStringList{QStringLiteral("Set to horizontal / L position"),
                                      QStringLiteral("Switch DUT Off"), QStringLiteral("Switch DUT ON"),
                                      QStringLiteral("Set to vertical / N position"),
                                      QStringLiteral("Switch DUT Off"), QStringLiteral("Switch DUT ON")}));
    EXPECT_EQ(Count("#bm1"), 4);  // one piece per pass
    EXPECT_EQ(Count("#ss1"), 2 * (1 + 2));  // per device pass: priming, then two sweeps of 100 MHz
    EXPECT_EQ(Commands().back(), "#kl0");
    EXPECT_EQ(G.link.linkOnline, 0);

    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 11u);  // 95 .. 105, none above the stop
    EXPECT_FLOAT_EQ(*rows.back().at(Frequency), 105.0f);
    for (const auto& r : rows) {
        const float f = *r.at(Frequency);
        for (Column c : {AmbientH, AmbientV, HMemory, VMemory, Memory})
            EXPECT_GT(*r.at(c), -1000.0f) << f << " column " << c;
        EXPECT_FLOAT_EQ(*r.at(Memory), std::max(*r.at(HMemory), *r.at(VMemory))) << f;
        const bool carrier = std::abs(f - 100.0f) < 1e-4f;
        EXPECT_FLOAT_EQ(*r.at(Sample), carrier ? 1.0f : 0.0f) << f;
        if (carrier) {
            EXPECT_NEAR(*r.at(HMaxhold), -40.0f, 0.5);
            EXPECT_NEAR(*r.at(VMaxhold), -40.0f, 0.5);
            EXPECT_NEAR(*r.at(QPeak), -40.0f, 0.5);
            EXPECT_NEAR(*r.at(Memory), -40.0f, 1.0);
        } else {
            EXPECT_FLOAT_EQ(*r.at(Maxhold), -1000.0f) << f;
            EXPECT_LT(*r.at(Memory), -77.0f) << f;
        }
    }
    MeasurementFileReader r;
    ASSERT_TRUE(r.open(file));
    EXPECT_EQ(r.settings().value("mode").toInt(), 2);
    EXPECT_EQ(r.settings().value("ambient").toInt(), 1);
}

TEST_F(EmcRun, StopDuringTheDwellOfTheAmbientPassEndsTheRun)
{
    AddTest({{"mode", 0}, {"startfreq", 95.0}, {"stopfreq", 105.0}, {"ambient", -1},
             {"meastime", 1}});
    Online();
    // "Stop" is pressed once the ambient pass counts its dwell down.
    PromptHooks hooks(home.dialogs());
    bool deviceOff = false, stopPressed = false;
    hooks.onMessage = [&](const QString& text) { deviceOff = text == QStringLiteral("Switch DUT Off"); };
    Hooks().setEmcLabel3 = [&](const QString& text) {
        if (deviceOff && !stopPressed && text.endsWith(QLatin1Char('s'))) {
            stopPressed = true;
            StopEmcTest();
        }
    };
    StartAndRun();
    ASSERT_TRUE(stopPressed) << "the ambient pass never began its dwell";
    ExpectEnded();
    EXPECT_EQ(Prompts(), (QStringList{QStringLiteral("Set to horizontal / L position"),
                                      QStringLiteral("Switch DUT Off")}));
    EXPECT_EQ(Count("#bm1"), 0);
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(Commands().back(), "#kl0");
    MeasurementFileReader r;
    ASSERT_TRUE(r.open(file));
    EXPECT_EQ(r.settings().value("vernr").toInt(), 102);
}

TEST_F(EmcRun, SweepPieceThatWasNotReadIsNotStored)
{
    // Bad checksums in every request of a read taken as a lasting fault at
    // once: the piece is never read, and the trace still holds the cleared
    // levels, which must not become results.
    AddTest({{"mode", 0}, {"startfreq", 95.0}, {"stopfreq", 105.0}});
    Online();
    G.service.lastingFaultMs = 0;
    sim->setChecksumFaults(3);
    StartAndRun();
    ExpectEnded();
    EXPECT_EQ(Count("#bm1"), 3);
    // The analyzer still answers: the line garbled its blocks.
    EXPECT_EQ(Messages().filter(QStringLiteral("EMC - Sweep + Step|The line to the analyzer corrupts data (the "
                                               "analyzer answers, but its replies keep failing): Sample read "
                                               "checksum error KV: ")).size(), 1)
        << Messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(Messages().filter(QStringLiteral("Serial - Error")).isEmpty());
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(Count("#ss1"), 0);
}

TEST_F(EmcRun, RangesAboveTheHighestFrequencyStopThereAndSaySo)
{
    const QString notice = QStringLiteral(
        "The analyzer measures up to 1050.000 MHz: the results of this test stop at 1050.000 MHz.");
    // 1050 MHz is the highest centre of the model: a stepped pass would be
    // sent the same clamped centre for ever. A cable that ends there serves
    // the run, which stores nothing above it (+3 dB on every level).
    QSqlQuery q(MainDb());
    q.exec(QStringLiteral("insert into loshead (losnr, LosName, lostyp, Distance) values (70, 'Cable', 1, 0)"));
    q.exec(QStringLiteral("insert into losdef (losnr, frequency, level_dbmw) values (70, 1000, 3), (70, 1050, 3)"));
    q.exec(QStringLiteral("insert into config (ConfigName, DeviceB) values ('Top', 70)"));
    config.carriers = {{1045.0, -40.0}, {1050.0, -40.0}, {1055.0, -30.0}};
    AddTest({{"steptime", 1}, {"startfreq", 1048.5}, {"stopfreq", 1060.0}, {"config", "Top"}});
    Online();
    StartAndRun();
    ExpectEnded();
    EXPECT_LT(ticks, 10);
    EXPECT_EQ(Messages(), (QStringList{QStringLiteral("EMC - Stepped|") + notice,
                                       QStringLiteral("EMC - Stepped|Set to horizontal / L position")}));
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 3u);  // 1048.5, 1049.5 and the highest frequency off their grid
    EXPECT_FLOAT_EQ(*rows.back().at(Frequency), 1050.0f);
    EXPECT_NEAR(*rows.back().at(HMaxhold), -37.0f, 1.0);

    // Sweep pieces of 20 MHz: centres 1010, 1030, 1050 (1040 .. 1060), then
    // clamped to 1050 again. A limit line over the whole range with a carrier
    // above the top: nothing above 1050 MHz becomes a row, is marked or is
    // measured at the clamped centre.
    q.exec(QStringLiteral("insert into LimitHead (limitnr, LimitName, limunit, Distance, loga) "
                          "values (90, 'Top', 'dBmW', 3, 0)"));
    q.exec(QStringLiteral("insert into limitdef values (90, 1000, -60), (90, 1100, -60)"));
    locks.clear();
    G.link.linkOnline = 1;
    sim->clearLog();
    home.dialogs().clear();
    q.exec(QStringLiteral("delete from test"));
    AddTest({{"mode", 0}, {"startfreq", 1000.0}, {"stopfreq", 1100.0}, {"peak", 90}, {"config", "Top"}});
    StartAndRun();
    ExpectEnded();
    EXPECT_EQ(Messages().filter(notice).size(), 1);
    EXPECT_EQ(Count("#bm1"), 3);
    rows = Rows();
    ASSERT_FALSE(rows.empty());
    EXPECT_FLOAT_EQ(*rows.back().at(Frequency), 1050.0f);
    for (float f : {1045.0f, 1050.0f}) {
        const MeasurementRow* carrier = RowAt(rows, f);
        ASSERT_TRUE(carrier) << f;
        EXPECT_FLOAT_EQ(*carrier->at(Sample), 1.0f) << f;
        EXPECT_NEAR(*carrier->at(Maxhold), -37.0f, 0.5) << f;
    }
    for (const auto& c : Commands())
        if (c.rfind("#cf", 0) == 0 && c.size() > 3) {
            EXPECT_LE(std::stod(c.substr(3)), 1050.0) << c;
        }
}

// A stop off the grid is the last row all the same, measured there: a
// carrier at 70.5 MHz 15 dB over the class B line (-77 dBm) is stored,
// marked and measured; the rows before keep their 1 MHz grid.
TEST_F(EmcRun, TheStopIsTheLastRowOnTheGridOrOffIt)
{
    const struct Case {
        const char* what;
        bool sweepAndStep;
        QVariantMap test;
        float lastOnGrid;
        size_t rows;
    } cases[] = {
        // Both polarisations: the vertical pass updates the rows of the first, the stop's included.
        {"Sweep + Step", true, {{"mode", 0}, {"startfreq", 30.0}, {"stopfreq", 70.5}, {"vertical", -1}}, 70, 42},
        {"Step", false, {{"steptime", 1}, {"startfreq", 66.0}, {"stopfreq", 70.5}}, 70, 6},
    };
    config.carriers = {{70.5, -62.0}};
    Online();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QSqlQuery(MainDb()).exec(QStringLiteral("delete from test"));
        AddTest(c.test);
        G.link.linkOnline = 1;  // a Sweep + Step run ends in local operation
        locks.clear();
        home.dialogs().clear();
        QFile::remove(file);
        StartAndRun();
        ExpectEnded();
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), c.rows);
        EXPECT_FLOAT_EQ(*rows[rows.size() - 2].at(Frequency), c.lastOnGrid);
        const MeasurementRow& stop = rows.back();
        EXPECT_FLOAT_EQ(*stop.at(Frequency), 70.5f);
        EXPECT_NEAR(*stop.at(HMaxhold), -62.0f, 1.0);
        EXPECT_NEAR(*stop.at(QPeak), -62.0f, 1.0);
        if (c.sweepAndStep) {
            EXPECT_FLOAT_EQ(*stop.at(Sample), 1.0f);
            EXPECT_NEAR(*stop.at(HMemory), -62.0f, 1.0);
            EXPECT_NEAR(*stop.at(VMemory), -62.0f, 1.0);
            EXPECT_NEAR(*stop.at(VMaxhold), -62.0f, 1.0);
        }
    }
}

TEST_F(EmcRun, FileThatStopsTakingRowsEndsTheSteppedRunWithOneMessage)
{
    // 301 frequencies from 99 MHz; after 40 steps the file may not grow.
    AddTest({{"steptime", 1}, {"stopfreq", 399.0}});
    Online();
    std::optional<FileSizeLimit> limit;
    StartAndRun(400, [&](int tick) {
        if (tick == 40)
            limit.emplace(QFileInfo(file).size());
    });
    limit.reset();
    ExpectEnded();
    EXPECT_LT(ticks, 150);
    EXPECT_TRUE(Messages().filter(QStringLiteral("Serial - Error")).isEmpty());
    EXPECT_EQ(Count("#cf0500.000"), 1);  // back at the overview

    // The rows kept are those of 99 MHz upwards without a gap, and the one
    // message says where they end.
    const auto rows = Rows();
    ASSERT_GE(rows.size(), 40u);
    ASSERT_LT(rows.size(), 301u);
    const float last = *rows.back().at(Frequency);
    EXPECT_FLOAT_EQ(last, 99.0f + float(rows.size() - 1));
    const QStringList failures = Messages().filter(QStringLiteral("Writing to"));
    ASSERT_EQ(failures.size(), 1) << Messages().join('\n').toStdString();
    EXPECT_EQ(failures[0], QStringLiteral("EMC - Stepped|Writing to \"%1\" failed: File too large.\r"
                                          "The run has ended. Results of the horizontal / L pass are "
                                          "stored up to %2 MHz.")
                               .arg(file, QString::number(last, 'f', 3)));
    // The time estimate shows the time as the rest of the window, without a zone.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Time per Step : \\d+\\.\\d\\ds - Ready at : "
                                                  "\\d\\d:\\d\\d:\\d\\d$"))
                    .match(grafikCaption)
                    .hasMatch())
        << grafikCaption.toStdString();

    // The file removed while the run goes on.
    locks.clear();
    home.dialogs().clear();
    file = home.file(QStringLiteral("gone.emc"));
    StartAndRun(400, [&](int tick) {
        if (tick == 5)
            QFile::remove(file);
    });
    ExpectEnded();
    EXPECT_LT(ticks, 10);
    EXPECT_EQ(Messages().filter(QStringLiteral("Writing to")),
              QStringList{QStringLiteral("EMC - Stepped|Writing to \"%1\" failed: No such file or directory.\r"
                                         "The run has ended. The file no longer exists: no result of the "
                                         "run is kept.")
                              .arg(file)});

    // Another result put at its name while the run goes on (a sync tool,
    // another instance): it gets neither rows nor the run's notes.
    locks.clear();
    home.dialogs().clear();
    file = home.file(QStringLiteral("replaced.emc"));
    const QString other = home.file(QStringLiteral("other.emc"));
    ASSERT_TRUE(CreateMeasurementFileAt(other));
    {
        MeasurementFileWriter w;
        ASSERT_TRUE(w.open(other));
        ASSERT_TRUE(w.appendSettings({{QStringLiteral("Vernr"), VersionEmc}, {QStringLiteral("note"), "its own"}}));
    }
    G.print.note = QStringLiteral("Typed for this run");
    StartAndRun(400, [&](int tick) {
        if (tick == 5)
            std::rename(QFile::encodeName(other).constData(), QFile::encodeName(file).constData());
    });
    ExpectEnded();
    EXPECT_LT(ticks, 10);
    EXPECT_EQ(Messages().filter(QStringLiteral("Writing to")),
              QStringList{QStringLiteral("EMC - Stepped|Writing to \"%1\" failed: another file has taken its place.\r"
                                         "The run has ended. Its results so far went into the file that had "
                                         "this name before; the file there now is left as it is.")
                              .arg(file)});
    MeasurementFileReader r;
    ASSERT_TRUE(r.open(file));
    EXPECT_TRUE(r.rows().empty());
    EXPECT_EQ(r.settings().value(QStringLiteral("note")).toString(), QStringLiteral("its own"));
}

// Two writers at one name: another instance (or a sync tool) puts its own
// result at the name the very moment the run has placed its file there. The
// run knows its file by the file it placed, so it writes nothing into the
// other one, and says so.
TEST_F(EmcRun, AFileAnotherWriterPutsAtTheNameOnceTheRunPlacedItsOwnGetsNothingOfTheRun)
{
    AddTest();
    Online();
    int placed = 0;
    fileplace::AfterPlacing() = [&](const QString& to) {
        if (to != file || placed++)
            return;
        // The other writer's whole file, placed as the run placed its own.
        const QString other = home.file(QStringLiteral("run-b.emc"));
        ASSERT_TRUE(CreateMeasurementFileAt(other));
        MeasurementFileWriter w;
        ASSERT_TRUE(w.open(other));
        ASSERT_TRUE(w.appendSettings({{QStringLiteral("Vernr"), VersionEmc}, {QStringLiteral("headline"), "RUN B"}}));
        w.close();
        ASSERT_EQ(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(file).constData()), 0);
    };
    G.print.note = QStringLiteral("Typed for run A");
    StartAndRun();
    fileplace::AfterPlacing() = nullptr;
    ExpectEnded();
    EXPECT_EQ(placed, 1);
    EXPECT_EQ(Messages().filter(QStringLiteral("Writing to")),
              QStringList{QStringLiteral("EMC - Stepped|Writing to \"%1\" failed: another file has taken its place.\r"
                                         "The run has ended before it stored anything; the file there now is "
                                         "left as it is.")
                              .arg(file)});
    MeasurementFileReader r;
    ASSERT_TRUE(r.open(file));
    EXPECT_TRUE(r.rows().empty());
    QSqlQuery q(r.database());
    ASSERT_TRUE(q.exec(QStringLiteral("select headline, note from Settings")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("RUN B"));
    EXPECT_TRUE(q.value(1).isNull());
    EXPECT_FALSE(q.next());  // its one row: nothing of run A's header
}

// The run's chosen name holds a result restored (as cp does) beside the
// journal of a writer killed there: the journal is set aside and told, and
// the run's new file takes its place and its results.
TEST_F(EmcRun, ARunOverAFileBesideAJournalNotItsOwnSetsItAsideAndSaysSo)
{
    AddTest();
    Online();
    const QString other = home.file(QStringLiteral("other.emc"));
    for (const QString& path : {file, other}) {
        ASSERT_TRUE(CreateMeasurementFileAt(path));
        MeasurementFileWriter w;
        ASSERT_TRUE(w.open(path));
        ASSERT_TRUE(w.begin());
        for (int i = 0; i < (path == other ? 2000 : 3); ++i) {
            MeasurementRow row;
            row.value[Frequency] = 30.f + float(i);
            ASSERT_TRUE(w.appendRow(row));
        }
        ASSERT_TRUE(w.appendSettings({{QStringLiteral("Vernr"), VersionEmc}}));
        ASSERT_TRUE(w.commit());
    }
    QProcess writer;
    writer.start(QStringLiteral(EXCLUSIVE_HOLDER), {file, QStringLiteral("writing")});
    ASSERT_EQ(FirstLineOf(writer, 30000), QByteArray("held")) << writer.readAllStandardError().toStdString();
    writer.kill();
    ASSERT_TRUE(writer.waitForFinished(30000));
    {
        QFile from(other), to(file);
        ASSERT_TRUE(from.open(QIODevice::ReadOnly));
        ASSERT_TRUE(to.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(to.write(from.readAll()), from.size());
    }
    StartAndRun();
    ExpectEnded();
    EXPECT_EQ(Messages().filter(QStringLiteral("Select Measurement")),
              QStringList{QStringLiteral("Select Measurement|A program ended while writing to this name, but the "
                                         "file has been replaced or changed since, so its unfinished changes were "
                                         "not played into it and now lie beside it as \"run.emc-journal.not-this-file\"."
                                         " Put beside the file they were written for, under that file's name "
                                         "followed by \"-journal\", they are played into it when it is next opened.") +
                          QChar(13) + QChar(13) + file});
    EXPECT_TRUE(QFile::exists(file + QStringLiteral("-journal.not-this-file")));
    EXPECT_EQ(Rows().size(), 3u);  // 99, 100 and 101 MHz of this run
}

TEST_F(EmcRun, FullDiskEndsTheRunAndSaysTheDiskIsFull)
{
    // A file system of 32 KiB, mounted for this thread alone.
    const QString dir = home.file(QStringLiteral("small"));
    ASSERT_TRUE(QDir().mkpath(dir));
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0, "size=32k") != 0)
        GTEST_SKIP() << "no small file system can be mounted here";
    file = dir + QStringLiteral("/run.emc");
    AddTest({{"steptime", 1}, {"stopfreq", 999.0}});
    Online();
    StartAndRun(1000);
    const auto rows = Rows();
    const QStringList failures = Messages().filter(QStringLiteral("Writing to"));
    umount2(QFile::encodeName(dir).constData(), MNT_DETACH);
    ExpectEnded();
    ASSERT_FALSE(rows.empty());
    ASSERT_LT(rows.size(), 901u);
    const float last = *rows.back().at(Frequency);
    EXPECT_EQ(failures, QStringList{QStringLiteral("EMC - Stepped|Writing to \"%1\" failed: the disk is full.\r"
                                                   "The run has ended. Results of the horizontal / L pass are "
                                                   "stored up to %2 MHz.")
                                        .arg(file, QString::number(last, 'f', 3))});
}

TEST_F(EmcRun, FileThatStopsTakingRowsEndsTheSweepAndStepRunThroughItsEnd)
{
    // Fifteen pieces of 20 MHz from 95 MHz; from the fifth piece on the file may not grow.
    AddTest({{"mode", 0}, {"startfreq", 95.0}, {"stopfreq", 395.0}});
    Online();
    std::optional<FileSizeLimit> limit;
    Hooks().setEmcLabel1 = [&](const QString& t) {
        label1 = t;
        if (t == QStringLiteral("185.000") && !limit)
            limit.emplace(QFileInfo(file).size());
    };
    StartAndRun();
    limit.reset();
    ExpectEnded();
    EXPECT_EQ(Commands().back(), "#kl0");  // overview, then local
    EXPECT_EQ(Count("#cf0500.000"), 1);
    EXPECT_EQ(Count("#ss1"), 0);  // no step phase on a partial sweep
    EXPECT_LT(Count("#bm1"), 15);
    const auto rows = Rows();
    ASSERT_GE(rows.size(), 80u);
    const float last = *rows.back().at(Frequency);
    EXPECT_FLOAT_EQ(last, 95.0f + float(rows.size() - 1));
    EXPECT_EQ(Messages().filter(QStringLiteral("Writing to")),
              QStringList{QStringLiteral("EMC - Sweep + Step|Writing to \"%1\" failed: File too large.\r"
                                         "The run has ended. Sweep levels of the horizontal / L pass are "
                                         "stored up to %2 MHz.")
                              .arg(file, QString::number(last, 'f', 3))});
}

TEST_F(EmcRun, FrequencyCriticalInTheHorizontalPassStaysCriticalAfterTheVertical)
{
    AddTest({{"mode", 0}, {"startfreq", 95.0}, {"stopfreq", 105.0}, {"vertical", -1}});
    Online();
    PromptHooks hooks(home.dialogs());
    hooks.onMessage = [this](const QString& text) {
        if (text == QStringLiteral("Set to vertical / N position"))
            sim->setCarriers({});  // the emission shows in the horizontal polarisation only
    };
    StartAndRun();
    ExpectEnded();
    EXPECT_EQ(Count("#ss1"), 2 * (1 + 2));  // both step phases measure 100 MHz
    const auto rows = Rows();
    const MeasurementRow* carrier = RowAt(rows, 100);
    ASSERT_TRUE(carrier);
    EXPECT_FLOAT_EQ(*carrier->at(Sample), 1.0f);
    EXPECT_NEAR(*carrier->at(HMaxhold), -40.0f, 0.5);
    EXPECT_NEAR(*carrier->at(Maxhold), -40.0f, 0.5);
    EXPECT_LT(*carrier->at(VMaxhold), -70.0f);
    EXPECT_GT(*carrier->at(VMaxhold), -1000.0f);  // measured in the vertical step phase
    EXPECT_LT(*carrier->at(VMemory), -70.0f);
    for (const auto& r : rows)
        if (std::abs(*r.at(Frequency) - 100.0f) > 1e-4f) {
            EXPECT_FLOAT_EQ(*r.at(Sample), 0.0f) << *r.at(Frequency);
        }
}

// A Sweep + Step run in 1 kHz steps across the template's conducted step
// (56 dBuV up to 5 MHz, 60 dBuV from 5.001 MHz) with the swept levels around
// 58 dBuV: each row is marked against the limit at its own frequency.
TEST_F(EmcRun, MarkingAcrossTheConductedStepJudgesEachRowAtItsOwnFrequency)
{
    AddTest({{"mode", 0}, {"rbw", 2}, {"step", 1}, {"startfreq", 4.995}, {"stopfreq", 5.005},
             {"peak", 2}, {"leveldist", 0.0}, {"avdet", 0}});
    // Max-hold noise about 2 dB above the floor: sweeps near -49 dBm (58 dBuV).
    config.noiseFloorDbm = -31.5;
    Online();
    StartAndRun();
    ExpectEnded();
    const auto rows = Rows();
    int between = 0;
    for (const auto& r : rows) {
        const float f = *r.at(Frequency);
        const float level = *r.at(HMemory);
        if (f > 5.005f || level <= -1000)
            continue;
        const float limit = f <= 5.0005f ? -51 : -47;
        EXPECT_FLOAT_EQ(*r.at(Sample), level >= limit ? 1.0f : 0.0f) << f << " at " << level;
        if (f >= 5.0005f && level >= -51 && level < -47)
            ++between;
    }
    EXPECT_GE(between, 3);  // rows the old rule flagged against 56 dBuV
}

TEST_F(EmcRun, StopAtTheFirstPromptEndsAfterTheBlockUnderWay)
{
    // At the line's own pace the first measuring block is still arriving
    // when Start finds the stop.
    config.pace = true;
    AddTest({{"steptime", 1}, {"stopfreq", 200.0}});
    Online();
    PromptHooks hooks(home.dialogs());
    hooks.onMessage = [](const QString& text) {
        if (text == QStringLiteral("Set to horizontal / L position"))
            StopEmcTest();
    };
    StartAndRun();
    ExpectEnded();
    EXPECT_TRUE(Messages().filter(QStringLiteral("Serial - Error")).isEmpty())
        << Messages().join('\n').toStdString();
    EXPECT_EQ(ticks, 0);
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(Commands().back(), "#kl0");
    EXPECT_FALSE(sim->state().stepMode);
    EXPECT_FALSE(sim->state().remote);
    EXPECT_EQ(sim->state().centerMHz, 500.0);
}

// Stop pressed while the analyzer still owes a block (a slow step sweep, a
// pause inside a block within the time-out) ends the run once the block has
// come whole: no message, the end sequence taken by the analyzer (step mode
// off, the overview, and for "Sweep + Step" local operation), nothing
// rejected, and the next run measures cleanly. The time-out is 1 s; the
// pauses are those of 4 s scaled to it (3.5 s step sweep, 1 s and 3 s pauses).
TEST_F(EmcRun, StopWhileTheAnalyzerOwesABlockEndsTheRunCleanly)
{
    using std::chrono::milliseconds;
    const QVariantMap stepped = {{"steptime", 1}, {"startfreq", 95.0}, {"stopfreq", 110.0}};
    // Two pieces of 20 MHz, the carrier at 100 MHz critical.
    const QVariantMap sweepAndStep = {{"mode", 0}, {"startfreq", 95.0}, {"stopfreq", 125.0}};
    enum class At { StepBlock, SweepBlock };
    const struct Case {
        const char* what;
        const QVariantMap& test;
        int pauseMs;
        size_t afterBytes;
        At at;
    } cases[] = {
        {"a step test, a step sweep of 0.875 s", stepped, 875, 0, At::StepBlock},
        {"a step test, a 0.75 s pause inside a step block", stepped, 750, 1000, At::StepBlock},
        {"\"Sweep + Step\", a 0.25 s pause inside a sweep block", sweepAndStep, 250, 1000, At::SweepBlock},
        {"\"Sweep + Step\", a 0.75 s pause inside a sweep block", sweepAndStep, 750, 1000, At::SweepBlock},
        {"\"Sweep + Step\", a 0.75 s pause inside a step block", sweepAndStep, 750, 1000, At::StepBlock},
        {"\"Sweep + Step\", a step sweep of 0.875 s", sweepAndStep, 875, 0, At::StepBlock},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QSqlQuery(MainDb()).exec(QStringLiteral("delete from test"));
        AddTest(c.test);
        const bool sweeps = c.test.value(QStringLiteral("mode"), 1).toInt() == 0;
        for (const bool stop : {true, false}) {
            SCOPED_TRACE(stop ? "stopped" : "the next run");
            EmcState() = EmcEngineState{};
            locks.clear();
            home.dialogs().clear();
            QFile::remove(file);
            Online();
            G.service.serialTimeout = 1;
            bool pressed = false;
            QTimer user;
            if (stop) {
                sim->setBlockPause(milliseconds(c.pauseMs), c.afterBytes, -1);
                QObject::connect(&user, &QTimer::timeout, [&] {
                    const bool stepping = Count("#es1") > 0;
                    const bool there = c.at == At::StepBlock ? stepping && Count("#ss1") > 0
                                                             : !stepping && Count("#bm1") > 0;
                    if (!pressed && G.ui.emcRunning != 0 && there && MsSinceLastByte() > 150) {
                        pressed = true;
                        StopEmcTest();
                    }
                });
                user.start(10);
            }
            StartAndRun();
            user.stop();
            ASSERT_EQ(pressed, stop) << "Stop was never pressed inside a pause";
            ExpectEnded();
            EXPECT_EQ(Messages(), QStringList{QStringLiteral("EMC - ") +
                                              (sweeps ? QStringLiteral("Sweep + Step") : QStringLiteral("Stepped")) +
                                              QStringLiteral("|Set to horizontal / L position")});
            EXPECT_TRUE(sim->rejected().empty());
            EXPECT_FALSE(sim->state().stepMode);
            EXPECT_EQ(sim->state().centerMHz, 500.0);
            if (sweeps) {
                EXPECT_EQ(Commands().back(), "#kl0");
                EXPECT_FALSE(sim->state().remote);
            }
            if (!stop) {
                const auto rows = Rows();
                const MeasurementRow* carrier = RowAt(rows, 100.0f);
                ASSERT_TRUE(carrier);
                EXPECT_NEAR(*carrier->at(sweeps ? HMaxhold : Maxhold), -40.0f, 0.5);
                for (const auto& r : rows)
                    EXPECT_GT(*r.at(sweeps ? Memory : Maxhold), -1000.0f) << *r.at(Frequency);
            }
            sim->setBlockPause(milliseconds(0), 0);
            LinkPortClose();
            sim.reset();
        }
    }
}

TEST_F(EmcRun, LevelsAtTheEndOfTheCorrectionCurvesCarryTheWholeCorrection)
{
    // An antenna factor (24 dB, 3 m) and a cable (3 dB) for 30 to 1000 MHz,
    // the normal case for the shipped radiated test, and equal carriers at
    // 990 MHz and at 1000 MHz, which lies inside the piece 990 - 1010 MHz.
    // Every level is -75 + 27 - 20 lg(10 / 3) dBm; nothing is measured above
    // the stop, where the curves end.
    const float expected = float(-75.0 + 27.0 - 20.0 * std::log10(10.0 / 3.0));
    QSqlQuery q(MainDb());
    q.exec(QStringLiteral("insert into loshead (losnr, LosName, lostyp, Distance) values "
                          "(80, 'Biconilog', 0, 3), (81, 'Cable', 1, 0)"));
    q.exec(QStringLiteral("insert into losdef (losnr, frequency, level_dbmw) values "
                          "(80, 30, 24), (80, 500, 24), (80, 1000, 24), (81, 30, 3), (81, 1000, 3)"));
    q.exec(QStringLiteral("insert into config (ConfigName, DeviceA, DeviceB) values ('Chamber', 80, 81)"));
    config.carriers = {{990.0, -75.0}, {1000.0, -75.0}};
    struct Case {
        const char* name;
        bool sweepAndStep;
    } cases[] = {{"Radiated 30 - 1000 MHz", true}, {"Near the top", false}};
    // The shipped test as it is, with no dwell and one polarisation to keep it short.
    q.exec(QStringLiteral("update test set config = 'Chamber', meastime = 0, ambient = 0, vertical = 0, "
                          "leveldist = 0 where Name = 'Radiated 30 - 1000 MHz'"));
    AddTest({{"Name", "Near the top"}, {"config", "Chamber"}, {"startfreq", 998.0}, {"stopfreq", 1000.0},
             {"steptime", 1}});
    Online();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        G.emcTest.testName = QString::fromLatin1(c.name);
        G.link.linkOnline = 1;  // a Sweep + Step run ends in local operation
        locks.clear();
        home.dialogs().clear();
        QFile::remove(file);
        StartAndRun();
        ExpectEnded();
        EXPECT_EQ(Prompts(), QStringList{QStringLiteral("Set to horizontal / L position")});
        const auto rows = Rows();
        ASSERT_FALSE(rows.empty());
        EXPECT_FLOAT_EQ(*rows.back().at(Frequency), 1000.0f);
        for (float f : {990.0f, 1000.0f}) {
            const MeasurementRow* row = RowAt(rows, f);
            if (!c.sweepAndStep && f < 998.0f)
                continue;
            ASSERT_TRUE(row) << f;
            EXPECT_NEAR(*row->at(HMaxhold), expected, 1.0) << f;  // whole dB
            if (c.sweepAndStep) {
                EXPECT_NEAR(*row->at(HMemory), expected, 0.6) << f;
                EXPECT_FLOAT_EQ(*row->at(Sample), 1.0f) << f;
                EXPECT_NEAR(*row->at(QPeak), expected, 1.0) << f;
            }
        }
    }
}

TEST_F(EmcRun, ASparseTestRunsAloneAsItRunsAfterAFullOne)
{
    // "Full" measures horizontally, three sweeps per step, with the average
    // detector. A test whose fields are empty gives the same run, or the same
    // refusal, alone and after it: empty yes/no fields are "no" (as the tab
    // shows them unticked), every other empty field a run uses is refused.
    const QVariant none;
    struct Case {
        const char* what;
        QVariantMap sparse;
        QStringList messages;  // of a refused Start
    } cases[] = {
        {"polarisations and average detector empty",
         {{"horizontal", none}, {"vertical", none}, {"avdet", none}, {"steptime", 1}},
         {}},
        {"Sweep + Step without its numbers",
         {{"mode", 0}, {"steptime", none}, {"meastime", none}, {"leveldist", none}, {"limitbezug", none},
          {"peakdet", none}, {"horizontal", none}, {"vertical", none}},
         {QStringLiteral("EMC - Sweep + Step|The test \"Sparse\" has no step time, detector, sweep time, limit "
                         "distance and active limit line: nothing of it can be measured. Complete the test on "
                         "the EMC tab.")}},
    };
    struct Outcome {
        QStringList messages;
        int sweeps = 0;
        std::vector<std::array<float, 5>> rows;  // frequency, H and V peak, average, quasi-peak
        bool operator==(const Outcome& o) const
        {
            return messages == o.messages && sweeps == o.sweeps && rows == o.rows;
        }
    };
    Online();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QSqlQuery(MainDb()).exec(QStringLiteral("delete from test"));
        AddTest({{"Name", "Full"}, {"steptime", 3}});
        QVariantMap sparse = c.sparse;
        sparse.insert(QStringLiteral("Name"), QStringLiteral("Sparse"));
        AddTest(sparse);
        const auto run = [&](const QString& name) {
            G.emcTest.testName = name;
            G.link.linkOnline = 1;
            locks.clear();
            home.dialogs().clear();
            sim->clearLog();
            QFile::remove(file);
            StartAndRun();
            Outcome o;
            o.messages = Messages();
            o.sweeps = Count("#ss1");
            if (QFileInfo::exists(file))
                for (const auto& r : Rows())
                    o.rows.push_back({*r.at(Frequency), *r.at(HMaxhold), *r.at(VMaxhold), *r.at(Average),
                                      *r.at(QPeak)});
            return o;
        };
        EmcState() = EmcEngineState{};
        const Outcome alone = run(QStringLiteral("Sparse"));
        run(QStringLiteral("Full"));
        const Outcome after = run(QStringLiteral("Sparse"));
        EXPECT_TRUE(alone == after) << after.messages.join('\n').toStdString() << " sweeps " << after.sweeps;
        if (!c.messages.isEmpty()) {
            EXPECT_EQ(alone.messages, c.messages);
            EXPECT_EQ(alone.sweeps, 0);
            continue;
        }
        // One pass without a prompt, one sweep per frequency after the
        // priming one, into the vertical columns, no average.
        EXPECT_TRUE(alone.messages.isEmpty()) << alone.messages.join('\n').toStdString();
        EXPECT_EQ(alone.sweeps, 1 + 3);
        ASSERT_EQ(alone.rows.size(), 3u);
        for (const auto& r : alone.rows) {
            EXPECT_FLOAT_EQ(r[1], -1000.0f) << r[0];
            EXPECT_GT(r[2], -1000.0f) << r[0];
            EXPECT_FLOAT_EQ(r[3], -1000.0f) << r[0];
        }
    }
}

TEST_F(EmcRun, StartRefusesATestItCannotMeasure)
{
    // The records a run relies on are checked before the analyzer hears of
    // it: Start is pressed with the link offline, and nothing is sent.
    QSqlQuery q(MainDb());
    q.exec(QStringLiteral("insert into LimitHead (limitnr, LimitName, limunit, Distance, loga) "
                          "values (91, 'Empty line', 'dBmW', 3, 0)"));
    // "Lab 3": an antenna in slot A, a cable in slot B and a preamplifier in
    // slot C that has been deleted since.
    q.exec(QStringLiteral("insert into loshead (losnr, LosName, lostyp, Distance) values "
                          "(50, 'Antenna', 0, 3), (51, 'Cable', 1, 0), (52, 'Preamp', 2, 0)"));
    q.exec(QStringLiteral("insert into config (ConfigName, DeviceA, DeviceB, DeviceC, DeviceD, DeviceE) "
                          "values ('Lab 3', 50, 51, 52, 0, 0)"));
    q.exec(QStringLiteral("delete from loshead where losnr = 52"));
    // "Lab 6": the last slot alone, holding a component deleted since.
    q.exec(QStringLiteral("insert into loshead (losnr, LosName, lostyp, Distance) values (55, 'Probe', 2, 0)"));
    q.exec(QStringLiteral("insert into config (ConfigName, DeviceA, DeviceB, DeviceC, DeviceD, DeviceE) "
                          "values ('Lab 6', 0, 0, 0, 0, 55)"));
    q.exec(QStringLiteral("delete from loshead where losnr = 55"));
    // "Lab 4": an antenna factor for 30 to 100 MHz only; "Lab 5": an antenna
    // without a curve. A 3 m average line beside the 10 m peak line.
    q.exec(QStringLiteral("insert into loshead (losnr, LosName, lostyp, Distance) values "
                          "(53, 'Short antenna', 0, 3), (54, 'Bare antenna', 0, 3)"));
    q.exec(QStringLiteral("insert into losdef (losnr, frequency, level_dbmw) values (53, 30, -8), (53, 100, -8)"));
    q.exec(QStringLiteral("insert into config (ConfigName, DeviceA) values ('Lab 4', 53), ('Lab 5', 54)"));
    q.exec(QStringLiteral("insert into config (ConfigName, DeviceE) values ('Lab 7', 54)"));
    q.exec(QStringLiteral("insert into LimitHead (limitnr, LimitName, limunit, Distance, loga) "
                          "values (92, 'Average 3 m', 'dBmW', 3, 0)"));
    q.exec(QStringLiteral("insert into LimitHead (limitnr, LimitName, limunit, Distance, loga) "
                          "values (93, 'Peak', 'dBmW', 0, 0), (94, 'Average 10 m', 'dBmW', 10, 0)"));
    q.exec(QStringLiteral("insert into limitdef values (92, 30, -80), (92, 1000, -80), (93, 30, -70), "
                          "(93, 1000, -70), (94, 30, -80), (94, 1000, -80)"));
    // Active lines for 30 to 70.5 MHz: one point; 30 to 50 MHz; ending 1 kHz
    // short of the stop; ending on it; beginning 1 kHz above the start.
    q.exec(QStringLiteral("insert into LimitHead (limitnr, LimitName, limunit, Distance, loga) values "
                          "(95, 'One point', 'dBmW', 10, 0), (96, 'Short', 'dBmW', 10, 0), "
                          "(97, 'To 70.499', 'dBmW', 10, 0), (98, 'To 70.5', 'dBmW', 10, 0), "
                          "(99, 'From 30.001', 'dBmW', 10, 0)"));
    q.exec(QStringLiteral("insert into limitdef values (95, 50, -60), (96, 30, -70), (96, 50, -70), "
                          "(97, 30, -70), (97, 70.499, -70), (98, 30, -70), (98, 70.5, -70), "
                          "(99, 30.001, -70), (99, 70.5, -70)"));
    // Cables for 30 to 70.4 MHz (0.1 MHz short of a stop of 70.5 MHz) and to 70.5 MHz.
    q.exec(QStringLiteral("insert into loshead (losnr, LosName, lostyp, Distance) values "
                          "(56, 'Cable to 70.4', 1, 0), (57, 'Cable to 70.5', 1, 0)"));
    q.exec(QStringLiteral("insert into losdef (losnr, frequency, level_dbmw) values "
                          "(56, 30, 2), (56, 70.4, 2), (57, 30, 2), (57, 70.5, 2)"));
    q.exec(QStringLiteral("insert into config (ConfigName, DeviceB) values ('Lab 8', 56), ('Lab 9', 57)"));
    const QVariantMap to70_5 = {{"startfreq", 30.0}, {"stopfreq", 70.5}};
    const auto with = [](QVariantMap m, const QVariantMap& more) {
        for (auto it = more.begin(); it != more.end(); ++it)
            m[it.key()] = it.value();
        return m;
    };
    const QString beyondTab = QStringLiteral(" Correct it on the EMC tab.");
    struct Case {
        QVariantMap test;  // empty: a row that holds only its name, as "Add New" makes it
        QString message;   // empty: Start passes every check and asks for the file
    } cases[] = {
        {{{"mode", 0}, {"peak", 0}},
         QStringLiteral("EMC - Sweep + Step|The test \"Quick\" has no peak limit line (Not set): a Sweep + "
                        "Step test marks its critical frequencies on it.")},
        {{{"mode", 0}, {"limitbezug", 1}, {"average", 91}},
         QStringLiteral("EMC - Sweep + Step|The average limit line \"Empty line\" of the test \"Quick\" has "
                        "no points: a Sweep + Step test marks its critical frequencies on it.")},
        {{{"config", "Lab 2"}},
         QStringLiteral("EMC - Stepped|The workplace configuration \"Lab 2\" of the test \"Quick\" does not "
                        "exist: its results would lack the correction. Choose a configuration for the test "
                        "or clear it.")},
        {{{"config", "lab 3"}},
         QStringLiteral("EMC - Stepped|The workplace configuration \"Lab 3\" of the test \"Quick\" names a "
                        "component in slot C (No. 52) that does not exist: its results would lack that "
                        "correction. Choose a component for the slot or clear it.")},
        {{{"config", "Lab 6"}},
         QStringLiteral("EMC - Stepped|The workplace configuration \"Lab 6\" of the test \"Quick\" names a "
                        "component in slot E (No. 55) that does not exist: its results would lack that "
                        "correction. Choose a component for the slot or clear it.")},
        {{{"average", 77}},
         QStringLiteral("EMC - Stepped|The average limit line (No. 77) of the test \"Quick\" does not exist: "
                        "its results could not be judged against it. Choose a limit line for the test or "
                        "clear it.")},
        {{{"step", QVariant()}, {"rbw", QVariant()}},
         QStringLiteral("EMC - Stepped|The test \"Quick\" has no step width and bandwidth: nothing of it can "
                        "be measured. Complete the test on the EMC tab.")},
        {{},
         QStringLiteral("EMC - Start|The test \"Fresh\" has no start frequency, stop frequency, step width, "
                        "bandwidth, measuring method, reference level, attenuator, step time and detector: "
                        "nothing of it can be measured. Complete the test on the EMC tab.")},
        // Without these the run would take the method, level and attenuator
        // of the test loaded before; without a method the refusal names none.
        {{{"mode", QVariant()}, {"atten", QVariant()}},
         QStringLiteral("EMC - Start|The test \"Quick\" has no measuring method and attenuator: nothing of it "
                        "can be measured. Complete the test on the EMC tab.")},
        // Stored ranges the tab would not have let through.
        {{{"startfreq", 430.0}, {"stopfreq", 30.0}},
         QStringLiteral("EMC - Stepped|The stop frequency of the test \"Quick\" is 30.000 MHz, not above its "
                        "start frequency of 430.000 MHz: nothing of it can be measured. Correct it on the EMC "
                        "tab.")},
        {{{"startfreq", -50.0}, {"stopfreq", -45.0}},
         QStringLiteral("EMC - Stepped|The start frequency of the test \"Quick\" is -50.000 MHz: a range "
                        "cannot begin below 0 MHz. Correct it on the EMC tab.")},
        {{{"mode", 0}, {"step", 0}},
         QStringLiteral("EMC - Sweep + Step|The step width of the test \"Quick\" is 0 kHz: it gives no grid of "
                        "frequencies to measure. Correct it on the EMC tab.")},
        {{{"steptime", 0}},
         QStringLiteral("EMC - Stepped|The step time of the test \"Quick\" is 0: it must be 1 to 100. Correct "
                        "it on the EMC tab.")},
        // A curve that stops short of the range would leave the levels above
        // 100 MHz 8 dB off; one without points, all of them.
        {{{"config", "Lab 4"}, {"startfreq", 95.0}, {"stopfreq", 105.0}},
         QStringLiteral("EMC - Stepped|The component \"Short antenna\" in slot A of the workplace configuration "
                        "\"Lab 4\" has a curve from 30.000 to 100.000 MHz, short of the range of the test "
                        "\"Quick\" (95.000 to 105.000 MHz): from 100.000 to 105.000 MHz its results would lack "
                        "that correction. Extend the curve or narrow the test's range.")},
        {{{"config", "Lab 4"}, {"startfreq", 10.0}, {"stopfreq", 105.0}},
         QStringLiteral("EMC - Stepped|The component \"Short antenna\" in slot A of the workplace configuration "
                        "\"Lab 4\" has a curve from 30.000 to 100.000 MHz, short of the range of the test "
                        "\"Quick\" (10.000 to 105.000 MHz): from 10.000 to 30.000 MHz and from 100.000 to "
                        "105.000 MHz its results would lack that correction. Extend the curve or narrow the "
                        "test's range.")},
        {{{"config", "Lab 5"}},
         QStringLiteral("EMC - Stepped|The component \"Bare antenna\" in slot A of the workplace configuration "
                        "\"Lab 5\" has no curve points: the results of the test \"Quick\" would lack its "
                        "correction. Enter its curve or clear the slot.")},
        {{{"config", "Lab 7"}},
         QStringLiteral("EMC - Stepped|The component \"Bare antenna\" in slot E of the workplace configuration "
                        "\"Lab 7\" has no curve points: the results of the test \"Quick\" would lack its "
                        "correction. Enter its curve or clear the slot.")},
        // Levels are referred to the 10 m of the peak line, or kept at the
        // 3 m of the antenna when the peak line states no distance.
        {{{"config", "Lab 4"}, {"startfreq", 95.0}, {"stopfreq", 100.0}, {"peak", 93}, {"average", 94}},
         QStringLiteral("EMC - Stepped|The average limit line \"Average 10 m\" of the test \"Quick\" is for "
                        "10 m, while its peak limit line states no distance: a run keeps every level at the 3 m "
                        "of the workplace configuration \"Lab 4\", so its average results would be judged "
                        "10.46 dB off. Choose limit lines for one distance.")},
        {{{"mode", 0}, {"average", 92}},
         QStringLiteral("EMC - Sweep + Step|The peak limit line \"Class B radiated 10 m QP\" of the test "
                        "\"Quick\" is for 10 m and its average limit line \"Average 3 m\" for 3 m: a run "
                        "refers every level to the 10 m of the peak line, so its average results would be "
                        "judged 10.46 dB off. Choose limit lines for one distance.")},
        // An active line that marks nothing, or leaves part of the range unjudged.
        {with(to70_5, {{"mode", 0}, {"peak", 95}}),
         QStringLiteral("EMC - Sweep + Step|The peak limit line \"One point\" of the test \"Quick\" has one "
                        "point only: a Sweep + Step test marks its critical frequencies on a line of two points "
                        "or more.")},
        {{{"mode", 0}, {"peak", 96}, {"startfreq", 30.0}, {"stopfreq", 70.0}},
         QStringLiteral("EMC - Sweep + Step|The peak limit line \"Short\" runs from 30.000 to 50.000 MHz, short "
                        "of the range of the test \"Quick\" (30.000 to 70.000 MHz): from 50.000 to 70.000 MHz "
                        "no level would be judged against it, and a level over the limit there would pass "
                        "unmarked. Extend the line or narrow the test's range.")},
        {{{"mode", 0}, {"limitbezug", 1}, {"average", 96}, {"startfreq", 30.0}, {"stopfreq", 70.0}},
         QStringLiteral("EMC - Sweep + Step|The average limit line \"Short\" runs from 30.000 to 50.000 MHz, "
                        "short of the range of the test \"Quick\" (30.000 to 70.000 MHz): from 50.000 to 70.000 "
                        "MHz no level would be judged against it, and a level over the limit there would pass "
                        "unmarked. Extend the line or narrow the test's range.")},
        {with(to70_5, {{"mode", 0}, {"peak", 97}}),
         QStringLiteral("EMC - Sweep + Step|The peak limit line \"To 70.499\" runs from 30.000 to 70.499 MHz, "
                        "short of the range of the test \"Quick\" (30.000 to 70.500 MHz): from 70.499 to 70.500 "
                        "MHz no level would be judged against it, and a level over the limit there would pass "
                        "unmarked. Extend the line or narrow the test's range.")},
        {with(to70_5, {{"mode", 0}, {"peak", 98}}), QString()},
        {with(to70_5, {{"mode", 0}, {"peak", 99}}),
         QStringLiteral("EMC - Sweep + Step|The peak limit line \"From 30.001\" runs from 30.001 to 70.500 MHz, "
                        "short of the range of the test \"Quick\" (30.000 to 70.500 MHz): from 30.000 to 30.001 "
                        "MHz no level would be judged against it, and a level over the limit there would pass "
                        "unmarked. Extend the line or narrow the test's range.")},
        // A curve 0.1 MHz short of the stop, and one that reaches it.
        {with(to70_5, {{"config", "Lab 8"}}),
         QStringLiteral("EMC - Stepped|The component \"Cable to 70.4\" in slot B of the workplace configuration "
                        "\"Lab 8\" has a curve from 30.000 to 70.400 MHz, short of the range of the test "
                        "\"Quick\" (30.000 to 70.500 MHz): from 70.400 to 70.500 MHz its results would lack that "
                        "correction. Extend the curve or narrow the test's range.")},
        {with(to70_5, {{"config", "Lab 9"}}), QString()},
        // Values the analyzer's fields cannot take, with the edges they may reach.
        {{{"ref", -10.0}},
         QStringLiteral("EMC - Stepped|The reference level of the test \"Quick\" is -10.0 dBm: the analyzer "
                        "takes -99.8 to -27.0 dBm.") + beyondTab},
        {{{"ref", -120.0}},
         QStringLiteral("EMC - Stepped|The reference level of the test \"Quick\" is -120.0 dBm: the analyzer "
                        "takes -99.8 to -27.0 dBm.") + beyondTab},
        {{{"ref", -26.9}},
         QStringLiteral("EMC - Stepped|The reference level of the test \"Quick\" is -26.9 dBm: the analyzer "
                        "takes -99.8 to -27.0 dBm.") + beyondTab},
        {{{"ref", -27.0}}, QString()},
        {{{"ref", -99.8}}, QString()},
        // The level goes out with one decimal: what rounds onto an edge is
        // taken, what rounds past it is not.
        {{{"ref", -26.96}}, QString()},
        {{{"ref", -26.94}},
         QStringLiteral("EMC - Stepped|The reference level of the test \"Quick\" is -26.9 dBm: the analyzer "
                        "takes -99.8 to -27.0 dBm.") + beyondTab},
        {{{"ref", -99.84}}, QString()},
        {{{"ref", -99.86}},
         QStringLiteral("EMC - Stepped|The reference level of the test \"Quick\" is -99.9 dBm: the analyzer "
                        "takes -99.8 to -27.0 dBm.") + beyondTab},
        {{{"mode", 0}, {"ref", -99.9}},
         QStringLiteral("EMC - Sweep + Step|The reference level of the test \"Quick\" is -99.9 dBm: the "
                        "analyzer takes -99.8 to -27.0 dBm.") + beyondTab},
        {{{"atten", 15.0}},
         QStringLiteral("EMC - Stepped|The attenuator of the test \"Quick\" is 15 dB: the analyzer takes 0, 10, "
                        "20, 30 or 40 dB.") + beyondTab},
        {{{"atten", 50.0}},
         QStringLiteral("EMC - Stepped|The attenuator of the test \"Quick\" is 50 dB: the analyzer takes 0, 10, "
                        "20, 30 or 40 dB.") + beyondTab},
        {{{"atten", 40.0}}, QString()},
        {{{"atten", 0.0}}, QString()},
        {{{"rbw", 3}},
         QStringLiteral("EMC - Stepped|The bandwidth of the test \"Quick\" is stored as 3, which stands for no "
                        "bandwidth: the analyzer takes 9, 120 or 1000 kHz.") + beyondTab},
        // A step wider than the range; one as wide passes.
        {{{"startfreq", 30.0}, {"stopfreq", 100.0}, {"step", 2000000000.0}},
         QStringLiteral("EMC - Stepped|The step width of the test \"Quick\" is 2000000000 kHz, wider than its "
                        "range of 70000 kHz (30.000 to 100.000 MHz): no step of it lies inside the range.") +
             beyondTab},
        {{{"startfreq", 30.0}, {"stopfreq", 100.0}, {"step", 70001}},
         QStringLiteral("EMC - Stepped|The step width of the test \"Quick\" is 70001 kHz, wider than its range "
                        "of 70000 kHz (30.000 to 100.000 MHz): no step of it lies inside the range.") +
             beyondTab},
        {{{"startfreq", 30.0}, {"stopfreq", 100.0}, {"step", 70000}}, QString()},
        // The edges of the range and of the step time.
        {{{"startfreq", -0.5}, {"stopfreq", 2.0}},
         QStringLiteral("EMC - Stepped|The start frequency of the test \"Quick\" is -0.500 MHz: a range cannot "
                        "begin below 0 MHz.") + beyondTab},
        {{{"startfreq", 0.0}, {"stopfreq", 2.0}}, QString()},
        {{{"steptime", 101}},
         QStringLiteral("EMC - Stepped|The step time of the test \"Quick\" is 101: it must be 1 to 100.") +
             beyondTab},
        {{{"steptime", 100}}, QString()},
        {{{"steptime", 1}}, QString()},
    };
    StartSim();
    for (const Case& c : cases) {
        QStringList fields;
        for (auto it = c.test.begin(); it != c.test.end(); ++it)
            fields << it.key() + QLatin1Char('=') + it.value().toString();
        SCOPED_TRACE(fields.join(QLatin1Char(' ')).toStdString());
        q.exec(QStringLiteral("delete from test"));
        if (c.test.isEmpty()) {
            q.exec(QStringLiteral("insert into test (Name) values ('Fresh')"));
            G.emcTest.testName = QStringLiteral("Fresh");
            G.emcTest.testMode = 0;  // the method of the test loaded before
        } else {
            AddTest(c.test);
        }
        locks.clear();
        home.dialogs().clear();
        // A test that passes is started online and stops at the file dialog,
        // cancelled, without the connection's pause.
        const bool passes = c.message.isEmpty();
        if (passes)
            OpenOnline();
        else
            G.link.linkOnline = 0;
        sim->clearLog();
        if (!passes)
            home.dialogs().fileAnswers.push_back(file);
        StartEmcTest();
        ExpectRefused();
        int saves = 0;
        for (const auto& shown : home.dialogs().shown)
            saves += shown.kind == QStringLiteral("save");
        EXPECT_EQ(saves, passes ? 1 : 0);
        EXPECT_EQ(Messages(), passes ? QStringList{} : QStringList{c.message});
        home.dialogs().fileAnswers.clear();
        EXPECT_TRUE(Commands().empty());
        EXPECT_EQ(G.link.linkOnline, passes ? 1 : 0);
        if (!passes) {
            EXPECT_TRUE(locks.empty());
        }
    }
}

TEST_F(EmcRun, EmptyFieldsOfTheRunsRecordsTakeNothingFromTheRecordsLoadedBefore)
{
    // "Lab 1" corrects with an antenna (+10 dB, 3 m), a cable (+2 dB) and a
    // preamplifier (-20 dB) in slot C; "Lab 2" was made by Add New and given
    // only the antenna and the cable. The peak line of "Near" states no
    // distance, the one of "Far" 10 m.
    QSqlQuery q(MainDb());
    q.exec(QStringLiteral("insert into loshead (losnr, LosName, lostyp, Distance) values "
                          "(60, 'Antenna', 0, 3), (61, 'Cable', 1, 0), (62, 'Preamp', 2, 0)"));
    q.exec(QStringLiteral("insert into losdef (losnr, frequency, level_dbmw) values "
                          "(60, 1, 10), (60, 1000, 10), (61, 1, 2), (61, 1000, 2), (62, 1, -20), (62, 1000, -20)"));
    q.exec(QStringLiteral("insert into config (ConfigName, DeviceA, DeviceB, DeviceC, DeviceD, DeviceE) "
                          "values ('Lab 1', 60, 61, 62, 0, 0)"));
    q.exec(QStringLiteral("insert into config (ConfigName) values ('Lab 2')"));
    q.exec(QStringLiteral("update config set DeviceA = 60, DeviceB = 61 where ConfigName = 'Lab 2'"));
    q.exec(QStringLiteral("insert into LimitHead (limitnr, LimitName, limunit, Distance, loga) "
                          "values (93, 'No distance', 'dBmW', NULL, NULL)"));
    q.exec(QStringLiteral("insert into limitdef (limitnr, frequency, level_dbmw) values (93, 1, 0), (93, 1000, 0)"));
    AddTest({{"Name", "Far"}, {"config", "Lab 1"}, {"peak", 1}});
    G.emcTest.testRangeRequest = 1;
    LoadEmcTest();
    ASSERT_EQ(G.workplace.devicec, 62);
    ASSERT_FLOAT_EQ(G.limits.lmaxdist, 10.0f);

    AddTest({{"Name", "Near"}, {"config", "Lab 2"}, {"peak", 93}, {"steptime", 1}});
    Online();
    StartAndRun();
    ExpectEnded();
    EXPECT_EQ(G.workplace.devicec, 0);
    EXPECT_EQ(G.workplace.deviced, 0);
    EXPECT_EQ(G.limits.lmaxlog, 0);
    EXPECT_EQ(G.limits.maxholdname.trimmed(), QStringLiteral("No distance"));
    // -40 dBm with antenna and cable only, and no distance term.
    const auto rows = Rows();
    const MeasurementRow* carrier = RowAt(rows, 100);
    ASSERT_TRUE(carrier);
    EXPECT_NEAR(*carrier->at(HMaxhold), -28.0f, 0.01);
    MeasurementFileReader r;
    ASSERT_TRUE(r.open(file));
    EXPECT_EQ(r.settings().value("lmaxdist").toInt(), 0);
    EXPECT_EQ(r.settings().value("configdist").toInt(), 3);
    EXPECT_EQ(r.settings().value("correctionon").toInt(), 1);
}

TEST_F(EmcRun, StartRefusedAfterReachingTheAnalyzerReturnsItToLocal)
{
    // What only the analyzer or the file system can tell: the analyzer's
    // highest frequency, a file that cannot be created; and the file dialog
    // cancelled. A Start that connected the analyzer for the run and does not
    // run leaves it in local operation again.
    const QString top = QStringLiteral("EMC - Stepped|The test \"Quick\" starts at 1100.000 MHz, above the "
                                       "analyzer's highest frequency of 1050.000 MHz: nothing of it can be "
                                       "measured.");
    const QString badFile = home.file(QStringLiteral("missing/run.emc"));
    const QString bad = QStringLiteral("Select Measurement|Bad Filename\r\r%1\r\rNo such file or directory").arg(badFile);
    // Cables for 1000 to 1050 MHz and to 1049.9 MHz with a test of 1000 to
    // 1100 MHz: the run stores up to the analyzer's highest frequency, so
    // the curves' coverage is known only once the analyzer is.
    QSqlQuery q(MainDb());
    q.exec(QStringLiteral("insert into loshead (losnr, LosName, lostyp, Distance) values "
                          "(70, 'Cable', 1, 0), (71, 'Short cable', 1, 0)"));
    q.exec(QStringLiteral("insert into losdef (losnr, frequency, level_dbmw) values "
                          "(70, 1000, 3), (70, 1050, 3), (71, 1000, 3), (71, 1049.9, 3)"));
    q.exec(QStringLiteral("insert into config (ConfigName, DeviceB) values ('Top', 70), ('Short top', 71)"));
    const QVariantMap above = {{"startfreq", 1000.0}, {"stopfreq", 1100.0}};
    const auto in = [&](const char* config) {
        QVariantMap m = above;
        m[QStringLiteral("config")] = QString::fromLatin1(config);
        return m;
    };
    const QString to3050 = QStringLiteral(
        "EMC - Stepped|The component \"Cable\" in slot B of the workplace configuration \"Top\" has a curve "
        "from 1000.000 to 1050.000 MHz, short of the range of the test \"Quick\" (1000.000 to 1100.000 MHz): "
        "from 1050.000 to 1100.000 MHz its results would lack that correction. Extend the curve or narrow the "
        "test's range.");
    const QString to1050 = QStringLiteral(
        "EMC - Stepped|The component \"Short cable\" in slot B of the workplace configuration \"Short top\" has "
        "a curve from 1000.000 to 1049.900 MHz, short of the range of the test \"Quick\" up to the analyzer's "
        "highest frequency (1000.000 to 1050.000 MHz): from 1049.900 to 1050.000 MHz its results would lack "
        "that correction. Extend the curve or narrow the test's range.");
    struct Case {
        bool online;  // in remote operation before Start
        QVariantMap test;
        const char* model;
        QString file;  // empty: the dialog is cancelled
        QStringList messages;
    } cases[] = {
        {false, {{"startfreq", 1100.0}, {"stopfreq", 1102.0}}, "7323-4", file, {top}},
        {false, {}, "7323-4", badFile, {bad}},
        {false, {}, "7323-4", QString(), {}},
        {true, {{"startfreq", 1100.0}, {"stopfreq", 1102.0}}, "7323-4", file, {top}},
        {false, in("Top"), "7340-3", file, {to3050}},
        {true, in("Top"), "7340-3", file, {to3050}},
        {false, in("Short top"), "7323-4", file, {to1050}},
    };
    std::string model;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.messages.join(QLatin1Char('\n')).toStdString());
        if (model != c.model) {
            LinkPortClose();
            G.link.linkOnline = 0;
            sim.reset();
            config.model = model = c.model;
            StartSim();
        }
        q.exec(QStringLiteral("delete from test"));
        AddTest(c.test);
        if (c.online)
            OpenOnline();
        locks.clear();
        home.dialogs().clear();
        sim->clearLog();
        if (!c.file.isEmpty())
            home.dialogs().fileAnswers.push_back(c.file);
        StartEmcTest();
        ExpectRefused();
        home.dialogs().fileAnswers.clear();
        EXPECT_FALSE(QFileInfo::exists(c.file));
        EXPECT_EQ(Messages(), c.messages);
        EXPECT_EQ(Count("#ss1"), 0);
        if (c.online) {
            EXPECT_TRUE(Commands().empty());
            EXPECT_EQ(G.link.linkOnline, 1);
        } else {
            // The connection and its end, nothing of the run.
            EXPECT_EQ(Count("#kl1"), 1);
            for (const auto& command : Commands())
                EXPECT_TRUE(command.rfind("#KV", 0) == 0 || command.rfind("#VN", 0) == 0 ||
                            command.rfind("#br", 0) == 0 || command.rfind("#kl", 0) == 0)
                    << command;
            ASSERT_FALSE(Commands().empty());
            EXPECT_EQ(Commands().back(), "#kl0");
            EXPECT_FALSE(sim->state().remote);
            EXPECT_EQ(G.link.linkOnline, 0);
        }
    }
}

TEST_F(EmcRun, LinkLostInTheStepPhaseEndsWithOneMessageSayingWhatIsStored)
{
    // Two critical frequencies; the analyzer falls silent once the step
    // phase has moved to the second.
    AddTest({{"mode", 0}, {"startfreq", 95.0}, {"stopfreq", 105.0}});
    config.carriers = {{100.0, -40.0}, {102.0, -40.0}};
    Online();
    Hooks().setEmcLabel1 = [this](const QString& t) {
        label1 = t;
        if (t == QStringLiteral("102.000"))
            sim->setSilent(true);
    };
    StartAndRun();
    ExpectEnded();
    EXPECT_EQ(G.link.linkOnline, 0);
    EXPECT_EQ(G.link.quietErrors, 0);
    EXPECT_EQ(Messages(), (QStringList{QStringLiteral("EMC - Sweep + Step|Set to horizontal / L position"),
                                       QStringLiteral("EMC - Sweep + Step|The link to the analyzer was lost: Data "
                                                      "send error ( #ss1 ).\rThe analyzer did not take the end of "
                                                      "the run: it may still be in step mode and in remote "
                                                      "operation.\rThe run has ended. Detector "
                                                      "results of the horizontal / L pass are stored up to "
                                                      "100.000 MHz.\rEverything measured before is stored.")}));
    const auto rows = Rows();
    const MeasurementRow* measured = RowAt(rows, 100);
    const MeasurementRow* never = RowAt(rows, 102);
    ASSERT_TRUE(measured && never);
    EXPECT_FLOAT_EQ(*measured->at(Sample), 1.0f);
    EXPECT_NEAR(*measured->at(HMaxhold), -40.0f, 0.5);
    EXPECT_FLOAT_EQ(*never->at(Sample), 1.0f);
    EXPECT_FLOAT_EQ(*never->at(HMaxhold), -1000.0f);
}

// A glitch in a step's exchange (two corrupted echoes of "#ss1", a lost
// echo, a bad checksum) is made again, as the sweep phase reads a bad block again: the
// run goes on and stores the step. A fault that outlasts the lasting-fault
// bound ends the run with its one message, and the analyzer is still left in its
// overview, out of step mode and in local, as after a normal end.
TEST_F(EmcRun, GlitchInAStepIsMadeAgainAndOnlyALastingOneEndsTheRun)
{
    using rk720sim::EchoFault;
    using rk720sim::Simulator;
    const auto twoBadEchoes = [](Simulator& s) { s.setEchoFault(EchoFault::WrongEcho, 2, 0); };
    const auto badChecksums = [](int n) { return [n](Simulator& s) { s.setChecksumFaults(n); }; };
    // Bad blocks without end, with a bound of a second. The line mends long
    // after it: a bound that does not hold lets the run go on then, and the
    // case fails here instead of waiting for ever.
    QTimer mends;
    mends.setSingleShot(true);
    const auto lastingBadChecksums = [&mends](Simulator& s) {
        G.service.lastingFaultMs = 1000;
        s.setChecksumFaults(1000000);
        QObject::connect(&mends, &QTimer::timeout, &mends, [&s] { s.setChecksumFaults(0); });
        mends.start(8000);
    };
    const struct Case {
        const char* what;
        int mode;  // 0 "Sweep + Step" (critical rows 100 and 102), 1 "Step" (101 .. 104)
        std::function<void(Simulator&)> fault;
        bool lasting;
        std::function<void(Simulator&)> fromStart = {};
        const char* at = nullptr;  // the frequency shown when the fault begins, if not the usual one
    } cases[] = {
        {"two corrupted echoes, step phase", 0, twoBadEchoes, false},
        // Two in a row would be an analyzer that answers nothing: not made again.
        {"a lost echo, step phase", 0,
         [](Simulator& s) { s.setEchoFault(EchoFault::NoEcho, 1, 0); }, false},
        {"one bad checksum, step phase", 0, badChecksums(1), false},
        {"two corrupted echoes, stepped run", 1, twoBadEchoes, false},
        {"one bad checksum, stepped run", 1, badChecksums(1), false},
        // The block at 103 MHz is read, then the next centre's echoes are spoiled.
        {"the next centre's two corrupted echoes, stepped run", 1, twoBadEchoes, false, {}, "102.000"},
        {"bad checksums beyond the bound", 0, lastingBadChecksums, true},
        // The glitch made good before is not what the message names.
        {"a piece read again, then bad checksums beyond the bound", 0, lastingBadChecksums, true,
         [](Simulator& s) { s.setBlockByteLoss(1); }},
    };
    config.carriers = {{100.0, -40.0}, {102.0, -40.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EmcState() = EmcEngineState{};
        G.service.lastingFaultMs = LastingFaultDefaultMs;
        locks.clear();
        home.dialogs().clear();
        QFile::remove(file);
        QSqlQuery(MainDb()).exec(QStringLiteral("delete from test"));
        if (c.mode == 0)
            AddTest({{"mode", 0}, {"startfreq", 95.0}, {"stopfreq", 105.0}});
        else
            AddTest({{"steptime", 1}, {"startfreq", 101.0}, {"stopfreq", 104.0}});
        Online();
        // Sweep + Step: the step to 102 MHz has just been set; Step: the block
        // at 101 MHz is read, the sweep at 102 MHz under way.
        const QString at = c.at ? QString::fromLatin1(c.at)
                                : c.mode == 0 ? QStringLiteral("102.000") : QStringLiteral("101.000");
        bool injected = false;
        Hooks().setEmcLabel1 = [&](const QString& t) {
            if (!injected && t == at) {
                injected = true;
                c.fault(*sim);
            }
        };
        if (c.fromStart)
            c.fromStart(*sim);
        StartAndRun();
        ExpectEnded();
        ASSERT_TRUE(injected);
        const auto rows = Rows();
        // A fault that outlasts the retries while the analyzer answers: the line corrupts data.
        const QStringList lost = Messages().filter(QStringLiteral("The line to the analyzer corrupts data (the "
                                                                  "analyzer answers, but its replies keep "
                                                                  "failing): Sample read checksum error KV: "));
        EXPECT_TRUE(Messages().filter(QStringLiteral("Serial - Error")).isEmpty());
        EXPECT_TRUE(Messages().filter(QStringLiteral("The link to the analyzer was lost")).isEmpty());
        if (c.lasting) {
            EXPECT_EQ(lost.size(), 1) << Messages().join(QLatin1Char('\n')).toStdString();
            ASSERT_TRUE(RowAt(rows, 102));
            EXPECT_FLOAT_EQ(*RowAt(rows, 102)->at(HMaxhold), -1000.0f);
        } else {
            EXPECT_TRUE(Messages().filter(QStringLiteral("corrupts data")).isEmpty())
                << Messages().join(QLatin1Char('\n')).toStdString();
            for (float f : c.mode == 0 ? std::vector<float>{100, 102} : std::vector<float>{101, 102, 103, 104}) {
                const MeasurementRow* r = RowAt(rows, f);
                ASSERT_TRUE(r) << f;
                if (f == 100 || f == 102) {
                    EXPECT_NEAR(*r->at(HMaxhold), -40.0f, 0.5) << f;
                } else {
                    EXPECT_GT(*r->at(HMaxhold), -1000.0f) << f;
                }
            }
        }
        // Left as after a normal end: the overview, out of step mode.
        const rk720sim::State st = sim->state();
        EXPECT_FALSE(st.stepMode);
        EXPECT_DOUBLE_EQ(st.centerMHz, 500.0);
        if (c.mode == 0) {
            EXPECT_FALSE(st.remote);
            EXPECT_EQ(Commands().back(), "#kl0");
        }
        mends.stop();
        QObject::disconnect(&mends, nullptr, nullptr, nullptr);
        LinkPortClose();
        sim.reset();
    }
}

// A setting of the step phase (the next centre) that keeps failing on a line
// that still carries bytes, every "RD" of it spoiled, is made again until the
// lasting-fault bound (a second here) and the run ends with its one message,
// the step not measured. The line mends long after the bound: a bound that
// does not hold lets the run measure on, and the test fails here.
TEST_F(EmcRun, AStepSettingThatKeepsFailingEndsTheRunAtTheBound)
{
    AddTest({{"mode", 0}, {"startfreq", 95.0}, {"stopfreq", 105.0}});
    config.carriers = {{100.0, -40.0}, {102.0, -40.0}};
    Online();
    G.service.lastingFaultMs = 1000;
    QTimer mends;
    mends.setSingleShot(true);
    QObject::connect(&mends, &QTimer::timeout, [this] { sim->setGarbageInsteadOfRd(0); });
    // Once the step at 100 MHz is set: the next centre's settings fail.
    bool injected = false;
    Hooks().setEmcLabel1 = [&](const QString& t) {
        if (!injected && t == QStringLiteral("100.000") && EmcState().stepModeOn) {
            injected = true;
            sim->setGarbageInsteadOfRd(-1, "XX", "#cf0102.000");
            mends.start(8000);
        }
    };
    QElapsedTimer took;
    took.start();
    StartAndRun();
    const qint64 tookMs = took.elapsed();
    sim->setGarbageInsteadOfRd(0);
    ExpectEnded();
    ASSERT_TRUE(injected);
    EXPECT_GT(Count("#cf0102.000"), 3) << "the setting was made again";
    const QStringList told = Messages().filter(QStringLiteral("The line to the analyzer corrupts data"));
    ASSERT_EQ(told.size(), 1) << Messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(told[0].contains(QStringLiteral("Data read error ( #cf0102.000 )"))) << told[0].toStdString();
    EXPECT_TRUE(Messages().filter(QStringLiteral("Serial - Error")).isEmpty());
    EXPECT_LT(tookMs, 8000) << "ended by the line mending, not by the bound";
    const auto rows = Rows();
    ASSERT_TRUE(RowAt(rows, 100) && RowAt(rows, 102));
    EXPECT_NEAR(*RowAt(rows, 100)->at(HMaxhold), -40.0f, 0.5);
    EXPECT_FLOAT_EQ(*RowAt(rows, 102)->at(HMaxhold), -1000.0f);
}

// A glitch anywhere in a run, short of a lasting fault, is made again once
// the line is drained, and the file holds what a clean run's holds, cell by
// cell: a sweep piece or a step block short of a byte, bad checksums of a
// piece, a noise byte in the read-back of a phase's set-up (which would leave
// the analyzer out of step mode), and a line that loses one byte in 10,000
// either way. An analyzer on a line that delivers in bursts, pausing 0.15 s
// inside every block or 0.75 s inside one with a 1 s time-out, is read
// whole at once: the same file as a clean run, every block at its first request.
// Without noise on the sweeps every level is the same in each run. The
// step's own edge: BadStepBlocksShortOfALastingFaultAreStillAGlitch.
// One test for each kind of run, each with its own clean run to compare.
TEST_F(EmcRun, AGlitchIsMadeAgainAndASweepAndStepRunStoresWhatACleanRunStores)
{
    GlitchesStoreWhatACleanRunStores(false);
}

TEST_F(EmcRun, AGlitchIsMadeAgainAndAStepRunStoresWhatACleanRunStores)
{
    GlitchesStoreWhatACleanRunStores(true);
}

void EmcRun::GlitchesStoreWhatACleanRunStores(bool stepTests)
{
    using rk720sim::Simulator;
    const QVariantMap sweepAndStep = {{"mode", 0}, {"startfreq", 95.0}, {"stopfreq", 135.0},
                                      {"vertical", -1}, {"ambient", -1}};
    const QVariantMap stepped = {{"steptime", 1}, {"startfreq", 95.0}, {"stopfreq", 110.0}, {"vertical", -1}};
    const std::string noise = "\xb7";
    using std::chrono::milliseconds;
    // Pauses within the time-out of 1 s.
    const auto pauses = [](int ms, int blocks) {
        return [ms, blocks](Simulator& s) { s.setBlockPause(milliseconds(ms), 1000, blocks); };
    };
    const struct Case {
        const char* what;
        const QVariantMap& test;
        const char* at;  // the frequency shown when the fault begins; none: from Start
        std::function<void(Simulator&)> fault;
        bool readAgain = true;  // something is made again; else every block comes at the first request
    } cases[] = {
        {"clean", sweepAndStep, nullptr, [](Simulator&) {}},
        {"pauses of 0.15 s inside every block", sweepAndStep, nullptr, pauses(150, -1), false},
        {"a pause of 0.75 s inside a block", sweepAndStep, nullptr, pauses(750, 1), false},
        {"a sweep piece short of a byte", sweepAndStep, nullptr, [](Simulator& s) { s.setBlockByteLoss(1); }},
        // Seven attempts of three requests each, and two of the eighth.
        {"bad checksums of a piece short of a lasting fault", sweepAndStep, nullptr,
         [](Simulator& s) { s.setChecksumFaults(23); }},
        {"a noise byte in the read-back of the sweep set-up", sweepAndStep, nullptr,
         [&](Simulator& s) { s.setReplyNoise(1, noise, "#rl", 4); }},
        {"a noise byte in the read-back of the step set-up", sweepAndStep, nullptr,
         [&](Simulator& s) { s.setReplyNoise(1, noise, "#cf", 4); }},
        {"one byte in 10,000 lost", sweepAndStep, nullptr, [](Simulator& s) { s.setLineLoss(10000, 3); }},
        {"clean", stepped, nullptr, [](Simulator&) {}},
        {"pauses of 0.15 s inside every block", stepped, nullptr, pauses(150, -1), false},
        {"a pause of 0.75 s inside a step block", stepped, "101.000", pauses(750, 1), false},
        {"a noise byte in the read-back of the set-up", stepped, nullptr,
         [&](Simulator& s) { s.setReplyNoise(1, noise, "#cf", 4); }},
        {"a step block short of a byte", stepped, "101.000", [](Simulator& s) { s.setBlockByteLoss(1); }},
        {"one byte in 10,000 lost", stepped, nullptr, [](Simulator& s) { s.setLineLoss(10000, 7); }},
    };
    config.noiseFloorDbm = -150;
    config.carriers = {{100.0, -40.0}, {102.0, -40.0}};
    std::vector<MeasurementRow> clean;
    QStringList cleanMessages;
    size_t cleanCommands = 0;
    int cleanBlocks = 0;
    for (const Case& c : cases) {
        if ((&c.test == &stepped) != stepTests)
            continue;
        SCOPED_TRACE(std::string(c.what) + (&c.test == &stepped ? ", Step" : ", Sweep + Step"));
        EmcState() = EmcEngineState{};
        G.service.serialTimeout = 1;
        locks.clear();
        home.dialogs().clear();
        QFile::remove(file);
        QSqlQuery(MainDb()).exec(QStringLiteral("delete from test"));
        AddTest(c.test);
        Online();
        bool injected = false;
        const auto inject = [&] {
            injected = true;
            c.fault(*sim);
        };
        Hooks().setEmcLabel1 = [&](const QString& t) {
            if (!injected && c.at && t == QLatin1String(c.at))
                inject();
        };
        if (!c.at)
            inject();
        StartAndRun(1000);
        ExpectEnded();
        ASSERT_TRUE(injected);
        const auto rows = Rows();
        const size_t commands = Commands().size();
        const int blocks = Count("#bm1") + Count("#ss1");
        const bool lossy = sim->bytesLost() > 0;
        LinkPortClose();
        sim.reset();
        if (std::string(c.what) == "clean") {
            clean = rows;
            cleanMessages = Messages();
            cleanCommands = commands;
            cleanBlocks = blocks;
            ASSERT_GT(clean.size(), 15u);
            continue;
        }
        EXPECT_EQ(Messages(), cleanMessages);
        if (c.readAgain) {
            EXPECT_GT(commands, cleanCommands);  // something was made again
        } else {
            EXPECT_EQ(blocks, cleanBlocks);  // no block was asked for again
        }
        if (std::string(c.what).find("10,000") != std::string::npos) {
            EXPECT_TRUE(lossy);
        }
        EXPECT_EQ(rows.size(), clean.size());
        for (size_t i = 0; i < std::min(rows.size(), clean.size()); ++i)
            for (int col = 0; col < ColumnCount; ++col)
                EXPECT_EQ(rows[i].value[col], clean[i].value[col])
                    << "row " << i << " at " << clean[i].value[Frequency].value_or(0) << " MHz, column " << col;
    }
}

// A set-up of the steps whose read-back keeps failing leaves the analyzer
// out of step mode: the run ends there with its one message, and not one
// step is commanded into an analyzer that would not answer it.
TEST_F(EmcRun, AStepSetUpThatKeepsFailingEndsTheRunBeforeAnyStep)
{
    config.carriers = {{100.0, -40.0}};
    for (const int mode : {0, 1}) {
        SCOPED_TRACE(mode == 0 ? "Sweep + Step" : "Step");
        EmcState() = EmcEngineState{};
        locks.clear();
        home.dialogs().clear();
        QFile::remove(file);
        QSqlQuery(MainDb()).exec(QStringLiteral("delete from test"));
        AddTest({{"mode", mode}, {"startfreq", 95.0}, {"stopfreq", 105.0}});
        Online();
        sim->setReplyOverride("#cf", "cf05\xb7" "0.000");  // the read-back of the step set-up only
        StartAndRun();
        ExpectEnded();
        EXPECT_EQ(Count("#ss1"), 0);
        EXPECT_EQ(Messages().filter(QStringLiteral("Data read error ( #cf )")).size(), 1)
            << Messages().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(Messages().filter(QStringLiteral("Serial - Error")).isEmpty());
        const auto rows = Rows();
        EXPECT_EQ(rows.size(), mode == 0 ? 11u : 0u);  // the sweep levels of a Sweep + Step run stay
        for (const auto& r : rows)
            EXPECT_FLOAT_EQ(*r.at(QPeak), -1000.0f);
        LinkPortClose();
        sim.reset();
    }
}

// A reference level the analyzer cannot hold ("rl1e39" reads as +inf in a
// single) is a read error: the run stores no level converted with it.
TEST_F(EmcRun, ReferenceLevelBeyondItsFieldEndsTheRunBeforeAnyLevelIsStored)
{
    AddTest({{"mode", 0}, {"startfreq", 95.0}, {"stopfreq", 105.0}});
    Online();
    sim->setReplyOverride("#rl", "rl1e39");
    StartAndRun();
    ExpectEnded();
    EXPECT_EQ(Count("#bm1"), 0);
    EXPECT_TRUE(Rows().empty());
    const QStringList lost = Messages().filter(QStringLiteral("The link to the analyzer was lost: Data read error ( #rl"));
    EXPECT_EQ(lost.size(), 1) << Messages().join(QLatin1Char('\n')).toStdString();
}

TEST_F(EmcRun, StartEdgeCases)
{
    AddTest();
    // No analyzer reachable: nothing is locked, no file is asked for.
    qputenv("RK720N_PORTS", home.file(QStringLiteral("no-such-tty")).toLocal8Bit());
    G.link.comPort = 1;
    StartEmcTest();
    EXPECT_TRUE(locks.empty());
    EXPECT_EQ(G.ui.emcRunning, 0);
    for (const auto& s : home.dialogs().shown)
        EXPECT_NE(s.kind, QStringLiteral("save"));
    EXPECT_FALSE(Messages().filter(QStringLiteral("Serial - Error")).isEmpty());

    // Online, the file dialog cancelled: unlocked, the test loaded, no file.
    StartSim();
    OpenOnline();
    home.dialogs().clear();
    StartEmcTest();
    ExpectEnded();
    EXPECT_FLOAT_EQ(G.scale.startfreq, 99.0f);
    EXPECT_EQ(G.modeState.mode, 1);
    EXPECT_FALSE(QFileInfo::exists(file));

    // A file that cannot be created ends the run before anything is measured.
    locks.clear();
    sim->clearLog();
    const QString badFile = home.file(QStringLiteral("missing/run.emc"));
    home.dialogs().fileAnswers.push_back(badFile);
    StartEmcTest();
    ExpectEnded();
    EXPECT_TRUE(Messages().contains(QStringLiteral("Select Measurement|Bad Filename\r\r%1\r\r"
                                                   "No such file or directory")
                                        .arg(badFile)))
        << Messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Count("#ss1"), 0);
    EXPECT_EQ(Count("#kl0"), 0);  // it was in remote operation before Start

    // A Start while a run is on is ignored.
    G.ui.emcRunning = -1;
    home.dialogs().clear();
    StartEmcTest();
    EXPECT_TRUE(home.dialogs().shown.empty());
    G.ui.emcRunning = 0;
}

TEST_F(EmcRun, LoadingATestWithItsFallBacks)
{
    AddTest({{"Name", "b-test"}, {"rbw", 3}, {"peakdet", 2}, {"peak", 99}, {"unit", "DBUV"}});
    AddTest({{"Name", "A-Test"}, {"rbw", 2}, {"config", "Other"}, {"step", 250}, {"mode", 0}});
    QSqlQuery(MainDb()).exec(QStringLiteral(
        "insert into config (ConfigName, DeviceA) values ('other', 7)"));

    G.emcTest.testName = QStringLiteral("  B-TEST ");
    G.analyzer.bandwith = 9;
    EmcState().peakDetector = 1;
    EmcState().qpeakDetector = 0;
    G.workplace.configname = QStringLiteral("Before");
    G.workplace.devicea = 3;
    G.emcTest.testRangeRequest = 0;
    G.scale.startfreq = 1;
    LoadEmcTest();
    EXPECT_EQ(G.emcTest.testName.trimmed(), QStringLiteral("b-test"));
    EXPECT_EQ(G.analyzer.bandwith, 9);                  // rbw 3 leaves it
    EXPECT_EQ(EmcState().qpeakDetector, 0);             // peakdet 2 leaves it
    EXPECT_EQ(G.limits.maxholdname.trimmed(), QStringLiteral("Not set"));
    EXPECT_EQ(G.view.viewlimitmax, 0);
    EXPECT_EQ(G.workplace.correctionon, 0);             // configuration "none" is missing
    EXPECT_EQ(G.workplace.configname.trimmed(), QStringLiteral("Before"));
    EXPECT_EQ(G.workplace.devicea, 3);
    EXPECT_EQ(G.analyzer.unitName.trimmed(), QStringLiteral("dBmW"));  // "DBUV" is no unit
    EXPECT_FLOAT_EQ(G.scale.startfreq, 1.0f);           // no range requested
    EXPECT_EQ(G.analyzer.span, 1000);

    G.emcTest.testName = QStringLiteral("nothing of that name");
    G.emcTest.testRangeRequest = 1;
    LoadEmcTest();
    EXPECT_EQ(G.emcTest.testName.trimmed(), QStringLiteral("A-Test"));  // first by name
    EXPECT_EQ(G.emcTest.testRangeRequest, 0);
    EXPECT_EQ(G.analyzer.bandwith, 9);
    EXPECT_FLOAT_EQ(EmcState().stepWidth, 0.25f);
    EXPECT_EQ(G.workplace.correctionon, 1);
    EXPECT_EQ(G.workplace.configname.trimmed(), QStringLiteral("other"));
    EXPECT_EQ(G.workplace.devicea, 7);
    EXPECT_FLOAT_EQ(G.workplace.configdist, 0.0f);
    EXPECT_EQ(G.limits.maxholdname.trimmed(), QStringLiteral("Class B radiated 10 m QP"));
    EXPECT_FLOAT_EQ(G.limits.lmaxdist, 10.0f);
    EXPECT_EQ(G.modeState.mode, 2);
    EXPECT_FLOAT_EQ(G.scale.startfreq, 99.0f);
    EXPECT_FLOAT_EQ(G.analyzer.centerfreq, 99.0f);
    EXPECT_EQ(G.view.viewqpeak, 1);
    EXPECT_EQ(G.view.viewaverage, 1);
}

}  // namespace

namespace {

// The step's side of the lasting-fault bound: a step whose blocks keep
// coming bad for a third of the bound, then whole, is made again until it
// comes whole and stored (beyond the bound the run ends, see
// GlitchInAStepIsMadeAgainAndOnlyALastingOneEndsTheRun).
TEST_F(EmcRun, BadStepBlocksShortOfALastingFaultAreStillAGlitch)
{
    config.carriers = {{100.0, -40.0}, {102.0, -40.0}};
    for (const int mode : {0, 1}) {  // "Sweep + Step" (critical rows 100 and 102), "Step" (101 .. 104)
        SCOPED_TRACE(mode == 0 ? "step phase" : "stepped run");
        EmcState() = EmcEngineState{};
        locks.clear();
        home.dialogs().clear();
        QFile::remove(file);
        QSqlQuery(MainDb()).exec(QStringLiteral("delete from test"));
        if (mode == 0)
            AddTest({{"mode", 0}, {"startfreq", 95.0}, {"stopfreq", 105.0}});
        else
            AddTest({{"steptime", 1}, {"startfreq", 101.0}, {"stopfreq", 104.0}});
        Online();
        const QString at = mode == 0 ? QStringLiteral("102.000") : QStringLiteral("101.000");
        constexpr int BoundMs = 3000;
        G.service.lastingFaultMs = BoundMs;
        QTimer mended;
        mended.setSingleShot(true);
        QObject::connect(&mended, &QTimer::timeout, [this] { sim->setChecksumFaults(0); });
        bool injected = false;
        Hooks().setEmcLabel1 = [&](const QString& t) {
            if (!injected && t == at) {
                injected = true;
                sim->setChecksumFaults(1000000);
                mended.start(BoundMs / 3);
            }
        };
        StartAndRun();
        ExpectEnded();
        ASSERT_TRUE(injected);
        EXPECT_TRUE(Messages().filter(QStringLiteral("The link to the analyzer was lost")).isEmpty())
            << Messages().join(QLatin1Char('\n')).toStdString();
        const auto rows = Rows();
        for (float f : mode == 0 ? std::vector<float>{100, 102} : std::vector<float>{101, 102, 103, 104}) {
            const MeasurementRow* r = RowAt(rows, f);
            ASSERT_TRUE(r) << f;
            EXPECT_GT(*r->at(HMaxhold), -1000.0f) << f;
        }
        if (mode == 0) {
            EXPECT_NEAR(*RowAt(rows, 102)->at(HMaxhold), -40.0f, 0.5);
        }
        LinkPortClose();
        sim.reset();
    }
}

// An analyzer that falls silent once the last step is stored did not take
// the end of the run: that is told once, with what it may still be in (step
// mode; and remote, where the end returns it to local) and what is stored,
// while everything measured stays in the file.
TEST_F(EmcRun, AnEndTheAnalyzerDidNotTakeIsTold)
{
    const struct Case {
        const char* what;
        int mode;
        const char* still;
    } cases[] = {
        {"Step", 1, "The analyzer did not take the end of the run: it may still be in step mode."},
        {"Sweep + Step", 0,
         "The analyzer did not take the end of the run: it may still be in step mode and in remote operation."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        config.carriers = {{c.mode == 1 ? 100.0 : 101.0, -40.0}};
        EmcState() = EmcEngineState{};
        locks.clear();
        home.dialogs().clear();
        QFile::remove(file);
        QSqlQuery(MainDb()).exec(QStringLiteral("delete from test"));
        AddTest({{"mode", c.mode}, {"steptime", 1}, {"startfreq", 99.0}, {"stopfreq", 101.0}});
        Online();
        if (c.mode == 1) {
            // The step timer stops first thing at the end of the run.
            Hooks().enableTimer2 = [this](bool on) {
                timer2 = on;
                if (!on)
                    sim->setSilent(true);
            };
        } else {
            // The one critical frequency, 101 MHz (the carrier's), stored in
            // the step phase.
            Hooks().setEmcLabel3 = [this](const QString&) {
                if (label1 == QStringLiteral("101.000") && EmcState().stepModeOn)
                    sim->setSilent(true);
            };
        }
        StartAndRun();
        ExpectEnded();
        Hooks().enableTimer2 = [this](bool on) { timer2 = on; };
        Hooks().setEmcLabel3 = {};
        const QStringList told = Messages().filter(QString::fromLatin1(c.still));
        ASSERT_EQ(told.size(), 1) << Messages().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(told[0].contains(QStringLiteral("\rData send error ( #es0 )\r"))) << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(QStringLiteral(" are stored up to 101.000 MHz."))) << told[0].toStdString();
        EXPECT_TRUE(Messages().filter(QStringLiteral("Serial - Error")).isEmpty());
        EXPECT_TRUE(sim->state().stepMode);
        const MeasurementRow* last = RowAt(Rows(), 101);
        ASSERT_TRUE(last);
        EXPECT_GT(*last->at(HMaxhold), -1000.0f);
        LinkPortClose();
        sim.reset();
    }
}

// An analyzer that has fallen silent is not tried again: the step's "#ss1"
// goes out twice (one time-out, then the short wait of a byte sent again),
// the run gives the line up and only its close, "#kl0", is tried, twice
// with the short wait; no retry of the step and no end sequence reach it.
TEST_F(EmcRun, ADeadLineInAStepIsNotTriedAgain)
{
    AddTest({{"mode", 0}, {"startfreq", 95.0}, {"stopfreq", 105.0}});
    config.carriers = {{100.0, -40.0}, {102.0, -40.0}};
    Online();
    std::optional<size_t> silentFrom;
    Hooks().setEmcLabel1 = [&](const QString& t) {
        if (!silentFrom && t == QStringLiteral("102.000")) {
            sim->setSilent(true);
            silentFrom = sim->received().size();
        }
    };
    StartAndRun();
    ExpectEnded();
    ASSERT_TRUE(silentFrom);
    EXPECT_EQ(sim->received().substr(*silentFrom), std::string(4, '#'));
    EXPECT_EQ(Messages().filter(QStringLiteral("The link to the analyzer was lost")).size(), 1)
        << Messages().join(QLatin1Char('\n')).toStdString();
}

}  // namespace

namespace {

// Another writer's whole result at path, with its own header and no rows.
void PlaceOtherResult(const QString& path)
{
    ASSERT_TRUE(CreateMeasurementFileAt(path));
    MeasurementFileWriter w;
    ASSERT_TRUE(w.open(path));
    ASSERT_TRUE(w.appendSettings({{QStringLiteral("Vernr"), VersionEmc}, {QStringLiteral("headline"), "RUN B"}}));
}

}  // namespace

// A run opens its file anew for every write: the header, each result, the
// level window at its end. Another writer's file put at the name between
// the run's check of the name and one of those openings gets nothing of the
// run, which ends and says so: the file opened is known by the mark of its
// own that the run's file carries.
TEST_F(EmcRun, AFileAnotherWriterPutsAtTheNameJustBeforeAnyOpeningGetsNothingOfTheRun)
{
    AddTest();
    Online();
    int opens = 0;
    int replaceAt = 0;
    const QString other = home.file(QStringLiteral("run-b.emc"));
    // Gone with the test, however it ends: it refers to the test's own state.
    struct HookGoes {
        ~HookGoes() { BeforeRunFileOpens() = nullptr; }
    } hookGoes;
    BeforeRunFileOpens() = [&](const QString& path) {
        if (++opens != replaceAt || path != file)
            return;
        PlaceOtherResult(other);
        ASSERT_EQ(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(file).constData()), 0);
    };
    // How many times the run opens its file.
    StartAndRun();
    ExpectEnded();
    const int allOpens = opens;
    ASSERT_GE(allOpens, 5);  // the header, three results, the level window
    ASSERT_EQ(Rows().size(), 3u);

    const QString endedEarly = QStringLiteral("The run has ended before it stored anything; the file there now is "
                                              "left as it is.");
    const QString endedLater = QStringLiteral("The run has ended. Its results so far went into the file that had "
                                              "this name before; the file there now is left as it is.");
    const struct {
        const char* name;
        int open;
        QString told;
    } cases[] = {
        {"before the header is written", 1, endedEarly},
        {"before the first result is stored", 2, endedEarly},
        {"before the last result is stored", allOpens - 1, endedLater},
        {"before the level window is stored", allOpens, endedLater},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(file);
        home.dialogs().clear();
        locks.clear();
        opens = 0;
        replaceAt = c.open;
        G.print.note = QStringLiteral("Typed for run A");
        StartAndRun();
        ExpectEnded();
        EXPECT_EQ(opens, c.open);  // nothing opened after
        EXPECT_EQ(Messages().filter(QStringLiteral("Writing to")),
                  QStringList{QStringLiteral("EMC - Stepped|Writing to \"%1\" failed: another file has taken its "
                                             "place.\r")
                                  .arg(file) +
                              c.told});
        MeasurementFileReader r;
        ASSERT_TRUE(r.open(file));
        EXPECT_TRUE(r.rows().empty());
        QSqlQuery q(r.database());
        ASSERT_TRUE(q.exec(QStringLiteral("select headline, note, grafikmin from Settings")));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("RUN B"));
        EXPECT_TRUE(q.value(1).isNull());
        EXPECT_TRUE(q.value(2).isNull());
        EXPECT_FALSE(q.next());
        EXPECT_TRUE(r.limitLine(1).empty());
    }
}

// What the run's file is at an opening is told by the name naming the file
// the run placed and by that file's mark, read through the opening itself: a
// copy of the run's own file put at the name (a sync tool putting back its
// copy of this very file) carries the mark but is another file; another
// result copied over it in place is the same file to the file system, with
// another mark inside. Either, put there just before an opening, gets
// nothing of the run, which ends and says so.
TEST_F(EmcRun, ACopyPutAtTheNameOrCopiedOverTheRunsFileJustBeforeAnOpeningGetsNothingOfTheRun)
{
    AddTest();
    Online();
    int opens = 0;
    int replaceAt = 0;
    bool inPlace = false;
    QByteArray placed;
    const QString copy = home.file(QStringLiteral("run-copy.emc"));
    struct HookGoes {
        ~HookGoes() { BeforeRunFileOpens() = nullptr; }
    } hookGoes;
    BeforeRunFileOpens() = [&](const QString& path) {
        if (++opens != replaceAt || path != file)
            return;
        QFile::remove(copy);
        if (inPlace)
            PlaceOtherResult(copy);
        else
            ASSERT_TRUE(QFile::copy(file, copy));
        QFile from(copy);
        ASSERT_TRUE(from.open(QIODevice::ReadOnly));
        placed = from.readAll();
        from.close();
        if (inPlace) {
            QFile to(file);
            ASSERT_TRUE(to.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(to.write(placed), placed.size());
        } else {
            ASSERT_EQ(std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(file).constData()), 0);
        }
    };
    StartAndRun();
    ExpectEnded();
    const int allOpens = opens;
    ASSERT_GE(allOpens, 5);  // the header, three results, the level window

    const QString endedEarly = QStringLiteral("The run has ended before it stored anything; the file there now is "
                                              "left as it is.");
    const QString endedLater = QStringLiteral("The run has ended. Its results so far went into the file that had "
                                              "this name before; the file there now is left as it is.");
    const struct {
        const char* name;
        bool inPlace;
        int open;
        QString told;
    } cases[] = {
        {"a copy of its own file put at its name before the first result is stored", false, 2, endedEarly},
        {"a copy of its own file put at its name before the level window is stored", false, allOpens, endedLater},
        {"another result copied over it before the first result is stored", true, 2, endedEarly},
        {"another result copied over it before the last result is stored", true, allOpens - 1, endedLater},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(file);
        home.dialogs().clear();
        locks.clear();
        opens = 0;
        replaceAt = c.open;
        inPlace = c.inPlace;
        placed.clear();
        StartAndRun();
        ExpectEnded();
        ASSERT_FALSE(placed.isEmpty());
        EXPECT_EQ(opens, c.open);  // nothing opened after
        EXPECT_EQ(Messages().filter(QStringLiteral("Writing to")),
                  QStringList{QStringLiteral("EMC - Stepped|Writing to \"%1\" failed: another file has taken its "
                                             "place.\r")
                                  .arg(file) +
                              c.told});
        // The result shown is the run's, which is no longer there.
        QString lost;
        ReadShownResult(&lost);
        EXPECT_EQ(lost, QStringLiteral("it has been replaced: load it again"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll() == placed);  // not a byte of the run written into it
    }
}
