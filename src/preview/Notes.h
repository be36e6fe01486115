#pragma once
// The measurement notes as the "Notes" window edits them, without the
// window. The notes hold CR LF line breaks; the text box shows line feeds.
#include <QString>

// The notes as the box opens with them: the text without the blanks that pad
// it ("&OK" pads it again).
QString NotesBoxText();
// The box's text with the notes' CR LF line breaks.
QString BoxTextToNotes(const QString& boxText);
// "&OK": the text (CR LF form) becomes the notes, cut at 800 characters and
// padded with blanks; they are the user's own from now on, not a loaded
// file's.
void StoreNotes(const QString& text);
// Typing stops once the text without trailing blanks is longer than this.
constexpr int NotesTypingLimit = 800;

// The file a notes text is shown for: the EMC result shown (or being
// measured) when the text was put into the box, by its path and by the file
// itself, so that a file moved to that path since is not taken for it. No
// path: the text belongs to no file.
struct NotesTarget {
    QString path;
    quint64 device = 0;
    quint64 inode = 0;
};
NotesTarget ShownResultTarget();
// "&OK" for a text shown for target: `note` into the target's Settings row
// through the database itself (one UPDATE in a transaction), so the file's
// owner, mode, links and the rows of other writers stay. Nothing for no
// target, nor for the file of a run that goes on (its end writes `note`).
// A failure is told once, naming the file and the reason; false then.
bool WriteNotesInto(const NotesTarget& target);
