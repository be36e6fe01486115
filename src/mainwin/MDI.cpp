#include "MDI.h"

#include "AboutWindow.h"
#include "ColorDefinition.h"
#include "ExternalLinks.h"
#include "FormRefs.h"
#include "KeyboardRoads.h"
#include "Grafik.h"
#include "MeasureControls.h"
#include "ModeSwitch.h"
#include "Panels.h"
#include "core/Busy.h"
#include "core/DefinitionsDb.h"
#include "core/Hooks.h"
#include "core/SettingsFile.h"
#include "core/Startup.h"
#include "core/State.h"
#include "display/Display.h"
#include "display/LevelMeter.h"
#include "display/ui/LevelMeterWindow.h"
#include "display/ChartView.h"
#include "emc/EmcEngine.h"
#include "files/ui/AutostoreWindow.h"
#include "files/LoadMeasurement.h"
#include "files/MeasurementFile.h"
#include "files/SaveMeasurement.h"
#include "files/ui/SettingSetDialogs.h"
#include "link/Commands.h"
#include "link/Connection.h"
#include "link/ui/Monitor.h"
#include "link/ui/PortDialog.h"
#include "link/Serial.h"
#include "link/Sweeps.h"
#include "link/ui/Toolbox.h"
#include "preview/Preview.h"
#include "preview/ui/Windows.h"
#include "report/Report.h"
#include "platform/ButtonKeys.h"
#include "platform/InactiveControls.h"
#include "platform/Dialogs.h"
#include "platform/UserToggle.h"

#include <QAction>
#include <QCoreApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QCloseEvent>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QGuiApplication>
#include <QMdiArea>
#include <QScreen>
#include <QStyle>
#include <QWindow>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <cstdio>

namespace {

const QString MeasurementTitle = QStringLiteral("Select Measurement");
const QSize MainWindowSize(1024, 768);

}  // namespace

MainWindowPlacement PlaceMainWindow(const QRect& available, const QMargins& frame)
{
    MainWindowPlacement p;
    const QRect inside = available.marginsRemoved(frame);
    if (inside.width() >= MainWindowSize.width() && inside.height() >= MainWindowSize.height()) {
        p.geometry = QRect(inside.topLeft(), MainWindowSize);
    } else {
        p.geometry = inside;
        p.maximized = true;
    }
    return p;
}

void MDI::showOnScreen()
{
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s) {
        show();
        return;
    }
    // The frame is known only once the window manager has framed the window;
    // until then a title bar of the style's height and thin borders stand in.
    QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    if (frame.isNull()) {
        const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
        frame = QMargins(border, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this) + border, border,
                         border);
    }
    const MainWindowPlacement p = PlaceMainWindow(s->availableGeometry(), frame);
    setGeometry(p.geometry);
    if (p.maximized)
        showMaximized();
    else
        show();
}

FileDialogSpec MeasurementOpenSpec(int mode)
{
    FileDialogSpec spec;
    spec.title = MeasurementTitle;
    const QString measurement = QStringLiteral("Measurement (*.MES)");
    const QString emc = QStringLiteral("EMC (*.emc)");
    // The dialog preselects its first filter: the one of the current mode.
    spec.filter = mode != 0 ? emc + QStringLiteral(";;") + measurement : measurement + QStringLiteral(";;") + emc;
    spec.mustExist = true;
    return spec;
}

FileDialogSpec MeasurementSaveSpec()
{
    FileDialogSpec spec;
    spec.title = MeasurementTitle;
    spec.filter = QStringLiteral("Measurement (*.mes)");
    spec.defaultSuffix = QStringLiteral("MES");
    spec.mustExist = false;
    return spec;
}

MDI::MDI(QWidget* parent) : QMainWindow(parent)
{
    Forms().mdi = this;
    SetDialogParent(this);
    // Every button acts alike for a click, Space or Enter and the accessibility press.
    PressButtonsOnEnter(QCoreApplication::instance());
    WindowMnemonicsFirst(QCoreApplication::instance());
    InstallAreaAccessibility();
    GuardAccessibleEntry();
    area_ = new QMdiArea(this);
    area_->setObjectName(QStringLiteral("mdiArea"));
    // On a small desktop the measurement window is larger than the area:
    // the area scrolls, so that every control of it can still be reached.
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(area_);
    // Whatever the keys reach is in view: the area follows the focus.
    AreaFollowsTheFocus(area_);
    resize(MainWindowSize);

    buildMenus();
    ItemsFollowTheirMenus(menuBar());

    // The toolbar, left to right; clicks on its free area count towards the
    // service dialog.
    toolbar_ = addToolBar(QStringLiteral("Toolbar"));
    toolbar_->setObjectName(QStringLiteral("Picture1"));
    toolbar_->setMovable(false);
    QToolBar* bar = toolbar_;
    // Each control's object name is its documented name.
    auto button = [bar](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, bar);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    auto box = [bar](const char* name, const QString& caption) {
        auto* b = new QCheckBox(caption, bar);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    printButton_ = button("Command1", QStringLiteral("Print"));
    notesButton_ = button("Command5", QStringLiteral("Notes"));
    remoteBox_ = box("ckrm", QStringLiteral("RM"));
    autoBox_ = box("ckauto", QStringLiteral("Auto"));
    refreshButton_ = button("Command7", QStringLiteral("Refresh Chart"));
    eraseButton_ = button("Command4", QStringLiteral("Erase"));
    setReadButton_ = button("Command3", QStringLiteral("Set/Read"));
    toolboxButton_ = button("Command6", QStringLiteral("Toolbox"));
    readButton_ = button("Command2", QStringLiteral("Read"));
    QAction* toolbox = nullptr;
    for (QWidget* w : std::initializer_list<QWidget*>{printButton_, notesButton_, remoteBox_, autoBox_, refreshButton_,
                                                      eraseButton_, setReadButton_, toolboxButton_, readButton_}) {
        QAction* a = bar->addWidget(w);
        if (w == toolboxButton_)
            toolbox = a;
    }
    toolbox->setVisible(false);
    // The everyday actions have keys of their own, shown in their tooltips.
    InstallToolbarKeys(bar);
    ReachToolbarByKeys(bar);
    bar->installEventFilter(this);
    // "Auto" reacts to values set from code too; "RM" only to the user.
    connect(autoBox_, &QCheckBox::toggled, this, [this] { ckauto_Click(); });
    OnUserToggle(remoteBox_, this, [this] { ckrm_MouseUp(); });
    connect(printButton_, &QPushButton::clicked, this, &MDI::Command1_Click);
    connect(readButton_, &QPushButton::clicked, this, &MDI::Command2_Click);
    connect(setReadButton_, &QPushButton::clicked, this, &MDI::Command3_Click);
    connect(eraseButton_, &QPushButton::clicked, this, &MDI::Command4_Click);
    connect(notesButton_, &QPushButton::clicked, this, &MDI::Command5_Click);
    connect(refreshButton_, &QPushButton::clicked, this, &MDI::Command7_Click);

    // "Toolbox": shown once an analyzer has been connected, opens the trigger window.
    connect(toolboxButton_, &QPushButton::clicked, this, &MDI::Command6_Click);
    Hooks().setToolboxVisible = [toolbox](bool on) { toolbox->setVisible(on); };

    mainLoopTimer_ = new QTimer(this);
    mainLoopTimer_->setObjectName(QStringLiteral("Timer1"));
    mainLoopTimer_->setInterval(1000);
    connect(mainLoopTimer_, &QTimer::timeout, this, &MDI::Timer1_Timer);
    runStepTimer_ = new QTimer(this);
    runStepTimer_->setObjectName(QStringLiteral("Timer2"));
    runStepTimer_->setInterval(10);
    runStepTimer_->setSingleShot(true);
    connect(runStepTimer_, &QTimer::timeout, this, &MDI::Timer2_Timer);
    keyPollTimer_ = new QTimer(this);
    keyPollTimer_->setObjectName(QStringLiteral("Timer4"));
    keyPollTimer_->setInterval(KeyPollInterval);
    connect(keyPollTimer_, &QTimer::timeout, this, &MDI::Timer4_Timer);

    installHooks();
}

MDI::~MDI()
{
    Hooks() = UiHooks{};
    SetDialogParent(nullptr);
}

void MDI::buildMenus()
{
    auto entry = [this](QMenu* menu, const char* name, const QString& caption, void (MDI::*handler)()) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        if (handler)
            connect(a, &QAction::triggered, this, handler);
        return a;
    };
    auto submenu = [](QMenu* parent, const char* name, const QString& caption) {
        QMenu* m = parent->addMenu(caption);
        m->setObjectName(QLatin1String(name));
        m->menuAction()->setObjectName(QLatin1String(name));
        return m;
    };
    auto separator = [](QMenu* menu, const char* name) { menu->addSeparator()->setObjectName(QLatin1String(name)); };
    auto top = [this](const char* name, const QString& caption) {
        QMenu* m = menuBar()->addMenu(caption);
        m->setObjectName(QLatin1String(name));
        m->menuAction()->setObjectName(QLatin1String(name));
        return m;
    };

    dataMenu_ = top("mnuKonfiguration", QStringLiteral("&Data"));
    QMenu* load = submenu(dataMenu_, "mnuload", QStringLiteral("&Load"));
    loadSettingsEntry_ = entry(load, "mnulsettings", QStringLiteral("&Settings"), &MDI::mnulsettings_Click);
    entry(load, "mnulmeasure", QStringLiteral("&Measurements"), &MDI::mnulmeasure_Click);
    QMenu* save = submenu(dataMenu_, "mnusave", QStringLiteral("&Save"));
    saveEntry_ = save->menuAction();
    entry(save, "mnussettings", QStringLiteral("&Settings"), &MDI::mnussettings_Click);
    saveMeasurementEntry_ = entry(save, "mnusmeasurement", QStringLiteral("&Measurement"), &MDI::mnusmeasurement_Click);
    separator(dataMenu_, "mnutrena");
    entry(dataMenu_, "mnuprint", QStringLiteral("&Print"), &MDI::mnuprint_Click);
    entry(dataMenu_, "mnuprsetup", QStringLiteral("Prin&ter setup"), &MDI::mnuprsetup_Click);
    separator(dataMenu_, "trn1");
    entry(dataMenu_, "mnuseldata", QStringLiteral("D&atabase selection"), &MDI::mnuseldata_Click);
    separator(dataMenu_, "trenn6");
    entry(dataMenu_, "mnuBeenden", QStringLiteral("E&xit"), &MDI::mnuBeenden_Click);

    settingsMenu_ = top("settings", QStringLiteral("&Settings"));
    entry(settingsMenu_, "mnuconf", QStringLiteral("&Configuration"), &MDI::mnuconf_Click);
    entry(settingsMenu_, "mnucolor", QStringLiteral("Color &definition"), &MDI::mnucolor_Click);
    levelMeterEntry_ =
        entry(settingsMenu_, "mnulevelmeter", QStringLiteral("&View Levelmeter"), &MDI::mnulevelmeter_Click);
    levelMeterEntry_->setCheckable(true);
    levelMeterEntry_->setEnabled(false);

    modeMenu_ = top("mnumode", QStringLiteral("&Mode"));
    normalEntry_ = entry(modeMenu_, "mnunormal", QStringLiteral("&Normal"), &MDI::mnunormal_Click);
    normalEntry_->setCheckable(true);
    emcEntry_ = entry(modeMenu_, "mnuemc", QStringLiteral("&EMC"), &MDI::mnuemc_Click);
    emcEntry_->setCheckable(true);
    separator(modeMenu_, "trns");
    entry(modeMenu_, "mnuautostore", QStringLiteral("&Autostore"), &MDI::mnuautostore_Click);

    helpMenu_ = top("mnuhlp", QStringLiteral("?"));
    entry(helpMenu_, "mnuhelp", QStringLiteral("&Help"), nullptr);
    separator(helpMenu_, "trnq");
    entry(helpMenu_, "mnuhlp_deu", QStringLiteral("&Handbuch (Deutsch - PDF)"), &MDI::mnuhlp_deu_Click);
    entry(helpMenu_, "mnuhlp_eng", QStringLiteral("&Manual (English - PDF)"), &MDI::mnuhlp_eng_Click);
    separator(helpMenu_, "trnr");
    entry(helpMenu_, "mnuabout", QStringLiteral("&About/Support"), &MDI::mnuabout_Click);
}

void MDI::installHooks()
{
    UiHooks& h = Hooks();
    h.setMainCaption = [this](const QString& c) { setWindowTitle(c); };
    h.mainCaption = [this] { return windowTitle(); };
    h.setAutoChecked = [this](bool on) { autoBox_->setChecked(on); };
    h.setRemoteChecked = [this](bool on) { SetQuietly(remoteBox_, on); };
    InstallMonitorHooks();
    // Every transaction pauses the key-message poll. Resuming keeps the poll's
    // own one-second period: restarting it with each transaction would let
    // the poll never come due while "Auto" reads every second.
    h.enableTimer4 = [this](bool on) {
        if (!on) {
            keyPollTimer_->stop();
        } else if (!keyPollTimer_->isActive()) {
            const qint64 since = keyPollPeriod_.isValid() ? keyPollPeriod_.elapsed() : 0;
            keyPollTimer_->start(int(std::clamp<qint64>(KeyPollInterval - since, 0, KeyPollInterval)));
        }
    };
    h.showChildWindow = [this](QWidget* w) {
        QMdiSubWindow* sub = area_->addSubWindow(w);
        sub->setAttribute(Qt::WA_DeleteOnClose);
    };
    h.loadChartWindow = [this] {
        if (!unloaded_)
            grafik();
    };
    h.setUncalVisible = [](bool on) {
        if (ChartView* v = CurrentChartView())
            v->setUncalVisible(on);
    };
    h.enableTimer2 = [this](bool on) {
        if (on)
            runStepTimer_->start();
        else
            runStepTimer_->stop();
    };
    h.lockUi = [this](bool locked) {
        setRunLocked(locked);
        if (Grafik* g = Forms().grafik)
            g->setRunLocked(locked);
    };
    h.switchToNormalMode = SwitchToNormalMode;
    h.switchToEmcMode = SwitchToEmcMode;
    h.previewReport = [] { PreviewReport(); };
    h.notesReplaced = FollowReplacedNotes;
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
        if (Grafik* g = Forms().grafik)
            g->setTrackingControlsEnabled(on);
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
    if (!CheckDatabaseRuntime() || !CheckProgramFolder())
        return false;
    ProvideDefaultDatabase();
    InitSharedState();
    RemoveLeftoverTemporaryFiles();
    setWindowTitle(Caption::Program + Caption::Offline);
    LoadDefaultSettings();
    OpenDefinitionsDatabase();
    OpenSerialPortAtStartup();
    LookForPrinters();
    SetupModeUi();
    EraseTraces();
    G.ui.redrawRequest = 1;
    mainLoopTimer_->start();
    keyPollTimer_->start();
    keyPollPeriod_.start();
    return true;
}

void MDI::MDIForm_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    mainLoopTimer_->stop();
    runStepTimer_->stop();
    keyPollTimer_->stop();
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
    if (mainLoopTickRunning_)
        return;
    mainLoopTickRunning_ = true;
    // EMC mode keeps "Auto" checked (greyed) for the return to normal mode,
    // but reads nothing: a read would switch the analyzer to memory B and
    // overwrite the sweep trace, and a running test owns the analyzer.
    if (G.acq.autoRead == 1 && G.ui.emcRunning == 0 && G.modeState.mode == 0)
        ReadSweeps();
    auto& a = G.autostore;
    if (a.autostoreOn == 1 && G.acq.autoRead == 1 &&
        (!a.autostoreNext.isValid() || QDateTime::currentDateTime().secsTo(a.autostoreNext) <= 0)) {
        AutoSaveMeasurement();
        a.autostoreNext = QDateTime::currentDateTime().addSecs(a.autostoreInterval);
        if (Hooks().autostoreNextChanged)
            Hooks().autostoreNextChanged(a.autostoreNext);
    }
    // A definitions database put in place of the open one is noticed while
    // the program waits for the user too.
    CheckDefinitionsFile();
    if (G.ui.redrawRequest == 1) {
        DrawDisplay();
        G.ui.redrawRequest = 0;
    }
    mainLoopTickRunning_ = false;
}

void MDI::Timer2_Timer()
{
    runStepTimer_->stop();
    G.ui.redrawRequest = 0;
    RunNextStep();
}

void MDI::Timer4_Timer()
{
    // A resumed poll may have been started for the rest of its period.
    if (keyPollTimer_->interval() != KeyPollInterval)
        keyPollTimer_->setInterval(KeyPollInterval);
    // Inside an exchange the poll stays due and runs once the line is free.
    if (!LinkAvailable())
        return;
    keyPollPeriod_.start();
    if (!LinkPortOpen())
        return;
    if (G.ui.emcRunning != 0) {
        // Keys pressed while a test runs have no effect, whenever they came.
        TakeKeyInput();
        return;
    }
    if (InBufferCount() == 0 && !KeyInputWaiting())
        return;
    keyPollTimer_->stop();
    QString text;
    {
        LinkSession session;
        if (session) {
            // What other traffic set aside came first.
            text = TakeKeyInput();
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
        // A report of traces that were not read would pass the previous
        // sweep off under new settings and the current time.
        if (G.traces.readFailed)
            dialogs().notify(QStringLiteral("Print"), UnreadReportText());
        else if (Hooks().printReport)
            Hooks().printReport();
        DisconnectAnalyzer();
    }
    if (text.contains(QLatin1String("LO"))) {
        G.link.linkOnline = 0;
        SetQuietly(remoteBox_, false);
        autoBox_->setChecked(false);
        setWindowTitle(Caption::Program + Caption::Offline);
    }
    keyPollTimer_->start();
}

void MDI::ckauto_Click()
{
    if (autoBox_->isChecked()) {
        if (G.trigger.triggerActive == 1) {
            G.acq.autoRead = 0;
            autoBox_->setChecked(false);
            return;
        }
        if (G.link.linkOnline == 0)
            ConnectAnalyzer();
        // A failed connection has unchecked the box again through the failure report.
        if (!autoBox_->isChecked())
            return;
        G.acq.autoRead = 1;
    } else {
        G.acq.autoRead = 0;
    }
}

void MDI::Command6_Click()
{
    G.acq.autoRead = 0;
    autoBox_->setChecked(false);
    ShowToolbox();
}

void MDI::mnulsettings_Click()
{
    ShowLoadSettingsDialog();
}

void MDI::mnulmeasure_Click()
{
    const std::optional<QString> chosen = dialogs().openFile(MeasurementOpenSpec(G.modeState.mode));
    if (!chosen || chosen->isEmpty()) {
        ClearBusy();
        return;
    }
    // A file that cannot be loaded is refused before the link or the
    // caption change, so the window goes on showing what it showed.
    const QString problem = MeasurementFileProblem(*chosen);
    if (!problem.isEmpty()) {
        ClearBusy();
        dialogs().message(MeasurementTitle, problem);
        return;
    }
    SetBusy();
    if (remoteBox_->isChecked())
        DisconnectAnalyzer();
    if (LoadMeasurementFileAt(*chosen)) {
        setWindowTitle(Caption::Program + QStringLiteral("   File: ") + G.paths.measFilePath);
        saveMeasurementEntry_->setEnabled(false);
        G.ui.redrawRequest = 1;
    }
    ClearBusy();
}

void MDI::mnussettings_Click()
{
    ShowSaveSettingsDialog();
}

void MDI::mnusmeasurement_Click()
{
    const std::optional<QString> chosen = dialogs().saveFile(MeasurementSaveSpec());
    if (!chosen || chosen->trimmed().isEmpty()) {
        ClearBusy();
        return;
    }
    SetBusy();
    const FileWriteResult saved = SaveMeasurementFile(*chosen);
    if (saved)
        G.paths.measFilePath = *chosen;
    ClearBusy();
    if (!saved)
        dialogs().message(MeasurementTitle,
                          SaveFailureText(QStringLiteral("The measurement could not be saved:"), *chosen, saved),
                          MsgButtons::Ok, MsgIcon::Warning);
}

void MDI::mnuprint_Click()
{
    OpenPrinterSettings();
}

void MDI::mnuprsetup_Click()
{
    ChooseReportPrinter();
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

void MDI::mnucolor_Click()
{
    ShowColorDefinition();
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
    if (!levelMeterEntry_->isChecked()) {
        UnloadLevelMeter();
    } else {
        ShowLevelMeter();
    }
}

void MDI::showModeChecks()
{
    setModeChecks(G.modeState.mode != 0);
}

void MDI::setModeChecks(bool emc)
{
    normalEntry_->setChecked(!emc);
    emcEntry_->setChecked(emc);
}

void MDI::setToolboxEnabled(bool on)
{
    toolboxButton_->setEnabled(on);
}

void MDI::setLevelMeterEntryEnabled(bool on)
{
    levelMeterEntry_->setEnabled(on);
}

void MDI::setLevelMeterChecked(bool on)
{
    levelMeterEntry_->setChecked(on);
}

void MDI::mnunormal_Click()
{
    // The mode's window comes back even when the mode stays.
    grafik();
    showModeChecks();
    if (G.modeState.mode == 0)
        return;
    if (dialogs().message(QStringLiteral("Select Normal-Mode"), QStringLiteral("Do you want to load the settings"),
                          MsgButtons::YesNo, MsgIcon::Question) == MsgResult::Yes) {
        G.ui.modeSwitchPending = -1;
        ShowLoadSettingsDialog();
    } else {
        SwitchToNormalMode();
    }
}

void MDI::mnuemc_Click()
{
    grafik();
    showModeChecks();
    if (G.modeState.mode != 0)
        return;
    if (dialogs().message(QStringLiteral("Select EMC-Mode"), QStringLiteral("Do you want to save the settings"),
                          MsgButtons::YesNo, MsgIcon::Question) == MsgResult::Yes) {
        G.ui.modeSwitchPending = -1;
        ShowSaveSettingsDialog();
    } else {
        SwitchToEmcMode();
    }
}

void MDI::mnuautostore_Click()
{
    if (G.modeState.mode != 0) {
        // Setting mode 0 under the EMC user interface would leave "Auto"
        // disabled (nothing could be stored) and "Normal" refusing to switch.
        SwitchToNormalMode();
    } else {
        ShowNormalModeView();
        EraseTraces();
        G.modeState.mode = 0;
    }
    ShowAutostoreWindow();
    G.ui.redrawRequest = 1;
}

void MDI::mnuhlp_deu_Click()
{
    OpenManual(manual::German);
}

void MDI::mnuhlp_eng_Click()
{
    OpenManual(manual::English);
}

void MDI::mnuabout_Click()
{
    ShowAboutWindow();
}

void MDI::setRunLocked(bool locked)
{
    toolbar_->setEnabled(!locked);
    for (QMenu* m : {helpMenu_, dataMenu_, settingsMenu_, modeMenu_})
        m->menuAction()->setEnabled(!locked);
}

void MDI::setNormalModeControlsEnabled(bool on)
{
    for (QAction* a : {saveEntry_, loadSettingsEntry_})
        a->setEnabled(on);
    for (QWidget* w : std::initializer_list<QWidget*>{autoBox_, readButton_, setReadButton_, eraseButton_})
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
    if (remoteBox_->isChecked())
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
    // The toolbar's commands show their result in the measurement window,
    // which comes back when it was closed.
    grafik();
    if (G.link.linkOnline == 0)
        ConnectAnalyzer();
    QueryAllSettings();
    ReadSweeps();
}

void MDI::Command3_Click()
{
    grafik();
    if (G.link.linkOnline == 0)
        ConnectAnalyzer();
    SendAllSettings();
    QueryAllSettings();
    ReadSweeps();
}

void MDI::Command4_Click()
{
    grafik();
    EraseTraces();
}

void MDI::Command5_Click()
{
    OpenNotes();
}

void MDI::Command7_Click()
{
    grafik();
    if (G.modeState.mode == 0) {
        if (G.link.linkOnline == 0)
            ConnectAnalyzer();
        QueryAllSettings();
        ReadSweeps();
        saveMeasurementEntry_->setEnabled(true);
    } else if (G.ui.emcRunning == 0) {
        G.ui.redrawRequest = 1;
    }
}

void MDI::Picture1_Click()
{
    ServiceClick();
}
