#pragma once
// Text that reaches an entry box without a typed key (pasted with the
// keyboard, the box's menu or the middle button; drops are refused) obeys the
// box's rule. Without this a paste would put into a box what no key can.
#include <QChar>
#include <QString>
#include <functional>
#include <optional>

class QLineEdit;

// The character a key filter lets into the box (perhaps another one, such as
// the decimal separator for "."), or nothing when it discards the key.
using KeyFilter = std::function<std::optional<QChar>(QChar)>;

// What a paste puts into box for the pasted text, or nothing when the paste
// is refused as a whole (the box keeps its text).
using PasteRule = std::function<std::optional<QString>(const QLineEdit& box, const QString& pasted)>;

// Installs rule on box; the rule lives as long as the box.
void RulePastedText(QLineEdit* box, PasteRule rule);

// The rule that passes each pasted character through filter as a typed key
// would, leaving out what it refuses.
void FilterPastedText(QLineEdit* box, KeyFilter filter);

// The text as typed through filter, character by character (control
// characters such as line breaks are dropped).
QString FilterText(const QString& text, const KeyFilter& filter);
