// Drives the simulator through a plain POSIX descriptor on its pty slave, the
// way a serial client would: one byte, wait for its echo, the next byte.
#include "rk720sim/simulator.h"

#include <gtest/gtest.h>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using rk720sim::Config;
using rk720sim::EchoFault;
using rk720sim::Simulator;

namespace {

speed_t speedOf(int baud) {
    switch (baud) {
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    default: return B115200;
    }
}

// The client side of the line.
class Line {
public:
    Line(const std::string& path, int baud) {
        fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd_ >= 0) setBaud(baud);
    }
    ~Line() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }

    void setBaud(int baud) {
        termios t{};
        tcgetattr(fd_, &t);
        cfmakeraw(&t);
        cfsetispeed(&t, speedOf(baud));
        cfsetospeed(&t, speedOf(baud));
        tcsetattr(fd_, TCSANOW, &t);
    }

    void write(const std::string& bytes) {
        ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Long enough for any answer; a byte that does not come counts as silence.
    std::optional<unsigned char> readByte(std::chrono::milliseconds wait = 2000ms) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0 || !(p.revents & POLLIN))
            return std::nullopt;
        unsigned char c;
        if (::read(fd_, &c, 1) != 1) return std::nullopt;
        return c;
    }

    bool silent() { return !readByte(300ms).has_value(); }

    // 0 when the byte went out, else the error of the write.
    int tryWrite(char c) {
        return ::write(fd_, &c, 1) == 1 ? 0 : errno;
    }

    // The error a write meets once the device has hung up: the system may
    // take a moment after the hang-up is seen before writes fail too, so
    // writes are tried for up to a second; 0 when every one went out.
    int writeError() {
        const auto until = std::chrono::steady_clock::now() + 1s;
        for (;;) {
            if (const int error = tryWrite('#')) return error;
            if (std::chrono::steady_clock::now() >= until) return 0;
            std::this_thread::sleep_for(10ms);
        }
    }

    std::string read(std::size_t n) {
        std::string s;
        while (s.size() < n) {
            auto c = readByte();
            if (!c) break;
            s += static_cast<char>(*c);
        }
        return s;
    }

    // Sends each byte after the echo of the previous one; returns the echoes.
    std::string sendEchoed(const std::string& bytes) {
        std::string echoes;
        for (char c : bytes) {
            write(std::string(1, c));
            auto e = readByte();
            if (!e) break;
            echoes += static_cast<char>(*e);
        }
        return echoes;
    }

    // A line without its CR; nullopt when no CR came.
    std::optional<std::string> readLine() {
        std::string s;
        for (;;) {
            auto c = readByte();
            if (!c) return std::nullopt;
            if (*c == '\r') return s;
            s += static_cast<char>(*c);
        }
    }

    // Command with echo check and CR, then its reply line.
    std::optional<std::string> transact(const std::string& cmd) {
        const std::string framed = cmd + "\r";
        if (sendEchoed(framed) != framed) return std::nullopt;
        return readLine();
    }

private:
    int fd_ = -1;
};

class SimTest : public ::testing::Test {
protected:
    void startWith(Config config) {
        sim = std::make_unique<Simulator>(std::move(config));
        std::string error;
        ASSERT_TRUE(sim->start(&error)) << error;
        line = std::make_unique<Line>(sim->devicePath(), 19200);
        ASSERT_TRUE(line->ok());
    }
    void SetUp() override { startWith(Config{}); }

    std::unique_ptr<Simulator> sim;
    std::unique_ptr<Line> line;
};

std::uint32_t sampleSum(const std::string& block) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < rk720sim::kSamples; ++i) sum += static_cast<unsigned char>(block[i]);
    return sum;
}

std::uint32_t checksumOf(const std::string& block) {
    auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(block[i])); };
    return b(2044) << 16 | b(2045) << 8 | b(2046);
}

// Level of sample i (1-based) as the client converts it, and its frequency.
double levelOf(const std::string& block, std::size_t i, const rk720sim::State& s) {
    return rk720sim::levelFromRaw(static_cast<unsigned char>(block[i - 1]), s.refLevelDbm,
                                  s.attenuatorDb, s.dbPerDiv);
}
double freqOf(std::size_t i, const rk720sim::State& s) {
    return s.centerMHz - s.spanMHz / 2.0 + s.spanMHz / 2001.0 * static_cast<double>(i);
}

}  // namespace

TEST_F(SimTest, EchoesEachByteAtOnceAndAcknowledgesWithRd) {
    for (char c : std::string("#kl1\r")) {
        line->write(std::string(1, c));
        EXPECT_EQ(line->readByte(), static_cast<unsigned char>(c));
        // Nothing but the echo until the command is complete.
        if (c != '\r') {
            EXPECT_TRUE(line->silent());
        }
    }
    EXPECT_EQ(line->read(3), "RD\r");
    EXPECT_TRUE(line->silent());
    EXPECT_EQ(sim->commands(), std::vector<std::string>{"#kl1"});
    EXPECT_TRUE(sim->state().remote);
    EXPECT_EQ(sim->received(), "#kl1\r");
    EXPECT_EQ(sim->sent(), "#kl1\rRD\r");
}

struct RoundTrip {
    const char* setting;
    const char* query;
    const char* reply;
};

TEST_F(SimTest, SettingsAreAcknowledgedAndReadBack) {
    const RoundTrip rows[] = {
        {nullptr, "#cf", "cf0500.000"},        {"#cf0750.250", "#cf", "cf0750.250"},
        {"#cf0000.150", "#cf", "cf0000.150"},  {nullptr, "#sp", "sp1000"},
        {"#sp0", "#sp", "sp0"},                {"#sp200", "#sp", "sp200"},
        {nullptr, "#rl", "rl-30.0"},           {"#rl+05.0", "#rl", "rl05.0"},
        {"#rl-05.5", "#rl", "rl-05.5"},        {"#rl+00.0", "#rl", "rl00.0"},
        {nullptr, "#at", "at10"},              {"#at20", "#at", "at20"},
        {"#at2.5", "#at", "at2.5"},            {nullptr, "#bw", "bw1000"},
        {"#bw120", "#bw", "bw120"},            {"#bw9", "#bw", "bw9"},
        {"#vf1", "#vf", "vf1"},                {"#vm4", "#vm", "vm4"},
        {"#tg1", "#tg", "tg1"},                {nullptr, "#tl", "tl-50.0"},
        {"#tl-20.0", "#tl", "tl-20.0"},        {"#tl+03.0", "#tl", "tl03.0"},
        {"#dm1", "#dm", "dm1"},                {"#db5", "#db", "db5"},
        {nullptr, "#uc", "uc1"},  // span 200 MHz at 9 kHz is too fast to be calibrated
        {"#bw1000", "#uc", "uc0"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.query + std::string(" after ") + (r.setting ? r.setting : "nothing"));
        if (r.setting) {
            EXPECT_EQ(line->transact(r.setting), "RD");
        }
        EXPECT_EQ(line->transact(r.query), r.reply);
    }
    EXPECT_TRUE(sim->rejected().empty());
    const auto s = sim->state();
    EXPECT_DOUBLE_EQ(s.centerMHz, 0.15);
    EXPECT_EQ(s.spanMHz, 200);
    EXPECT_EQ(s.dbPerDiv, 5);
}

TEST_F(SimTest, OtherSettingCommandsAreAcknowledged) {
    for (const char* cmd : {"#sa", "#sv3", "#rc3", "#es1", "#es0", "#dm0", "#kl0", "#tr-30.0", "#tr0"}) {
        SCOPED_TRACE(cmd);
        EXPECT_EQ(line->transact(cmd), "RD");
    }
    EXPECT_FALSE(sim->state().triggerArmed);
}

TEST_F(SimTest, MemoryRecallRestoresSettings) {
    EXPECT_EQ(line->transact("#cf0100.000"), "RD");
    EXPECT_EQ(line->transact("#sv2"), "RD");
    EXPECT_EQ(line->transact("#cf0900.000"), "RD");
    EXPECT_EQ(line->transact("#rc2"), "RD");
    EXPECT_EQ(line->transact("#cf"), "cf0100.000");
}

TEST_F(SimTest, MalformedOrUnknownCommandsGetNoReply) {
    const char* rows[] = {
        "#cf500.0",   "#cf0500.00", "#cf00500.000", "#cf-010.000", "#rl-30",   "#rl05.0",
        "#rl-30.00",  "#at10.0",    "#at-5",        "#bw100",      "#bw0120",  "#sp01000",
        "#sp-5",      "#vf2",       "#vm5",         "#db7",        "#br1200",  "#tr-30",
        "#tr+30.0",   "#bm0",       "#bm",          "#KV1",        "#sa1",     "#xx1",
        "kl1",        "#k",         "#cf0500,000",
    };
    for (const char* cmd : rows) {
        SCOPED_TRACE(cmd);
        const std::string framed = std::string(cmd) + "\r";
        EXPECT_EQ(line->sendEchoed(framed), framed);
        // The next command's echo is the very next byte: nothing was answered.
        EXPECT_EQ(line->transact("#kl1"), "RD");
    }
    EXPECT_EQ(sim->rejected().size(), std::size(rows));
    EXPECT_EQ(sim->state().rbwKHz, 1000);
    EXPECT_DOUBLE_EQ(sim->state().centerMHz, 500.0);
}

TEST_F(SimTest, LaxModeTakesAnyNumberButStillChecksValues) {
    Config c;
    c.strict = false;
    startWith(c);
    EXPECT_EQ(line->transact("#cf500.5"), "RD");
    EXPECT_EQ(line->transact("#rl-30"), "RD");
    EXPECT_EQ(line->transact("#cf"), "cf0500.500");
    line->sendEchoed("#bw100\r");
    EXPECT_EQ(line->transact("#kl1"), "RD");
    EXPECT_EQ(sim->rejected(), std::vector<std::string>{"#bw100"});
}

struct ModelRow {
    const char* model;
    const char* maxCentre;
    bool trackingGenerator;
};

TEST(SimModels, IdentifiesEachModel) {
    const ModelRow rows[] = {
        {"7321-4", "cf1050.000", false},
        {"7323-4", "cf1050.000", true},
        {"7340-3", "cf3050.000", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.model);
        Config c;
        c.model = r.model;
        c.firmware = "1.39";
        Simulator sim(c);
        ASSERT_TRUE(sim.start());
        Line line(sim.devicePath(), 19200);
        EXPECT_EQ(line.transact("#KV"), r.model);
        EXPECT_EQ(line.transact("#VN"), "1.39");
        EXPECT_EQ(line.transact("#cf9999.000"), "RD");
        EXPECT_EQ(line.transact("#cf"), r.maxCentre);
        // Tracking-generator commands exist only on the model that has one.
        if (r.trackingGenerator) {
            EXPECT_EQ(line.transact("#tg1"), "RD");
            EXPECT_EQ(line.transact("#tl"), "tl-50.0");
        } else {
            line.sendEchoed("#tg1\r");
            line.sendEchoed("#tl\r");
        }
        EXPECT_EQ(line.transact("#kl1"), "RD");
        EXPECT_EQ(sim.rejected().size(), r.trackingGenerator ? 0u : 2u);
    }
    Simulator bad(Config{"7330-1"});
    std::string error;
    EXPECT_FALSE(bad.start(&error));
    EXPECT_NE(error.find("7330-1"), std::string::npos);
}

TEST_F(SimTest, StaysSilentAtAnotherRateAndSwitchesWithBr) {
    EXPECT_EQ(sim->currentBaud(), 19200);
    line->setBaud(38400);
    EXPECT_EQ(sim->clientBaud(), 38400);
    line->write("#KV\r");
    EXPECT_TRUE(line->silent());
    EXPECT_TRUE(sim->commands().empty());
    EXPECT_EQ(sim->received(), "#KV\r");

    line->setBaud(19200);
    EXPECT_EQ(line->transact("#KV"), "7323-4");
    // Answered at the old rate, then the analyzer listens at the new one.
    EXPECT_EQ(line->transact("#br38400"), "RD");
    EXPECT_EQ(sim->currentBaud(), 38400);
    line->write("#");
    EXPECT_TRUE(line->silent());
    line->setBaud(38400);
    EXPECT_EQ(line->transact("#kl1"), "RD");

    // A test may also move the analyzer's rate itself.
    sim->setBaud(4800);
    line->write("#");
    EXPECT_TRUE(line->silent());
    line->setBaud(4800);
    EXPECT_EQ(line->transact("#VN"), "1.40");
}

TEST_F(SimTest, BaudZeroAcceptsAnyRate) {
    Config c;
    c.baud = 0;
    startWith(c);
    for (int baud : {4800, 9600, 19200, 38400, 115200}) {
        line->setBaud(baud);
        EXPECT_EQ(line->transact("#KV"), "7323-4") << baud;
    }
}

TEST_F(SimTest, SweepBlockIsConsistentWithTheSettings) {
    sim->setCarriers({{100.0, -40.0}, {750.0, -60.0}});
    sim->setNoiseFloor(-90.0);
    EXPECT_EQ(line->transact("#vm3"), "RD");  // average: little noise jitter
    EXPECT_EQ(line->sendEchoed("#bm1\r"), "#bm1\r");
    const std::string block = line->read(rk720sim::kBlockWithChecksumBytes);
    ASSERT_EQ(block.size(), 2048u);
    EXPECT_TRUE(line->silent());  // no "RD" after a requested block

    EXPECT_EQ(checksumOf(block), sampleSum(block));
    EXPECT_EQ(block[2047], '\r');
    EXPECT_EQ(block.substr(2001, 43), rk720sim::makeTrailer(sim->state()));
    EXPECT_EQ(block.substr(2001 + 17, 8), " 500.000");
    EXPECT_EQ(sim->lastBlock(), std::vector<std::uint8_t>(block.begin(), block.end()));

    const auto s = sim->state();
    double peak100 = -999, peak750 = -999, quiet = -999;
    for (std::size_t i = 1; i <= 2001; ++i) {
        const double f = freqOf(i, s), l = levelOf(block, i, s);
        if (std::abs(f - 100.0) < 1.0) peak100 = std::max(peak100, l);
        if (std::abs(f - 750.0) < 1.0) peak750 = std::max(peak750, l);
        if (std::abs(f - 300.0) < 5.0) quiet = std::max(quiet, l);
    }
    EXPECT_NEAR(peak100, -40.0, 1.5);
    EXPECT_NEAR(peak750, -60.0, 1.5);
    EXPECT_NEAR(quiet, -90.0, 3.0);

    // 10 dB more reference level moves every sample 25 counts down (10 dB/div).
    EXPECT_EQ(line->transact("#rl-20.0"), "RD");
    EXPECT_EQ(line->sendEchoed("#bm1\r"), "#bm1\r");
    const std::string lower = line->read(2048);
    const std::size_t at100 = static_cast<std::size_t>((100.0 - 0.0) / (1000.0 / 2001.0));
    EXPECT_NEAR(static_cast<unsigned char>(block[at100 - 1]) -
                    static_cast<unsigned char>(lower[at100 - 1]), 25, 1);
    EXPECT_EQ(lower.substr(2001 + 25, 18), " RL-20.0 AT10 DB10");
}

TEST_F(SimTest, ZeroSpanBlockShowsTheLevelAtTheCentre) {
    sim->setCarriers({{433.92, -50.0}});
    for (const char* cmd : {"#cf0433.920", "#sp0", "#bw120", "#vm4"}) EXPECT_EQ(line->transact(cmd), "RD");
    line->sendEchoed("#bm1\r");
    const std::string block = line->read(2048);
    ASSERT_EQ(block.size(), 2048u);
    const auto s = sim->state();
    for (std::size_t i : {1u, 1000u, 2001u}) EXPECT_NEAR(levelOf(block, i, s), -50.0, 1.0);
    EXPECT_EQ(block.substr(2001 + 17, 8), " 433.920");
}

TEST_F(SimTest, StepModeSendsBlockThenRd) {
    EXPECT_EQ(line->transact("#ss1"), "RD");  // outside step mode: no block
    EXPECT_EQ(line->transact("#cf1049.500"), "RD");
    EXPECT_EQ(line->transact("#sp0"), "RD");
    EXPECT_EQ(line->transact("#es1"), "RD");
    EXPECT_EQ(line->sendEchoed("#ss1\r"), "#ss1\r");
    const std::string block = line->read(2048);
    ASSERT_EQ(block.size(), 2048u);
    EXPECT_EQ(checksumOf(block), sampleSum(block));
    EXPECT_EQ(block.substr(2001 + 17, 8), "1049.500");
    EXPECT_EQ(line->readLine(), "RD");
    EXPECT_TRUE(line->silent());
    EXPECT_EQ(sim->blocksSent(), 1u);
}

TEST_F(SimTest, EchoFaults) {
    // No echo for the first byte once, then everything as usual.
    sim->setEchoFault(EchoFault::NoEcho, 1);
    line->write("#");
    EXPECT_TRUE(line->silent());
    EXPECT_EQ(line->transact("#kl1"), "RD");  // "#" restarts the command

    // A different byte at the third position, twice.
    sim->setEchoFault(EchoFault::WrongEcho, 2, 2);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::string echoes = line->sendEchoed("#cf");
        ASSERT_EQ(echoes.size(), 3u);
        EXPECT_EQ(echoes.substr(0, 2), "#c");
        EXPECT_NE(echoes[2], 'f');
    }
    EXPECT_EQ(line->transact("#cf"), "cf0500.000");

    // Only the CR of a command that begins "#bm1": "#vm0" before it is echoed whole.
    sim->setEchoFault(EchoFault::WrongEcho, 1, 4, "#bm1");
    EXPECT_EQ(line->sendEchoed("#vm0\r"), "#vm0\r");
    EXPECT_EQ(line->readLine(), "RD");
    const std::string echoes = line->sendEchoed("#bm1\r");
    ASSERT_EQ(echoes.size(), 5u);
    EXPECT_EQ(echoes.substr(0, 4), "#bm1");
    EXPECT_NE(echoes[4], '\r');
    line->read(2048);  // the block, asked for all the same
    EXPECT_EQ(line->sendEchoed("#bm1\r"), "#bm1\r");
    line->read(2048);

    // Until changed: every byte. The command is still heard and answered.
    sim->setEchoFault(EchoFault::NoEcho);
    line->write("#kl1\r");
    EXPECT_EQ(line->read(3), "RD\r");
    EXPECT_TRUE(line->silent());
    sim->setEchoFault(EchoFault::None);
    EXPECT_EQ(line->transact("#kl0"), "RD");
    // The command heard without echo was still carried out.
    EXPECT_EQ(sim->commands(),
              (std::vector<std::string>{"#kl1", "#cf", "#vm0", "#bm1", "#bm1", "#kl1", "#kl0"}));
}

TEST_F(SimTest, WithheldRdAndResendWithExtraCr) {
    sim->setSuppressRd(1);
    EXPECT_EQ(line->sendEchoed("#kl1\r"), "#kl1\r");
    EXPECT_TRUE(line->silent());
    // The client's second send carries two CRs: each CR is acknowledged.
    EXPECT_EQ(line->sendEchoed("#kl1\r"), "#kl1\r");
    EXPECT_EQ(line->read(3), "RD\r");
    EXPECT_EQ(line->sendEchoed("\r"), "\r");
    EXPECT_EQ(line->readLine(), "RD");
    EXPECT_EQ(sim->commands(), (std::vector<std::string>{"#kl1", "#kl1", ""}));

    sim->setSuppressRd(true);
    line->sendEchoed("#kl1\r");
    EXPECT_TRUE(line->silent());
    sim->setSuppressRd(false);
    EXPECT_EQ(line->transact("#kl1"), "RD");
}

TEST_F(SimTest, GarbageInsteadOfRd) {
    sim->setGarbageInsteadOfRd(2);
    EXPECT_EQ(line->transact("#kl1"), "XX");
    EXPECT_EQ(line->transact("#kl1"), "XX");
    EXPECT_EQ(line->transact("#kl1"), "RD");
    sim->setGarbageInsteadOfRd(-1, "R");
    EXPECT_EQ(line->transact("#kl1"), "R");
    EXPECT_EQ(line->transact("#KV"), "7323-4");  // queries are not touched
    // Only the settings of one command.
    sim->setGarbageInsteadOfRd(-1, "XX", "#cf");
    EXPECT_EQ(line->transact("#cf0100.000"), "XX");
    EXPECT_EQ(line->transact("#kl1"), "RD");
    EXPECT_EQ(line->transact(""), "RD");
}

TEST_F(SimTest, QueryReplyFaults) {
    sim->setSuppressReplies(1);
    line->sendEchoed("#KV\r");
    EXPECT_TRUE(line->silent());
    EXPECT_EQ(line->transact("#KV"), "7323-4");

    sim->setModelReply("7323-4 ");
    EXPECT_EQ(line->transact("#KV"), "7323-4 ");
    sim->setFirmwareReply("");
    EXPECT_EQ(line->transact("#VN"), "");
    sim->setReplyOverride("#db", "db300");
    EXPECT_EQ(line->transact("#db"), "db300");
    sim->clearReplyOverride("#KV");
    EXPECT_EQ(line->transact("#KV"), "7323-4");
    sim->setUncal(1);
    EXPECT_EQ(line->transact("#uc"), "uc1");
}

TEST_F(SimTest, ChecksumFaultsHitTheNextBlocksOnly) {
    sim->setChecksumFaults(2);
    for (int i = 0; i < 3; ++i) {
        line->sendEchoed("#bm1\r");
        const std::string block = line->read(2048);
        ASSERT_EQ(block.size(), 2048u);
        EXPECT_EQ(checksumOf(block), sampleSum(block) + (i < 2 ? 1 : 0)) << i;
    }
}

TEST_F(SimTest, ShortBlockStopsEarly) {
    sim->setShortBlock(true);
    line->sendEchoed("#bm1\r");
    EXPECT_EQ(line->read(2043).size(), 2043u);
    EXPECT_TRUE(line->silent());
    EXPECT_EQ(line->transact("#es1"), "RD");
    sim->setShortBlock(true, 100);
    line->sendEchoed("#ss1\r");
    EXPECT_EQ(line->read(100).size(), 100u);
    EXPECT_TRUE(line->silent());  // and no "RD" either
    sim->setShortBlock(false);
    line->sendEchoed("#ss1\r");
    EXPECT_EQ(line->read(2048).size(), 2048u);
    EXPECT_EQ(line->readLine(), "RD");
}

// Faults of the line itself: a noise byte in a reply, a byte lost from a
// block, bytes lost either way at a given rate (the same again from a seed).
TEST_F(SimTest, LineFaults) {
    sim->setReplyNoise(2, "\xb7", "#cf", 4);
    EXPECT_EQ(line->transact("#db"), "db10");  // another query is not hit
    EXPECT_EQ(line->transact("#cf"), "cf05\xb7" "00.000");
    EXPECT_EQ(line->transact("#cf"), "cf05\xb7" "00.000");
    EXPECT_EQ(line->transact("#cf"), "cf0500.000");
    sim->setReplyNoise(1, "x");  // any query, after the number
    EXPECT_EQ(line->transact("#rl"), "rl-30.0x");
    EXPECT_EQ(line->transact("#rl"), "rl-30.0");

    sim->setBlockByteLoss(1, 5);
    line->sendEchoed("#bm1\r");
    const std::string shorter = line->read(2047);
    EXPECT_TRUE(line->silent());
    const auto whole = sim->lastBlock();
    EXPECT_EQ(shorter, std::string(whole.begin(), whole.begin() + 5) + std::string(whole.begin() + 6, whole.end()));
    line->sendEchoed("#bm1\r");
    EXPECT_EQ(line->read(2048).size(), 2048u);

    // A line that delivers in bursts: the block stops after 1,000 bytes for
    // the pause, then the rest follows whole; the next block is whole at once.
    sim->setBlockPause(std::chrono::milliseconds(600), 1000, 1);
    line->sendEchoed("#bm1\r");
    EXPECT_EQ(line->read(1000).size(), 1000u);
    EXPECT_TRUE(line->silent());  // 300 ms of the pause
    const std::string rest = line->read(1048);
    EXPECT_EQ(rest.size(), 1048u);
    const auto paused = sim->lastBlock();
    EXPECT_EQ(rest, std::string(paused.begin() + 1000, paused.end()));
    line->sendEchoed("#bm1\r");
    EXPECT_EQ(line->read(2048).size(), 2048u);

    const auto lostIn = [&](unsigned seed) {
        sim->setLineLoss(100, seed);
        const std::size_t before = sim->bytesLost();
        line->write(std::string(1000, '\r'));  // bare CRs: each echoed and answered "RD"
        while (!line->silent()) {
        }
        return sim->bytesLost() - before;
    };
    const std::size_t first = lostIn(7);
    // 1000 bytes in, their echoes and "RD" lines out: about 1 in 100 of them lost.
    EXPECT_GT(first, 25u) << first;
    EXPECT_LT(first, 75u) << first;
    EXPECT_EQ(lostIn(7), first);
    sim->setLineLoss(0);
    EXPECT_EQ(line->transact("#KV"), "7323-4");
}

TEST_F(SimTest, SilentAnalyzerHearsButNeverAnswers) {
    sim->setSilent(true);
    line->write("#KV\r");
    EXPECT_TRUE(line->silent());
    sim->sendUnsolicited("PR");
    EXPECT_TRUE(line->silent());
    sim->setSilent(false);
    EXPECT_EQ(line->transact("#KV"), "7323-4");
    EXPECT_EQ(sim->received(), "#KV\r#KV\r");
}

TEST_F(SimTest, KeyMessagesAreSentAsTheyAre) {
    sim->pressPrintKey();
    EXPECT_EQ(line->read(2), "PR");
    EXPECT_EQ(line->transact("#kl1"), "RD");
    sim->pressLocalKey();
    EXPECT_EQ(line->read(2), "LO");
    EXPECT_TRUE(line->silent());
    EXPECT_FALSE(sim->state().remote);
    sim->sendUnsolicited("xPRy");
    EXPECT_EQ(line->read(4), "xPRy");
}

TEST_F(SimTest, TriggerAnswersRdAgainWhenFired) {
    EXPECT_FALSE(sim->fireTrigger());
    EXPECT_EQ(line->transact("#tr-30.0"), "RD");
    EXPECT_TRUE(sim->state().triggerArmed);
    EXPECT_DOUBLE_EQ(sim->state().triggerLevelDbm, -30.0);
    EXPECT_TRUE(line->silent());
    EXPECT_TRUE(sim->fireTrigger());
    EXPECT_EQ(line->readLine(), "RD");
    EXPECT_FALSE(sim->state().triggerArmed);
    EXPECT_FALSE(sim->fireTrigger());

    sim->setTriggerAnswer("RX!");
    EXPECT_EQ(line->transact("#tr-05.5"), "RD");
    EXPECT_TRUE(sim->fireTrigger());
    EXPECT_EQ(line->read(3), "RX!");

    sim->setTriggerAnswer("RD\r");
    sim->setTriggerAutoFire(50ms);
    EXPECT_EQ(line->transact("#tr-30.0"), "RD");
    EXPECT_EQ(line->readLine(), "RD");  // fired by itself

    sim->setTriggerAutoFire(-1ms);
    EXPECT_EQ(line->transact("#tr-30.0"), "RD");
    EXPECT_EQ(line->transact("#tr0"), "RD");
    EXPECT_FALSE(sim->fireTrigger());
}

// A name of its own, as a udev rule gives an adapter: the link leads to the
// pty while the simulator runs and goes with it.
TEST(SimLinkName, LinkLeadsToThePtyAndGoesWithIt) {
    Config c;
    c.linkPath = rk720sim::uniqueLinkPath();
    EXPECT_NE(c.linkPath, rk720sim::uniqueLinkPath());
    Simulator sim(c);
    ASSERT_TRUE(sim.start());
    EXPECT_EQ(sim.devicePath(), c.linkPath);
    char target[256] = {};
    ASSERT_GT(::readlink(c.linkPath.c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), sim.ptyPath());
    {
        Line line(sim.devicePath(), 19200);
        ASSERT_TRUE(line.ok());
        EXPECT_EQ(line.transact("#KV"), "7323-4");
    }
    sim.stop();
    struct stat st {};
    EXPECT_NE(::lstat(c.linkPath.c_str(), &st), 0);

    // A file of that name that is no link is left alone and the start fails.
    Config taken;
    taken.linkPath = rk720sim::uniqueLinkPath();
    const int fd = ::open(taken.linkPath.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    Simulator blocked(taken);
    std::string error;
    EXPECT_FALSE(blocked.start(&error));
    EXPECT_NE(error.find(taken.linkPath), std::string::npos) << error;
    EXPECT_EQ(::lstat(taken.linkPath.c_str(), &st), 0);
    ::unlink(taken.linkPath.c_str());
}

TEST_F(SimTest, ClientCanCloseAndReopen) {
    EXPECT_EQ(line->transact("#kl1"), "RD");
    line.reset();
    line = std::make_unique<Line>(sim->devicePath(), 19200);
    ASSERT_TRUE(line->ok());
    EXPECT_TRUE(line->silent());  // nothing left over, no hang-up
    EXPECT_EQ(line->transact("#KV"), "7323-4");
    EXPECT_TRUE(sim->waitForCommand("#KV", 1s));
    EXPECT_FALSE(sim->waitForCommand("#KV", 10ms, 2));
}

// The line vanishes mid-answer, as a pulled USB adapter does: what was
// sent before is read, then the port is hung up (writes fail with EIO) and
// its name is gone; a start brings the same name back with the analyzer
// as it was. Armed on a setting, not even its "RD" comes.
TEST(SimHangUp, TheLineVanishesAtTheArmedPointAndComesBackUnderItsName) {
    Config c;
    c.linkPath = rk720sim::uniqueLinkPath();
    Simulator sim(c);
    ASSERT_TRUE(sim.start());
    struct stat st {};
    {
        Line line(sim.devicePath(), 19200);
        ASSERT_TRUE(line.ok());
        EXPECT_EQ(line.transact("#kl1"), "RD");
        sim.unplugAfter("#bm", 100);
        EXPECT_EQ(line.sendEchoed("#bm1\r"), "#bm1\r");
        EXPECT_EQ(line.read(2048).size(), 100u);
        EXPECT_EQ(line.writeError(), EIO);
        EXPECT_FALSE(sim.running());
        EXPECT_NE(::lstat(c.linkPath.c_str(), &st), 0);
    }
    ASSERT_TRUE(sim.start());
    {
        Line line(sim.devicePath(), 19200);
        ASSERT_TRUE(line.ok());
        EXPECT_EQ(line.transact("#KV"), "7323-4");
        EXPECT_TRUE(sim.state().remote);
        sim.unplugAfter("#cf");
        EXPECT_EQ(line.sendEchoed("#cf0100.000\r"), "#cf0100.000\r");
        EXPECT_EQ(line.readByte(), std::nullopt);
        EXPECT_EQ(line.writeError(), EIO);
    }
    const auto heard = sim.commands();
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "#cf0100.000"), 1);
}

TEST_F(SimTest, PacedOutputIsStillByteExact) {
    Config c;
    c.baud = 115200;
    c.pace = true;
    startWith(c);
    line->setBaud(115200);
    EXPECT_EQ(line->transact("#kl1"), "RD");
    line->sendEchoed("#bm1\r");
    const std::string block = line->read(2048);
    ASSERT_EQ(block.size(), 2048u);
    EXPECT_EQ(checksumOf(block), sampleSum(block));
}

TEST_F(SimTest, DecimalPointWhateverTheLocale) {
    // A Qt client sets the process locale from the environment.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        if (std::getenv("CI")) FAIL() << "scripts/setup.sh makes de_DE.UTF-8 available";
        GTEST_SKIP() << "no German locale installed";
    }
    EXPECT_EQ(line->transact("#cf"), "cf0500.000");
    EXPECT_EQ(line->transact("#cf0123.500"), "RD");
    EXPECT_EQ(line->transact("#cf"), "cf0123.500");
    std::setlocale(LC_ALL, "C");
}
