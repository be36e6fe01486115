#pragma once
#include "display/ChartView.h"

#include <QWidget>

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
    void setupForMode(bool emc);
    // The legend's colour patches of a mode, from the colour table.
    void colorLegend(bool emc);
    void setLogEnabled(bool enabled);
    void setLogChecked(bool checked);
    void setKnownBandsChecked(bool checked);
    void setReadouts(const CursorTexts& texts);
    CursorTexts readouts() const;
    void setLiveButtonsEnabled(bool enabled);
    void setCursorToPeakEnabled(bool enabled);
    void setLegendCaption(int index, const QString& text);
    void setUncalVisible(bool visible);
    void setUnitCaption(const QString& text);
    void setEmcButtonsEnabled(bool start, bool stop);
    void setEmcStartEnabled(bool enabled);
    // Label 1 or 3 below the legend, shown at once.
    void setEmcLabel(int which, const QString& text);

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
    QCheckBox* check5_ = nullptr;
    QCheckBox* check1_ = nullptr;
    QPushButton* emcCommand1 = nullptr;
    QPushButton* emcCommand2 = nullptr;
    QPushButton* command1_ = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* command3_ = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2[9] = {};
    QLabel* Label3[6] = {};
    QLabel* freqa_ = nullptr;
    QLabel* freqb_ = nullptr;
    QLabel* freqab_ = nullptr;
    QLabel* leva_ = nullptr;
    QLabel* levb_ = nullptr;
    QLabel* levab_ = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* emcLabel1 = nullptr;
    QLabel* emcLabel3 = nullptr;
};
