// Synthesis of the analyzer's traces from its settings, a noise floor and a
// few carriers, in the raw scale of the sweep block.
#pragma once

#include "rk720sim/simulator.h"

#include <cstdint>
#include <random>
#include <vector>

namespace rk720sim::sweep {

enum class Detector { Sample, Average, MaxHold };

struct Scene {
    double noiseFloorDbm;
    std::vector<Carrier> carriers;
};

// Frequency of sample i (1..2001), as the client maps the block: the step is
// span / 2001 and sample 1 lies one step above the left edge.
double sampleFrequency(const State& state, std::size_t i);

// True level (dBm at the input) at a frequency, without noise jitter.
double levelAt(const State& state, const Scene& scene, double freqMHz);

// 2001 raw samples of one detector.
std::vector<std::uint8_t> trace(const State& state, const Scene& scene, Detector detector,
                                std::mt19937& rng);

// Samples of the trace selected by the display mode; memoryB is the trace
// saved with "#sa".
std::vector<std::uint8_t> selectedTrace(const State& state, const Scene& scene,
                                        const std::vector<std::uint8_t>& memoryB,
                                        std::mt19937& rng);

// Samples, trailer, checksum (plus `checksumOffset`) and the extra byte.
std::vector<std::uint8_t> block(const State& state, const std::vector<std::uint8_t>& samples,
                                std::uint32_t checksumOffset, std::uint8_t extraByte);

// "#uc" as derived from the settings: too narrow a bandwidth for the span.
int derivedUncal(const State& state);

}  // namespace rk720sim::sweep
