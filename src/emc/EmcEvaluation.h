#pragma once
// The pure parts of the EMC test engine: the detectors over one zero-span
// block, the level window, the rows that a step or a sweep piece writes, the
// grid of a sweep piece, and the marking of critical frequencies. No file,
// no link, no window.
#include "core/Numbers.h"
#include "core/State.h"
#include "files/MeasurementFile.h"

#include <optional>
#include <utility>
#include <vector>


struct StepBlockInput {
    const int16_t* raw = nullptr;  // raw[1..pointCount]
    int pointCount = SweepPoints;
    float reflevel = 0;
    float attenuator = 0;
    int dbPerDiv = 10;
    int noiseValue = 50;
    float correction = 0;          // dB, distance term already subtracted
    bool average = false;
    bool qpeak = false;
    int chargeDivisor = 2;
    int dischargeDivisor = 1100;
};

struct StepBlockResult {
    int16_t peak = NotMeasuredLevel;  // whole dB
    double average = 0;               // dB
    double qpeak = 0;                 // dB
    int low = 0;                      // extremes in 0.4 dB units, widened from the start values
    int high = 0;
};

// Peak, average and quasi-peak over samples 1 .. pointCount - 1 of a block;
// low/high start at the given window and widen to the levels met. The
// quasi-peak is the highest value its detector reaches in the block.
StepBlockResult EvaluateBlock(const StepBlockInput& in, int low, int high);

// The quasi-peak divisors at a frequency: below 30 MHz and from 30 MHz.
std::pair<int, int> QpDivisors(float f, const QpTimeConstants& qp);
// The fixed divisors of the step phase of "Sweep + Step": charge 2 at every
// frequency, discharge 320 below 30 MHz and 1100 from 30 MHz.
std::pair<int, int> CriticalQpDivisors(float f);

// The chart's level window after a block whose extremes are low/high: it
// only grows, by 10 units beyond a level outside it, and spans at least 100.
void WidenEmcLevelWindow(int low, int high, int16_t& grafikmin, int16_t& grafikmax);

// The row a step creates at a new frequency.
MeasurementRow NewStepRow(float freq, const StepBlockResult& r, bool horizontal, bool average,
                          bool qpeak);
// The columns a step changes in a stored row: keep the greater, an equal,
// greater or empty stored value stays.
std::vector<std::pair<MeasurementFormat::Column, float>> StepUpdates(const MeasurementRow& stored,
                                                                     const StepBlockResult& r,
                                                                     bool horizontal, bool average,
                                                                     bool qpeak);

// ---- sweep pieces ---------------------------------------------------------
// The row a sweep point creates in the first pass of a run (sweepPhase 0
// device, 1 ambient horizontal, 2 ambient vertical).
MeasurementRow NewSweepRow(float freq, float level, int sweepPhase, bool horizontal);
// The columns a sweep point changes in the row of an earlier pass.
std::vector<std::pair<MeasurementFormat::Column, float>> SweepUpdates(const MeasurementRow& stored,
                                                                      float level, int sweepPhase,
                                                                      bool horizontal);

// The walk of one piece over the storage grid.
struct PieceGrid {
    float phaseStopFreq = 0;
    double runStep = 0;
    float lastPieceStop = 0;
    float nextStoreFreq = 0;
    float limitStartFreq = 100000;
    // The analyzer's highest frequency (0: none known): no point above it
    // gets a row, as the analyzer cannot be tuned there to measure it.
    float topFreq = 0;
    // The last row (the stop, or the highest frequency below it) is stored.
    bool stopStored = false;
};
// The last frequency a pass stores a row at, rounded as rows are: the stop
// frequency, or the analyzer's highest frequency (0: none known) below it.
float StoredStopFreq(float stopfreq, float topFreq);
// The points of the piece startfreq..stopfreq (1-based indices) that get a
// row, each with its rounded frequency, none above the last row of the pass
// (StoredStopFreq); the last row itself is always among them once a piece
// reaches it, with the level of the last point at or below it. Advances
// nextStoreFreq and uses up limitStartFreq.
std::vector<std::pair<int, float>> PiecePoints(float startfreq, float stopfreq, int pointCount,
                                               PieceGrid& grid);

// ---- critical frequencies -------------------------------------------------
// The limit at f on the segment (f1, l1)-(f2, l2), linear or over log10 f:
// l1 at and below f1, l2 at and above f2 (a vertical step keeps l1).
float LimitLevelAt(float f, CurvePoint p1, CurvePoint p2, bool logarithmic);
// The verdict per row (frequencies ascending): 1 critical, 0 not, no value
// for a row the walk does not reach (above the last limit point).
std::vector<std::optional<int>> MarkCritical(const std::vector<float>& freqs,
                                             const std::vector<float>& levels,
                                             const std::vector<CurvePoint>& limit,
                                             bool logarithmic, float leveldist);

// ---- stepped pass -----------------------------------------------------------
// The frequency a stepped pass measures after runFreq: the next on the grid,
// or the last row (StoredStopFreq) where the grid passes over it; none once
// the last row is measured (or for a step that is no step).
std::optional<double> NextStepFreq(double runFreq, double runStep, float stopfreq, float topFreq);
// The block reported at `reported` lies past the end bound stopfreq + runStep.
bool StepPassOver(float reported, float stopfreq, double runStep);
// The time per step (s) and the steps left for the estimate of a stepped run.
struct StepEstimate {
    float secondsPerStep = 0;
    double stepsLeft = 0;
};
StepEstimate EstimateSteps(qint64 wholeSecondsElapsed, int ticks, float stopfreq, float startfreq,
                           double runFreq, double runStep, bool secondPassToCome);
