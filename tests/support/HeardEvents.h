#pragma once
// What a screen reader is sent: the accessibility events the program passes
// to the desktop's bridge, caught in the bridge's place.
#include "platform/FocusTelling.h"

#include <QAccessible>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <vector>

// What a screen reader is sent while it lives: each accessibility event with
// the interface it names, as the desktop's bridge reads it when it arrives
// (it stands in the bridge's place, after the program's own focus teller).
class HeardEvents {
public:
    struct Heard {
        QAccessible::Event type;
        QObject* object;
        QAccessible::Role role;
        QString name;
        QAccessibleInterface* parent;
        QString value;
    };
    HeardEvents()
    {
        platform_ = QGuiApplicationPrivate::platformIntegration()->accessibility();
        wasActive_ = QAccessible::isActive();
        if (platform_)
            platform_->setActive(true);
        current_ = this;
        previous_ = ListenInPlaceOfTheBridge(&HeardEvents::handle);
    }
    ~HeardEvents()
    {
        ListenInPlaceOfTheBridge(previous_);
        current_ = nullptr;
        if (platform_)
            platform_->setActive(wasActive_);
    }
    bool active() const { return QAccessible::isActive(); }
    std::vector<Heard> events;

private:
    static void handle(QAccessibleEvent* e)
    {
        if (!current_)
            return;
        QAccessibleInterface* a = e->accessibleInterface();
        current_->events.push_back({e->type(), e->object(), a ? a->role() : QAccessible::NoRole,
                                    a ? a->text(QAccessible::Name) : QString(), a ? a->parent() : nullptr,
                                    a ? a->text(QAccessible::Value) : QString()});
    }
    static inline HeardEvents* current_ = nullptr;
    QPlatformAccessibility* platform_ = nullptr;
    bool wasActive_ = false;
    AccessibilityListener previous_ = nullptr;
};
