#include "ButtonKeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>

namespace {

class EnterPressesButton : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter)
            return false;
        if (k->modifiers() & ~Qt::KeypadModifier)
            return false;
        auto* button = qobject_cast<QPushButton*>(watched);
        // Buttons of dialogs handle Enter themselves (their default button).
        if (!button || !button->isEnabled() || button->autoDefault() || button->isDefault())
            return false;
        button->click();
        return true;
    }
};

}  // namespace

void PressButtonsOnEnter(QCoreApplication* app)
{
    const QString name = QStringLiteral("PressButtonsOnEnter");
    if (!app || app->findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return;
    auto* filter = new EnterPressesButton(app);
    filter->setObjectName(name);
    app->installEventFilter(filter);
}
