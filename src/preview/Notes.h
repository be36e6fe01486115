#pragma once
// The measurement notes as the "Notes" window edits them, without the
// window. The notes hold CR LF line breaks; the text box shows line feeds.
#include <QString>

// The notes as the box opens with them: the text followed by its blanks.
QString NotesBoxText();
// The box's text with the notes' CR LF line breaks.
QString BoxTextToNotes(const QString& boxText);
// "&OK": the text (CR LF form) becomes the notes, cut at 800 characters and
// padded with blanks.
void StoreNotes(const QString& text);
// Typing stops once the text without trailing blanks is longer than this.
constexpr int NotesTypingLimit = 800;
