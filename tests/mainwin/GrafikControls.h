#pragma once
// The measurement window's controls as the user meets them: found by their
// names in the window, so a test walks the real widgets without the window
// handing its children out.
#include <QObject>
#include <QString>
#include <gtest/gtest.h>

template <class T>
T* Control(const QObject* window, const QString& name)
{
    T* c = window->findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name.toStdString();
    return c;
}

template <class T>
T* Control(const QObject* window, const char* name)
{
    return Control<T>(window, QString::fromLatin1(name));
}
