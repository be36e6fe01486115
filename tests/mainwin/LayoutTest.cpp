// Every window of the program as it first opens: no two visible controls or
// labels lie over each other, no control is cut by the frame around it, each
// caption and each value fits its control by the font it is shown in, a
// window's content has at least its design size and the room its layout asks
// for, and a child window of the main window's area lies wholly inside that
// area at the main window's first size. One table of windows, one test.
//
// With RK720N_SHOTS set to a folder, each window is also saved there as a PNG
// (its frame in the main window's area, as the user sees it).
#include "OfflineMainWindow.h"
#include "TestHome.h"
#include "core/ChildWindow.h"
#include "core/State.h"
#include "display/LevelMeter.h"
#include "display/ui/LevelMeterWindow.h"
#include "display/ui/Picture.h"
#include "files/Autostore.h"
#include "files/ui/AutostoreWindow.h"
#include "files/ui/SettingSetDialogs.h"
#include "link/ui/Monitor.h"
#include "link/ui/PortDialog.h"
#include "link/ui/Toolbox.h"
#include "files/SaveMeasurement.h"
#include "mainwin/AboutWindow.h"
#include "mainwin/ColorDefinition.h"
#include "mainwin/FormRefs.h"
#include "mainwin/Grafik.h"
#include "GrafikControls.h"
#include "mainwin/MDI.h"
#include "mainwin/MainWiring.h"
#include "MainWindowControls.h"
#include "mainwin/ModeSwitch.h"
#include "platform/ProgramFolder.h"
#include "platform/Twips.h"
#include "preview/ui/NotesWindow.h"
#include "preview/ui/PrintWindows.h"
#include "preview/ui/Windows.h"
#include "tables/ui/DefinitionDialogs.h"
#include "tables/ui/Tables.h"
#include "testdefs/ui/DefinitionDialogs.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QStyleOptionTitleBar>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QTextEdit>
#include <QMouseEvent>
#include <QTimer>
#include <QButtonGroup>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

template <class W>
QWidget* Find()
{
    for (QWidget* w : QApplication::allWidgets())
        if (auto* t = dynamic_cast<W*>(w); t && t->isVisible())
            return t;
    return nullptr;
}

QWidget* MeasurementTab(bool emc, int tab, int sub = -1)
{
    if (emc)
        SwitchToEmcMode();
    Grafik* g = grafik();
    Control<QTabWidget>(g, "grtab")->setCurrentIndex(tab);
    if (sub >= 0)
        Control<QTabWidget>(g, "equTab")->setCurrentIndex(sub);
    return g;
}

struct WindowRow {
    const char* name;
    std::function<QWidget*(MDI&)> open;  // opens the window, returns its content
    QSize designTwips;                   // the content's design size, when the window has one
    const char* knownFault = nullptr;    // why the row cannot pass yet; its faults are only reported
};

const std::vector<WindowRow>& Windows()
{
    static const std::vector<WindowRow> rows = {
        {"main window", [](MDI& m) -> QWidget* { return &m; }, {}},
        {"measurement normal, Signal-Window", [](MDI&) { return MeasurementTab(false, 0); }, {}},
        {"measurement normal, Settings-Normal", [](MDI&) { return MeasurementTab(false, 1); }, {}},
        {"measurement normal, Settings-EMC", [](MDI&) { return MeasurementTab(false, 2); }, {}},
        {"measurement normal, Loss/Gain Components", [](MDI&) { return MeasurementTab(false, 3, 0); }, {}},
        {"measurement normal, Limit definition", [](MDI&) { return MeasurementTab(false, 3, 1); }, {}},
        {"measurement normal, Workplace configuration", [](MDI&) { return MeasurementTab(false, 3, 2); }, {}},
        {"measurement normal, Known bands", [](MDI&) { return MeasurementTab(false, 3, 3); }, {}},
        {"measurement EMC, Signal-Window", [](MDI&) { return MeasurementTab(true, 0); }, {}},
        {"measurement EMC, Settings-Normal", [](MDI&) { return MeasurementTab(true, 1); }, {}},
        {"measurement EMC, Settings-EMC", [](MDI&) { return MeasurementTab(true, 2); }, {}},
        {"measurement EMC, Loss/Gain Components", [](MDI&) { return MeasurementTab(true, 3, 0); }, {}},
        {"measurement EMC, Limit definition", [](MDI&) { return MeasurementTab(true, 3, 1); }, {}},
        {"measurement EMC, Workplace configuration", [](MDI&) { return MeasurementTab(true, 3, 2); }, {}},
        {"measurement EMC, Known bands", [](MDI&) { return MeasurementTab(true, 3, 3); }, {}},
        {"level meter",
         [](MDI&) {
             SwitchToEmcMode();
             ShowLevelMeter();
             return static_cast<QWidget*>(LevelMeterWindow::instance());
         },
         {4770, 2535}},
        {"about", [](MDI&) { ShowAboutWindow(); return Find<AboutWindow>(); }, {}},
        {"extracting", [](MDI&) { return static_cast<QWidget*>(new ExtractWindow); }, {}},
        {"automatic storage", [](MDI&) { ShowAutostoreWindow(); return Find<AutostoreWindow>(); }, {}},
        // Lines that arrive while the window is open: the last stored file of
        // a long name, then a store that failed (two lines).
        {"automatic storage after a failed store",
         [](MDI&) {
             ShowAutostoreWindow();
             const QString folder = ProgramFile(QStringLiteral("Emissions 2026-12-14/Radiated 30-1000 MHz/DUT 4711"));
             QDir().mkpath(folder);
             G.autostore.autostoreBaseName = folder + QStringLiteral("/Automess");
             for (int i = 0; i < 12; ++i)
                 AutoSaveMeasurement();
             QDir(folder).removeRecursively();
             AutoSaveMeasurement();
             return Find<AutostoreWindow>();
         },
         {}},
        {"save setting set", [](MDI&) { ShowSaveSettingsDialog(); return Find<SaveSettingsDialog>(); }, {}},
        {"load setting set", [](MDI&) { ShowLoadSettingsDialog(); return Find<LoadSettingsDialog>(); }, {}},
        {"colour definition", [](MDI&) { ShowColorDefinition(); return Find<ColorDefinition>(); }, {}},
        {"toolbox", [](MDI&) { ShowToolbox(); return Find<Toolbox>(); }, {}},
        {"serial port setup",
         [](MDI& m) {
             auto* d = new PortDialog(&m);
             ConnectPortDialog(d);
             d->setAttribute(Qt::WA_DeleteOnClose);
             d->show();
             return static_cast<QWidget*>(d);
         },
         {}},
        {"transmission monitor", [](MDI&) { return static_cast<QWidget*>(TransmissionMonitorWindow(true)); }, {}},
        {"new EMC test", [](MDI&) { OpenNewTestDialog(); return Find<NewCopyDialog>(); }, {}},
        {"delete EMC test", [](MDI&) { OpenDeleteTestDialog(); return Find<DeleteDialog>(); }, {}},
        {"new workplace configuration", [](MDI&) { OpenNewConfigDialog(); return Find<NewCopyDialog>(); }, {}},
        {"delete workplace configuration", [](MDI&) { OpenDeleteConfigDialog(); return Find<DeleteDialog>(); }, {}},
        {"new limit line", [](MDI&) { OpenNewLimitDialog(); return Find<NewDefinitionDialog>(); }, {}},
        {"delete limit line", [](MDI&) { OpenDeleteLimitDialog(); return Find<DeleteDefinitionDialog>(); }, {}},
        {"new loss/gain component", [](MDI&) { OpenNewLossDialog(); return Find<NewDefinitionDialog>(); }, {}},
        {"delete loss/gain component", [](MDI&) { OpenDeleteLossDialog(); return Find<DeleteDefinitionDialog>(); },
         {}},
        {"printer settings", [](MDI&) { OpenPrinterSettings(); return Find<PrinterSettingsWindow>(); }, {}},
        {"print preview", [](MDI&) { OpenPrintPreview(); return Find<PrintPreviewWindow>(); }, {}},
        {"notes", [](MDI&) { OpenNotes(); return Find<NotesWindow>(); }, {}},
        {"fax support", [](MDI&) { OpenFaxSupport(); return Find<NotesWindow>(); }, {}},
        {"e-mail support",
         [](MDI&) {
             // "Do you have an e-mail client on your PC?"
             if (auto* d = dynamic_cast<ScriptedDialogs*>(&dialogs()))
                 d->messageAnswers.push_back(MsgResult::Yes);
             OpenMailSupport();
             return Find<NotesWindow>();
         },
         {}},
    };
    return rows;
}

// Inner parts of composite controls are checked through their owner.
bool IsInternal(const QWidget* w, const QWidget* root)
{
    for (const QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget()) {
        if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p) ||
            qobject_cast<const QAbstractItemView*>(p) || qobject_cast<const QTabBar*>(p) ||
            qobject_cast<const QScrollBar*>(p) || qobject_cast<const QTextEdit*>(p) ||
            qobject_cast<const QPlainTextEdit*>(p))
            return true;
    }
    return qobject_cast<const QScrollBar*>(w) || qobject_cast<const QTabBar*>(w) ||
           w->objectName().startsWith(QLatin1String("qt_"));
}

bool IsControl(const QWidget* w)
{
    if (auto* l = qobject_cast<const QLabel*>(w))
        return !l->text().isEmpty() || l->autoFillBackground() || !l->styleSheet().isEmpty();
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QProgressBar*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
           dynamic_cast<const Picture*>(w);
}

QString Describe(const QWidget* w)
{
    QString text;
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        text = b->text();
    else if (auto* l = qobject_cast<const QLabel*>(w))
        text = l->text();
    else if (auto* e = qobject_cast<const QLineEdit*>(w))
        text = e->text();
    QString name = w->objectName();
    return QStringLiteral("%1%2 \"%3\"")
        .arg(QLatin1String(w->metaObject()->className()), name.isEmpty() ? QString() : QLatin1Char(' ') + name,
             text.left(30));
}

// The part of w the user can see: its rectangle cut by every frame around it.
QRect VisibleRect(const QWidget* w, const QWidget* root, bool* scrolled)
{
    QRect r(w->mapTo(root, QPoint(0, 0)), w->size());
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea*>(p))
            *scrolled = true;
        r &= QRect(p->mapTo(root, QPoint(0, 0)), p->size());
        if (p == root)
            break;
    }
    return r;
}

int TextWidth(const QFontMetrics& fm, const QString& text)
{
    int width = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        width = std::max(width, fm.horizontalAdvance(line));
    return width;
}

QString ButtonText(QString text)
{
    // A mnemonic marker takes no room; "&&" shows one ampersand.
    text.replace(QLatin1String("&&"), QLatin1String("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// The room the text of w needs beyond what it has (width, height), or an
// empty string when it fits.
QString TextFault(const QWidget* w)
{
    const QFontMetrics fm = w->fontMetrics();
    QString text;
    QRect room;
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        if (l->text().isEmpty() || l->wordWrap() || Qt::mightBeRichText(l->text()))
            return {};
        text = l->text();
        room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
        if (l->indent() > 0)
            room.adjust(l->indent(), 0, 0, 0);
    } else if (auto* b = qobject_cast<const QAbstractButton*>(w)) {
        if (b->text().isEmpty() || qobject_cast<const QToolButton*>(w))
            return {};
        text = ButtonText(b->text());
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = text;
        const QStyle::SubElement element = qobject_cast<const QCheckBox*>(w)      ? QStyle::SE_CheckBoxContents
                                           : qobject_cast<const QRadioButton*>(w) ? QStyle::SE_RadioButtonContents
                                                                                  : QStyle::SE_PushButtonContents;
        room = w->style()->subElementRect(element, &opt, w);
    } else if (auto* e = qobject_cast<const QLineEdit*>(w)) {
        // Blanks that pad a fixed-width text to its end show nothing.
        text = e->displayText();
        while (!text.isEmpty() && text.back().isSpace())
            text.chop(1);
        if (text.isEmpty())
            return {};
        QStyleOptionFrame opt;
        opt.initFrom(e);
        opt.rect = e->rect();
        opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
        room = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).marginsRemoved(e->textMargins());
        room.adjust(2, 0, -2, 0);  // the line edit's own horizontal margin
        // A box too narrow for its padded text must show the text's start,
        // not the blanks at its end.
        if (e->cursorPosition() > 0 && fm.horizontalAdvance(e->displayText().left(e->cursorPosition())) > room.width())
            return QStringLiteral("%1 shows the end of its text, not its start").arg(Describe(w));
    } else if (auto* c = qobject_cast<const QComboBox*>(w)) {
        if (c->isEditable() || c->currentText().isEmpty())
            return {};  // the line edit inside is checked
        text = c->currentText();
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.editable = false;
        opt.frame = c->hasFrame();
        room = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
    } else {
        return {};
    }
    const int lines = int(text.count(QLatin1Char('\n'))) + 1;
    const int needW = TextWidth(fm, text), needH = lines * fm.height();
    if (needW <= room.width() && needH <= room.height() + 1)
        return {};
    return QStringLiteral("%1 needs %2x%3 for its text, has %4x%5")
        .arg(Describe(w))
        .arg(needW)
        .arg(needH)
        .arg(room.width())
        .arg(room.height());
}

QStringList LayoutFaults(QWidget* root, QSize designTwips)
{
    QStringList faults;
    struct Item {
        QWidget* w;
        QRect r;
    };
    std::vector<Item> items;
    const QList<QWidget*> all = root->findChildren<QWidget*>();
    for (QWidget* w : all) {
        if (!w->isVisible() || !w->isVisibleTo(root) || w->isWindow())
            continue;
        const QString text = TextFault(w);
        if (!text.isEmpty() && !qobject_cast<const QAbstractItemView*>(w->parentWidget()))
            faults << text;
        if (!IsControl(w) || IsInternal(w, root))
            continue;
        bool scrolled = false;
        const QRect whole(w->mapTo(root, QPoint(0, 0)), w->size());
        const QRect seen = VisibleRect(w, root, &scrolled);
        if (!scrolled && seen != whole)
            faults << QStringLiteral("%1 is cut by its frame: %2,%3 %4x%5 of %6,%7 %8x%9 seen")
                          .arg(Describe(w))
                          .arg(seen.x())
                          .arg(seen.y())
                          .arg(seen.width())
                          .arg(seen.height())
                          .arg(whole.x())
                          .arg(whole.y())
                          .arg(whole.width())
                          .arg(whole.height());
        if (!scrolled)
            items.push_back({w, whole});
    }
    for (size_t i = 0; i < items.size(); ++i) {
        for (size_t j = i + 1; j < items.size(); ++j) {
            const Item& a = items[i];
            const Item& b = items[j];
            if (a.w->isAncestorOf(b.w) || b.w->isAncestorOf(a.w))
                continue;
            const QRect both = a.r & b.r;
            if (both.width() > 1 && both.height() > 1)
                faults << QStringLiteral("%1 and %2 overlap by %3x%4")
                              .arg(Describe(a.w), Describe(b.w))
                              .arg(both.width())
                              .arg(both.height());
        }
    }
    if (designTwips.isValid()) {
        const QSize design(TwipsToPixels(designTwips.width()), TwipsToPixels(designTwips.height()));
        if (root->width() < design.width() || root->height() < design.height())
            faults << QStringLiteral("the content is %1x%2, its design size %3x%4")
                          .arg(root->width())
                          .arg(root->height())
                          .arg(design.width())
                          .arg(design.height());
    }
    if (root->layout()) {
        const QSize need = root->minimumSizeHint();
        if (root->width() < need.width() || root->height() < need.height())
            faults << QStringLiteral("the content is %1x%2, its layout needs %3x%4")
                          .arg(root->width())
                          .arg(root->height())
                          .arg(need.width())
                          .arg(need.height());
    }
    return faults;
}

// A child window of the main window's area opens wholly inside that area
// at the main window's first size: a part outside it is cut off for the user.
QString AreaFault(QWidget* w, MDI& mdi)
{
    QWidget* area = Control<QMdiArea>(&mdi, "mdiArea")->viewport();
    for (QWidget* p = w; p; p = p->parentWidget()) {
        auto* sub = qobject_cast<QMdiSubWindow*>(p);
        if (!sub)
            continue;
        if (sub->mdiArea() != Control<QMdiArea>(&mdi, "mdiArea"))
            return {};
        const QRect placed(sub->mapTo(area, QPoint(0, 0)), sub->size());
        if (area->rect().contains(placed))
            return {};
        return QStringLiteral("the window lies at %1,%2 %3x%4, partly outside the main window's area %5x%6")
            .arg(placed.x())
            .arg(placed.y())
            .arg(placed.width())
            .arg(placed.height())
            .arg(area->width())
            .arg(area->height());
    }
    return {};
}

QString FileName(QString name)
{
    for (QChar& c : name)
        if (!c.isLetterOrNumber())
            c = QLatin1Char('_');
    return name + QStringLiteral(".png");
}

void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Opens each window of the table that take accepts in a fresh program and
// checks it; the number of windows with faults.
int CheckWindows(const std::function<bool(const WindowRow&)>& take)
{
    const QString shots = qEnvironmentVariable("RK720N_SHOTS");
    if (!shots.isEmpty())
        QDir().mkpath(shots);
    qputenv("RK720N_PORTS", "/nonexistent/tty0");
    int failing = 0;
    for (const WindowRow& row : Windows()) {
        if (!take(row))
            continue;
        SCOPED_TRACE(row.name);
        TestHome home;
        {
            auto mdi = StartOfflineMainWindow();
            if (!mdi) {
                ADD_FAILURE() << "the program did not start";
                return failing + 1;
            }
            Settle();
            QWidget* w = row.open(*mdi);
            if (!w) {
                ADD_FAILURE() << row.name << " did not open";
                ++failing;
                mdi->close();
                continue;
            }
            Settle();
            QStringList faults = LayoutFaults(w, row.designTwips);
            if (const QString outside = AreaFault(w, *mdi); !outside.isEmpty())
                faults << outside;
            if (!shots.isEmpty()) {
                QWidget* frame = w->parentWidget() && !w->isWindow() ? w->parentWidget() : w;
                frame->grab().save(QDir(shots).filePath(FileName(QLatin1String(row.name))));
            }
            if (row.knownFault) {
                if (!faults.isEmpty())
                    std::cout << "[ known ] " << row.name << " (" << row.knownFault << "): "
                              << faults.join(QStringLiteral("; ")).toStdString() << "\n";
            } else if (!faults.isEmpty()) {
                ++failing;
                ADD_FAILURE() << row.name << ":\n  " << faults.join(QStringLiteral("\n  ")).toStdString();
            }
            mdi->close();
        }
        Settle();
    }
    qunsetenv("RK720N_PORTS");
    return failing;
}

TEST(Layout, EveryWindowAtItsFirstSize)
{
    EXPECT_EQ(CheckWindows([](const WindowRow&) { return true; }), 0);
}

// At a larger desktop font (13 pt) every window but the measurement window,
// whose arrangement has rules of its own, grows to fit what it shows: no two
// controls overlap, none is cut, each text fits ("Printer settings" was of a
// fixed size). A path too wide for the area loses its middle by design.
TEST(Layout, EveryWindowGrowsToFitALargerDesktopFont)
{
    const QFont before = QApplication::font();
    QFont large = before;
    large.setPointSizeF(13);
    QApplication::setFont(large);
    const int failing = CheckWindows([](const WindowRow& row) {
        const QString name = QLatin1String(row.name);
        return !name.startsWith(QLatin1String("measurement")) &&
               name != QLatin1String("automatic storage after a failed store");
    });
    QApplication::setFont(before);
    EXPECT_EQ(failing, 0);
}

}  // namespace

namespace {

// "Print" opens "Printer settings" with "Print Preview" beside it: neither
// covers the other's title bar and both lie within the main window's area, at
// the desktop font as it is and at 13 pt (where "Printer settings" grows), on
// a 1366 x 768 desktop (also at 125 %) and a 1024 x 768 one.
TEST(Layout, ThePrintWindowsLeaveEachOthersTitleBarsFree)
{
    const QFont desktopFont = QApplication::font();
    qputenv("RK720N_PORTS", "/nonexistent/tty0");
    const struct {
        const char* name;
        QSize inside;
        int pointSize;  // of the desktop font; 0 as it is
    } screens[] = {
        {"1366 x 768", QSize(1366, 688), 0},
        {"1366 x 768, 13 pt", QSize(1366, 688), 13},
        {"1024 x 768, 13 pt", QSize(1024, 700), 13},
        {"1366 x 768 at 125 %", QSize(1093, 540), 0},
        {"1366 x 768 at 125 %, 13 pt", QSize(1093, 540), 13},
        {"1024 x 768 at 125 %, 13 pt", QSize(819, 540), 13},
        {"1366 x 768 at 150 %", QSize(911, 438), 0},
        {"1920 x 1080 at 200 %", QSize(960, 466), 0},
    };
    for (const auto& screen : screens) {
        SCOPED_TRACE(screen.name);
        QFont font = desktopFont;
        if (screen.pointSize > 0)
            font.setPointSize(screen.pointSize);
        QApplication::setFont(font);
        TestHome home;
        auto mdi = StartOfflineMainWindow();
        ASSERT_TRUE(mdi);
        mdi->resize(screen.inside);
        Settle();
        QTest::mouseClick(Control<QPushButton>(MainToolbar(mdi.get()), "Command1"), Qt::LeftButton);
        Settle();
        QWidget* settings = ChildFrame(PrinterSettingsWindow::instance());
        QWidget* preview = ChildFrame(PrintPreviewWindow::instance());
        ASSERT_TRUE(settings && preview && settings->isVisible() && preview->isVisible());
        ASSERT_NE(settings, PrinterSettingsWindow::instance()) << "a frame in the main window's area";
        const QWidget* view = Control<QMdiArea>(mdi.get(), "mdiArea")->viewport();
        const auto titleBar = [](QWidget* frame) {
            QStyleOptionTitleBar opt;
            opt.initFrom(frame);
            return QRect(frame->geometry().topLeft(),
                         QSize(frame->width(), frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, &opt, frame)));
        };
        const auto text = [](const QRect& r) {
            return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
        };
        const auto check = [&](const char* road) {
            SCOPED_TRACE(road);
            if (const QString shots = qEnvironmentVariable("RK720N_SHOTS"); !shots.isEmpty() && QDir().mkpath(shots))
                mdi->grab().save(QDir(shots).filePath(
                    FileName(QStringLiteral("print windows %1 %2").arg(QLatin1String(screen.name), QLatin1String(road)))));
            EXPECT_FALSE(settings->geometry().intersects(titleBar(preview)))
                << "\"Printer settings\" at " << text(settings->geometry()) << " over the preview's title "
                << text(titleBar(preview));
            EXPECT_FALSE(preview->geometry().intersects(titleBar(settings)))
                << "\"Print Preview\" at " << text(preview->geometry()) << " over the settings' title "
                << text(titleBar(settings));
            // Both within the area, without scrolling.
            for (QWidget* frame : {settings, preview})
                EXPECT_TRUE(view->rect().contains(frame->geometry()))
                    << frame->windowTitle().toStdString() << " at " << text(frame->geometry()) << " in the area's "
                    << view->width() << "x" << view->height();
        };
        check("first opened");
        // The user closes the preview, drags "Printer settings" to the area's
        // bottom and presses "Print" again: the preview comes back where both
        // titles stay in sight, not below the settings and out of the area.
        preview->close();
        Settle();
        settings->move(settings->x(), view->height() - settings->height());
        QTest::mouseClick(Control<QPushButton>(MainToolbar(mdi.get()), "Command1"), Qt::LeftButton);
        Settle();
        preview = ChildFrame(PrintPreviewWindow::instance());
        ASSERT_TRUE(preview && preview->isVisible());
        check("opened again under the moved settings");
        mdi->close();
        Settle();
    }
    QApplication::setFont(desktopFont);
    qunsetenv("RK720N_PORTS");
}

// The widget a mouse click at the centre of w lands on, as the user clicks it.
QWidget* UnderMouse(QWidget* w)
{
    QWidget* top = w->window();
    return top->childAt(w->mapTo(top, w->rect().center()));
}

TEST(Layout, OptionsAreChosenWhereTheyAreSeen)
{
    TestHome home;
    auto mdi = StartOfflineMainWindow();
    ASSERT_TRUE(mdi);
    Grafik* g = grafik();
    Control<QTabWidget>(g, "grtab")->setCurrentIndex(1);
    Settle();
    for (QButtonGroup* group : {Control<QButtonGroup>(g, "ospan"), Control<QButtonGroup>(g, "obw"), Control<QButtonGroup>(g, "oatt"), Control<QButtonGroup>(g, "odet"), Control<QButtonGroup>(g, "omemb")})
        for (QAbstractButton* b : group->buttons())
            EXPECT_EQ(UnderMouse(b), b) << b->text().toStdString();

    SwitchToEmcMode();
    Control<QTabWidget>(g, "grtab")->setCurrentIndex(2);
    Settle();
    QAbstractButton* att40 = nullptr;
    for (QRadioButton* b : Control<QFrame>(g, "fTest")->findChildren<QRadioButton*>()) {
        if (!b->isVisible())
            continue;
        EXPECT_EQ(UnderMouse(b), b) << b->text().toStdString();
        if (b->text() == QLatin1String("40 dB"))
            att40 = b;
    }
    ASSERT_TRUE(att40);
    QWidget* hit = UnderMouse(att40);
    ASSERT_TRUE(hit);
    const QPointF at = hit->mapFrom(g->window(), att40->mapTo(g->window(), att40->rect().center()));
    const QPointF global = hit->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(hit, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(hit, &release);
    EXPECT_EQ(G.emcTest.testAtten, 40.0f);
    mdi->close();
    mdi.reset();
    Settle();
    qunsetenv("RK720N_PORTS");
}

}  // namespace

namespace {

// At its first place the level meter opens at its design size beside the
// measurement window when the main window's area has room there.
TEST(Layout, LevelMeterOpensBesideTheChart)
{
    qputenv("RK720N_PORTS", "/nonexistent/tty0");
    TestHome home;
    auto mdi = std::make_unique<MDI>();
    ConnectMainWindow(mdi.get());
    ASSERT_TRUE(MDIForm_Load(mdi.get()));
    Control<QTimer>(mdi.get(), "Timer1")->stop();
    Control<QTimer>(mdi.get(), "Timer4")->stop();
    mdi->resize(1700, 1000);
    mdi->show();
    SwitchToEmcMode();
    Settle();
    ShowLevelMeter();
    Settle();
    LevelMeterWindow* meter = LevelMeterWindow::instance();
    ASSERT_TRUE(meter);
    EXPECT_GE(meter->width(), TwipsToPixels(LevelMeterWindow::DesignWidth));
    EXPECT_GE(meter->height(), TwipsToPixels(LevelMeterWindow::DesignHeight));
    QWidget* area = Control<QMdiArea>(mdi.get(), "mdiArea")->viewport();
    Grafik* g = grafik();
    const QRect chart(Control<Picture>(g, "Picture1")->mapTo(area, QPoint(0, 0)), Control<Picture>(g, "Picture1")->size());
    const QRect placed(meter->mapTo(area, QPoint(0, 0)), meter->size());
    EXPECT_FALSE(placed.intersects(chart));
    EXPECT_TRUE(area->rect().contains(placed));
    mdi->close();
    mdi.reset();
    Settle();
    qunsetenv("RK720N_PORTS");
}

}  // namespace

namespace {

// The main window's inside on a 1024 x 768 desktop once a title bar and a
// panel have taken their share.
const QSize SmallDesktop(1024, 700);

// Scrolls the main window's area along one scroll bar by the least that
// brings [start, start + length) (in the viewport's coordinates) into a view
// of that extent; false when the scroll bar's range does not reach that far.
bool ScrollIntoView(QScrollBar* bar, int start, int length, int view)
{
    if (length > view)
        return false;
    // Moving the content by d shows [start - d, start - d + length).
    const int d = std::clamp(0, start + length - view, start);
    const int wanted = bar->value() + d;
    if (wanted < bar->minimum() || wanted > bar->maximum())
        return false;
    bar->setValue(wanted);
    return true;
}

// The controls of w that the user cannot see in the main window's area, nor
// bring into view with its scroll bars. A control larger than the area (a
// chart, a table) is reachable when its first and its last part can each be
// scrolled into view. The scroll bars are put back.
QStringList ReachFaults(QWidget* w, MDI& mdi)
{
    QMdiArea* area = Control<QMdiArea>(&mdi, "mdiArea");
    QWidget* view = area->viewport();
    if (!area->isAncestorOf(w))
        return {};
    QStringList faults;
    QScrollBar* h = area->horizontalScrollBar();
    QScrollBar* v = area->verticalScrollBar();
    const int h0 = h->value(), v0 = v->value();
    for (QWidget* c : w->findChildren<QWidget*>()) {
        if (!c->isVisible() || !c->isVisibleTo(w) || !IsControl(c) || IsInternal(c, w))
            continue;
        const QRect r(c->mapTo(view, QPoint(0, 0)), c->size());
        const int width = std::min(r.width(), view->width()), height = std::min(r.height(), view->height());
        // The control's first part (top left) and its last (bottom right).
        const QRect parts[] = {QRect(QPoint(0, 0), QSize(width, height)),
                               QRect(QPoint(r.width() - width, r.height() - height), QSize(width, height))};
        for (const QRect& part : parts) {
            const QRect at = part.translated(r.topLeft());
            const bool scrolled = ScrollIntoView(h, at.x(), at.width(), view->width()) &&
                                  ScrollIntoView(v, at.y(), at.height(), view->height());
            const QRect now = part.translated(c->mapTo(view, QPoint(0, 0)));
            h->setValue(h0);
            v->setValue(v0);
            if (scrolled && view->rect().contains(now))
                continue;
            faults << QStringLiteral("%1 at %2,%3 %4x%5 cannot be brought into the area's %6x%7")
                          .arg(Describe(c))
                          .arg(r.x())
                          .arg(r.y())
                          .arg(r.width())
                          .arg(r.height())
                          .arg(view->width())
                          .arg(view->height());
            break;
        }
    }
    return faults;
}

// On a 1024 x 768 desktop every control of every window can be reached: it
// is in view, or the main window's area scrolls it into view. The
// measurement window is tried as it opens and maximised, in both modes, and
// also in a main window of 800 x 560. With RK720N_SHOTS set, the main window
// is saved there as a PNG each time.
TEST(Layout, EveryControlCanBeReachedOnASmallDesktop)
{
    qputenv("RK720N_PORTS", "/nonexistent/tty0");
    for (const WindowRow& row : Windows()) {
        const bool measurement = QLatin1String(row.name).startsWith(QLatin1String("measurement"));
        std::vector<QSize> sizes{SmallDesktop};
        if (measurement)
            sizes.push_back(QSize(800, 560));
        for (const QSize& size : sizes) {
            for (bool maximized : {false, true}) {
                if (maximized && !measurement)
                    continue;
                SCOPED_TRACE(QStringLiteral("%1 in %2x%3%4")
                                 .arg(QLatin1String(row.name))
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(maximized ? QStringLiteral(", maximised") : QString())
                                 .toStdString());
                TestHome home;
                {
                    auto mdi = StartOfflineMainWindow();
                    ASSERT_TRUE(mdi);
                    mdi->resize(size);
                    Settle();
                    QWidget* w = row.open(*mdi);
                    ASSERT_TRUE(w);
                    if (maximized)
                        ChildFrame(w)->showMaximized();
                    Settle();
                    if (const QString shots = qEnvironmentVariable("RK720N_SHOTS"); !shots.isEmpty()) {
                        QDir().mkpath(shots);
                        mdi->grab().save(QDir(shots).filePath(FileName(
                            QStringLiteral("small %1 %2x%3%4")
                                .arg(QLatin1String(row.name))
                                .arg(size.width())
                                .arg(size.height())
                                .arg(maximized ? QStringLiteral(" max") : QString()))));
                        // And scrolled to the area's bottom right end.
                        QScrollBar* hb = Control<QMdiArea>(mdi.get(), "mdiArea")->horizontalScrollBar();
                        QScrollBar* vb = Control<QMdiArea>(mdi.get(), "mdiArea")->verticalScrollBar();
                        const int h0 = hb->value(), v0 = vb->value();
                        hb->setValue(hb->maximum());
                        vb->setValue(vb->maximum());
                        mdi->grab().save(QDir(shots).filePath(FileName(
                            QStringLiteral("small %1 %2x%3%4 scrolled")
                                .arg(QLatin1String(row.name))
                                .arg(size.width())
                                .arg(size.height())
                                .arg(maximized ? QStringLiteral(" max") : QString()))));
                        hb->setValue(h0);
                        vb->setValue(v0);
                    }
                    const QStringList faults = ReachFaults(w, *mdi);
                    EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("\n  ")).toStdString();
                    mdi->close();
                }
                Settle();
            }
        }
    }
    qunsetenv("RK720N_PORTS");
}

// The small dialogs of the definitions show their whole title and carry the
// close button of a dialog, not the minimise and maximise buttons of a window.
TEST(Layout, SmallDialogsShowTheirTitleAndOnlyACloseButton)
{
    qputenv("RK720N_PORTS", "/nonexistent/tty0");
    const std::vector<std::pair<const char*, std::function<QWidget*()>>> dialogs = {
        {"New / Copy Test", [] { OpenNewTestDialog(); return Find<NewCopyDialog>(); }},
        {"Delete EMC-Test", [] { OpenDeleteTestDialog(); return Find<DeleteDialog>(); }},
        {"New / Copy Configuration", [] { OpenNewConfigDialog(); return Find<NewCopyDialog>(); }},
        {"Delete Configurations", [] { OpenDeleteConfigDialog(); return Find<DeleteDialog>(); }},
        {"New / Copy Limitdefinition", [] { OpenNewLimitDialog(); return Find<NewDefinitionDialog>(); }},
        {"Delete limitdefinition", [] { OpenDeleteLimitDialog(); return Find<DeleteDefinitionDialog>(); }},
        {"New / Copy Loss/Gain Components", [] { OpenNewLossDialog(); return Find<NewDefinitionDialog>(); }},
        {"Delete Loss/Gain Components", [] { OpenDeleteLossDialog(); return Find<DeleteDefinitionDialog>(); }},
    };
    for (const auto& [title, open] : dialogs) {
        SCOPED_TRACE(title);
        TestHome home;
        auto mdi = StartOfflineMainWindow();
        ASSERT_TRUE(mdi);
        Settle();
        QWidget* w = open();
        ASSERT_TRUE(w);
        Settle();
        auto* sub = qobject_cast<QMdiSubWindow*>(ChildFrame(w));
        ASSERT_TRUE(sub);
        EXPECT_EQ(sub->windowTitle(), QLatin1String(title));
        const Qt::WindowFlags flags = sub->windowFlags();
        EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
        // The label of the title bar, as the style lays it out at the frame's
        // width, holds the title in the title bar's font.
        QStyleOptionTitleBar opt;
        opt.initFrom(sub);
        opt.rect = QRect(0, 0, sub->width(), sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &opt, sub));
        opt.text = sub->windowTitle();
        opt.titleBarFlags = flags;
        opt.titleBarState = Qt::WindowActive;
        opt.subControls = QStyle::SC_All;
        const QRect label = sub->style()->subControlRect(QStyle::CC_TitleBar, &opt, QStyle::SC_TitleBarLabel, sub);
        QFont font = QApplication::font("QMdiSubWindowTitleBar");
        font.setBold(true);
        EXPECT_GE(label.width(), QFontMetrics(font).horizontalAdvance(opt.text))
            << "frame " << sub->width() << " px wide";
        mdi->close();
        mdi.reset();
        Settle();
    }
    qunsetenv("RK720N_PORTS");
}

TEST(Layout, TheMainWindowOpensWithinTheScreensFreeArea)
{
    const QMargins frame(4, 30, 4, 4);
    struct Case {
        const char* what;
        QRect available;
        bool maximized;
    } cases[] = {
        {"1024 x 768 with a panel", QRect(0, 0, 1024, 738), true},
        {"1024 x 768 with a panel at the top", QRect(0, 32, 1024, 736), true},
        {"800 x 600", QRect(0, 0, 800, 600), true},
        {"1920 x 1080 with a panel", QRect(0, 0, 1920, 1040), false},
        {"a second screen", QRect(1920, 0, 1280, 1024), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MainWindowPlacement p = PlaceMainWindow(c.available, frame);
        EXPECT_EQ(p.maximized, c.maximized);
        EXPECT_TRUE(c.available.contains(p.geometry.marginsAdded(frame)));
        if (!c.maximized) {
            EXPECT_EQ(p.geometry.size(), QSize(1024, 768));
        }
    }
}

// A path longer than the main window's area is wide: the "AutoStore" window
// grows to the area's width and no further, and its lines stay whole in
// height and inside the window (their middle gives way, not their end).
TEST(Layout, AutoStoreLinesOfAPathWiderThanTheAreaStayInside)
{
    TestHome home;
    auto mdi = StartOfflineMainWindow();
    ASSERT_TRUE(mdi);
    mdi->resize(SmallDesktop);
    ShowAutostoreWindow();
    Settle();
    const QString folder = home.file(QString(150, QLatin1Char('m')));
    ASSERT_TRUE(QDir().mkpath(folder));
    G.autostore.autostoreBaseName = folder + QStringLiteral("/Automess");
    AutoSaveMeasurement();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    AutoSaveMeasurement();
    Settle();
    AutostoreWindow* w = autost();
    ASSERT_NE(w, nullptr);
    if (const QString shots = qEnvironmentVariable("RK720N_SHOTS"); !shots.isEmpty() && QDir().mkpath(shots))
        mdi->grab().save(QDir(shots).filePath(QStringLiteral("autostore_long_path.png")));
    EXPECT_EQ(AreaFault(w, *mdi), QString());
    for (const char* name : {"Label1", "Label6"}) {
        SCOPED_TRACE(name);
        QLabel* line = Control<QLabel>(w, name);
        ASSERT_TRUE(line->isVisible());
        bool scrolled = false;
        const QRect whole(line->mapTo(w, QPoint(0, 0)), line->size());
        EXPECT_EQ(VisibleRect(line, w, &scrolled), whole);
        const int lines = int(line->text().count(QLatin1Char('\n'))) + 1;
        EXPECT_GE(line->contentsRect().height() + 1, lines * line->fontMetrics().height());
        EXPECT_LT(line->width(), TextWidth(line->fontMetrics(), line->text()));  // the case in question
    }
    CloseMainWindow(mdi);
}

}  // namespace

namespace {

// The main window's inside on small screens, in logical pixels: a 1366 x 768
// laptop at 125 % and 150 % scaling, a 1024 x 600 netbook, a 1024 x 768
// desktop at 125 % and a 1920 x 1080 one at 200 %, each once a title bar and
// a panel have taken their share. The two at 150 % and 200 % are lower than
// the side panel in one column needs: there it stands in two.
struct SmallScreen {
    const char* name;
    QSize inside;
    bool twoColumns;
};
const SmallScreen SmallScreens[] = {
    {"1366 x 768 at 125 %", QSize(1093, 540), false},
    {"1024 x 600", QSize(1024, 520), false},
    {"1024 x 768 at 125 %", QSize(819, 540), false},
    {"1366 x 768 at 150 %", QSize(911, 438), true},
    {"1920 x 1080 at 200 %", QSize(960, 466), true},
};

// On a small screen the maximised measurement window shows its chart, both
// scales and the controls of the side panel together, without scrolling; the
// pages behind the other tabs may scroll. Both modes.
TEST(Layout, ASmallScreenShowsChartAxisAndSidePanelTogether)
{
    qputenv("RK720N_PORTS", "/nonexistent/tty0");
    for (const SmallScreen& screen : SmallScreens) {
        for (const bool emc : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1%2").arg(QLatin1String(screen.name), emc ? QStringLiteral(", EMC") : QString()).toStdString());
            TestHome home;
            auto mdi = StartOfflineMainWindow();
            ASSERT_TRUE(mdi);
            mdi->resize(screen.inside);
            Settle();
            QWidget* g = MeasurementTab(emc, 0);
            ChildFrame(g)->showMaximized();
            Settle();
            QMdiArea* area = Control<QMdiArea>(mdi.get(), "mdiArea");
            QWidget* view = area->viewport();
            if (const QString shots = qEnvironmentVariable("RK720N_SHOTS"); !shots.isEmpty()) {
                QDir().mkpath(shots);
                mdi->grab().save(QDir(shots).filePath(FileName(QStringLiteral("chart %1%2").arg(QLatin1String(screen.name), emc ? QStringLiteral(" EMC") : QString()))));
            }
            EXPECT_EQ(area->verticalScrollBar()->value(), 0);
            EXPECT_EQ(area->horizontalScrollBar()->value(), 0);
            std::vector<QWidget*> wanted = {Control<Picture>(g, "Picture1"), Control<Picture>(g, "Picture2"),
                                            Control<Picture>(g, "Picture3")};
            for (QWidget* c : Control<QWidget>(g, "Picture4")->findChildren<QWidget*>())
                if (c->isVisibleTo(g) && IsControl(c))
                    wanted.push_back(c);
            ASSERT_GT(wanted.size(), 10u);
            for (QWidget* c : wanted) {
                const QRect r(c->mapTo(view, QPoint(0, 0)), c->size());
                EXPECT_TRUE(view->rect().contains(r))
                    << Describe(c).toStdString() << " at " << r.x() << "," << r.y() << " " << r.width() << "x"
                    << r.height() << " outside the area's " << view->width() << "x" << view->height();
            }
            // Tab goes through the side panel as the eye reads it, in one
            // column or two: each stop in the row of the one before, right of
            // it, or in a row below.
            QWidget* side = Control<QWidget>(g, "Picture4");
            std::vector<QWidget*> stops;
            for (QWidget* w = side->nextInFocusChain(); w != side && stops.size() < 100; w = w->nextInFocusChain())
                if (side->isAncestorOf(w) && w->isVisibleTo(g) && (w->focusPolicy() & Qt::TabFocus))
                    stops.push_back(w);
            ASSERT_GE(stops.size(), 4u);
            for (size_t i = 1; i < stops.size(); ++i) {
                const QRect a(stops[i - 1]->mapTo(side, QPoint(0, 0)), stops[i - 1]->size());
                const QRect b(stops[i]->mapTo(side, QPoint(0, 0)), stops[i]->size());
                const bool sameRow = b.top() < a.bottom() && a.top() < b.bottom();
                EXPECT_TRUE(sameRow ? b.left() > a.left() : b.top() > a.top())
                    << Describe(stops[i]).toStdString() << " after " << Describe(stops[i - 1]).toStdString();
            }
            // A chart the user can read: not squeezed to a strip.
            EXPECT_GE(Control<Picture>(g, "Picture1")->height(), 200);
            EXPECT_GE(Control<Picture>(g, "Picture1")->width(), 400);
            mdi->close();
        }
        Settle();
    }
    qunsetenv("RK720N_PORTS");
}

// The measurement window's first view lies within the main window's area,
// whether the main window gets its size before it is shown (as the program
// places it at start) or after (a window manager that maximises it later, a
// user who makes it smaller): no scroll bar, the chart and both scales seen.
// Both modes, the small screens.
TEST(Layout, TheFirstViewOfTheChartLiesWithinTheArea)
{
    qputenv("RK720N_PORTS", "/nonexistent/tty0");
    for (const SmallScreen& screen : SmallScreens) {
        for (const bool emc : {false, true}) {
            for (const bool sizedFirst : {true, false}) {
                SCOPED_TRACE(QStringLiteral("%1%2, %3")
                                 .arg(QLatin1String(screen.name), emc ? QStringLiteral(", EMC") : QString(),
                                      sizedFirst ? QStringLiteral("sized, then shown") : QStringLiteral("shown, then sized"))
                                 .toStdString());
                TestHome home;
                auto mdi = std::make_unique<MDI>();
                ConnectMainWindow(mdi.get());
                ASSERT_TRUE(MDIForm_Load(mdi.get()));
                Control<QTimer>(mdi.get(), "Timer1")->stop();
                Control<QTimer>(mdi.get(), "Timer4")->stop();
                if (emc)
                    SwitchToEmcMode();
                if (sizedFirst)
                    mdi->resize(screen.inside);
                mdi->show();
                Settle();
                if (!sizedFirst)
                    mdi->resize(screen.inside);
                Settle();
                QMdiArea* area = Control<QMdiArea>(mdi.get(), "mdiArea");
                QWidget* view = area->viewport();
                Grafik* g = grafik();
                const QRect frame(ChildFrame(g)->mapTo(view, QPoint(0, 0)), ChildFrame(g)->size());
                EXPECT_TRUE(view->rect().contains(frame))
                    << "the window at " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
                    << " in the area's " << view->width() << "x" << view->height();
                EXPECT_EQ(area->verticalScrollBar()->maximum(), 0);
                EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0);
                for (const char* name : {"Picture1", "Picture2", "Picture3"}) {
                    auto* c = Control<Picture>(g, name);
                    EXPECT_TRUE(view->rect().contains(QRect(c->mapTo(view, QPoint(0, 0)), c->size()))) << name;
                }
                // The chart's page shows the side panel whole: its controls,
                // read-outs and legend.
                QWidget* side = Control<QWidget>(g, "Picture4");
                QWidget* page = side->parentWidget();
                for (QWidget* c : side->findChildren<QWidget*>())
                    if (c->isVisibleTo(g)) {
                        EXPECT_TRUE(page->rect().contains(QRect(c->mapTo(page, QPoint(0, 0)), c->size())))
                            << Describe(c).toStdString() << " outside the page";
                        EXPECT_GE(c->height(), std::min(c->minimumSizeHint().height(), c->maximumHeight()))
                            << Describe(c).toStdString() << " squeezed";
                    }
                // A cursor's level stands beside its frequency only where one column is too high.
                EXPECT_EQ(Control<QLabel>(g, "leva")->y() == Control<QLabel>(g, "freqa")->y(), screen.twoColumns);
                mdi->close();
            }
        }
        Settle();
    }
    qunsetenv("RK720N_PORTS");
}

}  // namespace

namespace {

// Back on "Signal-Window" after a page that needed more room, the
// measurement window gives that room back: it has the size it had before,
// within the area, and the chart, both scales, the EMC view row and
// "Zoom On" are seen without scrolling, as on the first view. Both modes; a
// 1280 x 720 and a 1024 x 600 screen, and a 1366 x 768 one with a 13 pt
// desktop font.
TEST(Layout, BackOnTheChartTheWindowGivesBackWhatAPageTook)
{
    const struct {
        const char* name;
        QSize inside;
        int pointSize;  // of the desktop font; 0 as it is
    } screens[] = {
        {"1280 x 720", QSize(1280, 640), 0},
        {"1024 x 600", QSize(1024, 520), 0},
        {"1366 x 768, 13 pt", QSize(1366, 688), 13},
    };
    const QFont desktopFont = QApplication::font();
    qputenv("RK720N_PORTS", "/nonexistent/tty0");
    for (const auto& screen : screens) {
        QFont font = desktopFont;
        if (screen.pointSize > 0)
            font.setPointSize(screen.pointSize);
        QApplication::setFont(font);
        for (const bool emc : {false, true}) {
            TestHome home;
            auto mdi = StartOfflineMainWindow();
            ASSERT_TRUE(mdi);
            mdi->resize(screen.inside);
            Settle();
            QWidget* g = MeasurementTab(emc, 0);
            Settle();
            QMdiArea* area = Control<QMdiArea>(mdi.get(), "mdiArea");
            QWidget* frame = ChildFrame(g);
            const QSize first = frame->size();
            QTabWidget* tabs = Control<QTabWidget>(g, "grtab");
            QTabWidget* definitions = Control<QTabWidget>(g, "equTab");
            // The chart, both scales and in EMC mode the view row are seen.
            auto chartInView = [&](const std::string& where) {
                if (const QString shots = qEnvironmentVariable("RK720N_SHOTS"); !shots.isEmpty() && QDir().mkpath(shots))
                    mdi->grab().save(QDir(shots).filePath(FileName(QString::fromStdString(where))));
                EXPECT_EQ(area->verticalScrollBar()->value(), 0);
                EXPECT_EQ(area->horizontalScrollBar()->value(), 0);
                QWidget* view = area->viewport();
                std::vector<QWidget*> wanted = {Control<Picture>(g, "Picture1"), Control<Picture>(g, "Picture2"),
                                                Control<Picture>(g, "Picture3")};
                if (emc) {
                    wanted.push_back(Control<QWidget>(g, "Frame1"));
                    wanted.push_back(Control<QCheckBox>(g, "Check6"));
                }
                for (QWidget* c : wanted) {
                    const QRect r(c->mapTo(view, QPoint(0, 0)), c->size());
                    EXPECT_TRUE(c->isVisible() && view->rect().contains(r))
                        << Describe(c).toStdString() << " at " << r.x() << "," << r.y() << " " << r.width() << "x"
                        << r.height() << " outside the area's " << view->width() << "x" << view->height();
                }
            };
            const std::string screenName =
                QStringLiteral("%1%2").arg(QLatin1String(screen.name), emc ? QStringLiteral(", EMC") : QString()).toStdString();
            {
                SCOPED_TRACE(screenName + ", first view");
                chartInView("first " + screenName);
            }
            for (const int page : {1, 2, 3}) {
                const std::string where = screenName + ", after " + tabs->tabText(page).toStdString();
                SCOPED_TRACE(where);
                tabs->setCurrentIndex(page);
                Settle();
                if (page == 3) {
                    for (int sub = 0; sub < definitions->count(); ++sub) {
                        definitions->setCurrentIndex(sub);
                        Settle();
                    }
                }
                if (page == 1 && !emc) {
                    EXPECT_GT(frame->height(), first.height()) << "the page took more room";
                }
                tabs->setCurrentIndex(0);
                Settle();
                EXPECT_EQ(frame->size(), first.boundedTo(area->maximumViewportSize()));
                chartInView("back " + where);
            }
            mdi->close();
        }
        Settle();
    }
    QApplication::setFont(desktopFont);
    qunsetenv("RK720N_PORTS");
}

}  // namespace
