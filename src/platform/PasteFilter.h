#pragma once
// Text that reaches an entry box without a typed key (pasted with the
// keyboard or the box's menu, or dropped) obeys the box's key filter: each
// character goes through it as a typed key would, and what it refuses is
// left out. Without this a paste would put into a box what no key can.
#include <QChar>
#include <QString>
#include <functional>
#include <optional>

class QLineEdit;

// The character a key filter lets into the box (perhaps another one, such as
// the decimal separator for "."), or nothing when it discards the key.
using KeyFilter = std::function<std::optional<QChar>(QChar)>;

// Installs the rule on box; the filter lives as long as the box.
void FilterPastedText(QLineEdit* box, KeyFilter filter);

// The text as typed through filter, character by character (control
// characters such as line breaks are dropped).
QString FilterText(const QString& text, const KeyFilter& filter);
