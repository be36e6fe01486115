#pragma once
// What the signal display needs of the measurement window: its three picture
// surfaces and the few controls it writes. The window implements this and
// registers itself, so the display code never depends on the window classes.
#include "ChartGeometry.h"

#include <QString>

class Surface;

class ChartView {
public:
    virtual ~ChartView() = default;

    virtual Surface* chart() = 0;       // the chart (Picture1)
    virtual Surface* levelScale() = 0;  // level labels left of the chart (Picture2)
    virtual Surface* freqScale() = 0;   // frequency labels under the chart (Picture3)

    virtual void setCaption(const QString& text) = 0;  // the window's title
    virtual QString caption() const = 0;
    virtual void setDistanceCaption(const QString& text) = 0;  // Label5
    virtual void setDistanceVisible(bool visible) = 0;
    virtual void setUnitCaption(const QString& text) = 0;  // Label6
    virtual void setLogEnabled(bool enabled) = 0;          // Check1 "Log"
    virtual void setLogChecked(bool checked) = 0;
    virtual void setKnownBandsChecked(bool checked) = 0;  // Check5 "Known b."
    virtual void setZoomChecked(bool checked) = 0;        // Check6 "Zoom On"
    virtual void setZoomTexts(const QString& start, const QString& span) = 0;  // Text2, Text4
    virtual void setReadouts(const CursorTexts& texts) = 0;  // freqa .. levab
    virtual CursorTexts readouts() const = 0;
    virtual void setLiveButtonsEnabled(bool enabled) = 0;  // "CA -> PK" and "2 * CF"
    virtual void setLegendCaption(int index, const QString& text) = 0;  // Label2(index)
    virtual void setUncalVisible(bool visible) = 0;                      // Label11 "UNCAL"
};

// The registered window, or nullptr: then a redraw still keeps the shared
// state right but draws nothing.
ChartView* CurrentChartView();
void SetChartView(ChartView* view);
