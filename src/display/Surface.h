#pragma once
// A drawing surface with a user scale: a retained image that the chart code
// draws into and a widget (Picture) blits. The user scale maps (left, top) to
// the top-left pixel and (left + width, top + height) to the bottom-right;
// a negative height makes y grow upward.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTransform>
#include <functional>
#include <memory>

namespace drawmode {
constexpr int NotXorPen = 10;  // drawing the same line twice restores the picture
constexpr int CopyPen = 13;
}  // namespace drawmode

namespace drawstyle {
constexpr int Solid = 0;
constexpr int Dash = 1;
constexpr int Dot = 2;
}  // namespace drawstyle

// 0x00BBGGRR as stored in the colour table and the databases.
QColor FromRgbValue(uint32_t bgr);

class Surface {
public:
    Surface();
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // A new size discards the picture (it must be drawn again).
    void setSize(const QSize& logicalSize, qreal devicePixelRatio = 1.0);
    QSize size() const { return size_; }
    bool isNull() const { return size_.isEmpty(); }
    const QImage& image() const { return image_; }

    void setScale(double left, double top, double width, double height);
    void setScaleTop(double top) { setScale(left_, top, width_, height_); }
    void setScaleHeight(double height) { setScale(left_, top_, width_, height); }
    double scaleLeft() const { return left_; }
    double scaleTop() const { return top_; }
    double scaleWidth() const { return width_; }
    double scaleHeight() const { return height_; }
    // User scale to logical pixels.
    const QTransform& transform() const { return transform_; }
    QPointF toUser(const QPointF& pixel) const;

    // Fills the picture with the back colour.
    void clear();
    void setBackColor(const QColor& c) { back_ = c; }
    QColor backColor() const { return back_; }

    // The painter of the current drawing; opened on first use, closed by end().
    QPainter& painter();
    bool painting() const { return bool(painter_); }
    // Ends the drawing and tells the owner that the picture changed.
    void end();
    // The pixels for direct changes; an open painter is closed first (the
    // next painter() opens a new one).
    QImage* pixels();

    // Drawing state that the chart procedures set and read back.
    int drawMode = drawmode::CopyPen;
    int drawWidth = 1;
    int drawStyle = drawstyle::Solid;
    QColor foreColor = Qt::black;
    QFont font;

    // Called by end() and clear(); the widget schedules a repaint.
    std::function<void()> onChanged;

private:
    void updateTransform();

    QSize size_;
    qreal dpr_ = 1.0;
    QImage image_;
    QColor back_ = Qt::white;
    double left_ = 0, top_ = 0, width_ = 1, height_ = 1;
    QTransform transform_;
    std::unique_ptr<QPainter> painter_;
};
