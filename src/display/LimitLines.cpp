#include "LimitLines.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

int16_t fixLevel(float dB)
{
    const double v = std::trunc(double(dB) * 2.5);
    if (!(v >= std::numeric_limits<int16_t>::min()))
        return std::numeric_limits<int16_t>::min();
    if (v > std::numeric_limits<int16_t>::max())
        return std::numeric_limits<int16_t>::max();
    return int16_t(v);
}

double log10Clamped(double x)
{
    return std::log10(x < 1e-10 ? 1e-10 : x);
}

void addSegment(LimitDrawing& out, float fa, float La, float fb, float Lb, const LimitAxis& axis,
                bool logFlag)
{
    const bool straight = (!axis.logAxis && !logFlag) || (fb - fa) < 0.001f || Lb == La ||
                          (axis.logAxis && logFlag);
    if (straight) {
        out.pieces.push_back({fa, fixLevel(La), fb, fixLevel(Lb)});
        return;
    }
    auto levelAt = [&](double x) -> float {
        if (axis.logAxis)  // linear interpolation drawn on a logarithmic axis
            return float(La + (Lb - La) * (x - fa) / (double(fb) - fa));
        const double den = log10Clamped(fb) - log10Clamped(fa);
        if (den == 0)
            return La;
        return float(La + (Lb - La) * (log10Clamped(x) - log10Clamped(fa)) / den);
    };
    const double h = (double(fb) - double(fa)) / 50.0;
    const float hs = float(h);
    const float bound = float(double(fb) - h);
    if (!(hs > 0))
        return;
    // A counter in single precision, as the sub-steps are nominally fifty.
    int guard = 0;
    for (float f = fa; f <= bound && guard < 100; f += hs, ++guard)
        out.pieces.push_back({f, fixLevel(levelAt(f)), f + hs, fixLevel(levelAt(double(f) + hs))});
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

    if (axis.zeroSpan) {
        const CurvePoint* below = nullptr;
        const CurvePoint* above = nullptr;
        for (const auto& p : points)
            if (p.frequency <= start)
                below = &p;
        if (!below)
            return out;
        for (const auto& p : points)
            if (p.frequency >= start) {
                above = &p;
                break;
            }
        if (!above)
            return out;
        float L1 = below->level;
        if (start > below->frequency && above->frequency != below->frequency)
            L1 = L1 + (above->level - L1) * (start - below->frequency) / (above->frequency - below->frequency);
        out.horizontalY = L1 * 2.5f;
        out.compared.push_back(L1);
        return out;
    }

    float fp = points[0].frequency;
    float Lp = points[0].level;
    for (size_t i = 1; i < points.size(); ++i) {
        const float fc = points[i].frequency;
        const float Lc = points[i].level;
        float fa = 0, fb = 0;
        bool drawn = true;
        if (fp <= start && fc >= stop) {
            fa = start;
            fb = stop;
        } else if (fp <= stop && fc >= stop) {
            fa = fp;
            fb = stop;
        } else if (fp >= start && fc <= stop) {
            fa = fp;
            fb = fc;
        } else if (fp <= start && fc >= start) {
            fa = start;
            fb = fc;
        } else {
            drawn = false;
        }
        float Lb = Lc;
        if (drawn) {
            const float La = (fa > fp && fc != fp) ? Lp + (Lc - Lp) * (fa - fp) / (fc - fp) : Lp;
            Lb = (fb < fc && fc != fp) ? Lp + (Lc - Lp) * (fb - fp) / (fc - fp) : Lc;
            addSegment(out, fa, La, fb, Lb, axis, logFlag);
        }
        const bool cutAtStop = drawn && fb < fc;
        fp = fc;
        Lp = cutAtStop ? Lb : Lc;
        out.compared.push_back(Lp);
    }
    return out;
}

void LimitExtremes::take(const std::vector<float>& levels)
{
    for (float level : levels) {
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
