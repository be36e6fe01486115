// The main window's menus: their tree and enabled states per mode, saving
// and loading measurements through them, the mode questions, the colour
// definition, the manuals and the about window.
#include "MenuPresses.h"
#include "HelperProcess.h"
#include "LockedElsewhere.h"
#include "OfflineMainWindow.h"
#include "PickItem.h"
#include "PipeAtName.h"
#include "TestHome.h"
#include "core/Hooks.h"
#include "files/MeasurementFile.h"
#include "files/SaveMeasurement.h"
#include "core/Startup.h"
#include "core/State.h"
#include "platform/Twips.h"
#include "core/SettingsFile.h"
#include "display/ui/LevelMeterWindow.h"
#include "files/ui/SettingSetDialogs.h"
#include "mainwin/AboutWindow.h"
#include "mainwin/ColorDefinition.h"
#include "mainwin/ExternalLinks.h"
#include "mainwin/FormRefs.h"
#include "mainwin/Grafik.h"
#include "GrafikControls.h"
#include "mainwin/MDI.h"
#include "mainwin/MainWiring.h"
#include "MainWindowControls.h"
#include "mainwin/ModeSwitch.h"
#include "link/ui/PortDialog.h"
#include "mainwin/Panels.h"
#include "core/ChildWindow.h"
#include "core/DefinitionsDb.h"
#include "testdefs/ui/DefinitionDialogs.h"
#include "testdefs/ui/EmcTestTab.h"
#include "tables/ui/CurveEditors.h"
#include "core/DefinitionsDb.h"
#include <cmath>
#include <functional>

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QSqlQuery>
#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <map>
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The carriage-return character. The expected dialog texts below put it between a message's parts,
// for example the text, then CR twice, then the path.
const QChar CR(13);

// Every entry as "path" plus " off" when disabled and " [x]" when checked;
// separators are "-".
void walk(const QList<QAction*>& actions, const QString& prefix, QStringList* out)
{
    // Walks depth first: each entry is written before the entries of its own submenu. Captions
    // keep their '&', so the lines read "&Data", "&Data/&Load", "&Data/&Load/&Settings", and so
    // on.
    for (QAction* a : actions) {
        const QString path = prefix + (a->isSeparator() ? QStringLiteral("-") : a->text());
        // The suffixes always come in this order. A disabled, checked entry would read "<path> off
        // [x]", never "<path> [x] off".
        out->append(path + (a->isEnabled() ? QString() : QStringLiteral(" off")) +
                    (a->isChecked() ? QStringLiteral(" [x]") : QString()));
        // Only entries with a submenu recurse, with "/" added to the prefix. A separator's line
        // ends in "-" and has nothing under it.
        if (a->menu())
            walk(a->menu()->actions(), path + QLatin1Char('/'), out);
    }
}

// Helpers over the fixture's main window, mdi, for the menu tests below.
class Menus : public OfflineMainWindowTest {
protected:
    // Delivers the deletions posted with deleteLater. A window closed just before is then really
    // gone, so QPointers and form lookups read null in the checks that follow.
    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    // Finds the action by object name anywhere under the main window, not only in one menu.
    QAction* action(const char* name) { return Control<QAction>(mdi.get(), QLatin1String(name)); }
    // One string per entry of the menu bar, its top-level menus first in bar order, each followed
    // by its items as walk writes them.
    QStringList tree()
    {
        QStringList t;
        walk(mdi->menuBar()->actions(), QString(), &t);
        return t;
    }
    // Looks at the widget each MDI frame holds, not at the frame, since the object names belong to
    // the child windows.
    bool childOpen(const char* name)
    {
        // Covers every frame of "mdiArea", whether visible or not.
        for (QMdiSubWindow* s : Control<QMdiArea>(mdi.get(), "mdiArea")->subWindowList())
            if (s->widget() && s->widget()->objectName() == QLatin1String(name))
                return true;
        // No frame holds a widget of that name.
        return false;
    }

    // 0 sets up normal mode; any other value sets up EMC mode.
    static void SetupModeUiFor(int mode)
    {
        if (mode == 0)
            SwitchToNormalMode();
        else
            SwitchToEmcMode();
    }
};

// The table's three columns are the entry's path, its suffix in normal mode and its suffix in EMC
// mode. Its order is the menu bar's order.
TEST_F(Menus, TreeCaptionsOrderAndEnabledStatesFollowTheMode)
{
    struct Entry {
        const char* path;
        const char* normal;
        const char* emc;
    };
    // In EMC mode, "Load > Settings" and all of "Save" go off. In normal mode, only "View
    // Levelmeter" is off. The check mark moves between "&Normal" and "&EMC".
    const Entry table[] = {
        {"&Data", "", ""},
        {"&Data/&Load", "", ""},
        {"&Data/&Load/&Settings", "", " off"},
        {"&Data/&Load/&Measurements", "", ""},
        {"&Data/&Save", "", " off"},
        {"&Data/&Save/&Settings", "", " off"},
        {"&Data/&Save/&Measurement", "", " off"},
        {"&Data/-", "", ""},
        {"&Data/&Print", "", ""},
        {"&Data/Prin&ter setup", "", ""},
        {"&Data/-", "", ""},
        {"&Data/D&atabase selection", "", ""},
        {"&Data/-", "", ""},
        {"&Data/E&xit", "", ""},
        {"&Settings", "", ""},
        {"&Settings/&Configuration", "", ""},
        {"&Settings/Color &definition", "", ""},
        {"&Settings/&View Levelmeter", " off", ""},
        {"&Mode", "", ""},
        {"&Mode/&Normal", " [x]", ""},
        {"&Mode/&EMC", "", " [x]"},
        {"&Mode/-", "", ""},
        {"&Mode/&Autostore", "", ""},
        {"?", "", ""},
        {"?/&Help", "", ""},
        {"?/-", "", ""},
        {"?/&Handbuch (Deutsch - PDF)", "", ""},
        {"?/&Manual (English - PDF)", "", ""},
        {"?/-", "", ""},
        {"?/&About/Support", "", ""},
    };
    // The expected lists are built by appending each column's suffix. For example, "&Data/&Save"
    // plus " off" gives the EMC line "&Data/&Save off".
    QStringList normal, emc;
    for (const Entry& e : table) {
        normal << QLatin1String(e.path) + QLatin1String(e.normal);
        emc << QLatin1String(e.path) + QLatin1String(e.emc);
    }
    // The window starts in normal mode.
    EXPECT_EQ(tree(), normal);
    SwitchToEmcMode();
    EXPECT_EQ(tree(), emc);
    // Switching back proves the states are set again on each switch, not only once at startup.
    SwitchToNormalMode();
    EXPECT_EQ(tree(), normal);

    // The open dialog offers the filter of the mode first.
    EXPECT_EQ(MeasurementOpenSpec(0).filter, QStringLiteral("Measurement (*.MES);;EMC (*.emc)"));
    // The two filters swap places for mode 1, so the file dialog offers EMC files first. The save
    // dialog's default suffix stays "MES".
    EXPECT_EQ(MeasurementOpenSpec(1).filter, QStringLiteral("EMC (*.emc);;Measurement (*.MES)"));
    EXPECT_EQ(MeasurementSaveSpec().defaultSuffix, QStringLiteral("MES"));
}

TEST_F(Menus, RunLockDisablesToolbarMenusAndTestFramesAndIsIdempotent)
{
    // The lock is checked in EMC mode, where the measurement window has emcCommand1 and
    // emcCommand2.
    SwitchToEmcMode();
    Grafik* g = Forms().grafik;
    ASSERT_TRUE(g);
    ASSERT_TRUE(Hooks().lockUi);
    // Builds one digit per control, 1 for enabled. There are four digits for the top-level menus,
    // then eight for the toolbar and seven controls of the measurement window, so the string has
    // twelve digits in all.
    const auto state = [&] {
        QString s;
        for (QAction* a : mdi->menuBar()->actions())
            s += a->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        for (QWidget* w : std::initializer_list<QWidget*>{MainToolbar(mdi.get()), Control<QPushButton>(g, "emcCommand1"), Control<QPushButton>(g, "emcCommand2"),
                                                          Control<QFrame>(g, "fSetunit"), Control<QFrame>(g, "fTest"), Control<QFrame>(g, "fEquip"), Control<QFrame>(g, "Frame1"), Control<QCheckBox>(g, "Check6")})
            s += w->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    };
    // Taken before any lock, so the unlocked state can be compared with the startup state.
    const QString idle = state();
    // The lock is applied twice. Both passes must give the same digits, so a second lock changes
    // nothing.
    for (int i = 0; i < 2; ++i) {
        Hooks().lockUi(true);
        // Everything is off except the third control of the second group, emcCommand2. It is the
        // one control the lock turns on.
        EXPECT_EQ(state(), QStringLiteral("0000" "00100000"));
    }
    for (int i = 0; i < 2; ++i) {
        Hooks().lockUi(false);
        // The unlock gives the mirror image. emcCommand2 goes off and all the rest come back on.
        EXPECT_EQ(state(), QStringLiteral("1111" "11011111"));
    }
    // After the unlock, the state is the one the window had at startup.
    EXPECT_EQ(idle, state());

    // The step timer of a stepped run is the main window's Timer2.
    ASSERT_TRUE(Hooks().enableTimer2);
    // The hook starts and stops the main window's Timer2 directly; the checks read isActive.
    Hooks().enableTimer2(true);
    EXPECT_TRUE(Control<QTimer>(mdi.get(), "Timer2")->isActive());
    Hooks().enableTimer2(false);
    EXPECT_FALSE(Control<QTimer>(mdi.get(), "Timer2")->isActive());
}

TEST_F(Menus, SavedMeasurementLoadsBackThroughTheMenus)
{
    // An older file with other contents sits at the chosen name, so the save has to replace it
    // rather than write a new file.
    const QString path = home.file(QStringLiteral("run1.mes"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older file of that name");
    old.close();

    // Three points, 100 to 300, with a centre of 200 and a span of 200. These are the values the
    // load must bring back.
    G.traces.pointCount = 3;
    G.scale.startfreq = 100;
    G.scale.stopfreq = 300;
    G.traces.sampleTrace[1] = -100;  // -40 dBm
    G.traces.sampleTrace[2] = -50;
    G.traces.sampleTrace[3] = -75;
    G.analyzer.centerfreq = 200;
    G.analyzer.span = 200;
    G.view.viewmaxhold = 1;

    // The scripted file dialog answers the save with this path.
    home.dialogs().fileAnswers = {path};
    action("mnusmeasurement")->trigger();
    EXPECT_TRUE(home.dialogs().messages().isEmpty()) << home.dialogs().messages().join('\n').toStdString();
    EXPECT_EQ(G.paths.measFilePath, path);
    // The filter keeps every name that contains "run1.mes", hidden ones included. A journal or
    // temporary file such as "run1.mes-journal" would show up here as a second entry.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("run1.mes")),
              QStringList{QStringLiteral("run1.mes")})
        << "the file replaced the older one, no temporary file is left";
    // The busy flag is back at 0 after the save.
    EXPECT_EQ(G.ui.busy, 0);

    // Erases the traces and changes the values, so what the load restores can be seen. For
    // example, the centre frequency goes from 555 back to 200.
    EraseTraces();
    G.analyzer.centerfreq = 555;
    G.view.viewmaxhold = 0;
    G.paths.measFilePath.clear();
    home.dialogs().fileAnswers = {path};
    action("mnulmeasure")->trigger();
    EXPECT_TRUE(home.dialogs().messages().isEmpty()) << home.dialogs().messages().join('\n').toStdString();
    // The caption ends with the loaded file's path.
    EXPECT_EQ(mdi->windowTitle(), QStringLiteral("RK720N - V3.00   File: ") + path);
    EXPECT_EQ(G.modeState.mode, 0);
    EXPECT_FLOAT_EQ(G.analyzer.centerfreq, 200);
    EXPECT_EQ(G.view.viewmaxhold, 1);
    EXPECT_EQ(G.traces.pointCount, 3);
    EXPECT_FLOAT_EQ(G.scale.stopfreq, 300);
    // After the load, the display is marked as showing a file and a redraw is requested.
    EXPECT_EQ(G.display.displayFromFile, 1);
    EXPECT_EQ(G.ui.redrawRequest, 1);
    // The loaded file turns the save entry off.
    EXPECT_FALSE(action("mnusmeasurement")->isEnabled()) << "a loaded file is not saved as a live measurement";
    EXPECT_EQ(G.ui.busy, 0);

    // Cancelling either dialog changes nothing.
    const QString caption = mdi->windowTitle();
    action("mnulmeasure")->trigger();
    EXPECT_EQ(mdi->windowTitle(), caption);
    EXPECT_EQ(G.paths.measFilePath, path);
}

// A named pipe at the chosen name (an odd entry of a folder) is no file to
// wait on: a load tells it is no measurement file at once, and a save puts
// the result in its place at once, the journal beside it gone as well. So
// is one at the name of a result's journal: the load tells why it cannot
// read the result, the save replaces the result and the pipe goes.
TEST_F(Menus, APipeAtTheChosenNameIsNotWaitedOn)
{
    // The pipe gives up after this time. A trigger that waited on it would take at least that
    // long.
    constexpr int LimitMs = 5000;  // the pipe is opened from its other end from then on
    const struct {
        const char* name;
        const char* action;
        bool journalBeside;
        bool atJournal;  // the pipe at the journal's name, a result at the chosen one
    } cases[] = {
        {"loaded", "mnulmeasure", false, false},
        {"saved over, a journal beside it", "mnusmeasurement", true, false},
        {"a result loaded, the pipe at its journal's name", "mnulmeasure", false, true},
        {"a result saved over, the pipe at its journal's name", "mnusmeasurement", false, true},
    };
    // Every case uses the same name, "pipe.mes", in the test's home folder.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = home.file(QStringLiteral("pipe.mes"));
        // Removes what an earlier case left at the name and at its journal's name, so each case
        // starts from nothing.
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-journal"));
        // In the journal cases, a real result is saved first. The pipe then stands only at the
        // "-journal" name beside it.
        if (c.atJournal) {
            ASSERT_TRUE(SaveMeasurementFile(path));
        }
        // Puts a 512-byte journal file beside the chosen name. The save over the pipe must remove
        // it as well.
        if (c.journalBeside) {
            QFile journal(path + QStringLiteral("-journal"));
            ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
            journal.write(QByteArray(512, '\x01'));
        }
        // A current path is set, so the refused loads can be shown to keep it.
        G.paths.measFilePath = QStringLiteral("/some/current.mes");
        G.traces.pointCount = 3;
        home.dialogs().clear();
        QElapsedTimer waited;
        {
            // The pipe exists only inside this block; the trigger and the timing happen while it
            // is there.
            PipeAtName pipe(c.atJournal ? path + QStringLiteral("-journal") : path, LimitMs);
            ASSERT_TRUE(pipe.made());
            home.dialogs().fileAnswers = {path};
            waited.start();
            action(c.action)->trigger();
            // The limit is 2500 ms, half of LimitMs. A trigger that blocked until the pipe's other
            // end opened would take longer than that.
            EXPECT_LT(waited.elapsed(), LimitMs / 2) << "the pipe was waited on";
        }
        // Loading a result whose journal name is a pipe: the message names the pipe and says why
        // the file can't be opened. The current path is kept, and the pipe is removed so that the
        // next case is not affected.
        if (c.atJournal && QString::fromLatin1(c.action) == QStringLiteral("mnulmeasure")) {
            EXPECT_EQ(home.dialogs().messages(),
                      QStringList{QStringLiteral("Select Measurement|This measurement file cannot be read:") + CR +
                                  CR + path + CR + CR +
                                  QStringLiteral("\"pipe.mes-journal\" beside it is a named pipe, not a file, and "
                                                 "the database keeps its journal under that name: it can be opened "
                                                 "once that is moved away.")});
            EXPECT_EQ(G.paths.measFilePath, QStringLiteral("/some/current.mes"));
            QFile::remove(path + QStringLiteral("-journal"));
        } else if (c.journalBeside || c.atJournal) {
            EXPECT_EQ(home.dialogs().messages(), QStringList());
            EXPECT_EQ(G.paths.measFilePath, path);
            EXPECT_TRUE(QFileInfo(path).isFile());
            EXPECT_FALSE(QFile::exists(path + QStringLiteral("-journal")));
        } else {
            EXPECT_EQ(home.dialogs().messages(),
                      QStringList{QStringLiteral("Select Measurement|This is not a measurement file:") + CR + CR +
                                  path});
            EXPECT_EQ(G.paths.measFilePath, QStringLiteral("/some/current.mes"));
        }
        // The busy flag is 0 again in every case.
        EXPECT_EQ(G.ui.busy, 0);
    }
}

// A save over a result that was restored (as cp does) beside the journal of
// a writer killed there: the earlier file takes nothing of that journal
// before it is replaced, the journal is set aside, and the user is told.
TEST_F(Menus, ASaveOverAFileBesideAJournalNotItsOwnSetsItAsideAndSaysSo)
{
    const QString path = home.file(QStringLiteral("r.mes"));
    const QString monday = home.file(QStringLiteral("monday.mes"));
    // "monday.mes" gets 2001 points and "r.mes" gets 3. The row count read at the end tells the
    // two apart.
    G.traces.pointCount = 2001;
    ASSERT_TRUE(SaveMeasurementFile(monday));
    G.traces.pointCount = 3;
    ASSERT_TRUE(SaveMeasurementFile(path));
    // A writer that holds r.mes for writing is killed. Per the test's comment, it leaves its
    // journal beside the file.
    HeldExclusively writer(path, HeldExclusively::Way::Writing);
    ASSERT_TRUE(writer.held()) << writer.failure().toStdString();
    ASSERT_TRUE(writer.kill());
    {
        // Copies monday's bytes over r.mes. The journal beside it now belongs to an earlier file,
        // not to what lies there.
        QFile from(monday), to(path);
        ASSERT_TRUE(from.open(QIODevice::ReadOnly));
        ASSERT_TRUE(to.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(to.write(from.readAll()), from.size());
    }
    home.dialogs().clear();
    home.dialogs().fileAnswers = {path};
    // The save runs with 3 points, since pointCount is still 3.
    action("mnusmeasurement")->trigger();
    EXPECT_EQ(home.dialogs().messages(),
              QStringList{QStringLiteral("Select Measurement|A program ended while writing to this name, but the "
                                         "file has been replaced or changed since, so its unfinished changes were "
                                         "not played into it and now lie beside it as \"r.mes-journal.not-this-file\"."
                                         " Put beside the file they were written for, under that file's name "
                                         "followed by \"-journal\", they are played into it when it is next opened.") +
                          CR + CR + path});
    // The journal is renamed with ".not-this-file" added, not deleted and not played in.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-journal")));
    EXPECT_TRUE(QFile::exists(path + QStringLiteral("-journal.not-this-file")));
    MeasurementFileReader r;
    ASSERT_TRUE(r.open(path));
    // Three rows: the save's own 3 points. Neither monday's 2001 points nor any change from the
    // journal are in the file.
    EXPECT_EQ(r.rows().size(), 3u);
}

TEST_F(Menus, FailedSaveIsReportedAndKeepsTheCurrentFile)
{
    G.paths.measFilePath = QStringLiteral("/some/current.mes");
    // The folder doesn't exist, so the save must fail. The message ends with the system's error
    // text.
    const QString target = home.file(QStringLiteral("no-such-folder/x.mes"));
    home.dialogs().fileAnswers = {target};
    action("mnusmeasurement")->trigger();
    EXPECT_EQ(home.dialogs().messages(),
              QStringList{QStringLiteral("Select Measurement|The measurement could not be saved:") + CR + CR + target +
                          CR + CR + QStringLiteral("No such file or directory")});
    // A failed save keeps the current file's path.
    EXPECT_EQ(G.paths.measFilePath, QStringLiteral("/some/current.mes"));
    EXPECT_EQ(G.ui.busy, 0);
}

TEST_F(Menus, RefusedFileLeavesCaptionModeAndRemoteModeAlone)
{
    SwitchToEmcMode();
    // Remote mode and an "Online" caption are set up, so the test can show that the refused load
    // leaves both alone.
    Hooks().setRemoteChecked(true);
    mdi->setWindowTitle(QStringLiteral("RK720N - V3.00       Online"));
    G.paths.measFilePath = QStringLiteral("/some/current.emc");
    const QString broken = home.file(QStringLiteral("broken.emc"));
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Text that isn't a database, so the load refuses the file.
    f.write("not a database at all");
    f.close();

    home.dialogs().fileAnswers = {broken};
    action("mnulmeasure")->trigger();
    EXPECT_EQ(home.dialogs().messages(),
              QStringList{QStringLiteral("Select Measurement|This is not a measurement file:") + CR + CR + broken});
    EXPECT_EQ(mdi->windowTitle(), QStringLiteral("RK720N - V3.00       Online"));
    EXPECT_EQ(G.modeState.mode, 1);
    EXPECT_TRUE(Control<QAction>(mdi.get(), "mnuemc")->isChecked());
    EXPECT_TRUE(Control<QCheckBox>(mdi.get(), "ckrm")->isChecked());
    EXPECT_EQ(G.paths.measFilePath, QStringLiteral("/some/current.emc"));
    // In EMC mode, this entry is off along with its whole menu, whatever the load did.
    EXPECT_FALSE(action("mnusmeasurement")->isEnabled()) << "EMC mode: disabled with its menu";
    EXPECT_EQ(G.ui.busy, 0);
}

TEST_F(Menus, ModeQuestionsSwitchAtOnceOrWhenTheSettingSetDialogCloses)
{
    // The entry of the current mode asks nothing and keeps its check mark.
    action("mnunormal")->trigger();
    // Choosing the mode already set shows no dialog at all.
    EXPECT_TRUE(home.dialogs().shown.empty());
    EXPECT_TRUE(Control<QAction>(mdi.get(), "mnunormal")->isChecked());
    EXPECT_EQ(G.modeState.mode, 0);

    // No: at once.
    home.dialogs().messageAnswers = {MsgResult::No};
    action("mnuemc")->trigger();
    EXPECT_EQ(home.dialogs().messages(),
              QStringList{QStringLiteral("Select EMC-Mode|Do you want to save the settings")});
    EXPECT_EQ(G.modeState.mode, 1);
    EXPECT_TRUE(Control<QAction>(mdi.get(), "mnuemc")->isChecked());
    EXPECT_FALSE(Control<QAction>(mdi.get(), "mnunormal")->isChecked());
    EXPECT_FALSE(saveset());

    // Choosing EMC again, once it is set, asks nothing.
    home.dialogs().clear();
    action("mnuemc")->trigger();
    EXPECT_TRUE(home.dialogs().shown.empty());
    EXPECT_TRUE(Control<QAction>(mdi.get(), "mnuemc")->isChecked());
    EXPECT_EQ(G.modeState.mode, 1);

    // Yes: the load dialog opens, and the switch waits for it to close.
    home.dialogs().messageAnswers = {MsgResult::Yes};
    action("mnunormal")->trigger();
    EXPECT_EQ(home.dialogs().messages(),
              QStringList{QStringLiteral("Select Normal-Mode|Do you want to load the settings")});
    ASSERT_TRUE(loadset());
    // While the dialog is open, the mode, the check marks and the pending mark show the old mode.
    EXPECT_NE(G.ui.modeSwitchPending, 0);
    EXPECT_EQ(G.modeState.mode, 1);
    EXPECT_TRUE(Control<QAction>(mdi.get(), "mnuemc")->isChecked());
    EXPECT_FALSE(Control<QAction>(mdi.get(), "mnunormal")->isChecked());
    // Closes the dialog, then delivers its posted deletion. Only after both does the check expect
    // normal mode, with the pending mark cleared.
    loadset()->close();
    flushDeletes();
    EXPECT_EQ(G.modeState.mode, 0);
    EXPECT_EQ(G.ui.modeSwitchPending, 0);
    EXPECT_TRUE(Control<QAction>(mdi.get(), "mnunormal")->isChecked());
    // "Auto" is enabled in normal mode and disabled in EMC mode, as the reverse switch below
    // checks.
    EXPECT_TRUE(Control<QCheckBox>(mdi.get(), "ckauto")->isEnabled());

    // The way back to EMC mode asks about saving. "Yes" opens the save dialog, and the switch
    // again waits for it to close.
    home.dialogs().messageAnswers = {MsgResult::Yes};
    action("mnuemc")->trigger();
    ASSERT_TRUE(saveset());
    EXPECT_EQ(G.modeState.mode, 0);
    saveset()->close();
    flushDeletes();
    EXPECT_EQ(G.modeState.mode, 1);
    EXPECT_EQ(G.ui.modeSwitchPending, 0);
    EXPECT_FALSE(Control<QCheckBox>(mdi.get(), "ckauto")->isEnabled());
}

TEST_F(Menus, DatabaseSelectionRebuildsTheMeasurementWindowInTheSameMode)
{
    // Runs once for normal mode and once for EMC mode.
    for (int mode : {0, 1}) {
        SetupModeUiFor(mode);
        // A QPointer becomes null when the window it watches is destroyed. The EXPECT_FALSE after
        // the flush shows the old measurement window was destroyed, not reused.
        const QPointer<Grafik> before = Forms().grafik;
        ASSERT_TRUE(before);
        home.dialogs().clear();
        // The scripted answer picks the "default.mdb" database in the test's home folder.
        home.dialogs().fileAnswers = {home.file(QStringLiteral("default.mdb"))};
        action("mnuseldata")->trigger();
        flushDeletes();
        EXPECT_FALSE(before) << mode;
        ASSERT_TRUE(Forms().grafik) << mode;
        EXPECT_EQ(G.modeState.mode, mode);
        // The rebuilt window keeps the mode: the EMC check mark and "Auto" match the mode the loop
        // set.
        EXPECT_EQ(Control<QAction>(mdi.get(), "mnuemc")->isChecked(), mode != 0);
        EXPECT_EQ(Control<QCheckBox>(mdi.get(), "ckauto")->isEnabled(), mode == 0);
    }
}

TEST_F(Menus, AutostoreFromEmcModeSetsUpNormalMode)
{
    SwitchToEmcMode();
    // Autostore from EMC mode switches to normal mode as a whole: the check marks, "Auto", and the
    // level meter entry turned off.
    action("mnuautostore")->trigger();
    EXPECT_EQ(G.modeState.mode, 0);
    EXPECT_TRUE(Control<QAction>(mdi.get(), "mnunormal")->isChecked());
    EXPECT_FALSE(Control<QAction>(mdi.get(), "mnuemc")->isChecked());
    EXPECT_TRUE(Control<QCheckBox>(mdi.get(), "ckauto")->isEnabled()) << "automatic storage needs \"Auto\"";
    EXPECT_FALSE(Control<QAction>(mdi.get(), "mnulevelmeter")->isEnabled());
    EXPECT_EQ(G.view.viewsample, 1);
    EXPECT_EQ(G.ui.redrawRequest, 1);
    // The autostore child window is open.
    EXPECT_TRUE(childOpen("autost"));
}

TEST_F(Menus, AutostoreInNormalModeShowsTheSampleTraceOnly)
{
    SwitchToNormalMode();
    auto& v = G.view;
    // Every view except the sample trace is turned on, and the detector panel is refreshed so that
    // its boxes show that state before autostore.
    v.viewsample = 0;
    v.viewmaxhold = v.viewaverage = v.viewb = v.viewab = 1;
    RefreshDetectorPanel();
    Grafik* g = Forms().grafik;
    ASSERT_TRUE(g);
    ASSERT_TRUE(Control<QCheckBox>(g, "detecCheck3")->isChecked());
    action("mnuautostore")->trigger();
    EXPECT_EQ(G.modeState.mode, 0);
    EXPECT_EQ(v.viewsample, 1);
    // All four of the other views are cleared.
    EXPECT_EQ(v.viewmaxhold + v.viewaverage + v.viewb + v.viewab, 0);
    EXPECT_TRUE(Control<QCheckBox>(g, "detecCheck1")->isChecked());
    EXPECT_FALSE(Control<QCheckBox>(g, "detecCheck2")->isChecked());
    EXPECT_FALSE(Control<QCheckBox>(g, "detecCheck3")->isChecked());
    EXPECT_TRUE(Control<QAction>(mdi.get(), "mnunormal")->isChecked());
    EXPECT_TRUE(childOpen("autost"));
}

TEST_F(Menus, ColourChoiceIsStoredShownAndRedrawsOnlyForTheScreen)
{
    action("mnucolor")->trigger();
    ColorDefinition* w = colordef();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Color-Definition"));
    EXPECT_EQ(Control<QPushButton>(w, "Command4")->text(), QStringLiteral(" Los/Gain color"));
    // Button N and label N go together: the label's window colour is the patch for the colour that
    // button sets.
    const auto patch = [w](int n) {
        return Control<QLabel>(w, QStringLiteral("Label%1").arg(n))->palette().color(QPalette::Window);
    };
    // At the start, the sample patch shows the table's screen colour for the sample.
    EXPECT_EQ(patch(5), ColorFromTable(G.colors.screen(ColorTable::Sample)));

    // Each case gives a button to click, the colour dialog's answer (no answer means cancelled),
    // the index it writes in G.colors.colors, and whether a redraw is expected.
    struct Case {
        int button;
        std::optional<QColor> answer;
        size_t index;
        bool redraw;
    };
    // The rows for buttons 14 and 26 write entries for which no redraw is expected. The row for
    // button 12 is cancelled, so its entry keeps its value.
    const Case cases[] = {
        {5, QColor(1, 2, 3), ColorTable::Sample, true},
        {12, std::nullopt, ColorTable::CursorA, true},   // cancelled
        {14, QColor(0xAA, 0xBB, 0xCC), 25, false},       // printer "Cursor B color", the last entry
        {26, QColor(9, 8, 7), ColorTable::Count + ColorTable::Grid, false},
    };
    for (const Case& c : cases) {
        // Read before the click, so the cancelled case can be checked against its old value.
        const uint32_t before = G.colors.colors[c.index];
        G.ui.redrawRequest = 0;
        home.dialogs().colorAnswers = {c.answer};
        Control<QPushButton>(w, QStringLiteral("Command%1").arg(c.button))->click();
        // The expected table value is the answer converted with ColorToTable, or the value before
        // when the dialog was cancelled.
        const uint32_t expected = c.answer ? ColorToTable(*c.answer) : before;
        EXPECT_EQ(G.colors.colors[c.index], expected) << c.button;
        EXPECT_EQ(patch(c.button), ColorFromTable(expected)) << c.button;
        EXPECT_EQ(G.ui.redrawRequest, c.redraw ? 1 : 0) << c.button;
    }
    // QColor(1, 2, 3) is stored as 0x030201: red in the low byte, blue in the high one. In the
    // same way, (0xAA, 0xBB, 0xCC) becomes 0xCCBBAA at index 25.
    EXPECT_EQ(G.colors.screen(ColorTable::Sample), 0x030201u);
    EXPECT_EQ(G.colors.colors[25], 0xCCBBAAu);

    // Closing applies the colours to the legend and changes nothing else:
    // the traces, the views, the zoom and a loaded file's display stay.
    SwitchToEmcMode();
    const uint8_t mode = G.modeState.mode;
    home.dialogs().colorAnswers = {QColor(0x12, 0x34, 0x56)};
    Control<QPushButton>(w, "Command8")->click();  // "QPeak color", the first patch of the EMC legend
    // Changes the traces, views, zoom and file display just before the close, so the close can be
    // shown to leave each of them as set.
    G.traces.sampleTrace[10] = -77;
    G.view.viewmaxhold = 0;
    G.view.viewqpeak = 1;
    G.scale.zoomOn = -1;
    G.display.displayFromFile = 1;
    w->close();
    flushDeletes();
    EXPECT_FALSE(colordef());
    EXPECT_EQ(G.modeState.mode, mode);
    EXPECT_TRUE(Control<QAction>(mdi.get(), "mnuemc")->isChecked());
    EXPECT_EQ(G.traces.sampleTrace[10], -77);
    EXPECT_EQ(G.view.viewmaxhold, 0);
    EXPECT_EQ(G.view.viewqpeak, 1);
    EXPECT_EQ(G.scale.zoomOn, -1);
    EXPECT_EQ(G.display.displayFromFile, 1);
    // The legend's Label30 takes the new QPeak colour in its style sheet.
    EXPECT_TRUE(Control<QLabel>(grafik(), "Label30")->styleSheet().contains(QStringLiteral("#123456")));
}

TEST_F(Menus, ManualsAndHomepageOpenOnlyThroughTheDesktop)
{
    std::vector<QUrl> opened;
    // Records each URL instead of opening it. The lambda holds a reference to "opened", a local of
    // this test.
    UrlOpener() = [&](const QUrl& u) {
        opened.push_back(u);
        return true;
    };
    // The English manual isn't in the home folder: a message names the missing file, and nothing
    // is opened.
    action("mnuhlp_eng")->trigger();
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(home.dialogs().messages(), QStringList{QStringLiteral("Manual|The manual was not found:") + CR + CR +
                                                     home.file(QStringLiteral("rk720n_e.pdf"))});
    EXPECT_EQ(G.ui.busy, 0);

    home.dialogs().clear();
    // An empty file is enough, since only the file's existence is checked before it is opened as a
    // local file URL.
    QFile pdf(home.file(QStringLiteral("rk720n_d.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    pdf.close();
    action("mnuhlp_deu")->trigger();
    EXPECT_TRUE(home.dialogs().messages().isEmpty());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(home.file(QStringLiteral("rk720n_d.pdf"))));

    opened.clear();
    // A bare host name and an https address are accepted. The empty string, a file URL, a path, a
    // script URL and a mail address are all refused.
    EXPECT_TRUE(OpenHomepage(QStringLiteral("www.example.org")));
    EXPECT_TRUE(OpenHomepage(QStringLiteral("https://example.org/support")));
    for (const char* refused : {"", "file:///etc/passwd", "/usr/bin/xterm", "javascript:alert(1)", "mailto:a@b.c"})
        EXPECT_FALSE(OpenHomepage(QLatin1String(refused))) << refused;
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("http://www.example.org")));
    // Puts back a lambda that captures nothing, so nothing later calls into the vector of this
    // finished test.
    UrlOpener() = [](const QUrl&) { return false; };
}

TEST_F(Menus, AboutWindowShowsTheContactsAndAsksForAnEmailClient)
{
    QFile ini(home.file(QStringLiteral("support.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // The about window's texts come from these keys of support.ini.
    ini.write("notice=Test notice\nmaker=Test maker\nemail=help@example.org\nhomepage=www.example.org\n");
    ini.close();

    action("mnuabout")->trigger();
    AboutWindow* w = about();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("About/Support"));
    EXPECT_EQ(Control<QLabel>(w, "Label1")->text(), QStringLiteral("RK720N"));
    EXPECT_EQ(Control<QLabel>(w, "Label2")->text(), QStringLiteral("Test notice"));
    EXPECT_EQ(Control<QLabel>(w, "Label6")->text(), QStringLiteral("Test maker"));
    EXPECT_EQ(Control<QLabel>(w, "Label14")->text(), QStringLiteral("www.example.org"));
    EXPECT_TRUE(Control<QPushButton>(w, "Command2")->isEnabled());
    EXPECT_TRUE(Control<QPushButton>(w, "Command3")->isEnabled());

    // A click on the homepage opens it in the browser.
    std::vector<QUrl> opened;
    // The opener is replaced only for the click, and put back before the ASSERT below. An ASSERT
    // failure returns early, and the vector's lambda must not outlive the test.
    UrlOpener() = [&opened](const QUrl& u) {
        opened.push_back(u);
        return true;
    };
    QTest::mouseClick(Control<QLabel>(w, "Label14"), Qt::LeftButton);
    UrlOpener() = [](const QUrl&) { return false; };
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("http://www.example.org")));

    // "No" to the e-mail client question gives a second message that points to the other button.
    home.dialogs().messageAnswers = {MsgResult::No};
    Control<QPushButton>(w, "Command3")->click();
    EXPECT_EQ(home.dialogs().messages(),
              (QStringList{QStringLiteral("Registration|This function works only with an correct installed "
                                          "e-mail client!") +
                               CR + QChar(10) + QStringLiteral("Do you have an e-mail client on your PC?"),
                           QStringLiteral("Registration|Please use the 'Print/Fax' button")}));

    // Command1 closes the about window. After the flush, neither the form nor its MDI frame is
    // left.
    Control<QPushButton>(w, "Command1")->click();
    flushDeletes();
    EXPECT_FALSE(about());
    EXPECT_FALSE(childOpen("about"));
}

TEST(Extract, BarFillsOneStepPerTickAndStopsWhenFull)
{
    // Runs without the main window. The timer ticks are driven by calling the slot directly.
    ExtractWindow w;
    EXPECT_TRUE(Control<QTimer>(&w, "Timer1")->isActive());
    EXPECT_EQ(Control<QTimer>(&w, "Timer1")->interval(), 100);
    EXPECT_EQ(Control<QLabel>(&w, "Label1")->text(), QStringLiteral("Please wait. Extracting datas"));
    // After 42 ticks the bar stands at 42: one step per tick.
    for (int i = 1; i <= 42; ++i)
        w.Timer1_Timer();
    EXPECT_EQ(Control<QProgressBar>(&w, "ProgressBar1")->value(), 42);
    // A further 100 ticks fill the bar to 100 and stop there. ticks() counts 100, not 142, and the
    // timer is stopped.
    for (int i = 0; i < 100; ++i)
        w.Timer1_Timer();
    EXPECT_EQ(Control<QProgressBar>(&w, "ProgressBar1")->value(), 100);
    EXPECT_EQ(w.ticks(), 100);
    EXPECT_FALSE(Control<QTimer>(&w, "Timer1")->isActive());
}

}  // namespace

namespace {

// The cursors' level read-outs after the first measurement loaded since the
// start are those of every later load of the same file: the empty chart drawn
// in between (each load erases the traces first) does not move the cursors.
TEST(CursorReadouts, AfterTheFirstLoadAsAfterTheSecond)
{
    // The home is shared by both starts, so the second start finds the file the first one saved.
    TestHome home;
    const QString path = home.file(QStringLiteral("window.mes"));
    {
        // The first start only saves a measurement of three points, then closes its window.
        auto mdi = StartOfflineMainWindow();
        ASSERT_TRUE(mdi);
        G.traces.pointCount = 3;
        G.scale.startfreq = 100;
        G.scale.stopfreq = 300;
        G.analyzer.centerfreq = 200;
        G.analyzer.span = 200;
        G.scale.grafikmin = -200;  // -80 dBmW
        G.scale.grafikmax = 0;
        home.dialogs().fileAnswers = {path};
        Control<QAction>(mdi.get(), QStringLiteral("mnusmeasurement"))->trigger();
        ASSERT_TRUE(QFile::exists(path));
        CloseMainWindow(mdi);
    }
    auto mdi = StartOfflineMainWindow();
    ASSERT_TRUE(mdi);
    // Each load triggers the menu entry, then runs the main window's Timer1 slot once by hand. It
    // returns the level read-outs together with both cursors' Y values.
    auto load = [&] {
        home.dialogs().fileAnswers = {path};
        Control<QAction>(mdi.get(), QStringLiteral("mnulmeasure"))->trigger();
        mdi->Timer1_Timer();
        return std::make_pair(grafik()->readouts(), std::make_pair(G.cursor.cursorAY, G.cursor.cursorBY));
    };
    // The first load after the start is compared with a second load of the same file.
    const auto first = load();
    const auto second = load();
    // Both level read-outs of the first load are "0.0".
    EXPECT_EQ(first.first.leva, QStringLiteral("0.0"));
    EXPECT_EQ(first.first.levb, QStringLiteral("0.0"));
    EXPECT_EQ(first.first.leva, second.first.leva);
    EXPECT_EQ(first.first.levb, second.first.levb);
    EXPECT_EQ(first.first.levab, second.first.levab);
    // The printed cursors are drawn at these levels.
    EXPECT_EQ(first.second, second.second);
    CloseMainWindow(mdi);
}

}  // namespace

namespace {

// The README's road to a short test of one's own, walked as a new user walks
// it: "&Mode" → "&EMC" ("No" to saving the settings); on tab "Settings-EMC"
// "New/Copy" opens "New / Copy Test"; a name and "Add New" make the test and
// put it in the destination list; the ready-made test as the source and
// "Copy"; the window closed; the new test chosen in the tab's list; start and
// stop typed with Enter. The test's row then holds the copied settings with
// the new range.
TEST(ReadmeRoads, AShortTestOfYourOwn)
{
    // A fresh home and main window, with no fixture, as for a new user.
    TestHome home;
    auto mdi = StartOfflineMainWindow();
    ASSERT_TRUE(mdi);
    home.dialogs().clear();
    // "No" is the one answer the way needs: to the question about saving settings when switching
    // to EMC.
    home.dialogs().messageAnswers = {MsgResult::No};
    Control<QAction>(mdi.get(), "mnuemc")->trigger();
    ASSERT_NE(G.modeState.mode, 0);
    Grafik* g = grafik();
    auto* tabs = Control<QTabWidget>(g, "grtab");
    QTabBar* bar = tabs->tabBar();
    // Clicks the centre of the third tab's rectangle, as the user would, rather than setting the
    // index directly.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(2).center());
    ASSERT_EQ(tabs->tabText(tabs->currentIndex()), QStringLiteral("Settings-EMC"));

    auto* newCopy = Control<QPushButton>(g, "New3");
    ASSERT_EQ(newCopy->text(), QStringLiteral("New/Copy"));
    // The button must be on screen, not merely present.
    ASSERT_TRUE(newCopy->isVisible());
    QTest::mouseClick(newCopy, Qt::LeftButton);
    NewCopyDialog* d = newtest();
    ASSERT_TRUE(d);
    EXPECT_EQ(ChildFrame(d)->windowTitle(), QStringLiteral("New / Copy Test"));
    EXPECT_EQ(Control<QLabel>(d, "Label1")->text(), QStringLiteral("New definition"));
    QTest::keyClicks(Control<QLineEdit>(d, "Text1"), QStringLiteral("Short try"));
    ASSERT_EQ(Control<QPushButton>(d, "Command1")->text(), QStringLiteral("Add New"));
    QTest::mouseClick(Control<QPushButton>(d, "Command1"), Qt::LeftButton);
    // The new name appears as the destination. The text is trimmed because the list may pad it.
    EXPECT_EQ(Control<QComboBox>(d, "DBCombo2")->currentText().trimmed(), QStringLiteral("Short try")) << "the destination";
    const QString conducted = QStringLiteral("Conducted 0.15 - 30 MHz");
    // The ready-made test must be in the source list.
    const int source = Control<QComboBox>(d, "DBCombo1")->findText(conducted);
    ASSERT_GE(source, 0);
    QObject::connect(Control<QComboBox>(d, "DBCombo1"), QOverload<int>::of(&QComboBox::activated), [](int i){ qWarning() << "activated" << i; });
    qWarning() << "pick" << source << Control<QComboBox>(d, "DBCombo1")->currentIndex();
    // Chooses the ready-made test as the source.
    ChooseItemByKeysAt(Control<QComboBox>(d, "DBCombo1"), source);
    qWarning() << "picked" << Control<QComboBox>(d, "DBCombo1")->currentIndex() << Control<QComboBox>(d, "DBCombo1")->currentText();
    ASSERT_EQ(Control<QPushButton>(d, "Command2")->text(), QStringLiteral("Copy"));
    QTest::mouseClick(Control<QPushButton>(d, "Command2"), Qt::LeftButton);
    // Closes the dialog's MDI frame. Processing events lets the close take effect before the tab
    // is used.
    ChildFrame(d)->close();
    QCoreApplication::processEvents();

    EmcTestTab* tab = EmcTestPage();
    ASSERT_TRUE(tab);
    const int mine = Control<QComboBox>(tab, "testDBCombo1")->findText(QStringLiteral("Short try"));
    ASSERT_GE(mine, 0);
    ChooseItemByKeysAt(Control<QComboBox>(tab, "testDBCombo1"), mine);
    // Home, then Shift+End, selects the whole text of each box. The typed value replaces it, and
    // Return enters it: the start is 0.15 and the stop is 1.
    for (const auto& [box, text] : {std::pair{Control<QLineEdit>(tab, "testText1"), "0.15"}, std::pair{Control<QLineEdit>(tab, "testText2"), "1"}}) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Home);
        QTest::keyClick(box, Qt::Key_End, Qt::ShiftModifier);
        QTest::keyClicks(box, QLatin1String(text));
        QTest::keyClick(box, Qt::Key_Return);
    }
    // The one question on the way is the one the README answers.
    EXPECT_EQ(home.dialogs().messages(),
              QStringList{QStringLiteral("Select EMC-Mode|Do you want to save the settings")});

    // Reads the new test and the ready-made one straight from the database.
    QSqlQuery q(MainDb());
    ASSERT_TRUE(q.exec(QStringLiteral("select Name, startfreq, stopfreq, mode, step, steptime, rbw from test "
                                      "where Name in ('Short try', 'Conducted 0.15 - 30 MHz')")));
    std::map<QString, std::vector<double>> rows;
    // Keyed by the trimmed name. The values are start, stop, mode, step, steptime and rbw, at
    // indices 0 to 5.
    while (q.next())
        rows[q.value(0).toString().trimmed()] = {q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toDouble(),
                                                 q.value(4).toDouble(), q.value(5).toDouble(), q.value(6).toDouble()};
    ASSERT_EQ(rows.size(), 2u);
    const auto& made = rows[QStringLiteral("Short try")];
    const auto& ready = rows[conducted];
    EXPECT_NEAR(made[0], 0.15, 1e-6);
    EXPECT_NEAR(made[1], 1.0, 1e-6);
    // The copy must not have changed the source's stop of 30.
    EXPECT_NEAR(ready[1], 30.0, 1e-6) << "the ready-made test keeps its range";
    // The fields from mode onward are compared exactly, since the copy takes them unchanged.
    for (size_t i = 2; i < made.size(); ++i)
        EXPECT_EQ(made[i], ready[i]) << "field " << i << " is copied";
    CloseMainWindow(mdi);
}

}  // namespace

namespace {

// What is disabled or hidden does nothing, by any road: the items of a
// disabled menu pressed through the accessibility interface, and text set
// into a disabled or hidden box through it (its value or its editable text).
// The same roads on enabled controls act, so each row shows the road works.
// "&Configuration" opens the serial port setup, five clicks on the toolbar's
// free area ask the service questions, and "E&xit" ends the program through
// its shut-down.
TEST_F(Menus, ConfigurationTheToolbarsFreeAreaAndExitReachWhatTheyOpen)
{
    bool portSetupSeen = false;
    // The timer is owned by a local object, so it ends with this test if no dialog loop ever runs
    // it.
    QObject scope;  // ends the timer below with the test, should no dialog run it
    // Runs inside the port dialog's own event loop once it is shown. It notes the dialog and
    // rejects it, and the trigger then returns.
    QTimer::singleShot(0, &scope, [&] {
        if (PortDialog* d = OpenPortDialog()) {
            portSetupSeen = true;
            d->reject();
        }
    });
    action("mnuconf")->trigger();
    EXPECT_TRUE(portSetupSeen);
    // Chosen while a procedure shows the hourglass: nothing opens, and the user is told why.
    portSetupSeen = false;
    home.dialogs().clear();
    // Busy is set only around the trigger. The later processing of events would let a queued
    // dialog show, which the check below must not see.
    G.ui.busy = 1;
    action("mnuconf")->trigger();
    G.ui.busy = 0;
    QCoreApplication::processEvents();
    EXPECT_FALSE(portSetupSeen);
    EXPECT_EQ(home.dialogs().messages(),
              QStringList{QStringLiteral("Configuration|The program is busy with the analyzer: choose "
                                         "\"Configuration\" again once the hourglass has gone.")});

    QToolBar* bar = MainToolbar(mdi.get());
    // A point 4 pixels from the right edge, at half height. childAt confirms no button lies there.
    const QPoint free(bar->width() - 4, bar->height() / 2);
    ASSERT_EQ(bar->childAt(free), nullptr) << "a free place on the toolbar";
    home.dialogs().clear();
    // Four clicks show nothing. The fifth shows the timing setup.
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, free);
    EXPECT_TRUE(home.dialogs().shown.empty());
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, free);
    ASSERT_FALSE(home.dialogs().shown.empty());
    EXPECT_EQ(home.dialogs().shown.front().title, QStringLiteral("Transmission timing setup"));

    home.dialogs().clear();
    // "No" to saving the default settings. The exit still hides the main window.
    home.dialogs().messageAnswers = {MsgResult::No};
    action("mnuBeenden")->trigger();
    EXPECT_FALSE(mdi->isVisible());
    EXPECT_TRUE(home.dialogs().messages().contains(QStringLiteral("Exit Program|Save default settings?")));
}

// "Prin&ter setup" as the program has it, its own dialogs and no script: the
// program's chooser opens over the main window (here with the print system
// out of reach, so nothing holds it up) and is left with Escape.
TEST_F(Menus, PrinterSetupOpensTheProgramsOwnChooser)
{
    // Points the print system at a socket that doesn't exist in the home. cupsSetServer(nullptr)
    // makes libcups take its server from the environment again.
    qputenv("CUPS_SERVER", QFile::encodeName(home.file(QStringLiteral("none.sock"))));
    cupsSetServer(nullptr);
    // Removes the scripted dialogs, so that the program's own dialogs run. The guard brings back
    // the script and the print server setting on every way out.
    SetDialogs(nullptr);
    const auto restore = qScopeGuard([&] {
        SetDialogs(&home.dialogs());
        qunsetenv("CUPS_SERVER");
        cupsSetServer(nullptr);
    });
    QStringList shown;
    QTimer look;  // the chooser opens once the print system has said it cannot be reached
    // Every 20 ms, notes each visible dialog as "class|title" and closes it with Escape. The
    // trigger returns once the dialog's loop has ended.
    QObject::connect(&look, &QTimer::timeout, Guarded([&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<QDialog*>(w);
            if (!d || !d->isVisible())
                continue;
            shown << QString::fromLatin1(d->metaObject()->className()) + QLatin1Char('|') + d->windowTitle();
            QTest::keyClick(d, Qt::Key_Escape);
        }
    }));
    look.start(20);
    action("mnuprsetup")->trigger();
    look.stop();
    // Exactly one dialog was seen: the program's own chooser.
    EXPECT_EQ(shown, QStringList{QStringLiteral("PrinterChooser|Printer setup")});
}

// "E&xit" with the level meter open and moved, answered "Yes": the settings
// file keeps the place the user gave the meter, for the next start.
TEST_F(Menus, ExitWithTheLevelMeterOpenKeepsWhereTheUserPutIt)
{
    SwitchToEmcMode();
    action("mnulevelmeter")->trigger();
    LevelMeterWindow* meter = LevelMeterWindow::instance();
    ASSERT_TRUE(meter);
    QWidget* frame = meter->parentWidget();
    ASSERT_TRUE(frame);
    // Moves the meter's MDI frame by 60 and 40 pixels. The frame's position, not the meter's, is
    // what is checked.
    frame->move(frame->pos() + QPoint(60, 40));
    const QPoint at = frame->pos();
    home.dialogs().messageAnswers = {MsgResult::Yes};
    action("mnuBeenden")->trigger();
    QFile file(home.file(SettingsFileName));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Zeroed before decoding, so the values checked must come from the file written at exit.
    G.layout.levelmeterLeft = G.layout.levelmeterTop = 0;
    ASSERT_EQ(DecodeSettingsRecord(file.readAll()), SettingsReadResult::Ok);
    // The stored place is in twips: the pixel position converted, rounded and narrowed to int16_t.
    EXPECT_EQ(G.layout.levelmeterLeft, int16_t(std::lround(PixelsToTwips(at.x()))));
    EXPECT_EQ(G.layout.levelmeterTop, int16_t(std::lround(PixelsToTwips(at.y()))));
}

// Gone, the main window leaves nothing the logic could still reach it by:
// what the logic asks of the windows after the close reaches no freed window.
TEST_F(Menus, TheMainWindowGoneLeavesNoHookToIt)
{
    // All three hooks are set while the window is up.
    ASSERT_TRUE(Hooks().setMainCaption && Hooks().showChildWindow && Hooks().lockUi);
    home.dialogs().messageAnswers = {MsgResult::No};
    // Exit with "No", then the window is closed and freed. Every hook checked below,
    // grafikPlacement as well, is cleared.
    action("mnuBeenden")->trigger();
    CloseMainWindow(mdi);
    EXPECT_FALSE(Hooks().setMainCaption);
    EXPECT_FALSE(Hooks().showChildWindow);
    EXPECT_FALSE(Hooks().lockUi);
    EXPECT_FALSE(Hooks().grafikPlacement);
}

TEST_F(Menus, DisabledOrHiddenControlsDoNothingByAnyRoad)
{
    const QString distance = QStringLiteral("select Distance from LimitHead where limitnr = 1");
    // Gives -1e9 when the query fails or finds no row for limit 1.
    auto storedDistance = [&] {
        QSqlQuery q(MainDb());
        return q.exec(distance) && q.next() ? q.value(0).toDouble() : -1e9;
    };
    // Shows the limit editor by selecting the fourth main tab and its second inner tab, and
    // processes events so that the editor is in place.
    auto limitEditor = [] {
        Grafik* g = grafik();
        Control<QTabWidget>(g, "grtab")->setCurrentIndex(3);
        Control<QTabWidget>(g, "equTab")->setCurrentIndex(1);
        QCoreApplication::processEvents();
        return Control<LimitEditor>(g, "LimitEditor");
    };
    // Writes the limit line's head row, as ticking "log" does.
    auto writeLine = [&] {
        QCheckBox* log = Control<QCheckBox>(limitEditor(), "limCheck2");
        QTest::mouseClick(log, Qt::LeftButton, Qt::NoModifier, QPoint(6, log->height() / 2));
        QCoreApplication::processEvents();
    };
    // MenuPress, SetValue, InsertText and Toggle are the four ways a row reaches its control.
    enum Road { MenuPress, SetValue, InsertText, Toggle };
    struct Row {
        const char* caption;
        bool emc;
        bool acts;  // the control is enabled and shown: the road acts
        Road road;
        std::function<QLineEdit*()> box;  // SetValue and InsertText
        const char* menu = nullptr;
        const char* item = nullptr;
    };
    // Sets limCheck1 to the wanted state before handing out the distance box. Per the rows, the
    // box is disabled unticked and enabled ticked.
    auto distanceBox = [&](bool radiated) {
        return [&, radiated]() {
            LimitEditor* e = limitEditor();
            QCheckBox* r = Control<QCheckBox>(e, "limCheck1");
            if (r->isChecked() != radiated)
                QTest::mouseClick(r, Qt::LeftButton, Qt::NoModifier, QPoint(6, r->height() / 2));
            return Control<QLineEdit>(e, "limText3");
        };
    };
    // The centre box is on the second tab; the row's caption calls it hidden in EMC mode.
    auto hiddenCentre = [] {
        Grafik* g = grafik();
        Control<QTabWidget>(g, "grtab")->setCurrentIndex(1);
        return Control<QLineEdit>(g, "measText1");
    };
    // Each refused way has a row beside it in which the same way acts, so a refusal can't come
    // from a broken way.
    const Row table[] = {
        {"Save > Measurement in EMC mode", true, false, MenuPress, {}, "mnusave", "mnusmeasurement"},
        {"Save > Settings in EMC mode", true, false, MenuPress, {}, "mnusave", "mnussettings"},
        {"Load > Settings in EMC mode", true, false, MenuPress, {}, "mnuload", "mnulsettings"},
        {"Save > Measurement in normal mode", false, true, MenuPress, {}, "mnusave", "mnusmeasurement"},
        {"disabled distance, value", false, false, SetValue, distanceBox(false)},
        {"disabled distance, editable text", false, false, InsertText, distanceBox(false)},
        {"enabled distance, value", false, true, SetValue, distanceBox(true)},
        {"centre frequency hidden in EMC mode", true, false, SetValue, hiddenCentre},
        {"Zoom On hidden in normal mode", false, false, Toggle, {}},
        {"Zoom On shown in EMC mode", true, true, Toggle, {}},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.caption);
        // Every row sets its own mode, whatever the row before left.
        if (row.emc)
            SwitchToEmcMode();
        else
            SwitchToNormalMode();
        QCoreApplication::processEvents();
        home.dialogs().clear();
        if (row.road == MenuPress) {
            PressThroughAccessibility(mdi.get(), row.menu, row.item);
            QCoreApplication::processEvents();
            // Each of these items asks for a file or opens a window first.
            const bool asked = !home.dialogs().shown.empty() || Control<QMdiArea>(mdi.get(), "mdiArea")->subWindowList().size() > 1;
            EXPECT_EQ(asked, row.acts);
            // Closes every subwindow except the measurement window, so the next row counts from
            // one again.
            for (QMdiSubWindow* s : Control<QMdiArea>(mdi.get(), "mdiArea")->subWindowList())
                if (!s->widget() || !qobject_cast<Grafik*>(s->widget()))
                    s->close();
            continue;
        }
        if (row.road == Toggle) {
            // Zoom is on the first tab. The toggle goes through the accessibility interface, not a
            // click.
            Control<QTabWidget>(grafik(), "grtab")->setCurrentIndex(0);
            QCoreApplication::processEvents();
            QAbstractButton* zoom = Control<QCheckBox>(grafik(), "Check6");
            const int16_t before = G.scale.zoomOn;
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(zoom);
            ASSERT_TRUE(a && a->actionInterface());
            a->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
            QCoreApplication::processEvents();
            // When the row acts, the zoom value must change and the box must be checked. When it
            // doesn't, both stay as they were.
            EXPECT_EQ(G.scale.zoomOn != before, row.acts);
            EXPECT_EQ(zoom->isChecked(), row.acts);
            continue;
        }
        QLineEdit* box = row.box();
        ASSERT_TRUE(box);
        // The box's text and the stored distance are taken before the write, to compare after it.
        const QString before = box->text();
        const double stored = storedDistance();
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(box);
        ASSERT_TRUE(a);
        // "7" is written either as the whole value or inserted at position 0 of the editable text.
        if (row.road == SetValue) {
            a->setText(QAccessible::Value, QStringLiteral("7"));
        } else {
            ASSERT_TRUE(a->editableTextInterface());
            a->editableTextInterface()->insertText(0, QStringLiteral("7"));
        }
        EXPECT_EQ(box->text() != before, row.acts) << box->text().toStdString();
        // For the refused distance rows, the limit line's row is written as well. The database
        // must still hold the old distance, so the refused "7" did not reach it through the box
        // either.
        if (box->objectName() == QLatin1String("limText3") && !row.acts) {
            writeLine();
            EXPECT_EQ(storedDistance(), stored);
        }
    }
}

// While the modal "Serial port setup" is open, the window behind it takes
// nothing through the accessibility interface either: neither its menu
// items ("Settings > Configuration", which would open a second port dialog
// that connects again), nor its buttons, nor its entry boxes. The dialog's
// own controls act.
TEST_F(Menus, BehindAModalDialogNothingActsThroughTheAccessibilityInterface)
{
    SwitchToNormalMode();
    // The centre box is on the second tab. Selecting that tab makes the box visible, so a refused
    // write can't be put down to its being hidden.
    Control<QTabWidget>(grafik(), "grtab")->setCurrentIndex(1);
    QCoreApplication::processEvents();
    QLineEdit* centre = Control<QLineEdit>(grafik(), "measText1");
    const QString centreBefore = centre->text();
    QPointer<PortDialog> first;
    int secondDialogs = 0;
    // A second dialog would wait in its own loop: it is counted and closed.
    QTimer watch;
    // Every 20 ms, any port dialog other than the first is counted and rejected, so a second one
    // can't wait in its own loop.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        PortDialog* open = OpenPortDialog();
        if (open && first && open != first.data()) {
            ++secondDialogs;
            open->reject();
        }
    });
    watch.start(20);
    // True when a visible subwindow holds a window titled "Notes".
    const auto notesOpen = [&] {
        for (QMdiSubWindow* w : Control<QMdiArea>(mdi.get(), "mdiArea")->subWindowList())
            if (w->widget() && w->widget()->windowTitle() == QLatin1String("Notes") && w->isVisible())
                return true;
        return false;
    };
    QPushButton* notesButton = Control<QPushButton>(MainToolbar(mdi.get()), "Command5");
    QAccessibleInterface* notes = QAccessible::queryAccessibleInterface(notesButton);
    ASSERT_TRUE(notes && notes->actionInterface());
    // An animated press says "pressed" at once and clicks on a timer after:
    // without the first, the click cannot come.
    int notesPressed = 0;
    // Counts the button's pressed signal. The connection belongs to the watch timer, so it goes
    // when the test ends.
    QObject::connect(notesButton, &QPushButton::pressed, &watch, [&] { ++notesPressed; });
    bool acted = false;
    // Runs inside the modal loop of ShowPortDialog below. All the tries on the window behind are
    // made while the dialog is open.
    QTimer::singleShot(0, &watch, Guarded([&] {
        first = OpenPortDialog();
        ASSERT_TRUE(first && first->isModal());
        const QString caption = Control<QRadioButton>(first, "port2")->text();
        home.dialogs().clear();
        // The menu item, the toolbar button and the centre box are tried one after another through
        // accessibility.
        PressThroughAccessibility(mdi.get(), "settings", "mnuconf");
        notes->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(centre);
        ASSERT_TRUE(box);
        box->setText(QAccessible::Value, QStringLiteral("123.456"));
        // Delivers whatever the presses posted, before the results are checked.
        QCoreApplication::sendPostedEvents();  // whatever the presses posted
        EXPECT_EQ(notesPressed, 0) << "the Notes button began no press";
        EXPECT_EQ(centre->text().toStdString(), centreBefore.toStdString()) << "the centre box took no text";
        EXPECT_FALSE(notesOpen()) << "Notes did not open";
        // The dialog's own option acts.
        QAccessibleInterface* com2 = QAccessible::queryAccessibleInterface(Control<QRadioButton>(first, "port2"));
        ASSERT_TRUE(com2 && com2->actionInterface());
        EXPECT_EQ(com2->text(QAccessible::Name).toStdString(), caption.toStdString());
        // The dialog's own radio button toggles. It is checked and the dialog rejected, which ends
        // ShowPortDialog.
        com2->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        acted = Control<QRadioButton>(first, "port2")->isChecked();
        first->reject();
    }));
    // Returns when the single-shot rejects the first dialog.
    ShowPortDialog(mdi.get());
    watch.stop();
    EXPECT_EQ(secondDialogs, 0) << "no second port dialog opened";
    EXPECT_TRUE(acted);
    // Once the dialog is closed, the same roads act again.
    EXPECT_TRUE(MenuItem(mdi.get(), "settings", "mnuconf")->isEnabled());
    notes->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The press clicks on a timer, so the test waits up to 2000 ms for Notes to open.
    EXPECT_TRUE(QTest::qWaitFor(notesOpen, 2000)) << "Notes opens";
    QAccessible::queryAccessibleInterface(centre)->setText(QAccessible::Value, QStringLiteral("123.456"));
    // With no modal dialog left, the centre box takes the value.
    EXPECT_EQ(centre->text().toStdString(), "123.456");
}

}  // namespace
