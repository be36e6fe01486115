#pragma once
// The main window: menus, toolbar, caption, the timers of the main loop, and
// the area in which the measurement window lives.
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMargins>
#include <QRect>

class QAction;
class QCheckBox;
class QMdiArea;
class QMenu;
class QPushButton;
class QTimer;
class QToolBar;

// Where the main window first opens on a screen whose free area (without its
// panels) is available, the window's frame (title bar, borders) being frame:
// 1024 x 768 at the area's top left where that fits, else the whole area,
// maximised, so that no part of the window lies under a panel or off the
// screen. geometry is the window's inside, as QWidget::setGeometry takes it.
struct MainWindowPlacement {
    QRect geometry;
    bool maximized = false;
};
MainWindowPlacement PlaceMainWindow(const QRect& available, const QMargins& frame);

// The main window shows what it is given and tells what the user did; its
// owner (MainWiring.h) connects it and calls the procedures.
class MDI : public QMainWindow {
    Q_OBJECT
public:
    explicit MDI(QWidget* parent = nullptr);
    ~MDI() override;

    // Shows the window at its first place on its screen (PlaceMainWindow).
    void showOnScreen();

    // "Normal" and "EMC" of the "&Mode" menu: the check mark shows the mode.
    void setModeChecks(bool emc);
    // "Toolbox" on the toolbar; EMC mode disables it. Shown once an analyzer
    // has been connected.
    void setToolboxEnabled(bool on);
    void setToolboxVisible(bool on);
    // "&View Levelmeter" of the "&Settings" menu: offered in EMC mode only,
    // its check mark shows whether the level meter is open.
    void setLevelMeterEntryEnabled(bool on);
    void setLevelMeterChecked(bool on);
    // "Auto", "Read", "Set/Read", "Erase" and the two data entries.
    void setNormalModeControlsEnabled(bool on);
    // While an EMC test runs, the toolbar and the four menus are disabled.
    void setRunLocked(bool locked);
    // "Auto": set from code, it tells autoToggled as a click does.
    void setAutoChecked(bool on);
    bool autoChecked() const;
    // "RM", set quietly.
    void setRemoteChecked(bool on);
    bool remoteChecked() const;
    // "&Save" > "&Measurement".
    void setSaveMeasurementEnabled(bool on);
    // Shows w inside the area, deleted when its frame closes.
    void showChildWindow(QWidget* w);
    // True once the window has closed (unloading was told).
    bool unloaded() const { return unloaded_; }

    // The main loop's timers: the main tick (Timer1) and the key-message
    // poll (Timer4) start, the poll's period from now; or all three stop.
    void startTimers();
    void stopTimers();
    // The next step of an EMC run (Timer2) is due shortly, or not.
    void setRunStepTimerActive(bool on);
    // The key-message poll paused, or resumed keeping its own one-second
    // period: restarting it with each transaction would let the poll never
    // come due while "Auto" reads every second.
    void setKeyPollEnabled(bool on);
    // The poll came due now: its period starts again.
    void restartKeyPollPeriod();
    // The poll stopped while it reads the analyzer's keys, and started again.
    void stopKeyPoll();
    void startKeyPoll();

    // The ticks of the timers, which tests also give by hand: they tell the owner.
    void Timer1_Timer();
    void Timer2_Timer();
    void Timer4_Timer();

signals:
    // The toolbar, left to right.
    void printClicked();    // "Print"
    void notesClicked();    // "Notes"
    void remoteToggled();   // "RM", by the user
    void autoToggled();     // "Auto", by the user or from code
    void refreshClicked();  // "Refresh Chart"
    void eraseClicked();    // "Erase"
    void setReadClicked();  // "Set/Read"
    void toolboxClicked();  // "Toolbox"
    void readClicked();     // "Read"
    // A click on the toolbar's free area.
    void toolbarClicked();
    // The menu entries.
    void loadSettingsChosen();
    void loadMeasurementChosen();
    void saveSettingsChosen();
    void saveMeasurementChosen();
    void printChosen();
    void printerSetupChosen();
    void databaseChosen();
    void exitChosen();
    void configurationChosen();
    void colorsChosen();
    // "&View Levelmeter", its check mark set as it now is.
    void levelMeterToggled(bool checked);
    void normalModeChosen();
    void emcModeChosen();
    void autostoreChosen();
    void germanManualChosen();
    void englishManualChosen();
    void aboutChosen();
    // Timer1: reads, stores and redraws every second.
    void mainLoopTicked();
    // Timer2: the next step of an EMC run.
    void runStepDue();
    // Timer4: the analyzer's key messages.
    void keyPollDue();
    // The window closes: told once, whenever it closes; the close is never cancelled.
    void unloading();
    // The window is being destroyed; told first.
    void destroying();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();

    // The object names are the documented control names ("Picture1",
    // "Command1", "mnuemc", "Timer1", ...).
    QMdiArea* area_ = nullptr;
    QTimer* mainLoopTimer_ = nullptr;   // Timer1: reads, stores and redraws every second
    QTimer* runStepTimer_ = nullptr;    // Timer2: the next step of an EMC run
    QTimer* keyPollTimer_ = nullptr;    // Timer4: the analyzer's key messages
    QCheckBox* autoBox_ = nullptr;      // "Auto"
    QCheckBox* remoteBox_ = nullptr;    // "RM"
    QPushButton* toolboxButton_ = nullptr;
    QAction* toolboxAction_ = nullptr;  // the toolbar's place of "Toolbox"
    QMenu* dataMenu_ = nullptr;         // "&Data"
    QMenu* settingsMenu_ = nullptr;     // "&Settings"
    QMenu* modeMenu_ = nullptr;         // "&Mode"
    QMenu* helpMenu_ = nullptr;         // "?"
    QAction* levelMeterEntry_ = nullptr;
    QAction* emcEntry_ = nullptr;
    QAction* normalEntry_ = nullptr;
    QAction* saveEntry_ = nullptr;      // the "&Save" submenu
    QAction* loadSettingsEntry_ = nullptr;
    QAction* saveMeasurementEntry_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QPushButton* printButton_ = nullptr;
    QPushButton* readButton_ = nullptr;
    QPushButton* setReadButton_ = nullptr;
    QPushButton* eraseButton_ = nullptr;
    QPushButton* notesButton_ = nullptr;
    QPushButton* refreshButton_ = nullptr;
    bool unloaded_ = false;
    static constexpr int KeyPollInterval = 1000;
    // Since the key-message poll last came due.
    QElapsedTimer keyPollPeriod_;
};
