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

// ---- singles --------------------------------------------------------------------
// A single as the program's decimal conversions see it (seven significant
// digits), so 0.15f is 0.15 and not 0.150000006.
double SingleValue(float value);
