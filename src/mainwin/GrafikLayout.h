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

inline constexpr double SidePanelWidth = 1140;

// The part of the outer height the arrangement leaves for the window's title
// bar and borders.
inline constexpr double FrameDecoration = 400;

// What the controls need with the fonts they are shown in: the smallest
// window and the side panel's width. The smallest height is what the page in
// front needs, which may be below MinGrafikHeight, so that on a small screen
// the chart, its scales and the side panel are seen together.
struct GrafikRoom {
    double minWidth = MinGrafikWidth, minHeight = MinGrafikHeight;
    double sideWidth = SidePanelWidth;
};

inline GrafikLayout ComputeGrafikLayout(double width, double height, bool emc, const GrafikRoom& room = {})
{
    GrafikLayout l;
    const double minWidth = room.minWidth > MinGrafikWidth ? room.minWidth : MinGrafikWidth;
    const double minHeight = room.minHeight;
    const double side = room.sideWidth > SidePanelWidth ? room.sideWidth : SidePanelWidth;
    l.width = width < minWidth ? minWidth : width;
    l.height = height < minHeight ? minHeight : height;
    const double w = l.width - 120;
    const double h = emc ? l.height - 550 - 400 : l.height - 400;
    l.grtab = QRectF(0, 0, w, h);
    l.frame1Visible = emc;
    if (emc)
        l.frame1 = QRectF(0, l.height - 1030, l.width - 120, 0);
    l.pages = QRectF(0, 0, w - 120, h - 420);
    l.equTab = QRectF(0, 0, w - 250, h - 680);
    // The chart starts where the level scale ends, so that nothing drawn at
    // its left edge lies under the scale; the frequency scale starts with the
    // chart and ends inside the tab page.
    l.picture2 = QRectF(60, 375, 600, h - 400 - 60);
    l.picture3 = QRectF(660, h - 800 + 400 - 90, w - 660 - 100, 400);
    l.picture4 = QRectF(w - side - 60, 375, side, h - 800 - 60);
    l.picture1 = QRectF(660, 375, w - side - 60 - 660 - 20, h - 800 - 60);
    return l;
}
