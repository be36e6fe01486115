/*
 * Turns chart geometry into device pixels and paints it. ChartFrame holds a scale-and-offset
 * transform from a surface's user scale, and ChartPen gives cosmetic pens. Each Paint function
 * maps an element through the frame, drops it when a mapped coordinate is not finite, and clips it
 * to the frame grown by four pixels before the painter sees it. PaintPolyline also thins dense
 * runs to at most four points per pixel column. NotXorAxisLine inverts image pixels itself for
 * horizontal and vertical lines, so a cross-hair drawn twice in the same place disappears.
 */
#include "ChartPaint.h"

#include "ChartFormat.h"
#include "Surface.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

ChartFrame ChartFrame::Make(const QRectF& rect, double left, double top, double width, double height)
{
    // A zero or non-finite extent becomes one unit; for the height it becomes -1, so y grows
    // upward as with the usual negative chart heights.
    const double w = (width != 0 && std::isfinite(width)) ? width : 1.0;
    const double h = (height != 0 && std::isfinite(height)) ? height : -1.0;
    const double sx = rect.width() / w;
    const double sy = rect.height() / h;
    const double l = std::isfinite(left) ? left : 0.0;
    const double t = std::isfinite(top) ? top : 0.0;
    ChartFrame f;
    f.rect = rect;
    // Maps left to rect.left() and top to rect.top(): for a rect 1000 px wide with left 0 and
    // width 1,000,000, sx is 0.001 and x 500,000 lands at pixel 500.
    f.toPixels = QTransform(sx, 0, 0, sy, rect.left() - l * sx, rect.top() - t * sy);
    return f;
}

QPointF ChartFrame::map(double x, double y) const
{
    // Only the scale and translation terms of toPixels are applied; any shear or rotation in it is
    // ignored.
    return QPointF(toPixels.m11() * x + toPixels.dx(), toPixels.m22() * y + toPixels.dy());
}

ChartFrame FrameOf(const Surface& s)
{
    ChartFrame f;
    f.rect = QRectF(QPointF(0, 0), QSizeF(s.size()));
    f.toPixels = s.transform();
    return f;
}

QPen ChartPen(const QColor& c, int width, int style)
{
    QPen pen(c);
    // Cosmetic, so the width stays in device pixels whatever the user scale, whose x and y units
    // here differ by orders of magnitude.
    pen.setCosmetic(true);
    // A width of 0 or less is drawn one pixel wide; style 1 is dashed, 2 dotted and any other
    // value solid.
    pen.setWidth(width > 1 ? width : 1);
    pen.setCapStyle(Qt::FlatCap);
    pen.setStyle(style == 1 ? Qt::DashLine : style == 2 ? Qt::DotLine : Qt::SolidLine);
    return pen;
}

namespace {
QRectF ClipRect(const ChartFrame& f)
{
    // Four device pixels of margin around the frame: an element lying on the frame's edge is kept
    // whole, while far-off coordinates are cut down to a bounded size.
    return f.rect.adjusted(-4, -4, 4, 4);
}

bool Finite(const QPointF& p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}
}  // namespace

bool ClipLine(QLineF& line, const QRectF& r)
{
    double t0 = 0, t1 = 1;
    const double x0 = line.x1(), y0 = line.y1();
    const double dx = line.x2() - x0, dy = line.y2() - y0;
    // Entries 0..3 test the left, right, top and bottom edges, and t is the fraction along the
    // line where it crosses each. Example: from x -10 to 10 against left 0 gives p -20, q -10 and
    // t 0.5, so the line now starts at x 0.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - r.left(), r.right() - x0, y0 - r.top(), r.bottom() - y0};
    for (int i = 0; i < 4; ++i) {
        // The line is parallel to this edge: it is wholly outside when its start lies outside the
        // edge; otherwise this edge sets no limit.
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        // Crossing into the rectangle raises t0 and crossing out lowers t1; once they cross, the
        // line misses.
        if (p[i] < 0) {
            if (t > t1)
                return false;
            if (t > t0)
                t0 = t;
        } else {
            if (t < t0)
                return false;
            if (t < t1)
                t1 = t;
        }
    }
    // line is only changed when some part of it is inside; on false it keeps its old value.
    line = QLineF(x0 + t0 * dx, y0 + t0 * dy, x0 + t1 * dx, y0 + t1 * dy);
    return true;
}

void PaintLine(QPainter& p, const ChartFrame& f, const ChartLine& l, const QPen& pen)
{
    // An inactive painter draws nothing.
    if (!p.isActive())
        return;
    const QPointF a = f.map(l.x1, l.y1);
    const QPointF b = f.map(l.x2, l.y2);
    if (!Finite(a) || !Finite(b))
        return;
    QLineF line(a, b);
    if (!ClipLine(line, ClipRect(f)))
        return;
    p.setPen(pen);
    p.drawLine(line);
}

void PaintBox(QPainter& p, const ChartFrame& f, const ChartBox& b, const QColor& fill)
{
    if (!p.isActive())
        return;
    const QPointF a = f.map(b.x1, b.y1);
    const QPointF c = f.map(b.x2, b.y2);
    if (!Finite(a) || !Finite(c))
        return;
    // normalized() accepts the corners in either order; a box wholly outside the clip rectangle
    // leaves an empty box and nothing is filled.
    const QRectF box = QRectF(a, c).normalized().intersected(ClipRect(f));
    if (box.isEmpty())
        return;
    p.fillRect(box, fill);
}

namespace {
// Many more points than pixel columns draw the same pixels as the first, the
// lowest, the highest and the last point of each column, in their order.
void ReduceToColumns(QPolygonF& pts)
{
    const int n = int(pts.size());
    // Runs of fewer than 8 points are left as they are.
    if (n < 8)
        return;
    // out never gets ahead of i, since each group writes at most as many points as it reads, so
    // the in-place writes never overwrite a point not yet read.
    int out = 0;
    int i = 0;
    while (i < n) {
        // A group is a stretch of consecutive points with equal floor(x), one device-pixel column;
        // coming back to a column later starts a new group.
        const double col = std::floor(pts[i].x());
        int j = i + 1;
        int lo = i, hi = i;
        while (j < n && std::floor(pts[j].x()) == col) {
            if (pts[j].y() < pts[lo].y())
                lo = j;
            if (pts[j].y() > pts[hi].y())
                hi = j;
            ++j;
        }
        const int last = j - 1;
        // Groups of four points or fewer are kept whole. Larger ones keep the first point, the
        // lowest and highest y in index order and the last point, skipping repeats: ten points
        // with the lowest y at 3 and the highest at 7 keep 0, 3, 7 and 9.
        if (j - i <= 4) {
            for (int k = i; k < j; ++k)
                pts[out++] = pts[k];
        } else {
            const int a = std::min(lo, hi), b = std::max(lo, hi);
            pts[out++] = pts[i];
            if (a != i)
                pts[out++] = pts[a];
            if (b != a && b != last)
                pts[out++] = pts[b];
            if (last != i)
                pts[out++] = pts[last];
        }
        i = j;
    }
    pts.resize(out);
}
}  // namespace

void PaintPolyline(QPainter& p, const ChartFrame& f, const ChartPolyline& runs, const QPen& pen)
{
    if (!p.isActive())
        return;
    p.setPen(pen);
    const QRectF clip = ClipRect(f);
    // Each point gets the transform's scale and offset inline, as in ChartFrame::map.
    const double sx = f.toPixels.m11(), dx = f.toPixels.dx();
    const double sy = f.toPixels.m22(), dy = f.toPixels.dy();
    QPolygonF out;
    // Ends the current piece: it is thinned, drawn only with at least two points, and emptied.
    auto flush = [&] {
        ReduceToColumns(out);
        if (out.size() >= 2)
            p.drawPolyline(out);
        out.clear();
    };
    for (const auto& run : runs) {
        out.reserve(int(run.size()));
        bool havePrev = false;
        QPointF prev;
        bool prevInside = false;
        for (const auto& pt : run) {
            const QPointF cur(sx * pt[0] + dx, sy * pt[1] + dy);
            const bool finite = Finite(cur);
            const bool inside = finite && clip.contains(cur);
            // A non-finite point ends the piece, and the next finite point starts a new one.
            if (!finite) {
                flush();
                havePrev = false;
                continue;
            }
            if (havePrev) {
                if (prevInside && inside) {
                    out.append(cur);
                } else {
                    // At least one end is outside, so only the clipped part is added. A segment
                    // coming in starts a new piece at its entry point, and one going out ends the
                    // piece at its exit point.
                    QLineF seg(prev, cur);
                    if (ClipLine(seg, clip)) {
                        if (!prevInside || out.isEmpty()) {
                            flush();
                            out.append(seg.p1());
                        }
                        out.append(seg.p2());
                        if (!inside)
                            flush();
                    } else {
                        // A segment wholly outside ends the piece.
                        flush();
                    }
                }
            } else if (inside) {
                out.append(cur);
            }
            prev = cur;
            prevInside = inside;
            havePrev = true;
        }
        // Runs are never joined to one another.
        flush();
    }
}

void PaintText(QPainter& p, const ChartFrame& f, double x, double y, const QString& text,
               const QColor& c, const QFont& font)
{
    if (!p.isActive())
        return;
    const QPointF at = f.map(x, y);
    // Positions more than a million pixels away are left out instead of being passed to the
    // painter.
    if (!Finite(at) || std::fabs(at.x()) > 1e6 || std::fabs(at.y()) > 1e6)
        return;
    p.setFont(font);
    p.setPen(c);
    const QFontMetricsF fm(font);
    // drawText places text by its baseline, so adding the ascent puts the text's top edge at y.
    p.drawText(QPointF(at.x(), at.y() + fm.ascent()), text);
}

void PaintFreqLabel(QPainter& p, const ChartFrame& f, double x, float mhz, const QColor& c,
                    const QFont& font)
{
    PaintLine(p, f, ChartLine{x, 10, x, 7}, ChartPen(c));
    PaintText(p, f, x, 8, FormatFreqLabel(mhz), c, font);
}

void PaintLevelLabel(QPainter& p, const ChartFrame& f, double y, double shown, const QColor& c,
                     const QFont& font)
{
    PaintLine(p, f, ChartLine{8, y, 10, y}, ChartPen(c));
    PaintText(p, f, 0, y, FormatLevel(shown), c, font);
}

void NotXorAxisLine(QImage& image, const ChartFrame& f, const ChartLine& l, const QColor& c, int style)
{
    if (image.isNull())
        return;
    // FrameOf works in the image's logical size; scaling by devicePixelRatio gives the physical
    // pixels addressed below.
    const qreal dpr = image.devicePixelRatio();
    QPointF a = f.map(l.x1, l.y1) * dpr;
    QPointF b = f.map(l.x2, l.y2) * dpr;
    if (!Finite(a) || !Finite(b))
        return;
    // A line whose ends share a pixel column is vertical, and one whose ends share a pixel row is
    // horizontal; a single pixel is treated as vertical.
    const bool vertical = std::floor(a.x()) == std::floor(b.x());
    const bool horizontal = std::floor(a.y()) == std::floor(b.y());
    if (!vertical && !horizontal) {
        QPainter p(&image);
        p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
        PaintLine(p, f, l, ChartPen(c, 1, style));
        return;
    }
    // Coordinates are clamped before the cast, so huge values cannot overflow int64.
    auto whole = [](double v) { return int64_t(std::floor(std::clamp(v, -1e12, 1e12))); };
    // Pattern lengths in pixels: on, off.
    const int on = style == 1 ? 4 : 1;
    const int off = style == 1 ? 2 : style == 2 ? 2 : 0;
    const int period = on + off;
    // Alpha is dropped from the pen and each written pixel is made opaque, so only the colour bits
    // are inverted.
    const QRgb pen = c.rgb() & 0xFFFFFFu;
    const int w = image.width(), h = image.height();
    // Along the line: fixed = the other coordinate, from -> to inclusive.
    const int64_t fixed = vertical ? whole(a.x()) : whole(a.y());
    const int64_t from = vertical ? whole(a.y()) : whole(a.x());
    const int64_t to = vertical ? whole(b.y()) : whole(b.x());
    // A line whose fixed row or column lies off the image changes nothing.
    if (fixed < 0 || fixed >= (vertical ? w : h))
        return;
    const int64_t step = to >= from ? 1 : -1;
    const int64_t limit = vertical ? h : w;
    // Only the part on the image is walked, but i counts from the line's first end, so the pattern
    // stays anchored at (x1, y1) even when that end is off the image. A dash from 0 to 10 leaves
    // pixels 4, 5 and 10 untouched.
    int64_t lo = std::max<int64_t>(std::min(from, to), 0);
    int64_t hi = std::min<int64_t>(std::max(from, to), limit - 1);
    for (int64_t v = lo; v <= hi; ++v) {
        const int64_t i = (v - from) * step;  // distance from the start
        if (period > 0 && i % period >= on)
            continue;
        const int x = int(vertical ? fixed : v);
        const int y = int(vertical ? v : fixed);
        // Pixels are written as 32-bit QRgb values straight into the scan line, so the image must
        // hold 32 bits per pixel.
        QRgb* px = reinterpret_cast<QRgb*>(image.scanLine(y)) + x;
        *px = 0xFF000000u | (~(pen ^ *px) & 0xFFFFFFu);
    }
}
