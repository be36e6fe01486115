/*
 * Formats numbers as plain fixed-notation text for the editors' boxes and decides whether a name
 * box accepts a typed key. Plain does the digit work and strips trailing zeros, while
 * GeneralNumber chooses how many significant digits to use and applies the user's separator
 * through WithDecimalSeparator.
 */
#include "EditorFormat.h"

#include "core/KeyFilter.h"
#include "core/Names.h"
#include "display/ChartFormat.h"

#include <cmath>

namespace {
QString Plain(double v, int significant)
{
    if (!std::isfinite(v))
        return QString::number(v);
    // Fixed notation with enough decimals for the significant digits asked.
    const int magnitude = v == 0 ? 0 : int(std::floor(std::log10(std::fabs(v))));
    // Decimals cover the significant digits left after the integer part. For 123.456 with 7
    // digits, magnitude is 2 and decimals is 4, giving "123.4560" and then "123.456". The clamp
    // keeps large values such as 1e9 at 0 decimals.
    const int decimals = std::clamp(significant - 1 - magnitude, 0, 30);
    QString t = QString::number(v, 'f', decimals);
    if (t.contains(QLatin1Char('.'))) {
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1);
    }
    // Rounding a small negative value to no decimals gives "-0", which is shown as "0".
    if (t == QLatin1String("-0"))
        t = QStringLiteral("0");
    return t;
}
}  // namespace

QString GeneralNumber(float value)
{
    QString t;
    // Digit counts 7, 8 and 9 are tried in turn, and the first text that reads back as the same
    // single is kept. If none matches, the 9-digit text stays.
    for (int digits = 7; digits <= 9; ++digits) {
        t = Plain(double(value), digits);
        if (t.toFloat() == value)
            break;
    }
    return WithDecimalSeparator(t);
}

QString GeneralNumber(double value)
{
    return WithDecimalSeparator(Plain(value, 15));
}

QString Fixed2(double value) { return FormatFixed(value, 2); }
QString Fixed1(double value) { return FormatFixed(value, 1); }
QString Fixed3(double value) { return FormatFixed(value, 3); }

bool NameBoxTakesKey(const QString& text, QChar key)
{
    // Backspace (8), Delete (127) and any other non-printable, non-surrogate key are accepted
    // whatever the length; every other key depends on NameTakesAnotherCharacter.
    if (key == QChar(8) || key == QChar(127) || (!key.isPrint() && !key.isSurrogate()))
        return true;
    return NameTakesAnotherCharacter(text);
}

QString DistanceText(const QVariant& stored)
{
    // The value is narrowed to float so it shows the way a stored single reads.
    return stored.isNull() ? QString() : GeneralNumber(float(stored.toDouble()));
}
