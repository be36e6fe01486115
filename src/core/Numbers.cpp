/*
 * Clamped logarithms, decibel and amplitude conversions, frequency rounding to 0.001, and a
 * seven-digit reading of singles.
 */
#include "Numbers.h"

#include <QString>
#include <cmath>

double Log10(double x)
{
    if (!(x >= 1e-10))
        x = 1e-10;  // also catches NaN
    return std::log10(x);
}

double AmplitudeToDb(double x)
{
    return 20.0 * Log10(x);
}

double Pow10(double x)
{
    return std::pow(10.0, x);
}

double DbToAmplitude(double x)
{
    return Pow10(x / 20.0);
}

float RoundFreq3(double f)
{
    return float(std::round(f * 1000.0) / 1000.0);
}

double SingleValue(float value)
{
    // Formatting with seven significant digits and parsing back drops the float's binary tail.
    return QString::number(double(value), 'g', 7).toDouble();
}
