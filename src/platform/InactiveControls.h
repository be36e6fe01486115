#pragma once
// What is disabled, hidden or behind a modal dialog does nothing, by any
// road. Qt's own roads leave these open: the accessibility interface writes
// text into a disabled or hidden entry box and toggles a hidden check box,
// and the items of a disabled or hidden menu, or of a window a modal dialog
// blocks, stay enabled, so the accessibility press (or an item's shortcut)
// runs them.
class QMenuBar;

// Entry boxes take text through the accessibility interface only while they
// are enabled, visible, writable and not behind a modal dialog, and buttons,
// check boxes and options act through it only while they are enabled,
// visible and not behind a modal dialog. Each is named by its own caption
// (or the label that is its buddy), never by the title of its group. Once is
// enough; later calls do nothing.
void GuardAccessibleEntry();

// The items of every menu of bar (submenus included) are disabled and hidden
// with their menu, and disabled while a modal dialog blocks the bar's window;
// an item disabled on its own stays disabled when its menu is enabled again.
// Call once the menus are built.
void ItemsFollowTheirMenus(QMenuBar* bar);
