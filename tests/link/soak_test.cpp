// A bounded, reproducible soak of the link against the simulator: a fixed
// random sequence of injected faults, each followed by one link action, with
// the link's invariants checked after every step.
#include "SimFixture.h"

#include "core/BusyFlag.h"
#include "core/Startup.h"
#include "link/Commands.h"
#include "link/Connection.h"
#include "link/Serial.h"
#include "link/Sweeps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <sstream>

namespace {

// The level of a raw sample as the analyzer's description gives it: 2.5 level
// units per dB of reference level plus attenuation, and dB/div tenths of a
// level unit per step away from 227, cut toward zero.
int16_t LevelOfRaw(int raw, const rk720sim::State& s)
{
    return int16_t(std::trunc(2.5 * (s.refLevelDbm + s.attenuatorDb) + (raw - 227) * s.dbPerDiv / 10.0));
}

enum class Fault {
    None, WrongEcho, Garbage, Checksum, Checksum3, PrintKey, LocalKey, StrayRd,  // quick
    NoEcho, NoRd, NoReply, Silent, LostBlockByte,                               // wait out a time-out
};
constexpr int QuickFaults = 8;
constexpr int AllFaults = 13;

const char* FaultName(Fault f)
{
    static const char* names[] = {"none", "wrong echo", "garbage for RD", "checksum",
                                  "checksum x3", "PR key", "LO key", "stray RD",
                                  "no echo", "no RD", "no reply", "silent", "lost block byte"};
    return names[int(f)];
}

enum class Action {
    Connect, QueryAll, SendAll, ReadSweeps, Command, Reset, Step, Disconnect,
};
constexpr int ActionCount = 8;

const char* ActionName(Action a)
{
    static const char* names[] = {"ConnectAnalyzer", "QueryAllSettings", "SendAllSettings",
                                  "ReadSweeps", "command", "ResetToOverview",
                                  "step measurement", "DisconnectAnalyzer"};
    return names[int(a)];
}

using Traces = std::array<TraceArray, 4>;

Traces Snapshot()
{
    const auto& t = G.traces;
    return {t.sampleTrace, t.memoryTrace, t.averageTrace, t.maxholdTrace};
}

}  // namespace

class LinkSoak : public SimLink {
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

    void Inject(Fault f, std::mt19937& rng)
    {
        switch (f) {
        case Fault::None: break;
        case Fault::WrongEcho:
            sim->setEchoFault(rk720sim::EchoFault::WrongEcho, 1, int(rng() % 4));
            break;
        case Fault::NoEcho:
            sim->setEchoFault(rk720sim::EchoFault::NoEcho, 1, int(rng() % 4));
            break;
        case Fault::Garbage: sim->setGarbageInsteadOfRd(1 + int(rng() % 3)); break;
        case Fault::Checksum: sim->setChecksumFaults(1); break;
        case Fault::Checksum3: sim->setChecksumFaults(3); break;
        case Fault::NoRd: sim->setSuppressRd(1); break;
        case Fault::NoReply: sim->setSuppressReplies(1); break;
        case Fault::Silent: sim->setSilent(true); break;
        case Fault::LostBlockByte: sim->setBlockByteLoss(1, rng() % rk720sim::kBlockWithChecksumBytes); break;
        case Fault::PrintKey:
        case Fault::LocalKey:
        case Fault::StrayRd:
            // The bytes wait at the port before the action starts.
            SendUnsolicited(f == Fault::PrintKey ? "PR" : f == Fault::LocalKey ? "LO" : "RD\r");
            break;
        }
    }

    void ClearFaults()
    {
        sim->setEchoFault(rk720sim::EchoFault::None);
        sim->setGarbageInsteadOfRd(0);
        sim->setChecksumFaults(0);
        sim->setSuppressRd(0);
        sim->setSuppressReplies(0);
        sim->setSilent(false);
        sim->setBlockByteLoss(0);
    }

    void RunCommand(std::mt19937& rng)
    {
        switch (rng() % 12) {
        case 0: G.analyzer.centerfreq = float(rng() % 1200) - 50.0f; SetCenterFreq(); break;
        case 1: G.analyzer.span = int16_t(rng() % 2 ? 1000 : 100); SetSpan(); break;
        case 2: G.analyzer.reflevel = -float(rng() % 60); SetRefLevel(); break;
        case 3: G.analyzer.attenuator = float(10 * (rng() % 4)); SetAttenuator(); break;
        case 4: QueryCenterFreq(); break;
        case 5: QuerySpan(); break;
        case 6: QueryDbPerDiv(); break;
        case 7: QueryRefLevel(); break;
        case 8: SetCalculationOn(); break;
        case 9: G.analyzer.tgon = uint8_t(rng() % 2); SetTrackingGenerator(); break;
        case 10: SetBandwidth120(); break;
        default: QueryAttenuator(); break;
        }
    }

    // Runs the action; true when it is one of the two documented cases that
    // leave the hourglass for their caller.
    bool Run(Action a, std::mt19937& rng)
    {
        switch (a) {
        case Action::Connect: ConnectAnalyzer(); break;
        case Action::QueryAll: QueryAllSettings(); break;
        case Action::SendAll: SendAllSettings(); break;
        case Action::ReadSweeps: ReadSweeps(); break;
        case Action::Command: RunCommand(rng); break;
        case Action::Reset: ResetToOverview(); break;
        case Action::Step:
            SetupStepMeasurement();
            StartStepSweep();
            ReadStepSweep();
            return true;
        case Action::Disconnect: DisconnectAnalyzer(); break;
        }
        return false;
    }
};

TEST_F(LinkSoak, FaultsLeaveTheLinkConsistent)
{
    // Another seed can be tried with RK720N_SOAK_SEED; the default is fixed.
    const unsigned seed = qEnvironmentVariableIsSet("RK720N_SOAK_SEED")
        ? qEnvironmentVariableIntValue("RK720N_SOAK_SEED") : 20261214u;
    std::mt19937 rng(seed);
    // Short by default; a longer soak when its length is given (RK720N_SOAK_STEPS).
    const int Iterations = qEnvironmentVariableIsSet("RK720N_SOAK_STEPS")
        ? std::max(1, qEnvironmentVariableIntValue("RK720N_SOAK_STEPS")) : 150;
    // Faults that wait out a time-out and full connections (a fixed pause at
    // the new rate) cost about a second each: their number is bounded.
    int slowBudget = std::max(3, Iterations / 30), connectBudget = std::max(1, Iterations / 100);
    int reads = 0, failures = 0;

    for (int step = 0; step < Iterations; ++step) {
        auto action = Action(rng() % ActionCount);
        auto fault = Fault(rng() % 2 ? 0 : rng() % AllFaults);
        if (action == Action::Connect && connectBudget-- <= 0)
            action = Action::QueryAll;
        // A failed identification tries every rate: only quick faults there.
        if (int(fault) >= QuickFaults && (action == Action::Connect || slowBudget-- <= 0))
            fault = Fault::None;

        std::ostringstream where;
        where << "step " << step << ": " << ActionName(action) << " with " << FaultName(fault);
        SCOPED_TRACE(where.str());

        const Traces before = Snapshot();
        const int boxesBefore = int(Messages().size());
        const size_t blocksBefore = sim->blocksSent();

        Inject(fault, rng);
        const bool keepsHourglass = Run(action, rng);
        ClearFaults();

        EXPECT_EQ(G.ui.linkBusy, 0);
        if (!keepsHourglass) {
            EXPECT_EQ(G.ui.busy, 0);
        }
        EXPECT_TRUE(G.link.linkOnline == 0 || G.link.linkOnline == 1) << G.link.linkOnline;
        EXPECT_TRUE(G.scale.grafikmin <= G.scale.grafikmax
                    || (G.scale.grafikmin == 1000 && G.scale.grafikmax == -1000))
            << G.scale.grafikmin << " " << G.scale.grafikmax;
        EXPECT_LE(int(Messages().size()) - boxesBefore, 1) << Messages().join('\n').toStdString();

        failures += int(Messages().size()) - boxesBefore;
        const Traces after = Snapshot();
        if (after != before) {
            ++reads;
            // Only a read that took a block fills a trace; a block short of
            // a byte or with a bad checksum three times is a glitch that the
            // read makes good by reading the block again.
            EXPECT_TRUE(action == Action::ReadSweeps);
            EXPECT_GT(sim->blocksSent(), blocksBefore);
            EXPECT_NE(fault, Fault::Silent);
            // The trace holds the last block, converted with the analyzer's levels.
            const auto block = sim->lastBlock();
            const auto s = sim->state();
            for (int i : {1, 500, 1001, 2001})
                EXPECT_EQ(after[0][size_t(i)], LevelOfRaw(block[size_t(i - 1)], s)) << i;
        }
        if (::testing::Test::HasFailure())
            break;

        // Back to a working link for the next step, without the connection's pause.
        ClearBusy();
        if (G.link.linkOnline != 1) {
            G.link.serialErrorFlag = 0;
            if (!LinkPortOpen()) {
                ASSERT_TRUE(LinkPortOpenAt(G.link.comPort, G.link.baudRate));
            }
            G.link.linkOnline = 1;
        }
    }
    // The sequence really read traces and really failed.
    // The soak met what it is for: reads, and failures that were reported.
    EXPECT_GE(reads, Iterations / 30) << "reads";
    EXPECT_GE(failures, Iterations / 60) << "failures";
}
