// Sweep blocks from the analyzer: request, checksum retry, time-outs, the
// readers and the self-sent block of step mode.
#include "SimFixture.h"

#include "core/Hooks.h"
#include "core/Startup.h"
#include "link/Commands.h"
#include "link/Protocol.h"
#include "link/Serial.h"
#include "link/Sweeps.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <QThread>
#include <QTimer>
#include <cmath>
#include <functional>

namespace {

bool AllZero(const TraceArray& a)
{
    for (int i = 1; i <= SweepPoints; ++i)
        if (a[size_t(i)] != 0)
            return false;
    return true;
}

}  // namespace

class SimSweep : public SimLink {
protected:
    void SetUp() override
    {
        SimLink::SetUp();
        EraseTraces();
        StartSim();
        OpenOnline();
        G.view = ViewFlags{};
        G.view.viewsample = 1;
    }
    // The level of byte i of the last block at reference -30 dBm, 10 dB
    // attenuation and 10 dB/div: 2.5 x (-30 + 10) + (raw - 227) x 10 / 10,
    // that is raw - 277 level units.
    int16_t Expected(int i)
    {
        const auto block = sim->lastBlock();
        return int16_t(int(block[size_t(i - 1)]) - 277);
    }
};

TEST_F(SimSweep, ReadSweepsConvertsTheSampleTrace)
{
    ReadSweeps();
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
    EXPECT_EQ(Count("#bm1"), 1);
    EXPECT_EQ(Count("#vm0"), 4);  // selection, display mode, and the read-back's two
    for (int i : {1, 200, 1000, 2001})
        EXPECT_EQ(G.traces.sampleTrace[size_t(i)], Expected(i)) << i;
    EXPECT_FLOAT_EQ(G.scale.startfreq, 0.0f);
    EXPECT_FLOAT_EQ(G.scale.stopfreq, 1000.0f);
    EXPECT_TRUE(G.traces.sampleTime.isValid());
    EXPECT_EQ(G.ui.redrawRequest, 1);
    EXPECT_EQ(G.ui.busy, 0);
    EXPECT_LT(G.scale.grafikmin, G.scale.grafikmax);
    EXPECT_EQ(timer4, 1);
}

TEST_F(SimSweep, GarbledReadBackBeforeABlockIsAReadErrorAndNothingIsConverted)
{
    // Taken as 0, "zz" for the reference level would put every level 30 dB
    // too high, "xx" for the attenuation 10 dB too low.
    struct Case {
        const char* query;
        const char* reply;
    } cases[] = {{"#rl", "zz"}, {"#at", "xx"}, {"#rl", "rl"}, {"#at", "-30.0"}, {"#rl", "at10"}};
    for (const Case& c : cases) {
        home.dialogs().clear();
        OpenOnline();
        sim->clearLog();
        G.analyzer.reflevel = -30;
        G.analyzer.attenuator = 10;
        G.traces.sampleTrace.fill(0);
        sim->setReplyOverride(c.query, c.reply);
        ReadSweeps();
        sim->clearReplyOverride(c.query);
        EXPECT_EQ(Messages(), QStringList{Box(QStringLiteral(" Data read error ( %1 )").arg(c.query))})
            << c.query << " " << c.reply;
        EXPECT_EQ(Count("#bm1"), 0) << c.reply;
        EXPECT_TRUE(AllZero(G.traces.sampleTrace)) << c.reply;
        EXPECT_FLOAT_EQ(G.analyzer.reflevel, -30.0f) << c.reply;
        EXPECT_FLOAT_EQ(G.analyzer.attenuator, 10.0f) << c.reply;
        EXPECT_EQ(G.link.linkOnline, 0) << c.reply;
    }
}

TEST_F(SimSweep, ShownTracesAreReadInOrder)
{
    G.view.viewaverage = 1;
    G.view.viewmaxhold = 1;
    G.view.viewb = 1;
    G.view.viewab = 1;
    G.analyzer.calc = 0;  // no average and no max hold without signal processing
    ReadSweeps();
    std::vector<std::string> selections;
    for (const auto& c : Commands())
        if (c.rfind("#vm", 0) == 0 || c == "#bm1")
            selections.push_back(c);
    ASSERT_GE(selections.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(selections.begin(), selections.begin() + 6),
              (std::vector<std::string>{"#vm0", "#bm1", "#vm1", "#bm1", "#vm2", "#bm1"}));
    EXPECT_TRUE(AllZero(G.traces.averageTrace));
    EXPECT_FALSE(AllZero(G.traces.memoryTrace));
}

TEST_F(SimSweep, BadChecksumRepeatsTheWholeExchange)
{
    sim->setChecksumFaults(2);
    ReadSweeps();
    EXPECT_TRUE(Messages().isEmpty());
    EXPECT_EQ(Count("#bm1"), 3);
    EXPECT_EQ(G.traces.sampleTrace[1000], Expected(1000));
}

// A block or a reply that the line spoiled is read again, and nothing is
// told, for as long as the part of the read comes whole within the
// lasting-fault bound; only a part that has not come whole for the bound,
// a reply the analyzer repeats to the letter or a silent analyzer is told,
// once, and nothing of that read is kept.
TEST_F(SimSweep, AGlitchIsReadAgainAndOnlyALastingFaultIsTold)
{
    constexpr int BoundMs = 3000;
    G.service.lastingFaultMs = BoundMs;
    const QString corrupts = QStringLiteral("\rThe line to the analyzer corrupts data: the analyzer answers, "
                                            "but this part of the read has not come whole for 3 seconds.");
    const QString checksum = QStringLiteral("checksum");  // the text of the last bad block
    QTimer mended;  // the line mends itself meanwhile
    mended.setSingleShot(true);
    QObject::connect(&mended, &QTimer::timeout, [this] { sim->setChecksumFaults(0); });
    constexpr int Many = 1000000;
    const struct Case {
        const char* what;
        std::function<void()> fault;
        int blocks;    // "#bm1" heard; -1: more than three attempts' worth
        QString told;  // empty: read and converted, nothing told
    } cases[] = {
        {"a block short of a byte", [&] { sim->setBlockByteLoss(1); }, 2, {}},
        {"a noise byte in the centre", [&] { sim->setReplyNoise(1, "\xb7", "#cf", 4); }, 1, {}},
        {"one request's three bad checksums", [&] { sim->setChecksumFaults(3); }, 4, {}},
        // Spoiled for a third of the bound, then whole; and spoiled well
        // beyond it (a bound that does not hold reads it whole then).
        {"bad checksums well within the bound",
         [&] {
             sim->setChecksumFaults(Many);
             mended.start(BoundMs / 3);
         },
         -1, {}},
        {"bad checksums for longer than the bound",
         [&] {
             sim->setChecksumFaults(Many);
             mended.start(4 * BoundMs);
         },
         -1, checksum + corrupts},
        {"a refused reply the analyzer repeats", [&] { sim->setReplyOverride("#at", "at15"); }, 0,
         QStringLiteral(" Data read error ( #at )")},
        // Silent right after a read: heard a moment before, it is still not asked twice.
        {"a silent analyzer",
         [&] {
             ReadSweeps();
             EraseTraces();
             G.traces.sampleTime = {};
             sim->clearLog();
             sim->setSilent(true);
         },
         0, QStringLiteral(" Data send error ( #vm0 )")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenOnline();
        home.dialogs().clear();
        autoChecked = -1;
        EraseTraces();
        G.traces.sampleTime = {};
        sim->clearLog();
        c.fault();
        QElapsedTimer took;
        took.start();
        ReadSweeps();
        const qint64 tookMs = took.elapsed();
        mended.stop();
        // A silent analyzer gets one time-out and the short second wait of the
        // same byte, and no second attempt.
        if (std::string(c.what) == "a silent analyzer") {
            EXPECT_EQ(sim->received(), "##");
        }
        sim->clearReplyOverride("#at");
        sim->setSilent(false);
        sim->setChecksumFaults(0);
        if (c.blocks >= 0)
            EXPECT_EQ(Count("#bm1"), c.blocks);
        else
            EXPECT_GT(Count("#bm1"), 3 * 3);
        if (c.told.isEmpty()) {
            EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
            EXPECT_EQ(G.link.linkOnline, 1);
            EXPECT_FALSE(G.traces.readFailed);
            EXPECT_FLOAT_EQ(G.analyzer.centerfreq, 500.0f);  // "cf05\xb70.000" is not 5 MHz
            for (int i : {1, 1000, 2001})
                EXPECT_EQ(G.traces.sampleTrace[size_t(i)], Expected(i)) << i;
            continue;
        }
        QString told = c.told;
        if (told.startsWith(checksum)) {
            const auto block = sim->lastBlock();
            int32_t sum = 0;
            for (int i = 0; i < proto::BlockSamples; ++i)
                sum += block[size_t(i)];
            told.replace(checksum, proto::ChecksumErrorText(sum + 1, sum));
            // Told once the bound has passed, after the attempt under way then.
            EXPECT_GE(tookMs, BoundMs);
            EXPECT_LT(tookMs, BoundMs + 2000);
        }
        EXPECT_EQ(Messages(), QStringList{Box(told)});
        EXPECT_EQ(G.link.linkOnline, 0);
        EXPECT_EQ(autoChecked, 0);
        EXPECT_TRUE(G.traces.readFailed);
        EXPECT_TRUE(AllZero(G.traces.sampleTrace));
        EXPECT_FALSE(G.traces.sampleTime.isValid());
        EXPECT_EQ(G.scale.grafikmin, 1000);
        EXPECT_EQ(G.ui.busy, 0);
    }
}

TEST_F(SimSweep, LostEchoOfTheRequestIsReportedOnce)
{
    sim->setEchoFault(rk720sim::EchoFault::NoEcho, 3, 4);  // the CR of "#bm1" only
    ReadSweep();
    EXPECT_EQ(Messages(), QStringList{Box(" Sample read error (#bm1)")});
    EXPECT_TRUE(AllZero(G.traces.sampleTrace));
    EXPECT_EQ(G.link.linkOnline, 0);
}

// Every byte of a block has the whole time-out: an analyzer on a line that
// delivers in bursts, pausing within the time-out inside a block, is read
// whole; so is a block whose pause the window's events outlast (a dialog
// held open), since only the time spent waiting on the port counts. A block
// that stops is told after one time-out. At 4800 baud, the slowest rate
// offered, the block is read whole too.
TEST_F(SimSweep, EveryByteOfABlockHasTheWholeTimeOut)
{
    using std::chrono::milliseconds;
    const struct Case {
        const char* what;
        int timeout;      // s
        int pauseMs;      // the analyzer's pause after 1,000 bytes; -1: the block stops there
        int eventsHoldMs; // the window's events hold the thread this long inside the pause
    } cases[] = {
        {"a pause of 0.3 s", 1, 300, 0},
        {"a pause of 0.9 s with a 1 s time-out", 1, 900, 0},
        // What came while the events ran is read before the time-out is judged.
        {"a pause of 0.5 s outlasted by 1.5 s of events", 1, 500, 1500},
        // Only the time spent waiting on the port counts: 1.2 s of the 1.6 s
        // pause ran the window's events, well under 1 s waited on the port.
        {"a pause of 1.6 s, 1.2 s of it in events, with a 1 s time-out", 1, 1600, 1200},
        {"a block that stops", 1, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        home.dialogs().clear();
        OpenOnline();
        sim->clearLog();
        G.service.serialTimeout = uint8_t(c.timeout);
        if (c.pauseMs >= 0)
            sim->setBlockPause(milliseconds(c.pauseMs), 1000, 1);
        else
            sim->setShortBlock(true, 1000);
        QTimer events;
        events.setSingleShot(true);
        QObject::connect(&events, &QTimer::timeout, [&] { QThread::msleep(ulong(c.eventsHoldMs)); });
        if (c.eventsHoldMs > 0) {
            // Once the first 1,000 bytes are there: inside the analyzer's pause.
            sim->setCommandObserver([&](const std::string& command) {
                if (command == "#bm1")
                    QMetaObject::invokeMethod(&events, [&events] { events.start(100); }, Qt::QueuedConnection);
            });
        }
        QElapsedTimer took;
        took.start();
        ReadSweep();
        const qint64 tookMs = took.elapsed();
        sim->setCommandObserver({});
        sim->setShortBlock(false);
        sim->setBlockPause(milliseconds(0), 0);
        if (c.pauseMs < 0) {
            EXPECT_EQ(Messages(), QStringList{Box(" Sample read error (#bm1)")});
            EXPECT_GE(tookMs, c.timeout * 1000) << "the whole time-out";
            EXPECT_LT(tookMs, c.timeout * 1000 + 1500);
            continue;
        }
        EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
        EXPECT_GE(tookMs, std::max(c.pauseMs, c.eventsHoldMs));
        EXPECT_EQ(Count("#bm1"), 1);
        for (int i : {1, 1000, 2001})
            EXPECT_EQ(G.traces.sampleTrace[size_t(i)], Expected(i)) << i;
    }

    home.dialogs().clear();
    G.service.serialTimeout = 4;
    sim->setBaud(4800);
    G.link.baudRate = 4800;
    OpenOnline();
    sim->setPace(true);
    sim->clearLog();
    QElapsedTimer took;
    took.start();
    ReadSweep();
    EXPECT_GT(took.elapsed(), 4000) << "the block did not come at 4800 baud";
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
    EXPECT_EQ(Count("#bm1"), 1);
    for (int i : {1, 1000, 2001})
        EXPECT_EQ(G.traces.sampleTrace[size_t(i)], Expected(i)) << i;
}

// A block that stops for longer than the time-out (here it stops after
// 1,000 bytes, so that no rest of it can meet the next command) is a pause
// of an analyzer that talks, not its silence: the block is read again, and
// the answer to the next command keeps the whole time-out (here its echo
// comes 0.4 s late, within a 1 s time-out). An analyzer that says nothing at
// all to that command is silent: told after that one time-out and the short
// wait of the "#" sent again, not one time-out per attempt.
TEST_F(SimSweep, APauseInsideABlockIsNoSilence)
{
    using std::chrono::milliseconds;
    const struct Case {
        const char* what;
        bool silentAfter;  // the analyzer says nothing more after the pause
        int timeout;       // s
    } cases[] = {{"the next answer 0.4 s late", false, 1}, {"then silent", true, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        home.dialogs().clear();
        sim->setSilent(false);
        OpenOnline();
        sim->clearLog();
        G.service.serialTimeout = uint8_t(c.timeout);
        sim->setShortBlock(true, 1000);
        // Once the block has begun: the blocks after it are whole, and only
        // the command after the pause is answered late (or never).
        QTimer afterPause;
        afterPause.setSingleShot(true);
        QObject::connect(&afterPause, &QTimer::timeout, [&] {
            sim->setShortBlock(false);
            if (c.silentAfter)
                sim->setSilent(true);
            else
                sim->setEchoDelay(milliseconds(400), 1);
        });
        sim->setCommandObserver([&](const std::string& command) {
            if (command == "#bm1")
                QMetaObject::invokeMethod(&afterPause, [&afterPause] { afterPause.start(0); }, Qt::QueuedConnection);
        });
        QElapsedTimer took;
        took.start();
        ReadSweeps();
        const qint64 tookMs = took.elapsed();
        sim->setCommandObserver({});
        sim->setShortBlock(false);
        sim->setEchoDelay(milliseconds(0));
        sim->setSilent(false);
        const std::string wire = sim->received();
        const std::size_t request = wire.find("#bm1\r");
        ASSERT_NE(request, std::string::npos);
        const std::string afterRequest = wire.substr(request + 5);
        if (c.silentAfter) {
            EXPECT_EQ(afterRequest, "##") << "one time-out, then the short wait of the \"#\" sent again";
            EXPECT_EQ(Messages().size(), 1) << Messages().join('\n').toStdString();
            EXPECT_EQ(G.link.linkOnline, 0);
            // The block's time-out, the drained line, the command's time-out
            // and the short wait: not a second whole time-out.
            EXPECT_GE(tookMs, 2 * c.timeout * 1000);
            EXPECT_LT(tookMs, 3 * c.timeout * 1000 - 500);
            continue;
        }
        EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
        EXPECT_EQ(G.link.linkOnline, 1);
        EXPECT_EQ(afterRequest.find("##"), std::string::npos) << "a command begun again: " << afterRequest;
        EXPECT_EQ(Count("#bm1"), 2) << "read again once";
        for (int i : {1, 1000, 2001})
            EXPECT_EQ(G.traces.sampleTrace[size_t(i)], Expected(i)) << i;
    }
}

// "Auto" unticked during a read of "Auto", or "RM" unticked, ends the read,
// but never the wait for the block the analyzer was asked for: a block that
// pauses within the time-out is read whole, one that stopped coming ends at
// its time-out, so that none of it meets the next command. Either way the
// read ends as stopped: nothing told, nothing asked again, the link kept.
// The window closed ends the wait at once: nothing is sent after it.
TEST_F(SimSweep, WhatEndsTheReadWaitsForTheBlockTheAnalyzerOwes)
{
    using std::chrono::milliseconds;
    enum class Block { Pauses, Stopped };
    const struct Case {
        const char* what;
        std::function<void()> end;
        bool autoRead;
        Block block;
        qint64 atLeastMs;  // from the last byte heard to the read's end
        qint64 belowMs;    // from the end to the read's end
    } cases[] = {
        {"\"Auto\" unticked in a 0.9 s pause of the block", [] { G.acq.autoRead = 0; }, true, Block::Pauses, 850, 1500},
        {"\"RM\" unticked in a 0.9 s pause of the block", [] { G.ui.lineWorkEnded = 1; }, false, Block::Pauses, 850,
         1500},
        {"\"Auto\" unticked, the block stopped coming", [] { G.acq.autoRead = 0; }, true, Block::Stopped, 950, 2500},
        {"\"RM\" unticked, the block stopped coming", [] { G.ui.lineWorkEnded = 1; }, false, Block::Stopped, 950, 2500},
        {"the window closed, the block stopped coming",
         [] {
             G.ui.windowClosing = 1;
             G.ui.lineWorkEnded = 1;
         },
         false, Block::Stopped, 0, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        home.dialogs().clear();
        OpenOnline();
        sim->clearLog();
        G.service.serialTimeout = 1;
        G.acq.autoRead = c.autoRead ? 1 : 0;
        if (c.block == Block::Pauses)
            sim->setBlockPause(milliseconds(900), 1000, 1);
        else
            sim->setShortBlock(true, 1000);
        QStringList captions;
        Hooks().setMainCaption = [&captions](const QString& shown) { captions << shown; };
        QElapsedTimer sinceEnd;
        qint64 quietAtEnd = 0;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            if (!sinceEnd.isValid() && Count("#bm1") == 1 && sim->sent().size() > 1000 && MsSinceLastByte() > 200) {
                quietAtEnd = MsSinceLastByte();
                sinceEnd.start();
                c.end();
            }
        });
        user.start(20);
        ReadSweeps();
        const qint64 took = sinceEnd.isValid() ? sinceEnd.elapsed() : -1;
        user.stop();
        sim->setShortBlock(false);
        sim->setBlockPause(milliseconds(0), 0);
        G.ui.windowClosing = 0;
        ASSERT_GE(took, 0) << "the read let no window event run";
        EXPECT_GE(quietAtEnd + took, c.atLeastMs) << "the wait was cut";
        EXPECT_LT(took, c.belowMs);
        EXPECT_EQ(Count("#bm1"), 1) << "asked again";
        EXPECT_TRUE(captions.isEmpty()) << "an attempt was shown: " << captions.join('\n').toStdString();
        EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
        EXPECT_EQ(G.traces.readFailed, c.block == Block::Stopped);
        if (c.block == Block::Pauses) {
            EXPECT_EQ(G.traces.sampleTrace[2001], Expected(2001)) << "the block read whole";
            EXPECT_EQ(G.link.linkOnline, 1);
        }
        // Over once the read has returned to the event loop.
        QCoreApplication::processEvents();
        EXPECT_EQ(G.ui.lineWorkEnded, 0) << "not over with the read";
        // Nothing of the block is left to meet the next command.
        sim->clearLog();
        G.link.serialCommand = "#vf";
        if (G.link.linkOnline == 1) {
            EXPECT_TRUE(SendQuery());
            EXPECT_EQ(Commands(), std::vector<std::string>{"#vf"});
        }
    }
}

// The silence of an analyzer ends with the first byte heard of it: one
// whose first echo of a read was lost (a whole time-out with nothing heard)
// and that then answers again may pause 0.5 s inside the block with a 1 s
// time-out, and the block is read whole at its first request.
TEST_F(SimSweep, AnAnalyzerHeardAgainHasTheWholeTimeOutAgain)
{
    using std::chrono::milliseconds;
    G.service.serialTimeout = 1;
    sim->clearLog();
    sim->setEchoFault(rk720sim::EchoFault::NoEcho, 1, 0);
    sim->setBlockPause(milliseconds(500), 1000, 1);
    QElapsedTimer took;
    took.start();
    ReadSweeps();
    EXPECT_GE(took.elapsed(), 1000 + 500) << "the lost echo's time-out and the pause";
    EXPECT_EQ(sim->received().substr(0, 2), "##") << "the first command was begun again";
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
    EXPECT_EQ(Count("#bm1"), 1) << "the block was asked for again";
    EXPECT_FALSE(AnalyzerSilent());
    for (int i : {1, 1000, 2001})
        EXPECT_EQ(G.traces.sampleTrace[size_t(i)], Expected(i)) << i;
}

TEST_F(SimSweep, OfflineReadersDoNothing)
{
    G.link.linkOnline = 0;
    ReadSweeps();
    ReadSweep();
    ReadStepSweep();
    EXPECT_EQ(sim->bytesReceived(), 0u);
    EXPECT_EQ(G.ui.busy, 0);
}

TEST_F(SimSweep, StepModeBlockWithCentreFromTheTrailer)
{
    G.analyzer.centerfreq = 433.92f;
    SetupStepMeasurement();
    ASSERT_TRUE(sim->state().stepMode);
    sim->clearLog();
    G.analyzer.centerfreq = 1.0f;
    StartStepSweep();
    ReadStepSweep();
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
    EXPECT_FLOAT_EQ(G.analyzer.centerfreq, 433.92f);
    EXPECT_EQ(G.display.displayFromFile, 1);
    const auto block = sim->lastBlock();
    EXPECT_EQ(G.traces.rawTrace[1], block[0]);  // raw, not converted
    EXPECT_EQ(G.traces.rawTrace[2001], block[2000]);
    EXPECT_EQ(InBufferCount(), 0);  // nothing of the block left before "RD"

    // "RD" missing, then a garbage line in its place.
    sim->setSuppressRd(1);
    OpenOnline();
    StartStepSweep();
    ReadStepSweep();
    EXPECT_EQ(Messages(), QStringList{Box(" Data read error ( #ss1 )")});

    home.dialogs().clear();
    OpenOnline();
    sim->setGarbageInsteadOfRd(1);
    StartStepSweep();
    ReadStepSweep();
    EXPECT_EQ(Messages(), QStringList{Box("Wait for RD")});
}

// The centre in a step block's trailer is not covered by the checksum: one
// the analyzer cannot tune to, or with anything but blanks around its
// number (a noise byte, letters), is a read error and no step frequency.
TEST_F(SimSweep, StepBlockCentreBeyondTheModelIsAReadError)
{
    SetupStepMeasurement();
    ASSERT_TRUE(sim->state().stepMode);
    const struct {
        const char* trailer;
        float centre;  // NAN: a read error, the centre kept
    } cases[] = {{" 500.000", 500.0f}, {"1050.000", 1050.0f}, {"1050.500", NAN},
                 {"1e39", NAN},        {"-001.000", NAN},     {"abcdefgh", NAN},
                 {"500.0   ", 500.0f}, {" 5\xb7" "0.000", NAN},  {" 500.00\xb7", NAN},
                 {"  50 .00", NAN}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trailer);
        home.dialogs().clear();
        OpenOnline();
        sim->setTrailerCentre(c.trailer);
        G.analyzer.centerfreq = 77.0f;
        StartStepSweep();
        ReadStepSweep();
        if (std::isnan(c.centre)) {
            EXPECT_EQ(Messages(), QStringList{Box(" Data read error ( #ss1 )")});
            EXPECT_FLOAT_EQ(G.analyzer.centerfreq, 77.0f);
            EXPECT_EQ(G.link.linkOnline, 0);
        } else {
            EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
            EXPECT_FLOAT_EQ(G.analyzer.centerfreq, c.centre);
        }
    }
    sim->setTrailerCentre("");
}

TEST_F(SimSweep, StepModeChecksumAndMissingBlock)
{
    SetupStepMeasurement();
    sim->setChecksumFaults(1);
    StartStepSweep();
    ReadStepSweep();
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_TRUE(Messages()[0].startsWith(Box(" Sample read checksum error KV: ")));
    EXPECT_EQ(caption, Messages()[0].mid(QStringLiteral("Serial - Error|").size()));

    home.dialogs().clear();
    OpenOnline();
    sim->setShortBlock(true);
    StartStepSweep();
    ReadStepSweep();
    EXPECT_EQ(Messages(), QStringList{Box("Read Data")});
}
