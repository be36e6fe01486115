#include "MDI.h"

#include "FormRefs.h"
#include "Grafik.h"
#include "MeasureControls.h"
#include "ModeSwitch.h"
#include "NotYetBuilt.h"
#include "Panels.h"
#include "core/DefinitionsDb.h"
#include "core/Hooks.h"
#include "core/SettingsFile.h"
#include "core/Startup.h"
#include "core/State.h"
#include "display/Display.h"
#include "display/LevelMeter.h"
#include "display/LevelMeterWindow.h"
#include "display/ChartView.h"
#include "emc/EmcEngine.h"
#include "files/SaveMeasurement.h"
#include "link/Commands.h"
#include "link/Connection.h"
#include "link/PortDialog.h"
#include "link/Serial.h"
#include "link/Sweeps.h"
#include "link/Toolbox.h"
#include "preview/Preview.h"
#include "preview/Windows.h"
#include "report/Report.h"
#include "platform/Dialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QCloseEvent>
#include <QDateTime>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>

MDI::MDI(QWidget* parent) : QMainWindow(parent)
{
    Forms().mdi = this;
    setDialogParent(this);
    area_ = new QMdiArea(this);
    setCentralWidget(area_);
    resize(1024, 768);

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction* exit = file->addAction(QStringLiteral("E&xit"));
    connect(exit, &QAction::triggered, this, &MDI::mnuBeenden_Click);

    QMenu* settings = menuBar()->addMenu(QStringLiteral("&Settings"));
    QAction* conf = settings->addAction(QStringLiteral("&Configuration"));
    connect(conf, &QAction::triggered, this, &MDI::mnuconf_Click);
    QAction* seldata = settings->addAction(QStringLiteral("D&atabase selection"));
    connect(seldata, &QAction::triggered, this, &MDI::mnuseldata_Click);

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    mnulevelmeter_ = view->addAction(QStringLiteral("&View Levelmeter"));
    mnulevelmeter_->setCheckable(true);
    mnulevelmeter_->setEnabled(false);
    connect(mnulevelmeter_, &QAction::triggered, this, &MDI::mnulevelmeter_Click);

    mnuemc_ = new QAction(QStringLiteral("EMC"), this);
    mnuemc_->setCheckable(true);
    mnunormal_ = new QAction(QStringLiteral("Normal"), this);
    mnunormal_->setCheckable(true);
    mnusave_ = new QAction(QStringLiteral("&Save"), this);
    mnulsettings_ = new QAction(QStringLiteral("Settings"), this);

    // The toolbar, left to right; clicks on its free area count towards the
    // service dialog.
    toolbar_ = addToolBar(QStringLiteral("Toolbar"));
    toolbar_->setObjectName(QStringLiteral("Picture1"));
    toolbar_->setMovable(false);
    QToolBar* bar = toolbar_;
    command1_ = new QPushButton(QStringLiteral("Print"), bar);
    command5_ = new QPushButton(QStringLiteral("Notes"), bar);
    ckrm_ = new QCheckBox(QStringLiteral("RM"), bar);
    ckauto_ = new QCheckBox(QStringLiteral("Auto"), bar);
    command7_ = new QPushButton(QStringLiteral("Refresh Chart"), bar);
    command4_ = new QPushButton(QStringLiteral("Erase"), bar);
    command3_ = new QPushButton(QStringLiteral("Set/Read"), bar);
    command6_ = new QPushButton(QStringLiteral("Toolbox"), bar);
    command2_ = new QPushButton(QStringLiteral("Read"), bar);
    QAction* toolbox = nullptr;
    for (QWidget* w : std::initializer_list<QWidget*>{command1_, command5_, ckrm_, ckauto_, command7_, command4_,
                                                      command3_, command6_, command2_}) {
        QAction* a = bar->addWidget(w);
        if (w == command6_)
            toolbox = a;
    }
    toolbox->setVisible(false);
    bar->installEventFilter(this);
    // "Auto" reacts to values set from code too; "RM" only to the user.
    connect(ckauto_, &QCheckBox::toggled, this, [this] { ckauto_Click(); });
    connect(ckrm_, &QCheckBox::clicked, this, &MDI::ckrm_MouseUp);
    connect(command1_, &QPushButton::clicked, this, &MDI::Command1_Click);
    connect(command2_, &QPushButton::clicked, this, &MDI::Command2_Click);
    connect(command3_, &QPushButton::clicked, this, &MDI::Command3_Click);
    connect(command4_, &QPushButton::clicked, this, &MDI::Command4_Click);
    connect(command5_, &QPushButton::clicked, this, &MDI::Command5_Click);
    connect(command7_, &QPushButton::clicked, this, &MDI::Command7_Click);

    // "Toolbox": shown once an analyzer has been connected, opens the trigger window.
    connect(command6_, &QPushButton::clicked, this, &MDI::Command6_Click);
    Hooks().setToolboxVisible = [toolbox](bool on) { toolbox->setVisible(on); };

    timer1_ = new QTimer(this);
    timer1_->setInterval(1000);
    connect(timer1_, &QTimer::timeout, this, &MDI::Timer1_Timer);
    timer2_ = new QTimer(this);
    timer2_->setInterval(10);
    timer2_->setSingleShot(true);
    connect(timer2_, &QTimer::timeout, this, &MDI::Timer2_Timer);
    timer4_ = new QTimer(this);
    timer4_->setInterval(1000);
    connect(timer4_, &QTimer::timeout, this, &MDI::Timer4_Timer);

    installHooks();
}

MDI::~MDI()
{
    Hooks() = UiHooks{};
    setDialogParent(nullptr);
}

void MDI::installHooks()
{
    UiHooks& h = Hooks();
    h.setMainCaption = [this](const QString& c) { setWindowTitle(c); };
    h.mainCaption = [this] { return windowTitle(); };
    h.setAutoChecked = [this](bool on) { ckauto_->setChecked(on); };
    h.setRemoteChecked = [this](bool on) { ckrm_->setChecked(on); };
    h.enableTimer4 = [this](bool on) {
        if (on)
            timer4_->start();
        else
            timer4_->stop();
    };
    h.showChildWindow = [this](QWidget* w) {
        QMdiSubWindow* sub = area_->addSubWindow(w);
        sub->setAttribute(Qt::WA_DeleteOnClose);
    };
    h.setUncalVisible = [](bool on) {
        if (ChartView* v = CurrentChartView())
            v->setUncalVisible(on);
    };
    h.previewReport = [] { PreviewReport(); };
    h.drawLevelMeter = [] { DrawLevelMeter(); };
    h.printReport = [] { PrintReport(); };
    h.levelmeterPlacement = [](WindowPlacement* p) {
        LevelMeterWindow* w = LevelMeterWindow::instance();
        if (!w)
            return false;
        w->placement(&p->state, &p->left, &p->top);
        return true;
    };
    InstallPanelHooks();
    h.setTrackingControlsEnabled = [](bool on) {
        if (Grafik* g = Forms().grafik) {
            g->tgText1->setEnabled(on);
            g->ctrack->setEnabled(on);
            g->tgLabel4->setEnabled(on);
        }
    };
    h.grafikPlacement = [](WindowPlacement* p) {
        Grafik* g = Forms().grafik;
        if (!g)
            return false;
        g->placement(&p->state, &p->left, &p->top, &p->width, &p->height);
        return true;
    };
}

bool MDI::MDIForm_Load()
{
    if (!CheckDatabaseRuntime())
        return false;
    ProvideDefaultDatabase();
    InitSharedState();
    setWindowTitle(Caption::Program + Caption::Offline);
    LoadDefaultSettings();
    OpenDefinitionsDatabase();
    OpenSerialPortAtStartup();
    SetupModeUi();
    EraseTraces();
    G.ui.redrawRequest = 1;
    timer1_->start();
    timer4_->start();
    return true;
}

void MDI::MDIForm_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    timer1_->stop();
    timer2_->stop();
    timer4_->stop();
    RunShutdown();
}

void MDI::closeEvent(QCloseEvent* event)
{
    MDIForm_Unload();
    event->accept();
}

void MDI::Timer1_Timer()
{
    // The sweep read lets window events run, so a tick can arrive while an
    // earlier one still works: that tick is skipped.
    if (timer1Running_)
        return;
    timer1Running_ = true;
    // While an EMC test runs, the test owns the analyzer.
    if (G.acq.autoRead == 1 && G.ui.emcRunning == 0)
        ReadSweeps();
    auto& a = G.autostore;
    if (a.autostoreOn == 1 && G.acq.autoRead == 1 &&
        (!a.autostoreNext.isValid() || QDateTime::currentDateTime().secsTo(a.autostoreNext) <= 0)) {
        AutoSaveMeasurement();
        a.autostoreNext = QDateTime::currentDateTime().addSecs(a.autostoreInterval);
        if (Hooks().autostoreNextChanged)
            Hooks().autostoreNextChanged(a.autostoreNext);
    }
    if (G.ui.redrawRequest == 1) {
        DrawDisplay();
        G.ui.redrawRequest = 0;
    }
    timer1Running_ = false;
}

void MDI::Timer2_Timer()
{
    timer2_->stop();
    G.ui.redrawRequest = 0;
    RunNextStep();
}

void MDI::Timer4_Timer()
{
    if (!LinkPortOpen() || G.ui.emcRunning != 0 || !LinkAvailable())
        return;
    if (InBufferCount() == 0)
        return;
    timer4_->stop();
    QString text;
    {
        LinkSession session;
        if (session) {
            while (InBufferCount() > 0)
                text += ReadInputChar();
        }
    }
    if (text.contains(QLatin1String("PR"))) {
        if (G.modeState.mode != 0)
            SwitchToNormalMode();
        if (G.link.linkOnline == 0)
            ConnectAnalyzer();
        QueryAllSettings();
        ReadSweeps();
        if (Hooks().printReport)
            Hooks().printReport();
        DisconnectAnalyzer();
    }
    if (text.contains(QLatin1String("LO"))) {
        G.link.linkOnline = 0;
        ckrm_->setChecked(false);
        ckauto_->setChecked(false);
        setWindowTitle(Caption::Program + Caption::Offline);
    }
    timer4_->start();
}

void MDI::ckauto_Click()
{
    if (ckauto_->isChecked()) {
        if (G.trigger.triggerActive == 1) {
            G.acq.autoRead = 0;
            ckauto_->setChecked(false);
            return;
        }
        if (G.link.linkOnline == 0)
            ConnectAnalyzer();
        // A failed connection has unchecked the box again through the failure report.
        if (!ckauto_->isChecked())
            return;
        G.acq.autoRead = 1;
    } else {
        G.acq.autoRead = 0;
    }
}

void MDI::Command6_Click()
{
    G.acq.autoRead = 0;
    ckauto_->setChecked(false);
    ShowToolbox();
}

void MDI::mnuBeenden_Click()
{
    if (G.link.linkOnline == 1)
        DisconnectAnalyzer();
    close();
}

void MDI::mnuconf_Click()
{
    if (G.ui.busy != 1)
        ShowPortDialog(this);
}

void MDI::mnuseldata_Click()
{
    UnloadGrafik();
    SelectDatabase();
    SetupModeUi();
}

void MDI::mnulevelmeter_Click()
{
    // The entry is a check item: its mark (set before this runs) tells which way to go.
    if (!mnulevelmeter_->isChecked()) {
        UnloadLevelMeter();
    } else {
        ShowLevelMeter();
    }
}

void MDI::setNormalModeControlsEnabled(bool on)
{
    for (QAction* a : {mnusave_, mnulsettings_})
        a->setEnabled(on);
    for (QWidget* w : std::initializer_list<QWidget*>{ckauto_, command2_, command3_, command4_})
        w->setEnabled(on);
}

bool MDI::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == toolbar_ && event->type() == QEvent::MouseButtonRelease && toolbar_->isEnabled())
        Picture1_Click();
    return QMainWindow::eventFilter(watched, event);
}

void MDI::ckrm_MouseUp()
{
    if (ckrm_->isChecked())
        ConnectAnalyzer();
    else
        DisconnectAnalyzer();
}

void MDI::Command1_Click()
{
    OpenPrinterSettings();
}

void MDI::Command2_Click()
{
    if (G.link.linkOnline == 0)
        ConnectAnalyzer();
    QueryAllSettings();
    ReadSweeps();
}

void MDI::Command3_Click()
{
    if (G.link.linkOnline == 0)
        ConnectAnalyzer();
    SendAllSettings();
    QueryAllSettings();
    ReadSweeps();
}

void MDI::Command4_Click()
{
    EraseTraces();
}

void MDI::Command5_Click()
{
    OpenNotes();
}

void MDI::Command7_Click()
{
    if (G.modeState.mode == 0) {
        if (G.link.linkOnline == 0)
            ConnectAnalyzer();
        QueryAllSettings();
        ReadSweeps();
        mnusave_->setEnabled(true);
    } else if (G.ui.emcRunning == 0) {
        G.ui.redrawRequest = 1;
    }
}

void MDI::Picture1_Click()
{
    ServiceClick();
}
