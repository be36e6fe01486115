/*
 * Builds and paints the level meter for one measurement row: ten bars in pairs, in level units of
 * dB times 2.5, set against the shared level window G.scale. LevelMeterAtCursorA reads the row at
 * cursor A's frequency from the shown measurement file and hands it to ComputeLevelMeter. That
 * function produces a LevelMeterPicture, and PaintLevelMeter maps the picture onto a rectangle 46
 * units wide.
 */
#include "LevelMeter.h"

#include "ChartGeometry.h"
#include "ChartFormat.h"
#include "Display.h"
#include "core/KeyFilter.h"
#include "core/State.h"
#include "files/MeasurementFile.h"

#include <QPainter>
#include <cmath>
#include <limits>

using namespace MeasurementFormat;

namespace {

// Clamps the rounded value to int16_t; a NaN fails the >= test and comes out as the minimum.
int16_t RoundToInt16(double v)
{
    const double r = std::nearbyint(v);  // halves to even
    if (!(r >= std::numeric_limits<int16_t>::min()))
        return std::numeric_limits<int16_t>::min();
    if (r > std::numeric_limits<int16_t>::max())
        return std::numeric_limits<int16_t>::max();
    return int16_t(r);
}

struct BarDef {
    const char* label;
    Column column;
    ColorTable::Index color;
    float left, edge;
};
// Each bar is 4 units wide, starting at left. In each pair, edge is the right side of the first
// bar and the left side of the second, so both draw their black line at the same x (5, 14, 23, 32,
// 41).
const BarDef barDefs[10] = {
    {"S_H", HMemory, ColorTable::Memory, 1, 5},     {"S_V", VMemory, ColorTable::Memory, 5, 5},
    {"A_H", HAverage, ColorTable::Average, 10, 14}, {"A_V", VAverage, ColorTable::Average, 14, 14},
    {"Q_H", HQPeak, ColorTable::Qpeak, 19, 23},     {"Q_V", VQPeak, ColorTable::Qpeak, 23, 23},
    {"P_H", HMaxhold, ColorTable::Maxhold, 28, 32}, {"P_V", VMaxhold, ColorTable::Maxhold, 32, 32},
    {"a_H", AmbientH, ColorTable::AmbientH, 37, 41}, {"a_V", AmbientV, ColorTable::AmbientV, 41, 41},
};

// Colours are 0x00BBGGRR, so the low byte is red.
QColor FromBgr(uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

}  // namespace

double LevelMeterFrequency(int32_t x, const ChartMapping& m)
{
    // The row shown is the one at or above the frequency that cursor A's read-out shows.
    return m.freqAt(x);
}

QString LevelMeterCaption(float frequency)
{
    // The integer part is padded with zeros to at least three digits before the sign is put back:
    // 30 gives 030.000 and -5.5 gives -005.500.
    QString text = QString::number(std::fabs(double(frequency)), 'f', 3);
    const int dot = int(text.indexOf(QLatin1Char('.')));
    if (dot < 3)
        text = QString(3 - dot, QLatin1Char('0')) + text;
    if (frequency < 0)
        text = QLatin1Char('-') + text;
    return QStringLiteral("Measure-Freq.: ") + WithDecimalSeparator(text) +
           QStringLiteral("MHz");
}

LevelMeterPicture ComputeLevelMeter(const MeasurementRow* row)
{
    LevelMeterPicture pic;
    const int16_t gmin = G.scale.grafikmin;
    // With grafikmax 200 and grafikmin -50, top is 240, height is (-50 - 240) * 1.1 = -319 and
    // textOffset is -29. Level 240 then maps to the top of the rectangle and -79 to its bottom,
    // which leaves a margin below grafikmin.
    pic.top = float(G.scale.grafikmax) * 1.2f;
    pic.height = (float(gmin) - pic.top) * 1.1f;
    pic.textOffset = RoundToInt16((double(gmin) - double(pic.top)) * 0.1);
    pic.bottomLevel = gmin;
    for (int i = 0; i < 10; ++i) {
        LevelMeterBar& b = pic.bars[size_t(i)];
        b.label = QString::fromLatin1(barDefs[i].label);
        b.column = barDefs[i].column;
        b.colorIndex = barDefs[i].color;
        b.left = barDefs[i].left;
        b.edge = barDefs[i].edge;
        if (!row)
            continue;
        const std::optional<float> level = row->at(barDefs[i].column);
        if (!level)
            continue;
        // A bar is drawn only above grafikmin. Its value text shows the stored level plus the
        // analyzer's unitoffset, in the display unit.
        b.v = RoundToInt16(double(*level) * 2.5);
        if (b.v > gmin) {
            b.drawn = true;
            b.value = FormatFixed(double(*level) + double(G.analyzer.unitoffset), 1);
        }
    }
    if (row && row->at(Frequency))
        pic.caption = LevelMeterCaption(*row->at(Frequency));
    return pic;
}

void PaintLevelMeter(QPainter& p, const QRectF& rect, const LevelMeterPicture& pic)
{
    p.save();
    p.fillRect(rect, Qt::white);
    // A zero or non-finite height gives no vertical scale, so only the white background is
    // painted.
    if (pic.height == 0 || !std::isfinite(pic.height)) {
        p.restore();
        return;
    }
    const double sx = rect.width() / 46.0;
    const double sy = rect.height() / double(pic.height);
    auto X = [&](double x) { return rect.left() + x * sx; };
    auto Y = [&](double y) { return rect.top() + (y - double(pic.top)) * sy; };
    QFont font = p.font();
    font.setPointSize(8);
    p.setFont(font);
    const QFontMetricsF fm(font);
    p.setPen(Qt::black);
    for (const auto& b : pic.bars)
        p.drawText(QPointF(X(b.left), Y(pic.bottomLevel) + fm.ascent()), b.label);
    for (const auto& b : pic.bars) {
        if (!b.drawn)
            continue;
        const QColor c = FromBgr(G.colors.screen(ColorTable::Index(b.colorIndex)));
        // normalized() turns the box the right way up, whichever of the bottom and the level lies
        // higher.
        const QRectF box = QRectF(QPointF(X(b.left), Y(pic.bottomLevel)), QPointF(X(b.left + 4), Y(b.v))).normalized();
        p.fillRect(box, c);
        p.setPen(c);
        p.drawRect(box);
        p.setPen(Qt::black);
        p.drawLine(QPointF(X(b.edge), Y(pic.bottomLevel)), QPointF(X(b.edge), Y(b.v)));
        // With a negative textOffset (grafikmin below the top), the value text sits above the end
        // of the bar.
        p.drawText(QPointF(X(b.left), Y(double(b.v) - pic.textOffset) + fm.ascent()), b.value);
    }
    p.restore();
}

std::optional<LevelMeterPicture> LevelMeterAtCursorA()
{
    const QString path = G.paths.measFilePath.trimmed();
    if (path.isEmpty())
        return std::nullopt;
    const double f = LevelMeterFrequency(G.cursor.cursorAX, CurrentChartMapping());
    // Its own read-only connection each time; nothing survives from an earlier
    // file, and nothing is read from a file that is no longer the result shown
    // (the chart tells that).
    MeasurementFileReader reader;
    std::vector<MeasurementRow> rows;
    // Only the first row returned is used. A non-finite frequency, a file that does not open or an
    // empty result gives a picture with labels only.
    if (std::isfinite(f) && OpenShownResult(reader))
        rows = reader.rowsFrom(f, 1);
    return ComputeLevelMeter(rows.empty() ? nullptr : &rows.front());
}
