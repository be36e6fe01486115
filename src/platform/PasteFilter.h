#pragma once
// Text that reaches an entry box without a typed key (pasted with the
// keyboard, the box's menu or the middle button; drops are refused) obeys the
// box's rule. Without this a paste would put into a box what no key can.
#include <QString>
#include <functional>
#include <optional>

class QLineEdit;

// What a paste puts into box for the pasted text, or nothing when the paste
// is refused as a whole (the box keeps its text).
using PasteRule = std::function<std::optional<QString>(const QLineEdit& box, const QString& pasted)>;

// Installs rule on box; the rule lives as long as the box.
void RulePastedText(QLineEdit* box, PasteRule rule);
