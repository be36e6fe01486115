#pragma once
// The windows of the program exist once each and live inside the main
// window's area, each in a frame of its own. Every window is opened and
// closed through these few calls, so that no frame outlives its window:
// closing the frame closes the window (its unload runs), and a window that
// goes away by itself takes its frame along. Without a main window (tests of
// a single window) a window stands alone and is its own frame.
#include "Hooks.h"
#include "platform/Twips.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <utility>

// The frame that holds w in the main window's area, or w itself.
inline QWidget* ChildFrame(QWidget* w)
{
    if (!w)
        return nullptr;
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    return sub ? static_cast<QWidget*>(sub) : w;
}

// The width a frame in the main window's area needs to show its whole title:
// the title's text in the title bar's font (bold, as when active) and what
// the title bar takes beside its label (icon, buttons, margins).
inline int MdiTitleWidth(QMdiSubWindow* sub)
{
    QStyleOptionTitleBar opt;
    opt.initFrom(sub);
    const int height = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &opt, sub);
    opt.rect = QRect(0, 0, std::max(sub->width(), 400), height);
    opt.text = sub->windowTitle();
    opt.titleBarFlags = sub->windowFlags();
    opt.titleBarState = Qt::WindowActive;
    opt.state |= QStyle::State_Active;
    opt.subControls = QStyle::SC_All;
    opt.icon = sub->windowIcon();
    const QRect label = sub->style()->subControlRect(QStyle::CC_TitleBar, &opt, QStyle::SC_TitleBarLabel, sub);
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics fm(font);
    return fm.horizontalAdvance(opt.text) + 2 * fm.averageCharWidth() + (opt.rect.width() - label.width());
}

// Escape closes a window as its close box does. The frame hears the key
// only when no control inside took it (an open list, an editor, a dialog's
// own Escape), as a dialog of the desktop does.
class EscapeCloses : public QObject {
public:
    explicit EscapeCloses(QWidget* frame) : QObject(frame) { frame->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape &&
            static_cast<QKeyEvent*>(e)->modifiers() == Qt::NoModifier && watched == parent()) {
            static_cast<QWidget*>(parent())->close();
            return true;
        }
        return false;
    }
};

// Places a new window inside the main window's area; Escape closes it
// unless escapeCloses is false (the measurement window, which lives on).
inline void AdoptChildWindow(QWidget* w, bool escapeCloses = true)
{
    if (!w)
        return;
    if (!Hooks().showChildWindow) {
        if (escapeCloses)
            new EscapeCloses(w);
        return;
    }
    Hooks().showChildWindow(w);
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    if (!sub)
        return;
    if (escapeCloses)
        new EscapeCloses(sub);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // A window deleted on its own (closed with WA_DeleteOnClose, or deleted
    // by its owner) would leave an empty frame. The frame is closed on the
    // next turn of the event loop, when it may itself be gone already.
    QPointer<QMdiSubWindow> frame(sub);
    QObject::connect(w, &QObject::destroyed, [frame] {
        QTimer::singleShot(0, [frame] {
            if (frame && !frame->widget())
                frame->close();
        });
    });
}

// The frame a small dialog gets: a title bar with the close button only (a
// window of two or three controls has nothing to minimise or maximise), and
// at least as wide as its whole title. Called before the dialog is shown.
inline void MakeDialogFrame(QWidget* w)
{
    if (!w)
        return;
    QWidget* frame = ChildFrame(w);
    auto* sub = qobject_cast<QMdiSubWindow*>(frame);
    if (sub)
        sub->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowCloseButtonHint);
    else
        w->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint);
    if (!sub)
        return;  // a window of the desktop has the window manager's title bar
    frame->ensurePolished();
    const int need = MdiTitleWidth(sub);
    frame->setMinimumWidth(std::max(frame->minimumWidth(), need));
    if (frame->width() < need)
        frame->resize(need, frame->height());
    // The area placed the frame at its former width: a wider one is moved
    // back inside where it would now reach past the area's edge.
    if (const QWidget* area = frame->parentWidget()) {
        const int x = std::max(0, std::min(frame->x(), area->width() - frame->width()));
        const int y = std::max(0, std::min(frame->y(), area->height() - frame->height()));
        frame->move(x, y);
    }
}

// A frame the area placed past the edge of what it shows (the area placed it
// before its scroll bar took its room, or at a place in twips that a small
// desktop cuts) moves back inside, as far as it fits.
inline void KeepFrameInView(QWidget* frame)
{
    auto* sub = qobject_cast<QMdiSubWindow*>(frame);
    if (!sub || !sub->mdiArea() || sub->isMaximized() || sub->isMinimized())
        return;
    const QRect view = sub->mdiArea()->viewport()->rect();
    QPoint to = sub->pos();
    if (sub->geometry().right() > view.right())
        to.setX(std::max(0, view.right() + 1 - sub->width()));
    if (sub->geometry().bottom() > view.bottom())
        to.setY(std::max(0, view.bottom() + 1 - sub->height()));
    if (to != sub->pos())
        sub->move(to);
}

// Shows w and brings it (and its frame in the main window) to the front,
// with the keyboard focus on its first control, so that a window opened from
// a menu or a key is worked from the keyboard at once.
inline void RaiseChildWindow(QWidget* w)
{
    if (!w)
        return;
    w->show();
    QWidget* frame = ChildFrame(w);
    if (frame != w) {
        frame->show();
        frame->raise();
        KeepFrameInView(frame);
        auto* sub = static_cast<QMdiSubWindow*>(frame);
        if (QMdiArea* area = sub->mdiArea())
            area->setActiveSubWindow(sub);
    }
    w->activateWindow();
    if (frame->isAncestorOf(QApplication::focusWidget()))
        return;
    for (QWidget* next = w->nextInFocusChain(); next && next != w; next = next->nextInFocusChain()) {
        if (w->isAncestorOf(next) && (next->focusPolicy() & Qt::TabFocus) && next->isVisibleTo(w) &&
            next->isEnabled()) {
            next->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    w->setFocus(Qt::OtherFocusReason);
}

// Places a new window in the main window's area at a place in twips and
// shows it.
inline void ShowChildWindowAt(QWidget* w, double leftTwips, double topTwips)
{
    if (!w)
        return;
    AdoptChildWindow(w);
    ChildFrame(w)->move(TwipsToPixels(leftTwips), TwipsToPixels(topTwips));
    RaiseChildWindow(w);
}

// Closes the window together with its frame; the window's close handler
// (its unload) runs as for the frame's close box.
inline void CloseChildWindow(QWidget* w)
{
    if (w)
        ChildFrame(w)->close();
}

// As OpenChildWindow, for a small dialog (MakeDialogFrame).
template <class W, class... Args>
W* OpenChildDialog(QPointer<W>& slot, Args&&... args)
{
    if (!slot) {
        slot = new W(std::forward<Args>(args)...);
        AdoptChildWindow(slot);
        MakeDialogFrame(slot);
    }
    RaiseChildWindow(slot);
    return slot;
}

// The one instance held in slot, created with args when there is none, shown.
template <class W, class... Args>
W* OpenChildWindow(QPointer<W>& slot, Args&&... args)
{
    if (!slot) {
        slot = new W(std::forward<Args>(args)...);
        AdoptChildWindow(slot);
    }
    RaiseChildWindow(slot);
    return slot;
}
