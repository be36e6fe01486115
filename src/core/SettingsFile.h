#pragma once
// "setting.def": the 1295-byte little-endian record of the settings that
// outlive a run (layout, mode, port, baud, database path, colours, known-bands
// option, contact details).
#include <QByteArray>
#include <QString>

constexpr int SettingsRecordSize = 1295;
inline const char SettingsTag[] = "def04";
inline const QString SettingsFileName = QStringLiteral("setting.def");

// The record of the current shared state.
QByteArray EncodeSettingsRecord();

enum class SettingsReadResult { Ok, Foreign, Short };
// Reads a record into the shared state. A foreign tag reads nothing; a short
// record keeps the fields that were complete.
SettingsReadResult DecodeSettingsRecord(const QByteArray& bytes);

// Start-up: reads the file or, when it is missing, unreadable, foreign or
// short, tells the user once and sets the fixed defaults.
void LoadDefaultSettings();
// Shut-down: asks the user, takes the window layout and writes the file.
void SaveDefaultSettings();

// A text field of `width` bytes, blank padded: Windows-1252 when the text fits
// it, else UTF-8 (a path in Greek, Cyrillic or CJK letters survives).
QByteArray EncodeSettingsText(const QString& s, int width);
// A field that is valid UTF-8 reads as UTF-8, any other as Windows-1252.
QString DecodeSettingsText(const QByteArray& bytes);
// The width of the database path's field, in bytes.
constexpr int MainDbPathBytes = 200;
// The text reads back whole from a field of `width` bytes (trailing blanks
// aside, which the field cannot tell from its padding).
bool SettingsTextFits(const QString& s, int width);

// Windows-1252, one byte per character; characters it cannot hold become "?".
QByteArray ToWindows1252(const QString& s);
QString FromWindows1252(const QByteArray& bytes);
