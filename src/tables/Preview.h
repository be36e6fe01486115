#pragma once
// The previews of the limit-line and loss/gain editors: a grid of 10
// frequency and 5 level divisions with the curve through the points, a level
// strip at the left and a frequency strip below. The geometry is computed as
// plain values over the shared chart mapping (always linear, 0 .. 1,000,000
// between the range's edges; levels in stored dB) and then painted on the
// three surfaces.
#include "Definitions.h"
#include "display/ChartGeometry.h"

#include <cstdint>
#include <vector>

class Surface;

struct PreviewInput {
    float freqMin = 0, freqMax = 0;    // MHz
    float levelMin = 0, levelMax = 0;  // stored dB
    bool turned = false;               // a gain curve: lowest stored level at the top
    bool logarithmic = false;          // limit segments interpolated in log10 f
    std::vector<CurvePointRow> points; // in the order to join them
    double stripRatio = 1.0;           // height of the level strip / height of the picture
};

struct PreviewScale {
    double top = 0, height = 0;  // user scale: top edge and (signed) height
};

struct PreviewGeometry {
    // The level range after widening a flat one by 1 dB each way.
    float levelMin = 0, levelMax = 0;
    PreviewScale picture;  // preview picture: x 0 .. 1,000,000
    PreviewScale strip;    // level strip: x 0 .. 10
    std::vector<ChartLine> grid;   // 9 vertical, then 6 horizontal
    std::vector<ChartLine> curve;  // one or more pieces per segment
    struct FreqLabel {
        double x = 0;
        float f = 0;
    };
    std::vector<FreqLabel> freqLabels;  // at fmin and the 9 inner lines
    std::vector<float> levelLabels;     // stored levels: min, 4 inner, max
};

// The mapping of a preview: linear between the range's edges.
ChartMapping PreviewMapping(float freqMin, float freqMax);
// One segment of a preview: straight, or in log10 f when asked and both the
// levels and the frequencies differ (and both frequencies are above 0).
std::vector<ChartLine> PreviewSegment(const ChartMapping& m, float f1, float l1, float f2, float l2,
                                      bool logarithmic);
PreviewGeometry ComputePreview(const PreviewInput& in);

// Which frequency labels are written, from the left: a label is written at
// its place when it starts clear of the last written one (with gap between
// them) and ends within the strip (right); the others keep their tick only.
// Each label is (left edge, width) in pixels.
std::vector<bool> FreqLabelsThatFit(const std::vector<std::pair<double, double>>& labels, double right, double gap);

// Colour of every tick and label: red 5, practically black.
constexpr uint32_t PreviewLabelColor = 5;

// Paints the preview on the three surfaces (already cleared by the editor):
// scales, grid and curve. levelLabel draws one level tick and label on the
// strip (the signal display's limit or loss/gain level label).
using LevelLabelFn = void (*)(Surface&, float, uint32_t);
void PaintPreview(const PreviewGeometry& g, Surface& picture, Surface& strip, Surface& freqStrip,
                  uint32_t gridColor, uint32_t curveColor, LevelLabelFn levelLabel);

// The editors' previews from the shared ranges (widened in place when flat).
void DrawLimitPreview(Surface& p1, Surface& p2, Surface& p3, const std::vector<CurvePointRow>& points,
                      bool logarithmic);
void DrawLossGainPreview(Surface& p1, Surface& p2, Surface& p3, const std::vector<CurvePointRow>& points);
