#pragma once
// A chart of 1000 x 700 pixels on an offscreen view over 0 .. 1000 MHz and
// -120 .. 0 dBm (grafikmin -300), in the C locale, with no trace shown.
#include "TestHome.h"
#include "core/Startup.h"
#include "core/State.h"
#include "display/ChartView.h"
#include "display/OffscreenChartView.h"

#include <QLocale>
#include <gtest/gtest.h>

class ChartFixture : public ::testing::Test {
protected:
    static constexpr int W = 1000;
    static constexpr int H = 700;

    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        InitSharedState();
        G.scale.startfreq = 0;
        G.scale.stopfreq = 1000;
        G.scale.grafikmin = -300;
        G.scale.grafikmax = 0;
        G.analyzer.span = 1000;
        G.view = ViewFlags{};
        SetChartView(&view);
    }
    void TearDown() override
    {
        SetChartView(nullptr);
        QLocale::setDefault(QLocale::system());
    }

    QRgb Pixel(int x, int y) { return view.chart()->image().pixel(x, y); }

    TestHome home;
    OffscreenChartView view{QSize(W, H)};
};
