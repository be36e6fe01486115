#pragma once
// What a stored measurement draws: polylines by frequency (normal files and
// stepped EMC results), sweep and ambient polylines with result sticks above
// the ambient (Sweep + Step results), or evenly spaced rows (zero span).
// Pure values, shared by the signal window, the report and the preview.
#include "core/State.h"

#include <QString>
#include <vector>

struct MeasurementRow;

struct StoredLine {
    int colorIndex = 0;  // ColorTable::Index
    float x1 = 0;        // MHz, or chart x (0..1,000,000) in zero span
    int16_t y1 = 0;
    float x2 = 0;
    int16_t y2 = 0;
};

struct StoredStick {
    int colorIndex = 0;
    float f = 0;
    int16_t y1 = 0;  // foot (grafikmin)
    int16_t y2 = 0;
};

struct StoredDrawing {
    std::vector<StoredLine> lines;
    bool byChartX = false;  // zero span: x is a chart position, not a frequency
    std::vector<StoredStick> sticks;
};

struct StoredParams {
    uint8_t mode = 0;
    int16_t span = 0;
    uint8_t paintMode = 0;
    ViewFlags view;
    AmbientOptions ambient;
    float stopfreq = 0;
    int16_t grafikmin = 0;
};

// The current shared state as parameters.
StoredParams StoredParamsFromState();
// rows in ascending frequency (or table order for zero span).
StoredDrawing ComputeStoredTraces(const std::vector<MeasurementRow>& rows, const StoredParams& p);

// A stored level in dB as level units: dB x 2.5 rounded, halves to even.
bool StoredLevel(float dB, int16_t* out);
// "Mem B" for normal-mode files, "Sweep" for EMC files.
QString StoredLegendMemory(uint8_t mode);
