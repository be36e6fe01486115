#pragma once
// A chart view without a window: three surfaces of a given size and the
// control values kept as plain fields. For tests, the benchmark and any
// renderer that wants the signal window's picture as an image.
#include "ChartView.h"
#include "Surface.h"

class OffscreenChartView : public ChartView {
public:
    // Chart size in pixels; the scales get the proportions of the window.
    explicit OffscreenChartView(QSize chartSize = QSize(1000, 700));

    Surface* chart() override { return &chart_; }
    Surface* levelScale() override { return &level_; }
    Surface* freqScale() override { return &freq_; }

    void setCaption(const QString& t) override { caption_ = t; }
    QString caption() const override { return caption_; }
    void setDistanceCaption(const QString& t) override { distanceCaption = t; }
    void setDistanceVisible(bool v) override { distanceVisible = v; }
    void setUnitCaption(const QString& t) override { unitCaption = t; }
    void setLogEnabled(bool e) override { logEnabled = e; }
    void setLogChecked(bool c) override { logChecked = c; }
    void setKnownBandsChecked(bool c) override { knownBandsChecked = c; }
    void setZoomChecked(bool c) override { zoomChecked = c; }
    void setZoomTexts(const QString& s, const QString& w) override
    {
        zoomStartText = s;
        zoomSpanText = w;
    }
    void setReadouts(const CursorTexts& t) override { readouts_ = t; }
    CursorTexts readouts() const override { return readouts_; }
    void setLiveButtonsEnabled(bool e) override { liveButtonsEnabled = e; }
    void setLegendCaption(int index, const QString& t) override
    {
        if (index >= 0 && index < 5)
            legend[index] = t;
    }
    void setUncalVisible(bool v) override { uncalVisible = v; }

    QString distanceCaption;
    bool distanceVisible = false;
    QString unitCaption;
    bool logEnabled = true;
    bool logChecked = false;
    bool knownBandsChecked = false;
    bool zoomChecked = false;
    QString zoomStartText, zoomSpanText;
    bool liveButtonsEnabled = false;
    QString legend[5];
    bool uncalVisible = false;

private:
    Surface chart_, level_, freq_;
    QString caption_;
    CursorTexts readouts_;
};
