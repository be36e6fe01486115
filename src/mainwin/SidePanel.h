#pragma once
#include "display/ChartView.h"

#include <QWidget>

struct ColorTable;
class QCheckBox;
class QLabel;
class QPushButton;

// Beside the chart: view options, cursor and EMC buttons, cursor readouts,
// the legend.
class SidePanel : public QWidget {
    Q_OBJECT
public:
    explicit SidePanel(QWidget* page);
    // Legend, cursor buttons and EMC buttons of a mode.
    void setupForMode(bool emc, const ColorTable& colors);
    // The legend's colour patches of a mode, from the colour table.
    // The legend patches in the screen colours of colors.
    void colorLegend(bool emc, const ColorTable& colors);
    void setLogEnabled(bool enabled);
    void setLogChecked(bool checked);
    void setKnownBandsChecked(bool checked);
    void setKnownBandsEnabled(bool enabled);
    void setReadouts(const CursorTexts& texts);
    // Marks the heading of the cursor the chart's keys move: 1 A, 2 B, 0 none.
    void setKeyCursor(int which);
    CursorTexts readouts() const;
    void setLiveButtonsEnabled(bool enabled);
    void setCursorToPeakEnabled(bool enabled);
    void setLegendCaption(int index, const QString& text);
    void setUncalVisible(bool visible);
    void setUnitCaption(const QString& text);
    QString unitCaption() const;
    void setEmcButtonsEnabled(bool start, bool stop);
    void setEmcStartEnabled(bool enabled);
    // Label 1 or 3 below the legend, shown at once.
    void setEmcLabel(int which, const QString& text);
    // In two columns (compact) or one; and the smallest size of either.
    void arrange(bool compact);
    bool compact() const { return compact_; }
    QSize arrangedMinimum(bool compact);

signals:
    // The boxes' signals carry the user's change (mouse, key or accessibility),
    // never a setter's.
    void logClicked(bool on);
    void knownBandsClicked(bool on);
    void cursorToPeakClicked();
    void emcStartClicked();
    void emcStopClicked();
    void centerToCursorClicked();
    void doubleCenterClicked();

private:
    QCheckBox* knownBandsBox_ = nullptr;
    QCheckBox* logBox_ = nullptr;
    QPushButton* emcStartButton_ = nullptr;
    QPushButton* emcStopButton_ = nullptr;
    QPushButton* cursorToPeakButton_ = nullptr;
    QPushButton* centerToCursorButton_ = nullptr;
    QPushButton* doubleCenterButton_ = nullptr;
    QLabel* sampleLabel_ = nullptr;
    QLabel* legendLabels_[9] = {};
    QLabel* legendPatches_[6] = {};
    QLabel* cursorAFreq_ = nullptr;
    QLabel* cursorBFreq_ = nullptr;
    QLabel* cursorDiffFreq_ = nullptr;
    QLabel* cursorALevel_ = nullptr;
    QLabel* cursorBLevel_ = nullptr;
    QLabel* cursorDiffLevel_ = nullptr;
    QLabel* unitLabel_ = nullptr;
    QLabel* uncalLabel_ = nullptr;
    QLabel* emcFreqLabel_ = nullptr;
    QLabel* emcTextLabel_ = nullptr;
    bool compact_ = false;
};
