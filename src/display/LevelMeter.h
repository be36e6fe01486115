#pragma once
// The level meter: ten bars of the stored EMC levels of one measurement row,
// the first at or above the frequency under cursor A.
#include <QImage>
#include <QString>
#include <array>
#include <optional>

class QPainter;
class QRectF;
struct MeasurementRow;

struct LevelMeterBar {
    QString label;
    int column = 0;       // MeasurementFormat::Column
    int colorIndex = 0;   // ColorTable::Index
    float left = 0;       // x of its left edge in the 46-unit width
    float edge = 0;       // x of its black edge line
    bool drawn = false;   // the level lies above the bottom of the window
    int16_t v = 0;        // level units
    QString value;        // in the display unit, "0.0"
};

struct LevelMeterPicture {
    float top = 0;        // user scale: top edge, height (negative grows upward)
    float height = 0;
    int16_t textOffset = 0;
    int16_t bottomLevel = 0;  // grafikmin: where bars start and labels sit
    std::optional<QString> caption;  // no value: the caption keeps its text
    std::array<LevelMeterBar, 10> bars;
};

struct ChartMapping;
// The frequency in MHz at chart position x of cursor A on the axis m.
double LevelMeterFrequency(int32_t cursorX, const ChartMapping& m);
// The caption line for a row's frequency: "Measure-Freq.: 030.000MHz".
QString LevelMeterCaption(float frequency);
// The picture for a row (or none: labels only), from the shared level window.
LevelMeterPicture ComputeLevelMeter(const MeasurementRow* row);
// Paints the picture into rect (white background, labels and values in black).
void PaintLevelMeter(QPainter& p, const QRectF& rect, const LevelMeterPicture& pic);

// The picture of the row at cursor A in the current measurement file;
// nothing while no file is named.
std::optional<LevelMeterPicture> LevelMeterAtCursorA();
