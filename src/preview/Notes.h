#pragma once
// The measurement notes as the "Notes" window edits them, without the
// window. The notes hold CR LF line breaks; the text box shows line feeds.
#include "platform/FileIdentity.h"

#include <QString>

// The notes as the box opens with them: the text without the blanks that pad
// it ("&OK" pads it again).
QString NotesBoxText();
// The box's text with the notes' CR LF line breaks.
QString BoxTextToNotes(const QString& boxText);
// "&OK": the text (CR LF form) becomes the notes, cut at 800 characters and
// padded with blanks. Shown for a result, they belong to it from now on;
// shown for none, they keep the result they belonged to.
void StoreNotes(const QString& text, const FileIdentity& shownFor);
// Typing stops once the text without trailing blanks is longer than this.
constexpr int NotesTypingLimit = 800;

// The file a notes text is shown for: the EMC result shown (or being
// measured), as it was when it was loaded or when the run created it, so
// that a file put at its path since is not taken for it. Null: the text
// belongs to no file.
FileIdentity ShownResultTarget();
// "&OK" for a text shown for target: `note` into the target's Settings row
// through the database itself (one UPDATE in a transaction), so the file's
// owner, mode, links and the rows of other writers stay. Nothing for no
// target, nor for the file of a run that goes on (its end writes `note`).
// Only that file is written: one moved, deleted or replaced since, one in
// use by another program or in a folder that cannot be written is told
// once, naming the file and the reason; false then.
bool WriteNotesInto(const FileIdentity& target);
