#include "Notes.h"

#include "core/State.h"

QString NotesBoxText()
{
    QString text = G.print.note.value();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

QString BoxTextToNotes(const QString& boxText)
{
    QString text = boxText;
    // A lone CR read from a file stays as it is; a line of the box ends in LF.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QChar(10), QStringLiteral("\r\n"));
    return text;
}

void StoreNotes(const QString& text)
{
    G.print.note = text;
}
