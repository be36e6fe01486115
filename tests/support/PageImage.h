#pragma once
// A page of the report drawn into an image (a printer's, the preview's),
// read back at places given in the page's own coordinates.
#include "report/ReportRenderer.h"

#include <QColor>
#include <QImage>
#include <QPoint>

class PageImage {
public:
    PageImage(const QImage& image, const ReportPage& page) : image_(image), page_(page) {}
    // The pixel at (x, y) of the page.
    QPoint px(double x, double y) const
    {
        return QPoint(int((x - page_.left) * image_.width() / (page_.right - page_.left)),
                      int((y - page_.top) * image_.height() / (page_.bottom - page_.top)));
    }
    // A pixel of colour c within two pixels of (x, y) of the page.
    bool near(double x, double y, const QColor& c) const
    {
        const QPoint p = px(x, y);
        for (int dx = -2; dx <= 2; ++dx)
            for (int dy = -2; dy <= 2; ++dy)
                if (image_.pixelColor(p + QPoint(dx, dy)) == c)
                    return true;
        return false;
    }

private:
    const QImage& image_;
    ReportPage page_;
};
