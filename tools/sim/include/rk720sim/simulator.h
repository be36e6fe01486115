// Analyzer simulator: a stand-in for the spectrum analyzer that speaks its
// remote command protocol byte for byte on the slave side of a Linux
// pseudo-terminal. A client opens devicePath() like any serial port.
//
// The simulator opens the slave itself, sets it raw and keeps it open for its
// whole life, so nothing is echoed by the tty before a client opens the port,
// a client can close and reopen the port, and a client's close raises no
// hang-up. All I/O runs on one worker thread; every public call is
// thread-safe and may be made while the worker runs.
//
// Wire behaviour in short (all lines end with Config::lineEnd, a CR):
//   every byte            -> echoed at once, one by one
//   setting command       -> "RD"
//   query "#xx"           -> "xx" + value          (e.g. "#cf" -> "cf0500.000")
//   "#KV" / "#VN"         -> model / firmware text  (no prefix)
//   bare CR               -> "RD"
//   "#bm1"                -> 2044-byte block, 3-byte checksum, one more byte
//   "#ss1" in step mode   -> the same block, the extra byte, then "RD"
//   "#tr<level>"          -> "RD", and "RD" again when the trigger fires
//   "#br<rate>"           -> "RD" at the old rate, then listens at <rate>
//   unknown or malformed  -> echo only, no reply; listed in rejected()
// See simulator.cpp for the command table.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rk720sim {

// The three analyzer models and what the client derives from them.
struct ModelInfo {
    const char* name;          // the "#KV" reply
    double maxFrequencyMHz;    // highest centre frequency
    bool trackingGenerator;    // answers "#tg" / "#tl"
};
// Returns nullptr for a name that is not one of "7321-4", "7323-4", "7340-3".
const ModelInfo* findModel(const std::string& name);

struct Carrier {
    double freqMHz;
    double levelDbm;   // level at the analyzer's input
};

struct Config {
    std::string model = "7323-4";      // one of the three model names
    std::string firmware = "1.40";     // "#VN" reply, sent as is
    int baud = 19200;                  // rate the analyzer listens at; 0 = any rate
    bool pace = false;                 // write no faster than the client's line rate
    bool strict = true;                // reject arguments not in their exact wire format
    std::string lineEnd = "\r";        // terminator of every reply line
    std::uint8_t blockExtraByte = 13;  // the unused byte after a block's checksum
    // Displayed noise floor at 1000 kHz resolution bandwidth and 10 dB
    // attenuation; it drops with narrower bandwidths and rises with attenuation.
    double noiseFloorDbm = -90.0;
    std::vector<Carrier> carriers = {{100.0, -40.0}, {433.92, -55.0}, {900.0, -35.0}};
    unsigned seed = 1;                 // noise of the sweeps is reproducible
    // When set, a symbolic link of this name to the pty is made at start and
    // removed at stop, as a udev rule names a serial adapter; devicePath()
    // is then the link. Pty numbers are reused at once, so a name of its own
    // keeps one simulator's port (and the lock file a client takes for that
    // name) apart from any other process's.
    std::string linkPath = {};
};

// A link path no other simulator uses: <folder>/rk720sim-<pid>-<n>.
std::string uniqueLinkPath(const std::string& folder = "/tmp");

// The analyzer's settings as the simulator holds them.
struct State {
    double centerMHz = 500.0;          // "#cf"
    int spanMHz = 1000;                // "#sp" (0 = zero span)
    double refLevelDbm = -30.0;        // "#rl"
    double attenuatorDb = 10.0;        // "#at"
    int rbwKHz = 1000;                 // "#bw": 1000, 120 or 9
    int videoFilter = 0;               // "#vf"
    int displayMode = 0;               // "#vm": 0 Sample, 1 Memory B, 2 A-B, 3 Average, 4 Max hold
    int tgOn = 0;                      // "#tg"
    double tgLevelDbm = -50.0;         // "#tl"
    int calc = 0;                      // "#dm"
    int dbPerDiv = 10;                 // "#db": 10 or 5
    int uncal = 0;                     // "#uc" reply
    bool remote = false;               // "#kl1" / "#kl0"
    bool stepMode = false;             // "#es1" / "#es0"
    bool triggerArmed = false;         // "#tr<level>" / "#tr0"
    double triggerLevelDbm = 0.0;
    double maxFrequencyMHz = 1050.0;   // of the model
};

enum class EchoFault {
    None,
    NoEcho,     // the byte is taken but not echoed
    WrongEcho,  // another byte is echoed in its place
};

// Key messages the analyzer sends on its own when a front key is pressed.
constexpr const char* kPrintKeyMessage = "PR";
constexpr const char* kLocalKeyMessage = "LO";

class Simulator {
public:
    explicit Simulator(Config config = {});
    ~Simulator();                        // stop()
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Opens a pty pair, opens and configures the slave, starts the worker.
    bool start(std::string* error = nullptr);
    void stop();
    bool running() const;
    std::string devicePath() const;      // the link path, else e.g. "/dev/pts/7"
    std::string ptyPath() const;         // the pty itself, e.g. "/dev/pts/7"

    // ---- line rate -------------------------------------------------------
    // The rate the analyzer listens at (0 = any). While the client's line
    // speed differs, the analyzer hears garbage: it reads and discards
    // everything and sends nothing.
    void setBaud(int baud);
    int currentBaud() const;
    int clientBaud() const;              // the client's line speed right now (0 = unknown)
    void setPace(bool on);

    // ---- fault injection -------------------------------------------------
    // Echo faults hit `count` bytes (-1 = until changed) at byte `position`
    // of a command line (0 is the "#", -1 = every byte); with `command`
    // ("#bm1"), only bytes after that beginning of a line, its "#" never.
    void setEchoFault(EchoFault fault, int count = -1, int position = -1, std::string command = {});
    // Withholds the next n "RD" lines (-1 = all, 0 = none): setting
    // acknowledgements, bare-CR acknowledgements and the "RD" after a step block.
    void setSuppressRd(int n);
    void setSuppressRd(bool on) { setSuppressRd(on ? -1 : 0); }
    // Sends `text` in place of the next n "RD" lines (-1 = all, 0 = none);
    // with `command`, only those of commands that begin with it ("#cf").
    void setGarbageInsteadOfRd(int n, std::string text = "XX", std::string command = {});
    void setGarbageInsteadOfRd(bool on) { setGarbageInsteadOfRd(on ? -1 : 0); }
    // Withholds the next n query reply lines, "#KV" and "#VN" included.
    void setSuppressReplies(int n);
    // Replaces the reply line of a query ("#KV", "#db", ...) until cleared;
    // the text goes out as given, followed by the line end.
    void setReplyOverride(const std::string& query, const std::string& line);
    void clearReplyOverride(const std::string& query);
    void setModelReply(const std::string& line) { setReplyOverride("#KV", line); }
    void setFirmwareReply(const std::string& line) { setReplyOverride("#VN", line); }
    // The next n sweep blocks carry a checksum one above the true sum.
    void setChecksumFaults(int n);
    // While on, every sweep block stops after `bytes` bytes (the default
    // leaves out the last block byte) and nothing of it follows, not even
    // the checksum or the "RD" of a step block.
    void setShortBlock(bool on, std::size_t bytes = 2043);
    // Until cleared (empty text), every block's trailer carries `text`, cut
    // or padded with blanks to 8 characters, at characters 18 to 25 in place
    // of the centre; the checksum covers no trailer byte.
    void setTrailerCentre(const std::string& text);
    // Never echo nor answer; bytes are still counted in received().
    void setSilent(bool on);
    // The line vanishes as when a USB adapter is pulled out: the analyzer
    // stops and both sides of the pty are closed, so the client's open port
    // hangs up (every write fails with EIO, reads end) and its device is
    // gone. The log stays readable, and start() brings the device back
    // under the same name (Config::linkPath) with the analyzer as it was.
    void unplug();
    // The same, at a point of the traffic, from the simulator's own thread:
    // the next command that begins with `command` ("#bm1", "#cf") is heard,
    // `afterBytes` bytes of its answer go out (the echo of its CR is already
    // out; 0: not even the "RD"), and the line vanishes there. An empty
    // command disarms it. running() is false from then on.
    void unplugAfter(const std::string& command, std::size_t afterBytes = 0);
    // Forces the "#uc" reply (0 or 1); -1 derives it from span and bandwidth.
    void setUncal(int value);
    // The next n reply lines to `query` ("#cf"; empty: any query) carry
    // `bytes` inserted at character `position` of the line (-1: right before
    // the line end), as noise on the line delivers them.
    void setReplyNoise(int n, std::string bytes, const std::string& query = {}, int position = -1);
    // The next n sweep blocks arrive without their byte at `index` (0-based);
    // everything after it, the checksum included, follows as ever.
    void setBlockByteLoss(int n, std::size_t index = 1000);
    // A line that delivers in bursts (a fibre modem, a USB adapter, a
    // network serial server): the next n sweep blocks (-1: every block, until
    // changed; a zero pause ends it) stop for `pause` after `afterBytes`
    // bytes, then the rest follows whole.
    void setBlockPause(std::chrono::milliseconds pause, std::size_t afterBytes, int n = -1);
    // A slow answer (a busy analyzer, a network serial server on the way):
    // the next n commands (-1: every command, until changed; a zero delay
    // ends it) have the echo of their "#" leave `delay` after the "#" came.
    void setEchoDelay(std::chrono::milliseconds delay, int n = -1);
    // A lossy line: from now on each byte that crosses it, either way, is
    // lost with the chance 1 in oneIn (0: none lost), drawn from `seed` so
    // that a run can be repeated. Lost bytes are not in received() or sent().
    void setLineLoss(int oneIn, unsigned seed = 1);
    std::size_t bytesLost() const;

    // ---- unsolicited traffic ---------------------------------------------
    // Sends bytes exactly as given, with no terminator: key messages are
    // "PR" and "LO". Dropped while the line rates differ (the application
    // opens its port at 4800 before it connects: use setBaud(4800) or
    // Config::baud = 0 for key messages before a connection). Bytes sent
    // while no client has the port open wait in the pty for the next open.
    void sendUnsolicited(const std::string& bytes);
    // The local key also ends remote mode in the analyzer.
    void pressPrintKey() { sendUnsolicited(kPrintKeyMessage); }
    void pressLocalKey();
    // Completes an armed trigger: sends the trigger answer (default "RD" +
    // line end) and disarms. Returns false when no trigger is armed.
    bool fireTrigger();
    void setTriggerAnswer(std::string bytes);
    // Fires every arming automatically after delay (negative = off).
    void setTriggerAutoFire(std::chrono::milliseconds delay);
    // The next arming fires at once: its "RD" and the trigger answer leave
    // in one write, as an analyzer whose level is already exceeded answers.
    void fireWithNextArming();

    // ---- shaping the sweeps ----------------------------------------------
    void setCarriers(std::vector<Carrier> carriers);
    void setNoiseFloor(double dbm);
    void setState(const State& state);   // e.g. to start from other settings

    // ---- inspection ------------------------------------------------------
    std::vector<std::string> commands() const;  // complete commands heard, without CR
    std::vector<std::string> rejected() const;  // those left without a reply
    std::string received() const;               // raw bytes received, discarded ones too
    std::string sent() const;                   // raw bytes sent
    std::size_t bytesSent() const;
    std::size_t bytesReceived() const;
    // Bytes handed to the pty since start (paced bytes as they go out); not
    // reset by clearLog().
    std::size_t bytesWritten() const;
    // Wait until bytesReceived() (since the last clearLog) / bytesWritten()
    // (since start) reach `count`.
    bool waitForBytesReceived(std::size_t count, std::chrono::milliseconds timeout) const;
    bool waitForBytesWritten(std::size_t count, std::chrono::milliseconds timeout) const;
    std::size_t blocksSent() const;
    std::vector<std::uint8_t> lastBlock() const; // full 2048 bytes of the last block
    State state() const;
    void clearLog();                             // commands, rejected, received, sent
    // Waits until `command` has been heard `count` times in all.
    bool waitForCommand(const std::string& command, std::chrono::milliseconds timeout,
                        std::size_t count = 1) const;
    // Called on the worker thread for every complete command, under the
    // simulator's lock: it must not call back into the simulator.
    void setCommandObserver(std::function<void(const std::string&)> observer);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// ---- pure helpers, exposed for tests ------------------------------------
constexpr std::size_t kSamples = 2001;
constexpr std::size_t kTrailerBytes = 43;
constexpr std::size_t kBlockBytes = kSamples + kTrailerBytes;   // 2044
constexpr std::size_t kBlockWithChecksumBytes = kBlockBytes + 4; // 2048
constexpr int kRawReference = 227;   // raw value of the reference line
constexpr int kRawPerDivision = 25;

// Raw sample of a level, clamped to 0..255; the inverse of the client's
// conversion: level = (ref + att) + (raw - 227) * dBdiv / 25.
int rawFromLevel(double levelDbm, double refLevelDbm, double attenuatorDb, int dbPerDiv);
double levelFromRaw(int raw, double refLevelDbm, double attenuatorDb, int dbPerDiv);
// The 43-byte trailer; characters 18 to 25 hold the centre as "%8.3f".
std::string makeTrailer(const State& state);

}  // namespace rk720sim
