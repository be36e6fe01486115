#pragma once
// The names of definitions (tests, configurations, limit lines, components,
// setting sets): at most 80 characters after trimming. Characters are code
// points, so a letter outside the Basic Multilingual Plane counts once, not
// as the two UTF-16 units Qt's own lengths count.
#include <QString>

class QLineEdit;

constexpr int MaxNameLength = 80;

// The characters of text.
int CharacterCount(const QString& text);
// The first count characters of text; a surrogate pair is never split.
QString LeftCharacters(const QString& text, int count);

// True when the trimmed name has more than MaxNameLength characters.
bool NameTooLong(const QString& name);
// True when a box holding text takes one more typed character: its trimmed
// text has fewer than MaxNameLength characters.
bool NameTakesAnotherCharacter(const QString& text);

// A name box that holds at most MaxNameLength characters, as setMaxLength
// would in UTF-16 units: a key beyond the limit is refused and a longer paste
// is cut to what fits.
void LimitNameBox(QLineEdit* box);
