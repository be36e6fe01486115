#pragma once
// The windows of the program exist once each and live inside the main
// window's area, each in a frame of its own. Every window is opened and
// closed through these few calls, so that no frame outlives its window:
// closing the frame closes the window (its unload runs), and a window that
// goes away by itself takes its frame along. Without a main window (tests of
// a single window) a window stands alone and is its own frame.
#include "Hooks.h"
#include "platform/Twips.h"

#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <utility>

// The frame that holds w in the main window's area, or w itself.
inline QWidget* ChildFrame(QWidget* w)
{
    if (!w)
        return nullptr;
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    return sub ? static_cast<QWidget*>(sub) : w;
}

// Places a new window inside the main window's area.
inline void AdoptChildWindow(QWidget* w)
{
    if (!w || !Hooks().showChildWindow)
        return;
    Hooks().showChildWindow(w);
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    if (!sub)
        return;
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

// Shows w and brings it (and its frame in the main window) to the front.
inline void RaiseChildWindow(QWidget* w)
{
    if (!w)
        return;
    w->show();
    if (QWidget* frame = ChildFrame(w); frame != w) {
        frame->show();
        frame->raise();
    }
    w->activateWindow();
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
