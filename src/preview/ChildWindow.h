#pragma once
// A window of this folder shown as a child of the main window (or alone,
// when no main window installed the hook): its frame and how it closes.
#include "core/Hooks.h"
#include "platform/Twips.h"

#include <QMdiSubWindow>
#include <QWidget>

namespace childwindow {

inline QWidget* Frame(QWidget* w)
{
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    return sub ? static_cast<QWidget*>(sub) : w;
}

// Shows the window in the main window's area at a place in twips.
inline void Show(QWidget* w, double leftTwips, double topTwips)
{
    if (Hooks().showChildWindow)
        Hooks().showChildWindow(w);
    QWidget* f = Frame(w);
    f->move(TwipsToPixels(leftTwips), TwipsToPixels(topTwips));
    f->show();
    w->show();
}

// Closes the window and its frame; the close runs the window's unload.
inline void Close(QWidget* w)
{
    Frame(w)->close();
}

}  // namespace childwindow
