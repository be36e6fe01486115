#pragma once
// The one key filter of the number boxes. A box filters the characters the
// user types; keys that move or edit (Tab, Shift+Tab, arrows, Home/End,
// Backspace, Delete) and shortcuts (Ctrl+A/C/X/V/Z, ...) type nothing and
// work as in every other box of the desktop.
#include <QChar>
#include <QString>
#include <optional>

class QKeyEvent;
class QLineEdit;

// The decimal separator of the user's number format (decimalSeparator).
QChar DecimalSeparator();

// Key filter of the number boxes: "," and "." become the decimal separator;
// digits, the separator, Backspace and, where the box takes negative values,
// "-" pass. The character to take, or nothing when the key is discarded.
std::optional<QChar> FilterNumericKey(QChar key, bool allowMinus = true);

// The printable character a key press types into a box; nothing for a key
// that types none (Enter, Tab, Backspace, arrows) and for shortcuts.
std::optional<QChar> TypedCharacter(const QKeyEvent& key);

// Applies FilterNumericKey to a key press on box (Enter is the box's own
// business and not handled here). True when the key was taken: discarded, or
// replaced by the character the filter makes of it.
bool FilterNumericKeyPress(QLineEdit* box, const QKeyEvent& key, bool allowMinus = true);

// Tab or Shift+Tab: the keys that move the focus on, which every box lets
// through, choosers included.
bool IsFocusKey(const QKeyEvent& key);

// A paste is one act: the pasted text (blanks at its ends aside) is taken
// when it is a number as a whole, typed through the same filter ("," and "."
// become the separator), and the box's text with it is still one; any other
// text ("1e3", "2.4 GHz", "abc12") is refused and the box keeps its text.
std::optional<QString> NumericPaste(const QString& boxText, int selectionStart, int selectionLength,
                                    const QString& pasted, bool allowMinus = true);
// Installs that rule on box (platform/PasteFilter.h).
void FilterNumericPaste(QLineEdit* box, bool allowMinus = true);
