#pragma once
// The workplace correction: the sum of the curves of the configuration's
// device devices a..e at one frequency, linear between curve points, the point's
// own value at a point and nothing outside a curve.
#include "core/State.h"

#include <vector>

// What one correction needs, apart from the bracket cache. The curves must be
// in ascending frequency (LoadSlotCurves and PrepareSlotCurves see to that).
struct CorrectionSlots {
    bool on = false;
    bool devicesOff = false;  // Memory A - B: no device correction
    std::array<int32_t, 5> losnr{};
    std::array<const std::vector<CurvePoint>*, 5> curve{};
    // Segment last found per slot: an ascending sweep usually needs the same
    // or the next one, which spares the search. Only a hint; it is checked.
    mutable std::array<size_t, 5> hint{};
};

// Pure: the correction in dB at f, using and refilling the bracket cache.
float CorrectionAt(const CorrectionSlots& devices, CorrectionCache& cache, float f);
// The level of a bracket at f, linear between its two points.
inline double InterpolateBracket(const CorrectionBracket& b, float f)
{
    const float t = float((double(f) - b.freqLow) / (double(b.freqHigh) - b.freqLow));
    return double(b.levelLow) + (double(b.levelHigh) - double(b.levelLow)) * double(t);
}
// Whether any correction applies at f (on, f not negative, not Memory A - B).
bool CorrectionActive(const CorrectionSlots& devices, float f);
// One slot's share at f; false when the slot adds nothing there. Adding the
// slots a to e in order gives CorrectionAt.
bool SlotCorrectionAt(const CorrectionSlots& devices, CorrectionCache& cache, int slot, float f,
                      double* value);
// The devices as the shared state holds them.
CorrectionSlots CurrentCorrectionSlots();
// Empties the bracket cache before an ascending run of frequencies.
void EmptyCorrectionCache(CorrectionCache& cache);

// The correction at f into G.workplace.totalCorrection (f is not changed).
void CalcCorrection(const float& f);
// The distance term D in dB that every caller subtracts after CalcCorrection.
float DistanceTerm();
// The same for a limit distance that the caller holds (an EMC run keeps the
// distance of its limit line 1 while the panels change lmaxdist).
float DistanceTermFor(float limitDistance);

// Loads slotCurve of every slot whose losnr is above 0 from table losdef of
// the definitions database; a curve that cannot be loaded is left empty.
void LoadSlotCurves();
// Puts any slot curve that is out of order into ascending frequency.
void PrepareSlotCurves();
