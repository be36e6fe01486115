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
struct FileDialogSpec;

// The file dialogs of loading and saving a measurement; loading offers the
// filter of the current mode first.
FileDialogSpec MeasurementOpenSpec(int mode);
FileDialogSpec MeasurementSaveSpec();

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

class MDI : public QMainWindow {
    Q_OBJECT
public:
    explicit MDI(QWidget* parent = nullptr);
    ~MDI() override;

    // Start-up; false when the program has to end at once (no main window).
    bool MDIForm_Load();
    // Shut-down: runs whenever the window closes, never cancels the close.
    void MDIForm_Unload();
    // Shows the window at its first place on its screen (PlaceMainWindow).
    void showOnScreen();

    // "Normal" and "EMC" of the "&Mode" menu: the check mark shows the mode.
    void setModeChecks(bool emc);
    // "Toolbox" on the toolbar; EMC mode disables it.
    void setToolboxEnabled(bool on);
    // "&View Levelmeter" of the "&Settings" menu: offered in EMC mode only,
    // its check mark shows whether the level meter is open.
    void setLevelMeterEntryEnabled(bool on);
    void setLevelMeterChecked(bool on);
    // "Auto", "Read", "Set/Read", "Erase" and the two data entries.
    void setNormalModeControlsEnabled(bool on);
    // While an EMC test runs, the toolbar and the four menus are disabled.
    void setRunLocked(bool locked);

    // The ticks of the main loop, which tests also drive by hand.
    void Timer1_Timer();
    void Timer2_Timer();
    void Timer4_Timer();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void installHooks();
    // The "Normal"/"EMC" check marks show the mode, whatever a click did to them.
    void showModeChecks();

    void ckauto_Click();
    void Command6_Click();
    void ckrm_MouseUp();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command7_Click();
    void Picture1_Click();
    void mnulsettings_Click();
    void mnulmeasure_Click();
    void mnussettings_Click();
    void mnusmeasurement_Click();
    void mnuprint_Click();
    void mnuprsetup_Click();
    void mnuseldata_Click();
    void mnuBeenden_Click();
    void mnuconf_Click();
    void mnucolor_Click();
    void mnulevelmeter_Click();
    void mnunormal_Click();
    void mnuemc_Click();
    void mnuautostore_Click();
    void mnuhlp_deu_Click();
    void mnuhlp_eng_Click();
    void mnuabout_Click();

    // The object names are the documented control names ("Picture1",
    // "Command1", "mnuemc", "Timer1", ...).
    QMdiArea* area_ = nullptr;
    QTimer* mainLoopTimer_ = nullptr;   // Timer1: reads, stores and redraws every second
    QTimer* runStepTimer_ = nullptr;    // Timer2: the next step of an EMC run
    QTimer* keyPollTimer_ = nullptr;    // Timer4: the analyzer's key messages
    QCheckBox* autoBox_ = nullptr;      // "Auto"
    QCheckBox* remoteBox_ = nullptr;    // "RM"
    QPushButton* toolboxButton_ = nullptr;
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
    bool mainLoopTickRunning_ = false;
    static constexpr int KeyPollInterval = 1000;
    // Since the key-message poll last came due.
    QElapsedTimer keyPollPeriod_;
};
