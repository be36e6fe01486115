#pragma once
// The main window's roads for the keyboard: the keys of the toolbar's
// controls, and an area that keeps the control with the focus in view and
// tells a screen reader of the scroll bars it draws.
#include <QKeySequence>

#include <utility>
#include <vector>

class QMdiArea;
class QToolBar;

// The keys of the toolbar's controls, by object name ("Command2" "Read":
// Alt+R, ...), left to right.
std::vector<std::pair<const char*, QKeySequence>> ToolbarKeys();
// Gives each control of bar its key and names the key in its tooltip.
void InstallToolbarKeys(QToolBar* bar);
// F6 (or Shift+F6) takes the focus from where the user works to the first
// control of bar that can act, and back again; on the toolbar the arrows,
// Home and End move along its controls, and Escape goes back as well.
void ReachToolbarByKeys(QToolBar* bar);

// The area scrolls to the control that the keys give the focus to.
void AreaFollowsTheFocus(QMdiArea* area);
// Every area's accessibility interface lists its windows and the scroll bars
// it draws; once is enough.
void InstallAreaAccessibility();
