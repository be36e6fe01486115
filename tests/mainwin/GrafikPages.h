#pragma once
// Roads through the measurement window that several window tests walk.
#include "Controls.h"
#include "mainwin/FormRefs.h"
#include "mainwin/Grafik.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

// A page of the measurement window, brought up by its tab.
inline void ShowPage(int index, int definitionsPage = -1)
{
    Grafik* g = Forms().grafik;
    ASSERT_TRUE(g);
    Control<QTabWidget>(g, "grtab")->setCurrentIndex(index);
    if (definitionsPage >= 0)
        Control<QTabWidget>(g, "equTab")->setCurrentIndex(definitionsPage);
    QCoreApplication::processEvents();
}

// Replaces a box's text as a user does (select all, type) and commits it.
inline void Retype(QLineEdit* box, const QString& text, Qt::Key commit = Qt::Key_Return)
{
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
    QTest::keyClick(box, commit);
    QCoreApplication::processEvents();
}
