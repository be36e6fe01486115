#pragma once
// Automatic storage: the rules of the "AutoStore" window as plain functions
// on the shared state.
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace autostore {

constexpr int32_t MinInterval = 5;
constexpr int32_t MaxInterval = 3600;

// The interval entered as text: rounded to a whole number and limited to
// 5..3600 s; a text that is no number, or lies outside -32768..32767, keeps
// the current interval (which is limited all the same).
int32_t IntervalFromText(const QString& text, int32_t current);
// The interval as the box shows it: a blank where the sign would stand.
QString IntervalText(int32_t interval);
// The base name taken from a chosen file name: the name without its
// extension ".mes" in any case; nothing when it has another one.
std::optional<QString> BaseNameFromChosen(const QString& chosen);
// Why files of this base name cannot take every running number (the name
// of the highest, with its ten digits, is too long for its folder's file
// system or the system's paths); empty when they all can.
QString NumberedNameProblem(const QString& baseName);
// The file-name label after a choice: the base name and "XXX.mes".
QString ChosenLabel(const QString& baseName);

// The time of the next store in the locale's long time format, without
// the time zone that Qt adds to it.
QString LongTimeText(const QDateTime& t);

// What the storage needs of the analyzer link; tests replace it.
struct LinkServices {
    std::function<void()> connect;        // ConnectAnalyzer
    std::function<void()> querySettings;  // QueryAllSettings
};
LinkServices& AnalyzerLink();

// The window's commands on the shared state. Each returns the caption of
// the Start/Pause button after it, or nothing when it changes none. The
// buttons do nothing while the application is busy (hourglass), except
// during the trigger wait, which holds nothing: then only the start of a
// series, which needs the line, is refused, and the user told why.
enum class ButtonCaption { Unchanged, Start, Pause };
// The hourglass holds the buttons now.
bool ButtonsHeld();
void Open();                      // running number to 0
ButtonCaption StartOrPause();     // "&Start" / "Pause"
ButtonCaption Stop();             // "S&top"
bool Exit();                      // "E&xit": true when the window is to close

}  // namespace autostore
