#pragma once
// Pure number helpers shared by the link, the chart, the evaluation and the
// editors' previews.

// ---- logarithms ---------------------------------------------------------------
// The one base-10 logarithm of the program: an argument below 1E-10 (0,
// negative, undefined) counts as 1E-10, so the result is never below -10.
double Log10(double x);
double AmplitudeToDb(double x);
double Pow10(double x);
double DbToAmplitude(double x);

// ---- frequencies -----------------------------------------------------------------
// A frequency in MHz rounded to 0.001 MHz, as EMC result rows are stored and
// looked up.
float RoundFreq3(double f);
// Point i (1 .. pointCount) of a sweep from start to stop as the analyzer
// spaces its points: the first at start, the last at stop, in single precision.
inline float SweepPointFrequency(float startfreq, float stopfreq, int pointCount, int i)
{
    if (pointCount < 2)
        return startfreq;
    const float d = (stopfreq - startfreq) / float(pointCount - 1);
    return startfreq + d * float(i - 1);
}

// ---- singles --------------------------------------------------------------------
// A single as the program's decimal conversions see it (seven significant
// digits), so 0.15f is 0.15 and not 0.150000006.
double SingleValue(float value);
