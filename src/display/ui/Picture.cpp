/*
 * Implements the widget that shows a Surface's retained image and forwards input as signals. The
 * surface's onChanged schedules a repaint. A resize rebuilds the surface and emits resized so the
 * owner can redraw. Mouse positions are converted to the surface's user scale before they are
 * emitted, and cursor keys are forwarded only when enabled. An accessibility interface adds the
 * picture's value text.
 */
#include "Picture.h"

#include "display/ChartGeometry.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

// The stock interface of a widget, with the picture's value: names, role and
// children stay as Qt gives them.
class PictureAccessible : public QAccessibleWidget {
public:
    explicit PictureAccessible(Picture* p) : QAccessibleWidget(p) {}
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return static_cast<const Picture*>(widget())->accessibleValue();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* PictureAccessibility(const QString& className, QObject* object)
{
    // The factory matches by class name, so only objects whose class is named Picture get this
    // interface.
    if (className == QLatin1String("Picture") && object && object->isWidgetType())
        return new PictureAccessible(static_cast<Picture*>(object));
    return nullptr;
}

}  // namespace

Picture::Picture(QWidget* parent) : QWidget(parent)
{
    // The static initialiser installs the factory once, when the first Picture is built.
    static const bool installed = (QAccessible::installFactory(PictureAccessibility), true);
    Q_UNUSED(installed);
    // Opaque painting holds because paintEvent covers the whole rect with either the image or the
    // back colour.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    surface_.onChanged = [this] { update(); };
}

void Picture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (surface_.image().isNull())
        p.fillRect(rect(), surface_.backColor());
    else
        p.drawImage(QPointF(0, 0), surface_.image());
    // A frame, not the style's focus fill, which would tint the traces.
    if (hasFocus()) {
        p.setPen(QPen(palette().color(QPalette::Highlight), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

void Picture::setTakesCursorKeys(bool on)
{
    takesCursorKeys_ = on;
    // Without cursor keys the widget never takes focus.
    setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
}

void Picture::keyPressEvent(QKeyEvent* e)
{
    // Keys that CursorKeyFor rejects go to the base handler, which passes them on to the parent.
    if (!takesCursorKeys_ || !CursorKeyFor(e->key(), e->modifiers())) {
        QWidget::keyPressEvent(e);
        return;
    }
    emit cursorKeyPressed(e->key(), e->modifiers());
}

void Picture::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    update();
    emit focusChanged(true);
}

void Picture::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    update();
    emit focusChanged(false);
}

void Picture::resizeEvent(QResizeEvent*)
{
    // Resizing discards the picture, so resized tells the owner to draw it again.
    surface_.setSize(size(), devicePixelRatioF());
    emit resized();
}

void Picture::mouseMoveEvent(QMouseEvent* e)
{
    emit mouseMoved(e->buttons(), surface_.toUser(e->position()));
}

void Picture::mousePressEvent(QMouseEvent* e)
{
    emit mousePressed(e->button(), surface_.toUser(e->position()));
}

void Picture::mouseReleaseEvent(QMouseEvent* e)
{
    // The release is accepted, so it is not passed on to the parent.
    e->accept();
}

void Picture::mouseDoubleClickEvent(QMouseEvent*)
{
    emit doubleClicked();
}
