/*
 * Reduces zero-span blocks and sweep pieces to measurement rows, and rows to verdicts against a
 * limit line. EvaluateBlock gives one block's peak, average and quasi-peak, which NewStepRow or
 * StepUpdates turn into a new row or keep-the-greater updates; NewSweepRow and SweepUpdates do the
 * same for a swept level per sweep phase. PiecePoints and NextStepFreq pick the frequencies that
 * get rows, both ending at StoredStopFreq, and PiecePoints carries its progress between pieces in
 * the caller's PieceGrid.
 */
#include "EmcEvaluation.h"

#include "core/Numbers.h"
#include "link/Sweeps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace MeasurementFormat;

StepBlockResult EvaluateBlock(const StepBlockInput& in, int low, int high)
{
    StepBlockResult r;
    const int m = in.pointCount - 1;  // the last sample of a block is not used
    int highest = NotMeasuredLevel;
    double sum = 0;
    double qp = 0;
    // The reading is the highest value the detector reaches: a signal early in
    // the block has decayed by its end, and a detector read there would show
    // a burst below its own average.
    double qpHighest = 0;
    // Samples below noiseValue count as raw 0. Levels are in 0.4 dB units, so level / 2.5 rounded
    // is whole dB: 101 gives 40. The first sample always seeds sum and highest; later ones add to
    // the average only when it is on. With pointCount 1 or less nothing is read, so peak stays
    // NotMeasuredLevel and low/high come back as passed.
    for (int i = 1; i <= m && i < TraceArraySize; ++i) {
        int raw = in.raw[i];
        if (raw < in.noiseValue)
            raw = 0;
        int16_t level = RawToLevel(raw, in.reflevel, in.attenuator, in.dbPerDiv);
        level = AddCorrection(level, in.correction);
        if (level < low)
            low = level;
        if (level > high)
            high = level;
        const int db = int(std::nearbyint(level / 2.5));
        double dbValue = db;
        const double a = DbToAmplitude(dbValue);
        if (i == 1) {
            sum = a / m;
            highest = db;
        } else {
            if (db > highest)
                highest = db;
            if (in.average)
                sum += a / m;
        }
        // The detector climbs by 1/chargeDivisor of the gap to a higher amplitude and falls by
        // 1/dischargeDivisor of it: from 0, amplitude 10 with divisor 2 gives 5, then 7.5, then
        // 8.75.
        if (in.qpeak) {
            const double d = a - qp;
            if (d > 0)
                qp += d / in.chargeDivisor;
            else if (d < 0)
                qp += d / in.dischargeDivisor;
            if (qp > qpHighest)
                qpHighest = qp;
        }
    }
    r.peak = int16_t(highest);
    r.average = AmplitudeToDb(sum);
    r.qpeak = AmplitudeToDb(qpHighest);
    r.low = low;
    r.high = high;
    return r;
}

std::pair<int, int> QpDivisors(float f, const QpTimeConstants& qp)
{
    // A divisor of 0 (a damaged qpeak table) would make the detector infinite.
    auto safe = [](int16_t v, int fallback) { return v > 0 ? int(v) : fallback; };
    // The pair is charge, then discharge; 30 MHz itself takes the upper pair, and a stored value
    // of 0 or below falls back slot by slot.
    if (f < 30.0f)
        return {safe(qp.tauf30, 2), safe(qp.tent30, 320)};
    return {safe(qp.tauf1000, 2), safe(qp.tent1000, 1100)};
}

std::pair<int, int> CriticalQpDivisors(float f)
{
    return {2, f < 30.0f ? 320 : 1100};
}

void WidenEmcLevelWindow(int low, int high, int16_t& grafikmin, int16_t& grafikmax)
{
    // With a window of 0..50 and extremes 5..40, low becomes -5 and high 50, each within 10 units,
    // so the window stays; its width 50 then raises grafikmax to 100. An extreme of -30 would give
    // -40 and replace grafikmin.
    low -= 10;
    high += 10;
    if (std::abs(low - grafikmin) > 10)
        grafikmin = int16_t(low);
    if (std::abs(high - grafikmax) > 10)
        grafikmax = int16_t(high);
    const int width = std::abs(grafikmax - grafikmin);
    if (width < 100)
        grafikmax = int16_t(grafikmax + (100 - width));
}

namespace {

constexpr float NotMeasured = float(NotMeasuredLevel);

void KeepGreater(std::vector<std::pair<Column, float>>& out, const MeasurementRow& stored, Column c,
                 float v)
{
    const auto s = stored.at(c);
    if (s && *s < v)
        out.emplace_back(c, v);
}

}  // namespace

MeasurementRow NewStepRow(float freq, const StepBlockResult& r, bool horizontal, bool average,
                          bool qpeak)
{
    MeasurementRow row;
    row.value[Frequency] = freq;
    row.value[Maxhold] = float(r.peak);
    for (Column c : {Average, QPeak, VAverage, VQPeak, HAverage, HQPeak, AmbientH, AmbientV, VMemory,
                     HMemory})
        row.value[c] = NotMeasured;
    row.value[horizontal ? HMaxhold : VMaxhold] = float(r.peak);
    row.value[horizontal ? VMaxhold : HMaxhold] = NotMeasured;
    if (average) {
        row.value[Average] = float(r.average);
        row.value[horizontal ? HAverage : VAverage] = float(r.average);
    }
    if (qpeak) {
        row.value[QPeak] = float(r.qpeak);
        row.value[horizontal ? HQPeak : VQPeak] = float(r.qpeak);
    }
    return row;
}

std::vector<std::pair<Column, float>> StepUpdates(const MeasurementRow& stored, const StepBlockResult& r,
                                                  bool horizontal, bool average, bool qpeak)
{
    std::vector<std::pair<Column, float>> out;
    KeepGreater(out, stored, Maxhold, float(r.peak));
    KeepGreater(out, stored, horizontal ? HMaxhold : VMaxhold, float(r.peak));
    if (average) {
        KeepGreater(out, stored, Average, float(r.average));
        KeepGreater(out, stored, horizontal ? HAverage : VAverage, float(r.average));
    }
    if (qpeak) {
        KeepGreater(out, stored, QPeak, float(r.qpeak));
        KeepGreater(out, stored, horizontal ? HQPeak : VQPeak, float(r.qpeak));
    }
    return out;
}

MeasurementRow NewSweepRow(float freq, float level, int sweepPhase, bool horizontal)
{
    MeasurementRow row;
    row.value[Frequency] = freq;
    // Every column from Sample on starts as not measured, so the row shows only this phase's
    // level; an unknown phase leaves just the frequency.
    for (int c = Sample; c < ColumnCount; ++c)
        row.value[c] = NotMeasured;
    switch (sweepPhase) {
    case 0:
        row.value[Memory] = level;
        row.value[horizontal ? HMemory : VMemory] = level;
        break;
    case 1:
        row.value[AmbientH] = level;
        break;
    case 2:
        row.value[AmbientV] = level;
        break;
    default:
        break;
    }
    return row;
}

std::vector<std::pair<Column, float>> SweepUpdates(const MeasurementRow& stored, float level,
                                                   int sweepPhase, bool horizontal)
{
    std::vector<std::pair<Column, float>> out;
    switch (sweepPhase) {
    case 0:
        // The combined Memory keeps the higher level over the device passes.
        KeepGreater(out, stored, Memory, level);
        // Each polarisation's own sweep is kept as measured.
        out.emplace_back(horizontal ? HMemory : VMemory, level);
        break;
    case 1:
        out.emplace_back(AmbientH, level);  // the ambient is written as measured
        break;
    case 2:
        out.emplace_back(AmbientV, level);
        break;
    default:
        break;
    }
    return out;
}

std::vector<std::pair<int, float>> PiecePoints(float startfreq, float stopfreq, int pointCount,
                                               PieceGrid& g)
{
    std::vector<std::pair<int, float>> out;
    // Fewer than two points give no spacing: nothing is returned and the grid is left untouched.
    // Points below lastStop, where the previous piece ended, are skipped, and lastRow ends the
    // whole pass.
    if (pointCount < 2)
        return out;
    const float d = (stopfreq - startfreq) / float(pointCount - 1);
    const float lastStop = RoundFreq3(g.lastPieceStop);
    const float lastRow = StoredStopFreq(g.phaseStopFreq, g.topFreq);
    int lastInRange = 0;  // the last point of this piece at or below lastRow
    bool reached = false;
    for (int i = 1; i <= pointCount; ++i) {
        const float rf = RoundFreq3(SweepPointFrequency(startfreq, stopfreq, pointCount, i));
        // Nothing above the stored range becomes a result: its correction
        // curves need not reach there, so such a row could lack them, and the
        // analyzer cannot be tuned above its highest frequency to measure it.
        if (rf > lastRow) {
            reached = true;
            break;
        }
        if (rf == lastRow)
            reached = true;
        if (!(lastStop <= rf))
            continue;
        lastInRange = i;
        if (!(RoundFreq3(g.nextStoreFreq) <= rf))
            continue;
        out.emplace_back(i, rf);
        if (rf == lastRow)
            g.stopStored = true;
        // The next row is due runStep above this point: with startfreq 30, d 0.5, runStep 1 and
        // nextStoreFreq 30, point 1 (30) is stored and sets 31, point 2 (30.5) is skipped, point 3
        // (31) is stored and sets 32.
        g.nextStoreFreq = RoundFreq3(double(startfreq) + g.runStep + double(d * float(i - 1)));
        const float limitStart = RoundFreq3(g.limitStartFreq);
        // A limit line starting inside that jump, above the piece's start, pulls the next row down
        // to its start frequency; resetting limitStartFreq to 100000 makes this happen once.
        if (limitStart <= RoundFreq3(g.nextStoreFreq) && limitStart > RoundFreq3(startfreq)) {
            g.nextStoreFreq = g.limitStartFreq;
            g.limitStartFreq = 100000;
        }
    }
    // The stop is a row whether or not the grid lands on it, with the level of
    // the last point swept at or below it; the rows before keep their grid.
    if (reached && !g.stopStored && lastInRange > 0) {
        out.emplace_back(lastInRange, lastRow);
        g.stopStored = true;
    }
    return out;
}

float StoredStopFreq(float stopfreq, float topFreq)
{
    const float stop = RoundFreq3(stopfreq);
    return topFreq > 0 ? std::min(stop, RoundFreq3(topFreq)) : stop;
}

std::optional<double> NextStepFreq(double runFreq, double runStep, float stopfreq, float topFreq)
{
    if (!(runStep > 0))
        return std::nullopt;
    const float lastRow = StoredStopFreq(stopfreq, topFreq);
    const double next = runFreq + runStep;
    // The grid is clamped onto the last row once: with stop 30 and step 1, from 29.5 the next 30.5
    // lies past it and 30 is returned; from 30 nothing follows.
    if (!(RoundFreq3(next) > lastRow))
        return next;
    if (RoundFreq3(runFreq) < lastRow)
        return double(lastRow);
    return std::nullopt;
}

float LimitLevelAt(float f, CurvePoint p1, CurvePoint p2, bool logarithmic)
{
    // Each point holds its own level at its own frequency, however narrow the
    // segment: 5.001 - 5.0 is 0.00099993 in single precision, and a width
    // rule would give the point at 5.001 MHz the level of the one before.
    if (p1.level == p2.level || f <= p1.frequency || !(p2.frequency > p1.frequency))
        return p1.level;
    if (f >= p2.frequency)
        return p2.level;
    // Over log10 f, the segment from 30 MHz at 40 to 300 MHz at 47 gives 43.5 near 94.9 MHz, the
    // geometric middle; linearly it gives 43.5 at 165 MHz.
    if (logarithmic) {
        double lf = f, l1 = p1.frequency, l2 = p2.frequency;
        const double x = Log10(lf), x1 = Log10(l1), x2 = Log10(l2);
        return float(p1.level + (p2.level - p1.level) * (x - x1) / (x2 - x1));
    }
    return float(p1.level + (p2.level - p1.level) * (double(f) - p1.frequency) /
                                (double(p2.frequency) - p1.frequency));
}

std::vector<std::optional<int>> MarkCritical(const std::vector<float>& freqs,
                                             const std::vector<float>& levels,
                                             const std::vector<CurvePoint>& limit,
                                             bool logarithmic, float leveldist)
{
    std::vector<std::optional<int>> out(freqs.size());
    if (limit.size() < 2)
        return out;
    // The limit is walked once, forward, since rows come ascending, with p1..p2 the segment
    // holding f. Fewer than two limit points leave every row without a verdict. A row lacking a
    // level counts as NotMeasuredLevel, and leveldist is subtracted before comparing.
    CurvePoint p1 = limit[0], p2 = limit[1];
    size_t next = 2;
    for (size_t r = 0; r < freqs.size(); ++r) {
        const float f = freqs[r];
        const float v = (r < levels.size() ? levels[r] : float(NotMeasuredLevel)) - leveldist;
        while (f > p2.frequency) {
            if (next >= limit.size())
                return out;  // past the last limit point: the rest keeps its values
            p1 = p2;
            p2 = limit[next++];
        }
        // A level below both segment ends lies under any interpolated limit, and a row below the
        // first limit point is not critical, so neither is interpolated.
        if (v < p1.level && v < p2.level)
            out[r] = 0;
        else if (f < p1.frequency)
            out[r] = 0;
        else
            out[r] = v >= LimitLevelAt(f, p1, p2, logarithmic) ? 1 : 0;
    }
    return out;
}

bool StepPassOver(float reported, float stopfreq, double runStep)
{
    // With stop 1000 and step 0.5, a block reported at 1000.4 is still inside and one at 1000.6 is
    // past the end.
    const float bound = float(double(stopfreq) + runStep);
    return reported > bound;
}

StepEstimate EstimateSteps(qint64 wholeSecondsElapsed, int ticks, float stopfreq, float startfreq,
                           double runFreq, double runStep, bool secondPassToCome)
{
    StepEstimate e;
    // With stop 100, runFreq 40 and step 0.5, 120 steps are left; a second pass from 30 adds 140,
    // 260 in all. Zero ticks leave secondsPerStep 0, a non-positive step leaves stepsLeft 0.
    if (ticks > 0)
        e.secondsPerStep = float(wholeSecondsElapsed) / float(ticks);
    if (runStep > 0) {
        e.stepsLeft = (double(stopfreq) - runFreq) / runStep;
        if (secondPassToCome)
            e.stepsLeft += (double(stopfreq) - double(startfreq)) / runStep;
    }
    return e;
}
