#include "FocusTelling.h"

#include "Application.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTabBar>
#include <QThread>
#include <QTimer>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <utility>

namespace {

AccessibilityListener listener = nullptr;

void PassOn(QAccessibleEvent* e)
{
    if (!QAccessible::isActive())
        return;  // no screen reader listens (what is told is followed all the same)
    if (listener) {
        listener(e);
        return;
    }
    if (QPlatformIntegration* platform = QGuiApplicationPrivate::platformIntegration())
        if (QPlatformAccessibility* bridge = platform->accessibility())
            bridge->notifyAccessibilityUpdate(e);
}

// The current cell of an item view as its accessibility interface numbers
// its children, or -1.
int CurrentCellOf(QAbstractItemView* view)
{
    const QModelIndex current = view->currentIndex();
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(view);
    if (!current.isValid() || !a || !a->tableInterface())
        return -1;
    QAccessibleInterface* cell = a->tableInterface()->cellAt(current.row(), current.column());
    return cell ? a->indexOfChild(cell) : -1;
}

// How deep the event being handled now lies in others still being handled:
// a wait that lets the window's events run (a dialog's loop, or an exchange
// that runs them itself) handles each one deeper than the event that began
// the wait.
int HandlingDepth()
{
    return Application::HandlingDepth();
}

// The window of the main window's area that w lies in (or is), if any.
QMdiSubWindow* AreaWindowOf(QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
            return sub;
    return nullptr;
}

class FocusTeller : public QObject {
public:
    explicit FocusTeller(QObject* parent) : QObject(parent)
    {
        connect(qApp, &QApplication::focusChanged, this, &FocusTeller::moved);
        stillRunning_.setSingleShot(true);
        stillRunning_.setInterval(50);
        connect(&stillRunning_, &QTimer::timeout, this, &FocusTeller::tell);
    }
    static void handle(QAccessibleEvent* e)
    {
        if (e->type() != QAccessible::Focus || !teller || IsMenu(e->object())) {
            if (!teller || teller->before(*e))
                PassOn(e);
            return;
        }
        teller->heard(*e);
    }
    static inline FocusTeller* teller = nullptr;

private:
    // A part of the control with the focus (a table's cell, a page tab) as
    // Qt names it, kept for the telling.
    void heard(const QAccessibleEvent& e)
    {
        if (e.object() && e.object() == QApplication::focusWidget() && e.child() >= 0) {
            partOf_ = e.object();
            part_ = e.child();
        }
        due();
    }
    // A reader takes what it hears of a control (its caret, its text, its
    // selection, its value) as news of the control it last heard have the
    // focus, and a menu or box that opens as what is now in front: the focus
    // held back is told first, as Qt orders them. The frames and windows the
    // focus only passes through tell none of these. A control's news can
    // come before Qt has even said that the focus moved (a box selects its
    // text as Tab enters it): a control with the focus not yet told is told
    // first then too. What a menu's command opens comes before the control
    // the closing menu gave the focus back to. The news of a control in a
    // window that is not in front (a dialog filling its boxes before it is
    // shown or active) are not passed on: the control is told as it then is,
    // after its window and its focus. False: e is not passed on.
    bool before(const QAccessibleEvent& e)
    {
        switch (e.type()) {
        case QAccessible::PopupMenuStart:
        case QAccessible::DialogStart:
        case QAccessible::Alert:
            // Back from a menu whose command opens this, the control the
            // focus returned to is not what the user turned to.
            if (due_ && !IsMenu(told_))
                tell();
            return true;
        case QAccessible::TextCaretMoved:
        case QAccessible::TextSelectionChanged:
        case QAccessible::TextInserted:
        case QAccessible::TextRemoved:
        case QAccessible::TextUpdated:
        case QAccessible::ValueChanged:
        case QAccessible::Selection:
        case QAccessible::SelectionAdd:
        case QAccessible::SelectionRemove:
        case QAccessible::SelectionWithin:
            if (auto* w = qobject_cast<QWidget*>(e.object()); w && !(w->isVisible() && w->isActiveWindow())) {
                if (!held_.contains(w))
                    held_.append(w);
                return false;
            }
            if (OfTheFocus(e.object()) && (due_ || QApplication::focusWidget() != told_))
                tell();
            return true;
        default:
            return true;
        }
    }
    // After the focus of w is told: where its caret and selection are, as
    // its news said while they were held back.
    void tellHeldNews(QWidget* w)
    {
        for (const QPointer<QWidget>& h : std::exchange(held_, {})) {
            if (!h || (h != w && h->focusProxy() != w)) {
                if (h && !h->isActiveWindow())
                    held_.append(h);  // still behind: told once it has the focus
                continue;
            }
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(h);
            QAccessibleTextInterface* text = a ? a->textInterface() : nullptr;
            if (!text)
                continue;
            const int caret = text->cursorPosition();
            if (text->selectionCount() > 0) {
                int start = 0, end = 0;
                text->selection(0, &start, &end);
                QAccessibleTextSelectionEvent selection(h, start, end);
                selection.setCursorPosition(caret);
                PassOn(&selection);
            }
            QAccessibleTextCursorEvent cursor(h, caret);
            PassOn(&cursor);
        }
    }
    // The control with the focus, or the box inside it that speaks for it
    // (an editable list's text).
    static bool OfTheFocus(QObject* o)
    {
        QWidget* focus = QApplication::focusWidget();
        auto* w = qobject_cast<QWidget*>(o);
        return focus && w && (w == focus || w->focusProxy() == focus);
    }
    void moved(QWidget* from, QWidget* to)
    {
        if (IsMenu(from) && !IsMenu(to)) {
            backFromMenu_ = to;
            menuLevel_ = QThread::currentThread()->loopLevel();
            menuDepth_ = HandlingDepth();  // the key or click that closed the menu runs its command
        }
        due();
    }
    static bool IsMenu(const QObject* o) { return qobject_cast<const QMenu*>(o) || qobject_cast<const QMenuBar*>(o); }
    void due()
    {
        if (!due_) {
            due_ = true;
            QTimer::singleShot(0, this, &FocusTeller::tell);
        }
    }
    void tell()
    {
        due_ = false;
        QWidget* w = QApplication::focusWidget();
        const bool newPart = partOf_ && partOf_ == w;
        partOf_ = nullptr;
        if (!w || !w->isVisible()) {
            told_ = nullptr;  // the focus left the program: it is told afresh on its return
            return;
        }
        if (IsMenu(w)) {
            // A menu tells its items itself; back from it, the control is told again.
            told_ = w;
            toldPart_ = -1;
            return;
        }
        // Back from a menu, the control the focus returned to is heard once
        // the menu's command is done: while it still runs (the events of its
        // wait, or of the dialog it opens, handled within it), a dialog may
        // come, and is heard before anything behind it. A dialog's own loop
        // tells it also where the closing key was handed to the menu straight,
        // not as an event among others (depth 0).
        if (w == backFromMenu_ && (QThread::currentThread()->loopLevel() > menuLevel_ ||
                                   (menuDepth_ > 0 && HandlingDepth() > menuDepth_))) {
            stillRunning_.start();
            return;
        }
        backFromMenu_ = nullptr;
        int part = -1;
        if (auto* bar = qobject_cast<QTabBar*>(w))
            part = bar->currentIndex();
        else if (newPart)
            part = part_;
        else if (w == told_)
            part = toldPart_;  // nothing new of it (another table's cell moved, say)
        else if (auto* view = qobject_cast<QAbstractItemView*>(w))
            part = CurrentCellOf(view);  // a list or table reached is heard at its current cell
        // Moved through other controls and back within the moment, or unchanged.
        if (w == told_ && part == toldPart_)
            return;
        QMdiSubWindow* window = AreaWindowOf(w);
        if (window && window != toldWindow_) {
            QAccessibleEvent title(window, QAccessible::Focus);
            PassOn(&title);
            toldWindow_ = window;
        }
        told_ = w;
        toldPart_ = part;
        if (w == window)
            return;  // the frame itself, told by its title
        QAccessibleEvent focus(w, QAccessible::Focus);
        focus.setChild(part);
        PassOn(&focus);
        tellHeldNews(w);
    }

    bool due_ = false;
    QPointer<QObject> partOf_;
    int part_ = -1;
    QPointer<QWidget> told_;
    int toldPart_ = -1;
    QPointer<QMdiSubWindow> toldWindow_;
    QPointer<QWidget> backFromMenu_;
    int menuLevel_ = 0;
    int menuDepth_ = 0;
    QTimer stillRunning_;
    QList<QPointer<QWidget>> held_;  // controls whose news were held back
};

}  // namespace

void TellFocusOnce()
{
    if (FocusTeller::teller)
        return;
    if (!Application::Running())
        qFatal("The focus is told only in the program's own Application, which counts how deep an event lies");
    FocusTeller::teller = new FocusTeller(QCoreApplication::instance());
    QAccessible::installUpdateHandler(&FocusTeller::handle);
}

AccessibilityListener ListenInPlaceOfTheBridge(AccessibilityListener l)
{
    return std::exchange(listener, l);
}
