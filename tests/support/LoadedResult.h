#pragma once
// A result as the tests load it, through the main window's Data > Load >
// Measurements, and its notes as its file keeps them.
#include "Controls.h"
#include "TestHome.h"
#include "core/State.h"
#include "files/MeasurementFile.h"

#include <QAction>
#include <QObject>
#include <QString>
#include <gtest/gtest.h>

// The notes stored in the file at path, without blanks at the ends; "?"
// when the file cannot be read.
inline QString StoredNoteOf(const QString& path)
{
    MeasurementFileReader r;
    return r.open(path) ? r.settings().value(QStringLiteral("note")).toString().trimmed() : QStringLiteral("?");
}

// Data > Load > Measurements in the main window mdi, the file path chosen;
// it must become the file shown. Use under ASSERT_NO_FATAL_FAILURE.
inline void LoadResult(const QObject* mdi, TestHome& home, const QString& path)
{
    home.dialogs().fileAnswers = {path};
    Control<QAction>(mdi, "mnulmeasure")->trigger();
    ASSERT_EQ(G.paths.measFilePath, path);
}
