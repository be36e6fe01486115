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
class QLabel;
class QTabWidget;
class DefinitionsPanel;
class EmcViewPanel;
class SettingsPanel;
class SidePanel;
class ViewFrame;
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
    // Places the tab control, pages, pictures and the EMC view frame for the
    // page in front and the mode: the window grows to what they need, and
    // gives back what they no longer need, down to the size the user gave it
    // (within the main window's area).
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
    // What the page tab needs in the mode.
    GrafikRoom room(bool emc, int tab) const;
    // The user's size, bounded by the main window's area while it is shown.
    QSize chosenSizeInArea() const;
    // The arrangement; after a resize (fitArea false) it only grows the window.
    void layOut(bool fitArea);
    void scheduleRedraw();
    void showKeyCursor();

    QTabWidget* tabs_ = nullptr;
    Picture* chartPicture_ = nullptr;
    Picture* levelScalePicture_ = nullptr;
    Picture* freqScalePicture_ = nullptr;
    QLabel* distanceLabel_ = nullptr;
    SidePanel* side_ = nullptr;
    SettingsPanel* settings_ = nullptr;
    QLabel* normalNotSelectedLabel_ = nullptr;
    EmcViewPanel* emcView_ = nullptr;
    QLabel* emcNotSelectedLabel_ = nullptr;
    DefinitionsPanel* definitions_ = nullptr;
    ViewFrame* viewFrame_ = nullptr;
    QSize chosenSize_;    // the frame's size as the user (or the stored placement) gave it
    QSize arrangedSize_;  // the frame's size as the arrangement left it
    bool redrawPending_ = false;
    bool tabSnapBack_ = false;
};
