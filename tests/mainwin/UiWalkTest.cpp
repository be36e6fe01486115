// A bounded walk through the whole user interface without an analyzer: every
// menu entry and toolbar button, every tab, every button and check box of
// every window that opens, bad entries in every text box, dialogs answered
// mostly with the harmless default and sometimes with Yes or a file name.
// Whatever the walk does, the program must not crash, must not stay busy,
// must keep its definitions database and must write only into its folder.
#include "TestHome.h"
#include "Controls.h"
#include "core/DefinitionsDb.h"
#include "core/State.h"
#include "display/ui/LevelMeterWindow.h"
#include "display/ui/Picture.h"
#include "link/ui/Monitor.h"
#include "link/ui/PortDialog.h"
#include "link/ui/Toolbox.h"
#include "preview/ui/Windows.h"
#include "mainwin/FormRefs.h"
#include "mainwin/Grafik.h"
#include "mainwin/MDI.h"
#include "mainwin/MainWiring.h"
#include "MainWindowControls.h"
#include "platform/UrlOpener.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QDirIterator>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTabWidget>
#include <QToolBar>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

// Entries that would block (a modal dialog) or end the program mid-walk.
const QSet<QString> SkippedActions = {QStringLiteral("mnuconf"), QStringLiteral("mnuBeenden")};

const QStringList BadEntries = {QStringLiteral("abc"), QString(), QStringLiteral("99999999999999999999"),
                                QStringLiteral("-"), QString(100, QLatin1Char('7'))};

// Names, sizes and times of the files below a folder, to see what changed.
std::map<QString, QString> Snapshot(const QString& folder)
{
    std::map<QString, QString> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        files[f.absoluteFilePath()] =
            QString::number(f.size()) + QLatin1Char(' ') + f.lastModified().toString(Qt::ISODateWithMs);
    }
    return files;
}

class UiWalk : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("RK720N_PORTS", "/nonexistent/tty0:/nonexistent/tty1:/nonexistent/tty2:/nonexistent/tty3");
        UrlOpener() = [this](const QUrl& u) {
            urls.append(u.toString());
            return false;
        };
        outside = Snapshot(QCoreApplication::applicationDirPath());
        // New names, a name saved to earlier, a definitions database, a missing file.
        fileChoices = QStringList{home.file(QStringLiteral("walk0.MES")), home.file(QStringLiteral("walk0.MES")),
                                  home.file(QStringLiteral("walk1.emc")), home.file(QStringLiteral("copy.mdb")),
                                  home.file(QStringLiteral("missing/none.MES"))};
        QFile::copy(TestHome::templateDb(), home.file(QStringLiteral("copy.mdb")));
        mdi = std::make_unique<MDI>();
        ConnectMainWindow(mdi.get());
        ASSERT_TRUE(MDIForm_Load(mdi.get()));
        // The timers run only where the walk lets them (settle()).
        mdi->show();
    }
    void TearDown() override
    {
        if (mdi)
            mdi->close();
        mdi.reset();
        flush();
        UrlOpener() = nullptr;
        qunsetenv("RK720N_PORTS");
    }

    static void flush()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // Every few steps a dialog gets Yes or a file name in place of the default.
    void vary()
    {
        ++step;
        ScriptedDialogs& d = home.dialogs();
        d.messageAnswers.clear();
        d.fileAnswers.clear();
        d.inputAnswers.clear();
        if (step % yesEvery == 0)
            d.messageAnswers.push_back(MsgResult::Yes);
        if (step % fileEvery == 0)
            d.fileAnswers.push_back(fileChoices[(step / fileEvery) % fileChoices.size()]);
        if (step % 11 == 0)
            d.inputAnswers.push_back(QStringLiteral("walk"));
    }

    // One drawing round of the main loop, as the timer would run it.
    void settle()
    {
        flush();
        if (mdi)
            mdi->Timer1_Timer();
        flush();
    }

    void type(QLineEdit* box, const QString& text)
    {
        QPointer<QLineEdit> b(box);
        b->setFocus();
        b->selectAll();
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(b, &del);
        for (QChar c : text) {
            if (!b || !b->isVisible() || !b->isEnabled())
                return;
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(b, &press);
            if (!b)
                return;
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(b, &release);
        }
        if (!b)
            return;
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(b, &enter);
        if (!b)
            return;
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(b, &up);
    }

    // Clicks and types through what a window shows now.
    void pokeVisible(QWidget* window)
    {
        QPointer<QWidget> w(window);
        if (!w)
            return;
        QList<QPointer<QAbstractButton>> buttons;
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
            if (qobject_cast<QPushButton*>(b) || qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b))
                buttons.append(b);
        }
        for (const QPointer<QAbstractButton>& b : buttons) {
            if (!b || !b->isVisible() || !b->isEnabled())
                continue;
            if (skipButton && skipButton(b))
                continue;
            vary();
            b->click();
            settle();
            ++clicks;
        }
        if (!w)
            return;  // a button closed it
        // Clicks, double clicks and drags on every picture, also at and beyond its edges.
        QList<QPointer<Picture>> pictures;
        for (Picture* p : w->findChildren<Picture*>())
            pictures.append(p);
        for (const QPointer<Picture>& p : pictures) {
            for (QPointF at : {QPointF(-5, -5), QPointF(0, 0), QPointF(p ? p->width() / 2.0 : 0, p ? p->height() / 2.0 : 0),
                               QPointF(p ? p->width() - 1 : 0, p ? p->height() - 1 : 0),
                               QPointF(p ? p->width() + 50 : 0, p ? p->height() + 50 : 0)}) {
                for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
                    if (!p || !p->isVisible() || !p->isEnabled())
                        break;
                    vary();
                    const QPointF global = p->mapToGlobal(at);
                    QMouseEvent press(QEvent::MouseButtonPress, at, global, button, button, Qt::NoModifier);
                    QApplication::sendEvent(p, &press);
                    if (!p)
                        break;
                    QMouseEvent move(QEvent::MouseMove, at + QPointF(3, 2), global, Qt::NoButton, button, Qt::NoModifier);
                    QApplication::sendEvent(p, &move);
                    if (!p)
                        break;
                    QMouseEvent release(QEvent::MouseButtonRelease, at, global, button, Qt::NoButton, Qt::NoModifier);
                    QApplication::sendEvent(p, &release);
                    if (!p)
                        break;
                    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, global, button, button, Qt::NoModifier);
                    QApplication::sendEvent(p, &dbl);
                    settle();
                    ++clicks;
                }
            }
        }
        if (!w)
            return;
        QList<QPointer<QLineEdit>> boxes;
        for (QLineEdit* e : w->findChildren<QLineEdit*>())
            boxes.append(e);
        for (const QPointer<QLineEdit>& e : boxes) {
            for (const QString& entry : BadEntries) {
                if (!e || !e->isVisible() || !e->isEnabled() || e->isReadOnly())
                    break;
                vary();
                type(e, entry);
                settle();
                ++entries;
            }
        }
    }

    // Every page of every tab control, then what the window shows there.
    void walkWindow(QWidget* window)
    {
        QPointer<QWidget> w(window);
        pokeVisible(w);
        if (!w)
            return;
        QList<QPointer<QTabWidget>> tabs;
        for (QTabWidget* t : w->findChildren<QTabWidget*>())
            tabs.append(t);
        for (const QPointer<QTabWidget>& t : tabs) {
            for (int i = 0; t && i < t->count(); ++i) {
                if (!t->isVisible() || !t->isTabEnabled(i))
                    continue;
                t->setCurrentIndex(i);
                settle();
                if (!w)
                    return;
                pokeVisible(w);
                ++pages;
            }
        }
    }

    // The windows open now besides the main window and the measurement window.
    QList<QPointer<QWidget>> otherWindows()
    {
        QList<QPointer<QWidget>> out;
        for (QMdiSubWindow* s : Control<QMdiArea>(mdi.get(), "mdiArea")->subWindowList()) {
            if (s->widget() && s->widget() != Forms().grafik.data())
                out.append(s->widget());
        }
        for (QWidget* t : QApplication::topLevelWidgets()) {
            if (t != mdi.get() && t->isVisible() && !qobject_cast<QMenu*>(t) && !t->inherits("QMdiSubWindow"))
                out.append(t);
        }
        return out;
    }

    // Walks every window that has opened and not been walked yet, a few rounds deep.
    void walkNewWindows()
    {
        for (int round = 0; round < 3; ++round) {
            bool any = false;
            for (const QPointer<QWidget>& w : otherWindows()) {
                if (!w)
                    continue;
                const QString key = QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') +
                                    w->objectName() + QLatin1Char(' ') + w->windowTitle();
                if (walkedKinds.contains(key))
                    continue;
                walkedKinds.insert(key);
                any = true;
                walkWindow(w);
            }
            if (!any)
                return;
        }
    }

    // Closes every window besides the main and the measurement window.
    void closeOthers()
    {
        for (const QPointer<QWidget>& w : otherWindows()) {
            if (!w)
                continue;
            QWidget* target = w->parentWidget() && w->parentWidget()->inherits("QMdiSubWindow") ? w->parentWidget()
                                                                                              : w.data();
            target->close();
            flush();
        }
    }

    void triggerMenus()
    {
        QList<QPointer<QAction>> actions;
        std::function<void(const QList<QAction*>&)> collect = [&](const QList<QAction*>& list) {
            for (QAction* a : list) {
                if (a->menu())
                    collect(a->menu()->actions());
                else if (!a->isSeparator())
                    actions.append(a);
            }
        };
        collect(mdi->menuBar()->actions());
        for (const QPointer<QAction>& a : actions) {
            if (!a || SkippedActions.contains(a->objectName()))
                continue;
            // A disabled entry is out of reach, and so is one in a disabled menu.
            bool reachable = a->isEnabled();
            for (QObject* p = a->parent(); reachable && p; p = p->parent()) {
                if (auto* m = qobject_cast<QMenu*>(p))
                    reachable = m->menuAction()->isEnabled();
            }
            if (!reachable)
                continue;
            vary();
            a->trigger();
            settle();
            ++clicks;
            walkNewWindows();
            if (step % 2 == 0)
                closeOthers();
        }
    }

    void walkToolbar()
    {
        QList<QPointer<QAbstractButton>> buttons;
        for (QAbstractButton* b : MainToolbar(mdi.get())->findChildren<QAbstractButton*>())
            buttons.append(b);
        for (const QPointer<QAbstractButton>& b : buttons) {
            if (!b || !b->isVisible() || !b->isEnabled())
                continue;
            vary();
            b->click();
            settle();
            ++clicks;
            walkNewWindows();
        }
    }

    // The port dialog is modal: shown without its own event loop, pressed as the user would.
    void walkPortDialog()
    {
        for (int i = 0; i < 2; ++i) {
            auto* dlg = new PortDialog(mdi.get());
            ConnectPortDialog(dlg);
            dlg->show();
            Control<QRadioButton>(dlg, "port2")->click();
            Control<QRadioButton>(dlg, "baud1")->click();
            Control<QPushButton>(dlg, "Command1")->click();
            settle();
            Control<QPushButton>(dlg, i == 0 ? "cbabbruch" : "cbok")->click();
            settle();
            delete dlg;
            flush();
        }
    }

    void walkMode()
    {
        Grafik* g = grafik();
        ASSERT_NE(g, nullptr);
        walkedKinds.clear();
        walkToolbar();
        walkWindow(g);
        walkNewWindows();
        triggerMenus();
        // Every child window opened and closed twice more.
        for (int i = 0; i < 2; ++i) {
            walkedKinds.clear();
            closeOthers();
            triggerMenus();
            closeOthers();
        }
        walkPortDialog();
        // Windows that only an analyzer (or a print) opens, opened here directly, twice.
        for (int i = 0; i < 2; ++i) {
            walkedKinds.clear();
            for (void (*open)() : {+[] { ShowToolbox(); }, +[] { TransmissionMonitorWindow(true); }, +[] { ShowLevelMeter(); },
                                   +[] { OpenPrintPreview(); }, +[] { OpenNotes(); }, +[] { OpenFaxSupport(); }}) {
                vary();
                open();
                settle();
                walkNewWindows();
            }
            closeOthers();
            UnloadLevelMeter();
            settle();
        }
    }

    void expectIdle(const char* where, bool dbOpen = true)
    {
        SCOPED_TRACE(where);
        EXPECT_EQ(G.ui.busy, 0);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(G.display.displayBusy, 0);
        EXPECT_EQ(G.display.reportBusy, 0);
        if (!dbOpen)
            return;
        EXPECT_TRUE(MainDb().isValid() && MainDb().isOpen());
        // Without an analyzer nothing may look connected or running, and
        // the mode marks show the mode.
        EXPECT_EQ(G.link.linkOnline, 0);
        EXPECT_EQ(G.acq.autoRead, 0);
        EXPECT_FALSE(Control<QCheckBox>(mdi.get(), "ckauto")->isChecked());
        EXPECT_FALSE(Control<QCheckBox>(mdi.get(), "ckrm")->isChecked());
        EXPECT_EQ(G.ui.emcRunning, 0);
        EXPECT_EQ(Control<QAction>(mdi.get(), "mnunormal")->isChecked(), G.modeState.mode == 0);
        EXPECT_EQ(Control<QAction>(mdi.get(), "mnuemc")->isChecked(), G.modeState.mode != 0);
        closeOthers();
        EXPECT_EQ(G.ui.modeSwitchPending, 0);
    }

    TestHome home;
    std::unique_ptr<MDI> mdi;
    std::map<QString, QString> outside;
    QStringList urls;
    QSet<QString> walkedKinds;
    std::function<bool(QAbstractButton*)> skipButton;
    void run();

    int step = 0;
    int yesEvery = 5;
    int fileEvery = 7;
    QStringList fileChoices;
    int clicks = 0;
    int entries = 0;
    int pages = 0;
};

TEST_F(UiWalk, EveryControlInBothModesLeavesTheProgramSound)
{
    run();
}

TEST_F(UiWalk, AnsweringYesAndChoosingFilesOftenLeavesTheProgramSound)
{
    yesEvery = 2;
    fileEvery = 3;
    run();
}

void UiWalk::run()
{
    // Normal mode first.
    home.dialogs().messageAnswers.clear();
    Control<QAction>(mdi.get(), "mnunormal")->trigger();
    settle();
    ASSERT_EQ(G.modeState.mode, 0);
    walkMode();
    expectIdle("normal mode");

    // Then EMC mode, answering the question about the settings with No.
    home.dialogs().messageAnswers.clear();
    home.dialogs().messageAnswers.push_back(MsgResult::No);
    Control<QAction>(mdi.get(), "mnuemc")->trigger();
    settle();
    ASSERT_NE(G.modeState.mode, 0);
    walkMode();
    expectIdle("EMC mode");

    if (qEnvironmentVariableIsSet("UIWALK_VERBOSE")) {
        qInfo() << "clicks" << clicks << "entries" << entries << "pages" << pages << "windows" << walkedKinds;
        for (const QString& m : home.dialogs().messages())
            qInfo() << m;
    }
    EXPECT_GT(clicks, 50);
    EXPECT_GT(entries, 20);
    EXPECT_GT(pages, 4);

    // The end: closing the main window, the question answered with No.
    home.dialogs().messageAnswers.clear();
    home.dialogs().messageAnswers.push_back(MsgResult::No);
    mdi->close();
    flush();
    expectIdle("closed", false);
    mdi.reset();
    flush();

    EXPECT_EQ(Snapshot(QCoreApplication::applicationDirPath()), outside);
}

}  // namespace
