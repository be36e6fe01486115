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
// padded with blanks.
void StoreNotes(const QString& text);
// Typing stops once the text without trailing blanks is longer than this.
constexpr int NotesTypingLimit = 800;

// An EMC result read from its file is shown (not while its run goes on).
bool ShowsEmcResultFile();
// The notes into the Settings row of the shown EMC result file, written aside
// and renamed over it; a failure is told once, naming the file and the reason.
// True when nothing had to be written or the file was written.
bool WriteNotesToShownResult();
