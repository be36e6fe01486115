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

    QMdiArea* mdiArea() const { return area_; }
    QTimer* Timer1() const { return timer1_; }
    QTimer* Timer2() const { return timer2_; }
    QTimer* Timer4() const { return timer4_; }
    QCheckBox* ckauto() const { return ckauto_; }
    QCheckBox* ckrm() const { return ckrm_; }
    QPushButton* Command6() const { return command6_; }
    // The four menus; an EMC run disables them.
    QMenu* mnuKonfiguration() const { return mnuKonfiguration_; }  // "&Data"
    QMenu* settings() const { return settings_; }                  // "&Settings"
    QMenu* mnumode() const { return mnumode_; }                    // "&Mode"
    QMenu* mnuhlp() const { return mnuhlp_; }                      // "?"
    // Entries that the mode switch and the toolbar check or enable.
    QAction* mnulevelmeter() const { return mnulevelmeter_; }
    QAction* mnuemc() const { return mnuemc_; }
    QAction* mnunormal() const { return mnunormal_; }
    QAction* mnusave() const { return mnusave_; }  // the "&Save" submenu
    QAction* mnulsettings() const { return mnulsettings_; }
    QAction* mnusmeasurement() const { return mnusmeasurement_; }
    QToolBar* Picture1() const { return toolbar_; }
    QPushButton* Command1() const { return command1_; }
    QPushButton* Command2() const { return command2_; }
    QPushButton* Command3() const { return command3_; }
    QPushButton* Command4() const { return command4_; }
    QPushButton* Command5() const { return command5_; }
    QPushButton* Command7() const { return command7_; }
    // "Auto", "Read", "Set/Read", "Erase" and the two data entries.
    void setNormalModeControlsEnabled(bool on);
    // While an EMC test runs, the toolbar and the four menus are disabled.
    void setRunLocked(bool locked);

    void Timer1_Timer();
    void Timer2_Timer();
    void Timer4_Timer();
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

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void installHooks();
    // The "Normal"/"EMC" check marks show the mode, whatever a click did to them.
    void showModeChecks();

    QMdiArea* area_ = nullptr;
    QTimer* timer1_ = nullptr;
    QTimer* timer2_ = nullptr;
    QTimer* timer4_ = nullptr;
    QCheckBox* ckauto_ = nullptr;
    QCheckBox* ckrm_ = nullptr;
    QPushButton* command6_ = nullptr;
    QMenu* mnuKonfiguration_ = nullptr;
    QMenu* settings_ = nullptr;
    QMenu* mnumode_ = nullptr;
    QMenu* mnuhlp_ = nullptr;
    QAction* mnulevelmeter_ = nullptr;
    QAction* mnuemc_ = nullptr;
    QAction* mnunormal_ = nullptr;
    QAction* mnusave_ = nullptr;
    QAction* mnulsettings_ = nullptr;
    QAction* mnusmeasurement_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QPushButton* command1_ = nullptr;
    QPushButton* command2_ = nullptr;
    QPushButton* command3_ = nullptr;
    QPushButton* command4_ = nullptr;
    QPushButton* command5_ = nullptr;
    QPushButton* command7_ = nullptr;
    bool unloaded_ = false;
    bool timer1Running_ = false;
    static constexpr int Timer4Interval = 1000;
    // Since the key-message poll last came due.
    QElapsedTimer timer4Period_;
};
