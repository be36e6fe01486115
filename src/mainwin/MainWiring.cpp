#include "MainWiring.h"

#include "AboutWindow.h"
#include "ColorDefinition.h"
#include "ExternalLinks.h"
#include "FormRefs.h"
#include "Grafik.h"
#include "GrafikWiring.h"
#include "MDI.h"
#include "MeasureControls.h"
#include "ModeSwitch.h"
#include "Panels.h"
#include "core/BusyFlag.h"
#include "core/DefinitionsDb.h"
#include "core/Hooks.h"
#include "core/SettingsFile.h"
#include "core/Startup.h"
#include "core/State.h"
#include "display/ChartView.h"
#include "display/Display.h"
#include "display/LevelMeter.h"
#include "display/ui/LevelMeterWindow.h"
#include "emc/EmcEngine.h"
#include "files/LoadMeasurement.h"
#include "files/MeasurementFile.h"
#include "files/SaveMeasurement.h"
#include "files/ui/AutostoreWindow.h"
#include "files/ui/SettingSetDialogs.h"
#include "link/Commands.h"
#include "link/Connection.h"
#include "link/Serial.h"
#include "link/Sweeps.h"
#include "link/Trigger.h"
#include "link/ui/Monitor.h"
#include "link/ui/PortDialog.h"
#include "link/ui/Toolbox.h"
#include "platform/Dialogs.h"
#include "platform/HeldInput.h"
#include "platform/ui/PrinterChooser.h"
#include "preview/Preview.h"
#include "preview/ui/Windows.h"
#include "report/PrintJob.h"
#include "report/PrintsAtClose.h"
#include "report/Report.h"

#include <QCoreApplication>
#include <QDateTime>
#include <functional>
#include <memory>

namespace {

const QString MeasurementTitle = QStringLiteral("Select Measurement");

// ---- timers -------------------------------------------------------------------------

// running: a tick of this window is under way.
void Timer1_Timer(MDI* m, bool& running)
{
    // The sweep read lets window events run, so a tick can arrive while an
    // earlier one still works: that tick is skipped.
    if (running)
        return;
    // Inside another exchange (a read of "Read", the trigger wait, a run) the
    // tick neither reads nor stores the traces that exchange is still
    // reading, nor asks anything; a requested redraw is made.
    if (!LinkAvailable()) {
        if (G.ui.redrawRequest == 1) {
            DrawDisplay();
            G.ui.redrawRequest = 0;
        }
        return;
    }
    running = true;
    // EMC mode keeps "Auto" checked (greyed) for the return to normal mode,
    // but reads nothing: a read would switch the analyzer to memory B and
    // overwrite the sweep trace, and a running test owns the analyzer.
    if (G.acq.autoRead == 1 && G.ui.emcRunning == 0 && G.modeState.mode == 0)
        ReadSweeps();
    // The window closed from the events the read let run: the program ends,
    // and a series has nothing more to store or tell.
    if (m->unloaded()) {
        running = false;
        return;
    }
    // A run's traces (a stepped run's block is under way between ticks) are
    // no measurement of "Auto" to store.
    auto& a = G.autostore;
    if (a.autostoreOn == 1 && G.acq.autoRead == 1 && G.ui.emcRunning == 0 &&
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
    running = false;
}

void Timer2_Timer()
{
    G.ui.redrawRequest = 0;
    RunNextStep();
}

void Timer4_Timer(MDI* m)
{
    // Inside an exchange the poll stays due and runs once the line is free.
    if (!LinkAvailable())
        return;
    m->restartKeyPollPeriod();
    // A port gone since the last exchange (the adapter pulled while the
    // line was idle) is let go with its one report.
    if (!CheckLinkPort())
        return;
    if (!LinkPortOpen())
        return;
    if (G.ui.emcRunning != 0) {
        // Keys pressed while a test runs have no effect, whenever they came.
        TakeKeyInput();
        return;
    }
    // What an exchange that failed may still send is no key of the analyzer's.
    if (!LineSettled()) {
        SettleLineWhenQuiet();
        return;
    }
    if (InBufferCount() == 0 && !KeyInputWaiting())
        return;
    m->stopKeyPoll();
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
    if (text.contains(QLatin1String("LO")))
        GoOfflineInLocalMode();
    m->startKeyPoll();
}

std::function<void()>& ProgramEnd()
{
    static std::function<void()> end;
    return end;
}

// What the close does once the line is free: a stepped run (which goes on
// on its timer) ends as a Stop ends it, and the program shuts down. The
// analyzer is not told: it stays as it was (remote, unless "E&xit" has
// returned it to local operation before it closed the window).
void EndProgram()
{
    // What was held when the window closed (a tick of "Auto" or "RM", an
    // entry chosen through the accessibility interface) would act on a
    // program that has ended: connect the analyzer again, open a dialog.
    DropHeldInput();
    if (G.ui.emcRunning != 0) {
        G.emcRun.stopRequest = 1;
        RunNextStep();
    }
    // Reports the print system has not answered for are told before they are left.
    AwaitPrintsAtClose();
    RunShutdown();
    if (ProgramEnd())
        ProgramEnd()();
}

// The unload handler: runs whenever the window closes, never cancels the
// close. Closing acts at once: what the line is doing ends (attempts and a
// read between two of them, a run as a Stop ends it, the trigger wait at
// its next poll), and once the line is free the program ends; nothing more
// is sent to the analyzer.
void MDIForm_Unload(MDI* m)
{
    m->stopTimers();
    G.ui.windowClosing = 1;
    if (!LineFree()) {
        G.ui.lineWorkEnded = 1;
        G.trigger.triggerActive = 0;
        if (G.ui.emcRunning != 0)
            G.emcRun.stopRequest = 1;
    }
    // A print the user waits for says what became of its report first.
    AfterExchange(m, [] { EndAfterUserPrint([] { EndProgram(); }); });
}

// ---- toolbar --------------------------------------------------------------------------

// A connection "Auto" has started: unticking "Auto" ends it.
bool connectingForAuto = false;

// "Auto" acts at once: unticked, the attempts of a read end between two of
// them. Ticked while an exchange has the line, it connects once the line is
// free, in its turn after what the user did before.
void ckauto_Click(MDI* m)
{
    if (!m->autoChecked()) {
        G.acq.autoRead = 0;
        if (connectingForAuto)
            G.ui.lineWorkEnded = 1;
        return;
    }
    if (G.trigger.triggerActive == 1) {
        G.acq.autoRead = 0;
        m->setAutoChecked(false);
        return;
    }
    TakeInTurn(m, [m] {
        if (!m->autoChecked())
            return;
        if (G.link.linkOnline == 0) {
            connectingForAuto = true;
            ConnectAnalyzer();
            connectingForAuto = false;
        }
        // A failed connection has unchecked the box again through the failure report.
        if (!m->autoChecked())
            return;
        G.acq.autoRead = 1;
    });
}

void ckrm_MouseUp(MDI* m)
{
    if (m->remoteChecked())
        ConnectAnalyzer();
    // A connection "RM" cut short never took the analyzer into remote
    // operation: there is nothing to return.
    else if (G.link.linkOnline == 1)
        DisconnectAnalyzer();
}

// "RM" acts at once: unticked, what the line is doing ends (the attempts of
// a read, a read between two traces, the trigger wait, which is disarmed);
// then, once the line is free and in its turn after what the user did
// before, the analyzer goes back to local operation (or, ticked, is connected).
void ckrm_Toggled(MDI* m)
{
    if (!m->remoteChecked() && !LineFree()) {
        G.ui.lineWorkEnded = 1;
        if (TriggerMeasurementRunning())
            G.trigger.triggerActive = 0;
    }
    // "Auto" cannot read through the connection "RM" has just cut short;
    // shown at once, so that a tick the user gives "Auto" after this stays.
    if (!m->remoteChecked() && connectingForAuto && m->autoChecked())
        m->setAutoChecked(false);
    // The trigger wait holds no input, but the analyzer is told only once
    // the wait has let the line go.
    if (LineWaitsWithoutEnd()) {
        AfterExchange(m, [m] { ckrm_MouseUp(m); });
        return;
    }
    TakeInTurn(m, [m] { ckrm_MouseUp(m); });
}

void Command1_Click()
{
    OpenPrinterSettings();
}

void Command2_Click()
{
    // The toolbar's commands show their result in the measurement window,
    // which comes back when it was closed.
    grafik();
    if (G.link.linkOnline == 0)
        ConnectAnalyzer();
    QueryAllSettings();
    ReadSweeps();
}

void Command3_Click()
{
    grafik();
    if (G.link.linkOnline == 0)
        ConnectAnalyzer();
    SendAllSettings();
    QueryAllSettings();
    ReadSweeps();
}

void Command4_Click()
{
    grafik();
    EraseTraces();
}

void Command5_Click()
{
    OpenNotes();
}

void Command6_Click(MDI* m)
{
    G.acq.autoRead = 0;
    m->setAutoChecked(false);
    ShowToolbox();
}

void Command7_Click(MDI* m)
{
    grafik();
    if (G.modeState.mode == 0) {
        if (G.link.linkOnline == 0)
            ConnectAnalyzer();
        QueryAllSettings();
        ReadSweeps();
        m->setSaveMeasurementEnabled(true);
    } else if (G.ui.emcRunning == 0) {
        G.ui.redrawRequest = 1;
    }
}

void Picture1_Click()
{
    ServiceClick();
}

// ---- menus ------------------------------------------------------------------------------

// Entries that change what the trigger measurement works with (the
// port, the mode and its view, the database): while it waits they are
// refused with the reason, never dropped without a word.
bool RefusedWhileTriggerWaits()
{
    return LineWaitsWithoutEnd() && !LinkUsable();
}

void mnulsettings_Click()
{
    ShowLoadSettingsDialog();
}

void mnulmeasure_Click(MDI* m)
{
    // The file is shown with the analyzer back in local operation: while the
    // trigger waits that cannot be, and the user is told before choosing.
    if (m->remoteChecked() && LineWaitsWithoutEnd() && !LinkUsable())
        return;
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
        TellJournalsSetAside();
        dialogs().message(MeasurementTitle, problem);
        return;
    }
    SetBusy();
    if (m->remoteChecked())
        DisconnectAnalyzer();
    if (LoadMeasurementFileAt(*chosen)) {
        m->setWindowTitle(Caption::Program + QStringLiteral("   File: ") + G.paths.measFilePath);
        m->setSaveMeasurementEnabled(false);
        G.ui.redrawRequest = 1;
    }
    ClearBusy();
}

void mnussettings_Click()
{
    ShowSaveSettingsDialog();
}

void mnusmeasurement_Click()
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
    // The file replaced may have had a journal beside it that was not its own.
    TellJournalsSetAside();
    if (!saved)
        dialogs().message(MeasurementTitle,
                          SaveFailureText(QStringLiteral("The measurement could not be saved:"), *chosen, saved),
                          MsgButtons::Ok, MsgIcon::Warning);
}

void mnuprint_Click()
{
    OpenPrinterSettings();
}

void mnuprsetup_Click()
{
    ChooseReportPrinter();
}

void mnuseldata_Click()
{
    if (RefusedWhileTriggerWaits())
        return;
    UnloadGrafik();
    SelectDatabase();
    SetupModeUi();
}

void mnuBeenden_Click(MDI* m)
{
    // Chosen while the trigger waits: the wait ends as "Stop" ends it (the
    // trigger switched off), then the analyzer goes back to local operation
    // and the program ends.
    if (LineWaitsWithoutEnd()) {
        G.trigger.triggerActive = 0;
        AfterExchange(m, [m] { mnuBeenden_Click(m); });
        return;
    }
    if (G.link.linkOnline == 1)
        DisconnectAnalyzer();
    m->close();
}

void mnuconf_Click(MDI* m)
{
    if (RefusedWhileTriggerWaits())
        return;
    // Chosen while a procedure shows the hourglass (what the user does during
    // an exchange is held and comes after it, so this is one that waits on
    // something else): the port cannot change under it, and the user is told.
    if (G.ui.busy == 1) {
        dialogs().notify(QStringLiteral("Configuration"),
                         QStringLiteral("The program is busy with the analyzer: choose \"Configuration\" again "
                                        "once the hourglass has gone."));
        return;
    }
    ShowPortDialog(m);
}

void mnucolor_Click()
{
    ShowColorDefinition();
}

// The entry is a check item: its mark (set before this runs) tells which way to go.
void mnulevelmeter_Click(bool checked)
{
    if (!checked) {
        UnloadLevelMeter();
    } else {
        ShowLevelMeter();
    }
}

void mnunormal_Click(MDI* m)
{
    // The mode's window comes back even when the mode stays.
    grafik();
    // The "Normal"/"EMC" check marks show the mode, whatever a click did to them.
    m->setModeChecks(G.modeState.mode != 0);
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

void mnuemc_Click(MDI* m)
{
    if (RefusedWhileTriggerWaits()) {
        m->setModeChecks(G.modeState.mode != 0);
        return;
    }
    grafik();
    m->setModeChecks(G.modeState.mode != 0);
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

void mnuautostore_Click()
{
    if (RefusedWhileTriggerWaits())
        return;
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

void mnuhlp_deu_Click()
{
    OpenManual(manual::German);
}

void mnuhlp_eng_Click()
{
    OpenManual(manual::English);
}

void mnuabout_Click()
{
    ShowAboutWindow();
}

// ---- hooks ------------------------------------------------------------------------------

// What the logic asks of the windows.
void InstallHooks(MDI* m)
{
    UiHooks& h = Hooks();
    h.setToolboxVisible = [m](bool on) { m->setToolboxVisible(on); };
    h.setMainCaption = [m](const QString& c) { m->setWindowTitle(c); };
    h.mainCaption = [m] { return m->windowTitle(); };
    h.setAutoChecked = [m](bool on) { m->setAutoChecked(on); };
    h.setRemoteChecked = [m](bool on) { m->setRemoteChecked(on); };
    InstallMonitorHooks();
    // Every transaction pauses the key-message poll.
    h.enableTimer4 = [m](bool on) { m->setKeyPollEnabled(on); };
    h.showChildWindow = [m](QWidget* w) { m->showChildWindow(w); };
    h.loadChartWindow = [m] {
        if (!m->unloaded())
            grafik();
    };
    h.setUncalVisible = [](bool on) {
        if (ChartView* v = CurrentChartView())
            v->setUncalVisible(on);
    };
    h.enableTimer2 = [m](bool on) { m->setRunStepTimerActive(on); };
    h.lockUi = [m](bool locked) {
        m->setRunLocked(locked);
        if (Grafik* g = Forms().grafik)
            g->setRunLocked(locked);
        // A series of "Auto" has nothing to do in a run, and its file dialog
        // would open inside the run's wait for the analyzer.
        if (QWidget* a = autost())
            a->setEnabled(!locked);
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
        GrafikPlacement(g, p);
        return true;
    };
}

}  // namespace

void WhenProgramEnds(std::function<void()> end)
{
    ProgramEnd() = std::move(end);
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

void ConnectMainWindow(MDI* m)
{
    Forms().mdi = m;
    SetDialogParent(m, RunPrinterChooser);
    QObject::connect(m, &MDI::destroying, m, [] {
        Hooks() = UiHooks{};
        SetDialogParent(nullptr, RunPrinterChooser);
        RemoveInputGate();
    });
    // What the user does while the line is in an exchange acts once the line
    // is free, in order (platform/HeldInput.h).
    InstallInputGate(QCoreApplication::instance(), [] { return LineInExchange(); }, [] { return LineFree(); },
                     [] { NewLineWork(); });
    QObject::connect(m, &MDI::unloading, m, [m] { MDIForm_Unload(m); });

    QObject::connect(m, &MDI::printClicked, m, [] { Command1_Click(); });
    QObject::connect(m, &MDI::readClicked, m, [] { Command2_Click(); });
    QObject::connect(m, &MDI::setReadClicked, m, [] { Command3_Click(); });
    QObject::connect(m, &MDI::eraseClicked, m, [] { Command4_Click(); });
    QObject::connect(m, &MDI::notesClicked, m, [] { Command5_Click(); });
    QObject::connect(m, &MDI::toolboxClicked, m, [m] { Command6_Click(m); });
    QObject::connect(m, &MDI::refreshClicked, m, [m] { Command7_Click(m); });
    QObject::connect(m, &MDI::autoToggled, m, [m] { ckauto_Click(m); });
    QObject::connect(m, &MDI::remoteToggled, m, [m] { ckrm_Toggled(m); });
    QObject::connect(m, &MDI::toolbarClicked, m, [] { Picture1_Click(); });

    QObject::connect(m, &MDI::loadSettingsChosen, m, [] { mnulsettings_Click(); });
    QObject::connect(m, &MDI::loadMeasurementChosen, m, [m] { mnulmeasure_Click(m); });
    QObject::connect(m, &MDI::saveSettingsChosen, m, [] { mnussettings_Click(); });
    QObject::connect(m, &MDI::saveMeasurementChosen, m, [] { mnusmeasurement_Click(); });
    QObject::connect(m, &MDI::printChosen, m, [] { mnuprint_Click(); });
    QObject::connect(m, &MDI::printerSetupChosen, m, [] { mnuprsetup_Click(); });
    QObject::connect(m, &MDI::databaseChosen, m, [] { mnuseldata_Click(); });
    QObject::connect(m, &MDI::exitChosen, m, [m] { mnuBeenden_Click(m); });
    QObject::connect(m, &MDI::configurationChosen, m, [m] { mnuconf_Click(m); });
    QObject::connect(m, &MDI::colorsChosen, m, [] { mnucolor_Click(); });
    QObject::connect(m, &MDI::levelMeterToggled, m, [](bool checked) { mnulevelmeter_Click(checked); });
    QObject::connect(m, &MDI::normalModeChosen, m, [m] { mnunormal_Click(m); });
    QObject::connect(m, &MDI::emcModeChosen, m, [m] { mnuemc_Click(m); });
    QObject::connect(m, &MDI::autostoreChosen, m, [] { mnuautostore_Click(); });
    QObject::connect(m, &MDI::germanManualChosen, m, [] { mnuhlp_deu_Click(); });
    QObject::connect(m, &MDI::englishManualChosen, m, [] { mnuhlp_eng_Click(); });
    QObject::connect(m, &MDI::aboutChosen, m, [] { mnuabout_Click(); });

    auto tickRunning = std::make_shared<bool>(false);
    QObject::connect(m, &MDI::mainLoopTicked, m, [m, tickRunning] { Timer1_Timer(m, *tickRunning); });
    QObject::connect(m, &MDI::runStepDue, m, [] { Timer2_Timer(); });
    QObject::connect(m, &MDI::keyPollDue, m, [m] { Timer4_Timer(m); });

    InstallHooks(m);
}

bool MDIForm_Load(MDI* m)
{
    if (!CheckDatabaseRuntime() || !CheckProgramFolder())
        return false;
    ProvideDefaultDatabase();
    InitSharedState();
    RemoveLeftoverTemporaryFiles();
    m->setWindowTitle(Caption::Program + Caption::Offline);
    LoadDefaultSettings();
    OpenDefinitionsDatabase();
    OpenSerialPortAtStartup();
    LookForPrinters();
    SetupModeUi();
    EraseTraces();
    G.ui.redrawRequest = 1;
    m->startTimers();
    return true;
}
