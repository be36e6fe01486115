/*
 * Maps the print options and the headline between the shared print state and the boxes of the
 * settings window. The option number selects a byte field in G.print, and the text helpers strip
 * the blank padding.
 */
#include "PrintSettings.h"

#include "core/State.h"

namespace {
uint8_t& OptionField(PrintOption option)
{
    auto& p = G.print;
    switch (option) {
    case PrintOption::Cursor: return p.printCursor;
    case PrintOption::Vertical: return p.printVertical;
    case PrintOption::Date: return p.printDate;
    case PrintOption::Notes: return p.printNotes;
    // Color, and any value outside the named cases, falls through to the color field.
    case PrintOption::Color: break;
    }
    return p.printColor;
}
}  // namespace

bool PrintOptionValue(PrintOption option)
{
    return OptionField(option) == 1;
}

bool StorePrintOption(PrintOption option, bool on)
{
    OptionField(option) = on ? 1 : 0;
    // A Notes change needs a redraw only when printVertical is 1.
    return option != PrintOption::Notes || G.print.printVertical == 1;
}

QString HeadlineBoxText()
{
    return WithoutTrailingBlanks(G.print.headline.value());
}

void StoreHeadline(const QString& boxText)
{
    G.print.headline = WithoutTrailingBlanks(boxText);
}

QString WithoutTrailingBlanks(const QString& text)
{
    int end = int(text.size());
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.left(end);
}

bool TypedKeyAccepted(const QString& text, int limit, QChar key)
{
    if (key == QChar(8))
        return true;
    // The length is checked before the key is inserted: with a limit of 60, a 60-character text
    // still takes one more key and a 61-character text takes none.
    return WithoutTrailingBlanks(text).size() <= limit;
}
