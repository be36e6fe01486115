#pragma once
// The windows of the program exist once each and live inside the main
// window's area; opening one that is open brings it to the front.
#include "Hooks.h"

#include <QPointer>
#include <QWidget>
#include <utility>

// Places a new window inside the main window's area.
inline void AdoptChildWindow(QWidget* w)
{
    if (w && Hooks().showChildWindow)
        Hooks().showChildWindow(w);
}

// Shows w and brings it (and its frame in the main window) to the front.
inline void RaiseChildWindow(QWidget* w)
{
    if (!w)
        return;
    w->show();
    if (QWidget* frame = w->parentWidget()) {
        frame->show();
        frame->raise();
    }
    w->activateWindow();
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
