/*
 * Implements the retained image surface. setSize rebuilds the backing image at the device pixel
 * ratio, and setScale with updateTransform maps user coordinates to logical pixels. painter, end
 * and pixels manage one QPainter that opens lazily over that image. Callers draw through painter()
 * and then call end(), which closes the painter and fires onChanged so the owning widget repaints.
 */
#include "Surface.h"

#include <cmath>

QColor FromRgbValue(uint32_t bgr)
{
    // Example: 0x0000FF00 gives green and 0x000000FF gives red; the top byte is ignored.
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

Surface::Surface()
{
    font.setFamily(QStringLiteral("Sans Serif"));
    font.setPixelSize(11);
}

Surface::~Surface()
{
    if (painter_)
        painter_->end();
}

void Surface::setSize(const QSize& logicalSize, qreal devicePixelRatio)
{
    // The painter is closed before the image it paints on is replaced.
    if (painter_) {
        painter_->end();
        painter_.reset();
    }
    size_ = logicalSize.isValid() ? logicalSize : QSize();
    dpr_ = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    if (size_.isEmpty()) {
        image_ = QImage();
    } else {
        // The image is allocated in device pixels while size_ stays logical; the image's ratio
        // lets a painter keep working in logical coordinates.
        image_ = QImage(size_ * dpr_, QImage::Format_RGB32);
        image_.setDevicePixelRatio(dpr_);
        image_.fill(back_);
    }
    updateTransform();
}

void Surface::setScale(double left, double top, double width, double height)
{
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    updateTransform();
}

void Surface::updateTransform()
{
    // A scale of zero (or undefined) extent cannot map anything; one unit stands
    // in so that what can still be drawn is drawn.
    const double w = (width_ != 0 && std::isfinite(width_)) ? width_ : 1.0;
    // The fallback height is negative, so an undefined scale still makes y grow upward.
    const double h = (height_ != 0 && std::isfinite(height_)) ? height_ : -1.0;
    const double sx = size_.width() / w;
    const double sy = size_.height() / h;
    const double l = std::isfinite(left_) ? left_ : 0.0;
    const double t = std::isfinite(top_) ? top_ : 0.0;
    // Example: left 0, top 100, width 10 and height -100 on a 500x200 surface give sx = 50 and sy
    // = -2, so user y 100 maps to pixel 0 and y 0 maps to pixel 200.
    transform_ = QTransform(sx, 0, 0, sy, -l * sx, -t * sy);
}

QPointF Surface::toUser(const QPointF& pixel) const
{
    bool invertible = false;
    const QTransform inv = transform_.inverted(&invertible);
    // A transform that cannot be inverted yields the origin.
    return invertible ? inv.map(pixel) : QPointF();
}

void Surface::clear()
{
    if (image_.isNull())
        return;
    if (painter_) {
        painter_->save();
        // Source mode writes the back colour whatever composition mode the drawing left set, and
        // resetting the transform makes the fill cover the whole logical picture.
        painter_->setCompositionMode(QPainter::CompositionMode_Source);
        painter_->resetTransform();
        painter_->fillRect(QRectF(QPointF(0, 0), QSizeF(size_)), back_);
        painter_->restore();
    } else {
        image_.fill(back_);
    }
}

QPainter& Surface::painter()
{
    if (!painter_) {
        painter_ = std::make_unique<QPainter>();
        // Without an image the painter stays unopened, so nothing drawn through it lands anywhere.
        if (!image_.isNull())
            painter_->begin(&image_);
    }
    return *painter_;
}

void Surface::end()
{
    if (painter_) {
        if (painter_->isActive())
            painter_->end();
        painter_.reset();
    }
    if (onChanged)
        onChanged();
}

QImage* Surface::pixels()
{
    if (painter_) {
        if (painter_->isActive())
            painter_->end();
        painter_.reset();
    }
    return image_.isNull() ? nullptr : &image_;
}
