#pragma once
// A screen reader hears the focus once, and only where it is. On its way to
// a control Qt tells the desktop's accessibility bridge of every stop: the
// frame of a window that passes the focus on to its control (after the
// control), a control losing the focus (as if it gained it), the current cell
// of a table on a hidden page whenever the table is read again, a tab bar as
// its list rather than its page tab. The teller holds the focus events back
// and, once the events of the moment have run, tells what then has the focus:
// first the title of the window when the focus entered another window of the
// main window's area, then the control (a tab bar as its page tab, a list or
// table as its current cell). What has not changed is not told again. Every
// other event passes at once and unchanged, and so do the menus' focus
// events, which Qt sends for items that never take the focus.
class QAccessibleEvent;

// Installs the teller; once is enough, later calls do nothing.
void TellFocusOnce();

// What the teller passes on goes to the desktop's bridge. A listener given
// here takes the bridge's place (a test's ear) until the one it replaced
// (nullptr: the bridge) is given back.
using AccessibilityListener = void (*)(QAccessibleEvent* event);
AccessibilityListener ListenInPlaceOfTheBridge(AccessibilityListener listener);
