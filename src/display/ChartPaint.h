#pragma once
// Painting of chart geometry: a QPainter, the rectangle to paint in and the
// user scale of that rectangle. Reaches no widget, cursor or application
// font, so the same code paints a window's image, a preview and a page.
#include "ChartGeometry.h"

#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QTransform>

struct ChartFrame {
    QRectF rect;           // where the surface lies on the painter's device
    QTransform toPixels;   // user scale -> device coordinates

    // A rectangle with a user scale (left, top, width, height; negative
    // height: y grows upward). A zero extent counts as one unit.
    static ChartFrame Make(const QRectF& rect, double left, double top, double width,
                           double height);
    QPointF map(double x, double y) const;
};

class Surface;
ChartFrame FrameOf(const Surface& s);

// Pen for chart lines: width in device pixels, style solid/dash/dot.
QPen ChartPen(const QColor& c, int width = 1, int style = 0);

// Lines, boxes and runs are clipped to the rectangle before they reach the
// painter, so far-off or endless coordinates never do harm; an undefined
// coordinate leaves the element out.
void PaintLine(QPainter& p, const ChartFrame& f, const ChartLine& l, const QPen& pen);
void PaintBox(QPainter& p, const ChartFrame& f, const ChartBox& b, const QColor& fill);
void PaintPolyline(QPainter& p, const ChartFrame& f, const ChartPolyline& runs, const QPen& pen);
// Text whose top-left corner is at (x, y).
void PaintText(QPainter& p, const ChartFrame& f, double x, double y, const QString& text,
               const QColor& c, const QFont& font);

// Tick from (x, 10) to (x, 7) and the label at (x, 8) on a frequency scale
// whose user scale runs 10 (top) .. -1 (bottom).
void PaintFreqLabel(QPainter& p, const ChartFrame& f, double x, float mhz, const QColor& c,
                    const QFont& font);
// Tick from (8, y) to (10, y) and the text at (0, y) on a level scale 0 .. 10 wide.
void PaintLevelLabel(QPainter& p, const ChartFrame& f, double y, double shown, const QColor& c,
                     const QFont& font);

// The not-xor pen on a horizontal or vertical line, directly on the pixels:
// each pixel becomes the inverse of pen XOR pixel, so drawing the same line a
// second time restores the picture. Dash and dot patterns start at (x1, y1).
// Lines that are neither horizontal nor vertical go through the painter's
// raster operation instead.
void NotXorAxisLine(QImage& image, const ChartFrame& f, const ChartLine& l, const QColor& c,
                    int style);

// Liang-Barsky: the part of the line inside r, or false when none is.
bool ClipLine(QLineF& line, const QRectF& r);
