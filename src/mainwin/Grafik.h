#pragma once
// The measurement window "Measurement Display", a child of the main window:
// the tab control with the chart, the settings panels and the definition
// pages, the side panel beside the chart and the EMC view frame below the
// tabs. It offers its chart and the controls the display writes to as its
// ChartView. Its panels hold the controls; the window shows what it is given
// and tells what the user did, and its owner (GrafikWiring.h) connects the
// panels and the window to the procedures.
#include "display/ChartView.h"

#include <QFrame>
#include <QWidget>

struct ColorTable;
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
struct WindowPlacement;

class Grafik : public QWidget, public ChartView {
    Q_OBJECT
public:
    explicit Grafik(QWidget* parent = nullptr);
    ~Grafik() override;

    // Puts the frame at the place (twips) and shows it in the state of p.
    void Form_Load(const WindowPlacement& p);
    // The window state (0 normal, 1 minimised, 2 maximised) and geometry in
    // twips, in the mode (emc).
    void placement(bool emc, int* state, double* left, double* top, double* width, double* height) const;
    // Places the tab control, pages, pictures and the EMC view frame for the
    // page in front and the mode (emc): the window grows to what they need,
    // and with fitArea gives back what they no longer need, down to the size
    // the user gave it (within the main window's area); after a resize
    // (fitArea false) it only grows. False, laying out nothing, while the
    // window is minimised.
    bool layOut(bool emc, bool fitArea);

    // What the three panel procedures show.
    void showMeasurePanel(const MeasurePanelShow& s);
    void showDetectorPanel(const DetectorPanelShow& s);
    void showTrackingPanel(const TrackingPanelShow& s);
    // Legend, cursor buttons, pages and EMC buttons of a mode; they need
    // other room (roomChanged).
    void setupForMode(bool emc, const ColorTable& colors);
    void setPaintMode(int mode);
    // The legend's colour patches of a mode, from the colour table.
    void colorLegend(bool emc, const ColorTable& colors);
    // Shows a page of the tab control as if the user chose it.
    void setCurrentTab(int index);
    // Back on the chart's page without telling a tab choice (a run keeps it there).
    void snapBackToChart();
    // While a test runs, only "Stop" and the chart stay usable.
    void setRunLocked(bool locked);
    void setTrackingControlsEnabled(bool on);
    // The cursor the chart's keys move (1 A, 2 B): marked beside the chart
    // while the chart has the keys, and told to a screen reader.
    void setKeyCursor(int which);
    // The mouse pointer over the chart shows whether a drag moves a cursor line.
    void setChartOverCursorLine(bool over);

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

signals:
    // A tab became current, or the one shown was pressed (once the press is over).
    void tabChosen(int index);
    // The page in front or the mode's panels changed: they need other room.
    void roomChanged();
    // The frame was resized, by the user or the arrangement.
    void resized();
    void chartPressed(Qt::MouseButton button, QPointF at);
    void chartMouseMoved(Qt::MouseButtons buttons, QPointF at);
    void chartDoubleClicked();
    void chartCursorKeyPressed(int key, Qt::KeyboardModifiers modifiers);
    void chartFocusChanged();
    // The pictures changed size: the chart is due to be drawn (once, and not while minimised).
    void chartRedrawDue();
    // Closed by the user: the placement is due to be kept.
    void closing();
    // The window is being destroyed; told first.
    void destroying();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildSidePanel(QWidget* page);
    void buildSettingsNormal(QWidget* page);
    void buildSettingsEmc(QWidget* page);
    void buildDefinitions(QWidget* page);
    void buildFrame1();
    void wire();
    void emitTabChosen(int index);
    // What the page tab needs in the mode, with the side panel in two
    // columns or one.
    GrafikRoom room(bool emc, int tab, bool compactSide) const;
    // The user's size, bounded by the main window's area while it is shown.
    QSize chosenSizeInArea() const;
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
    int keyCursor_ = 1;
};
