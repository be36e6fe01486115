#pragma once
// The settings panels of the measurement window: the three refresh procedures
// bring the shared state and the panels in line. The Compute functions
// resolve the names and numbers of the shared state against the definitions
// database, write what they find back, and return what the panel shows; the
// Refresh procedures then hand that to the window when it exists.
#include "core/DataView.h"

#include <QString>
#include <QStringList>
#include <optional>

// The panel's data controls.
struct PanelViews {
    DataView measData1{QStringLiteral("select * from unit")};
    DataView measData2{QStringLiteral("select * from config")};
    DataView measData3{QStringLiteral("select * from loshead")};
    DataView detecData1{QStringLiteral("select * from LimitHead")};
    DataView detecData2{QStringLiteral("select * from LimitHead")};
    void bindAll();
};
PanelViews& Views();

// Option values by element index.
inline constexpr int SpanOptions[12] = {1000, 500, 200, 100, 50, 20, 10, 5, 2, 1, 0, 30};
inline constexpr int BandwidthOptions[3] = {1000, 120, 9};
inline constexpr int AttenuatorOptions[5] = {0, 10, 20, 30, 40};
// The element that shows value, or -1 (no option changes then).
int OptionIndex(const int* values, int count, double value);

struct MeasurePanelShow {
    int spanIndex = -1, attIndex = -1, bwIndex = -1;
    bool video = false, correction = false, db5 = false;
    QStringList configNames, unitNames;  // the choosers' lists
    std::optional<QString> configText;  // nothing: the combo box keeps its text
    bool distanceVisible = false;       // measLabel3 and measLabel4
    QString distanceText;               // measLabel4
    bool label5Visible = false;         // the chart's "Distance from DUT"
    QString label5Text;
    QString unitText;
    QString centerText;
    QString refText;
};
struct DetectorPanelShow {
    int readmode = -1;  // -1: a display mode no option shows
    QStringList memoryNames;
    QString memoryText;
    bool sample = false, average = false, maxhold = false, limitave = false, limitmax = false;
    int memoryView = 0;  // omemb index
    QStringList limit1Names, limit2Names;  // the limit line choosers' lists
    std::optional<QString> limit1Text, limit2Text;
    bool calc = false;
};
struct TrackingPanelShow {
    QString unit;
    QString level;
    bool on = false;
};

MeasurePanelShow ComputeMeasurePanel();
DetectorPanelShow ComputeDetectorPanel();
TrackingPanelShow ComputeTrackingPanel();

void RefreshMeasurePanel();
void RefreshDetectorPanel();
void RefreshTrackingPanel();
// Lets the link reach the three procedures.
void InstallPanelHooks();

// Number texts of the panels: "###0.000" and "###0.0" with the user's separator.
QString FreqText(double mhz);
QString LevelText(double db);
