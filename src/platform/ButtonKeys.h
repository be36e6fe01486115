#pragma once
// Enter presses the button that has the keyboard focus, as Space does. A
// push button outside a dialog acts for Space only; the program's windows
// are not dialogs, so without this Enter on a focused button did nothing
// while a click, Space and the accessibility press all acted.
class QCoreApplication;

// Installs the rule for every push button of app; once is enough.
void PressButtonsOnEnter(QCoreApplication* app);

// Alt and a letter press the button of the child window the user works in
// whose caption marks that letter ("&Start"), before the menu of the main
// window with the same letter ("&Settings"): with both, Qt's shortcut would
// be ambiguous and the menu would open. Once is enough.
void WindowMnemonicsFirst(QCoreApplication* app);
