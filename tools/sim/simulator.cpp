/*
 * Plays the analyzer on a pseudo-terminal. start() opens the pty pair, puts the slave side in raw
 * mode, and starts a worker thread in run(). The worker polls the master and an eventfd. Input
 * bytes go through handleInput and handleByte to echo and execute, and then to query, setting or
 * sendBlock, each appending its answer to one output string. That string is then written by
 * writeOut with optional pacing at the client's rate and optional loss. Other threads change
 * faults, state and the scene through setters that take mutex m, queue output in pending and wake
 * the worker; log readers wait on the condition variable heard. Most fault counters count down
 * when positive, act every time when negative, and are off at zero.
 */
#include "rk720sim/simulator.h"

#include "protocol.h"
#include "sweep.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace rk720sim {

namespace {

using Clock = std::chrono::steady_clock;

// Each entry gives a model name, its top frequency in MHz (copied into the state at start), and
// whether it has the tracking generator that "tg" and "tl" need.
const std::array<ModelInfo, 3> kModels = {{
    {"7321-4", 1050.0, false},
    {"7323-4", 1050.0, true},
    {"7340-3", 3050.0, false},
}};

struct SpeedEntry {
    speed_t code;
    int baud;
};
// Maps termios speed codes to line rates in both directions.
const SpeedEntry kSpeeds[] = {
    {B300, 300},     {B600, 600},     {B1200, 1200},     {B2400, 2400},
    {B4800, 4800},   {B9600, 9600},   {B19200, 19200},   {B38400, 38400},
    {B57600, 57600}, {B115200, 115200}, {B230400, 230400},
};

// Gives 0 for a speed not in the table. writeOut then paces at 9600, and ratesMatch fails unless
// any rate is accepted.
int baudFromSpeed(speed_t s) {
    for (const auto& e : kSpeeds)
        if (e.code == s) return e.baud;
    return 0;
}

// Falls back to B9600 for a rate not in the table. start() passes only checked rates or 9600.
speed_t speedFromBaud(int baud) {
    for (const auto& e : kSpeeds)
        if (e.baud == baud) return e.code;
    return B9600;
}

// A block's settings that a memory slot keeps ("#sv" / "#rc").
struct Memory {
    // A full copy of the State, taken by "#sv" and put back in part by "#rc".
    State settings;
};

}  // namespace

// Exact name match, otherwise nullptr; start() fails on nullptr.
const ModelInfo* findModel(const std::string& name) {
    for (const auto& m : kModels)
        if (name == m.name) return &m;
    return nullptr;
}

// Holds all simulator state. Fields are read and written under m, except nextSlot and the
// descriptors, which the worker, start() and stop() use.
struct Simulator::Impl {
    Config config;
    const ModelInfo* model = nullptr;

    // master is the simulator's side of the pty, non-blocking. slave is held open by the
    // simulator. wake is an eventfd that interrupts the worker's poll.
    int master = -1;
    int slave = -1;
    int wake = -1;
    std::string path;
    std::string link;  // the symbolic link made at start, if any
    std::thread worker;
    // stopping ends the run loop and the write and sleep loops; isRunning is what running()
    // reports.
    std::atomic<bool> stopping{false};
    std::atomic<bool> isRunning{false};

    mutable std::mutex m;
    mutable std::condition_variable heard;

    // Analyzer.
    State st;
    // The trace stored by "#sa", which sendBlock passes to selectedTrace.
    std::vector<std::uint8_t> memoryB = std::vector<std::uint8_t>(kSamples, 0);
    // Keyed by the integer of "#sv" and "#rc"; any integer is accepted, since neither command has
    // an allowed list.
    std::map<int, Memory> memories;
    sweep::Scene scene;
    std::mt19937 rng;
    // rate is the analyzer's own line rate; anyRate (set when it is 0) makes every client rate
    // match.
    int rate = 0;
    bool anyRate = false;
    bool pace = false;
    // Collects the bytes since the last '#' or CR.
    std::string line;  // command being received
    // When set, the deadline at which an armed trigger answers by itself; run() shortens its poll
    // timeout to meet it.
    std::optional<Clock::time_point> autoFireAt;

    // Faults.
    EchoFault echoFault = EchoFault::None;
    // -1 makes a set echo fault act every time until changed; the fault itself starts as None.
    int echoCount = -1;
    int echoPosition = -1;
    std::string echoCommand;  // empty: every command's bytes
    int suppressRd = 0;
    int garbageRd = 0;
    std::string garbageText = "XX";
    std::string garbageCommand;  // empty: every command's "RD"
    std::string executing;       // the command now answered
    int suppressReplies = 0;
    std::map<std::string, std::string> replyOverrides;
    int checksumFaults = 0;
    bool shortBlock = false;
    std::string trailerCentre;
    // By default a short block is five bytes shorter than a full block with checksum.
    std::size_t shortBlockBytes = kBlockWithChecksumBytes - 5;
    bool silent = false;
    int uncalOverride = -1;
    std::string triggerAnswer;
    std::chrono::milliseconds autoFireDelay{-1};
    bool fireWithArming = false;
    int replyNoiseCount = 0;
    std::string replyNoiseBytes;
    std::string replyNoiseQuery;
    int replyNoisePosition = -1;
    int blockByteLossCount = 0;
    std::size_t blockByteLossIndex = 1000;
    // A line that delivers in bursts: blocks stop after blockPauseAfter
    // bytes for blockPause, then go on.
    int blockPauseCount = 0;
    std::size_t blockPauseAfter = 1000;
    std::chrono::milliseconds blockPause{0};
    // Where in the output now composed the pause falls (npos: none).
    std::size_t pauseAt = std::string::npos;
    // A slow answer: the next echoDelayCount commands (-1: every one) have
    // the echo of their "#" leave echoDelay after the "#" came.
    int echoDelayCount = 0;
    std::chrono::milliseconds echoDelay{0};
    // The offset in the output being composed where the delayed echo of a '#' begins.
    std::size_t echoDelayAt = std::string::npos;
    // A hang-up armed at a point of the traffic (unplugAfter): the next
    // command beginning with hangUpCommand, hangUpAfter bytes into its answer.
    std::string hangUpCommand;
    std::size_t hangUpAfter = 0;
    // Where in the output now composed the line vanishes (npos: nowhere).
    std::size_t hangUpAt = std::string::npos;
    // 0 loses nothing; N drops each byte independently with chance 1 in N.
    int lossOneIn = 0;
    // One stream per direction, so what is lost does not hang on how the
    // bytes were split into reads and writes.
    std::mt19937 lossRngIn;
    std::mt19937 lossRngOut;
    std::size_t lost = 0;

    // Log.
    std::vector<std::string> commands;
    std::vector<std::string> rejected;
    std::string received;
    std::string sent;
    // Counts bytes the master actually accepted. sent counts bytes after loss, before they are
    // written.
    std::size_t written = 0;
    std::size_t blocks = 0;
    std::vector<std::uint8_t> lastBlock;
    std::function<void(const std::string&)> observer;

    // Output queued by other threads, written by the worker in order.
    std::deque<std::string> pending;
    // The earliest time the next paced byte may leave, so that outputs written one after another
    // do not overlap in time.
    Clock::time_point nextSlot = Clock::now();

    // The trigger answer starts as an "RD" line until setTriggerAnswer changes it.
    explicit Impl(Config c) : config(std::move(c)) {
        scene.noiseFloorDbm = config.noiseFloorDbm;
        scene.carriers = config.carriers;
        rng.seed(config.seed);
        rate = config.baud;
        anyRate = config.baud == 0;
        pace = config.pace;
        triggerAnswer = "RD" + config.lineEnd;
    }

    // ---- line --------------------------------------------------------------

    int clientBaudLocked() const {
        if (slave < 0) return 0;
        termios t{};
        if (tcgetattr(slave, &t) != 0) return 0;
        return baudFromSpeed(cfgetospeed(&t));
    }

    bool ratesMatch(int client) const { return anyRate || client == rate; }

    // Adds 1 to the eventfd counter so the worker's poll returns. The write result is ignored,
    // because any nonzero counter wakes the worker.
    void wakeWorker() const {
        if (wake < 0) return;
        const std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(wake, &one, sizeof one);
    }

    // Writes all bytes, paced at the client's line rate when asked. A client
    // that stops reading for long makes the bytes fall on the floor, as they
    // would on a real line.
    // The bytes that survive a lossy line; the caller holds the lock.
    std::string crossLineLocked(const std::string& bytes, std::mt19937& rng) {
        if (lossOneIn <= 0) return bytes;
        std::string kept;
        kept.reserve(bytes.size());
        std::uniform_int_distribution<int> chance(0, lossOneIn - 1);
        for (char c : bytes) {
            if (chance(rng) == 0) {
                ++lost;
                continue;
            }
            kept += c;
        }
        return kept;
    }

    // Loss and the sent log are applied under the lock; the write itself runs without it, so
    // setters and waiters are not held up. When pacing, each byte takes 10 bit times (start, eight
    // data, stop). At 19200 baud that is about 521 µs, so 2 ms after t0 due is 3 + 1 = 4 bytes.
    void writeOut(const std::string& composed) {
        if (composed.empty()) return;
        bool doPace;
        std::string bytes;
        {
            std::lock_guard<std::mutex> lk(m);
            doPace = pace;
            bytes = crossLineLocked(composed, lossRngOut);
            sent += bytes;
        }
        if (bytes.empty()) return;
        if (!doPace) {
            writeRaw(bytes.data(), bytes.size());
            return;
        }
        int baud;
        {
            std::lock_guard<std::mutex> lk(m);
            baud = clientBaudLocked();
        }
        if (baud <= 0) baud = 9600;
        // t0 is the later of now and nextSlot, so an output queued right after another starts only
        // when the earlier one has finished.
        const auto perByte = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(10.0 / baud));
        const auto t0 = std::max(Clock::now(), nextSlot);
        std::size_t done = 0;
        while (done < bytes.size() && !stopping) {
            const auto now = Clock::now();
            // The +1 lets the first byte go at t0 itself; the count is capped at the output's
            // length.
            std::size_t due = now < t0 ? 0 : static_cast<std::size_t>((now - t0) / perByte) + 1;
            due = std::min(due, bytes.size());
            if (due > done) {
                writeRaw(bytes.data() + done, due - done);
                done = due;
            }
            if (done < bytes.size())
                std::this_thread::sleep_until(t0 + perByte * static_cast<long>(done));
        }
        // Set to the end of this output's slots even if stop cut the loop short.
        nextSlot = t0 + perByte * static_cast<long>(bytes.size());
    }

    // Loops over partial writes on the non-blocking master. On EAGAIN or EINTR it polls for room
    // up to 50 ms at a time, and it gives up after 2 s without progress or on any other error.
    // Each write that makes progress adds to written and wakes the waiters.
    void writeRaw(const char* p, std::size_t n) {
        auto lastProgress = Clock::now();
        while (n > 0 && !stopping) {
            const ssize_t w = ::write(master, p, n);
            if (w > 0) {
                p += w;
                n -= static_cast<std::size_t>(w);
                {
                    std::lock_guard<std::mutex> lk(m);
                    written += static_cast<std::size_t>(w);
                }
                heard.notify_all();
                lastProgress = Clock::now();
                continue;
            }
            if (w < 0 && errno != EAGAIN && errno != EINTR) return;
            if (Clock::now() - lastProgress > std::chrono::seconds(2)) return;
            pollfd pfd{master, POLLOUT, 0};
            ::poll(&pfd, 1, 50);
        }
    }

    // ---- worker ------------------------------------------------------------

    void run() {
        std::array<char, 4096> buf{};
        while (!stopping) {
            int timeoutMs = 200;
            {
                std::lock_guard<std::mutex> lk(m);
                if (autoFireAt) {
                    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        *autoFireAt - Clock::now());
                    // Wakes just after an auto-fire deadline, within 0..200 ms. The +1 covers the
                    // milliseconds that duration_cast truncates.
                    timeoutMs = static_cast<int>(std::clamp<long long>(left.count() + 1, 0, 200));
                }
            }
            pollfd fds[2] = {{master, POLLIN, 0}, {wake, POLLIN, 0}};
            const int r = ::poll(fds, 2, timeoutMs);
            // Checked right after poll, so a stop() that wrote the eventfd ends the loop at once.
            if (stopping) break;
            if (r < 0 && errno != EINTR) break;
            // Reads the eventfd so its counter returns to zero; otherwise poll would keep
            // reporting it readable.
            if (fds[1].revents & POLLIN) {
                std::uint64_t v;
                [[maybe_unused]] auto n = ::read(wake, &v, sizeof v);
            }
            // A trigger that fires now is queued before the flush, so it goes out on this pass,
            // and queued output leaves before any answer to new input.
            checkAutoFire();
            flushPending();
            if (fds[0].revents & POLLIN) {
                const ssize_t n = ::read(master, buf.data(), buf.size());
                if (n > 0) handleInput(std::string(buf.data(), static_cast<std::size_t>(n)));
            } else if (fds[0].revents & (POLLHUP | POLLERR)) {
                // Only possible if the slave closed under us; avoid spinning.
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
    }

    // Fires only if the trigger is still armed; the deadline is dropped either way.
    void checkAutoFire() {
        std::lock_guard<std::mutex> lk(m);
        if (autoFireAt && Clock::now() >= *autoFireAt) {
            autoFireAt.reset();
            if (st.triggerArmed) {
                st.triggerArmed = false;
                pending.push_back(triggerAnswer);
            }
        }
    }

    // Takes one entry at a time under the lock and writes it without the lock. An entry is
    // dropped, never kept for later, while the line is silent or the client's rate does not match.
    void flushPending() {
        for (;;) {
            std::string out;
            {
                std::lock_guard<std::mutex> lk(m);
                if (pending.empty()) return;
                out = std::move(pending.front());
                pending.pop_front();
                if (silent || !ratesMatch(clientBaudLocked())) continue;
            }
            writeOut(out);
        }
    }

    // Applies input loss and logs the bytes, then parses them under the lock into one output
    // string. It takes and resets the pause, echo-delay and hang-up offsets that parsing set, and
    // writes the output in pieces outside the lock.
    void handleInput(const std::string& onLine) {
        std::string out;
        std::chrono::milliseconds pause{0};
        std::size_t at = std::string::npos;
        std::chrono::milliseconds delay{0};
        std::size_t delayAt = std::string::npos;
        std::size_t hangUp = std::string::npos;
        {
            std::lock_guard<std::mutex> lk(m);
            const std::string bytes = crossLineLocked(onLine, lossRngIn);
            received += bytes;
            heard.notify_all();
            const int client = clientBaudLocked();
            for (char c : bytes) {
                // A UART at another rate hears garbage: nothing to echo or parse.
                if (silent || !ratesMatch(client)) continue;
                handleByte(c, out);
                // Nothing after the hang-up is heard.
                if (hangUpAt != std::string::npos) break;
            }
            pause = blockPause;
            at = pauseAt;
            pauseAt = std::string::npos;
            delay = echoDelay;
            delayAt = echoDelayAt;
            echoDelayAt = std::string::npos;
            hangUp = hangUpAt;
            hangUpAt = std::string::npos;
        }
        // What would have gone out after the hang-up never does.
        if (hangUp != std::string::npos && hangUp < out.size())
            out.resize(hangUp);
        // The client sends the next byte only after an echo: a delayed echo
        // is the first byte of what this input gives back.
        if (delayAt < out.size() && (at == std::string::npos || delayAt <= at)) {
            writeOut(out.substr(0, delayAt));
            sleepFor(delay);
            out.erase(0, delayAt);
            // The prefix already written is erased, so the pause offset must shift by the same
            // amount.
            if (at != std::string::npos)
                at -= delayAt;
        }
        if (at < out.size()) {
            writeOut(out.substr(0, at));
            sleepFor(pause);
            out.erase(0, at);
        }
        writeOut(out);
        // Called only after the cut output has been written, so the client sees it before the line
        // goes.
        if (hangUp != std::string::npos)
            vanish();
    }

    // The pty hangs up under the client, from the worker: it closes both
    // sides and ends its loop; the thread is joined by stop() or start().
    void vanish() {
        // The hang-up would flush what the client has not read yet: what
        // went out before it reaches the client first (for 2 s at most).
        // The tty hands written bytes on to the reading side a moment later,
        // so an empty queue counts only once it stays empty for a while.
        const auto until = Clock::now() + std::chrono::seconds(2);
        auto emptySince = Clock::now();
        while (Clock::now() < until && Clock::now() - emptySince < std::chrono::milliseconds(50)) {
            int waiting = 0;
            // FIONREAD on the slave counts the bytes not yet read by whoever reads the slave.
            if (::ioctl(slave, FIONREAD, &waiting) != 0)
                break;
            if (waiting > 0)
                emptySince = Clock::now();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        {
            std::lock_guard<std::mutex> lk(m);
            stopping = true;
            isRunning = false;
            if (!link.empty()) ::unlink(link.c_str());
            link.clear();
            for (int* fd : {&slave, &master}) {
                if (*fd >= 0) ::close(*fd);
                *fd = -1;
            }
            line.clear();
            pending.clear();
        }
        heard.notify_all();
    }

    // Sleeps in slices of at most 20 ms, so stop() cuts a long pause short.
    void sleepFor(std::chrono::milliseconds pause) {
        const auto until = Clock::now() + pause;
        while (!stopping && Clock::now() < until)
            std::this_thread::sleep_for(std::min<Clock::duration>(until - Clock::now(), std::chrono::milliseconds(20)));
        nextSlot = std::max(nextSlot, Clock::now());
    }

    // position is the byte's index in its command, with '#' at 0. After "#" the line holds "#", so
    // the next byte is at 1. The '#' ends up in line through the else branch, after the clear.
    void handleByte(char c, std::string& out) {
        const std::size_t position = c == '#' ? 0 : line.size();
        // Only the first '#' of one input batch is delayed, and each such '#' uses up one of a
        // positive count.
        if (c == '#' && echoDelayCount != 0 && echoDelayAt == std::string::npos) {
            if (echoDelayCount > 0)
                --echoDelayCount;
            echoDelayAt = out.size();
        }
        echo(c, position, out);
        if (c == '#') line.clear();  // a new command starts; a broken one is dropped
        if (c == '\r') {
            const std::string cmd = line;
            line.clear();
            const std::size_t answer = out.size();
            execute(cmd, out);
            // A one-shot match on the command's prefix. The cut is hangUpAfter bytes after the
            // CR's echo, capped at the end of the output. For example, unplugAfter("#bm1", 10)
            // keeps ten bytes of the block.
            if (!hangUpCommand.empty() && !cmd.empty() && cmd.rfind(hangUpCommand, 0) == 0) {
                hangUpCommand.clear();
                hangUpAt = std::min(out.size(), answer + hangUpAfter);
            }
        } else {
            line += c;
        }
    }

    // A fault hits when it is enabled, at the chosen position (any if negative), and, if
    // echoCommand is set, only for bytes after that prefix. line does not yet hold the current
    // byte, and '#' never matches a command. A hit byte is dropped, or with WrongEcho replaced by
    // '?', or by '!' when it was '?'.
    void echo(char c, std::size_t position, std::string& out) {
        const bool hit = echoFault != EchoFault::None && echoCount != 0 &&
                         (echoPosition < 0 || static_cast<std::size_t>(echoPosition) == position) &&
                         (echoCommand.empty() || (c != '#' && line.rfind(echoCommand, 0) == 0));
        if (!hit) {
            out += c;
            return;
        }
        if (echoFault == EchoFault::WrongEcho) out += (c == '?' ? '!' : '?');
        // A positive count that reaches zero turns the fault off.
        if (echoCount > 0 && --echoCount == 0) echoFault = EchoFault::None;
    }

    // ---- replies -----------------------------------------------------------

    void rd(std::string& out) {
        if (suppressRd != 0) {
            if (suppressRd > 0) --suppressRd;
            return;
        }
        if (garbageRd != 0 && executing.rfind(garbageCommand, 0) == 0) {
            if (garbageRd > 0) --garbageRd;
            out += garbageText + config.lineEnd;
            return;
        }
        out += "RD" + config.lineEnd;
    }

    // Suppression sends nothing, not even the line end. An override, keyed by the full query text
    // such as "#cf", replaces the whole reply. Noise bytes go in at replyNoisePosition (capped at
    // the reply's length), or at the end if it is negative, always before the line end.
    void reply(const std::string& query, const std::string& text, std::string& out) {
        if (suppressReplies != 0) {
            if (suppressReplies > 0) --suppressReplies;
            return;
        }
        const auto o = replyOverrides.find(query);
        // This local line shadows the member that holds the command being received.
        std::string line = o != replyOverrides.end() ? o->second : text;
        if (replyNoiseCount != 0 && (replyNoiseQuery.empty() || replyNoiseQuery == query)) {
            if (replyNoiseCount > 0) --replyNoiseCount;
            const std::size_t at = replyNoisePosition < 0 ? line.size()
                                   : std::min(line.size(), static_cast<std::size_t>(replyNoisePosition));
            line.insert(at, replyNoiseBytes);
        }
        out += line + config.lineEnd;
    }

    void reject(const std::string& cmd) { rejected.push_back(cmd); }

    // Logs the command and tells the observer and waiters, then checks its shape, code, model and
    // argument. It hands a valid command to query or setting; a reject sends no output at all and
    // is only logged.
    void execute(const std::string& cmd, std::string& out) {
        executing = cmd;
        commands.push_back(cmd);
        if (observer) observer(cmd);
        heard.notify_all();

        // A bare CR is acknowledged: a command resent with extra CRs thus
        // still ends with an "RD" after its last CR.
        if (cmd.empty()) {
            rd(out);
            return;
        }
        if (cmd.size() < 3 || cmd[0] != '#') return reject(cmd);
        const std::string code = cmd.substr(1, 2);
        const std::string arg = cmd.substr(3);
        const proto::CommandSpec* spec = proto::findCommand(code);
        if (!spec) return reject(cmd);
        if (spec->needsTrackingGenerator && !model->trackingGenerator) return reject(cmd);

        // A bare command is a query if the table says so, else a setting without argument such as
        // "#sa"; anything else is rejected.
        if (arg.empty()) {
            if (spec->query) return query(cmd, code, out);
            if (spec->settingWithoutArg) return setting(code, arg, 0, out);
            return reject(cmd);
        }
        if (spec->arg == proto::ArgForm::None) return reject(cmd);
        // "#tr0" turns the trigger off even though "0" does not have the strict Level1 shape.
        const bool trOff = code == "tr" && arg == "0";
        if (!trOff && !proto::matchesForm(arg, spec->arg, config.strict)) return reject(cmd);
        // The text has already passed matchesForm, or is "0", so the fallback 0.0 is not reached
        // for a number that reads.
        const double value = proto::readNumber(arg).value_or(0.0);
        // The value must be a whole number in the list: "#bw120" passes, while "#bw100" and a
        // lenient "#bw120.5" are rejected.
        if (!spec->allowed.empty()) {
            if (value != std::floor(value) ||
                std::find(spec->allowed.begin(), spec->allowed.end(), static_cast<int>(value)) ==
                    spec->allowed.end())
                return reject(cmd);
        }
        setting(code, arg, value, out);
    }

    int uncal() const { return uncalOverride >= 0 ? uncalOverride : sweep::derivedUncal(st); }

    // A reply is the code followed by its value, for example "cf0500.000" for 500 MHz. "KV" and
    // "VN" answer with the bare model name and firmware text. Overrides and noise are keyed by the
    // full command text.
    void query(const std::string& cmd, const std::string& code, std::string& out) {
        std::string v;
        if (code == "KV") return reply(cmd, model->name, out);
        if (code == "VN") return reply(cmd, config.firmware, out);
        if (code == "cf") v = proto::formatFixed(st.centerMHz, 4, 3, false);
        else if (code == "sp") v = std::to_string(st.spanMHz);
        else if (code == "rl") v = proto::formatFixed(st.refLevelDbm, 2, 1, false);
        else if (code == "at") v = proto::formatPlain(st.attenuatorDb);
        else if (code == "bw") v = std::to_string(st.rbwKHz);
        else if (code == "vf") v = std::to_string(st.videoFilter);
        else if (code == "vm") v = std::to_string(st.displayMode);
        else if (code == "tg") v = std::to_string(st.tgOn);
        else if (code == "tl") v = proto::formatFixed(st.tgLevelDbm, 2, 1, false);
        else if (code == "dm") v = std::to_string(st.calc);
        else if (code == "db") v = std::to_string(st.dbPerDiv);
        else if (code == "uc") v = std::to_string(uncal());
        reply(cmd, code + v, out);
    }

    void setting(const std::string& code, const std::string& arg, double v, std::string& out) {
        // iv is the rounded value for integer settings. cf and sp are clamped to the model's top
        // frequency, so "#cf5000.000" on the 7321-4 sets 1050.
        const int iv = static_cast<int>(std::lround(v));
        if (code == "cf") st.centerMHz = std::clamp(v, 0.0, st.maxFrequencyMHz);
        else if (code == "sp") st.spanMHz = static_cast<int>(std::clamp(v, 0.0, st.maxFrequencyMHz));
        else if (code == "rl") st.refLevelDbm = std::clamp(v, -100.0, 30.0);
        else if (code == "at") st.attenuatorDb = std::clamp(v, 0.0, 70.0);
        else if (code == "bw") st.rbwKHz = iv;
        else if (code == "vf") st.videoFilter = iv;
        else if (code == "vm") st.displayMode = iv;
        else if (code == "tg") st.tgOn = iv;
        else if (code == "tl") st.tgLevelDbm = std::clamp(v, -100.0, 10.0);
        else if (code == "dm") st.calc = iv;
        else if (code == "db") st.dbPerDiv = iv;
        else if (code == "kl") st.remote = iv == 1;
        else if (code == "es") st.stepMode = iv == 1;
        else if (code == "sa") memoryB = sweep::trace(st, scene, sweep::Detector::Sample, rng);
        else if (code == "sv") memories[iv] = Memory{st};
        else if (code == "rc") {
            const auto it = memories.find(iv);
            if (it != memories.end()) {
                const State keep = st;
                st = it->second.settings;
                st.remote = keep.remote;
                st.stepMode = keep.stepMode;
                st.triggerArmed = keep.triggerArmed;
                st.triggerLevelDbm = keep.triggerLevelDbm;
            }
        } else if (code == "tr") {
            // An armed fireWithArming answers RD, then the trigger answer at once, and leaves the
            // trigger disarmed.
            st.triggerArmed = arg != "0";
            if (st.triggerArmed && fireWithArming) {
                st.triggerLevelDbm = v;
                fireWithArming = false;
                st.triggerArmed = false;
                rd(out);
                out += triggerAnswer;
                return;
            }
            if (st.triggerArmed) {
                st.triggerLevelDbm = v;
                // A negative auto-fire delay leaves firing to fireTrigger() alone.
                if (autoFireDelay.count() >= 0) autoFireAt = Clock::now() + autoFireDelay;
            } else {
                autoFireAt.reset();
            }
        } else if (code == "bm") {
            // The requested block has no "RD" after it.
            sendBlock(out, false);
            return;
        } else if (code == "ss") {
            // Outside step mode, "#ss" falls through to a plain RD.
            if (st.stepMode) {
                sendBlock(out, true);
                return;
            }
        } else if (code == "br") {
            // Answered at the old rate; the switch follows the answer.
            rd(out);
            rate = iv;
            return;
        }
        rd(out);
    }

    void sendBlock(std::string& out, bool thenRd) {
        // Stored in the state first, so the block carries the uncal value that would be queried
        // now.
        st.uncal = uncal();
        const auto samples = sweep::selectedTrace(st, scene, memoryB, rng);
        std::uint32_t offset = 0;
        // One pending checksum fault passes offset 1 to block, for one block.
        if (checksumFaults > 0) {
            --checksumFaults;
            offset = 1;
        }
        lastBlock = sweep::block(st, samples, offset, config.blockExtraByte);
        if (!trailerCentre.empty()) {
            std::string text = trailerCentre;
            text.resize(8, ' ');
            // The text is padded with spaces or cut to eight bytes, then overwrites the eight
            // bytes starting kSamples + 17 into the block.
            std::copy(text.begin(), text.end(), lastBlock.begin() + kSamples + 17);
        }
        ++blocks;
        // A short block is cut at shortBlockBytes and sent without byte loss, pause or RD.
        if (shortBlock) {
            const std::size_t n = std::min(shortBlockBytes, lastBlock.size());
            out.append(reinterpret_cast<const char*>(lastBlock.data()), n);
            return;
        }
        std::string bytes(lastBlock.begin(), lastBlock.end());
        if (blockByteLossCount > 0 && blockByteLossIndex < bytes.size()) {
            --blockByteLossCount;
            bytes.erase(blockByteLossIndex, 1);
        }
        // The pause offset counts from the start of the whole output now being composed, and only
        // one pause is marked per batch.
        if (blockPauseCount != 0 && blockPauseAfter < bytes.size() && pauseAt == std::string::npos) {
            if (blockPauseCount > 0)
                --blockPauseCount;
            pauseAt = out.size() + blockPauseAfter;
        }
        out += bytes;
        if (thenRd) rd(out);
    }
};

// ---- Simulator -----------------------------------------------------------

Simulator::Simulator(Config config) : d(std::make_unique<Impl>(std::move(config))) {}

Simulator::~Simulator() { stop(); }

// Returns true if already running. The fail lambda adds strerror when errno is set and tidies up
// through stop(). It checks the model and rate, opens and unlocks the pty, and makes the optional
// link. It then opens the slave in raw mode at the starting rate, creates the eventfd and starts
// the worker.
bool Simulator::start(std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error) *error = what + (errno ? std::string(": ") + std::strerror(errno) : "");
        stop();
        return false;
    };
    if (d->isRunning) return true;
    // A line that vanished on its own: its thread has ended, the device
    // comes back under its name.
    if (d->worker.joinable()) stop();
    // Cleared so a failure not caused by a system call has no errno text added.
    errno = 0;
    d->model = findModel(d->config.model);
    if (!d->model) return fail("unknown model \"" + d->config.model + "\"");
    d->st.maxFrequencyMHz = d->model->maxFrequencyMHz;
    if (d->config.baud != 0 &&
        std::find(proto::supportedBaudRates().begin(), proto::supportedBaudRates().end(),
                  d->config.baud) == proto::supportedBaudRates().end()) {
        errno = 0;
        return fail("unsupported baud rate " + std::to_string(d->config.baud));
    }

    d->master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (d->master < 0) return fail("posix_openpt");
    if (::grantpt(d->master) != 0) return fail("grantpt");
    if (::unlockpt(d->master) != 0) return fail("unlockpt");
    char name[128];
    if (::ptsname_r(d->master, name, sizeof name) != 0) return fail("ptsname_r");
    d->path = name;
    if (!d->config.linkPath.empty()) {
        // A link left by a process that died with our pid is replaced; any
        // other file of that name is not ours to remove.
        struct stat old {};
        // Only a symlink is removed. Any other file of that name makes symlink fail, and start
        // fails with it.
        if (::lstat(d->config.linkPath.c_str(), &old) == 0 && S_ISLNK(old.st_mode))
            ::unlink(d->config.linkPath.c_str());
        if (::symlink(name, d->config.linkPath.c_str()) != 0)
            return fail("symlink " + d->config.linkPath);
        d->link = d->config.linkPath;
    }
    ::fcntl(d->master, F_SETFD, FD_CLOEXEC);
    ::fcntl(d->master, F_SETFL, ::fcntl(d->master, F_GETFL) | O_NONBLOCK);

    // Holding the slave open keeps the line alive between the client's opens.
    d->slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (d->slave < 0) return fail("open " + d->path);
    termios t{};
    if (tcgetattr(d->slave, &t) != 0) return fail("tcgetattr");
    // Raw mode makes the slave pass bytes through without line editing, echo or CR translation.
    // CLOCAL ignores modem lines, and clearing HUPCL keeps a close from hanging up the line.
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~HUPCL;
    // With baud 0 (any rate) the pty starts at 9600.
    const speed_t speed = speedFromBaud(d->config.baud ? d->config.baud : 9600);
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    if (tcsetattr(d->slave, TCSANOW, &t) != 0) return fail("tcsetattr");

    d->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (d->wake < 0) return fail("eventfd");

    d->stopping = false;
    d->isRunning = true;
    // The thread uses this Simulator, so the destructor's stop() must join it before the Impl goes
    // away.
    d->worker = std::thread([this] { d->run(); });
    return true;
}

// Can be called more than once. stopping is set and the worker woken before the join, and
// descriptors are closed only after the join, so the worker never polls a closed descriptor.
void Simulator::stop() {
    d->stopping = true;
    d->wakeWorker();
    if (d->worker.joinable()) d->worker.join();
    d->isRunning = false;
    for (int* fd : {&d->wake, &d->slave, &d->master}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
    // The device is gone, so is its name.
    if (!d->link.empty()) ::unlink(d->link.c_str());
    d->link.clear();
}

void Simulator::unplug() { stop(); }

// Takes effect on the next command starting with `command`, then disarms itself.
void Simulator::unplugAfter(const std::string& command, std::size_t afterBytes) {
    std::lock_guard<std::mutex> lk(d->m);
    d->hangUpCommand = command;
    d->hangUpAfter = afterBytes;
}

bool Simulator::running() const { return d->isRunning; }
std::string Simulator::devicePath() const {
    return d->config.linkPath.empty() ? d->path : d->config.linkPath;
}
std::string Simulator::ptyPath() const { return d->path; }

// The process id plus a counter shared by all calls gives names that differ between calls and
// between processes.
std::string uniqueLinkPath(const std::string& folder) {
    static std::atomic<unsigned> next{0};
    return folder + "/rk720sim-" + std::to_string(::getpid()) + "-" + std::to_string(++next);
}

// Changes only the analyzer's rate (0 for any rate); the pty's termios are left as the client set
// them.
void Simulator::setBaud(int baud) {
    std::lock_guard<std::mutex> lk(d->m);
    d->anyRate = baud == 0;
    d->rate = baud;
}

// The analyzer's rate, which clientBaud() compares with the rate the client set on the line.
int Simulator::currentBaud() const {
    std::lock_guard<std::mutex> lk(d->m);
    return d->rate;
}

int Simulator::clientBaud() const {
    std::lock_guard<std::mutex> lk(d->m);
    return d->clientBaudLocked();
}

void Simulator::setPace(bool on) {
    std::lock_guard<std::mutex> lk(d->m);
    d->pace = on;
}

// A delay of zero or less turns the echo delay off whatever n is.
void Simulator::setEchoDelay(std::chrono::milliseconds delay, int n) {
    std::lock_guard<std::mutex> lk(d->m);
    d->echoDelay = delay;
    d->echoDelayCount = delay.count() > 0 ? n : 0;
}

// A count of 0 turns the fault off; -1 keeps it on until changed.
void Simulator::setEchoFault(EchoFault fault, int count, int position, std::string command) {
    std::lock_guard<std::mutex> lk(d->m);
    d->echoFault = count == 0 ? EchoFault::None : fault;
    d->echoCount = count;
    d->echoPosition = position;
    d->echoCommand = std::move(command);
}

void Simulator::setSuppressRd(int n) {
    std::lock_guard<std::mutex> lk(d->m);
    d->suppressRd = n;
}

void Simulator::setGarbageInsteadOfRd(int n, std::string text, std::string command) {
    std::lock_guard<std::mutex> lk(d->m);
    d->garbageRd = n;
    d->garbageText = std::move(text);
    d->garbageCommand = std::move(command);
}

void Simulator::setSuppressReplies(int n) {
    std::lock_guard<std::mutex> lk(d->m);
    d->suppressReplies = n;
}

void Simulator::setReplyOverride(const std::string& query, const std::string& line) {
    std::lock_guard<std::mutex> lk(d->m);
    d->replyOverrides[query] = line;
}

void Simulator::clearReplyOverride(const std::string& query) {
    std::lock_guard<std::mutex> lk(d->m);
    d->replyOverrides.erase(query);
}

void Simulator::setChecksumFaults(int n) {
    std::lock_guard<std::mutex> lk(d->m);
    d->checksumFaults = n;
}

// bytes is how much of each block is sent while on.
void Simulator::setShortBlock(bool on, std::size_t bytes) {
    std::lock_guard<std::mutex> lk(d->m);
    d->shortBlock = on;
    d->shortBlockBytes = bytes;
}

void Simulator::setTrailerCentre(const std::string& text) {
    std::lock_guard<std::mutex> lk(d->m);
    d->trailerCentre = text;
}

void Simulator::setSilent(bool on) {
    std::lock_guard<std::mutex> lk(d->m);
    d->silent = on;
}

void Simulator::setUncal(int value) {
    std::lock_guard<std::mutex> lk(d->m);
    d->uncalOverride = value;
}

void Simulator::setReplyNoise(int n, std::string bytes, const std::string& query, int position) {
    std::lock_guard<std::mutex> lk(d->m);
    d->replyNoiseCount = n;
    d->replyNoiseBytes = std::move(bytes);
    d->replyNoiseQuery = query;
    d->replyNoisePosition = position;
}

void Simulator::setBlockByteLoss(int n, std::size_t index) {
    std::lock_guard<std::mutex> lk(d->m);
    d->blockByteLossCount = n;
    d->blockByteLossIndex = index;
}

// A pause of zero or less turns it off; otherwise n blocks pause (-1 every one).
void Simulator::setBlockPause(std::chrono::milliseconds pause, std::size_t afterBytes, int n) {
    std::lock_guard<std::mutex> lk(d->m);
    d->blockPause = pause;
    d->blockPauseAfter = afterBytes;
    d->blockPauseCount = pause.count() > 0 ? n : 0;
}

// The two directions get the seeds seed and seed + 1, so they draw different loss patterns.
void Simulator::setLineLoss(int oneIn, unsigned seed) {
    std::lock_guard<std::mutex> lk(d->m);
    d->lossOneIn = oneIn;
    d->lossRngIn.seed(seed);
    d->lossRngOut.seed(seed + 1);
}

std::size_t Simulator::bytesLost() const {
    std::lock_guard<std::mutex> lk(d->m);
    return d->lost;
}

// Queued and written by the worker on its next pass, unless the line is silent or the rates differ
// at that moment.
void Simulator::sendUnsolicited(const std::string& bytes) {
    {
        std::lock_guard<std::mutex> lk(d->m);
        d->pending.push_back(bytes);
    }
    d->wakeWorker();
}

void Simulator::pressLocalKey() {
    {
        std::lock_guard<std::mutex> lk(d->m);
        d->st.remote = false;
        d->pending.push_back(kLocalKeyMessage);
    }
    d->wakeWorker();
}

// Returns false when the trigger is not armed. Otherwise it disarms it, cancels any auto-fire and
// queues the trigger answer.
bool Simulator::fireTrigger() {
    {
        std::lock_guard<std::mutex> lk(d->m);
        if (!d->st.triggerArmed) return false;
        d->st.triggerArmed = false;
        d->autoFireAt.reset();
        d->pending.push_back(d->triggerAnswer);
    }
    d->wakeWorker();
    return true;
}

void Simulator::setTriggerAnswer(std::string bytes) {
    std::lock_guard<std::mutex> lk(d->m);
    d->triggerAnswer = std::move(bytes);
}

void Simulator::setTriggerAutoFire(std::chrono::milliseconds delay) {
    std::lock_guard<std::mutex> lk(d->m);
    d->autoFireDelay = delay;
}

void Simulator::fireWithNextArming() {
    std::lock_guard<std::mutex> lk(d->m);
    d->fireWithArming = true;
}

void Simulator::setCarriers(std::vector<Carrier> carriers) {
    std::lock_guard<std::mutex> lk(d->m);
    d->scene.carriers = std::move(carriers);
}

void Simulator::setNoiseFloor(double dbm) {
    std::lock_guard<std::mutex> lk(d->m);
    d->scene.noiseFloorDbm = dbm;
}

// Keeps the model's top frequency whatever the given state says.
void Simulator::setState(const State& state) {
    std::lock_guard<std::mutex> lk(d->m);
    const double maxF = d->st.maxFrequencyMHz;
    d->st = state;
    d->st.maxFrequencyMHz = maxF;
}

std::vector<std::string> Simulator::commands() const {
    std::lock_guard<std::mutex> lk(d->m);
    return d->commands;
}

std::vector<std::string> Simulator::rejected() const {
    std::lock_guard<std::mutex> lk(d->m);
    return d->rejected;
}

std::string Simulator::received() const {
    std::lock_guard<std::mutex> lk(d->m);
    return d->received;
}

std::string Simulator::sent() const {
    std::lock_guard<std::mutex> lk(d->m);
    return d->sent;
}

std::size_t Simulator::bytesSent() const {
    std::lock_guard<std::mutex> lk(d->m);
    return d->sent.size();
}

std::size_t Simulator::bytesReceived() const {
    std::lock_guard<std::mutex> lk(d->m);
    return d->received.size();
}

std::size_t Simulator::bytesWritten() const {
    std::lock_guard<std::mutex> lk(d->m);
    return d->written;
}

// Woken by heard on received input, written bytes, each command and a hang-up; gives false on
// timeout.
bool Simulator::waitForBytesReceived(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lk(d->m);
    return d->heard.wait_for(lk, timeout, [&] { return d->received.size() >= count; });
}

bool Simulator::waitForBytesWritten(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lk(d->m);
    return d->heard.wait_for(lk, timeout, [&] { return d->written >= count; });
}

std::size_t Simulator::blocksSent() const {
    std::lock_guard<std::mutex> lk(d->m);
    return d->blocks;
}

std::vector<std::uint8_t> Simulator::lastBlock() const {
    std::lock_guard<std::mutex> lk(d->m);
    return d->lastBlock;
}

// The uncal value is worked out at read time, or taken from setUncal.
State Simulator::state() const {
    std::lock_guard<std::mutex> lk(d->m);
    State s = d->st;
    s.uncal = d->uncal();
    return s;
}

// Leaves written, blocks, lastBlock and lost as they are.
void Simulator::clearLog() {
    std::lock_guard<std::mutex> lk(d->m);
    d->commands.clear();
    d->rejected.clear();
    d->received.clear();
    d->sent.clear();
}

// Counts exact matches of the command text, CR excluded, among commands logged since the last
// clearLog.
bool Simulator::waitForCommand(const std::string& command, std::chrono::milliseconds timeout,
                               std::size_t count) const {
    std::unique_lock<std::mutex> lk(d->m);
    return d->heard.wait_for(lk, timeout, [&] {
        return static_cast<std::size_t>(
                   std::count(d->commands.begin(), d->commands.end(), command)) >= count;
    });
}

// Called by the worker while m is held, so the observer must not call a Simulator method that
// locks m.
void Simulator::setCommandObserver(std::function<void(const std::string&)> observer) {
    std::lock_guard<std::mutex> lk(d->m);
    d->observer = std::move(observer);
}

}  // namespace rk720sim
