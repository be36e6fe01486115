/*
 * Applies the number boxes' typing and paste rules using the program's decimal separator, which is
 * read again on every call. A typed key first passes FilterNumericKey, which maps it to a
 * character, and then FilterNumericKeyAt, which checks where a sign lands. FilterNumericKeyPress
 * applies that result to a QLineEdit. A paste is accepted only when NumericPaste finds, through
 * BoxNumber, one number both in the pasted text and in the box text with it.
 */
#include "KeyFilter.h"

#include "State.h"
#include "platform/PasteFilter.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <algorithm>
#include <cmath>

QChar DecimalSeparatorOf(const QLocale& locale)
{
    // A comma in the formatted "0,0" picks ","; a locale without a comma there gets ".".
    return locale.toString(0.0, 'f', 1).contains(QLatin1Char(',')) ? QLatin1Char(',') : QLatin1Char('.');
}

QChar DecimalSeparator()
{
    // While decimalSeparator is 0 the system locale decides, on every call.
    if (G.ui.decimalSeparator != 0)
        return QChar(G.ui.decimalSeparator);
    return DecimalSeparatorOf(QLocale::system());
}

QString WithDecimalSeparator(QString text)
{
    return text.replace(QLatin1Char('.'), DecimalSeparator());
}

std::optional<double> BoxNumber(const QString& text)
{
    const QString t = text.trimmed();
    const QChar sep = DecimalSeparator();
    QString plain;
    plain.reserve(t.size());
    bool digit = false, separator = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digit = true;
            plain += c;
        } else if (c == sep && !separator) {
            separator = true;
            plain += QLatin1Char('.');
        } else if (c == QLatin1Char('-') && i == 0) {
            plain += c;
        } else {
            // A second separator, a "-" after the first position, or any other character refuses
            // the whole text at once.
            return std::nullopt;
        }
    }
    // A lone "-" or separator has no digit and is refused here.
    if (!digit)
        return std::nullopt;
    bool ok = false;
    const double v = plain.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<QChar> FilterNumericKey(QChar key, NumberKind kind)
{
    const QChar sep = DecimalSeparator();
    // Either key types the separator: where "," is the separator, a typed "." returns ",".
    if (key == QLatin1Char(',') || key == QLatin1Char('.'))
        return sep;
    // QChar(8) is Backspace and passes unchanged.
    if ((key >= QLatin1Char('0') && key <= QLatin1Char('9')) || key == sep || key == QChar(8))
        return key;
    if (kind == NumberKind::Level && key == QLatin1Char('-'))
        return key;
    return std::nullopt;
}

namespace {
// The signs that do not stand at the start of text.
qsizetype MisplacedSigns(const QString& text)
{
    return text.count(QLatin1Char('-')) - (text.startsWith(QLatin1Char('-')) ? 1 : 0);
}
}  // namespace

std::optional<QChar> FilterNumericKeyAt(const QString& text, int start, int length, QChar key, NumberKind kind)
{
    const auto take = FilterNumericKey(key, kind);
    // A refused key or Backspace needs no look at the text.
    if (!take || *take == QChar(8))
        return take;
    // start and length are clamped so replace never reaches outside text; a caret past the end
    // appends.
    start = std::clamp(start, 0, int(text.size()));
    QString after = text;
    // Example: in "5", "-" at caret 0 gives "-5", with no misplaced sign, so it is taken. At caret
    // 1 it gives "5-", where 1 > 0, so it is refused.
    after.replace(start, std::clamp(length, 0, int(text.size()) - start), *take);
    // Judged by what the key adds, so a text the program showed is never
    // what stops the user's typing.
    if (MisplacedSigns(after) > MisplacedSigns(text))
        return std::nullopt;
    return take;
}

std::optional<QChar> TypedCharacter(const QKeyEvent& key)
{
    const QString text = key.text();
    // A character outside the Basic Multilingual Plane arrives as a surrogate
    // pair; it is typed all the same.
    if (text.isEmpty() || !QChar::isPrint(text.toUcs4().value(0)))
        return std::nullopt;
    // Ctrl+Alt together is AltGr on some keyboards and types a character.
    const Qt::KeyboardModifiers mods = key.modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool alt = mods & Qt::AltModifier;
    // Meta, or exactly one of Ctrl and Alt, marks a shortcut; neither or both type.
    if ((mods & Qt::MetaModifier) || ctrl != alt)
        return std::nullopt;
    return text.at(0);
}

bool FilterNumericKeyPress(QLineEdit* box, const QKeyEvent& key, NumberKind kind)
{
    const auto typed = TypedCharacter(key);
    if (!typed)
        return false;
    const int start = box->hasSelectedText() ? box->selectionStart() : box->cursorPosition();
    const auto take = FilterNumericKeyAt(box->text(), start, int(box->selectedText().size()), *typed, kind);
    // Returning true consumes the event, so a refused key types nothing.
    if (!take)
        return true;
    // A changed character is inserted here and the event consumed. An unchanged one returns false,
    // so the box types it itself.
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

std::optional<QString> NumericPaste(const QString& boxText, int selectionStart, int selectionLength,
                                    const QString& pasted, NumberKind kind)
{
    const QString typed = pasted.trimmed();
    for (const QChar c : typed) {
        // Each character must pass the key filter unchanged: where "," is the separator, a pasted
        // "." refuses the paste.
        if (FilterNumericKey(c, kind) != c || c == QChar(8))
            return std::nullopt;
    }
    if (!BoxNumber(typed))
        return std::nullopt;
    QString after = boxText;
    if (selectionStart >= 0 && selectionLength > 0)
        after.replace(selectionStart, selectionLength, typed);
    else
        after.insert(std::clamp(selectionStart, 0, int(after.size())), typed);
    // The box text must still be one number: pasting "-3" at caret 1 of "12" gives "1-32", which
    // is refused.
    if (!BoxNumber(after))
        return std::nullopt;
    return typed;
}

void FilterNumericPaste(QLineEdit* box, NumberKind kind)
{
    // The selection is read when the paste happens; kind is captured by value.
    RulePastedText(box, [kind](const QLineEdit& b, const QString& pasted) {
        const int start = b.hasSelectedText() ? b.selectionStart() : b.cursorPosition();
        return NumericPaste(b.text(), start, int(b.selectedText().size()), pasted, kind);
    });
}
