#pragma once
// What the logic of every subsystem needs of the windows. The logic
// (src/<folder>) links no window: the windows sit above it, in the ui library
// of each folder (src/<folder>/ui) and in mainwin, and fill these in when the
// main window starts or when they are connected. Each hook may be empty; the
// caller checks it, so the logic and its tests run without a window.
#include <QString>
#include <cstdint>
#include <functional>

class QDateTime;
class QWidget;
namespace testdefs {
struct EmcTestShow;
struct ConfigurationShow;
}

struct WindowPlacement {
    int state = 0;  // 0 normal, 1 minimised, 2 maximised
    double left = 0, top = 0, width = 0, height = 0;  // twips
};

struct UiHooks {
    std::function<void(const QString&)> setMainCaption;
    std::function<QString()> mainCaption;
    std::function<void(bool)> setAutoChecked;   // toolbar "Auto", runs its click handler
    std::function<void(bool)> setRemoteChecked; // toolbar "RM"
    std::function<void()> bindDataControls;
    // Another file became the definitions database while the program ran,
    // or a record was not found as a window showed it: every window shows
    // the definitions anew from the file.
    std::function<void()> definitionsReplaced;
    std::function<bool(WindowPlacement*)> grafikPlacement;     // false when not loaded
    std::function<bool(WindowPlacement*)> levelmeterPlacement; // false when not loaded
    std::function<void(bool)> enableTimer4;
    // Shows a child window inside the main window's area.
    std::function<void(QWidget*)> showChildWindow;
    // Creates the measurement window when it was closed: whatever uses the
    // window brings it back, set up for the current mode.
    std::function<void()> loadChartWindow;
    // Neighbours that lower layers call but must not link: the printed
    // report, and the "AutoStore" window's display of the stored file name.
    std::function<void()> printReport;
    std::function<void(const QString&)> autostoreFileStored;
    // A store that failed: the line the window shows until a store works.
    std::function<void(const QString&)> autostoreStoreFailed;
    std::function<void(const QDateTime&)> autostoreNextChanged;  // "Next storage:" label
    // `note` or the record it belongs to was replaced (a file loaded, a run
    // started): an open "Notes" window shows `note` again and belongs to
    // the file now shown.
    std::function<void()> notesReplaced;
    // Link: tracking-generator controls of the measurement window (check box,
    // unit label, level entry), enabled for a model with a tracking generator.
    std::function<void(bool)> setTrackingControlsEnabled;
    std::function<void(bool)> setToolboxVisible;  // toolbar button "Toolbox"
    // The transmission monitor "Transmission": the serial routines hand it
    // every character sent and received while it is switched on.
    std::function<void(bool sent, bool received)> monitorClear;
    std::function<void(uint8_t)> monitorSent;
    std::function<void(uint8_t)> monitorReceived;
    // The port search found the analyzer: an open port dialog closes.
    std::function<void()> closePortDialog;
    std::function<void(bool)> setUncalVisible;    // "UNCAL" indicator of the measurement window
    // The settings panels of the measurement window, shown from the shared state.
    std::function<void()> refreshTrackingPanel;
    std::function<void()> refreshDetectorPanel;
    std::function<void()> refreshMeasurePanel;
    // Called at the end of every chart redraw: an open print preview follows
    // the chart, an open level meter follows cursor A.
    std::function<void()> previewReport;
    std::function<void()> drawLevelMeter;
    // The mode switches of the main window (user interface of normal or EMC
    // mode, traces cleared). Loading a measurement file and closing a
    // setting-set dialog with a pending switch call them.
    std::function<void()> switchToNormalMode;
    std::function<void()> switchToEmcMode;
    // EMC test engine. Timer2 is the one-shot step timer of a stepped run.
    std::function<void(bool)> enableTimer2;
    // The run lock: true puts the windows into the running state (only
    // "Stop" enabled; toolbar, the menus "?", "&Data", "&Settings", "&Mode",
    // the test, unit and equipment frames, the view frame and "Zoom On"
    // disabled), false back into the idle state. Called after emcRunning
    // has been changed; calling it twice with the same value changes nothing.
    std::function<void(bool)> lockUi;
    // "Stop" enables "Start" again at once, while the run ends at its next check.
    std::function<void(bool)> setEmcStartEnabled;
    // Progress texts of the EMC panel (emcLabel1: frequency, emcLabel3:
    // sweeps or seconds left), shown and repainted at once.
    std::function<void(const QString&)> setEmcLabel1;
    std::function<void(const QString&)> setEmcLabel3;
    // Caption of the measurement window (the time estimate of a stepped run).
    std::function<void(const QString&)> setGrafikCaption;
    // "CA -> PK" of the measurement window.
    std::function<void(bool)> setCursorToPeakEnabled;
    // The EMC test tab and view panel shown from the shared state after a test
    // was loaded: the chooser's text (testName), the step width in kHz and the
    // sweeps per step (EmcState()), the ambient options and "Sweep"; with
    // detectors also "Peak", "QPeak" and "Average" (viewmaxhold, viewqpeak,
    // viewaverage).
    std::function<void(bool detectors)> showEmcTest;
    // The EMC test engine's loader of the selected test, which the EMC test
    // definitions call after a test is chosen and when their dialogs close.
    std::function<void()> loadEmcTest;
    // The EMC test tab takes the test named testName as the test it shows and
    // edits (after a result file named the test it was measured with).
    std::function<void()> selectEmcTest;
    // The EMC test tab and the workplace configuration tab show what the
    // definition procedures computed; nothing while the tab was never built.
    std::function<void(const testdefs::EmcTestShow&)> showEmcTestTab;
    std::function<void(const testdefs::ConfigurationShow&)> showConfigurationTab;
};

UiHooks& Hooks();
// Calls a hook without arguments when it is filled in.
void CallHook(const std::function<void()>& hook);
