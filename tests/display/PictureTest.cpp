// The picture widget: a new size discards the image and asks for a redraw;
// painting only shows the retained image.
#include "display/ui/Picture.h"

#include <QApplication>
#include <gtest/gtest.h>

TEST(Picture, ResizeInvalidatesAndPaintOnlyBlits)
{
    Picture p;
    int resized = 0;
    QObject::connect(&p, &Picture::resized, [&] { ++resized; });
    p.resize(300, 200);
    p.show();
    QApplication::processEvents();
    ASSERT_GE(resized, 1);
    EXPECT_EQ(p.surface().size(), QSize(300, 200));

    p.surface().setScale(0, 0, 1000000, -100);
    p.surface().painter().fillRect(QRectF(10, 10, 20, 20), Qt::red);
    p.surface().end();
    const QImage drawn = p.surface().image().copy();
    const int before = resized;
    p.repaint();
    QApplication::processEvents();
    EXPECT_EQ(resized, before);
    EXPECT_EQ(p.surface().image(), drawn);
    EXPECT_EQ(p.grab().toImage().convertToFormat(QImage::Format_RGB32).pixel(15, 15), qRgb(255, 0, 0));

    // User scale: the mouse is reported in chart units.
    const QPointF user = p.surface().toUser(QPointF(150, 100));
    EXPECT_DOUBLE_EQ(user.x(), 500000);
    EXPECT_DOUBLE_EQ(user.y(), -50);

    p.resize(400, 200);
    QApplication::processEvents();
    EXPECT_GT(resized, before);
    EXPECT_EQ(p.surface().image().pixel(15, 15), qRgb(255, 255, 255));
}
