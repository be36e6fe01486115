#include "Picture.h"

#include <QMouseEvent>
#include <QPainter>

Picture::Picture(QWidget* parent) : QWidget(parent)
{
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
}

void Picture::resizeEvent(QResizeEvent*)
{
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
    e->accept();
}

void Picture::mouseDoubleClickEvent(QMouseEvent*)
{
    emit doubleClicked();
}
