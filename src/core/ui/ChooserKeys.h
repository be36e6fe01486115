#pragma once
// The keys of a chooser whose text the user does not type, a list of stored
// names: one home for the definition tabs, their windows and the curve editors.
class QComboBox;
class QEvent;
class QKeyEvent;

// The keys every chooser of the desktop takes: Up/Down and Page Up/Down move
// to the neighbouring name, Alt+Down, Alt+Up, F4 and Space open the list, a
// typed letter moves to the next name that begins with what was typed. Each
// move is a choice, as with the mouse (the box's activated). True when e was
// such a key and was handled (the box's own handling included).
bool ChooserKeyPress(QComboBox* box, QEvent* e);

// A chooser that keeps its text a listed name by discarding what is typed
// (the curve editors'): what a key pressed in it is.
enum class ListChooserKey {
    Enter,  // chooses the name shown
    Typed,  // a typed character (Space included): discarded
    Other,  // left to the box: the arrows move through the list, F4 opens it
};
ListChooserKey ListChooserKeyOf(const QKeyEvent& key);
// The same for a chooser that tells its owner every key that carries a
// character (the settings page's names, whose owner finds the name shown
// before the key): there Backspace, Escape and the other control characters
// count as typed too, and a key that carries none (the arrows, F4, an Enter
// without its character) is left to the box.
ListChooserKey ToldChooserKeyOf(const QKeyEvent& key);
