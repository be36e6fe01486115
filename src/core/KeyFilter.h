#pragma once
// The number boxes' one home: the program's decimal separator, the number a
// box holds, its one key filter and its paste rule. A box filters the
// characters the user types; keys that move or edit (Tab, Shift+Tab, arrows,
// Home/End, Backspace, Delete) and shortcuts (Ctrl+A/C/X/V/Z, ...) type
// nothing and work as in every other box of the desktop.
#include <QChar>
#include <QString>
#include <optional>

class QKeyEvent;
class QLineEdit;
class QLocale;

// The program's decimal separator as a locale gives it: "," when the locale
// writes 0 with one decimal with a comma, else ".". Start-up sets
// decimalSeparator from the system's locale by this rule.
QChar DecimalSeparatorOf(const QLocale& locale);
// The program's decimal separator (decimalSeparator; before start-up set it,
// the rule above for the system's locale). Every number a box shows or reads,
// and every number shown, uses it.
QChar DecimalSeparator();
// Number text written with "." (QString::number) as the user reads it: with
// the program's decimal separator.
QString WithDecimalSeparator(QString text);

// The number in a box, the one rule for every number box, typed or pasted:
// blanks at the ends aside, an optional "-", digits and at most one decimal
// separator (the program's), with a digit somewhere. Nothing else is one
// number: no "+", no exponent, no group separator, not the other of "." and
// "," ("1,000" where "." is the separator), no blank inside.
std::optional<double> BoxNumber(const QString& text);

// What a number box holds decides whether it takes "-": a level or a number
// of dB (reference, tracking and trigger levels, the levels of points and
// known bands, the test's limit distance and the ambient distance) may lie
// below zero; a frequency, span, step, time, interval or distance in metres
// never does, and a "-" there would only be read as a number the field cannot
// hold. Every box names its kind; typed and pasted text follow the same kind.
enum class NumberKind {
    Level,     // takes "-"
    Unsigned,  // refuses "-"
};

// Key filter of the number boxes: "," and "." become the decimal separator;
// digits, the separator, Backspace and, in a level box, "-" pass. The
// character to take, or nothing when the key is discarded.
std::optional<QChar> FilterNumericKey(QChar key, NumberKind kind);

// The same filter where the key types: over length characters of text from
// start (the selection, or the caret when length is 0). A "-" stands only at
// the start of a level's text and only once, and nothing is typed in front
// of it, so a box never holds "5-", "--5" or "1-3": the one rule (BoxNumber)
// reads a number with its sign in front, and a "-" anywhere else makes the
// text no number at all.
std::optional<QChar> FilterNumericKeyAt(const QString& text, int start, int length, QChar key, NumberKind kind);

// The printable character a key press types into a box; nothing for a key
// that types none (Enter, Tab, Backspace, arrows) and for shortcuts.
std::optional<QChar> TypedCharacter(const QKeyEvent& key);

// Applies FilterNumericKeyAt to a key press on box at its caret or selection (Enter is the box's own
// business and not handled here). True when the key was taken: discarded, or
// replaced by the character the filter makes of it.
bool FilterNumericKeyPress(QLineEdit* box, const QKeyEvent& key, NumberKind kind);

// Tab or Shift+Tab: the keys that move the focus on, which every box lets
// through, choosers included.
bool IsFocusKey(const QKeyEvent& key);

// A paste is one act: the pasted text (blanks at its ends aside) is taken
// when it is one number as BoxNumber reads it, with only characters the key
// filter passes as they are, and the box's text with it is still one; any
// other text ("1e3", "2.4 GHz", "abc12", "1,000" where "." is the separator)
// is refused and the box keeps its text. Unlike a typed key, a pasted "." or
// "," is not turned into the separator: in a text it may mean either.
std::optional<QString> NumericPaste(const QString& boxText, int selectionStart, int selectionLength,
                                    const QString& pasted, NumberKind kind);
// Installs that rule on box (platform/PasteFilter.h).
void FilterNumericPaste(QLineEdit* box, NumberKind kind);
