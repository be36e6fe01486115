#pragma once
// An EMC result as another session left it: a new measurement file with one
// row at 100 MHz and the settings given.
#include "files/MeasurementFile.h"

#include <QString>
#include <QVariantMap>
#include <gtest/gtest.h>

inline ::testing::AssertionResult WriteEmcResult(const QString& path, const QVariantMap& settings)
{
    if (!CreateMeasurementFileAt(path))
        return ::testing::AssertionFailure() << "cannot create " << path.toStdString();
    MeasurementFileWriter w;
    if (!w.open(path))
        return ::testing::AssertionFailure() << "cannot open " << path.toStdString();
    MeasurementRow row;
    row.value[MeasurementFormat::Frequency] = 100.f;
    if (!w.appendRow(row) || !w.appendSettings(settings))
        return ::testing::AssertionFailure() << "cannot write " << path.toStdString();
    return ::testing::AssertionSuccess();
}
