#include "KeyFilter.h"

#include "State.h"
#include "platform/PasteFilter.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

QChar DecimalSeparator()
{
    if (G.ui.decimalSeparator != 0)
        return QChar(G.ui.decimalSeparator);
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QLatin1Char('.') : point.at(0);
}

std::optional<QChar> FilterNumericKey(QChar key, bool allowMinus)
{
    const QChar sep = DecimalSeparator();
    if (key == QLatin1Char(',') || key == QLatin1Char('.'))
        return sep;
    if ((key >= QLatin1Char('0') && key <= QLatin1Char('9')) || key == sep || key == QChar(8))
        return key;
    if (allowMinus && key == QLatin1Char('-'))
        return key;
    return std::nullopt;
}

std::optional<QChar> TypedCharacter(const QKeyEvent& key)
{
    const QString text = key.text();
    if (text.isEmpty() || !text.at(0).isPrint())
        return std::nullopt;
    // Ctrl+Alt together is AltGr on some keyboards and types a character.
    const Qt::KeyboardModifiers mods = key.modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool alt = mods & Qt::AltModifier;
    if ((mods & Qt::MetaModifier) || ctrl != alt)
        return std::nullopt;
    return text.at(0);
}

bool FilterNumericKeyPress(QLineEdit* box, const QKeyEvent& key, bool allowMinus)
{
    const auto typed = TypedCharacter(key);
    if (!typed)
        return false;
    const auto take = FilterNumericKey(*typed, allowMinus);
    if (!take)
        return true;
    if (*take != *typed) {
        box->insert(QString(*take));
        return true;
    }
    return false;
}

bool IsFocusKey(const QKeyEvent& key)
{
    return key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab;
}

void FilterNumericPaste(QLineEdit* box, bool allowMinus)
{
    FilterPastedText(box, [allowMinus](QChar c) { return FilterNumericKey(c, allowMinus); });
}
