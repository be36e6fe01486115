#pragma once
// The measurement window "Measurement Display", a child of the main window:
// the tab control with the chart, the settings panels and the definition
// pages, the side panel beside the chart and the EMC view frame below the
// tabs. It hands its chart and the controls the display writes to the signal
// display as its ChartView. Its panels hold the controls; the window connects
// their signals to the procedures of MeasureControls.h and Panels.h and shows
// results through their setters.
#include "display/ChartView.h"

#include <QFrame>
#include <QWidget>

class Picture;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
struct MeasurePanelShow;
struct DetectorPanelShow;
struct TrackingPanelShow;
struct GrafikRoom;

class QKeyEvent;

// The panels of the window. Each builds and owns its controls; the window
// reaches them through setters and hears the user through signals.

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

// The page "Settings-Normal": analyzer settings, detector, memory, limit
// lines, setting memories and the tracking generator.
class SettingsPanel : public QFrame {
    Q_OBJECT
public:
    explicit SettingsPanel(QWidget* page);
    // What the three panel procedures show.
    void showMeasure(const MeasurePanelShow& s);
    void showDetector(const DetectorPanelShow& s);
    void showTracking(const TrackingPanelShow& s);
    void setTrackingControlsEnabled(bool on);
    void setCenterText(const QString& text);
    void setRefText(const QString& text);
    void setTrackingLevelText(const QString& text);
    // Limit line box 1 (max. hold) or 2 (average).
    void setLimitViewChecked(int which, bool checked);
    void setCalculationChecked(bool checked);
    void setCorrectionChecked(bool checked);

signals:
    // The options' and boxes' signals carry the user's change only, except the
    // video filter and 5 dB/div, which follow every change as before.
    void spanChosen(int id);
    void bandwidthChosen(int id);
    void attenuatorChosen(int id);
    void videoFilterToggled(bool on);
    void dbPerDivToggled(bool on);
    void trackingClicked(bool on);
    void displayModeChosen(int id);
    void memoryViewChosen(int id);
    // Box 1 sample, 2 average, 3 max. hold.
    void traceViewClicked(int box, bool on);
    void limitViewClicked(int which, bool on, const QString& limitName);
    void calculationClicked(bool on);
    void saveMemoryBClicked();
    void saveSettingsClicked();
    void recallSettingsClicked();
    void resetCalculationClicked();
    void settingMemoryChosen(int index);
    void limitNameChosen(int which, const QString& name);
    void unitNameChosen(const QString& name);
    void configNameChosen(const QString& name);
    void correctionClicked(bool on, const QString& configName);
    // Enter in the box.
    void centerFreqEntered(const QString& text);
    void refLevelEntered(const QString& text);
    void trackingLevelEntered(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void wire();
    bool numericKey(QLineEdit* box, QKeyEvent* key, bool release);
    bool comboKey(QComboBox* box, QKeyEvent* key);

    QButtonGroup* ospan = nullptr;
    QButtonGroup* obw = nullptr;
    QButtonGroup* oatt = nullptr;
    QCheckBox* CVideo = nullptr;
    QCheckBox* db = nullptr;
    QLineEdit* measText1 = nullptr;
    QLineEdit* measText2 = nullptr;
    QComboBox* DBmeasur1 = nullptr;
    QComboBox* DBmeasur2 = nullptr;
    QCheckBox* cCorrection = nullptr;
    QLabel* measLabel3 = nullptr;
    QLabel* measLabel4 = nullptr;
    QComboBox* detecDBCombo1 = nullptr;
    QComboBox* detecDBCombo2 = nullptr;
    QCheckBox* detecCheck[8] = {};  // 1..7 used
    QButtonGroup* odet = nullptr;
    QPushButton* detecCommand[5] = {};  // 1..4 used
    QComboBox* cset = nullptr;
    QButtonGroup* omemb = nullptr;
    QLineEdit* tgText1 = nullptr;
    QCheckBox* ctrack = nullptr;
    QLabel* tgLabel4 = nullptr;
};

// The view boxes of the page "Settings-EMC" and the test definition beside them.
class EmcViewPanel : public QFrame {
    Q_OBJECT
public:
    explicit EmcViewPanel(QWidget* page);
    // Box 1..8 as the EMC test engine shows it.
    void setViewChecked(int box, bool checked);
    void setAmbientDistanceText(const QString& text);

signals:
    // "QPeak" (box 2) follows every change, the others the user only.
    void viewChanged(int box, bool on);
    void ambientDistanceEntered(const QString& text);
    void newTestClicked();
    void deleteTestClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QCheckBox* emcCheck[9] = {};  // 1..8 used
    QLineEdit* emcText1 = nullptr;
    QPushButton* New3 = nullptr;
    QPushButton* Delete3 = nullptr;
};

// The page "EMC-Definitions": the definition editors on their own tabs.
class DefinitionsPanel : public QFrame {
    Q_OBJECT
public:
    explicit DefinitionsPanel(QWidget* page);
    void setTabsSize(int width, int height);
    QSize tabsMinimumSizeHint() const;

signals:
    // Pages: 0 loss/gain, 1 limit lines, 2 workplace configurations.
    void newClicked(int page);
    void deleteClicked(int page);
    void tabChanged();

private:
    QTabWidget* equTab = nullptr;
    QPushButton* New[3] = {};
    QPushButton* Delete[3] = {};
};

// The EMC view frame below the tabs: paint mode and zoom.
class ViewFrame : public QFrame {
    Q_OBJECT
public:
    explicit ViewFrame(QWidget* parent);
    void setZoomChecked(bool checked);
    void setZoomTexts(const QString& start, const QString& span);
    void setZoomStart(const QString& start);
    void enableZoomControls(bool on);
    void setZoomSwitchEnabled(bool enabled);

signals:
    void paintModeChosen(int id);
    void zoomToggled(bool on);
    // 0 "+", 1 "-".
    void zoomStepClicked(int direction);
    // Enter in a zoom box, or leaving it.
    void zoomStartEntered(const QString& text);
    void zoomSpanEntered(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QButtonGroup* paintmode = nullptr;
    QCheckBox* check6_ = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* Text2 = nullptr;
    QLabel* Label7 = nullptr;
    QLineEdit* Text4 = nullptr;
    QPushButton* Command7[2] = {};
};

class Grafik : public QWidget, public ChartView {
    Q_OBJECT
public:
    explicit Grafik(QWidget* parent = nullptr);
    ~Grafik() override;

    void Form_Load();
    // Stores the placement into the shared layout (the unload handler).
    void StorePlacement();
    // The window state (0 normal, 1 minimised, 2 maximised) and geometry in twips.
    void placement(int* state, double* left, double* top, double* width, double* height) const;
    // Places the tab control, pages, pictures and the EMC view frame.
    void arrange();

    // What the three panel procedures show.
    void showMeasurePanel(const MeasurePanelShow& s);
    void showDetectorPanel(const DetectorPanelShow& s);
    void showTrackingPanel(const TrackingPanelShow& s);
    // Legend, cursor buttons, pages and EMC buttons of a mode.
    void setupForMode(bool emc);
    // The legend's colour patches of a mode, from the colour table.
    void colorLegend(bool emc);
    // Shows a page of the tab control as if the user chose it.
    void setCurrentTab(int index);
    // While a test runs, only "Stop" and the chart stay usable.
    void setRunLocked(bool locked);
    void setTrackingControlsEnabled(bool on);

    // Handlers.
    void grtab_Click(int index);
    void equTab_Click();
    void Picture1_MouseDown(Qt::MouseButton button, QPointF at);
    void Picture1_MouseMove(Qt::MouseButtons buttons, QPointF at);
    void Picture1_DblClick();

    // ChartView
    Surface* chart() override;
    Surface* levelScale() override;
    Surface* freqScale() override;
    void setCaption(const QString& text) override;
    QString caption() const override;
    void setDistanceCaption(const QString& text) override;
    void setDistanceVisible(bool visible) override;
    void setUnitCaption(const QString& text) override;
    void setLogEnabled(bool enabled) override;
    void setLogChecked(bool checked) override;
    void setKnownBandsChecked(bool checked) override;
    void setZoomChecked(bool checked) override;
    void setZoomTexts(const QString& start, const QString& span) override;
    void setReadouts(const CursorTexts& texts) override;
    CursorTexts readouts() const override;
    void setLiveButtonsEnabled(bool enabled) override;
    void setLegendCaption(int index, const QString& text) override;
    void setUncalVisible(bool visible) override;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void installEmcHooks();
    void buildSidePanel(QWidget* page);
    void buildSettingsNormal(QWidget* page);
    void buildSettingsEmc(QWidget* page);
    void buildDefinitions(QWidget* page);
    void buildFrame1();
    void wire();
    GrafikRoom room(bool emc) const;
    void scheduleRedraw();

    QTabWidget* grtab = nullptr;
    Picture* picture1_ = nullptr;
    Picture* picture2_ = nullptr;
    Picture* picture3_ = nullptr;
    QLabel* Label5 = nullptr;
    SidePanel* side_ = nullptr;
    SettingsPanel* settings_ = nullptr;
    QLabel* lNotvalid1 = nullptr;
    EmcViewPanel* emcView_ = nullptr;
    QLabel* lNotValid2 = nullptr;
    DefinitionsPanel* definitions_ = nullptr;
    ViewFrame* frame1_ = nullptr;
    bool redrawPending_ = false;
    bool tabSnapBack_ = false;
};
