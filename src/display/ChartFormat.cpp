/*
 * Turns chart values into the texts the user reads. FormatFixed rounds to a fixed number of
 * decimals and hands the result to WithDecimalSeparator; the frequency and level formatters only
 * pick a unit letter and a decimal count by magnitude and call it. BasicStr builds its own text,
 * and the two date and time formatters use the default QLocale.
 */
#include "ChartFormat.h"

#include "core/KeyFilter.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

QString FormatFixed(double value, int decimals)
{
    // NaN is caught by value != value, because it is the only value that differs from itself.
    if (!std::isfinite(value))
        return value != value ? QStringLiteral("NaN")
                              : (value > 0 ? QStringLiteral("Inf") : QStringLiteral("-Inf"));
    const double scale = std::pow(10.0, decimals);
    // With 1 decimal, -0.04 gives 0.04 * 10 = 0.4, which is below 0.5, so the value becomes 0.0
    // and shows as "0.0" rather than "-0.0".
    if (std::fabs(value) * scale < 0.5)
        value = 0.0;  // no "-0.0"
    // The separator a box reads back, so a shown number can be typed again.
    return WithDecimalSeparator(QString::number(value, 'f', decimals));
}

QString FormatFreqLabel(double mhz)
{
    // The magnitude picks the unit: 0.5 MHz shows as "500.0K", 250 as "250.00M" and 2500 as
    // "2.500G".
    if (mhz < 1.0)
        return FormatFixed(mhz * 1000.0, 1) + QLatin1Char('K');
    if (mhz < 1000.0)
        return FormatFixed(mhz, 2) + QLatin1Char('M');
    return FormatFixed(mhz / 1000.0, 3) + QLatin1Char('G');
}

QString FormatCursorFreq(double mhz)
{
    if (mhz < 1.0)
        return FormatFixed(mhz * 1000.0, 1) + QLatin1Char('K');
    if (mhz < 1000.0)
        return FormatFixed(mhz, 3) + QLatin1Char('M');
    return FormatFixed(mhz / 1000.0, 3) + QLatin1Char('G');
}

QString FormatZeroSpanFreq(double mhz)
{
    if (mhz < 1.0)
        return FormatFixed(mhz * 1000.0, 1) + QLatin1Char('K');
    if (mhz < 1000.0)
        return FormatFixed(mhz, 2) + QLatin1Char('M');
    return FormatFixed(mhz / 1000.0, 2) + QLatin1Char('G');
}

QString FormatLevel(double value)
{
    return FormatFixed(value, 1);
}

QString BasicStr(float value)
{
    // Seven significant digits in exponent form when needed; the replacements turn "1E-05" into
    // "1E-5".
    QString s = QString::number(double(value), 'g', 7).toUpper();
    s.replace(QStringLiteral("E+0"), QStringLiteral("E+"));
    s.replace(QStringLiteral("E-0"), QStringLiteral("E-"));
    // "0.5" becomes ".5" and "-0.5" becomes "-.5".
    if (s.startsWith(QStringLiteral("0.")))
        s.remove(0, 1);
    else if (s.startsWith(QStringLiteral("-0.")))
        s.remove(1, 1);
    // NaN also gets the leading blank, because it fails value >= 0 but passes value != value.
    return value >= 0 || value != value ? QLatin1Char(' ') + s : s;
}

QString FormatLongTime(const QDateTime& t)
{
    QLocale loc;
    QString fmt = loc.timeFormat(QLocale::LongFormat);
    // Zone names make the caption long and say nothing the user needs here.
    static const QRegularExpression zone(QStringLiteral("\\s*t+\\s*"));
    fmt.replace(zone, QStringLiteral(" "));
    fmt = fmt.trimmed();
    return loc.toString(t.time(), fmt);
}

QString FormatGeneralDate(const QDateTime& t)
{
    if (!t.isValid())
        return QString();
    const QLocale l;
    QString text = l.toString(t.date(), QLocale::ShortFormat);
    // A time of exactly midnight leaves the time out, so a bare date shows alone.
    if (t.time() != QTime(0, 0))
        text += QLatin1Char(' ') + FormatLongTime(t);
    return text;
}
