#pragma once
// The one way tests reach a window's controls: by the object name the window
// gives them, as the user meets them. A missing control throws, so the test
// stops at the first lookup with the name and the type it expected instead of
// crashing on a null pointer a few lines later.
#include <QObject>
#include <QString>
#include <stdexcept>
#include <string>
#include <typeinfo>

template <class T>
T* Control(const QObject* window, const QString& name)
{
    if (!window)
        throw std::runtime_error("no window to look for control \"" + name.toStdString() + "\" in");
    T* c = window->findChild<T*>(name);
    if (!c) {
        const QString owner = window->objectName().isEmpty()
            ? QString::fromLatin1(window->metaObject()->className())
            : window->objectName();
        throw std::runtime_error("no control \"" + name.toStdString() + "\" of type "
                                 + T::staticMetaObject.className() + " in " + owner.toStdString());
    }
    return c;
}

template <class T>
T* Control(const QObject* window, const char* name)
{
    return Control<T>(window, QString::fromLatin1(name));
}
