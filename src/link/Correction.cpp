/*
 * Works out the workplace correction in dB at one frequency: each of five slots with a device
 * number of 1 or more adds its curve's value there, and the slot values are summed. For each slot,
 * SlotCorrectionAt first tries the cached bracket of two neighbouring points, then the segment
 * hint, then a binary search of the curve. The search repeats with a seven-digit key when a point
 * lies very close to f. Curves must be in ascending frequency, so LoadSlotCurves and
 * CalcCorrection both run PrepareSlotCurves before any search. DistanceTermFor gives the separate
 * distance term from the limit distance and the configured distance.
 */
#include "Correction.h"

#include "core/DefinitionsDb.h"
#include "core/Numbers.h"

#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <cmath>

namespace {

struct ByFrequencyT {
    bool operator()(const CurvePoint& a, const CurvePoint& b) const
    {
        return a.frequency < b.frequency;
    }
};
constexpr ByFrequencyT ByFrequency{};

// The searches compare the stored point frequencies with f written to seven
// significant digits, as a criterion text would.
float SearchKey(float f)
{
    return float(QString::number(double(f), 'g', 7).toDouble());
}

using Iter = std::vector<CurvePoint>::const_iterator;

bool NearAPoint(const std::vector<CurvePoint>& curve, Iter lower, Iter upper, float f)
{
    // Relative tolerance of 1e-5: at f = 100 a point within 0.001 counts as near. The tiny
    // absolute part keeps the test meaningful at f = 0.
    const double tolerance = std::fabs(double(f)) * 1e-5 + 1e-30;
    if (upper != curve.end() && std::fabs(double(upper->frequency) - f) <= tolerance)
        return true;
    // A non-empty lower..upper range means some point already equals f exactly.
    if (lower != upper)
        return true;  // equal already
    if (lower != curve.begin() && std::fabs(double((lower - 1)->frequency) - f) <= tolerance)
        return true;
    return false;
}

// f lies strictly between points i and i + 1.
bool InSegment(const std::vector<CurvePoint>& curve, size_t i, float f)
{
    // The bound check also covers a hint that was moved past the last segment.
    return i + 1 < curve.size() && curve[i].frequency < f && f < curve[i + 1].frequency;
}

double Interpolate(const CorrectionBracket& b, float f)
{
    return InterpolateBracket(b, f);
}

}  // namespace

void EmptyCorrectionCache(CorrectionCache& cache)
{
    // With freqHigh at 0, the cache test f < freqHigh fails for every f not below 0, so the next
    // lookup searches the curve.
    for (CorrectionBracket& b : cache.slot)
        b.freqHigh = 0;
}

bool SlotCorrectionAt(const CorrectionSlots& devices, CorrectionCache& cache, int s, float f,
                      double* value)
{
    CorrectionBracket& b = cache.slot[size_t(s)];
    // The bracket is half-open, so f exactly at freqHigh goes to the search, which returns that
    // point's own level.
    if (b.freqLow <= f && f < b.freqHigh) {
        *value = Interpolate(b, f);
        return true;
    }
    const std::vector<CurvePoint>* curve = devices.curve[size_t(s)];
    if (!curve || curve->empty())
        return false;
    CurvePoint probe;
    probe.frequency = f;
    Iter lower, upper;
    size_t& hint = devices.hint[size_t(s)];
    // Tries the last segment found, then the next one; the increment stays in hint. Strictly
    // inside segment i, the first point above f is i + 1, so lower and upper both point there, as
    // the bounds would with no equal point.
    if (InSegment(*curve, hint, f) || InSegment(*curve, ++hint, f)) {
        lower = upper = curve->begin() + long(hint) + 1;
    } else {
        lower = std::lower_bound(curve->begin(), curve->end(), probe, ByFrequency);
        upper = std::upper_bound(lower, curve->end(), probe, ByFrequency);
    }
    // The seven-digit key differs from f only in the last digits; it can
    // change the outcome only when a point lies that close to f.
    if (NearAPoint(*curve, lower, upper, f)) {
        probe.frequency = SearchKey(f);
        lower = std::lower_bound(curve->begin(), curve->end(), probe, ByFrequency);
        upper = std::upper_bound(lower, curve->end(), probe, ByFrequency);
    }
    // Equal frequencies keep their load order under the stable sort, so the last one loaded wins.
    if (upper != lower) {  // exact point: the last of equal frequency
        *value = double((upper - 1)->level);
        return true;
    }
    if (lower == curve->begin())
        return false;  // below the curve
    // Keeps the segment just below f as the hint for the next, usually higher, frequency.
    hint = size_t(lower - curve->begin()) - 1;
    const CurvePoint& below = *(lower - 1);
    b.freqLow = below.frequency;
    b.levelLow = below.level;
    if (upper == curve->end())
        return false;  // above the curve
    b.freqHigh = upper->frequency;
    b.levelHigh = upper->level;
    *value = Interpolate(b, f);
    return true;
}

bool CorrectionActive(const CorrectionSlots& devices, float f)
{
    return devices.on && !(f < 0) && !devices.devicesOff;
}

float CorrectionAt(const CorrectionSlots& devices, CorrectionCache& cache, float f)
{
    float total = 0;
    if (!CorrectionActive(devices, f))
        return total;
    // A slot with a device number below 1 adds nothing, whatever its curve holds.
    for (int s = 0; s < 5; ++s) {
        double v;
        // Each slot's double value is added and the sum is rounded back to float after every slot.
        if (devices.losnr[size_t(s)] >= 1 && SlotCorrectionAt(devices, cache, s, f, &v))
            total = float(double(total) + v);
    }
    return total;
}

CorrectionSlots CurrentCorrectionSlots()
{
    CorrectionSlots s;
    s.on = G.workplace.correctionon == 1;
    s.devicesOff = G.acq.traceSelector == 2;
    for (int i = 0; i < 5; ++i) {
        s.losnr[size_t(i)] = G.workplace.device(i);
        s.curve[size_t(i)] = &G.db.slotCurve[size_t(i)];
    }
    return s;
}

void CalcCorrection(const float& f)
{
    // Sorts before each lookup because the searches rely on ascending curves.
    PrepareSlotCurves();
    G.workplace.totalCorrection = CorrectionAt(CurrentCorrectionSlots(), G.correctionCache, f);
}

float DistanceTerm()
{
    return DistanceTermFor(G.limits.lmaxdist);
}

float DistanceTermFor(float lmax)
{
    const auto& w = G.workplace;
    // The term is 0 when correction is off, when either distance is not positive, or when both
    // distances are equal. Otherwise it is 20 times Log10 of lmax / configdist, with the ratio
    // rounded to float first.
    if (w.correctionon != 1 || !(w.configdist > 0) || !(lmax > 0) || w.configdist == lmax)
        return 0;
    double q = float(lmax / w.configdist);
    return float(20.0 * Log10(q));
}

void PrepareSlotCurves()
{
    for (auto& curve : G.db.slotCurve) {
        // The is_sorted check skips the sort for a curve already in order. The stable sort keeps
        // points of equal frequency in load order.
        if (!std::is_sorted(curve.begin(), curve.end(), ByFrequency))
            std::stable_sort(curve.begin(), curve.end(), ByFrequency);
    }
}

void LoadSlotCurves()
{
    const QSqlDatabase db = MainDb();
    for (int s = 0; s < 5; ++s) {
        const int32_t losnr = G.workplace.device(s);
        // A slot without a device keeps whatever curve it had before.
        if (losnr <= 0)
            continue;
        auto& curve = G.db.slotCurve[size_t(s)];
        curve.clear();
        if (!db.isValid() || !db.isOpen())
            continue;
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.prepare(QStringLiteral(
                "SELECT frequency, level_dbmw FROM losdef WHERE losnr = ? ORDER BY frequency")))
            continue;
        q.addBindValue(losnr);
        if (!q.exec())
            continue;
        while (q.next()) {
            // Rows without a frequency are skipped; a null level reads as 0.
            if (q.value(0).isNull())
                continue;
            CurvePoint p;
            p.frequency = q.value(0).toFloat();
            p.level = q.value(1).toFloat();
            curve.push_back(p);
        }
    }
    PrepareSlotCurves();
}
