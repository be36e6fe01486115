#pragma once
// The one way tests reach a window's controls: by the object name the window
// gives them, as the user meets them. A missing control throws, so the test
// stops at the first lookup with the name and the type it expected instead of
// crashing on a null pointer a few lines later.
#include <QApplication>
#include <QDialog>
#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <gtest/gtest.h>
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

// For a test whose case depends on what a name is (a group of options or a
// single control): asks without stopping; the control itself is then taken
// with Control.
template <class T>
bool HasControl(const QObject* window, const char* name)
{
    return window && window->findChild<T*>(QString::fromLatin1(name));
}

// A lambda that Qt runs (a timer, a dialog's own loop) and that takes
// controls: no exception may pass through Qt, so a missing control fails the
// test here with its name, and the dialog the lambda worked in is closed so
// that the test goes on instead of waiting for it.
inline std::function<void()> Guarded(std::function<void()> f)
{
    return [f = std::move(f)] {
        try {
            f();
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
        }
    };
}
