/*
 * Builds the main window: a scrolling MDI area for the child windows, the menu bar, a toolbar of
 * buttons and check boxes with keys of their own, and three timers. Menu entries, toolbar controls
 * and timer ticks are turned into MDI signals for the owner to handle. The owner drives what is
 * shown through the setters: mode ticks, run lock, toolbox and level meter. The constructor
 * installs the application-wide input and accessibility helpers before building any widget. The
 * timers tick only after startTimers. showOnScreen chooses between a fixed size and maximizing,
 * through PlaceMainWindow.
 */
#include "MDI.h"

#include "KeyboardRoads.h"
#include "platform/ButtonKeys.h"
#include "platform/FocusTelling.h"
#include "platform/HeldInput.h"
#include "platform/InactiveControls.h"
#include "platform/UserToggle.h"

#include <QAction>
#include <QCoreApplication>
#include <QCheckBox>
#include <QCloseEvent>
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

namespace {

// The window's size when it fits; otherwise the window is maximized.
const QSize MainWindowSize(1024, 768);

}  // namespace

// Example: available (0,0,1280,1024) with frame (4,30,4,4) gives inside (4,30,1272,990); the size
// fits, so the geometry is (4,30,1024,768). With 1024x768 available, inside is 1016x734, which is
// too small, so the geometry is inside and maximized is set.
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
    // Without any screen there is nothing to fit, so the window is only shown.
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s) {
        show();
        return;
    }
    // The frame is known only once the window manager has framed the window;
    // until then a title bar of the style's height and thin borders stand in.
    QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    // Null margins mean the window is not framed yet. The border is counted on all four sides, and
    // the title bar is added at the top.
    if (frame.isNull()) {
        const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
        frame = QMargins(border, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this) + border, border,
                         border);
    }
    // The screen's available geometry, without taskbars and the like, is what the frame must fit
    // into.
    const MainWindowPlacement p = PlaceMainWindow(s->availableGeometry(), frame);
    setGeometry(p.geometry);
    if (p.maximized)
        showMaximized();
    else
        show();
}

MDI::MDI(QWidget* parent) : QMainWindow(parent)
{
    // Every button acts alike for a click, Space or Enter and the accessibility press.
    PressButtonsOnEnter(QCoreApplication::instance());
    WindowMnemonicsFirst(QCoreApplication::instance());
    InstallAreaAccessibility();
    TellFocusOnce();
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
    // The default size, kept until showOnScreen places the window.
    resize(MainWindowSize);

    buildMenus();
    ItemsFollowTheirMenus(menuBar());

    // The toolbar, left to right; clicks on its free area count towards the
    // service dialog.
    toolbar_ = addToolBar(QStringLiteral("Toolbar"));
    // The toolbar is named "Picture1".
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
    // The order of this list is the order left to right. Only the toolbox's action is kept,
    // because in a toolbar a widget is shown and hidden through its action.
    for (QWidget* w : std::initializer_list<QWidget*>{printButton_, notesButton_, remoteBox_, autoBox_, refreshButton_,
                                                      eraseButton_, setReadButton_, toolboxButton_, readButton_}) {
        QAction* a = bar->addWidget(w);
        if (w == toolboxButton_)
            toolboxAction_ = a;
    }
    // The toolbox stays hidden until setToolboxVisible(true).
    toolboxAction_->setVisible(false);
    // The everyday actions have keys of their own, shown in their tooltips.
    InstallToolbarKeys(bar);
    ReachToolbarByKeys(bar);
    // The filter lets eventFilter see mouse releases on the toolbar itself.
    bar->installEventFilter(this);
    // "Auto" and "RM" end what the line is doing: they take the user's input
    // while it runs, where every other control waits for the line.
    ActsAtOnce(autoBox_);
    ActsAtOnce(remoteBox_);
    // "Auto" reacts to values set from code too; "RM" only to the user.
    connect(autoBox_, &QCheckBox::toggled, this, &MDI::autoToggled);
    // setRemoteChecked uses SetQuietly, so only the user's toggles emit remoteToggled.
    // setAutoChecked goes through toggled and emits autoToggled.
    OnUserToggle(remoteBox_, this, [this] { emit remoteToggled(); });
    connect(printButton_, &QPushButton::clicked, this, &MDI::printClicked);
    connect(readButton_, &QPushButton::clicked, this, &MDI::readClicked);
    connect(setReadButton_, &QPushButton::clicked, this, &MDI::setReadClicked);
    connect(eraseButton_, &QPushButton::clicked, this, &MDI::eraseClicked);
    connect(notesButton_, &QPushButton::clicked, this, &MDI::notesClicked);
    connect(refreshButton_, &QPushButton::clicked, this, &MDI::refreshClicked);
    // "Toolbox": shown once an analyzer has been connected, opens the trigger window.
    connect(toolboxButton_, &QPushButton::clicked, this, &MDI::toolboxClicked);

    // The main loop ticks every second and repeats.
    mainLoopTimer_ = new QTimer(this);
    mainLoopTimer_->setObjectName(QStringLiteral("Timer1"));
    mainLoopTimer_->setInterval(1000);
    connect(mainLoopTimer_, &QTimer::timeout, this, &MDI::Timer1_Timer);
    runStepTimer_ = new QTimer(this);
    runStepTimer_->setObjectName(QStringLiteral("Timer2"));
    // The run step is single-shot. Each step is started again through setRunStepTimerActive, 10 ms
    // after the request.
    runStepTimer_->setInterval(10);
    runStepTimer_->setSingleShot(true);
    connect(runStepTimer_, &QTimer::timeout, this, &MDI::Timer2_Timer);
    keyPollTimer_ = new QTimer(this);
    keyPollTimer_->setObjectName(QStringLiteral("Timer4"));
    // The key poll repeats every KeyPollInterval; setKeyPollEnabled may start it once with less.
    keyPollTimer_->setInterval(KeyPollInterval);
    connect(keyPollTimer_, &QTimer::timeout, this, &MDI::Timer4_Timer);
}

MDI::~MDI()
{
    // Emitted from the destructor, before the child widgets are deleted.
    emit destroying();
}

void MDI::buildMenus()
{
    // An entry chosen through the accessibility interface while the line is
    // in an exchange takes its turn as a click does (platform/HeldInput.h).
    auto entry = [this](QMenu* menu, const char* name, const QString& caption, void (MDI::*chosen)()) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        if (chosen)
            connect(a, &QAction::triggered, this, [this, chosen] { TakeInTurn(this, [this, chosen] { (this->*chosen)(); }); });
        return a;
    };
    // The submenu and its action carry the same name.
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
    loadSettingsEntry_ = entry(load, "mnulsettings", QStringLiteral("&Settings"), &MDI::loadSettingsChosen);
    entry(load, "mnulmeasure", QStringLiteral("&Measurements"), &MDI::loadMeasurementChosen);
    QMenu* save = submenu(dataMenu_, "mnusave", QStringLiteral("&Save"));
    // The Save submenu's own action is kept, so disabling it disables the whole submenu.
    saveEntry_ = save->menuAction();
    entry(save, "mnussettings", QStringLiteral("&Settings"), &MDI::saveSettingsChosen);
    saveMeasurementEntry_ = entry(save, "mnusmeasurement", QStringLiteral("&Measurement"), &MDI::saveMeasurementChosen);
    separator(dataMenu_, "mnutrena");
    entry(dataMenu_, "mnuprint", QStringLiteral("&Print"), &MDI::printChosen);
    entry(dataMenu_, "mnuprsetup", QStringLiteral("Prin&ter setup"), &MDI::printerSetupChosen);
    separator(dataMenu_, "trn1");
    entry(dataMenu_, "mnuseldata", QStringLiteral("D&atabase selection"), &MDI::databaseChosen);
    separator(dataMenu_, "trenn6");
    entry(dataMenu_, "mnuBeenden", QStringLiteral("E&xit"), &MDI::exitChosen);

    settingsMenu_ = top("settings", QStringLiteral("&Settings"));
    entry(settingsMenu_, "mnuconf", QStringLiteral("&Configuration"), &MDI::configurationChosen);
    entry(settingsMenu_, "mnucolor", QStringLiteral("Color &definition"), &MDI::colorsChosen);
    // The level meter entry is checkable and passes its new state on. It stays disabled until
    // setLevelMeterEntryEnabled(true).
    levelMeterEntry_ = entry(settingsMenu_, "mnulevelmeter", QStringLiteral("&View Levelmeter"), nullptr);
    levelMeterEntry_->setCheckable(true);
    connect(levelMeterEntry_, &QAction::triggered, this,
            [this](bool checked) { TakeInTurn(this, [this, checked] { emit levelMeterToggled(checked); }); });
    levelMeterEntry_->setEnabled(false);

    modeMenu_ = top("mnumode", QStringLiteral("&Mode"));
    // The two modes are not an exclusive group; setModeChecks keeps exactly one of them ticked.
    normalEntry_ = entry(modeMenu_, "mnunormal", QStringLiteral("&Normal"), &MDI::normalModeChosen);
    normalEntry_->setCheckable(true);
    emcEntry_ = entry(modeMenu_, "mnuemc", QStringLiteral("&EMC"), &MDI::emcModeChosen);
    emcEntry_->setCheckable(true);
    separator(modeMenu_, "trns");
    entry(modeMenu_, "mnuautostore", QStringLiteral("&Autostore"), &MDI::autostoreChosen);

    helpMenu_ = top("mnuhlp", QStringLiteral("?"));
    entry(helpMenu_, "mnuhelp", QStringLiteral("&Help"), nullptr);
    separator(helpMenu_, "trnq");
    entry(helpMenu_, "mnuhlp_deu", QStringLiteral("&Handbuch (Deutsch - PDF)"), &MDI::germanManualChosen);
    entry(helpMenu_, "mnuhlp_eng", QStringLiteral("&Manual (English - PDF)"), &MDI::englishManualChosen);
    separator(helpMenu_, "trnr");
    entry(helpMenu_, "mnuabout", QStringLiteral("&About/Support"), &MDI::aboutChosen);
}

void MDI::closeEvent(QCloseEvent* event)
{
    // unloading is emitted only at the first close, even if more close events follow; every close
    // is accepted.
    if (!unloaded_) {
        unloaded_ = true;
        emit unloading();
    }
    event->accept();
}

bool MDI::eventFilter(QObject* watched, QEvent* event)
{
    // Emitted at each mouse release on the toolbar while it is enabled; a run lock stops the
    // count.
    if (watched == toolbar_ && event->type() == QEvent::MouseButtonRelease && toolbar_->isEnabled())
        emit toolbarClicked();
    return QMainWindow::eventFilter(watched, event);
}

// ---- what it shows --------------------------------------------------------------------

void MDI::setModeChecks(bool emc)
{
    normalEntry_->setChecked(!emc);
    emcEntry_->setChecked(emc);
}

void MDI::setToolboxEnabled(bool on)
{
    toolboxButton_->setEnabled(on);
}

void MDI::setToolboxVisible(bool on)
{
    toolboxAction_->setVisible(on);
}

void MDI::setLevelMeterEntryEnabled(bool on)
{
    levelMeterEntry_->setEnabled(on);
}

void MDI::setLevelMeterChecked(bool on)
{
    levelMeterEntry_->setChecked(on);
}

void MDI::setRunLocked(bool locked)
{
    // The run lock covers the toolbar and all four top menus at once.
    toolbar_->setEnabled(!locked);
    for (QMenu* m : {helpMenu_, dataMenu_, settingsMenu_, modeMenu_})
        m->menuAction()->setEnabled(!locked);
}

void MDI::setNormalModeControlsEnabled(bool on)
{
    // The controls usable only in normal mode: Save and Load Settings in the menus, and Auto,
    // Read, Set/Read and Erase on the toolbar.
    for (QAction* a : {saveEntry_, loadSettingsEntry_})
        a->setEnabled(on);
    for (QWidget* w : std::initializer_list<QWidget*>{autoBox_, readButton_, setReadButton_, eraseButton_})
        w->setEnabled(on);
}

void MDI::setAutoChecked(bool on)
{
    autoBox_->setChecked(on);
}

bool MDI::autoChecked() const
{
    return autoBox_->isChecked();
}

void MDI::setRemoteChecked(bool on)
{
    // Ticks the box without emitting remoteToggled.
    SetQuietly(remoteBox_, on);
}

bool MDI::remoteChecked() const
{
    return remoteBox_->isChecked();
}

void MDI::setSaveMeasurementEnabled(bool on)
{
    saveMeasurementEntry_->setEnabled(on);
}

void MDI::showChildWindow(QWidget* w)
{
    QMdiSubWindow* sub = area_->addSubWindow(w);
    // Closing the child window deletes its frame, and with it the widget inside.
    sub->setAttribute(Qt::WA_DeleteOnClose);
}

// ---- timers ----------------------------------------------------------------------------

void MDI::startTimers()
{
    mainLoopTimer_->start();
    keyPollTimer_->start();
    // The key poll period starts with the poll timer; setKeyPollEnabled measures from it.
    keyPollPeriod_.start();
}

void MDI::stopTimers()
{
    mainLoopTimer_->stop();
    runStepTimer_->stop();
    keyPollTimer_->stop();
}

void MDI::setRunStepTimerActive(bool on)
{
    if (on)
        runStepTimer_->start();
    else
        runStepTimer_->stop();
}

void MDI::setKeyPollEnabled(bool on)
{
    if (!on) {
        keyPollTimer_->stop();
    } else if (!keyPollTimer_->isActive()) {
        // A resumed poll waits only for the rest of the current period. For example, with an
        // interval of 100 ms and 30 ms gone, the first tick comes after 70 ms. With more than a
        // whole period gone, the clamp gives 0 and the poll ticks at once; without a valid period
        // it waits a whole interval.
        const qint64 since = keyPollPeriod_.isValid() ? keyPollPeriod_.elapsed() : 0;
        keyPollTimer_->start(int(std::clamp<qint64>(KeyPollInterval - since, 0, KeyPollInterval)));
    }
}

void MDI::restartKeyPollPeriod()
{
    // Marks a new period start for the next resume in setKeyPollEnabled.
    keyPollPeriod_.start();
}

void MDI::stopKeyPoll()
{
    keyPollTimer_->stop();
}

void MDI::startKeyPoll()
{
    // Starts with the timer's current interval, which a resume may have shortened until its first
    // tick.
    keyPollTimer_->start();
}

void MDI::Timer1_Timer()
{
    emit mainLoopTicked();
}

void MDI::Timer2_Timer()
{
    runStepTimer_->stop();
    emit runStepDue();
}

void MDI::Timer4_Timer()
{
    // A resumed poll may have been started for the rest of its period.
    if (keyPollTimer_->interval() != KeyPollInterval)
        keyPollTimer_->setInterval(KeyPollInterval);
    emit keyPollDue();
}
