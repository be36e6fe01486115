#include "FocusTelling.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTabBar>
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
        connect(qApp, &QApplication::focusChanged, this, &FocusTeller::due);
    }
    static void handle(QAccessibleEvent* e)
    {
        if (e->type() != QAccessible::Focus || !teller || qobject_cast<QMenu*>(e->object()) ||
            qobject_cast<QMenuBar*>(e->object())) {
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
        if (qobject_cast<QMenu*>(w) || qobject_cast<QMenuBar*>(w)) {
            // A menu tells its items itself; back from it, the control is told again.
            told_ = w;
            toldPart_ = -1;
            return;
        }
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
    }

    bool due_ = false;
    QPointer<QObject> partOf_;
    int part_ = -1;
    QPointer<QWidget> told_;
    int toldPart_ = -1;
    QPointer<QMdiSubWindow> toldWindow_;
};

}  // namespace

void TellFocusOnce()
{
    if (FocusTeller::teller)
        return;
    FocusTeller::teller = new FocusTeller(QCoreApplication::instance());
    QAccessible::installUpdateHandler(&FocusTeller::handle);
}

AccessibilityListener ListenInPlaceOfTheBridge(AccessibilityListener l)
{
    return std::exchange(listener, l);
}
