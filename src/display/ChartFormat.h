#pragma once
// The number texts of the chart, its scales and its read-outs. Every text the
// user sees follows the user's decimal separator and has no digit grouping.
#include <QDateTime>
#include <QString>

// Fixed decimals, at least one integer digit, no grouping, user's separator;
// a value that rounds to zero never shows a minus sign.
QString FormatFixed(double value, int decimals);

// Frequency scale labels: "###0.0K" below 1 MHz, "###0.00M" below 1000 MHz,
// else "###0.000G".
QString FormatFreqLabel(double mhz);
// Cursor read-outs: "###0.0K", "###0.000M", "###0.000G".
QString FormatCursorFreq(double mhz);
// The zero-span caption's frequency: "###0.0K", "###0.00M", "###0.00G".
QString FormatZeroSpanFreq(double mhz);
// Levels: "###0.0".
QString FormatLevel(double value);
// Number-to-text with a leading blank for non-negative values and "." as the
// separator, as the distance caption shows it (3 -> " 3", 0.5 -> " .5").
QString BasicStr(float value);
// The system's long time format without a time-zone name.
QString FormatLongTime(const QDateTime& t);
// The general date form: the short date, a blank and the long time; the time
// is left out at midnight. An unset time gives an empty text.
QString FormatGeneralDate(const QDateTime& t);
