/*
 * Builds and paints the small previews of limit and loss/gain curves. ComputePreview turns the
 * frequency and level ranges and the curve points into chart-space geometry: the picture and strip
 * scales, grid lines, label positions and curve segments. PaintPreview draws that geometry onto
 * three surfaces: picture, level strip and frequency strip. DrawLimitPreview and
 * DrawLossGainPreview read their ranges from G.defEdit and write the possibly widened level range
 * back.
 */
#include "Preview.h"

#include "core/State.h"
#include "display/ChartFormat.h"
#include "display/ChartPaint.h"
#include "display/Display.h"
#include "display/Surface.h"
#include "core/Numbers.h"

#include <QFontMetricsF>
#include <cmath>
#include <limits>

ChartMapping PreviewMapping(float freqMin, float freqMax)
{
    ChartMapping m;
    m.startfreq = freqMin;
    m.stopfreq = freqMax;
    // The preview's frequency axis is always linear; the logarithmic flag only bends individual
    // segments.
    m.logAxis = false;
    return m;
}

std::vector<ChartLine> PreviewSegment(const ChartMapping& m, float f1, float l1, float f2, float l2, bool logarithmic)
{
    std::vector<ChartLine> out;
    // Ends at or below 0 MHz have no logarithm: such a segment is drawn straight.
    const bool logForm = logarithmic && l1 != l2 && f1 != f2 && f1 > 0 && f2 > 0;
    if (!logForm) {
        if (auto l = FreqLine(m, f1, l1, f2, l2))
            out.push_back(*l);
        return out;
    }
    const double lf1 = std::log10(double(f1));
    const double slope = (double(l2) - double(l1)) / (std::log10(double(f2)) - lf1);
    // The level is linear in log10 of the frequency. From (1 MHz, 0) to (100 MHz, 20), the slope
    // is 10 per decade, so 10 MHz gives level 10.
    auto y = [&](double f) { return double(l1) + (Log10(f) - lf1) * slope; };
    const double step = (double(f2) - double(f1)) / 50.0;
    // The loop stops a step short of f2, so the closing piece ends exactly on the second point.
    const double bound = double(f2) - step;
    auto piece = [&](double fa, double ya, double fb, double yb) {
        const double xa = m.x(fa), xb = m.x(fb);
        // A piece is dropped when either end maps to a negative x.
        if (xa >= 0 && xb >= 0)
            out.push_back({xa, ya, xb, yb});
    };
    double f = f1;
    for (; f <= bound; f += step)  // a falling frequency (step < 0) takes no step
        piece(f, y(f), f + step, y(f + step));
    // The closing piece from where the steps ended to the second point.
    piece(f, y(f), f2, l2);
    return out;
}

PreviewGeometry ComputePreview(const PreviewInput& in)
{
    PreviewGeometry g;
    float mn = in.levelMin, mx = in.levelMax;
    // An empty level range is widened by 1 each way, so 5..5 becomes 4..6.
    if (mx == mn) {
        mx += 1;
        mn -= 1;
    }
    g.levelMin = mn;
    g.levelMax = mx;
    const double r = double(mx) - double(mn);
    // The margin is one twentieth of the range on each side: a range of 20 gives 1.
    const double margin = std::fabs(r) / 20.0;
    if (!in.turned) {
        // Not turned, the maximum is at the top and the height is negative. Turned, the minimum is
        // at the top and the height is positive.
        g.picture.top = double(mx) + margin;
        g.picture.height = (double(mn) - margin) - g.picture.top;
        g.strip.top = g.picture.top;
        // This equals the picture height times the ratio of strip to picture pixel heights, so
        // strip labels line up with the picture's levels.
        g.strip.height = ((double(mn) - double(mx)) - std::fabs(r) / 10.0) * in.stripRatio;
    } else {
        g.picture.top = double(mn) - margin;
        g.picture.height = (double(mx) + margin) - g.picture.top;
        g.strip.top = g.picture.top;
        g.strip.height = ((double(mx) - double(mn)) + std::fabs(r) / 10.0) * in.stripRatio;
    }

    const ChartMapping m = PreviewMapping(in.freqMin, in.freqMax);
    auto label = [&](float f) {
        if (auto x = FreqLabelX(m, f))
            g.freqLabels.push_back({*x, f});
    };
    auto gridLine = [&](float f1, float l1, float f2, float l2) {
        for (const ChartLine& l : PreviewSegment(m, f1, l1, f2, l2, false))
            g.grid.push_back(l);
    };
    const double fspan = double(in.freqMax) - double(in.freqMin);
    label(in.freqMin);
    // Nine vertical lines at tenths of the span, each running 2 past the level range, with a label
    // at the start and at each line.
    for (int i = 1; i <= 9; ++i) {
        const float f = float(double(in.freqMin) + fspan * i / 10.0);
        gridLine(f, mn - 2, f, mx + 2);
        label(f);
    }
    auto levelLine = [&](float level) {
        g.levelLabels.push_back(level);
        gridLine(in.freqMin, level, in.freqMax, level);
    };
    levelLine(mn);
    // Six level lines: minimum, four fifths and maximum. For 0..50 they fall at 0, 10, 20, 30, 40
    // and 50.
    for (int j = 1; j <= 4; ++j)
        levelLine(float(double(mn) + r * j / 5.0));
    levelLine(mx);

    // Consecutive points are joined in order; fewer than two points give no curve.
    for (size_t i = 1; i < in.points.size(); ++i) {
        const CurvePointRow& a = in.points[i - 1];
        const CurvePointRow& b = in.points[i];
        for (const ChartLine& l : PreviewSegment(m, a.frequency, a.level, b.frequency, b.level, in.logarithmic))
            g.curve.push_back(l);
    }
    return g;
}

std::vector<bool> FreqLabelsThatFit(const std::vector<std::pair<double, double>>& labels, double right, double gap)
{
    std::vector<bool> written;
    double freeFrom = -std::numeric_limits<double>::infinity();
    for (const auto& [left, width] : labels) {
        // A label is written only if it starts at or after the end of the last written label plus
        // the gap, and ends within the right edge. Labels at x 0 and 30, each 40 wide, with gap 5:
        // the second is skipped.
        const bool fits = left >= freeFrom && left + width <= right;
        written.push_back(fits);
        if (fits)
            freeFrom = left + width + gap;
    }
    return written;
}

void PaintPreview(const PreviewGeometry& g, Surface& picture, Surface& strip, Surface& freqStrip, uint32_t gridColor,
                  uint32_t curveColor, LevelLabelFn levelLabel)
{
    picture.setScale(0, g.picture.top, chart::Width, g.picture.height);
    strip.setScale(0, g.strip.top, 10, g.strip.height);
    freqStrip.setScale(0, 10, chart::Width, -11);
    picture.drawWidth = 1;

    const QColor labelColor = FromRgbValue(PreviewLabelColor);
    {
        QPainter& p = freqStrip.painter();
        const ChartFrame frame = FrameOf(freqStrip);
        // A narrow preview has no room for ten labels: those that would run
        // into the one before keep their tick only.
        const QFontMetricsF fm(freqStrip.font);
        std::vector<std::pair<double, double>> spans;
        for (const auto& l : g.freqLabels)
            spans.emplace_back(frame.map(l.x, 8).x(), fm.horizontalAdvance(FormatFreqLabel(l.f)));
        const std::vector<bool> written =
            FreqLabelsThatFit(spans, frame.rect.right() + 1, fm.horizontalAdvance(QLatin1Char(' ')));
        for (size_t i = 0; i < g.freqLabels.size(); ++i) {
            const auto& l = g.freqLabels[i];
            if (written[i])
                PaintFreqLabel(p, frame, l.x, l.f, labelColor, freqStrip.font);
            else
                PaintLine(p, frame, ChartLine{l.x, 10, l.x, 7}, ChartPen(labelColor));
        }
        freqStrip.end();
    }
    {
        QPainter& p = picture.painter();
        const ChartFrame frame = FrameOf(picture);
        const QPen gridPen = ChartPen(FromRgbValue(gridColor), 1);
        for (const ChartLine& l : g.grid)
            PaintLine(p, frame, l, gridPen);
        const QPen curvePen = ChartPen(FromRgbValue(curveColor), 1);
        for (const ChartLine& l : g.curve)
            PaintLine(p, frame, l, curvePen);
        picture.end();
    }
    // Level labels are drawn onto the strip by the caller's function, using the preview label
    // colour.
    for (float level : g.levelLabels)
        levelLabel(strip, level, PreviewLabelColor);
}

namespace {
double StripRatio(const Surface& picture, const Surface& strip)
{
    const double h1 = picture.size().height();
    // The strip's height relative to the picture's; 1 when the picture has no height.
    return h1 > 0 ? strip.size().height() / h1 : 1.0;
}
}  // namespace

void DrawLimitPreview(Surface& p1, Surface& p2, Surface& p3, const std::vector<CurvePointRow>& points, bool logarithmic)
{
    DefinitionEditState& e = G.defEdit;
    PreviewInput in{e.limitFreqMin, e.limitFreqMax, e.limitLevelMin, e.limitLevelMax, false, logarithmic, points,
                    StripRatio(p1, p2)};
    const PreviewGeometry g = ComputePreview(in);
    // The widened range goes back to the state, so later draws start from it.
    e.limitLevelMin = g.levelMin;
    e.limitLevelMax = g.levelMax;
    PaintPreview(g, p1, p2, p3, G.colors.screen(ColorTable::Grid), G.colors.screen(ColorTable::Limitline),
                 &DrawLimitLevelLabel);
}

void DrawLossGainPreview(Surface& p1, Surface& p2, Surface& p3, const std::vector<CurvePointRow>& points)
{
    DefinitionEditState& e = G.defEdit;
    // Turned unless lossGainSign is 1; loss/gain segments are always drawn straight.
    PreviewInput in{e.lossFreqMin, e.lossFreqMax, e.lossLevelMin, e.lossLevelMax, e.lossGainSign != 1, false, points,
                    StripRatio(p1, p2)};
    const PreviewGeometry g = ComputePreview(in);
    e.lossLevelMin = g.levelMin;
    e.lossLevelMax = g.levelMax;
    PaintPreview(g, p1, p2, p3, G.colors.screen(ColorTable::Grid), G.colors.screen(ColorTable::LosGain),
                 &DrawLossGainLevelLabel);
}
