/*
 * Simulates a spectrum analyser sweep: dBm levels map to raw display bytes and back, a scene of
 * carriers plus noise (and an optional tracking generator) is sampled across the span into a
 * trace, and a trace is framed with a text trailer and checksum. trace draws each point from
 * sampleFrequency, signalPower and jittered noise. selectedTrace picks which trace or memory-B
 * combination the display mode wants, and block frames it. The caller owns the random engine, so
 * its state carries across calls.
 */
#include "sweep.h"

#include "protocol.h"

#include <algorithm>
#include <cmath>

namespace rk720sim {

int rawFromLevel(double levelDbm, double refLevelDbm, double attenuatorDb, int dbPerDiv) {
    // A non-positive dB/div falls back to 10, which keeps the division finite.
    const double div = dbPerDiv > 0 ? dbPerDiv : 10;
    const double raw =
        kRawReference + (levelDbm - (refLevelDbm + attenuatorDb)) * kRawPerDivision / div;
    // Off-screen levels saturate at 0 or 255 after rounding.
    return static_cast<int>(std::clamp(std::lround(raw), 0L, 255L));
}

double levelFromRaw(int raw, double refLevelDbm, double attenuatorDb, int dbPerDiv) {
    return refLevelDbm + attenuatorDb +
           static_cast<double>(raw - kRawReference) * dbPerDiv / kRawPerDivision;
}

std::string makeTrailer(const State& s) {
    auto fit = [](std::string text, std::size_t width) {
        // resize pads with spaces or truncates, so the trailer is always 17+8+18 = 43 characters.
        text.resize(width, ' ');
        return text;
    };
    // Only characters 18 to 25 (the centre) are read by the client; the rest
    // carries the other settings for a human reading a capture.
    std::string left = "SP" + std::to_string(s.spanMHz) + " RB" + std::to_string(s.rbwKHz) + " CF:";
    std::string centre = proto::formatFixed(s.centerMHz, 1, 3, false);
    // Right-aligns a short centre value; a longer one is cut by fit.
    if (centre.size() < 8) centre.insert(0, 8 - centre.size(), ' ');
    std::string right = " RL" + proto::formatFixed(s.refLevelDbm, 2, 1, true) + " AT" +
                        proto::formatPlain(s.attenuatorDb) + " DB" + std::to_string(s.dbPerDiv);
    return fit(left, 17) + fit(centre, 8) + fit(right, 18);
}

namespace sweep {

namespace {

double dbToPower(double db) { return std::pow(10.0, db / 10.0); }

// Noise floor referred to the input for the current bandwidth and attenuator.
double noiseLevel(const State& s, const Scene& scene) {
    // Noise scales with RBW in MHz (1000 kHz adds 0 dB, 100 kHz adds −10 dB). Each dB of
    // attenuation above 10 raises it by one dB.
    return scene.noiseFloorDbm + 10.0 * std::log10(std::max(s.rbwKHz, 1) / 1000.0) +
           (s.attenuatorDb - 10.0);
}

double signalPower(const State& s, const Scene& scene, double f) {
    const double rbwMHz = std::max(s.rbwKHz, 1) / 1000.0;
    double p = 0;
    for (const auto& c : scene.carriers) {
        // Gaussian resolution filter: 3 dB down at half the bandwidth.
        const double x = 2.0 * (f - c.freqMHz) / rbwMHz;
        const double shape = -3.0103 * x * x;
        // Terms below −150 dB are skipped, since their power adds nothing visible.
        if (shape > -150) p += dbToPower(c.levelDbm + shape);
    }
    // The tracking generator adds a flat level wherever f lies in 0..maxFrequencyMHz.
    if (s.tgOn && f >= 0 && f <= s.maxFrequencyMHz) p += dbToPower(s.tgLevelDbm);
    return p;
}

}  // namespace

double sampleFrequency(const State& s, std::size_t i) {
    // Zero span makes every sample the centre frequency.
    if (s.spanMHz <= 0) return s.centerMHz;
    const double start = s.centerMHz - s.spanMHz / 2.0;
    // Step is span/kSamples: i = 0 is the start edge and i = kSamples is the stop edge.
    return start + static_cast<double>(s.spanMHz) / kSamples * static_cast<double>(i);
}

double levelAt(const State& s, const Scene& scene, double f) {
    return 10.0 * std::log10(signalPower(s, scene, f) + dbToPower(noiseLevel(s, scene)));
}

std::vector<std::uint8_t> trace(const State& s, const Scene& scene, Detector detector,
                                std::mt19937& rng) {
    double sigma = detector == Detector::Average ? 0.4 : 2.0;
    // Video filtering narrows the jitter to 0.12 dB (average) or 0.6 dB.
    if (s.videoFilter) sigma *= 0.3;
    std::normal_distribution<double> jitter(0.0, sigma);
    const double noise = noiseLevel(s, scene);
    std::vector<std::uint8_t> out(kSamples);
    // Indices run 1..kSamples, so the first point is one step above start and the last is the stop
    // edge.
    for (std::size_t i = 1; i <= kSamples; ++i) {
        double n = noise + jitter(rng);
        if (detector == Detector::MaxHold)
            for (int k = 0; k < 4; ++k) n = std::max(n, noise + jitter(rng));
        const double level =
            10.0 * std::log10(signalPower(s, scene, sampleFrequency(s, i)) + dbToPower(n));
        out[i - 1] = static_cast<std::uint8_t>(
            rawFromLevel(level, s.refLevelDbm, s.attenuatorDb, s.dbPerDiv));
    }
    return out;
}

std::vector<std::uint8_t> selectedTrace(const State& s, const Scene& scene,
                                        const std::vector<std::uint8_t>& memoryB,
                                        std::mt19937& rng) {
    switch (s.displayMode) {
    case 1: return memoryB;
    case 2: {
        // A - B: equal traces sit two divisions below the reference line.
        auto a = trace(s, scene, Detector::Sample, rng);
        for (std::size_t i = 0; i < a.size(); ++i) {
            // memoryB must hold at least as many bytes as the trace.
            const int d = kRawReference - 2 * kRawPerDivision + a[i] - memoryB[i];
            a[i] = static_cast<std::uint8_t>(std::clamp(d, 0, 255));
        }
        return a;
    }
    case 3: return trace(s, scene, Detector::Average, rng);
    case 4: return trace(s, scene, Detector::MaxHold, rng);
    default: return trace(s, scene, Detector::Sample, rng);
    }
}

std::vector<std::uint8_t> block(const State& s, const std::vector<std::uint8_t>& samples,
                                std::uint32_t checksumOffset, std::uint8_t extraByte) {
    std::vector<std::uint8_t> out(samples.begin(), samples.end());
    // Short input is zero-padded and long input is truncated to kSamples.
    out.resize(kSamples, 0);
    const std::string trailer = makeTrailer(s);
    out.insert(out.end(), trailer.begin(), trailer.end());
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < kSamples; ++i) sum += out[i];
    // Only the samples are summed, not the trailer. The sum is masked to 24 bits and sent
    // big-endian, making the block kSamples + 47 bytes.
    sum = (sum + checksumOffset) & 0xFFFFFFu;
    out.push_back(static_cast<std::uint8_t>(sum >> 16));
    out.push_back(static_cast<std::uint8_t>(sum >> 8));
    out.push_back(static_cast<std::uint8_t>(sum));
    out.push_back(extraByte);
    return out;
}

int derivedUncal(const State& s) {
    if (s.spanMHz <= 0) return 0;
    // A span-to-RBW ratio over 20000 flags uncalibrated: 100 MHz at 3 kHz gives 33333, so it
    // returns 1.
    return s.spanMHz * 1000.0 / std::max(s.rbwKHz, 1) > 20000.0 ? 1 : 0;
}

}  // namespace sweep
}  // namespace rk720sim
