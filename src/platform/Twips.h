#pragma once
// Stored window positions are twips: 1440 per inch of the screen's logical DPI.
#include <QGuiApplication>
#include <QScreen>

inline double LogicalDpi()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->logicalDotsPerInchX() : 96.0;
}
inline double PixelsToTwips(double px) { return px * 1440.0 / LogicalDpi(); }
inline int TwipsToPixels(double twips) { return int(twips * LogicalDpi() / 1440.0 + 0.5); }
