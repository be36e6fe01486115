#pragma once
// Limit lines on the chart: which part of each segment lies in the frequency
// window, how it is interpolated, and which levels widen the level window.
// Pure values, shared by the signal window, the report and the preview.
#include "core/State.h"

#include <optional>
#include <vector>

struct LimitPiece {
    float f1 = 0;
    int16_t y1 = 0;  // level units, truncated
    float f2 = 0;
    int16_t y2 = 0;
};

struct LimitDrawing {
    std::vector<LimitPiece> pieces;
    // Zero span: one horizontal line across the chart at this level (level units).
    std::optional<float> horizontalY;
    // Levels in dB compared for the widening of the level window.
    std::vector<float> compared;
};

struct LimitAxis {
    float startfreq = 0;
    float stopfreq = 0;
    bool logAxis = false;
    bool zeroSpan = false;
};

// points must be in ascending frequency; logInterpolation is the line's flag.
LimitDrawing ComputeLimitLine(const std::vector<CurvePoint>& points, const LimitAxis& axis,
                              bool logInterpolation);

// The report's walk of a line: every segment is cut to the axis and the next
// segment starts from the stored point (the signal window's walk above keeps
// its own order); an interpolated segment is drawn in `count` equal pieces.
struct LimitSubSteps {
    int count = 16;
    // true: piece levels in double precision, rounded half to even (the printed
    // page); false: in single precision, truncated (the preview).
    bool rounded = true;
};
LimitDrawing ComputeReportLimitLine(const std::vector<CurvePoint>& points, const LimitAxis& axis,
                                    bool logInterpolation, const LimitSubSteps& steps);

// Running extremes of one redraw pass, in level units (2000 / -2000 at the start).
struct LimitExtremes {
    int16_t lowest = 2000;
    int16_t highest = -2000;
    void take(const std::vector<float>& levels);
    // Widens grafikmin / grafikmax to the extremes; true when it did.
    bool widen(int16_t& grafikmin, int16_t& grafikmax) const;
};
