#pragma once
// The measurement window "Measurement Display", a child of the main window:
// the tab control with the chart, the settings panels and the definition
// pages, the side panel beside the chart and the EMC view frame below the
// tabs. It hands its chart and the controls the display writes to the signal
// display as its ChartView. Its handlers read controls and call the
// procedures of MeasureControls.h and Panels.h.
#include "display/ChartView.h"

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

    Picture* Picture1() const { return picture1_; }
    Picture* Picture2() const { return picture2_; }
    Picture* Picture3() const { return picture3_; }
    QCheckBox* Check1() const { return check1_; }
    QCheckBox* Check5() const { return check5_; }
    QCheckBox* Check6() const { return check6_; }
    QPushButton* Command1() const { return command1_; }
    QPushButton* Command3() const { return command3_; }

    // The controls, under the names the rest of the program knows them by.
    QTabWidget* grtab = nullptr;
    QWidget* Picture4 = nullptr;
    QFrame* fSetunit = nullptr;
    QLabel* lNotvalid1 = nullptr;
    QFrame* fTest = nullptr;
    QLabel* lNotValid2 = nullptr;
    QFrame* fEquip = nullptr;
    QTabWidget* equTab = nullptr;
    QFrame* Frame1 = nullptr;
    QButtonGroup* paintmode = nullptr;
    QLineEdit* Text2 = nullptr;
    QLineEdit* Text4 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label7 = nullptr;
    QPushButton* Command7[2] = {};
    QPushButton* Command2 = nullptr;
    QPushButton* emcCommand1 = nullptr;
    QPushButton* emcCommand2 = nullptr;
    QLabel* emcLabel1 = nullptr;
    QLabel* emcLabel3 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2[9] = {};
    QLabel* Label3[6] = {};
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label11 = nullptr;
    QPushButton* New[4] = {};
    QPushButton* Delete[4] = {};
    // Settings-Normal.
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
    // Settings-EMC view boxes.
    QCheckBox* emcCheck[9] = {};  // 1..8 used
    QLineEdit* emcText1 = nullptr;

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
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void installEmcHooks();
    void buildSidePanel(QWidget* page);
    void buildSettingsNormal(QWidget* page);
    void buildSettingsEmc(QWidget* page);
    void buildDefinitions(QWidget* page);
    void buildFrame1();
    void nameControls();
    void wire();
    void enableZoomControls(bool on);
    GrafikRoom room(bool emc) const;
    void scheduleRedraw();
    bool numericKey(QLineEdit* box, QKeyEvent* key, bool release);
    bool comboKey(QComboBox* box, QKeyEvent* key);
    // Enter or leaving Text2 / Text4.
    void commitZoomBox(QLineEdit* box);

    Picture* picture1_ = nullptr;
    Picture* picture2_ = nullptr;
    Picture* picture3_ = nullptr;
    QCheckBox* check1_ = nullptr;
    QCheckBox* check5_ = nullptr;
    QCheckBox* check6_ = nullptr;
    QLabel* freqa_ = nullptr;
    QLabel* freqb_ = nullptr;
    QLabel* freqab_ = nullptr;
    QLabel* leva_ = nullptr;
    QLabel* levb_ = nullptr;
    QLabel* levab_ = nullptr;
    QPushButton* command1_ = nullptr;
    QPushButton* command3_ = nullptr;
    bool redrawPending_ = false;
    bool tabSnapBack_ = false;
};
