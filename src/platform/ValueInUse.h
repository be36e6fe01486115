#pragma once
// A box whose entry counts only once it is committed (Enter), and not when
// the box is left: the program shows in it the value in use. What the user
// typed and left without committing gives way to that value again, so a box
// the user has left never shows a number that is not in effect. Leaving the
// window for another program, a menu or the box's own menu keeps the typing.
#include <functional>

class QFocusEvent;
class QLineEdit;
class QObject;
class QString;
class QWidget;

// Whether a box that loses the focus was left by the user (Tab, a click
// elsewhere), not only put behind another window, a menu or its own menu, to
// which the typing in it goes on after.
bool LeftByUser(const QFocusEvent& e);

// Installs the rule on box; it lives as long as the box.
void ShowValueInUseWhenLeft(QLineEdit* box);

// A box that takes its entry also when the user leaves it, as Enter takes
// it: take runs when the user leaves the box (LeftByUser), never when a menu,
// a notice or another window takes the focus for a moment, after which the
// typing goes on where it was, never when the window the box stands in is
// closed with it (the typing was not confirmed), and never once owner (the
// window or panel that take works on) is being taken down with the box in
// it. Every box that commits on leaving does so through this one rule; it
// lives as long as the box.
void TakeWhenLeft(QWidget* box, QObject* owner, std::function<void()> take);

// Shows text as a refresh does: a box that shows it already is not written at
// all (a screen reader would hear every rewrite as news, and the caret would
// jump), a box the user is typing in (it has the focus and typing not yet
// written over) waits, and in a box with the focus the caret and the
// selection stay where the user put them (a caret after the text stays
// after it, the text longer or shorter). A box whose typing is taken (its
// commit) is to be marked unmodified before its result is shown this way.
void ShowReadBack(QLineEdit* box, const QString& text);

// Shows text as the value in use. A read-back (overTyping false) never writes
// under the caret: while the box has the focus and holds typing not yet
// committed, it waits until the box is left. A commit's own result (true) is
// written at once.
void ShowValueInUse(QLineEdit* box, const QString& text, bool overTyping = false);
