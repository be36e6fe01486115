/*
 * Turns a limit curve of (frequency, dB) points into pieces to draw on the chart's frequency axis,
 * in level units of dB times 2.5. ComputeLimitLine cuts each pair of consecutive points to the
 * axis with CutSegment and draws it straight or in fifty sub-steps through AddSegment; it also
 * collects the levels that a measurement is compared with. ComputeReportLimitLine does the same
 * cutting, with a caller-chosen sub-step count and rounding. In zero span, only the level at the
 * start frequency is found and becomes a horizontal line.
 */
#include "LimitLines.h"

#include "ChartGeometry.h"
#include "core/Numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Truncates toward zero instead of rounding: 1.5 dB is 3.75 units and gives 3. Out-of-range values
// are clamped, and a NaN gives the minimum.
int16_t FixLevel(float dB)
{
    const double v = std::trunc(double(dB) * 2.5);
    if (!(v >= std::numeric_limits<int16_t>::min()))
        return std::numeric_limits<int16_t>::min();
    if (v > std::numeric_limits<int16_t>::max())
        return std::numeric_limits<int16_t>::max();
    return int16_t(v);
}

// Values below 1e-10, zero included, are taken as 1e-10, so the result is -10 rather than minus
// infinity or NaN.
double Log10Clamped(double x)
{
    return std::log10(x < 1e-10 ? 1e-10 : x);
}

void AddSegment(LimitDrawing& out, float fa, float La, float fb, float Lb, const LimitAxis& axis,
                bool logFlag)
{
    // Sub-steps are needed only when the axis and the interpolation differ in scale, one
    // logarithmic and the other not. Segments shorter than 0.001 and flat segments look straight
    // either way.
    const bool straight = (!axis.logAxis && !logFlag) || (fb - fa) < 0.001f || Lb == La ||
                          (axis.logAxis && logFlag);
    if (straight) {
        out.pieces.push_back({fa, FixLevel(La), fb, FixLevel(Lb)});
        return;
    }
    auto levelAt = [&](double x) -> float {
        if (axis.logAxis)  // linear interpolation drawn on a logarithmic axis
            return float(La + (Lb - La) * (x - fa) / (double(fb) - fa));
        // Here the axis is linear and logFlag is set, so the level is linear in log10 of the
        // frequency.
        const double den = Log10Clamped(fb) - Log10Clamped(fa);
        if (den == 0)
            return La;
        return float(La + (Lb - La) * (Log10Clamped(x) - Log10Clamped(fa)) / den);
    };
    constexpr int SubSteps = 50;
    const double h = (double(fb) - double(fa)) / SubSteps;
    if (!(h > 0))
        return;
    // Fifty sub-steps counted whole, the last one ending at fb itself: a
    // single-precision counter passes its bound early and leaves the end of
    // the segment undrawn.
    for (int k = 0; k < SubSteps; ++k) {
        // For example, fa 30 and fb 230 give h 4 and pieces 30-34, 34-38 and so on up to 226-230.
        const float f1 = float(double(fa) + k * h);
        const float f2 = k + 1 == SubSteps ? fb : float(double(fa) + (k + 1) * h);
        out.pieces.push_back({f1, FixLevel(levelAt(f1)), f2, FixLevel(k + 1 == SubSteps ? Lb : levelAt(f2))});
    }
}

struct Cut {
    float fa = 0, La = 0, fb = 0, Lb = 0;
};

// The part of the segment (fp, Lp)-(fc, Lc) on the axis start..stop, with the
// levels at its ends interpolated linearly on the segment itself.
std::optional<Cut> CutSegment(float fp, float Lp, float fc, float Lc, float start, float stop)
{
    Cut c;
    // The cases, in order, are: the segment covers the whole axis, crosses stop, lies inside, or
    // crosses start; any other segment lies off the axis. On 30..1000, the segment (10, 40)-(50,
    // 60) becomes 30..50, with La = 40 + 20*20/40 = 50.
    if (fp <= start && fc >= stop) {
        c.fa = start;
        c.fb = stop;
    } else if (fp <= stop && fc >= stop) {
        c.fa = fp;
        c.fb = stop;
    } else if (fp >= start && fc <= stop) {
        c.fa = fp;
        c.fb = fc;
    } else if (fp <= start && fc >= start) {
        c.fa = start;
        c.fb = fc;
    } else {
        return std::nullopt;
    }
    // The fc != fp tests keep a zero-length segment from dividing by zero; such a segment keeps
    // its own levels.
    c.La = (c.fa > fp && fc != fp) ? Lp + (Lc - Lp) * (c.fa - fp) / (fc - fp) : Lp;
    c.Lb = (c.fb < fc && fc != fp) ? Lp + (Lc - Lp) * (c.fb - fp) / (fc - fp) : Lc;
    return c;
}

int16_t RoundLevel(double v)
{
    const double r = std::nearbyint(v);
    if (!(r >= std::numeric_limits<int16_t>::min()))
        return std::numeric_limits<int16_t>::min();
    if (r > std::numeric_limits<int16_t>::max())
        return std::numeric_limits<int16_t>::max();
    return int16_t(r);
}

std::optional<float> ZeroSpanLevel(const std::vector<CurvePoint>& points, float c)
{
    // below is the last point, in list order, at or under c, and above is the first point at or
    // over c. Points (30, 40) and (100, 50) at c 65 give 40 + 10*35/70 = 45.
    const CurvePoint* below = nullptr;
    const CurvePoint* above = nullptr;
    for (const auto& p : points)
        if (p.frequency <= c)
            below = &p;
    if (!below)
        return std::nullopt;
    for (const auto& p : points)
        if (p.frequency >= c) {
            above = &p;
            break;
        }
    if (!above)
        return std::nullopt;
    float L1 = below->level;
    if (c > below->frequency && above->frequency != below->frequency)
        L1 = L1 + (above->level - L1) * (c - below->frequency) / (above->frequency - below->frequency);
    return L1;
}

}  // namespace

LimitDrawing ComputeLimitLine(const std::vector<CurvePoint>& points, const LimitAxis& axis,
                              bool logFlag)
{
    LimitDrawing out;
    if (points.empty())
        return out;
    const float start = axis.startfreq;
    const float stop = axis.stopfreq;

    // horizontalY stays unrounded, in level units.
    if (axis.zeroSpan) {
        if (const auto L = ZeroSpanLevel(points, start)) {
            out.horizontalY = *L * 2.5f;
            out.compared.push_back(*L);
        }
        return out;
    }

    float fp = points[0].frequency;
    float Lp = points[0].level;
    for (size_t i = 1; i < points.size(); ++i) {
        const float fc = points[i].frequency;
        const float Lc = points[i].level;
        const auto cut = CutSegment(fp, Lp, fc, Lc, start, stop);
        const bool drawn = bool(cut);
        float fb = 0;
        float Lb = Lc;
        if (cut) {
            fb = cut->fb;
            Lb = cut->Lb;
            AddSegment(out, cut->fa, cut->La, fb, Lb, axis, logFlag);
        }
        // When a segment is cut at stop, its compared entry and the next start level are the level
        // at stop. compared gets one entry for each point after the first.
        const bool cutAtStop = drawn && fb < fc;
        fp = fc;
        Lp = cutAtStop ? Lb : Lc;
        out.compared.push_back(Lp);
    }
    return out;
}

LimitDrawing ComputeReportLimitLine(const std::vector<CurvePoint>& points, const LimitAxis& axis,
                                    bool logFlag, const LimitSubSteps& steps)
{
    LimitDrawing out;
    if (points.empty())
        return out;
    if (axis.zeroSpan) {
        if (const auto L = ZeroSpanLevel(points, axis.startfreq))
            out.horizontalY = *L * 2.5f;
        return out;
    }
    const int count = steps.count > 0 ? steps.count : 1;
    float fp = points[0].frequency;
    float Lp = points[0].level;
    for (size_t i = 1; i < points.size(); ++i) {
        const float fc = points[i].frequency;
        const float Lc = points[i].level;
        if (const auto c = CutSegment(fp, Lp, fc, Lc, axis.startfreq, axis.stopfreq)) {
            const bool straight = (!logFlag && !axis.logAxis) || (c->fb - c->fa) < 0.001f ||
                                  c->La == c->Lb || (axis.logAxis && logFlag);
            if (straight) {
                out.pieces.push_back({c->fa, FixLevel(c->La), c->fb, FixLevel(c->Lb)});
            } else {
                const double xa = c->fa, xb = c->fb, la = c->La, lb = c->Lb;
                // Linear in frequency on a logarithmic axis, else linear in log10(f).
                auto level = [&](double x) -> double {
                    if (axis.logAxis)
                        return la + (lb - la) * (x - xa) / (xb - xa);
                    return la + (lb - la) * (Log10(x) - Log10(xa)) / (Log10(xb) - Log10(xa));
                };
                // rounded picks nearest rounding over truncation: 1.5 dB gives 4 units rounded and
                // 3 truncated.
                auto y = [&](double x) -> int16_t {
                    if (steps.rounded)
                        return RoundLevel(level(x) * 2.5);
                    return FixLevel(float(level(x)));
                };
                const double d = (xb - xa) / count;
                for (int k = 0; k < count; ++k) {
                    const double f1 = xa + k * d;
                    // In rounded mode each end is the previous f1 plus d; otherwise each end is
                    // computed afresh from xa.
                    const double f2 = steps.rounded ? f1 + d : xa + (k + 1) * d;
                    out.pieces.push_back({float(f1), y(f1), float(f2), y(f2)});
                }
            }
        }
        fp = fc;
        // Unlike in ComputeLimitLine, the next segment always starts from the point's own level,
        // and no compared levels are gathered.
        Lp = Lc;
    }
    return out;
}

void LimitExtremes::take(const std::vector<float>& levels)
{
    for (float level : levels) {
        // The unrounded value is compared and the rounded value is stored, clamped to int16_t;
        // non-finite levels are skipped.
        const double v = double(level) * 2.5;
        if (!std::isfinite(v))
            continue;
        const double r = std::clamp(std::nearbyint(v), -32768.0, 32767.0);
        if (v > highest)
            highest = int16_t(r);
        if (v < lowest)
            lowest = int16_t(r);
    }
}

// Only widens: grafikmin drops to lowest and grafikmax rises to highest when they lie outside, and
// the result says whether either moved.
bool LimitExtremes::widen(int16_t& grafikmin, int16_t& grafikmax) const
{
    bool widened = false;
    if (lowest < grafikmin) {
        grafikmin = lowest;
        widened = true;
    }
    if (highest > grafikmax) {
        grafikmax = highest;
        widened = true;
    }
    return widened;
}
