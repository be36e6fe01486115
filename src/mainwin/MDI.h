#pragma once
// The main window: menus, toolbar, caption, the timers of the main loop, and
// the area in which the measurement window lives.
#include <QMainWindow>

class QAction;
class QCheckBox;
class QMdiArea;
class QPushButton;
class QTimer;

class MDI : public QMainWindow {
    Q_OBJECT
public:
    explicit MDI(QWidget* parent = nullptr);
    ~MDI() override;

    // Start-up; false when the program has to end at once (no main window).
    bool MDIForm_Load();
    // Shut-down: runs whenever the window closes, never cancels the close.
    void MDIForm_Unload();

    QMdiArea* mdiArea() const { return area_; }
    QTimer* Timer1() const { return timer1_; }
    QTimer* Timer2() const { return timer2_; }
    QTimer* Timer4() const { return timer4_; }
    QCheckBox* ckauto() const { return ckauto_; }
    QCheckBox* ckrm() const { return ckrm_; }
    QPushButton* Command6() const { return command6_; }
    QAction* mnulevelmeter() const { return mnulevelmeter_; }

    void Timer1_Timer();
    void Timer2_Timer();
    void Timer4_Timer();
    void ckauto_Click();
    void Command6_Click();
    void mnuBeenden_Click();
    void mnuseldata_Click();
    void mnuconf_Click();
    void mnulevelmeter_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void installHooks();

    QMdiArea* area_ = nullptr;
    QTimer* timer1_ = nullptr;
    QTimer* timer2_ = nullptr;
    QTimer* timer4_ = nullptr;
    QCheckBox* ckauto_ = nullptr;
    QCheckBox* ckrm_ = nullptr;
    QPushButton* command6_ = nullptr;
    QAction* mnulevelmeter_ = nullptr;
    bool unloaded_ = false;
    bool timer1Running_ = false;
};
