#pragma once
// The print options as the "Printer settings" window edits them, without the
// window: what a box shows, what a click or a typed key stores.
#include <QString>

// The option check boxes, by their control numbers.
enum class PrintOption { Cursor = 1, Vertical = 2, Date = 5, Notes = 6, Color = 7 };

// The stored value of an option (0 or 1 as held in the print options).
bool PrintOptionValue(PrintOption option);
// Stores a box's value into its option. True when the preview must be
// redrawn: always, except for "Notes" on a landscape page, whose preview
// shows no notes.
bool StorePrintOption(PrintOption option, bool on);

// The headline as the box shows it: without the blanks that pad it, so a
// click behind the text puts the caret where the text ends.
QString HeadlineBoxText();
// The box's text without its trailing blanks becomes the headline (cut at
// 80 characters, padded with blanks).
void StoreHeadline(const QString& boxText);
// Typing stops once the headline without trailing blanks is longer than 60
// characters; the test is made before the key is inserted.
constexpr int HeadlineTypingLimit = 60;

// A typed character is taken while the text without trailing blanks is not
// longer than the limit. Backspace is always taken: deleting never lengthens
// the text, and refusing it would leave a full box uneditable.
bool TypedKeyAccepted(const QString& text, int limit, QChar key);

// Text without its trailing blanks.
QString WithoutTrailingBlanks(const QString& text);
