#pragma once
// Texts and keys of the editors' entry fields and grids.
#include <QChar>
#include <QString>
#include <QVariant>
#include <optional>

// A stored single as plain number text: the fewest significant digits (7 at
// least tried first) that read back as the same single, no exponent, no
// trailing zeros, the user's decimal separator.
QString GeneralNumber(float value);
// A double as plain number text in the user's format (up to 15 digits).
QString GeneralNumber(double value);
// "###0.00" and "###0.0" with the user's separator.
QString Fixed2(double value);
QString Fixed1(double value);
QString Fixed3(double value);
// A stored distance (a single) as its box shows it; "" for none.
QString DistanceText(const QVariant& stored);

// Whether a name box takes a typed key: printable characters only while the
// trimmed text is below the names' limit (core/Names.h); Backspace and Delete
// always.
bool NameBoxTakesKey(const QString& text, QChar key);
