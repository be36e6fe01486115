#include "ChartView.h"
#include "OffscreenChartView.h"
#include "core/Hooks.h"

namespace {
ChartView* registered = nullptr;
}

ChartView* CurrentChartView()
{
    static bool loading = false;
    if (!registered && !loading && Hooks().loadChartWindow) {
        loading = true;
        Hooks().loadChartWindow();
        loading = false;
    }
    return registered;
}

void SetChartView(ChartView* view)
{
    registered = view;
}

OffscreenChartView::OffscreenChartView(QSize chartSize)
{
    chart_.setSize(chartSize);
    // The level strip is as tall as the chart and its frequency strip together;
    // the frequency strip reaches past the chart's right edge for the last label.
    level_.setSize(QSize(44, chartSize.height() + 28));
    freq_.setSize(QSize(chartSize.width() + 80, 28));
}
