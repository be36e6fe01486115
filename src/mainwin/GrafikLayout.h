#pragma once
// The arrangement of the measurement window for its size and mode, in twips.
#include <QRectF>

struct GrafikLayout {
    double width = 0, height = 0;  // the window's outer size after enlarging
    QRectF grtab;    // left and top are not changed by the arrangement
    QRectF frame1;   // EMC mode only: top and width
    bool frame1Visible = false;
    QRectF pages;    // fSetunit, fTest and fEquip: width and height
    QRectF equTab;   // width and height
    QRectF picture1, picture2, picture3, picture4;  // in grtab's coordinates
};

inline constexpr double MinGrafikWidth = 10215;
inline constexpr double MinGrafikHeight = 8050;

inline GrafikLayout ComputeGrafikLayout(double width, double height, bool emc)
{
    GrafikLayout l;
    l.width = width < MinGrafikWidth ? MinGrafikWidth : width;
    l.height = height < MinGrafikHeight ? MinGrafikHeight : height;
    const double w = l.width - 120;
    const double h = emc ? l.height - 550 - 400 : l.height - 400;
    l.grtab = QRectF(0, 0, w, h);
    l.frame1Visible = emc;
    if (emc)
        l.frame1 = QRectF(0, l.height - 1030, l.width - 120, 0);
    l.pages = QRectF(0, 0, w - 120, h - 420);
    l.equTab = QRectF(0, 0, w - 250, h - 680);
    l.picture2 = QRectF(60, 375, 600, h - 400 - 60);
    l.picture3 = QRectF(600, h - 800 + 400 - 90, w - 600 - 100 + 60, 400);
    l.picture4 = QRectF(w - 1200, 375, 0, h - 800 - 60);
    l.picture1 = QRectF(600, 375, w - 1200 - 600 - 20, h - 800 - 60);
    return l;
}
